// The route's traffic on the guidance screen: the traffic bar at the right edge with the car's
// position, and the jam-ahead notice that frames the jam on the map when tapped.
#include <algorithm>
#include <cmath>

#include "app/Guidance/ZVNavLayout.h"
#include "app/Guidance/ZVNavRouteLine.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Guidance/ZVTrafficBarView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kBarWidth = 17, kBarHeight = 221, kBarTop = 73.5, kBarRight = 30;
constexpr float kPassedStep = 0.01f;
constexpr double kJamTopInset = 77.5;
constexpr double kNoticeGrowSeconds = 0.25, kNoticeFadeSeconds = 0.5;

// A bundle picture in its natural size, or a plain mark of the given size and colour when the
// bundle has none.
std::shared_ptr<ui::ImageView> pictureOr(const char* name, ui::Size size, uint32_t colour) {
    auto image = gfx::Image::named(name);
    auto view =
        std::make_shared<ui::ImageView>(ui::Rect{0, 0, image ? image->size().width : size.width,
                                                 image ? image->size().height : size.height});
    if (image)
        view->setImage(image);
    else
        view->setBackgroundColor(gfx::Color::hex(colour));
    return view;
}

}  // namespace

// ---- the traffic bar ----

void ZVNavViewController::showTrafficBar(float, float percent) {
    if (trafficBarView_) return;
    const ui::Rect b = view()->bounds();
    trafficBarView_ =
        std::make_shared<ui::View>(ui::Rect{b.width - kBarRight, kBarTop, kBarWidth, kBarHeight});
    trafficBarView_->setBackgroundColor(gfx::Color::clear());
    std::shared_ptr<ui::ImageView> background;
    if (auto image = gfx::Image::named("traffic_bar_bg.png")) {
        background = std::make_shared<ui::ImageView>(ui::Rect{0, 0, kBarWidth, kBarHeight});
        background->setImage(image->stretchable(0, 13));
    } else {
        background = std::make_shared<ui::ImageView>(ui::Rect{0, 0, kBarWidth, kBarHeight});
        background->setBackgroundColor(gfx::Color::hex(0xFFFFFF));
        background->layer().setCornerRadius(4);
    }
    background->setTag(kTrafficBarBackgroundTag);
    background->setAutoresizingMask(ui::autoresizing::kFlexibleHeight);
    trafficBarView_->addSubview(background);
    trafficView_ = std::make_shared<ZVTrafficBarView>(ui::Rect{2, 2, kBarWidth - 4, kBarHeight - 4},
                                                      ZVTrafficBarView::kVertical);
    trafficBarView_->addSubview(trafficView_);
    trafficPassedView_ = pictureOr("traffic_bar_passed.png", {21, 7}, 0x2A82E4);
    trafficBarView_->addSubview(trafficPassedView_);
    auto dest = std::make_shared<ui::ImageView>(ui::Rect{-2, -21, 21, 21});
    if (auto image = gfx::Image::named("dest_icon.png")) {
        dest->setImage(image);
    } else {
        dest->setBackgroundColor(gfx::Color::hex(0xF05C5C));
        dest->layer().setCornerRadius(10.5);
    }
    dest->setContentMode(ui::ContentMode::kScaleAspectFit);
    dest->setTag(kTrafficBarDestinationTag);
    trafficBarView_->addSubview(dest);
    view()->addSubview(trafficBarView_);
    const ui::Rect bar = trafficView_->frame();
    trafficPassedView_->setCenter(
        {bar.x + bar.width / 2, bar.y + bar.height - double(percent) * bar.height - 1});
    trafficView_->setPassed(0);
    trafficView_->setOffsetPercent(0);
    updateTrafficInfo();
    trafficView_->applyStatuses(trafficStatus_, trafficValues_);
    keepCalloutsOffTrafficBar();
}

void ZVNavViewController::keepCalloutsOffTrafficBar() {
    auto map = mapView();
    if (!map || !trafficBarView_) return;
    // A callout fitted to the screen's very edge would end under the bar, its text cut.
    ui::EdgeInsets padding = map->calloutEdgePadding();
    padding.right = std::max(0.0, view()->bounds().width - trafficBarView_->frame().x);
    map->setCalloutEdgePadding(padding);
}

void ZVNavViewController::updateTrafficInfo() {
    trafficStatus_.clear();
    trafficValues_.clear();
    if (trafficInfo.empty() ||
        (trafficInfo.size() == 1 && trafficInfo[0] && trafficInfo[0]->jamLevel == 0)) {
        trafficStatus_.push_back(4);
        trafficValues_.push_back(routeInfo ? static_cast<float>(routeInfo->distance) : 0.0f);
        return;
    }
    for (const auto& segment : trafficInfo) {
        const int level = segment ? segment->jamLevel : 0;
        trafficStatus_.push_back(level < 4 ? level : 3);
        trafficValues_.push_back(segment ? static_cast<float>(segment->length) : 0.0f);
    }
}

