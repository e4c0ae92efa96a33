// What the driver does with the guidance map: the button columns at the left edge, taps, drags
// and zooms, the automatic zoom near a turn, the 20 s check that brings the map back to
// following the vehicle, and the layout of each orientation.
#include <algorithm>
#include <cmath>

#include "Common/Log/WebLogger.h"
#include "app/Guidance/ZVNavLayout.h"
#include "app/Guidance/ZVNavRouteLine.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Guidance/ZVTrafficBarView.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/loc/LocationManager.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Error.h"
#include "platform/ns/Log.h"
#include "platform/ns/Timer.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kColumnX = 7, kColumnWidth = 36;
constexpr double kComprehensiveY = 101, kComprehensiveHeight = 136;
constexpr double kLandscapeColumnY = 96;
constexpr double kScaleHeight = 90, kScaleGap = 12;
constexpr double kCalloutMargin = 60;
constexpr double kCheckMapStateSeconds = 20;
constexpr double kButtonToastSeconds = 1.5;
constexpr double kShortToastSeconds = 1.0;
constexpr int kMaxLevel = 18, kMinLevel = 0, kAutoZoomFarLevel = 14;
constexpr const char* kCannotLocate = "无法定位你的当前位置，请稍后再试";

// The bundle's button picture, or a drawn stand-in (a glyph on the white column) when the
// bundle has none, so that the columns still read.
std::shared_ptr<gfx::Image> buttonImage(const std::string& name) {
    if (auto image = gfx::Image::named(name)) return image;
    auto ctx = gfx::Context::bitmap(36, 45, 1);
    const bool lit = name.find("select") != std::string::npos ||
                     name.find("touch") != std::string::npos ||
                     name.find("highlight") != std::string::npos;
    const gfx::Color ink = gfx::Color::hex(lit ? 0x2A82E4 : 0x5A5A5A);
    ctx->setStrokeColor(ink);
    ctx->setFillColor(ink);
    ctx->setLineWidth(2.5);
    if (name.rfind("traffic", 0) == 0) {
        const uint32_t colours[] = {0x97E749, 0xE9E611, 0xF05C5C};
        for (int i = 0; i < 3; ++i) {
            ctx->setFillColor(gfx::Color::hex(colours[i], lit ? 1.0 : 0.45));
            ctx->fillRect({12, 10.0 + 8 * i, 12, 7});
        }
    } else if (name.rfind("camera", 0) == 0) {
        ctx->fillRect({9, 17, 14, 11});
        ctx->beginPath();
        ctx->moveTo(23, 20);
        ctx->lineTo(28, 16);
        ctx->lineTo(28, 29);
        ctx->lineTo(23, 25);
        ctx->closePath();
        ctx->fill();
    } else if (name.rfind("scale", 0) == 0) {
        ctx->beginPath();
        ctx->moveTo(10, 22.5);
        ctx->lineTo(26, 22.5);
        if (name.find("up") != std::string::npos) {
            ctx->moveTo(18, 14.5);
            ctx->lineTo(18, 30.5);
        }
        ctx->stroke();
    } else {
        ctx->beginPath();
        ctx->arc(18, 22.5, 7, 0, 2 * M_PI, false);
        ctx->stroke();
        ctx->beginPath();
        ctx->arc(18, 22.5, 2.5, 0, 2 * M_PI, false);
        ctx->fill();
    }
    return ctx->finish();
}

ZVSlideControl::Images images(std::initializer_list<const char*> names) {
    ZVSlideControl::Images out;
    for (const char* n : names) out.push_back(buttonImage(n));
    return out;
}

void logMapAction(const std::string& orientation, int action) {
    WebLogger& logger = WebLogger::ZuvoLogger();
    logger.addParam(orientation, "ort");
    logger.setPage(std::string("16"));
    logger.addParam(std::to_string(action), "action");
    logger.sendEvenLogWithParam(301);
}

}  // namespace

// ---- the columns ----

