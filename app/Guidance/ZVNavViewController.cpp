// The guidance screen's session: creation, the view cycle, the start, the controls shown on a
// tap, the notifications of the callback bridge and the teardown.
#include "app/Guidance/ZVNavViewController.h"

#include <pthread.h>
#include <cmath>

#include <limits>

#include "Common/Log/QMNavigationLogger.h"
#include "Common/Log/QMTrafficLogger.h"
#include "Common/Log/WebLogger.h"
#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Guidance/ZVNavBridge.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/engine/NQEGpsView.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Json.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Timer.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace ne = norvi::map::naviengine;

namespace {

ZVNavEnvironment& environment() {
    static auto* env = new ZVNavEnvironment;
    return *env;
}

// The guidance notifications, in the order the session observes them.
constexpr const char* kGuidanceNotifications[] = {
    kNotifyYawCallback,      kNotifyPlayTTS,           kNotifyStopTTS,
    kNotifyNaviInfoCallback, kNotifyMapMatchCallback,  kNotifyArrivalCallback,
    kNotifyStateCallback,    kNotifyJamSwitchCallback, kNotifyJamGuidenceCallback,
    kNotifyTTSBgCallback,
};

constexpr const char* kUserLocationNotification = "VodizIvaNotificationDidReceiveUserLocation";

constexpr double kExitButtonWidth = 93, kExitButtonHeight = 35;
constexpr double kExitButtonRight = 108, kExitButtonBottom = 63;

}  // namespace

void ZVNavEnvironment::install(ZVNavEnvironment e) {
    environment() = std::move(e);
}
const ZVNavEnvironment& ZVNavEnvironment::current() {
    return environment();
}

ZVNavViewController::ZVNavViewController(const std::string&, const ui::URLQuery&) {
    const ZVNavEnvironment& env = environment();
    auto engine = env.naviEngine ? env.naviEngine() : nullptr;
    naviEngine_ = engine;
    naviCtrl_ = engine ? engine->naviCtrl() : nullptr;
    if (naviCtrl_ != nullptr) {
        ne::NaviControl_t& c = *naviCtrl_;
        c.options = ns::UserDefaults::standard().boolean(kAvoidTrafficJamKey)
                        ? kOptionsAvoidingJams
                        : kOptionsNotAvoidingJams;
        c.context = this;
        c.mapMatchCallback = navbridge::driveMapMatchCallback;
        c.naviInfoCallback = navbridge::driveNaviInfoCallback;
        c.yawCallback = navbridge::driveYawCallback;
        c.ttsCallback = navbridge::driveTTSCallback;
        c.arrivalCallback = navbridge::driveArrivalCallback;
        c.stateCallback = navbridge::driveStateCallBack;
        c.trafficGuidanceCallback = navbridge::driveTrafficGuidanceCallback;
        c.trafficJamSwitchCallback = navbridge::driveTrafficJamSwitchCallback;
        c.ttsBckgCallback = navbridge::driveTTSBckgCallback;
        c.routeInfoPBCallback = navbridge::routeInfoPBCallback;
        // Handing the block back: the engine copies the settings into its own block, which the
        // core thread of an engine already guiding reads under its two locks.
        ne::NaviControl_t* own = engine->manager().engineBlock();
        const bool locked = own != nullptr && own->hasSync();
        if (locked) {
            pthread_mutex_lock(&own->ctrlMutex);
            pthread_mutex_lock(&own->dataMutex);
        }
        engine->manager().init(c);
        if (locked) {
            pthread_mutex_unlock(&own->dataMutex);
            pthread_mutex_unlock(&own->ctrlMutex);
        }
        engine->setSearchType(-1);
    }
    mapNavType_ = 0;
    trafLogger_ = QMTrafficLogger::sharedInstance();
    naviLogger_ = QMNavigationLogger::sharedInstance();
    logOrientation_ = "2";
}

ZVNavViewController::~ZVNavViewController() {
    for (uint64_t token : observers_) ns::NotificationCenter::defaultCenter().remove(token);
    for (auto* t : {&queryTrafficTimer_, &arriveTimeTimer_, &locationTimer_, &hideControlViewTimer_,
                    &checkMapStateTimer_})
        if (*t) (*t)->invalidate();
    // The engine outlives the screen: it must not call into a screen that is gone.
    if (naviCtrl_ != nullptr && naviCtrl_->context == this) naviCtrl_->context = nullptr;
}

