#include "app/Shell/ZuvoAppDelegate.h"

#include <cstdio>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/WebLogger.h"
#include "Common/Query/CMAPIService.h"
#include "Common/Query/QMGeoLocator.h"
#include "Common/UI/SystemEvents.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Queries/ZVRouteServiceAddress.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/ZVNaviClock.h"
#include "app/Search/ZVPoi.h"
#include "app/Share/ZVShareCenter.h"
#include "app/Share/ZVSharedView.h"
#include "app/Shell/ZVCalloutApperance.h"
#include "app/Shell/ZVCrashReport.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMCalloutView.h"
#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/facade/DeviceIdentity.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/audio/Session.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/net/Request.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"

namespace {

using norvi::map::naviengine::NaviControl_t;
using norvi::map::naviengine::NaviEngine;

constexpr const char* kProductIdKey = "_product.id";
constexpr const char* kProductId = "4";
constexpr const char* kUserAgent = "NorviNavi for iPhone";
constexpr double kHTTPTimeoutSeconds = 20;
constexpr double kLocationAlertDelaySeconds = 0.5;
constexpr int kSlideCount = 3;
constexpr int kEventLaunch = 56;
// Badge, sound and alert: what the application registers for and, on this platform, what the
// user has enabled.
constexpr unsigned kRemoteNotificationTypes = 1 | 2 | 4;
constexpr int kEventRemoteNotificationOpened = 2601;
constexpr int kEventPushSettingChanged = 2602;
constexpr const char* kServiceKeysFile = "ServiceKeys";
constexpr const char* kCitiesFolder = "cities";
constexpr const char* kEngineCacheFolder = "cacheData";

std::string documentsPath(const std::string& name) {
    return ns::paths::documents() + "/" + name;
}

// Every engine made from here on names the device as the application does, in its route
// requests and its log: the phone's model, the keychain's device id, the visit id and the
// sandbox's folders.
void installEngineIdentity() {
    auto& engine = norvi::map::naviengine::DeviceIdentity::shared();
    engine.platform = UIDeviceExtension::platform();
    engine.keychainUDID = UIDeviceExtension::keychainUDID();
    engine.visitId = UIApplicationExtension::UVID();
    engine.documentsFolder = ns::paths::documents();
    engine.cachesFolder = ns::paths::caches();
}

std::string text(const Json::Value& v) {
    if (v.isString()) return v.asString();
    if (const auto whole = ns::json::integer(v, INT64_MIN, INT64_MAX))
        return std::to_string(*whole);
    return ns::json::compact(v);
}

}  // namespace

ZuvoAppDelegate::ZuvoAppDelegate() = default;

ZuvoAppDelegate::~ZuvoAppDelegate() {
    ns::NotificationCenter::defaultCenter().removeAll(this);
    if (checkIdleTimer_) checkIdleTimer_->invalidate();
}

std::shared_ptr<ZuvoAppDelegate> ZuvoAppDelegate::shared() {
    return std::dynamic_pointer_cast<ZuvoAppDelegate>(ui::Application::shared().delegate());
}

ZuvoAppDelegate::ServiceKeys ZuvoAppDelegate::serviceKeys() {
    ServiceKeys keys;
    const auto path = ns::Bundle::main().path(kServiceKeysFile, "json");
    // A few keys and secrets.
    constexpr uint64_t kServiceKeysFileLimitBytes = 64u << 10;
    const auto bytes = path ? ns::files::readAll(*path, kServiceKeysFileLimitBytes) : std::nullopt;
    const Json::Value json =
        bytes ? ns::json::parse(*bytes).value_or(Json::Value()) : Json::Value();
    if (!json.isObject()) {
        ns::Log::error("ServiceKeys.json is missing or unreadable: signed requests will fail");
        return keys;
    }
    keys.apiAppID = ns::json::string(json, "apiServiceAppID").value_or("");
    keys.apiKey = ns::json::string(json, "apiServiceKey").value_or("");
    keys.geocoderClientID = ns::json::string(json, "geocoderClientID").value_or("");
    return keys;
}

