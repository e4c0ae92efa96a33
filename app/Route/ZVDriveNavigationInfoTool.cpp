#include "app/Route/ZVDriveNavigationInfoTool.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/ns/Clock.h"

namespace {

constexpr double kHourSeconds = 3600;
constexpr double kTrip12HoursSeconds = 43200;
constexpr double kFuzz = 0.000005;

std::string format(const char* f, int a) {
    char text[64];
    std::snprintf(text, sizeof text, f, a);
    return text;
}

std::string format(const char* f, int a, int b) {
    char text[64];
    std::snprintf(text, sizeof text, f, a, b);
    return text;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int daysFromCivil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int>(doe) - 719468;
}

std::tm localOf(double wallSeconds) {
    const std::time_t t = static_cast<std::time_t>(std::floor(wallSeconds));
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

bool hoursAndMinutes(float s) {
    const int whole = static_cast<int>((s + kFuzz) / kHourSeconds);
    const int beyond = static_cast<int>(s - kHourSeconds * whole + kFuzz);
    return s > kHourSeconds - kFuzz && beyond >= 60;
}

struct Arrival {
    std::string hours, minutes;
    int laterDays = 0;  // 0: shown without a day word
};

Arrival arrivalOf(const DriveNavigationInfo& info) {
    const float s = ZVDriveNavigationInfoTool::routeTimeSecsFromDriveNavigationInfo(info);
    const double now = ns::Clock::now();
    const double arrival = now + s;
    const std::tm at = localOf(arrival);
    char hh[8], mm[8];
    std::snprintf(hh, sizeof hh, "%02d", at.tm_hour);
    std::snprintf(mm, sizeof mm, "%02d", at.tm_min);
    Arrival a{hh, mm, 0};
    const int k = ZVDriveNavigationInfoTool::daySince1970(arrival) -
                  ZVDriveNavigationInfoTool::daySince1970(now);
    if (s >= kTrip12HoursSeconds && k != 0) a.laterDays = k;
    return a;
}

}  // namespace

std::string ZVDriveNavigationInfoTool::routeTimeUnitFromDriveNavigationInfo(
    const DriveNavigationInfo&) {
    return "sec";
}

float ZVDriveNavigationInfoTool::routeTimeFromDriveNavigationInfo(const DriveNavigationInfo& info) {
    return info.route ? static_cast<float>(info.route->time) : 0.f;
}

float ZVDriveNavigationInfoTool::routeTimeSecsFromDriveNavigationInfo(
    const DriveNavigationInfo& info) {
    float time = routeTimeFromDriveNavigationInfo(info);
    const std::string unit = routeTimeUnitFromDriveNavigationInfo(info);
    if (unit == "h") time *= 3600;
    if (unit == "min") time *= 60;
    const double d = info.distance;
    if (d > 0.001 && time < 59.999995f) return 60;
    if (d < 0.001) return 0;
    return time;
}

std::string ZVDriveNavigationInfoTool::costTimeFromDriveNavigationInfo(
    const DriveNavigationInfo& info) {
    const float s = routeTimeSecsFromDriveNavigationInfo(info);
    const int S = static_cast<int>(s);
    if (hoursAndMinutes(s)) return format("%dh%dmin", S / 3600, (S % 3600) / 60);
    if (s < kHourSeconds - kFuzz) return format("%dmin", S / 60);
    return format("%dh", S / 3600);
}

std::string ZVDriveNavigationInfoTool::costTimeWithStyleFromDriveNavigationInfo(
    const DriveNavigationInfo& info) {
    std::string text = costTimeFromDriveNavigationInfo(info);
    replaceAll(text, "hour", "[hour]");
    replaceAll(text, "min", "[min]");
    if (text.find("[hour]") != std::string::npos) return text;
    replaceAll(text, "h", "[h]");
    return text;
}

std::vector<std::string>
ZVDriveNavigationInfoTool::costTimeWithStyleTextSegmentsFromDriveNavigationInfo(
    const DriveNavigationInfo& info) {
    const float s = routeTimeSecsFromDriveNavigationInfo(info);
    const int S = static_cast<int>(s);
    if (hoursAndMinutes(s))
        return {format("%d", S / 3600), "[h]", format("%d", (S % 3600) / 60), "[min]"};
    if (s < kHourSeconds - kFuzz) return {format("%d", S / 60), "[min]"};
    return {format("%d", S / 3600), "[h]"};
}

int ZVDriveNavigationInfoTool::daySince1970(double wallSeconds) {
    const std::tm local = localOf(wallSeconds);
    return daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday));
}

std::string ZVDriveNavigationInfoTool::arrivalTimeFromDriveNavigationInfo(
    const DriveNavigationInfo& info) {
    const Arrival a = arrivalOf(info);
    const std::string clock = a.hours + ":" + a.minutes;
    switch (a.laterDays) {
        case 0:
            return clock;
        case 1:
            return "明天" + clock;
        case 2:
            return "后天" + clock;
        default:
            return format("第%d天", a.laterDays + 1) + clock;
    }
}

std::vector<std::string>
ZVDriveNavigationInfoTool::arrivalTimeWithStyleTextSegmentsFromDriveNavigationInfo(
    const DriveNavigationInfo& info) {
    const Arrival a = arrivalOf(info);
    switch (a.laterDays) {
        case 0:
            return {a.hours, ":", a.minutes};
        case 1:
            return {"明", "天", a.hours, ":", a.minutes};
        case 2:
            return {"后", "天", a.hours, ":", a.minutes};
        default:
            return {"第", format("%d", a.laterDays + 1), "天", a.hours, ":", a.minutes};
    }
}

std::string ZVDriveNavigationInfoTool::distanceFromDriveNavigationInfo(
    const DriveNavigationInfo& info) {
    const float x = static_cast<float>(info.distance);
    char number[64];
    const char* unit = "m";
    if (!(x >= 0) || !std::isfinite(x)) {
        std::snprintf(number, sizeof number, "0");
    } else if (x < 500) {
        std::snprintf(number, sizeof number, "%.0f", x);
    } else if (x <= 1000) {
        std::snprintf(number, sizeof number, "%d00", static_cast<int>(x / 100));
    } else {
        unit = "km";
        std::snprintf(number, sizeof number, x <= 10000 ? "%.1f" : "%.0f", x / 1000);
    }
    return std::string(number) + unit;
}
