// The route screen's hand-over to guidance and its return: the selected route's engine goes to
// the application delegate and the guidance screen; when guidance ends the screen shows the
// trip summary or the routes again, offers to save the destination, and reports the drive to
// the user centre.
#include <json/reader.h>

#include <algorithm>
#include <exception>

#include "Common/Log/WebLogger.h"
#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "app/Shell/ZuvoAppChecks.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/gfx/Image.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr double kReportTimeoutSeconds = 20;
constexpr double kSavedDestinationToastSeconds = 0.3;
constexpr int kIgnoredAlertTag = 1001;
constexpr const char* kNavURL = "Zuvo://nav";

}  // namespace

void ZVRouteViewController::startNaviClicked(int) {
    startNavigation();
}

void ZVRouteViewController::startNavigation() {
    // A start under way (or guidance already up) takes no second start: repeated taps on the
    // button would open guidance twice on one engine.
    if (startNavFlag_) return;
    startNavFlag_ = true;
    const auto& env = ZVRouteScreenEnvironment::current();
    if (env.locationServicesEnabled && !env.locationServicesEnabled()) {
        showLocationServicesAlert();
        startNavFlag_ = false;
        return;
    }
    if (!routeInfo_ || routeInfo_->distance <= kStartMinMetres) {
        toast(kTooNearText, 3);
        startNavFlag_ = false;
        return;
    }
    // A saved route is asked for again from here; its answer restarts the start.
    if (isFavRoute_ && navFav_) {
        const auto fix = usableFix();
        if (!fix) {
            toast(kNoPosition, 3);
            startNavFlag_ = false;
            return;
        }
        navFav_->setDelegate(std::dynamic_pointer_cast<ZVNavFromFavDelegate>(self()));
        const Coord here(fix->mapPoint.x, fix->mapPoint.y);
        // After a failed request, or without a route id to ask by, a plain route is planned.
        favStartPlain_ = routeError_ != 0 || navFav_->routeId().empty();
        showLoadingView();
        if (favStartPlain_)
            navFav_->requestNewRoute(here, fix->accuracy);
        else
            navFav_->requestNewFavRoute(here, fix->accuracy);
        return;
    }
    Engine engine;
    if (routeSummary_)
        if (auto it = navEngineArray_.find(routeSummary_->routeId); it != navEngineArray_.end())
            engine = it->second;
    // The engine goes to guidance only with a route in it: handing over an engine whose
    // route is not ready would leave the application delegate guiding nothing.
    if (!engine || !engine->isRouteReady()) {
        toast(kNotReadyText, 1.5);
        startNavFlag_ = false;
        return;
    }
    navEngine_ = engine;
    naviCtrl_ = engine->naviCtrl();
    if (env.setNaviEngine) env.setNaviEngine(engine);
    if (isRefreshingRoute_) {
        cancelRouteSearchRequest();
        removeSearcher();
        isRefreshingRoute_ = false;
    }
    dropShadowTables();
    sendEventLog(1413);
    if (driveRouteOverlayView_) driveRouteOverlayView_->setHighlightRange({0, 0});
    removeRefreshRouteTimer();
    cancelTrafficUpdate();
    hideOptionRoutes();
    navStartTime_ = ns::Clock::now();
    // Guidance moves the distance driven into the unposted record in steps, so that a trip cut
    // short still counts; the whole trip reported at its end takes the place of those steps.
    auto& prefs = ZuvoPreference::sharedInstance();
    unpostAtNavStart_ = {prefs.unpostNavRecordDistance(), prefs.unpostNavRecordSaveTime()};
    ui::URLAction action;
    action.path = kNavURL;
    auto nav = std::dynamic_pointer_cast<ZVNavViewController>(ui::Navigator::shared().open(action));
    if (!nav) {
        startNavFlag_ = false;
        return;
    }
    nav->setDelegate(std::dynamic_pointer_cast<ZVNavViewControllerDelegate>(self()));
    nav->routeInfo = routeInfo_;
    nav->startPoi = startPoi_;
    nav->destPoi = destPoi_;
    nav->trafficInfo = trafficInfo_;
    nav->driveRouteOverlayView = driveRouteOverlayView_;
    nav->originPointView = origPointView_;
    nav->destPointView = destPointView_;
    nav->isFavRoute = isFavRoute_;
    nav->favRouteId = favRouteId_;
    nav->nextUpdateRouteTrafficTime = nextUpdateRouteTrafficTime_;
    // Guidance has the position pin with no route to offer from it; the way back restores it.
    setUserLocationAnnotationEnabled(false);
    hadStartNav_ = true;
}

