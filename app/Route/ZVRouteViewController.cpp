// The route screen's opening, state and view cycle, its lazily built members, the control
// hide timer, the map-centring geometry and the two share links.
#include "app/Route/ZVRouteViewController.h"

#include <cmath>
#include <cstdio>

#include "Common/Log/WebLogger.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Search/ZVPoi.h"
#include "app/Share/ZVRouteShare.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/engine/NQEGpsView.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Json.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Timer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

ZVRouteScreenEnvironment& environment() {
    static auto* env = new ZVRouteScreenEnvironment;
    return *env;
}

constexpr const char* kStopHideNote = "stopcontrolhidenotification";
constexpr const char* kStartHideNote = "startcontrolhidenotification";
constexpr const char* kShareHost = "http://map.zuvo.example";
constexpr const char* kWebMapHost = "http://m.zuvo.example/";

// "map.type" as a number; a missing or malformed value is the destination-choosing mode.
int modeFromQuery(const ui::URLQuery& query) {
    const auto it = query.find("map.type");
    if (it == query.end()) return ZVRouteViewController::kModeChoosing;
    const std::any& v = it->second;
    int mode = ZVRouteViewController::kModeChoosing;
    if (const int* i = std::any_cast<int>(&v)) mode = *i;
    if (const int64_t* l = std::any_cast<int64_t>(&v)) mode = static_cast<int>(*l);
    if (const double* d = std::any_cast<double>(&v)) mode = static_cast<int>(*d);
    if (const std::string* s = std::any_cast<std::string>(&v))
        mode = ns::json::textIntegerOf<int>(*s).value_or(ZVRouteViewController::kModeChoosing);
    switch (mode) {
        case ZVRouteViewController::kModeChoosing:
        case ZVRouteViewController::kModeRoutes:
        case ZVRouteViewController::kModePickFavourite:
        case ZVRouteViewController::kModePickCompany:
        case ZVRouteViewController::kModePickHome:
            return mode;
        default:
            return ZVRouteViewController::kModeChoosing;
    }
}

template <typename T>
std::vector<T> listFromQuery(const ui::URLQuery& query, const char* key) {
    const auto it = query.find(key);
    if (it == query.end()) return {};
    if (const auto* list = std::any_cast<std::vector<T>>(&it->second)) return *list;
    return {};
}

std::string format(const char* fmt, double a, double b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// The place part of a share link: the place's id when it has one, else its coordinate.
std::string placePart(const std::string& uid, const CoordPtr& c) {
    if (!uid.empty()) return escape(uid) + ";uid";
    return format("%f,%f", c ? c->x() : 0, c ? c->y() : 0) + ";coord";
}

}  // namespace

void ZVRouteScreenEnvironment::install(ZVRouteScreenEnvironment e) {
    environment() = std::move(e);
}
const ZVRouteScreenEnvironment& ZVRouteScreenEnvironment::current() {
    return environment();
}

ZVRouteViewController::ZVRouteViewController(const std::string& url, const ui::URLQuery& query)
    : url_(url), query_(query) {
    const auto& env = environment();
    navEngine_ = env.naviEngine ? env.naviEngine() : nullptr;
    naviCtrl_ = navEngine_ ? navEngine_->naviCtrl() : nullptr;
    canRefreshRoute_ = false;
    hasPendingRefreshRouteTask_ = false;
    destNameLocation_ = std::make_shared<ZVDestNameLocation>();
    isRoutingOriginCurrentLocation_ = true;
    mapNavType_ = modeFromQuery(query);
    addPois_ = listFromQuery<Place>(query, "pois");
    keywords_ = listFromQuery<std::string>(query, "keywords");
    logPageOpen();
}

ZVRouteViewController::~ZVRouteViewController() {
    for (uint64_t token : observers_) ns::NotificationCenter::defaultCenter().remove(token);
    for (auto* t : {&hideControlViewTimer_, &refreshRouteTimer_, &trafficUpdateTimer_})
        if (*t) (*t)->invalidate();
    if (longPressCallout_) {
        longPressCallout_->setDelegate(nullptr);
        longPressCallout_->setRetriveDelegate({});
    }
    removeAllDrawnFeatures();
    hideDriveRouteOverlayView();
    if (titleView_) titleView_->removeFromSuperview();
    if (driveInfoViewController_) driveInfoViewController_->setDelegate(nullptr);
    if (request_) request_->cancel();
    if (mapNavType_ == kModeChoosing) WebLogger::ZuvoLogger().sendLogWithEvent(1002);
    if (destNameLocation_) destNameLocation_->cancel();
    for (auto* s : {&currentRouteSearcher_, &refreshRouteSearcher_, &routeSearcher_})
        if (*s) (*s)->setDelegate({});
    for (auto& [id, s] : optionRouteSearcherArray_) s->setDelegate({});
    const auto& env = environment();
    if (env.setShowRate) env.setShowRate(true);
    if (poiMoveView_) poiMoveView_->setDelegate(nullptr);
}