void ZVNavViewController::configControlButtonsView() {
    auto self = std::dynamic_pointer_cast<ZVSlideControlProtocol>(shared_from_this());
    auto column = [&](const ui::Rect& frame) {
        auto c = std::make_shared<ZVSlideControl>(frame);
        c->setDelegate(self);
        view()->addSubview(c);
        return c;
    };
    comprehensiveControl_ = column({kColumnX, kComprehensiveY, kColumnWidth, kComprehensiveHeight});
    comprehensiveControl_->setImages(
        images({"locatenormal.png", "trafficbuttonnormal.png", "camerabutton.png"}));
    comprehensiveControl_->setSelectedImages(
        images({"locatenormal.png", "trafficbuttonselected.png", "camera_touch.png"}));
    comprehensiveControl_->setHighightImages(
        images({"locatehighlight.png", "trafficbuttonselected.png", "camera_touch.png"}));
    divideControl_ = column({kColumnX, kComprehensiveY + kComprehensiveHeight / 3, kColumnWidth,
                             kComprehensiveHeight * 2 / 3});
    divideControl_->setImages(images({"trafficbuttonnormal.png", "camerabutton.png"}));
    divideControl_->setSelectedImages(images({"trafficbuttonselected.png", "camera_touch.png"}));
    locateControl_ = column({kColumnX, kComprehensiveY, kColumnWidth, kComprehensiveHeight / 3});
    locateControl_->setImages(images({"locatenormal.png"}));
    locateControl_->setHighightImages(images({"locatehighlight.png"}));
    scaleControl_ = column(
        {kColumnX, kComprehensiveY + kComprehensiveHeight + kScaleGap, kColumnWidth, kScaleHeight});
    scaleControl_->setImages(images({"scaleupbuttonnormal.png", "scaledownbuttonnormal.png"}));
    scaleControl_->setHighightImages(
        images({"scaleupbuttonhighlight.png", "scaledownbuttonhighlight.png"}));
    locateButton_ = comprehensiveControl_->controls()[0];
    auto map = mapView();
    if (map && map->showsTraffic()) {
        comprehensiveControl_->controls()[1]->setSelected(true);
        divideControl_->controls()[0]->setSelected(true);
    }
    locateControl_->setHidden(true);
    divideControl_->setHidden(true);
    if (map)
        map->setCompassCenterOffset({20, map->frame().y + map->frame().height -
                                             map->scaleViewLeftBottomOffset().y - 24 - 41});
    comprehensiveControl_->controls()[2]->setSelected(
        ns::UserDefaults::standard().boolean(kShowCameraKey));
}

namespace {

void setCalloutMargin(const std::weak_ptr<NVMMapViewInternal>& weakMap, double left) {
    auto map = weakMap.lock();
    if (!map) return;
    // The right margin is the traffic bar's, kept.
    ui::EdgeInsets padding = map->calloutEdgePadding();
    padding.top = 0;
    padding.left = left;
    padding.bottom = 0;
    map->setCalloutEdgePadding(padding);
}

}  // namespace

void ZVNavViewController::slideInComprehensiveView() {
    auto map = mapView();
    std::weak_ptr<NVMMapViewInternal> weakMap = map;
    auto whole = comprehensiveControl_, locate = locateControl_, divide = divideControl_;
    if (!whole) return;
    if (locate->isHidden()) {
        for (const auto& c : {locate, divide}) {
            c->setSlideOut(true);
            c->setSlideIn(false);
            c->setHidden(true);
        }
        if (whole->slideIn()) return;
        whole->setHidden(false);
        whole->slideInFrom(ZVSlideControl::kLeft,
                           [weakMap] { setCalloutMargin(weakMap, kCalloutMargin); });
        return;
    }
    whole->setHidden(true);
    divide->setHidden(false);
    // A column keeps its closure: the columns are held weakly there, or they would hold
    // themselves (and each other) after the screen is gone.
    std::weak_ptr<ZVSlideControl> weakWhole = whole, weakLocate = locate, weakDivide = divide;
    divide->slideInFrom(ZVSlideControl::kLeft, [weakMap, weakWhole, weakLocate, weakDivide] {
        auto whole = weakWhole.lock(), locate = weakLocate.lock(), divide = weakDivide.lock();
        if (!whole || !locate || !divide) return;
        // The full column takes the place of the two pieces.
        for (const auto& c : {locate, divide}) {
            c->setSlideOut(true);
            c->setSlideIn(false);
            c->setHidden(true);
        }
        whole->setSlideIn(true);
        whole->setSlideOut(false);
        whole->setHidden(false);
        setCalloutMargin(weakMap, kCalloutMargin);
    });
}

