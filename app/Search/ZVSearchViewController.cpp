// The map search screen's record and view cycle over the shared map view, its location
// feedback, the taps on the map and the map-panning test panel.
#include "app/Search/ZVSearchViewController.h"

#include "Common/Log/WebLogger.h"
#include "app/Home/QMSmallPointAnnotationView.h"
#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapPoiAnnotation.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Error.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kStopHideNote = "stopcontrolhidenotification";
constexpr const char* kStartHideNote = "startcontrolhidenotification";
constexpr double kLocateToastSeconds = 1.5;
constexpr int kTestButtons = 4;

}  // namespace

ZVSearchViewController::ZVSearchViewController() {
    poiSearch_ = std::make_shared<PoiSearch>(0);
    otherGasSearch_ = std::make_shared<ZVOtherGasSearch>();
    smallPoiLoader_ = std::make_shared<QMSmallPointLoader>();
    const auto& env = ZVRouteScreenEnvironment::current();
    mapView_ = env.mapView ? env.mapView() : nullptr;
}

ZVSearchViewController::~ZVSearchViewController() {
    stopTimer();
    for (auto& [kind, timer] : moveSearchTimers_)
        if (timer) timer->invalidate();
    // A long-press place whose address look-up ends later must reach no freed screen.
    if (mapView_)
        if (auto views = mapView_->annotationViews())
            for (const auto& v : *views)
                if (auto* p = dynamic_cast<QMPositionCalloutAnnotationView*>(v.get())) {
                    p->setDelegate(nullptr);
                    p->setRetriveDelegate({});
                }
    if (longPressCallout_) longPressCallout_->setRetriveDelegate({});
    auto& center = ns::NotificationCenter::defaultCenter();
    for (uint64_t token : observers_) center.remove(token);
    if (poiSearch_) poiSearch_->cancel();
    if (otherGasSearch_) otherGasSearch_->cancel();
    if (routeSearcher_) routeSearcher_->setDelegate({});
    if (renameView_) renameView_->setDelegate({});
    for (auto& m : drawnPoints_) m->setDelegate(nullptr);
    for (auto& [tile, views] : smallPointDictionary_)
        for (auto& v : views) v->setDelegate(nullptr);
    if (popedAnnotationView_) popedAnnotationView_->setDelegate(nullptr);
    clearSlideControls();
}

// The delegates are weak: they can be given only once the screen is owned.
void ZVSearchViewController::takeQueries() {
    poiSearch_->delegate = as<PoiSearchDelegate>();
    otherGasSearch_->setDelegate(as<ZVOtherGasSearchDelegate>());
    smallPoiLoader_->setDelegate(as<QMSmallPointLoaderDelegate>());
    if (!observers_.empty()) return;
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    auto& center = ns::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(kStopHideNote, nullptr, [weak](const auto&) {
        if (auto s = weak.lock()) s->stopTimer();
    }));
    observers_.push_back(center.addObserver(kStartHideNote, nullptr, [weak](const auto&) {
        if (auto s = weak.lock()) s->restartTimer();
    }));
}

void ZVSearchViewController::startLocate() {
    ++locateRequests_;
    restartTimer();
    const auto& env = ZVRouteScreenEnvironment::current();
    if (env.locationServicesEnabled && !env.locationServicesEnabled())
        return showLocationServicesAlert();
    WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 18);
    if (mapView_) mapView_->setUserTrackingMode(1, true);
}

void ZVSearchViewController::showLocationServicesAlert() {
    const auto& env = ZVRouteScreenEnvironment::current();
    const std::string name = env.displayName ? env.displayName() : "Zuvo";
    auto alert = std::make_shared<ZVAlertView>(
        "定位服务不可用", "请在系统设置-“定位服务”中，允许" + name + "确定你的位置。",
        std::weak_ptr<ZVAlertViewDelegate>{}, "知道了", std::nullopt);
    alert->show();
}

// ---- view cycle ----

void ZVSearchViewController::loadView() {
    ZVBaseViewController::loadView();
    takeQueries();
}

void ZVSearchViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    const double height = ui::Screen::main().bounds().height - 20;
    if (mapView_) {
        mapView_->setFrame({0, 0, 320, height});
        view()->addSubview(mapView_);
        mapView_->setCalloutEdgePadding({0, 60, 0, 0});
        mapView_->setGpsNormalImage(gfx::Image::named("location_arrow_normal.png"));
        mapView_->setGpsHighlightImage(gfx::Image::named("location_arrow_highlight.png"));
    }
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    homeButton_ = UIButtonExtentions::brownButtonWithImage("navi_back_brown.png",
                                                           "navi_back_brown.png", [weak] {
                                                               if (auto s = weak.lock())
                                                                   s->onGoHomeButtonTouched();
                                                           });
    homeButton_->setFrame({8, 2, 50, 29});
    view()->addSubview(homeButton_);
    configControlButtonsViewWithMapType(0);
}

void ZVSearchViewController::viewWillAppear(bool animated) {
    ZVBaseViewController::viewWillAppear(animated);
    NVMAnnotationViewExtentions::setShareable(true);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
    takeQueries();
    // Taken when the screen shows, not when it is made: the home page borrows a screen's view
    // under its cover without showing the screen.
    const auto& env = ZVRouteScreenEnvironment::current();
    if (env.setProcessMapViewDelegate) env.setProcessMapViewDelegate(as<QMMapViewDelegate>());
    adoptUserLocationView(true);
    if (mapView_ && mapView_->superview() != view().get()) view()->insertSubview(mapView_, 0);
    configLocateButton();
}

void ZVSearchViewController::viewDidAppear(bool animated) {
    ZVBaseViewController::viewDidAppear(animated);
    view()->setBackgroundColor(gfx::Color::white(1));
    if (!ZuvoPreference::sharedInstance().isFlowTestOpen()) return;
    static const char* kTitles[kTestButtons] = {"左 移", "右 移", "上 移", "下 移"};
    const double w = (view()->bounds().width - 50) / kTestButtons;
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    for (int i = 0; i < kTestButtons; ++i) {
        if (view()->viewWithTag(kFirstTestButtonTag + i)) continue;
        auto b = std::make_shared<ui::Button>(ui::Rect{10 + i * (w + 10), 30, w, 40},
                                              ui::Button::Type::kRoundedRect);
        b->setTag(kFirstTestButtonTag + i);
        b->setTitle(kTitles[i], ui::control::kNormal);
        b->addTarget(ui::control::kTouchUpInside, [weak, i](ui::Control&) {
            auto s = weak.lock();
            if (!s || !s->mapView_) return;
            auto& map = *s->mapView_;
            const ui::Size size = s->view()->bounds().size();
            ui::Point c = map.convertMapPointToPoint(map.centerCoordinate(), s->view().get());
            const double dx[] = {size.width, -size.width, 0, 0};
            const double dy[] = {0, 0, size.height, -size.height};
            c.x += dx[i], c.y += dy[i];
            map.setCenterCoordinate(map.convertPointToMapPoint(c, s->view().get()), true);
        });
        view()->addSubview(b);
    }
}

void ZVSearchViewController::viewWillDisappear(bool animated) {
    // The base posts the will-disappear notice; once is what the toasts count.
    ZVBaseViewController::viewWillDisappear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    // Given back before the next screen appears, which may take it in turn.
    adoptUserLocationView(false);
    configLocateButton();
}

void ZVSearchViewController::viewDidDisappear(bool animated) {
    ZVBaseViewController::viewDidDisappear(animated);
    auto* nav = navigationController();
    if (nav) nav->setNavigationBarHidden(false, false);
    if (!nav) {
        // Popped: nothing of the screen stays on the shared map.
        cancelAllSearchRequest();
        removeAllDrawnPoints();
        if (popedAnnotationView_ && mapView_) mapView_->removeAnnotationView(popedAnnotationView_);
        popedAnnotationView_.reset();
        if (tappedLabel_ && mapView_) mapView_->removeAnnotation(tappedLabel_);
        tappedLabel_.reset();
        stopTimer();
    }
    for (int i = 0; i < kTestButtons; ++i)
        if (auto* b = view()->viewWithTag(kFirstTestButtonTag + i)) b->removeFromSuperview();
}