void ZVRouteViewController::setUserLocationAnnotationEnabled(bool enabled) {
    auto pin = mapView_ ? mapView_->userLocationView() : nullptr;
    if (!pin) return;
    if (!enabled) {
        pin->setRightCalloutAccessoryView(nullptr);
        if (pin->annotationCalloutSelectedSelector)
            userLocationAnnotationSEL_ = pin->annotationCalloutSelectedSelector;
        pin->annotationCalloutSelectedSelector = nullptr;
        return;
    }
    if (!userLocationAnnotationSEL_) return;
    pin->setRightCalloutAccessoryView(
        std::make_shared<ui::ImageView>(gfx::Image::named("arrow_right.png")));
    pin->annotationCalloutSelectedSelector = userLocationAnnotationSEL_;
    userLocationAnnotationSEL_ = nullptr;
}

void ZVRouteViewController::navYawRoute() {
    gotYawRoute_ = true;
}

void ZVRouteViewController::navMoreThan100m() {
    removeOptionRoute();
    if (driveInfoViewController_) driveInfoViewController_->removeSummaryViewAnimated(false);
}

void ZVRouteViewController::exitNavigationWithRouteInfo(
    const DriveNavigationInfoPtr& route, const DriveNavigationTrafficSegments& traffic,
    int distance, int32_t saveTime, const ZVPlace&, bool isArrival,
    const std::shared_ptr<ZVRouteOverlayView>& overlay,
    const std::shared_ptr<QMAnnotationView>& originView,
    const std::shared_ptr<QMAnnotationView>& destView) {
    if (gotYawRoute_ && distance <= 99 && route && routeSummary_) {
        const std::string old = routeSummary_->routeId;
        routesArray_.erase(old);
        navEngineArray_.erase(old);
        trafficArray_.erase(old);
        routesArray_[route->routeId] = route;
        if (navEngine_) navEngineArray_[route->routeId] = navEngine_;
        trafficArray_[route->routeId] = traffic;
        trafficInfo_ = traffic;
        auto summary = std::make_shared<ZVRouteSummaryInfo>();
        summary->routeId = route->routeId;
        summary->distance = static_cast<unsigned long>(route->distance);
        summary->time = route->route ? static_cast<unsigned long>(route->route->time) * 1000 : 0;
        summary->tacitc = route->tactic;
        summary->charge = route->charge;
        if (routesSummaryArray_.empty())
            routesSummaryArray_.push_back(summary);
        else if (size_t(selectRouteIndex_) < routesSummaryArray_.size())
            routesSummaryArray_[size_t(selectRouteIndex_)] = summary;
        routeSummary_ = summary;
    }
    if (route) routeInfo_ = route;
    allDistance_ = distance;
    savedTime_ = saveTime;
    mapNavType_ = kModeRoutes;
    driveInfoViewController().setIsOriginCurrentLocation(true);
    if (overlay) driveRouteOverlayView_ = overlay;
    drawnPointFeatures_.clear();
    for (const auto& pin : {originView, destView}) {
        if (!pin) continue;
        pin->setDelegate(this);
        drawnPointFeatures_.push_back(pin);
    }
    if (originView) origPointView_ = originView;
    if (destView) destPointView_ = destView;
    entryExitView();
    if (unpostAtNavStart_) {
        auto& prefs = ZuvoPreference::sharedInstance();
        prefs.setUnpostNavRecordDistance(unpostAtNavStart_->first);
        prefs.setUnpostNavRecordSaveTime(unpostAtNavStart_->second);
        unpostAtNavStart_.reset();
    }
    postNavDistance(allDistance_, savedTime_);
    if (isArrival) {
        if (mapView_ && destPointView_) mapView_->selectAnnotationView(destPointView_);
        std::string dataId;
        if (auto f = favouriteOf(destPoi_)) dataId = f->dataId;
        if (!dataId.empty() &&
            !ZVFavouritesManager::sharedInstance().isFavouriteWithDataId(dataId)) {
            sendEventLog(1411);
            saveDestinationAlert_ =
                std::make_shared<ZVAlertView>("收藏终点", "你要收藏" + destName_ + "吗？",
                                              std::static_pointer_cast<ZVAlertViewDelegate>(self()),
                                              "取 消", std::string("收 藏"));
            saveDestinationAlert_->show();
        }
    } else if (mapView_) {
        // Short of the destination, the driver is shown where guidance left them. The columns
        // are sliding back in, and the room guidance handed back is the one of its start, when
        // they may all have been away: the callout opens clear of them as they will stand.
        setCalloutPadding(columnsPadding());
        // The trip's summary strip or the details panel covers the map's foot: a callout fitted
        // under it could be seen and tapped by no one.
        ui::EdgeInsets padding = mapView_->calloutEdgePadding();
        padding.bottom = 0;
        for (const ui::View* cover : {static_cast<const ui::View*>(summarizeView_.get()),
                                      static_cast<const ui::View*>(routeMoveView())})
            if (cover && cover->superview() && !cover->isHidden())
                padding.bottom =
                    std::max(padding.bottom,
                             mapView_->bounds().maxY() -
                                 cover->convertRectTo(cover->bounds(), mapView_.get()).minY());
        mapView_->setCalloutEdgePadding(padding);
        mapView_->selectUserLocationAnnotationView();
        // It was opened for the driver, who may come to it late: it stays until a tap.
        const auto& env = ZVRouteScreenEnvironment::current();
        if (env.keepUserLocationCallout) env.keepUserLocationCallout();
    }
}