void ZVNavViewController::slideOutComprehensiveView() {
    if (!comprehensiveControl_ || comprehensiveControl_->slideOut()) return;
    std::weak_ptr<NVMMapViewInternal> weakMap = mapView();
    comprehensiveControl_->slideOutTo(ZVSlideControl::kLeft,
                                      [weakMap] { setCalloutMargin(weakMap, 0); });
}

void ZVNavViewController::slideInLocateView() {
    if (!locateControl_ || locateControl_->slideIn()) return;
    if (!comprehensiveControl_->slideOut()) return;
    std::weak_ptr<NVMMapViewInternal> weakMap = mapView();
    locateControl_->setHidden(false);
    locateControl_->slideInFrom(ZVSlideControl::kLeft,
                                [weakMap] { setCalloutMargin(weakMap, kCalloutMargin); });
}

void ZVNavViewController::slideOutLocateView() {
    if (!locateControl_ || locateControl_->slideOut()) return;
    std::weak_ptr<NVMMapViewInternal> weakMap = mapView();
    std::weak_ptr<ZVSlideControl> weakLocate = locateControl_;
    locateControl_->slideOutTo(ZVSlideControl::kLeft, [weakMap, weakLocate] {
        if (auto locate = weakLocate.lock()) locate->setHidden(true);
        setCalloutMargin(weakMap, 0);
    });
}

void ZVNavViewController::slideInScaleView() {
    if (!scaleControl_ || !scaleControl_->slideOut()) return;
    std::weak_ptr<NVMMapViewInternal> weakMap = mapView();
    scaleControl_->slideInFrom(ZVSlideControl::kLeft,
                               [weakMap] { setCalloutMargin(weakMap, kCalloutMargin); });
}

void ZVNavViewController::slideOutScaleView() {
    if (!scaleControl_ || scaleControl_->slideOut()) return;
    std::weak_ptr<NVMMapViewInternal> weakMap = mapView();
    scaleControl_->slideOutTo(ZVSlideControl::kLeft, [weakMap] { setCalloutMargin(weakMap, 0); });
}

void ZVNavViewController::clearSlideControls() {
    for (auto* c : {&comprehensiveControl_, &divideControl_, &locateControl_, &scaleControl_}) {
        if (!*c) continue;
        (*c)->setSlideInBlock({});
        (*c)->setSlideOutBlock({});
        (*c)->removeFromSuperview();
        c->reset();
    }
    locateButton_.reset();
}

void ZVNavViewController::slideControl(ZVSlideControl& control, ui::Button& button) {
    const int tag = button.tag();
    if (&control == comprehensiveControl_.get()) {
        if (tag == 0) {
            onLocateButtonTouched(button);
            button.setSelected(!button.isSelected());
        } else if (tag == 1) {
            onTrafficButtonTouched(button);
        } else if (tag == 2) {
            onCameraButtonTouched(button);
        }
    } else if (&control == divideControl_.get()) {
        if (tag == 0) onTrafficButtonTouched(button);
        if (tag == 1) onCameraButtonTouched(button);
    } else if (&control == locateControl_.get()) {
        onLocateButtonTouched(button);
        slideOutLocateView();
    } else if (&control == scaleControl_.get()) {
        if (tag == 0) scaleUpMap();
        if (tag == 1) scaleDownMap();
    } else {
        ns::Log::error("can't beleiveable!");
    }
}

// ---- the buttons ----

void ZVNavViewController::showButtonToast(const std::string& text, double seconds) {
    toastView_ = ZVToastView::showToast(text, seconds, {0, 0});
    if (toastView_) toastView_->setTag(kStartToastTag);
}

