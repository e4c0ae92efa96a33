#pragma once

// The charsets the services speak; conversion itself is ns::text's.
namespace net {

inline constexpr const char* kUtf8 = "UTF-8";
inline constexpr const char* kGbk = "GBK";
inline constexpr const char* kGb18030 = "GB18030";

}  // namespace net
