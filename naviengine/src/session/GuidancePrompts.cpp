#include "naviengine/src/session/GuidancePrompts.h"

#include <cstdio>
#include <ctime>

namespace norvi::map::naviengine {
namespace {

constexpr int kMinutesPerDay = 1440;
constexpr int kShortRouteMinutes = 4;
// A drive shorter than this is told by its clock alone, past midnight too: the hearer knows the
// night is being driven through.
constexpr int kBareClockMinutes = 720;

std::string printf1(const char* fmt, int a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

std::tm localAt(long t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm out{};
    localtime_r(&tt, &out);
    return out;
}

std::string clockText(const std::tm& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%s%d", t.tm_hour, t.tm_min < 10 ? "0" : "", t.tm_min);
    return buf;
}

}  // namespace

std::string MileageDistanceText(int d) {
    if (d <= 99) return printf1("%d米", d);
    if (d <= 999) return printf1("%d00米", d / 100);
    if (d >= 100000) return printf1("%d公里", d / 1000);
    const int r = d % 1000;
    if (r <= 99) return printf1("%d公里", d / 1000);
    if (r >= 951) return printf1("%d公里", (d + 50) / 1000);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f公里", d / 1000.0);
    return buf;
}

std::string MileageTimeText(int seconds, int& M) {
    M = seconds / 60 + 1;
    const int H = M / 60;
    if (M < 60) return printf1("%d分钟", M);
    if (M < kMinutesPerDay) {
        if (M % 60 == 0) return printf1("%d小时", H);
        char buf[48];
        std::snprintf(buf, sizeof buf, "%d小时%d分钟", H, M % 60);
        return buf;
    }
    const int D = M / kMinutesPerDay;
    if (H % 24 == 0) return printf1("%d天", D);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d天%d小时", D, H % 24);
    return buf;
}

std::string ArrivalText(long now, int seconds, int M) {
    const std::tm cur = localAt(now);
    const std::tm arrival = localAt(now + seconds);
    const int left = (23 - cur.tm_hour) * 60 + (59 - cur.tm_min);
    // Arriving at the day's last minute is still today.
    if (M < kBareClockMinutes || M <= left) return clockText(arrival);
    const int k = (M - left) / kMinutesPerDay;
    if (k == 0) return "明天" + clockText(arrival);
    if (k == 1) return printf1("后天%d点", arrival.tm_hour);
    char buf[48];
    std::snprintf(buf, sizeof buf, "第%d天%d点", k + 2, arrival.tm_hour);
    return buf;
}

std::string MileageText(int metres, int seconds, long now, bool& shortRoute) {
    int M = 0;
    const std::string time = MileageTimeText(seconds, M);
    shortRoute = M <= kShortRouteMinutes;
    return "全程" + MileageDistanceText(metres) + ",预计行驶" + time + "，" +
           ArrivalText(now, seconds, M) + "到达";
}

std::string ArrivalTimePromptText(long now) {
    return "预计3分钟后到达目的地，到达时间" + clockText(localAt(now + 180));
}

}  // namespace norvi::map::naviengine