void ZVNavViewController::updateTrafficBarColor() {
    if (!trafficView_) return;
    stopHighLightTraffic();
    updateTrafficInfo();
    trafficView_->applyStatuses(trafficStatus_, trafficValues_);
}

void ZVNavViewController::updateTrafficBarColorWithPassedDistance() {
    if (!trafficView_) return;
    const int trip = allDistance_ + distanceToEnd_;
    const float f = trip > 0 ? float(allDistance_) / float(trip) : 0.0f;
    if (f - trafficPassedSet_ < kPassedStep) return;
    trafficPassedSet_ = f;
    trafficView_->setPassed(f);
    trafficView_->updateGrayLength();
}

void ZVNavViewController::updateTrafficBarColorAfterYaw() {
    if (!trafficView_) return;
    stopHighLightTraffic();
    const float length = routeInfo ? static_cast<float>(routeInfo->distance) : 0.0f;
    const float whole = length + float(allDistance_);
    const float driven = whole > 0 ? float(allDistance_) / whole : 0.0f;
    trafficView_->setPassed(driven);
    trafficView_->setOffsetPercent(driven);
    trafficPassedSet_ = driven;
    updateTrafficInfo();
    trafficView_->updateStatuses(trafficStatus_, trafficValues_, float(allDistance_));
}

void ZVNavViewController::updateLocationInTrafficBar(float f) {
    if (!trafficView_ || !trafficPassedView_) return;
    if (f < 1e-7f) f = 0;
    if (f > 1 + 1e-6f) f = 1;
    const ui::Rect bar = trafficView_->frame();
    const double y = bar.y + bar.height - double(f) * bar.height - 1.5;
    const ui::Point c = trafficPassedView_->center();
    // Only towards the destination, a whole point at a time.
    if (std::floor(c.y) - std::floor(y) < 1) return;
    trafficPassedView_->setCenter({bar.x + bar.width / 2, y});
}

void ZVNavViewController::placeTrafficPassedMark() {
    if (!trafficView_ || !trafficPassedView_) return;
    const int trip = allDistance_ + distanceToEnd_;
    const double f = trip > 0 ? double(allDistance_) / trip : 0.0;
    const ui::Rect bar = trafficView_->frame();
    trafficPassedView_->setCenter(
        {bar.x + bar.width / 2, bar.y + bar.height - f * bar.height - 1.5});
}

void ZVNavViewController::stopHighLightTraffic() {
    if (trafficView_) trafficView_->stopHighlightTrafficSegment();
}

// ---- the jam-ahead notice ----

int ZVNavViewController::nextJamSegment(double metres) const {
    double sum = 0;
    for (size_t i = 0; i < trafficInfo.size(); ++i) {
        if (!trafficInfo[i]) continue;
        sum += trafficInfo[i]->length;
        if (trafficInfo[i]->jamLevel > 2 && static_cast<int64_t>(sum) > metres)
            return static_cast<int>(i);
    }
    return -1;
}

int ZVNavViewController::currentSegmentIndex(double metres) const {
    if (trafficInfo.empty()) return -1;
    double sum = 0;
    for (size_t i = 0; i < trafficInfo.size(); ++i) {
        sum += trafficInfo[i] ? trafficInfo[i]->length : 0;
        if (sum >= metres) return static_cast<int>(i);
    }
    return static_cast<int>(trafficInfo.size()) - 1;
}

void ZVNavViewController::driveTrafficGuidanceCallback(int level, int distance) {
    if (level <= 2) return;
    sendLog(1407);
    // The notice follows the jam the previous report found (0, the first segment, before any):
    // a report whose jam no traffic segment holds keeps the next one from showing.
    showTrafficNotification(distance - distanceToStrat_, level);
    disToNextJamSeg_ = distance;
    nextJamTrafficSegmentIndex_ = nextJamSegment(distance);
}

