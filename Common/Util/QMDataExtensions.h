#pragma once

#include <json/value.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Byte helpers over std::string as a byte string.

std::string stringByGeneratingMD5Hash(std::string_view bytes);
// Request signatures use the upper-case form.
std::string stringByGeneratingMD5HashUsingUpperCase(std::string_view bytes, bool upperCase);
std::optional<Json::Value> dataJSONObject(std::string_view bytes);

// AES in CBC mode, PKCS#7 padding, zero IV; the key text's UTF-8 bytes, zero-padded to 32
// (or 16) bytes and cut there. Nothing when the cipher fails (a wrong key usually shows here).
std::optional<std::string> AES256EncryptWithKey(std::string_view bytes, std::string_view key);
std::optional<std::string> AES256DecryptWithKey(std::string_view bytes, std::string_view key);
std::optional<std::string> AES128EncryptWithKey(std::string_view bytes, std::string_view key);
std::optional<std::string> AES128DecryptWithKey(std::string_view bytes, std::string_view key);
// Text forms: UTF-8 in, Base64 of the cipher bytes out, and back.
std::optional<std::string> stringAES256EncryptWithKey(std::string_view utf8, std::string_view key);
std::optional<std::string> stringAES256DecryptWithKey(std::string_view base64,
                                                      std::string_view key);

std::string base64Encoding(std::string_view bytes);
// A "\n" whenever a line reaches `lineLength` characters or more (checked per group of 4).
std::string base64EncodingWithLineLength(std::string_view bytes, size_t lineLength);
// Characters outside the alphabet are skipped, the first "=" ends the text, and an unpadded
// final group of 1 to 3 characters gives nothing.
std::string dataWithBase64EncodedString(std::string_view text);

// Two upper-case hex digits a byte.
std::string hexString(std::string_view bytes);
// Nothing for an odd or empty text; digits of either case count, anything else as 0.
std::optional<std::string> dataWithHexString(std::string_view hex);

bool hasPrefixBytes(std::string_view data, const void* bytes, size_t length);
bool hasSuffixBytes(std::string_view data, const void* bytes, size_t length);

// Every byte rotated by n bits; the loggers scramble their payloads with 3.
std::string ringShiftLeftWithBitsCount(std::string_view data, unsigned n);   // n in 0..7
std::string ringShiftRightWithBitsCount(std::string_view data, unsigned n);  // n in 1..8
inline std::string encodeData(std::string_view data) {
    return ringShiftLeftWithBitsCount(data, 3);
}
inline std::string decodeData(std::string_view data) {
    return ringShiftRightWithBitsCount(data, 3);
}
