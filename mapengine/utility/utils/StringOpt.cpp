#include "mapengine/utility/utils/StringOpt.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "mapengine/utility/core/System.h"

namespace VodizIva {

namespace {
constexpr long long kUpperLimitMs = 604800000;      // 7 days
constexpr long long kLowerLimitMs = 60000;          // 1 minute
constexpr long long kTrafficUpperLimitMs = 300000;  // 5 minutes
constexpr long long kTrafficLowerLimitMs = 30000;   // 30 seconds

int field(const char* date, int at, int length) {
    char digits[8] = {};
    std::memcpy(digits, date + at, static_cast<size_t>(length));
    return std::atoi(digits);
}
}  // namespace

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
    struct tm fields {};
    fields.tm_mday = field(date, 5, 2);
    fields.tm_mon = match_month(month) - 1;
    fields.tm_year = field(date, 12, 4) - 1900;
    fields.tm_hour = field(date, 17, 2);
    fields.tm_min = field(date, 20, 2);
    fields.tm_sec = field(date, 23, 2);
    fields.tm_isdst = 0;
    // The date is in GMT: convert as UTC, never through the local zone.
    return static_cast<long long>(timegm(&fields));
}

}  // namespace VodizIva