void ZVNavViewController::showTrafficNotification(int metres, int) {
    if (trafficNotifyView_) trafficNotifyView_->removeFromSuperview();
    trafficNotifyView_.reset();
    if (nextJamTrafficSegmentIndex_ < 0) return;
    const ui::Rect screen = ui::Screen::main().bounds();
    const double h = std::max(screen.width, screen.height);
    const double w = std::min(screen.width, screen.height);
    ui::Rect frame{83, h == 568 ? 483.0 : 400.0, 155, 35};
    int type = ZVTrafficNotifyView::kPortrait;
    if (ZVNavIsLandscape()) {
        if (roadGuideShowing()) {
            type = ZVTrafficNotifyView::kLandscapeBesidePicture;
            frame = {h - view()->frame().x - 84, w - 86, 78, 48};
        } else {
            type = ZVTrafficNotifyView::kLandscapeBesideExit;
            const double exitY = btnExitNav_ ? btnExitNav_->frame().y : w - 58;
            frame = {h - 168, exitY - 44, 155, 35};
        }
    }
    trafficNotifyView_ = std::make_shared<ZVTrafficNotifyView>(float(metres), type, frame);
    trafficNotifyView_->setDelegate(
        std::dynamic_pointer_cast<ZVTrafficNotifyViewDelegate>(shared_from_this()));
    trafficNotifyView_->setTransform(ui::AffineTransform::scale(0.5, 0.5));
    if (btnExitNav_ && btnExitNav_->superview() == view().get())
        view()->insertSubviewBelow(trafficNotifyView_, btnExitNav_.get());
    else
        view()->addSubview(trafficNotifyView_);
    auto notice = trafficNotifyView_;
    ui::View::animate(kNoticeGrowSeconds,
                      [notice] { notice->setTransform(ui::AffineTransform::identity()); });
}

void ZVNavViewController::updateTrafficNotification() {
    if (trafficNotifyView_) trafficNotifyView_->updateText(float(distanceToNextTrafficSegment()));
}

void ZVNavViewController::dismissTrafficNofity() {
    if (!trafficNotifyView_) return;
    auto notice = std::move(trafficNotifyView_);
    ui::View::animate(
        kNoticeFadeSeconds, [notice] { notice->setAlpha(0.2); },
        [notice](bool) { notice->removeFromSuperview(); });
}

void ZVNavViewController::hideTrafficNotification() {
    if (trafficNotifyView_) trafficNotifyView_->setHidden(true);
}

std::vector<NVMMapPoint> ZVNavViewController::routeLinePoints() const {
    return routeInfo ? ZVRouteLinePoints(*routeInfo) : std::vector<NVMMapPoint>{};
}

void ZVNavViewController::clickTraffic() {
    sendLog(1408);
    if (roadGuideShowing()) {
        hideRoadGuide();
        return;
    }
    // Looked up again: the traffic may have been refreshed since the notice was shown.
    nextJamTrafficSegmentIndex_ = nextJamSegment(disToNextJamSeg_);
    if (nextJamTrafficSegmentIndex_ < 0) return;
    const std::vector<NVMMapPoint> points = routeLinePoints();
    currentTrafficSegmentIndex_ = currentSegmentIndex(distanceToStrat_);
    const auto& jam = trafficInfo[static_cast<size_t>(nextJamTrafficSegmentIndex_)];
    const auto& here = currentTrafficSegmentIndex_ >= 0
                           ? trafficInfo[static_cast<size_t>(currentTrafficSegmentIndex_)]
                           : nullptr;
    const size_t from = here ? here->pointIndexRange.location : 0;
    const size_t to = std::min<size_t>(
        points.size(), size_t(jam->pointIndexRange.location) + jam->pointIndexRange.length);
    auto map = mapView();
    if (map && from < to) {
        const NVMMapRect bound = NVMMapRectWithPoints(points.data() + from, to - from);
        const ui::EdgeInsets inset{kJamTopInset, 0, 0, 0};
        if (map->userTrackingMode() != 0 && map->userLocation()) {
            const NVMMapSize size =
                getMapSizeWithMapRect(bound, map->userLocation()->locationMapPoint());
            map->zoomToUserLocationAtLevel(map->levelForMapSize(size, inset), true, {});
        } else {
            map->setVisibleMapRect(bound, inset, 0.3);
        }
    }
    if (trafficView_) trafficView_->highLightTrafficSegment(nextJamTrafficSegmentIndex_);
}

NVMMapSize ZVNavViewController::getMapSizeWithMapRect(const NVMMapRect& rect, NVMMapPoint u) {
    const double fx = rect.size.width > 0 ? (u.x - rect.origin.x) / rect.size.width : 0.5;
    const double fy = rect.size.height > 0 ? (u.y - rect.origin.y) / rect.size.height : 0.3;
    NVMMapSize s;
    s.width = rect.size.width * (fx < 0.5 ? 1 - fx : fx) * 2;
    s.height = fy < 0.3 ? rect.size.height * (1 - fy) / 0.7 : rect.size.height * fy / 0.3;
    return s;
}
