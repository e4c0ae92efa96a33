#pragma once

// Texts of the prompts the core composes itself: the route summary at the start of guidance
// ("全程…,预计行驶…，…到达") and the arrival-time prompt. Times are the device's local time.

#include <string>

namespace norvi::map::naviengine {

// Whole metres: "99米", "300米" (hundreds, truncated), "1.1公里", "2公里", "100公里".
std::string MileageDistanceText(int metres);
// Whole minutes plus one (a route is never announced as shorter than it is): "1分钟",
// "1小时", "1小时1分钟", "1天", "1天2小时". `minutes` receives that count.
std::string MileageTimeText(int seconds, int& minutes);
// The clock time of arrival, `seconds` from `now` (seconds since 1970): "9:05" today,
// "明天9:05", "后天9点" or "第3天9点".
std::string ArrivalText(long now, int seconds, int minutes);
// "全程%s,预计行驶%s，%s到达"; `shortRoute` is set when the drive takes 4 minutes or less.
std::string MileageText(int metres, int seconds, long now, bool& shortRoute);
// "预计3分钟后到达目的地，到达时间" and the clock time three minutes from `now`.
std::string ArrivalTimePromptText(long now);

}  // namespace norvi::map::naviengine
