// The application delegate's answers to the platform's life cycle: background and foreground,
// activation, termination, notifications and URLs opened by other applications.
#include <cmath>
#include <cstdint>

#include "Common/Log/WebLogger.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Share/ZVShareCenter.h"
#include "app/Shell/QMMapState.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/audio/Session.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Json.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Timer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kEventVisitDuration = 2800;
constexpr int kEventBackground = 59;
constexpr int kEventLaunch = 56;
constexpr int kEventRemoteNotificationOpened = 2601;
constexpr int kEventRemoteNotificationWhileActive = 2603;
constexpr double kIdleCheckSeconds = 45;
constexpr double kUnimportedCityPackDelaySeconds = 1;
constexpr int kReleasedMapType = -1;

std::string text(const Json::Value& v) {
    if (v.isString()) return v.asString();
    if (const auto whole = ns::json::integer(v, INT64_MIN, INT64_MAX))
        return std::to_string(*whole);
    if (v.isDouble()) return std::to_string(v.asDouble());
    return {};
}

std::string upperHex(const std::string& bytes) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

}  // namespace

void ZuvoAppDelegate::didEnterBackground(ui::Application& app) {
    auto& logger = WebLogger::ZuvoLogger();
    const double now = ns::Clock::now();
    const auto seconds = static_cast<int64_t>(enterDate_ ? std::trunc(now - *enterDate_) : 0);
    enterDate_.reset();
    logger.addParam(std::to_string(seconds), "dur");
    logger.addParam(std::to_string(kEventVisitDuration), "event");
    logger.sendLog();
    logger.sendEvenLogWithParam(kEventBackground);
    ZVActivityLoadingView::hideFullScreenLoading();
    QMMapState state(mapView().get());
    preference().setMapState(&state);
    preference().commit();
    preference().saveHistoryKewords();
    const auto appState = app.state();
    if (appState == ui::ApplicationState::kBackground)
        audio::Session::sharedInstance().setActive(false);
    if ((appState == ui::ApplicationState::kBackground ||
         appState == ui::ApplicationState::kInactive) &&
        !isNavigation_) {
        canLocateUserPosition_ = false;
        setMapLocationUpdates(false);
    }
    net::Reachability::internet().stopNotifier();
    ns::NotificationCenter::defaultCenter().removeAll(this);
    cityListObserver_ = 0;
    mapView()->setMapType(kReleasedMapType);
}

void ZuvoAppDelegate::willEnterForeground(ui::Application&) {
    if (auto state = preference().mapState()) {
        mapView()->setMapType(state->type);
        mapView()->setShowsTraffic(state->showsTraffic);
    }
    enterDate_ = ns::Clock::now();
    if (!isNavigation_) isFirstUpdateLocation_ = true;
    startLocationTime_ = ns::Clock::now();
    setMapLocationUpdates(true);
    observeLoginAndReachability();
    net::Reachability::internet().startNotifier();
    // Background drops every observation; the city pack screen still needs to hear that the
    // list was refreshed, so that one is renewed as well.
    observeCityListRefresh();
    checkIfShouldPromptForRate();
    sendPushSettingLogIfChanged();
    WebLogger::ZuvoLogger().sendEvenLogWithParam(kEventLaunch);
}

void ZuvoAppDelegate::didBecomeActive(ui::Application&) {
    std::weak_ptr<ZuvoAppDelegate> weak = weak_from_this();
    if (!checkIdleTimer_)
        checkIdleTimer_ = ns::Timer::scheduled(kIdleCheckSeconds, true, [weak] {
            if (auto self = weak.lock()) self->resetIdleTimer();
        });
    dispatch::mainQueue().after(kUnimportedCityPackDelaySeconds, [weak] {
        if (auto self = weak.lock()) self->checkUnImportedCityPack();
    });
    ZVShareCenter::sharedInstance().sinaWeibo().applicationDidBecomeActive();
}

void ZuvoAppDelegate::willResignActive(ui::Application&) {
    if (checkIdleTimer_) checkIdleTimer_->invalidate();
    checkIdleTimer_.reset();
}

void ZuvoAppDelegate::willTerminate(ui::Application&) {
    preference().commit();
}

void ZuvoAppDelegate::resetIdleTimer() {
    bool keepAwake = false;
    if (!isHomePageForeground_) {
        const bool downloading =
            !NVMCityPackService::sharedInstance().downloadingCityPacksOrdered(true).empty();
        const auto& map = mapView_;
        const bool tracking =
            map && map->window() && !map->isHidden() && map->userTrackingMode() != 0;
        keepAwake = downloading || tracking || isNavigation_;
    }
    ui::Application::shared().setIdleTimerDisabled(keepAwake);
}

void ZuvoAppDelegate::didRegisterForRemoteNotifications(ui::Application&,
                                                        const std::string& token) {
    const std::string hex = upperHex(token);
    const auto stored = preference().pushToken();
    if (stored && (hex.empty() || hex == *stored)) return;
    sendPushTokenLog(hex);
    preference().setPushToken(hex);
}

void ZuvoAppDelegate::sendPushTokenLog(const std::string& token) {
    Json::Value ext(Json::objectValue);
    ext["act"] = static_cast<Json::Int64>(ns::Clock::nowMs());
    ext["ptn"] = token;
    WebLogger::ZuvoLogger().sendRegisterPushLogWithExtParams(ext);
}

void ZuvoAppDelegate::didReceiveRemoteNotification(ui::Application& app,
                                                   const Json::Value& payload) {
    if (!payload.isObject() || payload.empty() || !payload.isMember("id")) return;
    const bool active = app.state() == ui::ApplicationState::kActive;
    Json::Value log(Json::objectValue);
    log["event"] = std::to_string(active ? kEventRemoteNotificationWhileActive
                                         : kEventRemoteNotificationOpened);
    log["nid"] = text(payload["id"]);
    WebLogger::ZuvoLogger().sendInstantLogWithParams(log);
}

void ZuvoAppDelegate::didReceiveLocalNotification(ui::Application& app,
                                                  const ui::LocalNotification&) {
    app.setBadgeNumber(1);
    app.setBadgeNumber(0);
}

bool ZuvoAppDelegate::openURL(ui::Application&, const std::string& url, const std::string&) {
    if (ZVScreenMap::isShareCentreURL(url))
        return ZVShareCenter::sharedInstance().handleOpenURL(url);
    ui::Navigator::shared().open(url);
    return true;
}

unsigned ZuvoAppDelegate::supportedInterfaceOrientationsForWindow() const {
    return isNavigation_ ? ui::orientation::kMaskAllButUpsideDown : ui::orientation::kMaskPortrait;
}