std::shared_ptr<ZVRouteViewController> ZVRouteViewController::self() {
    return std::dynamic_pointer_cast<ZVRouteViewController>(shared_from_this());
}
std::weak_ptr<ZVRouteViewController> ZVRouteViewController::weakSelf() {
    return self();
}

// ---- lazily built members ----

ZVDriveInfoViewController& ZVRouteViewController::driveInfoViewController() {
    if (!driveInfoViewController_) {
        driveInfoViewController_ = std::make_shared<ZVDriveInfoViewController>();
        driveInfoViewController_->setIsOriginCurrentLocation(true);
        driveInfoViewController_->setDelegate(this);
    }
    return *driveInfoViewController_;
}

ZVNavTitleView& ZVRouteViewController::titleView() {
    if (!titleView_) {
        titleView_ = std::make_shared<ZVNavTitleView>(ui::Rect{71, 7, 249, 22});
        titleView_->setDelegate(this);
    }
    // The screen's item carries it: the bar shows it only while this screen is on top, and a
    // screen pushed over this one shows its own title, not this one under it.
    if (navigationItem().titleView() != titleView_) navigationItem().setTitleView(titleView_);
    return *titleView_;
}

ZVExpandableView* ZVRouteViewController::routeMoveView() {
    auto table = driveInfoViewController().infoTableViewController();
    return table ? table->expandableView() : nullptr;
}

// ---- view cycle ----

void ZVRouteViewController::loadView() {
    ZVBaseViewController::loadView();
    layOutForMode();
    setNavbarImage(gfx::Image::named("navibar_orange.png"));
    setupNavigationBar();
    const auto& env = environment();
    mapView_ = env.mapView ? env.mapView() : nullptr;
    if (env.setProcessMapViewDelegate) env.setProcessMapViewDelegate(self());
    if (mapView_) {
        mapView_->setFrame(view()->bounds());
        view()->addSubview(mapView_);
        mapView_->setCalloutEdgePadding({44, 60, 0, 0});
        mapView_->setShowsTraffic(ZuvoPreference::sharedInstance().showTrafficState());
        if (auto* gps = mapView_->gpsView()) circleRediosPixelMin_ = gps->circleRediosPixelMin();
    }
    constructControls();
    applyShareable();
    if (mapView_) mapView_->dismissCalloutAfterTap = mapNavType_ < kModePickFavourite;
    if (mapNavType_ >= kModePickFavourite) {
        if (mapView_) mapView_->setLongPressDuration(0.1);
        applyKeywords();
        addFavorite(addPois_);
    } else if (mapNavType_ == kModeChoosing) {
        applyKeywords();
    }
}

void ZVRouteViewController::layOutForMode() {
    const bool routes = mapNavType_ == kModeRoutes;
    setWantsFullScreenLayout(routes);
    auto* nav = navigationController();
    // The bar is the stack's: a screen over this one keeps it as it set it, and this screen
    // sets it again when it comes back on top.
    if (!nav || nav->topViewController() != this) return;
    nav->navigationBar().setTranslucent(routes);
    nav->navigationBar().setAlpha(slided() ? 0 : 1);
    // The stack places the shown screen by the bar and the screen's wish: at once, so that the
    // map and the columns are placed in the new frame.
    if (nav->isViewLoaded()) {
        nav->view()->setNeedsLayout();
        nav->view()->layoutIfNeeded();
        if (mapView_ && mapView_->superview() == view().get()) mapView_->setFrame(view()->bounds());
    }
    // The stack's layout puts the bar back in its place: one slid away over a pulled-up panel
    // (routes arriving for its tabs meanwhile) stays away.
    if (slided()) {
        ui::Rect f = nav->navigationBar().frame();
        f.y = kBarTopAfterSlideIn - f.height;
        nav->navigationBar().setFrame(f);
    }
}

// The share icon of callouts is one switch for every screen: a picking pin's callout confirms
// its place and offers no sharing, every other callout here shares its place.
void ZVRouteViewController::applyShareable() {
    NVMAnnotationViewExtentions::setShareable(mapNavType_ < kModePickFavourite);
}

