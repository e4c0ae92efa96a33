#include "app/Guidance/ZVNavBackgroundGuidance.h"

#include <cstdlib>

#include "Common/Log/WebLogger.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Notification.h"
#include "platform/ns/ThreadCheck.h"
#include "platform/ui/Application.h"

namespace {

// The process's zone, as the platform's default time zone names it.
std::string defaultTimeZone() {
    const char* tz = std::getenv("TZ");
    return tz && *tz ? tz : "localtime";
}

}  // namespace

std::shared_ptr<ZVNavBackgroundGuidance> ZVNavBackgroundGuidance::create(
    std::weak_ptr<ZVNavBackgroundGuidanceDelegate> delegate) {
    return std::shared_ptr<ZVNavBackgroundGuidance>(
        new ZVNavBackgroundGuidance(std::move(delegate)));
}

ZVNavBackgroundGuidance::~ZVNavBackgroundGuidance() {
    stopObserving();
}

void ZVNavBackgroundGuidance::observeApplication() {
    ZUVO_ASSERT_MAIN_THREAD();
    auto& centre = ns::NotificationCenter::defaultCenter();
    std::weak_ptr<ZVNavBackgroundGuidance> weak = weak_from_this();
    if (!backgroundObserver_)
        backgroundObserver_ =
            centre.addObserver(ns::notify::kDidEnterBackground, nullptr, [weak](const auto&) {
                if (auto self = weak.lock()) self->applicationDidEnterBackground();
            });
    if (!foregroundObserver_)
        foregroundObserver_ =
            centre.addObserver(ns::notify::kWillEnterForeground, nullptr, [weak](const auto&) {
                if (auto self = weak.lock()) self->applicationWillEnterForeground();
            });
}

void ZVNavBackgroundGuidance::stopObserving() {
    auto& centre = ns::NotificationCenter::defaultCenter();
    if (backgroundObserver_) centre.remove(backgroundObserver_);
    if (foregroundObserver_) centre.remove(foregroundObserver_);
    backgroundObserver_ = foregroundObserver_ = 0;
}

void ZVNavBackgroundGuidance::applicationDidEnterBackground() {
    ZUVO_ASSERT_MAIN_THREAD();
    auto delegate = delegate_.lock();
    auto& logger = WebLogger::ZuvoLogger();
    // Told before the application has quite reached the background, the engine is switched
    // every time; once it is there, only the first time.
    if (ui::Application::shared().state() != ui::ApplicationState::kBackground) {
        mapNavType_ = kEnteredBeforeBackground;
        logger.sendEvenLogWithParam(kEventEnteredBeforeBackground);
        if (delegate) delegate->navBackgroundGuidanceEngineToBackground();
    } else if (mapNavType_ == kForeground) {
        mapNavType_ = kEnteredInBackground;
        if (delegate) delegate->navBackgroundGuidanceEngineToBackground();
        logger.sendEvenLogWithParam(kEventEnteredInBackground);
    }
}

void ZVNavBackgroundGuidance::applicationWillEnterForeground() {
    ZUVO_ASSERT_MAIN_THREAD();
    if (mapNavType_ == kForeground) return;
    mapNavType_ = kForeground;
    if (auto delegate = delegate_.lock()) {
        delegate->navBackgroundGuidanceEngineToForeground();
        delegate->navBackgroundGuidanceFollowUser();
    }
}

void ZVNavBackgroundGuidance::showNavInfoBackground(const std::string& text) {
    ZUVO_ASSERT_MAIN_THREAD();
    if (mapNavType_ == kForeground) return;
    auto& app = ui::Application::shared();
    // Only the latest prompt stays on the lock screen.
    app.cancelAllLocalNotifications();
    ui::LocalNotification note;
    note.alertBody = text;
    note.fireDate = ns::Clock::now() + kNotificationDelaySeconds;
    note.timeZone = defaultTimeZone();
    note.userInfo["someKey"] = "someValue";
    app.scheduleLocalNotification(note);
    dispatch::mainQueue().async(
        [] { WebLogger::ZuvoLogger().sendEvenLogWithParam(kEventPromptNotified); });
}
