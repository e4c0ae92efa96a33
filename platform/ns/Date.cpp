#include "platform/ns/Date.h"
#include "platform/ns/Json.h"

#include <time.h>

#include <cctype>
#include <cmath>
#include <cstdio>

namespace ns {
namespace {

constexpr const char* kMorning = "上午";
constexpr const char* kAfternoon = "下午";

bool isPatternLetter(char c) {
    return c == 'y' || c == 'M' || c == 'd' || c == 'H' || c == 'h' || c == 'm' || c == 's' ||
           c == 'S' || c == 'a';
}

struct tm localParts(double seconds, int& millis) {
    const double whole = std::floor(seconds);
    millis = int(std::lround((seconds - whole) * 1000.0));
    time_t t = time_t(whole);
    if (millis >= 1000) {
        millis -= 1000;
        ++t;
    }
    struct tm parts;
    localtime_r(&t, &parts);
    return parts;
}

std::string padded(long value, int width) {
    char buf[32];
    snprintf(buf, sizeof buf, "%0*ld", width, value);
    return buf;
}

}  // namespace

DateFormatter::DateFormatter(std::string pattern) : pattern_(std::move(pattern)) {
    const std::string& p = pattern_;
    for (size_t i = 0; i < p.size();) {
        if (p[i] == '\'') {
            size_t end = p.find('\'', i + 1);
            if (end == std::string::npos) end = p.size();
            // '' inside or alone is a quote character.
            std::string lit = end == i + 1 ? "'" : p.substr(i + 1, end - i - 1);
            fields_.push_back(Field{0, 0, lit});
            i = end + 1;
        } else if (isPatternLetter(p[i])) {
            size_t j = i;
            while (j < p.size() && p[j] == p[i]) ++j;
            fields_.push_back(Field{p[i], int(j - i), {}});
            i = j;
        } else {
            if (fields_.empty() || fields_.back().letter != 0) fields_.push_back(Field{0, 0, {}});
            fields_.back().literal.push_back(p[i]);
            ++i;
        }
    }
}

DateFormatter DateFormatter::shortDate() {
    return DateFormatter("yy-M-d");
}
DateFormatter DateFormatter::shortTime() {
    return DateFormatter("ah:mm");
}

std::string DateFormatter::format(double seconds) const {
    int millis = 0;
    struct tm t = localParts(seconds, millis);
    std::string out;
    for (const Field& f : fields_) {
        switch (f.letter) {
            case 0:
                out += f.literal;
                break;
            case 'y': {
                long year = t.tm_year + 1900;
                out += f.count == 2 ? padded(year % 100, 2) : padded(year, f.count);
                break;
            }
            case 'M':
                out += padded(t.tm_mon + 1, f.count);
                break;
            case 'd':
                out += padded(t.tm_mday, f.count);
                break;
            case 'H':
                out += padded(t.tm_hour, f.count);
                break;
            case 'h':
                out += padded(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, f.count);
                break;
            case 'm':
                out += padded(t.tm_min, f.count);
                break;
            case 's':
                out += padded(t.tm_sec, f.count);
                break;
            case 'S': {
                // Fractions: the leading digits of the milliseconds.
                std::string ms = padded(millis, 3);
                out += f.count <= 3 ? ms.substr(0, size_t(f.count))
                                    : ms + std::string(size_t(f.count - 3), '0');
                break;
            }
            case 'a':
                out += t.tm_hour < 12 ? kMorning : kAfternoon;
                break;
        }
    }
    return out;
}

std::optional<double> DateFormatter::parse(const std::string& text) const {
    struct tm t = {};
    t.tm_mday = 1;
    t.tm_year = 70;
    t.tm_isdst = -1;
    int millis = 0;
    int hour12 = -1;
    int pm = -1;
    size_t pos = 0;
    for (size_t k = 0; k < fields_.size(); ++k) {
        const Field& f = fields_[k];
        if (f.letter == 0) {
            if (text.compare(pos, f.literal.size(), f.literal) != 0) return std::nullopt;
            pos += f.literal.size();
            continue;
        }
        if (f.letter == 'a') {
            if (text.compare(pos, 6, kMorning) == 0) {
                pm = 0;
            } else if (text.compare(pos, 6, kAfternoon) == 0) {
                pm = 1;
            } else {
                return std::nullopt;
            }
            pos += 6;
            continue;
        }
        // A field followed directly by another takes exactly its width; otherwise up to the
        // next non-digit.
        const bool fixed = k + 1 < fields_.size() && fields_[k + 1].letter != 0;
        size_t end = pos;
        const size_t limit = fixed ? pos + size_t(f.count) : text.size();
        while (end < limit && end < text.size() && std::isdigit(uint8_t(text[end]))) ++end;
        if (end == pos || (fixed && end != limit)) return std::nullopt;
        const auto read =
            json::textInteger(std::string_view(text).substr(pos, end - pos), 0, INT32_MAX);
        if (!read) return std::nullopt;
        const long v = long(*read);
        const size_t digits = end - pos;
        pos = end;
        switch (f.letter) {
            case 'y':
                t.tm_year = int((f.count == 2 && digits == 2 ? 2000 + v : v) - 1900);
                break;
            case 'M':
                if (v < 1 || v > 12) return std::nullopt;
                t.tm_mon = int(v - 1);
                break;
            case 'd':
                if (v < 1 || v > 31) return std::nullopt;
                t.tm_mday = int(v);
                break;
            case 'H':
                if (v > 23) return std::nullopt;
                t.tm_hour = int(v);
                break;
            case 'h':
                if (v < 1 || v > 12) return std::nullopt;
                hour12 = int(v);
                break;
            case 'm':
                if (v > 59) return std::nullopt;
                t.tm_min = int(v);
                break;
            case 's':
                if (v > 60) return std::nullopt;
                t.tm_sec = int(v);
                break;
            case 'S': {
                double frac = double(v) / std::pow(10.0, double(digits));
                millis = int(std::lround(frac * 1000.0));
                break;
            }
        }
    }
    if (pos != text.size()) return std::nullopt;
    if (hour12 >= 0)
        t.tm_hour = hour12 % 12 + (pm == 1 ? 12 : 0);
    else if (pm == 1 && t.tm_hour < 12)
        t.tm_hour += 12;
    const int wantDay = t.tm_mday, wantMonth = t.tm_mon;
    time_t secs = mktime(&t);
    if (secs == time_t(-1) || t.tm_mday != wantDay || t.tm_mon != wantMonth) return std::nullopt;
    return double(secs) + millis / 1000.0;
}

DateComponents Calendar::components(double seconds) {
    int millis = 0;
    struct tm t = localParts(seconds, millis);
    return DateComponents{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,    t.tm_hour,
                          t.tm_min,         t.tm_sec,     t.tm_wday + 1};
}

double Calendar::date(const DateComponents& c) {
    struct tm t = {};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    t.tm_isdst = -1;
    return double(mktime(&t));
}

double Calendar::startOfDay(double seconds) {
    DateComponents c = components(seconds);
    c.hour = c.minute = c.second = 0;
    return date(c);
}

int Calendar::daysBetween(double from, double to) {
    // Whole days between the two midnights, rounded so that a daylight-saving day still
    // counts as one.
    return int(std::lround((startOfDay(to) - startOfDay(from)) / 86400.0));
}

double Calendar::addingDays(double seconds, int days) {
    DateComponents c = components(seconds);
    c.day += days;
    return date(c) + (seconds - std::floor(seconds));
}

}  // namespace ns
