#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VodizIva {

// Splitting and the HTTP date and expiry rules of the tile cache.
class StringOpt {
  public:
    // Appends every piece between separators, empty pieces included; parts is not emptied.
    static void Split(std::vector<std::string>& parts, const std::string& text, char separator);
    // An RFC 1123 date in milliseconds since 1970, 0 when it is not one.
    static long long conv_httptime_to_local(const std::string& date);
    // expiresMs when it lies between the layer kind's limits from now; otherwise the first
    // multiple of the nearer limit after now.
    static long long get_suitable_expires(int layerKind, long long expiresMs);
    // The same rule against a given clock reading.
    static long long get_suitable_expires(int layerKind, long long expiresMs, long long nowMs);
    // The map engine's one reader of integers from its files and the tile servers' headers:
    // decimal digits with an optional leading "-", nothing before or after, within [lo, hi];
    // anything else is nothing. (atoi would take "12abc" as 12 and wrap an overflow.)
    static std::optional<long long> ReadInteger(std::string_view text, long long lo, long long hi);
    // The same for a finite decimal number ("-1.5", "2e3"), nothing before or after.
    static std::optional<double> ReadDecimal(std::string_view text);
};

// 1 to 12 for "Jan" to "Dec" (exact), 0 otherwise.
int match_month(const char* abbreviation);

// The 29-character RFC 1123 form ("Sun, 06 Nov 1994 08:49:37 GMT") in seconds since 1970,
// computed in UTC whatever the local time zone; 0 for any other length.
long long conv_rfc_1123_to_local(const char* date);

}  // namespace VodizIva
