#pragma once

// The byte and text forms the loggers put on disk and on the wire: gzip, the 3-bit byte
// rotation with Base64 (the scrambled line), and the encoded polyline of the traffic columns.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logcodec {

// RFC 1952 gzip at zlib's default level.
std::string gzip(std::string_view bytes);
// The inflated bytes, or nothing when the stream is broken or inflates beyond `limit`.
std::optional<std::string> gunzip(std::string_view bytes, size_t limit = 64u << 20);

// Every byte rotated left by 3, then Base64; and back (Base64 decoded, rotated right by 3).
std::string encryDataWithBase64AndMoveBits(std::string_view bytes);
std::string decryDataWithBase64AndMoveBits(std::string_view text);

// A record as one scrambled line (the UTF-8 text through the rotation and Base64), and back;
// nothing when the decoded bytes are not valid UTF-8.
std::string ringShiftLeftToEncrypt(std::string_view text);
std::optional<std::string> ringShiftRightToDecrypt(std::string_view line);

// The upload form of a JSON text: gzip, rotation, Base64.
std::string packedPayload(std::string_view json);
// The inverse; nothing when any step fails.
std::optional<std::string> unpackPayload(std::string_view info);

bool isValidUtf8(std::string_view bytes);

// The encoded polyline: each value times 10^precision, truncated, delta-coded and zig-zagged
// into 5-bit groups.
std::string encodePointsWithPrecision(const std::vector<double>& values, int precision);
std::string encodeLongPointsWithPrecision(const std::vector<int64_t>& values, int precision);
std::vector<double> decodePointsWithPrecision(std::string_view text, int precision);
std::vector<int64_t> decodeLongPointsWithPrecision(std::string_view text, int precision);

}  // namespace logcodec