void ZVSearchViewController::onGoHomeButtonTouched() {
    auto self = as<ZVSearchViewController>();
    clearSlideControls();
    const auto& env = ZVRouteScreenEnvironment::current();
    if (env.setProcessMapViewDelegate) env.setProcessMapViewDelegate(nullptr);
    WebLogger::ZuvoLogger().sendLogWithEvent(219);
    removeAllDrawnPoints();
    if (auto* nav = navigationController())
        nav->popViewController(true, ui::animation::kTransitionCurlDown);
    if (routeSearcher_) routeSearcher_->setDelegate({});
    smallPoiLoader_->setDelegate({});
    poiSearch_->delegate.reset();
    cancelAllSearchRequest();
    dropSharePanel();
}

// ---- location feedback ----

void ZVSearchViewController::mapViewWillStartLocatingUser(NVMMapViewInternal& map) {
    configLocateButton();
    if (!map.userLocation() || !map.userLocation()->location()) {
        needNotifyLocated_ = true;
        toast("正在定位你的当前位置", kLocateToastSeconds);
    }
}

void ZVSearchViewController::mapViewDidUpdateUserLocation(NVMMapViewInternal&, NVMUserLocation&) {
    if (needNotifyLocated_) {
        needNotifyLocated_ = false;
        ZVToastView::hideToast();
        toast("定位成功", kLocateToastSeconds);
    }
    configLocateButton();
}

void ZVSearchViewController::mapViewDidFailToLocateUserWithError(NVMMapViewInternal&,
                                                                 const ns::Error& error) {
    if (error.code != 0 && error.code != 1 && error.code != 2) return;
    if (error.code != 1) toast("无法定位你的当前位置，请稍后再试", kLocateToastSeconds);
    if (!comprehensiveControl_ || comprehensiveControl_->controls().empty()) return;
    ui::Button& locate = *comprehensiveControl_->controls().front();
    locate.setImage(gfx::Image::named("locatenormal"), ui::control::kNormal);
    locate.setImage(gfx::Image::named("locatehighlight"), ui::control::kHighlighted);
}

void ZVSearchViewController::mapViewDidChangeUserTrackingMode(NVMMapViewInternal&, int) {
    configLocateButton();
}

void ZVSearchViewController::mapViewDidTapOnCompass(NVMMapViewInternal&) {
    WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 20);
}

// ---- taps ----

void ZVSearchViewController::mapViewDidDetectTapWithType(NVMMapViewInternal&, unsigned type,
                                                         NVMMapPoint p) {
    stopTimer();
    auto& logger = WebLogger::ZuvoLogger();
    switch (type) {
        case kQMMapTapTypeSingle:
            showControlView();
            logger.sendMapLogWithEvent(301, 5);
            break;
        case kQMMapTapTypeDouble:
            logger.sendMapLogWithEvent(301, 6);
            break;
        case kQMMapTapTypeTwoFinger:
            logger.sendMapLogWithEvent(301, 7);
            break;
        case kQMMapTapTypeLongPress:
            onLongPress(p);
            logger.sendMapLogWithEvent(301, 8);
            break;
        default:
            break;
    }
    dropSharePanel();
}

// ---- helpers shared by the parts ----

void ZVSearchViewController::toast(const std::string& text, double seconds) {
    ZVToastView::showToast(text, seconds, {0, 0});
}

bool ZVSearchViewController::isTopScreen() const {
    auto* nav = navigationController();
    return nav && nav->topViewController() == this;
}

NVMMapRect ZVSearchViewController::screenMapRect() {
    if (!mapView_) return {};
    const double height = ui::Screen::main().bounds().height - 20;
    return mapView_->convertRectToMapRect({0, 0, 320, height}, view().get());
}