void ZVRouteViewController::applyKeywords() {
    if (keywords_.empty()) return;
    if (keywords_.size() >= 2) endFuzzyWords_ = keywords_;
    setTitleViewFirstText(nullptr, &keywords_.front(), false, keywords_.size() > 1, false);
}

void ZVRouteViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    if (mapView_) mapView_->setScaleViewLeftBottomOffset({16, 32});
    titleView();
    const auto& env = environment();
    if (env.setShowRate) env.setShowRate(false);
    // The opener hands its routes over right after the navigator made the screen, which has
    // loaded by then: they are taken on the next turn of the main queue.
    std::weak_ptr<ZVRouteViewController> weak = self();
    dispatch::mainQueue().async([weak] {
        if (auto s = weak.lock()) s->takeHandedOverRoutes();
    });
    startTimer();
}

void ZVRouteViewController::takeHandedOverRoutes() {
    if (openingChecked_) return;
    openingChecked_ = true;
    if (routesSummaryArray_.empty() || !routeInfo_) return;
    mapNavType_ = kModeRoutes;
    layOutForMode();
    // A saved route is shown as it was saved; its opener asks for it again with traffic.
    if (isFavRoute_) return showRoutes(true);
    navEngineArray_.clear();
    if (navEngine_ && !routeInfo_->routeId.empty())
        navEngineArray_[routeInfo_->routeId] = navEngine_;
    if (routesSummaryArray_.size() > 1) {
        needRequestThirdRoute_ = true;
        driveInfoViewController().setGotAllRoutes(false);
        requestOptionRoutes(routesSummaryArray_[1]->routeId);
    } else {
        driveInfoViewController().setGotAllRoutes(true);
    }
    showRoutes(true);
    sendEventLog(58);
}

void ZVRouteViewController::viewWillAppear(bool animated) {
    ZVBaseViewController::viewWillAppear(animated);
    layOutForMode();
    const ui::Rect screen = ui::Screen::main().bounds();
    const ui::Rect app = ui::Screen::main().applicationFrame();
    if (wantsFullScreenLayout())
        view()->setFrame({0, 0, screen.width, screen.height});
    else
        view()->setFrame({0, 0, app.width, app.height - ui::NavigationBar::kHeight});
    if (mapView_) {
        if (mapView_->superview() != view().get()) view()->insertSubview(mapView_, 0);
        mapView_->setFrame(view()->bounds());
        mapView_->setUserLocationCenterPoint({0.5, 0.5});
        if (mapNavType_ >= kModePickFavourite) mapView_->setLongPressDuration(0.1);
    }
    applyShareable();
    configControlButtonsViewWithMapType(mapNavType_);
    const auto& env = environment();
    if (env.setProcessMapViewDelegate) env.setProcessMapViewDelegate(self());
    adoptUserLocationView(true);
    sendEventLog(1201);
    auto& center = ns::NotificationCenter::defaultCenter();
    for (uint64_t token : observers_) center.remove(token);
    observers_.clear();
    std::weak_ptr<ZVRouteViewController> weak = self();
    observers_.push_back(center.addObserver(kStopHideNote, nullptr, [weak](const auto&) {
        if (auto s = weak.lock()) s->stopTimer(), s->removeRefreshRouteTimer();
    }));
    observers_.push_back(center.addObserver(kStartHideNote, nullptr, [weak](const auto&) {
        if (auto s = weak.lock()) s->startTimer(), s->startRefreshRouteTimer();
    }));
    // Background and foreground: the refresh pauses while the application is away.
    observers_.push_back(
        center.addObserver(ns::notify::kDidEnterBackground, nullptr, [weak](const auto&) {
            if (auto s = weak.lock()) s->onAppDidEnterBackground();
        }));
    observers_.push_back(
        center.addObserver(ns::notify::kWillEnterForeground, nullptr, [weak](const auto&) {
            if (auto s = weak.lock()) s->onAppWillEnterForeground();
        }));
}

void ZVRouteViewController::viewDidAppear(bool animated) {
    ZVBaseViewController::viewDidAppear(animated);
    if (mapView_) mapView_->dismissCalloutAfterTap = mapNavType_ < kModePickFavourite;
    if (mapNavType_ >= kModePickFavourite) toast(kDragHintText, 2.0);
    const auto& env = environment();
    if (env.setProcessMapViewDelegate) env.setProcessMapViewDelegate(self());
    if (mapView_) {
        mapView_->setGpsNormalImage(gfx::Image::named("location_arrow_normal.png"));
        mapView_->setGpsHighlightImage(gfx::Image::named("location_arrow_highlight.png"));
    }
}

