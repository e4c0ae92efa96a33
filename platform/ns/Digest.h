#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ns::digest {

// Lower-case hex MD5 of the bytes.
std::string md5Hex(std::string_view bytes);
// AES-128 in CBC mode with PKCS#7 padding and a zero IV, as the services expect; the key is
// the first 16 bytes of `key`, padded with zero bytes. Decryption fails on a bad padding.
std::optional<std::string> aes128Encrypt(std::string_view plain, std::string_view key);
std::optional<std::string> aes128Decrypt(std::string_view cipher, std::string_view key);
std::string base64Encode(std::string_view bytes);
// Nothing when the text is not Base64 (blanks and line breaks are skipped).
std::optional<std::string> base64Decode(std::string_view text);
// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" in upper case.
std::string uuidString();
// 32-bit FNV-1a: the fixed string hash (a package's city id hangs on it).
uint32_t fnv1a32(std::string_view bytes);

// Random numbers that tests can make repeatable.
class Random {
  public:
    static void seed(uint64_t seed);
    // Uniform in [0, bound); 0 when bound is 0.
    static uint32_t uniform(uint32_t bound);
    static double unit();  // [0, 1)
};

}  // namespace ns::digest