void ZVNavViewController::onLocateButtonTouched(ui::Button&) {
    stopTimer();
    startTimer();
    WebLogger::ZuvoLogger().addParam(logOrientation_, "ort");
    auto map = mapView();
    if (!map) return;
    const ZVNavEnvironment& env = ZVNavEnvironment::current();
    const bool canLocate = !env.canLocateUserPosition || env.canLocateUserPosition();
    if (!loc::LocationManager::locationServicesEnabled()) {
        const std::string name = ns::Bundle::main().displayName();
        auto alert = std::make_shared<ui::AlertView>(
            "定位服务不可用", "请在系统设置-“定位服务”中，允许" + name + "确定你的位置。",
            std::weak_ptr<ui::AlertViewDelegate>{}, "知道了", std::vector<std::string>{});
        alert->show();
        return;
    }
    if (!canLocate) {
        showButtonToast(kCannotLocate, 3);
        return;
    }
    const int mode = map->userTrackingMode();
    const int next = mode == 2 ? 1 : mode == 1 ? 2 : mode == 0 ? 1 : -1;
    const int action = mode == 2 ? 11 : mode == 1 ? 12 : 18;
    if (next < 0) return;
    logMapAction(logOrientation_, action);
    map->setUserTrackingMode(next, true);
}

void ZVNavViewController::configLocateButton() {
    auto map = mapView();
    if (!map || !locateButton_) return;
    std::string normal = "locatenormal.png", lit = "locatehighlight.png";
    if (map->userLocation()) {
        const int mode = map->userTrackingMode();
        if (mode == 2) normal = "3Dlocatenormal.png", lit = "3Dlocatehighlight.png";
        if (mode == 1) normal = "2Dlocatenormal.png", lit = "2Dlocatehighlight.png";
    } else {
        const ZVNavEnvironment& env = ZVNavEnvironment::current();
        if (!env.canLocateUserPosition || env.canLocateUserPosition()) return;
    }
    locateButtonImage_ = normal;
    locateButton_->setImage(buttonImage(normal), ui::control::kNormal);
    locateButton_->setImage(buttonImage(lit), ui::control::kHighlighted);
}

void ZVNavViewController::onTrafficButtonTouched(ui::Button& button) {
    hideTrafficNotification();
    stopTimer();
    startTimer();
    WebLogger::ZuvoLogger().addParam(logOrientation_, "ort");
    auto map = mapView();
    auto& defaults = ns::UserDefaults::standard();
    int action = 0;
    if (button.isSelected()) {
        if (map) map->setShowsTraffic(true);
        defaults.setBool(kShowTrafficStateKey, true);
        showButtonToast(net::Reachability::internet().status() != net::kNotReachable
                            ? "路况已开启"
                            : "网络不给力哦",
                        kButtonToastSeconds);
        action = 16;
    } else {
        if (trafficRefresh_) trafficRefresh_->forgetMapTrafficUpdateTime();
        if (map) map->setShowsTraffic(false);
        defaults.setBool(kShowTrafficStateKey, false);
        showButtonToast("路况已关闭", kButtonToastSeconds);
        action = 17;
    }
    logMapAction(logOrientation_, action);
}

void ZVNavViewController::onCameraButtonTouched(ui::Button&) {
    hideTrafficNotification();
    stopTimer();
    startTimer();
    WebLogger& logger = WebLogger::ZuvoLogger();
    logger.addParam(logOrientation_, "ort");
    auto& defaults = ns::UserDefaults::standard();
    const bool was = defaults.boolean(kShowCameraKey);
    logger.sendEvenLogWithParam(was ? 1403 : 1402);
    showButtonToast(was ? "摄像头提醒已关闭" : "摄像头提醒已开启", kButtonToastSeconds);
    defaults.setBool(kShowCameraKey, !was);
}

void ZVNavViewController::refreshScaleButtons(int level) {
    if (!scaleControl_ || scaleControl_->controls().size() < 2) return;
    scaleControl_->controls()[0]->setEnabled(level != kMaxLevel);
    scaleControl_->controls()[1]->setEnabled(level != kMinLevel);
}

void ZVNavViewController::scaleUpMap() {
    auto map = mapView();
    if (map) {
        const int level = map->level();
        if (level != kMaxLevel) {
            if (mapNavType() == 0 && map->userTrackingMode() != 0)
                map->zoomToUserLocationAtLevel(level + 1, true, {});
            else
                map->zoomIn();
        }
        if (scaleControl_ && scaleControl_->controls().size() == 2) {
            scaleControl_->controls()[1]->setEnabled(true);
            if (map->level() == kMaxLevel) scaleControl_->controls()[0]->setEnabled(false);
        }
    }
    stopTimer();
    startTimer();
}

