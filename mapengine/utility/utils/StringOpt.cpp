#include "mapengine/utility/utils/StringOpt.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

#include "mapengine/utility/core/System.h"

namespace VodizIva {

namespace {
constexpr long long kUpperLimitMs = 604800000;      // 7 days
constexpr long long kLowerLimitMs = 60000;          // 1 minute
constexpr long long kTrafficUpperLimitMs = 300000;  // 5 minutes
constexpr long long kTrafficLowerLimitMs = 30000;   // 30 seconds

// A date's field of `length` digits at `at` within [lo, hi]; -1 when it is not one.
int field(const char* date, int at, int length, int lo, int hi) {
    const auto v = StringOpt::ReadInteger(std::string_view(date + at, size_t(length)), lo, hi);
    return v ? int(*v) : -1;
}
}  // namespace

std::optional<long long> StringOpt::ReadInteger(std::string_view text, long long lo, long long hi) {
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == sign) return std::nullopt;
    for (size_t i = sign; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    long long v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        return std::nullopt;
    return v;
}

std::optional<double> StringOpt::ReadDecimal(std::string_view text) {
    if (text.empty() || text[0] == '+') return std::nullopt;
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void StringOpt::Split(std::vector<std::string>& parts, const std::string& text, char separator) {
    size_t start = 0;
    for (;;) {
        size_t hit = text.find(separator, start);
        if (hit == std::string::npos) {
            parts.push_back(text.substr(start));
            return;
        }
        parts.push_back(text.substr(start, hit - start));
        start = hit + 1;
    }
}

long long StringOpt::conv_httptime_to_local(const std::string& date) {
    return conv_rfc_1123_to_local(date.c_str()) * 1000;
}

long long StringOpt::get_suitable_expires(int layerKind, long long expiresMs) {
    return get_suitable_expires(layerKind, expiresMs, zedor::core::System::currentTimeMillis());
}

long long StringOpt::get_suitable_expires(int layerKind, long long expiresMs, long long nowMs) {
    bool traffic = layerKind == 4 || layerKind == 8;
    long long upper = traffic ? kTrafficUpperLimitMs : kUpperLimitMs;
    long long lower = traffic ? kTrafficLowerLimitMs : kLowerLimitMs;
    long long diff = expiresMs - nowMs;
    long long step;
    if (diff > upper) {
        step = upper;
    } else if (diff < lower) {
        step = lower;
    } else {
        return expiresMs;
    }
    return (nowMs / step + 1) * step;
}

int match_month(const char* abbreviation) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (abbreviation == nullptr) return 0;
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(abbreviation, kMonths[i]) == 0) return i + 1;
    return 0;
}

long long conv_rfc_1123_to_local(const char* date) {
    if (date == nullptr || std::strlen(date) != 29) return 0;
    char month[4] = {date[8], date[9], date[10], '\0'};
    // A number out of its range is not a date; timegm would roll it into another one.
    const int day = field(date, 5, 2, 1, 31), year = field(date, 12, 4, 1900, 9999),
              hour = field(date, 17, 2, 0, 23), minute = field(date, 20, 2, 0, 59),
              second = field(date, 23, 2, 0, 60);
    if (day < 0 || year < 0 || hour < 0 || minute < 0 || second < 0) return 0;
    struct tm fields {};
    fields.tm_mday = day;
    fields.tm_mon = match_month(month) - 1;
    fields.tm_year = year - 1900;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = 0;
    // The date is in GMT: convert as UTC, never through the local zone.
    return static_cast<long long>(timegm(&fields));
}

}  // namespace VodizIva