void ZuvoAppDelegate::trace(std::string step) {
    launchTrace_.push_back(std::move(step));
}

ZuvoPreference& ZuvoAppDelegate::preference() {
    return ZuvoPreference::sharedInstance();
}

void ZuvoAppDelegate::setNaviEngine(std::shared_ptr<NaviEngine> engine) {
    if (engine) naviEngine_ = std::move(engine);
}

std::shared_ptr<NVMCityPack> ZuvoAppDelegate::currentCityPack() const {
    std::lock_guard lock(monitor_);
    return currentCityPack_;
}

void ZuvoAppDelegate::setCurrentCityPack(std::shared_ptr<NVMCityPack> pack) {
    std::lock_guard lock(monitor_);
    currentCityPack_ = std::move(pack);
}

bool ZuvoAppDelegate::didFinishLaunching(ui::Application& app, const Json::Value& options) {
    launchTrace_.clear();
    // 1-2
    ZVCrashReport::installSignalHandler();
    trace("crashHook");
    // A save killed half way leaves its temporary beside the file, and nothing else removes it.
    ns::files::sweepStaleTemporaries(ns::paths::preferences(), true);
    ns::files::sweepStaleTemporaries(ns::paths::documents(), true);
    ns::files::sweepStaleTemporaries(ns::paths::caches(), false);
    // Fixed for the whole run: a route endpoint changed later counts from the next start.
    loadRouteServiceAddress();
    installEngineIdentity();
    enterDate_ = ns::Clock::now();
    firstDragMap_ = firstZoomMap_ = true;
    // 3-6
    UIApplicationExtension::environments()[kProductIdKey] = kProductId;
    trace(std::string("environment ") + kProductIdKey + "=" + kProductId);
    NaviEngine::clearLogs();
    trace("NaviEngine.clearLogs");
    ui::StyleSheet::setGlobal(std::make_shared<ZVStyleSheet>());
    trace("styleSheet");
    std::weak_ptr<ZuvoAppDelegate> weak = weak_from_this();
    ZVCrashReport::installExceptionHandler([weak](const ZVCrashException& e) {
        if (auto self = weak.lock()) self->terminateWithException(e);
    });
    trace("uncaughtExceptionHandler");
    // 7-9
    preference().increaseLaunchTimes();
    trace("launchTimes=" + std::to_string(preference().launchTimes()));
    QMCalloutView::setApperanceClass([] { return std::make_shared<ZVCalloutApperance>(); });
    NVMAnnotationViewExtentions::install();
    trace("calloutApperance");
    app.registerForRemoteNotifications(kRemoteNotificationTypes);
    trace("registerRemoteNotifications");
    // 10-13
    auto& navigator = ui::Navigator::shared();
    const ui::Rect screen = ui::Screen::main().bounds();
    window_ = std::make_shared<ui::Window>(ui::Rect{0, 0, screen.width, screen.height});
    navigator.setWindow(window_);
    trace("window");
    installNavEnvironment();
    ZVScreenMap::registerScreens(navigator);
    for (const auto& p : ZVScreenMap::patterns()) trace(std::string("map ") + p.pattern);
    // A first launch offers the typed input; the home page built next shows that choice on its
    // go-to button.
    if (preference().isFirstLaunchOnCurrentVersion()) preference().setPreferTypeInput(true);
    firstScreen_ = navigator.open(ZVScreenMap::kHomePageURL);
    trace(std::string("open ") + ZVScreenMap::kHomePageURL);
    ZVShareCenter::sharedInstance().setRootViewController(firstScreen_);
    ZVShareCenter::sharedInstance().trafficShareTipsUpdate();
    ZVSharedView::setMapStateProvider([weak] {
        ZVSharedView::MapState state;
        auto self = weak.lock();
        if (!self) return state;
        const auto& map = self->mapView();
        state.center = map->centerCoordinate();
        state.level = map->level();
        if (const auto& user = map->userLocation(); user && user->location())
            state.userLocation = user->coordinate();
        return state;
    });
    navigator.setDelegate(std::static_pointer_cast<ui::NavigatorDelegate>(shared_from_this()));
    window_->makeKeyAndVisible();
    if (navigator.rootViewController())
        window_->setRootViewController(navigator.rootViewController()->shared_from_this());
    trace("keyWindow");
    // 14-17
    setupWebLogger();
    sendLaunchingLog();
    trace("webLogger");
    const Json::Value& remote = options["remoteNotification"];
    if (remote.isObject() && !remote.empty() && remote.isMember("id")) {
        Json::Value log(Json::objectValue);
        log["event"] = std::to_string(kEventRemoteNotificationOpened);
        log["nid"] = text(remote["id"]);
        WebLogger::ZuvoLogger().sendInstantLogWithParams(log);
    }
    sendPushSettingLogIfChanged();
    if (ZVAccountCenter::sharedInstance().isLogin()) loginOn();
    // 18
    {
        std::lock_guard lock(monitor_);
        if (!userPoiInfo_) userPoiInfo_ = ZVPoi::initWithQMUserLocationView(*mapView());
    }
    trace("mapView");
    // 19-22
    launchAppRoutines();
    setupHTTPClientDefaults();
    trace("httpDefaults");
    // Reports an earlier crash left behind, now that requests have their defaults.
    ZVCrashReport::submitPendingCrashReports();
    const ServiceKeys keys = serviceKeys();
    CMAPIService::setAppID(keys.apiAppID, keys.apiKey);
    CMAPIService::setAPIServiceCommonParams(apiServiceCommonParams());
    trace("apiService");
    setShowRate(false);
    // 23-26
    const bool firstLaunch = preference().isFirstLaunchOnCurrentVersion();
    if (firstLaunch) {
        recreateCitiesCacheFolder();
        std::vector<std::shared_ptr<gfx::Image>> slides;
        for (int i = 1; i <= kSlideCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "slide%d.png", i);
            if (auto image = UIImageCommonExtension::imageWithName(name))
                slides.push_back(image);
            else
                ns::Log::warning(std::string("instruction slide missing: ") + name);
        }
        ZVInstructionManager::sharedInstance().showInstructionSlidesAnimated(
            false, slides, {}, [weak] {
                if (auto self = weak.lock()) self->checkUpgrade();
            });
        trace("instructionSlides");
        preference().setFirstRateFinished(false);
        preference().setRateIntervals(5);
        preference().setFirstRateIntervals(3);
        preference().setShouldPromptForRate(true);
        preference().setOpenTimesBeforeRate(0);
        preference().setLastAppOpenTime(std::nullopt);
        preference().setFirstGetCity(false);
    } else {
        checkUpgrade();
        trace("checkUpgrade");
    }
    dispatch::mainQueue().after(kLocationAlertDelaySeconds, [weak, firstLaunch] {
        if (auto self = weak.lock()) self->delayShowLocationAlertWithFirstLaunch(firstLaunch);
    });
    preference().setFirstLaunchOnCurrentVersion(false);
    checkIfShouldPromptForRate();
    trace("rateCheck");
    // 27-30
    isFirstUpdateLocation_ = true;
    startLocationTime_ = ns::Clock::now();
    QMGeoLocator::setEngineAPIClientID(keys.geocoderClientID);
    trace("geocoderClientID");
    app.cancelAllLocalNotifications();
    isHomePageForeground_ = true;
    app.setBadgeNumber(0);
    WebLogger::ZuvoLogger().sendEvenLogWithParam(kEventLaunch);
    trace("event " + std::to_string(kEventLaunch));
    return true;
}