void ZVRouteViewController::viewWillDisappear(bool animated) {
    ZVBaseViewController::viewWillDisappear(animated);
    // The bar is shared: the screens beneath or above lie below it.
    if (auto* nav = navigationController()) nav->navigationBar().setTranslucent(false);
    // Given back before the next screen appears, which may take it in turn.
    adoptUserLocationView(false);
}

void ZVRouteViewController::viewDidDisappear(bool animated) {
    ZVBaseViewController::viewDidDisappear(animated);
    const auto& env = environment();
    if (env.setProcessMapViewDelegate) env.setProcessMapViewDelegate(nullptr);
    if (mapView_) {
        mapView_->setClipsToBounds(true);
        if (mapNavType_ >= kModePickFavourite) mapView_->setLongPressDuration(0.5);
        mapView_->dismissCalloutAfterTap = true;
    }
    stopTimer();
    auto& center = ns::NotificationCenter::defaultCenter();
    for (uint64_t token : observers_) center.remove(token);
    observers_.clear();
}

unsigned ZVRouteViewController::supportedInterfaceOrientations() const {
    return ui::orientation::kMaskPortrait;
}
bool ZVRouteViewController::shouldAutorotateToInterfaceOrientation(int o) {
    return o == ui::orientation::kPortrait;
}

void ZVRouteViewController::onAppDidEnterBackground() {
    willEnterBackgroundDate_ = ns::Clock::now();
    removeRefreshRouteTimer();
    removeSearcher();
}

void ZVRouteViewController::onAppWillEnterForeground() {
    if (!willEnterBackgroundDate_) return;
    const double away = ns::Clock::now() - *willEnterBackgroundDate_;
    willEnterBackgroundDate_.reset();
    if (away >= kRefreshSeconds) refreshRoute();
    startRefreshRouteTimer();
}

// ---- geometry ----

double ZVRouteViewController::bottomEdge() {
    double covered = 0;
    if (driveInfoViewController_ && driveInfoViewController_->isShown()) {
        if (auto* panel = routeMoveView()) covered = panel->frame().height;
    } else if (routeShareShown()) {
        // The route share panel covers the bottom in the details panel's place.
        covered = shareViewController_->shareRouteView()->frame().height;
    }
    const double mapHeight = mapView_ ? mapView_->frame().height : 0;
    const double free = mapHeight - topEdge();
    if (mapHeight - topEdge() - covered < free / 2) covered = free / 2;
    if (covered == 0) covered = routesSummaryArray_.size() == 1 ? 106 : 146;
    return covered;
}

void ZVRouteViewController::setVisibleCenter(NVMMapPoint p, ui::EdgeInsets padding) {
    if (!mapView_) return;
    const double H = mapView_->frame().height;
    if (H <= 0) return;
    const double h = mapView_->visiableMapRect().size.height;
    const double t = padding.top, b = padding.bottom;
    mapView_->setCenterCoordinate({p.x, p.y - (h / H) * (b + (H - b - t) / 2) + h / 2}, true);
}

void ZVRouteViewController::setTitleViewFirstText(const std::string* first,
                                                  const std::string* second, bool firstInteraction,
                                                  bool secondInteraction, bool showDestIcon) {
    ZVNavTitleView& title = titleView();
    title.setStartText(first);
    title.setEndText(second);
    title.setStartLabelInteraction(firstInteraction);
    title.setEndLabelInteraction(secondInteraction);
    title.setShowDestIcon(showDestIcon);
}

// ---- controls and the hide timer ----

void ZVRouteViewController::showControlView() {
    WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 14);
    controlsShown_ = true;
    slideInScaleView();
    slideInComprehensiveView();
    startTimer();
}

void ZVRouteViewController::hideControlView() {
    WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 15);
    controlsShown_ = false;
    slideOutScaleView();
    slideOutComprehensiveView();
}

void ZVRouteViewController::hideControlButtonsView() {
    stopTimer();
    hideControlView();
}

void ZVRouteViewController::startTimer() {
    stopTimer();
    std::weak_ptr<ZVRouteViewController> weak = self();
    hideControlViewTimer_ = ns::Timer::scheduled(kHideControlsSeconds, false, [weak] {
        if (auto s = weak.lock()) s->hideControlButtonsView();
    });
}

void ZVRouteViewController::stopTimer() {
    if (hideControlViewTimer_) hideControlViewTimer_->invalidate();
    hideControlViewTimer_.reset();
}

void ZVRouteViewController::restartTimers() {
    stopTimer();
    startTimer();
    startRefreshRouteTimer();
}

