#pragma once

// What the files of the home page share: its texts, sizes and reporting helpers.

#include <string>

#include "Common/Log/WebLogger.h"
#include "app/Kit/ZVToastView.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "platform/ui/Window.h"

namespace zv_home {

inline constexpr const char* kNetworkToast = "网络不给力哦";
inline constexpr const char* kNearbyText = "你就在附近哦~";
inline constexpr const char* kUserLocationUpdated = "VodizIvaNotificationUserLocationUpdated";
inline constexpr double kToastSeconds = 3;
// The cover's own picture comes back over this time before the route screen curls up off it.
inline constexpr double kRouteHandOverSeconds = 0.05;

inline double pageHeight() {
    return ui::Screen::main().bounds().height - 20;
}
inline bool tall() {
    return ui::Screen::main().bounds().height >= 568;
}
inline void toast(const std::string& text) {
    ZVToastView::showToast(text, kToastSeconds, {0, 0});
}
inline void logEvent(int event) {
    WebLogger::ZuvoLogger().sendEvenLogWithParam(event);
}
// The rating prompt may come up only when the page was not just being used.
inline void setShowRate(bool on) {
    if (auto app = ZuvoAppDelegate::shared()) app->setShowRate(on);
}
inline void setHomePageForeground(bool on) {
    if (auto app = ZuvoAppDelegate::shared()) app->setIsHomePageForeground(on);
}

}  // namespace zv_home