void ZuvoAppDelegate::launchAppRoutines() {
    if (auto record = preference().upgradeVersionInfo();
        record && record->versionCode <= UIApplicationExtension::versionCode())
        preference().setUpgradeVersionInfo(nullptr);
    setupCityPackService();
    executeLaunchTaskInBackground();
    mapView()->setUserTrackingMode(1, false);
    setMapLocationUpdates(true);
    if (preference().isFirstLaunchOnCurrentVersion()) {
        preference().setTurnonAvoidTrafficJam(true);
        preference().setTurnonNorviKb(true);
        preference().setShowCamera(true);
    }
    // The engine's diagnostics go through the application's log, where debug lines stay off the
    // terminal unless asked for.
    norvi::map::naviengine::SetNaviConsoleWriter(
        [](norvi::map::naviengine::NaviConsoleLevel level, const std::string& line) {
            ns::Log::write(level == norvi::map::naviengine::NaviConsoleLevel::kDebug
                               ? ns::Log::Level::kDebug
                               : ns::Log::Level::kWarning,
                           line);
        });
    naviEngine_ = NaviEngine::init(ZVNaviClock::shared());
    auto control = std::make_unique<NaviControl_t>();
    const std::string cacheData = documentsPath(kEngineCacheFolder);
    if (!ns::files::isDirectory(cacheData) && !ns::files::makeDirectories(cacheData))
        ns::Log::error("cannot create the engine's folder " + cacheData);
    control->dataPath = cacheData;
    control->picPath = cacheData + "/junction/";
    ns::files::makeDirectories(control->picPath);
    control->uuid = UIDeviceExtension::keychainUDID();
    naviEngine_->set_naviCtrl(std::move(control));
    trace("naviEngine " + cacheData);
    std::string version;
    naviEngine_->getNaviEngineVersion(version);
    navEngineVersion_ = version;
    installRouteSearcherEnvironment();
    installSearchInputEnvironment();
    observeLoginAndReachability();
    trace("launchAppRoutines");
}