// ---- share links ----

std::string ZVRouteViewController::shareURL() {
    if (!routeInfo_) return {};
    const DriveNavigationInfo& r = *routeInfo_;
    const NVMMapRect rect = mapView_ ? mapView_->visiableMapRect() : NVMMapRect{};
    const int level = mapView_ ? mapView_->level() : 0;
    char bounds[160];
    std::snprintf(bounds, sizeof bounds, "&bounds=%f,%f,%f,%f&level=%d", rect.origin.x,
                  rect.origin.y + rect.size.height, rect.origin.x + rect.size.width, rect.origin.y,
                  level);
    std::string url =
        std::string(kShareHost) +
        "/EngineV6/navigation/json?tactic=" + std::to_string(r.tactic == 4 ? 1 : r.tactic) +
        "&from=" + placePart(r.startUID, r.startCoord) + "&to=" + placePart(r.endUID, r.endCoord) +
        bounds;
    if (!r.viaPoints.empty()) {
        std::string list;
        for (const auto& v : r.viaPoints) {
            if (!v) continue;
            if (!list.empty()) list += ";";
            list += format("%f,%f", v->lat, v->lon);
        }
        url += "&addpoint=" + list;
    }
    if (auto dragged = r.draggedPoints()) {
        std::string list;
        for (const auto& d : *dragged) {
            if (!d || !d->coord) continue;
            if (!list.empty()) list += ";";
            list += format("%f,%f", d->coord->x(), d->coord->y());
        }
        url += "&dragpoint=" + list;
    }
    return url;
}

std::string ZVRouteViewController::fromUrl() {
    if (!routeInfo_) return {};
    const DriveNavigationInfo& r = *routeInfo_;
    auto part = [](const std::string& name, const CoordPtr& c, const std::string& uid) {
        const std::string coord = format("%f,%f", c ? c->x() : 0, c ? c->y() : 0);
        const std::string n = stringByAddingVodizIvaEscape(name);
        return uid.empty() ? n + "|" + coord + "||coord"
                           : n + "|" + coord + "|" + stringByAddingVodizIvaEscape(uid) + "|uid";
    };
    const NVMMapPoint c = mapView_ ? mapView_->centerCoordinate() : NVMMapPoint{0, 0};
    char centre[96];
    std::snprintf(centre, sizeof centre, "&c=%f,%f,%d", c.x, c.y,
                  mapView_ ? int(mapView_->level()) : 0);
    return std::string(kWebMapHost) +
           "#s=m==nav!!from==" + part(r.start, r.startCoord, r.startUID) +
           "!!to==" + part(r.end, r.endCoord, r.endUID) +
           "!!tactic==" + std::to_string(r.tactic == 4 ? 1 : r.tactic) + centre;
}

void ZVRouteViewController::sendEventLog(int event) {
    WebLogger::ZuvoLogger().sendEvenLogWithParam(event);
}

// ---- small helpers shared by the parts ----

std::optional<ZVRouteScreenEnvironment::Fix> ZVRouteViewController::usableFix() const {
    const auto& env = environment();
    if (!env.canLocateUserPosition || !env.canLocateUserPosition()) return std::nullopt;
    auto fix = env.userFix ? env.userFix() : std::nullopt;
    if (!fix || ns::Clock::now() - fix->timestamp > kMaxFixAgeSeconds) return std::nullopt;
    return fix;
}

void ZVRouteViewController::showLocationServicesAlert() {
    const auto& env = environment();
    const std::string name = env.displayName ? env.displayName() : "Zuvo";
    auto alert = std::make_shared<ZVAlertView>(
        "定位服务不可用", "请在系统设置-“定位服务”中，允许" + name + "确定你的位置。",
        std::weak_ptr<ZVAlertViewDelegate>{}, "知道了", std::nullopt);
    alert->show();
}

void ZVRouteViewController::toast(const std::string& text, double seconds) {
    ZVToastView::showToast(text, seconds, {0, 0});
}

const char* ZVRouteViewController::pageForMode() const {
    if (mapNavType_ == kModeChoosing) return "6";
    if (mapNavType_ == kModeRoutes) return "11";
    return nullptr;
}

void ZVRouteViewController::logWithPage(
    const char* page, std::initializer_list<std::pair<const char*, std::string>> params,
    int event) {
    auto& logger = WebLogger::ZuvoLogger();
    if (page) logger.setPage(std::string(page));
    for (const auto& [key, value] : params) logger.addParam(value, key);
    logger.sendEvenLogWithParam(event);
    if (page) logger.setPage(std::nullopt);
}