std::shared_ptr<NVMMapViewInternal> ZVNavViewController::mapView() {
    if (mapView_) return mapView_;
    const ZVNavEnvironment& env = environment();
    mapView_ = env.mapView ? env.mapView() : nullptr;
    if (!mapView_) return nullptr;
    mapLookBefore_ = MapLook{mapView_->frame(),
                             mapView_->userLocationCenterPoint(),
                             mapView_->scaleViewLeftBottomOffset(),
                             mapView_->compassCenterOffset(),
                             mapView_->useLocationCourseAsDirection(),
                             mapView_->userTrackingMode(),
                             mapView_->calloutEdgePadding(),
                             mapView_->gpsNormalImage(),
                             mapView_->gpsHighlightImage(),
                             mapView_->mapViewAngle(),
                             mapView_->locationDistanceFilter(),
                             mapView_->disableDistanceFilterAdjustion()};
    if (env.setProcessMapViewDelegate)
        env.setProcessMapViewDelegate(
            std::dynamic_pointer_cast<ZVNavViewController>(shared_from_this()));
    const ui::Rect screen = ui::Screen::main().bounds();
    mapView_->setFrame({0, 0, screen.width, screen.height - 20});
    mapView_->setShowsTraffic(ns::UserDefaults::standard().boolean(kShowTrafficStateKey));
    mapView_->setUserLocationCenterPoint({0.5, 0.8});
    mapView_->setUseLocationCourseAsDirection(true);
    mapView_->setScaleViewLeftBottomOffset({10, 10});
    // Guidance is fed every fix. The map's own filter, meant for a marker that moves by steps a
    // person sees, grows to tens of metres when the map is north up and zoomed out: the fixes of
    // a car standing at the destination then never reached the engine, and it never arrived.
    mapView_->setDisableDistanceFilterAdjustion(true);
    mapView_->setLocationDistanceFilter(0);
    // No accuracy circle while guiding: the smallest circle drawn becomes larger than any.
    if (NQEGpsView* gps = mapView_->gpsView()) {
        circleRediosPixelMin_ = gps->circleRediosPixelMin();
        gps->setCircleRediosPixelMin(std::numeric_limits<float>::max());
    }
    return mapView_;
}

void ZVNavViewController::loadView() {
    ZVBaseViewController::loadView();
    if (auto map = mapView()) view()->addSubview(map);
    showTrafficBar(0, 0);
    configControlButtonsView();
}

void ZVNavViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    if (auto map = mapView()) {
        map->setGpsNormalImage(gfx::Image::named("loc_heading.png"));
        map->setGpsHighlightImage(gfx::Image::named("loc_heading_shine.png"));
    }
}

void ZVNavViewController::viewWillAppear(bool animated) {
    ZVBaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
    // Nothing here hears a plain callout's share sign (the car's, a tapped label's): none is
    // drawn while guidance shows, and the screen after it gets the switch as it was.
    shareableBefore_ = NVMAnnotationViewExtentions::isShareable();
    NVMAnnotationViewExtentions::setShareable(false);
}

void ZVNavViewController::viewWillDisappear(bool animated) {
    ZVBaseViewController::viewWillDisappear(animated);
    NVMAnnotationViewExtentions::setShareable(shareableBefore_);
}