void ZVNavViewController::scaleDownMap() {
    auto map = mapView();
    if (map) {
        const int level = map->level();
        if (level != kMinLevel) {
            if (mapNavType() == 0 && map->userTrackingMode() != 0)
                map->zoomToUserLocationAtLevel(level - 1, true, {});
            else
                map->zoomOut();
        }
        if (scaleControl_ && scaleControl_->controls().size() == 2) {
            scaleControl_->controls()[0]->setEnabled(true);
            if (map->level() == 1) scaleControl_->controls()[1]->setEnabled(false);
        }
    }
    stopTimer();
    startTimer();
}

// ---- automatic zoom near a turn ----

void ZVNavViewController::mapZoomIn(int index) {
    if (zoomActionComeFromWhere_ == 3) return;
    zoomActionComeFromWhere_ = 1;
    auto map = mapView();
    if (!map) return;
    const std::vector<NVMMapPoint> points = routeLinePoints();
    if (index < 0 || static_cast<size_t>(index) >= points.size() || !map->userLocation()) {
        if (map->level() != kAutoZoomFarLevel)
            map->zoomToUserLocationAtLevel(kAutoZoomFarLevel, true, {});
        return;
    }
    const NVMMapPoint p = points[static_cast<size_t>(index)];
    const NVMMapPoint u = map->userLocation()->locationMapPoint();
    const ui::Size s = ZVNavScreenSides();
    const double vertical = ZVNavIsLandscape() ? s.width : s.height;
    const int l = map->levelForMapSize({std::fabs(u.x - p.x) * 2, std::fabs(u.y - p.y)},
                                       {86, 0, (vertical - 20) * 0.2, 0});
    const int target = autoZoomLevel(l, map->level(),
                                     driveRouteOverlayView
                                         ? driveRouteOverlayView->directionCornerDisplayLevelRange()
                                         : QMIndexRange{14, 5});
    if (target >= 0) map->zoomToUserLocationAtLevel(target, true, {});
}

int ZVNavViewController::autoZoomLevel(int l, int current, QMIndexRange r) {
    // Compared as unsigned numbers, as the range is.
    const bool inRange = static_cast<unsigned>(l - int(r.location)) < r.length;
    if (l <= 14) return current != 14 && inRange ? 14 : -1;
    if (l <= 17) return current != l && inRange ? l : -1;
    return current != l ? 17 : -1;
}

void ZVNavViewController::mapZoomOut() {
    zoomActionComeFromWhere_ = 2;
    auto map = mapView();
    if (map && map->level() != kAutoZoomFarLevel)
        map->zoomToUserLocationAtLevel(kAutoZoomFarLevel, true, {});
}

// ---- map view messages ----

void ZVNavViewController::renewCheckMapStateTimer() {
    if (checkMapStateTimer_) checkMapStateTimer_->invalidate();
    std::weak_ptr<ZVNavViewController> weak =
        std::dynamic_pointer_cast<ZVNavViewController>(shared_from_this());
    checkMapStateTimer_ = ns::Timer::scheduled(kCheckMapStateSeconds, false, [weak] {
        if (auto self = weak.lock()) self->checkMapState();
    });
}

void ZVNavViewController::mapViewDidEndChangeVisibleMapRect(NVMMapViewInternal& map) {
    refreshScaleButtons(map.level());
}

void ZVNavViewController::mapViewWillBeginDragging(NVMMapViewInternal&) {
    mapWillBeginDragging();
}

void ZVNavViewController::mapWillBeginDragging() {
    stopTimer();
    if (roadGuideShowing()) {
        dragMapWhenGarmin_ = true;
        hideRoadGuide();
        showNavigationProgressBar();
    }
    slideInLocateView();
}

void ZVNavViewController::mapViewDidEndDragging(NVMMapViewInternal&) {
    mapDidEndDragging();
}

void ZVNavViewController::mapDidEndDragging() {
    startTimer();
    renewCheckMapStateTimer();
}

void ZVNavViewController::mapViewWillBeginZooming(NVMMapViewInternal&) {
    stopTimer();
}

void ZVNavViewController::mapViewDidEndZooming(NVMMapViewInternal&) {
    mapDidEndZooming();
}