void ZVRouteViewController::alertViewClickedButtonAtIndex(ZVAlertView& alert, int index) {
    if (alert.tag() == kIgnoredAlertTag) return;
    if (&alert == saveDestinationAlert_.get()) saveDestinationAlert_.reset();
    auto& logger = WebLogger::ZuvoLogger();
    logger.setPage(std::string("16"));
    logger.addParam(index == 1 ? "0" : "1", "action");
    if (index == 1) {
        Place end = destPoi_;
        if (auto it = routeParams_.find(kNavMapRouteParamEndPoi); it != routeParams_.end()) {
            if (const auto* p = std::any_cast<Place>(&it->second); p && *p) end = *p;
            if (const auto* p = std::any_cast<std::shared_ptr<ZVPoi>>(&it->second); p && *p)
                end = *p;
        }
        auto f = favouriteOf(end);
        if (f && !ZVFavouritesManager::sharedInstance().addFavourite(*f)) {
            ZVToastView::showToast(kFavouriteNotSavedText, kSavedDestinationToastSeconds, {0, 0});
        } else if (f) {
            ZVToastView::showToast("收藏成功", kSavedDestinationToastSeconds, {0, 0});
            // The destination's open callout shows it saved at once.
            if (destPointView_)
                if (auto star = std::dynamic_pointer_cast<ZVCollectView>(
                        destPointView_->leftCalloutAccessoryView()))
                    star->changeToYellowAnimate(true, {});
        }
    }
    logger.addParam("3", "source");
    logger.addParam("0", "type");
    sendEventLog(501);
    logger.setPage(std::nullopt);
}

void ZVRouteViewController::entryExitView() {
    mapNavType_ = kModeRoutes;
    ZVFavoriteMap::sharedInstance().validNavFavoriteViews();
    for (const auto& pin : {origPointView_, destPointView_})
        if (pin) addCollectionAndNavButtons(*pin);
    if (destPointView_ && destinationIsHomeOrCompany())
        destPointView_->setLeftCalloutAccessoryView(nullptr);
    startTimer();
    removeRefreshRouteTimer();
    showControlView();
    startNavFlag_ = false;
    setUserLocationAnnotationEnabled(true);
    if (mapView_) {
        mapView_->setUserLocationCenterPoint({0.5, 0.5});
        mapView_->setScaleViewLeftBottomOffset({10, 10});
        mapView_->setUseLocationCourseAsDirection(false);
        const int mode = mapView_->userTrackingMode();
        mapView_->setUserTrackingMode(0, false);
        if (mapView_->superview() != view().get()) view()->insertSubview(mapView_, 0);
        mapView_->setFrame(view()->bounds());
        mapView_->setUserTrackingMode(mode, false);
    }
    configControlButtonsViewWithMapType(kModeChoosing);
    if (driveRouteOverlayView_ && mapView_) {
        mapView_->removeOverlayView(driveRouteOverlayView_);
        mapView_->addOverlayView(driveRouteOverlayView_);
    }
    for (const auto& pin : drawnPointFeatures_)
        if (mapView_) mapView_->addAnnotationView(pin);
    driveInfoViewController().setRouteInfo(routeInfo_);
    forceStartRefreshRouteTimer();
    updateTrafficWhenNotNav();
    if (allDistance_ > 99) {
        if (summarizeView_) summarizeView_->removeFromSuperview();
        summarizeView_.reset();
        view()->addSubview(summarizeView());
        driveInfoViewController().removeSummaryViewAnimated(false);
    } else {
        for (const auto& s : routesSummaryArray_) {
            if (routeInfo_ && s->routeId == routeInfo_->routeId) continue;
            auto it = routesArray_.find(s->routeId);
            if (it == routesArray_.end()) continue;
            auto t = trafficArray_.find(s->routeId);
            drawDriveLineOnMap(
                true, it->second,
                t != trafficArray_.end() ? t->second : DriveNavigationTrafficSegments{}, false);
        }
        showRouteInfo(false);
    }
    gotYawRoute_ = false;
}