void ZVNavViewController::viewDidAppear(bool animated) {
    ZVBaseViewController::viewDidAppear(animated);
    if (!btnExitNav_) {
        const ui::Rect screen = ui::Screen::main().bounds();
        btnExitNav_ = ui::Button::make();
        btnExitNav_->setTitle(kExitTitle, ui::control::kNormal);
        btnExitNav_->setBackgroundImage(gfx::Image::named("stopnav.png"), ui::control::kNormal);
        btnExitNav_->setBackgroundImage(gfx::Image::named("stopnav_highlight.png"),
                                        ui::control::kHighlighted);
        btnExitNav_->setFrame({screen.width - kExitButtonRight, screen.height - kExitButtonBottom,
                               kExitButtonWidth, kExitButtonHeight});
        std::weak_ptr<ZVNavViewController> weak =
            std::dynamic_pointer_cast<ZVNavViewController>(shared_from_this());
        btnExitNav_->addTarget(ui::control::kTouchUpInside, [weak](ui::Control&) {
            if (auto self = weak.lock()) self->stopNavigation();
        });
        view()->addSubview(btnExitNav_);
    }
    const ZVNavEnvironment& env = environment();
    if (env.setProcessMapViewDelegate)
        env.setProcessMapViewDelegate(
            std::dynamic_pointer_cast<ZVNavViewController>(shared_from_this()));
    // The opener sets the route and the places once the screen is open, which shows it at
    // once: the session starts on the next turn of the main loop, with them in place.
    std::weak_ptr<ZVNavViewController> weak =
        std::dynamic_pointer_cast<ZVNavViewController>(shared_from_this());
    dispatch::mainQueue().async([weak] {
        auto self = weak.lock();
        if (!self || self->sessionRunning_ || self->appearance() != Appearance::kAppeared) return;
        if (self->routeInfo) self->destName_ = self->routeInfo->end;
        self->startNavigation();
    });
}

void ZVNavViewController::viewDidDisappear(bool animated) {
    ZVBaseViewController::viewDidDisappear(animated);
    const ZVNavEnvironment& env = environment();
    if (env.setProcessMapViewDelegate) env.setProcessMapViewDelegate(nullptr);
}

unsigned ZVNavViewController::supportedInterfaceOrientations() const {
    return ui::orientation::kMaskAllButUpsideDown;
}

bool ZVNavViewController::shouldAutorotateToInterfaceOrientation(int o) {
    return o == ui::orientation::kPortrait || o == ui::orientation::kLandscapeLeft ||
           o == ui::orientation::kLandscapeRight;
}

void ZVNavViewController::didRotateFromInterfaceOrientation(int) {
    // The layout reads the status bar, which would otherwise follow only after this message.
    const int o = interfaceOrientation();
    ui::Application::shared().setStatusBarOrientation(o);
    logOrientation_ = (o == 3 || o == 4) ? "1" : "2";
    if (o == 3 || o == 4)
        changeToLandscape();
    else
        changeToPortrait();
}

void ZVNavViewController::sendLog(int event) {
    WebLogger& logger = WebLogger::ZuvoLogger();
    logger.addParam(logOrientation_, "ort");
    logger.sendEvenLogWithParam(event);
}

void ZVNavViewController::startNavigation() {
    needPlayTTS_ = true;
    navAudioPlayer_ = ZVNavAudioPlayer::init();
    navAudioPlayer_->setDelegate(
        std::dynamic_pointer_cast<ZVNavAudioPlayerDelegate>(shared_from_this()));
    beginSpeech();
    const ZVNavEnvironment& env = environment();
    if (env.setIsNavigation) env.setIsNavigation(true);

    auto engine = naviEngine_.lock();
    const int status = engine ? engine->getNaviStatus() : ne::kSessionStopped;
    if (status == ne::kSessionPaused) {
        engine->resumeNavi();
    } else if (status == ne::kSessionStopped) {
        const int result = engine ? engine->startNavi() : -1;
        if (result != 0) {
            auto toast = ZVToastView::showToast(kStartFailedText, kStartToastSeconds, {0, 0});
            if (toast) toast->setTag(kStartToastTag);
            if (env.setIsNavigation) env.setIsNavigation(false);
            releaseSpeechAfterFailedStart();
            giveMapBack();
            popScreen();
            return;
        }
    }
    sessionRunning_ = true;
    setIsFirstNavInfo(true);
    // The opener hands the route over after the view was loaded.
    updateTrafficBarColor();
    exitNavShowing_ = true;
    startTrafficRefresh();
    ZVFavoriteMap::sharedInstance().invalidNavFavoriteViews();
    ui::Application::shared().setIdleTimerDisabled(true);
    setIsTTSPlaying(false);
    phoneCallEvent_ = std::make_shared<QMCallEventCenter>();
    phoneCallEvent_->setDelegate(
        std::dynamic_pointer_cast<QMCallEventCenterDelegate>(shared_from_this()));
    phoneCallEvent_->prepare();
    startTimer();
    trafLogger_->start();
    naviLogger_->start();
    if (auto map = mapView()) {
        naviLocation_ = map->userLocation() ? map->userLocation()->copy() : nullptr;
    }
    updateLocationToNaviEngine();
    if (auto map = mapView()) {
        std::weak_ptr<NVMMapViewInternal> weakMap = map;
        map->zoomToUserLocationAtLevel(kStartZoomLevel, false, [weakMap](bool) {
            if (auto m = weakMap.lock()) m->setUserTrackingMode(2, m->userTrackingMode() != 2);
        });
        map->dismissCallout();
        for (const auto& pin : {originPointView, destPointView}) {
            if (!pin) continue;
            pin->setLeftCalloutAccessoryView(nullptr);
            pin->setRightCalloutAccessoryView(nullptr);
            pin->setDelegate(nullptr);
        }
    }
    observeNotifications();
    const bool replay = env.simunavLog && env.simunavLog().has_value();
    if (replay && !locationTimer_) {
        std::weak_ptr<ZVNavViewController> weak =
            std::dynamic_pointer_cast<ZVNavViewController>(shared_from_this());
        locationTimer_ = ns::Timer::scheduled(kReplaySeconds, true, [weak] {
            if (auto self = weak.lock()) self->updateLocationToNaviEngine();
        });
    }
    if (arriveTimeTimer_) arriveTimeTimer_->invalidate();
    std::weak_ptr<ZVNavViewController> weak =
        std::dynamic_pointer_cast<ZVNavViewController>(shared_from_this());
    arriveTimeTimer_ = ns::Timer::scheduled(kArriveTimeSeconds, true, [weak] {
        if (auto self = weak.lock()) self->setArriveTime();
    });
}