void ZVNavViewController::mapDidEndZooming() {
    startTimer();
    renewCheckMapStateTimer();
    if (zoomActionComeFromWhere_ == 1) zoomActionComeFromWhere_ = 3;
}

void ZVNavViewController::mapViewDidDetectTapWithType(NVMMapViewInternal&, unsigned type,
                                                      NVMMapPoint) {
    mapTapped(type);
}

void ZVNavViewController::mapTapped(unsigned type) {
    if (checkMapStateTimer_) renewCheckMapStateTimer();
    stopTimer();
    startTimer();
    if (type != 1) return;
    if (roadGuideView_) {
        hideRoadGuide();
        dragMapWhenGarmin_ = true;
    } else if (!exitNavShowing_) {
        showControlView();
    }
    logMapAction(logOrientation_, 5);
    dropSharePanels();
}

void ZVNavViewController::mapViewDidChangeUserTrackingMode(NVMMapViewInternal&, int) {
    configLocateButton();
}

void ZVNavViewController::mapViewDidUpdateUserLocation(NVMMapViewInternal&, NVMUserLocation&) {
    configLocateButton();
}

void ZVNavViewController::mapViewWillStartLocatingUser(NVMMapViewInternal&) {
    configLocateButton();
}

void ZVNavViewController::mapViewDidFailToLocateUserWithError(NVMMapViewInternal&,
                                                              const ns::Error& error) {
    // Not yet located (0) or no network (2) matter only while guiding in the background; a
    // refusal (1) is the locate button's business.
    if ((error.code == 0 || error.code == 2) && mapNavType() != 0)
        showButtonToast(kCannotLocate, kShortToastSeconds);
}

// ---- orientation ----

void ZVNavViewController::layoutTrafficBar(double x, double y, double height) {
    if (!trafficBarView_) return;
    trafficBarView_->setFrame({x, y, 17, height});
    if (ui::View* bg = trafficBarView_->viewWithTag(kTrafficBarBackgroundTag))
        bg->setFrame({0, 0, 17, height});
    if (trafficView_) trafficView_->setFrame({2, 2, 13, height - 4});
    placeTrafficPassedMark();
    keepCalloutsOffTrafficBar();
}

void ZVNavViewController::placeToast(bool toLandscape) {
    ui::Window* window = ui::Application::shared().keyWindow();
    ui::View* toast = window ? window->viewWithTag(kStartToastTag) : nullptr;
    if (!toast) return;
    if (auto t = std::dynamic_pointer_cast<ZVToastView>(toast->shared_from_this())) toastView_ = t;
    const ui::Size s = ZVNavScreenSides();
    const ui::Rect f = toast->frame();
    if (toLandscape)
        toast->setFrame({(s.height - f.width) / 2, s.width - f.height - 3, f.width, f.height});
    else
        toast->setFrame({(s.width - f.width) / 2, s.height - 70 - f.height, f.width, f.height});
}

double ZVNavViewController::contentTop() const {
    // A screen stack that covers the whole screen, status bar's strip included, puts its
    // screens below that strip (this screen hides the stack's bar); a turn keeps the screen
    // there, or the top bar would slide under the status bar and leave a strip at the bottom.
    auto* nav = navigationController();
    if (!nav || !nav->isViewLoaded()) return 0;
    const ui::Rect stack = nav->view()->bounds();
    const ui::Rect screen = ui::Screen::main().bounds();
    const bool coversStrip = stack.width * stack.height >= screen.width * screen.height;
    return coversStrip ? ui::Screen::main().applicationFrame().y : 0;
}

