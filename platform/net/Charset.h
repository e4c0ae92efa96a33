#pragma once

// Text conversion between UTF-8 and the charsets servers speak (GBK, GB18030), and the
// percent-escaping of form fields in such a charset.
#include <optional>
#include <string>
#include <string_view>

namespace net {

inline constexpr const char* kUtf8 = "UTF-8";
inline constexpr const char* kGbk = "GBK";
inline constexpr const char* kGb18030 = "GB18030";

// nullopt when a charset is unknown or the text does not convert exactly.
std::optional<std::string> convertCharset(std::string_view text, const std::string& from,
                                          const std::string& to);
bool isKnownCharset(const std::string& name);
// Every byte outside A-Z a-z 0-9 - _ . ~ as %XX, after converting from UTF-8 to `charset`.
std::optional<std::string> percentEscape(std::string_view utf8, const std::string& charset);

}  // namespace net