void ZVRouteViewController::postNavDistance(int distance, int64_t saveTime) {
    auto& logger = WebLogger::ZuvoLogger();
    logger.addParam(std::to_string(distance), "dist");
    logger.sendEvenLogWithParam(1617);
    auto& prefs = ZuvoPreference::sharedInstance();
    auto& accounts = ZVAccountCenter::sharedInstance();
    if (!accounts.isLogin() || !accounts.account()) {
        prefs.setUnpostNavRecordDistance(prefs.unpostNavRecordDistance() + distance);
        prefs.setUnpostNavRecordSaveTime(prefs.unpostNavRecordSaveTime() + saveTime);
        return;
    }
    const auto& env = ZVRouteScreenEnvironment::current();
    const std::string token = accounts.account()->token;
    // Every value escaped: a token with "&" or "#" must not cut the query.
    const std::string url = env.navRecordUrl
                                ? env.navRecordUrl(token, distance, saveTime)
                                : ZuvoAppChecks::navRecordUrl(token, distance, saveTime);
    if (request_) {
        request_->setFinished({});
        request_->setFailed({});
        request_->cancel();
    }
    request_ = net::Request::create(url);
    request_->setTimeout(kReportTimeoutSeconds);
    Json::Value posted(Json::objectValue);
    posted["distance"] = Json::Int64(distance);
    posted["saveTime"] = Json::Int64(saveTime);
    request_->setUserInfo(posted);
    std::weak_ptr<ZVRouteViewController> weak = self();
    request_->setFinished([weak](net::Request& r) {
        if (auto s = weak.lock()) s->finishpost(r);
    });
    request_->setFailed([weak](net::Request& r) {
        if (auto s = weak.lock()) s->faildpost(r);
    });
    request_->start();
}

// The trip stays with the unposted totals until the user centre has taken it: a refused
// report is kept like a failed one.
void ZVRouteViewController::finishpost(net::Request& request) {
    Json::Value reply;
    const auto text = request.responseString();
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text.value_or(""));
    bool parsed = false;
    // The reader throws, rather than failing, when nesting passes its stack limit.
    try {
        parsed = text && Json::parseFromStream(builder, in, &reply, &errors);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!ZuvoAppChecks::takeNavRecordReply(parsed ? std::optional(reply) : std::nullopt))
        return faildpost(request);
    request_.reset();
}

void ZVRouteViewController::faildpost(net::Request& request) {
    if (ZVAccountCenter::sharedInstance().isLogin()) {
        auto& prefs = ZuvoPreference::sharedInstance();
        const Json::Value& posted = request.userInfo();
        // What we posted ourselves: our own numbers, read all the same through the one reader.
        prefs.setUnpostNavRecordDistance(
            prefs.unpostNavRecordDistance() +
            ns::json::integerOf<int64_t>(ns::json::member(posted, "distance")).value_or(0));
        prefs.setUnpostNavRecordSaveTime(
            prefs.unpostNavRecordSaveTime() +
            ns::json::integerOf<int64_t>(ns::json::member(posted, "saveTime")).value_or(0));
    }
    request_.reset();
}

void ZVRouteViewController::navigationBack() {
    // With the details panel pulled up, or the share panel on it, the bar has slid away with
    // its back arrow: only the desktop's Escape still presses it, and it takes the panels down
    // as a tap on the map does rather than throw the routes away unseen.
    if (slided()) return onSingleTap();
    logGoBack();
    sendEventLog(1202);
    cancelRouteSearchRequest();
    const auto& env = ZVRouteScreenEnvironment::current();
    if (env.setProcessMapViewDelegate) env.setProcessMapViewDelegate(nullptr);
    removeRefreshRouteTimer();
    stopTimer();
    if (navFav_) navFav_->cancelRequest();
    if (driveInfoViewController_) driveInfoViewController_->setDelegate(nullptr);
    if (longPressCallout_) {
        longPressCallout_->setDelegate(nullptr);
        longPressCallout_->setRetriveDelegate({});
        longPressCallout_.reset();
    }
    clearSlideControls();
    cancelTrafficUpdate();
    popToRootViewControllerAnimatedWithTransition(ui::animation::kTransitionCurlDown);
}

// The stack goes back to its first screen with the page curling down over it.
void ZVRouteViewController::popToRootViewControllerAnimatedWithTransition(unsigned transition) {
    if (auto* nav = navigationController()) nav->popToRootViewController(true, transition);
}