void ZVNavViewController::changeToLandscape() {
    const ui::Size s = ZVNavScreenSides();
    const double Q = ZVRoadGuideView::landscapeShift(s.height);
    const double x0 = roadGuideView_ && roadGuideView_->picSource() != 3 ? Q : 0;
    view()->setFrame({x0, contentTop(), s.height, s.width - 20});
    if (auto map = mapView()) {
        map->setFrame({0, 0, s.height, s.width - 20});
        map->setUserLocationCenterPoint({0.5, 0.8});
        map->zoomToUserLocationAtLevel(map->level(), false, {});
    }
    layoutTrafficBar(s.height - 36, 71, 134);
    if (btnExitNav_) {
        const ui::Rect f = btnExitNav_->frame();
        btnExitNav_->setFrame({s.height - 106, s.width - 58, f.width, f.height});
    }
    if (progressView_) {
        progressView_->setFrame({0, progressView_->frame().y, s.height, 86});
        progressView_->changeToOrientation(4);
    }
    configControlButtonsViewWithLandscape();
    if (roadGuideView_) {
        roadGuideView_->changeToLandscape();
        if (trafficNotifyView_) {
            trafficNotifyView_->setFrame({s.height - x0 - 84, s.width - 86, 78, 48});
            trafficNotifyView_->changeToType(ZVTrafficNotifyView::kLandscapeBesidePicture);
        }
    } else if (trafficNotifyView_) {
        const double exitY = btnExitNav_ ? btnExitNav_->frame().y : s.width - 58;
        trafficNotifyView_->setFrame({s.height - 168, exitY - 44, 155, 35});
        trafficNotifyView_->changeToType(ZVTrafficNotifyView::kLandscapeBesideExit);
    }
    stopHighLightTraffic();
    if (loadingBar_)
        loadingBar_->setFrame({0, 0, view()->frame().width, loadingBar_->frame().height});
    placeToast(true);
}

void ZVNavViewController::changeToPortrait() {
    const ui::Size s = ZVNavScreenSides();
    view()->setFrame({0, contentTop(), s.width, s.height - 20});
    if (auto map = mapView()) {
        map->setFrame({0, 0, s.width, s.height - 20});
        map->setUserLocationCenterPoint({0.5, 0.8});
        map->zoomToUserLocationAtLevel(map->level(), false, {});
    }
    layoutTrafficBar(s.width - 30, 73.5, 221);
    if (btnExitNav_) {
        const ui::Rect f = btnExitNav_->frame();
        btnExitNav_->setFrame({s.width - 108, s.height - 63, f.width, f.height});
    }
    if (progressView_) {
        progressView_->setFrame({0, progressView_->frame().y, s.width, 86});
        progressView_->changeToOrientation(1);
    }
    if (trafficBarView_) view()->bringSubviewToFront(trafficBarView_.get());
    configControlButtonsViewWithPortrait();
    if (roadGuideView_) roadGuideView_->changeToPortrait();
    if (loadingBar_)
        loadingBar_->setFrame({0, 0, view()->frame().width, loadingBar_->frame().height});
    if (trafficNotifyView_) {
        trafficNotifyView_->setFrame({83, s.height == 568 ? 483.0 : 400.0, 155, 35});
        trafficNotifyView_->changeToType(ZVTrafficNotifyView::kPortrait);
    }
    stopHighLightTraffic();
    placeToast(false);
}

void ZVNavViewController::placeColumns(double y) {
    if (!comprehensiveControl_) return;
    const double h = comprehensiveControl_->frame().height;
    for (const auto& c : {comprehensiveControl_, locateControl_}) {
        const ui::Rect f = c->frame();
        c->setFrame({kColumnX, y, f.width, f.height});
    }
    divideControl_->setFrame({kColumnX, y + h / 3, kColumnWidth, h * 2 / 3});
}

void ZVNavViewController::configControlButtonsViewWithLandscape() {
    if (exitNavShowing_ && scaleControl_)
        scaleControl_->slideOutTo(ZVSlideControl::kBottomLeft, {});
    placeColumns(kLandscapeColumnY);
    if (auto map = mapView()) {
        map->setScaleViewLeftBottomOffset({10, 2});
        map->setCompassCenterOffset({20, map->frame().y + map->frame().height -
                                             map->scaleViewLeftBottomOffset().y - 24 - 41});
    }
}

void ZVNavViewController::configControlButtonsViewWithPortrait() {
    if (exitNavShowing_ && scaleControl_)
        scaleControl_->slideInFrom(ZVSlideControl::kBottomLeft, {});
    placeColumns(kComprehensiveY);
    if (auto map = mapView()) {
        map->setScaleViewLeftBottomOffset({10, 10});
        map->setCompassCenterOffset({20, map->frame().y + map->frame().height -
                                             map->scaleViewLeftBottomOffset().y - 24 - 41});
    }
}