void ZVNavViewController::startTrafficRefresh() {
    auto engine = naviEngine_.lock();
    if (!engine) return;
    trafficRefresh_ = ZVNavTrafficRefresh::create(
        std::dynamic_pointer_cast<ZVNavTrafficRefreshDelegate>(shared_from_this()),
        ZVNavTrafficRefresh::engineFetcher(engine));
    trafficRefresh_->setTrafficInfo(trafficInfo);
    trafficRefresh_->setNextUpdateRouteTrafficTime(nextUpdateRouteTrafficTime);
    trafficRefresh_->start();
}

std::optional<ZVNavTrafficRoute> ZVNavViewController::navTrafficRoute() {
    if (!routeInfo) return std::nullopt;
    ZVNavTrafficRoute r;
    r.routeId = routeInfo->routeId;
    r.isFavRoute = isFavRoute;
    r.favRouteId = favRouteId;
    r.timeToEndSeconds = timeToEnd_;
    if (naviLocation_) r.userLocation = naviLocation_->locationMapPoint();
    r.avoidTrafficJam = ns::UserDefaults::standard().boolean(kAvoidTrafficJamKey);
    return r;
}

size_t ZVNavViewController::navTrafficRoutePointsCount() {
    auto* line = driveRouteOverlayView ? driveRouteOverlayView->highlightOverlay() : nullptr;
    return line ? line->pointsCount() : 0;
}

void ZVNavViewController::navTrafficDidUpdate(const DriveNavigationTrafficSegments& segments,
                                              const std::string& routeId) {
    trafficInfo = segments;
    if (driveRouteOverlayView) driveRouteOverlayView->setTraffic(segments, routeId);
    updateTrafficBarColor();
    dismissTrafficNofity();
}

bool ZVNavViewController::navTrafficMapShowsTraffic() {
    auto map = mapView();
    return map && map->showsTraffic();
}

bool ZVNavViewController::navTrafficPrefersShowTraffic() {
    return ns::UserDefaults::standard().boolean(kShowTrafficStateKey);
}

void ZVNavViewController::navBackgroundGuidanceEngineToBackground() {
    if (auto engine = naviEngine_.lock()) engine->bckgNavi();
}

void ZVNavViewController::navBackgroundGuidanceEngineToForeground() {
    if (auto engine = naviEngine_.lock()) engine->resumeBckgNavi();
}

void ZVNavViewController::navBackgroundGuidanceFollowUser() {
    if (auto map = mapView()) map->setUserTrackingMode(2, false);
}