void ZuvoAppDelegate::observeLoginAndReachability() {
    auto& centre = ns::NotificationCenter::defaultCenter();
    std::weak_ptr<ZuvoAppDelegate> weak = weak_from_this();
    centre.addObserver(
        ns::notify::kReachabilityChanged, nullptr,
        [weak](const ns::Notification&) {
            if (auto self = weak.lock()) self->postNavRecord();
        },
        this);
    centre.addObserver(
        kNotifyLogin, nullptr,
        [weak](const ns::Notification&) {
            if (auto self = weak.lock()) self->loginOn();
        },
        this);
    centre.addObserver(
        kNotifyLogout, nullptr,
        [weak](const ns::Notification&) {
            if (auto self = weak.lock()) self->loginOFF();
        },
        this);
}

void ZuvoAppDelegate::executeLaunchTaskInBackground() {
    dispatch::globalQueue().async([] {
        audio::Session::sharedInstance();
        ZVSharedView::createSharedMessageComposeViewController();
    });
}

void ZuvoAppDelegate::setupHTTPClientDefaults() {
    net::Request::setDefaultUserAgent(kUserAgent);
    net::Request::setDefaultTimeout(kHTTPTimeoutSeconds);
}

Json::Value ZuvoAppDelegate::apiServiceCommonParams() const {
    std::optional<std::string> bsns, usrid;
    const auto channel = NSBundleExtension::channelDictionary();
    if (channel && (*channel)["bsns"].isString()) bsns = (*channel)["bsns"].asString();
    const auto& account = ZVAccountCenter::sharedInstance();
    if (account.isLogin()) usrid = account.account()->ID;
    return apiServiceCommonParams(UIDeviceExtension::prefixedUDID(), ns::Bundle::main().version(),
                                  bsns, usrid);
}

Json::Value ZuvoAppDelegate::apiServiceCommonParams(const std::string& devid,
                                                    const std::string& pvr,
                                                    const std::optional<std::string>& bsns,
                                                    const std::optional<std::string>& usrid) {
    Json::Value params(Json::objectValue);
    params["devid"] = devid;
    params["prd"] = "Nvmap";
    params["pvr"] = pvr;
    if (bsns) params["bsns"] = *bsns;
    // The account does not depend on the channel: a missing business code keeps it.
    if (usrid) params["usrid"] = *usrid;
    return params;
}

void ZuvoAppDelegate::setupWebLogger() {
    WebLogger::setAccountSource([]() -> std::optional<WebLogger::AccountInfo> {
        const auto& account = ZVAccountCenter::sharedInstance().account();
        if (!account) return WebLogger::AccountInfo{};
        return WebLogger::AccountInfo{account->ID, 0};
    });
    QMLoggerConfigurator::sharedInstance().tryToObtainConfiguration();
    auto& events = SystemEventProvider::sharedSystemEventProvder();
    auto& proxies = UploadControllerProxyFactory::sharedInstance();
    events.addListener(proxies.uploadControllerProxyForCachedLogs());
    events.addListener(proxies.uploadControllerProxyForInstantLogs());
    auto& config = WebLoggerConfig::sharedInstance();
    config.setupWebLoggerConfiguration();
    config.setLocalEncryOn(true);
    config.setAppID(kProductId);
    auto& logger = WebLogger::ZuvoLogger();
    const auto channel = NSBundleExtension::channelDictionary();
    if (channel && (*channel)["bsns"].isString()) logger.setBsns((*channel)["bsns"].asString());
    logger.setProduct("NorviNavIOS");
    logger.setVersion(std::to_string(UIApplicationExtension::versionCode()));
    logger.setLaunchTimes(static_cast<int64_t>(preference().launchTimes()));
    logger.setUvid(UIApplicationExtension::UVID());
    QMTrafficLogger::sharedInstance()->setPdCode(kProductId);
    QMNavigationLogger::sharedInstance()->setPd(kProductId);
    events.addListener(QMTrafficLogger::sharedInstance());
    events.addListener(QMNavigationLogger::sharedInstance());
    adoptLocationLogger();
}

void ZuvoAppDelegate::sendLaunchingLog() {
    const ns::Device device = ns::Device::current();
    Json::Value ext(Json::objectValue);
    if (device.mcc) ext["mcc"] = *device.mcc;
    if (device.mnc) ext["mnc"] = *device.mnc;
    WebLogger::ZuvoLogger().sendLaunchLogWithExtParams(ext);
}

void ZuvoAppDelegate::delayShowLocationAlertWithFirstLaunch(bool firstLaunch) {
    if (locationServicesEnabledForApplication()) return;
    if (firstLaunch && net::Reachability::internet().status() == net::kNotReachable) return;
    char message[256];
    std::snprintf(message, sizeof message, "请在系统设置-“定位服务”中，允许%s确定你的位置。",
                  ns::Bundle::main().displayName().c_str());
    auto alert = std::make_shared<ui::AlertView>("定位服务不可用", message,
                                                 std::weak_ptr<ui::AlertViewDelegate>(), "知道了",
                                                 std::vector<std::string>{});
    alert->show();
}

void ZuvoAppDelegate::recreateCitiesCacheFolder() {
    const std::string cities = ns::paths::library() + "/" + kCitiesFolder;
    ns::files::removeAll(cities);
    ns::files::makeDirectories(cities);
}

void ZuvoAppDelegate::loginOn() {
    const auto& account = ZVAccountCenter::sharedInstance().account();
    if (!account) return;
    WebLogger::ZuvoLogger().setUserid(account->ID);
    WebLogger::ZuvoLogger().setAccount(account->ID);
}

void ZuvoAppDelegate::loginOFF() {
    WebLogger::ZuvoLogger().setUserid(std::nullopt);
}

void ZuvoAppDelegate::sendPushSettingLogIfChanged() {
    const auto token = preference().pushToken();
    if (!token || token->empty()) return;
    const int64_t mask = kRemoteNotificationTypes;
    if (mask == preference().pushSetting()) return;
    Json::Value log(Json::objectValue);
    log["event"] = std::to_string(kEventPushSettingChanged);
    log["setting"] = std::to_string(mask);
    WebLogger::ZuvoLogger().sendLogWithParams(log, false);
    preference().setPushSetting(mask);
}

void ZuvoAppDelegate::setMapLocationUpdates(bool on) {
    locationUpdatesOn_ = on;
    if (!mapView_) return;
    if (on)
        mapView_->startUpdateLocation();
    else
        mapView_->stopUpdateLocation();
}

void ZuvoAppDelegate::terminateWithException(const ZVCrashException& exception) {
    std::weak_ptr<ZuvoAppDelegate> weak = weak_from_this();
    ZVCrashReport::terminateWithException(exception, [weak] {
        if (auto self = weak.lock()) self->willTerminate(ui::Application::shared());
    });
}