void ZVNavViewController::observeNotifications() {
    auto& center = ns::NotificationCenter::defaultCenter();
    std::weak_ptr<ZVNavViewController> weak =
        std::dynamic_pointer_cast<ZVNavViewController>(shared_from_this());
    auto handler = [weak](const ns::Notification& n) {
        if (auto self = weak.lock()) self->handleNotification(n);
    };
    observers_.push_back(center.addObserver(kUserLocationNotification, nullptr, handler, this));
    // The application's background and the map's traffic refreshes are heard by background
    // guidance and the traffic refresh themselves.
    background_ = ZVNavBackgroundGuidance::create(
        std::dynamic_pointer_cast<ZVNavBackgroundGuidanceDelegate>(shared_from_this()));
    background_->observeApplication();
    for (const char* name : kGuidanceNotifications)
        observers_.push_back(center.addObserver(name, nullptr, handler, this));
}

void ZVNavViewController::handleNotification(const ns::Notification& n) {
    const std::string& name = n.name;
    const Json::Value& info = n.userInfo;
    if (name == kUserLocationNotification) {
        didReceiveUserLocation(static_cast<const NVMUserLocation*>(n.object));
    } else if (name == kNotifyNaviInfoCallback) {
        handleNavInfo(ZVNaviInfo::fromUserInfo(info[kNavCallBackNavinfo]));
    } else if (name == kNotifyPlayTTS) {
        const Json::Value& t = info[kNavCallBackTTSText];
        playText(t.isString() ? std::optional<std::string>(t.asString()) : std::nullopt);
    } else if (name == kNotifyStopTTS) {
        stopPlayText();
    } else if (name == kNotifyMapMatchCallback) {
        driveMapMatchCallback(navbridge::unboxLocation(info[kNavCallBackLocation]));
    } else if (name == kNotifyStateCallback) {
        const Json::Value& m = info[kNavCallBackStateMsg];
        driveStateCallBack(ns::json::integerOf<int>(info[kNavCallBackState]).value_or(0),
                           m.isString() ? m.asString() : "");
    } else if (name == kNotifyYawCallback) {
        sendLog(1405);
        handleYawRoute(false);
    } else if (name == kNotifyJamSwitchCallback) {
        sendLog(1406);
        handleYawRoute(true);
    } else if (name == kNotifyArrivalCallback) {
        exitNavigation();
    } else if (name == kNotifyTTSBgCallback) {
        const Json::Value& t = info[kNavCallBackNotiTTSText];
        if (background_ && t.isString()) background_->showNavInfoBackground(t.asString());
    } else if (name == kNotifyJamGuidenceCallback) {
        driveTrafficGuidanceCallback(
            ns::json::integerOf<int>(info[kNavCallBackJamlevel]).value_or(0),
            ns::json::integerOf<int>(info[kNavCallBackJamDistance]).value_or(0));
    }
}

void ZVNavViewController::showControlView() {
    WebLogger::ZuvoLogger().addParam(logOrientation_, "ort");
    WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 14);
    if (btnExitNav_ && btnExitNav_->isHidden()) {
        btnExitNav_->setHidden(false);
        exitNavShowing_ = true;
    }
    slideInComprehensiveView();
    const int o = ui::Application::shared().statusBarOrientation();
    if (o != 3 && o != 4) slideInScaleView();
    startTimer();
}

void ZVNavViewController::startTimer() {
    if (hideControlViewTimer_) hideControlViewTimer_->invalidate();
    std::weak_ptr<ZVNavViewController> weak =
        std::dynamic_pointer_cast<ZVNavViewController>(shared_from_this());
    hideControlViewTimer_ = ns::Timer::scheduled(kHideControlsSeconds, false, [weak] {
        if (auto self = weak.lock()) self->hideControlButtonsView();
    });
}

void ZVNavViewController::stopTimer() {
    if (hideControlViewTimer_) hideControlViewTimer_->invalidate();
    hideControlViewTimer_.reset();
}

void ZVNavViewController::hideControlButtonsView() {
    stopTimer();
    hideControlView();
}

void ZVNavViewController::hideControlView() {
    WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 15);
    if (exitNavShowing_ && btnExitNav_) btnExitNav_->setHidden(true);
    exitNavShowing_ = false;
    slideOutComprehensiveView();
    slideOutScaleView();
}

void ZVNavViewController::checkMapState() {
    auto map = mapView();
    if (map && map->userTrackingMode() == 0 && mapNavType() == 0) {
        map->setUserLocationCenterPoint({0.5, 0.8});
        map->setUserTrackingMode(2, true);
    }
    slideOutLocateView();
}

// The map is shared: whichever screen handed it over shows it next, in the frame and with the
// marker where it had them, following the user as it did, not turned sideways or with the
// vehicle low on the screen.
void ZVNavViewController::giveMapBack() {
    if (!mapView_ || !mapLookBefore_) return;
    const MapLook& look = *mapLookBefore_;
    mapView_->setFrame(look.frame);
    mapView_->setUserLocationCenterPoint(look.userLocationCenter);
    mapView_->setScaleViewLeftBottomOffset(look.scaleOffset);
    mapView_->setCompassCenterOffset(look.compassOffset);
    mapView_->setUseLocationCourseAsDirection(look.courseAsDirection);
    // Following with the heading is guidance's own: kept, it would turn the next screen's map
    // with the car's course for as long as the car still counts as moving. Left as the screen
    // had it, the map is north up again.
    if (mapView_->userTrackingMode() != look.trackingMode)
        mapView_->setUserTrackingMode(look.trackingMode, false);
    // A drag ends the heading mode where the car's course had turned the map, and the locate
    // button then follows without turning it back: only leaving the heading mode itself does.
    if (std::fabs(mapView_->mapViewAngle() - look.angle) > 0.01)
        mapView_->setMapViewAngle(look.angle, false);
    mapView_->setCalloutEdgePadding(look.calloutPadding);
    mapView_->setDisableDistanceFilterAdjustion(look.fixedDistanceFilter);
    mapView_->setLocationDistanceFilter(look.distanceFilter);
    mapView_->setGpsNormalImage(look.gpsNormal);
    mapView_->setGpsHighlightImage(look.gpsHighlight);
    if (NQEGpsView* gps = mapView_->gpsView()) gps->setCircleRediosPixelMin(circleRediosPixelMin_);
}

void ZVNavViewController::popScreen() {
    if (auto* nav = navigationController()) nav->popViewController(false);
}

void ZVNavViewController::entryExitNavigation() {
    for (auto* t : {&queryTrafficTimer_, &checkMapStateTimer_, &arriveTimeTimer_}) {
        if (*t) (*t)->invalidate();
        t->reset();
    }
    stopTimer();
    endSpeech();
    for (uint64_t token : observers_) ns::NotificationCenter::defaultCenter().remove(token);
    observers_.clear();
    if (background_) background_->stopObserving();
    if (trafficRefresh_) trafficRefresh_->stop();
    if (locationTimer_) locationTimer_->invalidate();
    locationTimer_.reset();
    clearCameraOnMap();
    clearDirectOnMap();
    clearSlideControls();
    trafLogger_->stop();
    naviLogger_->stop();
    if (phoneCallEvent_) phoneCallEvent_->clean();
    phoneCallEvent_.reset();
    sessionRunning_ = false;
    giveMapBack();
}

void ZVNavViewController::stopNavigation() {
    if (!sessionRunning_) return;
    const ZVNavEnvironment& env = environment();
    if (env.setIsNavigation) env.setIsNavigation(false);
    if (auto engine = naviEngine_.lock()) engine->pauseNavi();
    entryExitNavigation();
    sendLog(1409);
    if (auto d = delegate())
        d->exitNavigationWithRouteInfo(routeInfo, trafficInfo, allDistance_, savedTime_, startPoi,
                                       false, driveRouteOverlayView, originPointView,
                                       destPointView);
    popScreen();
}

void ZVNavViewController::exitNavigation() {
    if (!sessionRunning_) return;
    const ZVNavEnvironment& env = environment();
    if (env.setIsNavigation) env.setIsNavigation(false);
    entryExitNavigation();
    sendLog(1410);
    if (mapNavType() == 1 || mapNavType() == 2) {
        if (auto map = mapView()) map->stopUpdateLocation();
    }
    if (auto d = delegate())
        d->exitNavigationWithRouteInfo(routeInfo, trafficInfo, allDistance_, savedTime_, startPoi,
                                       true, driveRouteOverlayView, originPointView, destPointView);
    popScreen();
}
