#include "mapsdk/NVMMapViewInternal.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "mapengine/map/view/MapView.h"
#include "mapsdk/NVMAnnotationContainerView.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/QMMapSDKResources.h"
#include "mapsdk/QMScaleView.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEDataManager.h"
#include "mapsdk/engine/NQEGpsView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "mapsdk/engine/NQEOverlay.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kAnimatedSeconds = 0.5;
constexpr double kFlashSeconds = 1.0;
constexpr double kPi = 3.141592653589793;

std::shared_ptr<gfx::Image> bundleImage(const std::string& name) {
    auto path = QMMapSDKResources::pathForImageWithName(name);
    return path ? gfx::Image::fromFile(*path) : nullptr;
}

ui::Point boundsCentre(const ui::Rect& b) {
    return {b.x + b.width / 2, b.y + b.height / 2};
}

// The engine draws the vehicle into its GL frame, under every platform annotation view; a sign
// or pin at the vehicle's place would hide it. This transparent layer over the annotation views
// draws the vehicle's picture once more, at the place and turn of the last frame, but only while
// some annotation view overlaps it, so that everywhere else the engine's drawing alone shows.
class LocationMarkerCover : public ui::View {
  public:
    LocationMarkerCover(const ui::Rect& frame, NVMMapViewInternal* map)
        : ui::View(frame), map_(map) {
        setOpaque(false);
        setBackgroundColor(ui::Color::clear());
        setUserInteractionEnabled(false);
    }
    ui::View* hitTest(ui::Point) override { return nullptr; }

    void draw(gfx::Context& ctx) override {
        NQEGpsView* gps = map_->gpsView();
        if (!gps || !gps->pointViewVisable()) return;
        const std::shared_ptr<gfx::Image>& image = gps->pointView();
        if (!image) return;
        const NQEMapPoint at = gps->mapPoint();
        const ui::Point c = map_->convertMapPointToPoint({at.x, at.y}, this);
        // The engine draws the picture one image pixel to one screen pixel.
        const double scale = map_->rizozuVovView()->scale();
        const ns::Size s{image->pixelWidth() / scale, image->pixelHeight() / scale};
        const ui::Rect car{c.x - s.width / 2, c.y - s.height / 2, s.width, s.height};
        if (!covered(car)) return;
        ctx.save();
        ctx.translate(c.x, c.y);
        // The engine turns the picture counter-clockwise by its direction on a map itself turned
        // by the view's angle.
        ctx.rotate((map_->mapViewAngle() - gps->direction()) * kPi / 180);
        ctx.drawImage(image.get(), {-s.width / 2, -s.height / 2, s.width, s.height});
        ctx.restore();
    }

  private:
    bool covered(const ui::Rect& car) const {
        const auto& container = map_->annotationContainerView();
        if (!container || container->isHidden()) return false;
        const std::shared_ptr<NVMAnnotation> user = map_->userLocation();
        for (const auto& v : container->subviews()) {
            if (v->isHidden() || v->alpha() <= 0) continue;
            // The user location's own view stands for the vehicle.
            auto view = std::dynamic_pointer_cast<NVMAnnotationView>(v);
            if (view && user && view->annotation() == user) continue;
            const ui::Rect f = container->convertRectTo(v->frame(), this);
            const ui::Rect both = f.intersection(car);
            if (both.width > 0 && both.height > 0) return true;
        }
        return false;
    }

    NVMMapViewInternal* const map_;
};

}  // namespace

QMImageView::QMImageView(std::shared_ptr<gfx::Image> image) : ui::View(ui::Rect{}) {
    setOpaque(false);
    setBackgroundColor(ui::Color::clear());
    setImage(std::move(image));
}

void QMImageView::setImage(std::shared_ptr<gfx::Image> image) {
    image_ = std::move(image);
    const ui::Rect b = bounds();
    if (image_) setBounds({b.x, b.y, image_->size().width, image_->size().height});
    setNeedsDisplay();
}

void QMImageView::draw(gfx::Context& ctx) {
    if (image_) ctx.drawImage(image_.get(), bounds());
}

void QMCompassButton::touchesEnded(const ui::Touches& t) {
    for (const ui::Touch* touch : t)
        if (pointInside(touch->locationIn(this)) && onTap) {
            onTap();
            return;
        }
}

std::string NVMMapViewInternal::version() {
    return NQEVersion::version();
}

NVMMapViewInternal::NVMMapViewInternal(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<NVMMapViewInternal> NVMMapViewInternal::initWithFrame(const ui::Rect& frame) {
    std::shared_ptr<NVMMapViewInternal> v(new NVMMapViewInternal(frame));
    v->setUp();
    return v;
}

void NVMMapViewInternal::setUp() {
    auto self = std::static_pointer_cast<NVMMapViewInternal>(shared_from_this());
    setClipsToBounds(true);
    internal_ = NQEMapView::initWithFrame(bounds());
    internal_->setAutoresizingMask(ui::autoresizing::kFlexibleWidth |
                                   ui::autoresizing::kFlexibleHeight);
    internal_->setGestureListener(std::weak_ptr<NQEMapViewGestureListener>(self));
    internal_->setViewportListener(std::weak_ptr<NQEMapViewportListener>(self));
    internal_->setMapViewListener(std::weak_ptr<NQEMapViewListener>(self));
    internal_->camera()->setCameraListener(std::weak_ptr<NQECameraListener>(self));
    internal_->overlayLayer()->setOverPointClickListener(
        std::weak_ptr<NQEOverPointClickListener>(self));
    NQEGpsView* gps = internal_->gpsView();
    gps->setClickListener(std::weak_ptr<NQEMapPointClickListener>(self));
    gps->setPointViewVisable(false);
    internal_->rizozuVovView()->getGpsView()->setCircleRediosPixelMin(20);
    gps->setCircleRediosGeo(0);
    gps->setCircleFillColor(ui::Color{114 / 255.0, 160 / 255.0, 209 / 255.0, 0.2});
    gps->setCircleEdgeColor(ui::Color{7 / 255.0, 99 / 255.0, 236 / 255.0, 0.6});
    internal_->setEnableRotateX(false);
    internal_->setEnableRotateZ(false);
    addSubview(internal_);
    gpsNormalImage_ = bundleImage("location_arrow_normal");
    gpsHighlightImage_ = bundleImage("location_arrow_highlight");
    startFlashTimer();
    annotationContainerView_ = std::make_shared<NVMAnnotationContainerView>(bounds(), self);
    annotationContainerView_->setAutoresizingMask(ui::autoresizing::kFlexibleWidth |
                                                  ui::autoresizing::kFlexibleHeight);
    internal_->addSubview(annotationContainerView_);
    locationMarkerCover_ = std::make_shared<LocationMarkerCover>(bounds(), this);
    locationMarkerCover_->setAutoresizingMask(ui::autoresizing::kFlexibleWidth |
                                              ui::autoresizing::kFlexibleHeight);
    internal_->addSubview(locationMarkerCover_);
    setUpLongPress();
    setScaleViewLeftBottomOffset({10, 10});
    setCenterCoordinateLevel({11944000, 4152000}, 3, false);
    directionViewOffset_ = {12, 12};
    compassCenterOffset_ = {};
    setCompassCenterOffset({20, 20});
    auto& center = ns::NotificationCenter::defaultCenter();
    std::weak_ptr<NVMMapViewInternal> weak = self;
    activeToken_ =
        center.addObserver(ns::notify::kDidBecomeActive, nullptr, [weak](const ns::Notification&) {
            if (auto v = weak.lock()) v->applicationDidBecomeActive();
        });
    backgroundToken_ = center.addObserver(ns::notify::kDidEnterBackground, nullptr,
                                          [weak](const ns::Notification&) {
                                              if (auto v = weak.lock())
                                                  v->applicationDidEnterBackground();
                                          });
}

NVMMapViewInternal::~NVMMapViewInternal() {
    // Markers are often kept by their owners across map views (the favourites' pins): one that
    // still pointed here would reach a dead map the next time its callout is asked about.
    if (internal_)
        if (auto views = annotationViews())
            for (const auto& a : *views)
                if (a->mapView() == this) a->setMapView(nullptr);
    delegate_.reset();
    if (locationManager_) {
        locationManager_->stopUpdatingLocation();
        locationManager_->stopUpdatingHeading();
    }
    if (checkMovingTimer_) checkMovingTimer_->invalidate();
    if (userLocation_) userLocation_->removeObserver(this);
    auto& center = ns::NotificationCenter::defaultCenter();
    center.remove(activeToken_);
    center.remove(backgroundToken_);
    if (gpsFlashTimer_) gpsFlashTimer_->invalidate();
}

void NVMMapViewInternal::startFlashTimer() {
    std::weak_ptr<bool> alive = alive_;
    gpsFlashTimer_ = ns::Timer::scheduled(kFlashSeconds, true, [this, alive] {
        if (alive.lock()) flashGpsView();
    });
}

void NVMMapViewInternal::flashGpsView() {
    NQEGpsView* gps = internal_->gpsView();
    gps->setPointView(gps->pointView() == gpsNormalImage_ ? gpsHighlightImage_ : gpsNormalImage_);
}

void NVMMapViewInternal::layoutSubviews() {
    if (!layouted_) {
        layouted_ = true;
        startLocationUpdatesIfShown();
    }
    setupScaleView();
    setupCompassView();
    // A new size shows another rectangle without the camera moving.
    for (auto& [token, fn] : std::map(visibleMapRectObservers_)) fn();
}

void NVMMapViewInternal::setCoveredByScreen(bool covered) {
    mapengine::MapView* engine = internal_->rizozuVovView();
    if (engine->buildingsDrawn() != covered) return;
    engine->setBuildingsDrawn(!covered);
    // The frame on screen was drawn without them.
    if (!covered) internal_->notifyDraw();
}

bool NVMMapViewInternal::coveredByScreen() const {
    return !internal_->rizozuVovView()->buildingsDrawn();
}

void NVMMapViewInternal::didMoveToSuperview() {
    setCoveredByScreen(false);
}

void NVMMapViewInternal::applicationDidBecomeActive() {
    // Fixes that came while in the background moved neither the marker nor the map, and a user
    // standing still sends no new one.
    if (userLocation_) {
        updateUserLocationView();
        if (userTrackingMode_ == 2)
            followUserLocationWithHeading();
        else if (userTrackingMode_ == 1)
            followUserLocation(false, false);
    }
    if (!gpsFlashTimer_) startFlashTimer();
}

void NVMMapViewInternal::applicationDidEnterBackground() {
    if (gpsFlashTimer_) gpsFlashTimer_->invalidate();
    gpsFlashTimer_.reset();
}

std::optional<QMTileMetaDataSet> NVMMapViewInternal::tileMetaDatasInMapRect(const NVMMapRect& rect,
                                                                            int level) {
    return QMTileMetaDatasInMapRect(*internal_->pyramid(), rect, level);
}

std::optional<QMTileMetaDataSet> NVMMapViewInternal::tileMetaDatas() {
    return tileMetaDatasInMapRect(visiableMapRect(), level());
}

bool NVMMapViewInternal::inBackground() {
    return ui::Application::shared().state() == ui::ApplicationState::kBackground;
}

int NVMMapViewInternal::mapType() {
    NQEMapView& m = *internal_;
    if (m.isLayerVisable(1)) return 0;
    if (m.isLayerVisable(2)) return m.isLayerVisable(3) ? 2 : 1;
    if (m.isLayerVisable(5)) return 3;
    if (m.isLayerVisable(6)) return 4;
    return -1;
}

void NVMMapViewInternal::setMapType(int type) {
    struct Switches {
        std::vector<int> on, off;
    };
    Switches s;
    switch (type) {
        case 0:
            s = {{1}, {2, 3, 5}};
            break;
        case 1:
            s = {{2}, {1, 3, 5}};
            break;
        case 2:
            s = {{2, 3}, {1, 5}};
            break;
        case 3:
            s = {{5}, {1, 2, 3}};
            break;
        case 4:
            s = {{6}, {1, 2, 3, 5}};
            break;
        case -1:
            s = {{}, {6, 1, 2, 3, 5}};
            break;
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "Unsupported map type: %d", type);
            throw std::invalid_argument(text);
        }
    }
    const int old = mapType();
    if (type == old) return;
    const bool ecity = type == 3 || old == 3;
    if (ecity)
        ns::NotificationCenter::defaultCenter().post(
            kQMMapViewCoordinateSystemWillChangeNotification, this);
    if (type == 3) {
        setMapViewAngle(0, false);
        setShowsTraffic(false);
    }
    for (int id : s.on) internal_->setLayer(id, true);
    for (int id : s.off) internal_->setLayer(id, false);
    if (auto d = delegate()) d->mapViewDidChangeMapType(*this, type, old);
    if (ecity) coordinateSystemDidChange();
}

void NVMMapViewInternal::coordinateSystemDidChange() {
    std::weak_ptr<NVMMapViewInternal> weak =
        std::static_pointer_cast<NVMMapViewInternal>(shared_from_this());
    if (mapType() == 3) {
        if (!ecityDirectionView_) {
            ecityDirectionView_ = std::make_shared<QMImageView>(bundleImage("ecity_direction"));
            const ui::Rect b = ecityDirectionView_->bounds();
            ecityDirectionView_->setCenter(
                {directionViewOffset_.x + b.width / 2, directionViewOffset_.y + b.height / 2});
        }
        ecityDirectionView_->setTransform(
            ui::AffineTransform::rotation(angleBetweenMercatorAndECity()));
        if (!ecityNorthLabelView_) {
            ecityNorthLabelView_ = std::make_shared<QMImageView>(bundleImage("ecity_north"));
            const ui::Rect f = ecityDirectionView_->frame();
            const ui::Rect b = ecityNorthLabelView_->bounds();
            ecityNorthLabelView_->setCenter(
                {std::round(f.x + f.width + b.width / 2), std::round(f.y + b.height / 2)});
        }
        addSubview(ecityDirectionView_);
        addSubview(ecityNorthLabelView_);
        if (userTrackingMode() == 2)
            dispatch::mainQueue().async([weak] {
                if (auto v = weak.lock()) v->setUserTrackingMode(1, false);
            });
    } else {
        if (ecityDirectionView_) ecityDirectionView_->removeFromSuperview();
        if (ecityNorthLabelView_) ecityNorthLabelView_->removeFromSuperview();
        ecityDirectionView_.reset();
        ecityNorthLabelView_.reset();
    }
    dispatch::mainQueue().async([weak] {
        auto v = weak.lock();
        if (!v) return;
        if (v->scaleView_) v->scaleView_->setScaleSizes(scaleSizesForMapType(v->mapType()));
        v->setupScaleView();
    });
    ns::NotificationCenter::defaultCenter().post(kQMMapViewCoordinateSystemDidChangeNotification,
                                                 this);
}

void NVMMapViewInternal::setShowsTraffic(bool on) {
    internal_->setLayer(8, on);
}

bool NVMMapViewInternal::showsTraffic() {
    return internal_->isLayerVisable(8);
}

void NVMMapViewInternal::setShowsCompass(bool on) {
    if (on) {
        if (compassView_) return;
        compassView_ = std::make_shared<QMCompassButton>(bundleImage("compass"));
        std::weak_ptr<bool> alive = alive_;
        compassView_->onTap = [this, alive] {
            if (alive.lock()) didTapOnCompass();
        };
        return;
    }
    if (compassView_) compassView_->removeFromSuperview();
    compassView_.reset();
}

void NVMMapViewInternal::setCompassCenterOffset(ui::Point p) {
    if (p == compassCenterOffset_) return;
    compassCenterOffset_ = p;
    setupCompassView();
}

void NVMMapViewInternal::setCompassImage(std::shared_ptr<gfx::Image> image) {
    if (compassView_) compassView_->setImage(std::move(image));
    setupCompassView();
}

std::shared_ptr<gfx::Image> NVMMapViewInternal::compassImage() const {
    return compassView_ ? compassView_->image() : nullptr;
}

void NVMMapViewInternal::setupCompassView() {
    if (!compassView_) return;
    const ui::Rect b = compassView_->bounds();
    compassView_->setCenter(
        {compassCenterOffset_.x + b.width / 2, compassCenterOffset_.y + b.height / 2});
    compassView_->setTransform(ui::AffineTransform::rotation(mapViewAngle() * kPi / 180));
}

std::vector<double> NVMMapViewInternal::scaleSizesForMapType(int type) {
    std::vector<double> sizes = {5000000, 2000000, 1000000, 500000, 200000, 100000, 50000,
                                 25000,   20000,   10000,   5000,   2000,   1000,   500,
                                 200,     100,     50,      20,     10};
    if (type == 3) sizes.erase(sizes.begin());
    return sizes;
}

void NVMMapViewInternal::setScaleView(std::shared_ptr<QMScaleView> view) {
    if (view == scaleView_) return;
    if (scaleView_) scaleView_->removeFromSuperview();
    scaleView_ = std::move(view);
    if (!scaleView_) return;
    addSubview(scaleView_);
    scaleView_->setScaleSizes(scaleSizesForMapType(mapType()));
}

void NVMMapViewInternal::setScaleViewLeftBottomOffset(ui::Point p) {
    if (p == scaleViewLeftBottomOffset_) return;
    scaleViewLeftBottomOffset_ = p;
    setupScaleView();
}

void NVMMapViewInternal::setupScaleView() {
    if (!scaleView_) setScaleView(std::make_shared<QMScaleView>());
    scaleView_->setPointLength(internal_->camera()->ratio());
    scaleView_->setLevel(internal_->camera()->level());
    scaleView_->layoutInMapView(*this);
    addSubview(scaleView_);
}

void NVMMapViewInternal::setECityInfo(const std::string& info) {
    if (info == ecityInfo_) return;
    ecityInfo_ = info;
    internal_->setEcityInfo(&ecityInfo_);
    if (mapType() == 3) coordinateSystemDidChange();
}

double NVMMapViewInternal::angleBetweenMercatorAndECity() {
    const NVMMapPoint a = convertPointToMapPoint({0, 0}, this);
    const NVMMapPoint b = convertPointToMapPoint({0, 100}, this);
    return std::atan2(b.x - a.x, a.y - b.y);
}

double NVMMapViewInternal::ECityDipAngle() {
    const NVMMapPoint o = convertPointToMapPoint({0, 0}, this);
    const NVMMapPoint down = convertPointToMapPoint({0, 100}, this);
    const NVMMapPoint up = convertPointToMapPoint({0, -100}, this);
    return std::atan2(std::hypot(down.x - o.x, down.y - o.y), std::hypot(up.x - o.x, up.y - o.y));
}

void NVMMapViewInternal::setMapGestureEnabled(bool on) {
    internal_->gestureRecongizer()->setEnabled(on);
}

bool NVMMapViewInternal::mapGestureEnabled() const {
    return internal_->gestureRecongizer()->isEnabled();
}

NQEGpsView* NVMMapViewInternal::gpsView() const {
    return internal_->gpsView();
}

std::shared_ptr<gfx::Image> NVMMapViewInternal::createSnapshotWithRect(const ui::Rect& r) {
    const double s = ui::Screen::main().scale();
    auto ctx = gfx::Context::imageContext(r.size(), false, s);
    if (!ctx) return nullptr;
    ctx->translate(-r.x, -r.y);
    render(*ctx);
    return ctx->image();
}

// Camera.

int16_t NVMMapViewInternal::level() {
    return int16_t(internal_->camera()->level());
}

void NVMMapViewInternal::setLevel(int level, bool animated) {
    internal_->mapController()->zoomTo(level, animated, animated ? kAnimatedSeconds : 0);
}

bool NVMMapViewInternal::zoomIn() {
    return internal_->mapController()->zoomTo(level() + 1, true, kAnimatedSeconds);
}

bool NVMMapViewInternal::zoomOut() {
    return internal_->mapController()->zoomTo(level() - 1, true, kAnimatedSeconds);
}

void NVMMapViewInternal::setAvailableLevelRange(int location, int length) {
    NQECamera* c = internal_->camera();
    c->setZoomMin(location);
    c->setZoomMax(location + length - 1);
    if (level() > location + length - 1)
        setLevel(location + length - 1);
    else if (level() < location)
        setLevel(location);
}

std::pair<unsigned, unsigned> NVMMapViewInternal::availableLevelRange() {
    NQECamera* c = internal_->camera();
    return {unsigned(c->zoomMin()), unsigned(c->zoomMax() - c->zoomMin() + 1)};
}

std::pair<int, int> NVMMapViewInternal::maxLevelRange() {
    const NQERange r = internal_->pyramid()->levelRange();
    return {r.location, r.length};
}

NVMZoomScale NVMMapViewInternal::zoomScale() {
    const double z = internal_->camera()->zoom();
    const double l = std::floor(z);
    const auto [loc, len] = maxLevelRange();
    NVMZoomScale s;
    s.level = int16_t(l);
    s.scale = float((z + 1 - l) * std::pow(2.0, loc + len - 1 - l));
    return s;
}

NVMMapSize NVMMapViewInternal::pointMapSize() {
    const int l = level();
    return {internal_->pyramid()->pointGeoWidthInLevel(l),
            internal_->pyramid()->pointGeoHeightInLevel(l)};
}

bool NVMMapViewInternal::isAnimating() {
    return internal_->mapController()->isAnimating();
}

NVMMapPoint NVMMapViewInternal::centerCoordinate() {
    return convertPointToMapPoint(boundsCentre(bounds()), this);
}

void NVMMapViewInternal::setCenterCoordinate(NVMMapPoint c, bool animated,
                                             std::function<void(bool)> completion) {
    setCenterCoordinateAnchor(c, boundsCentre(bounds()), animated ? kAnimatedSeconds : 0,
                              std::move(completion));
}

void NVMMapViewInternal::setCenterCoordinateDuration(NVMMapPoint c, double duration) {
    setCenterCoordinateAnchor(c, boundsCentre(bounds()), duration);
}

void NVMMapViewInternal::setCenterCoordinateAnchor(NVMMapPoint c, ui::Point anchor, double duration,
                                                   std::function<void(bool)> completion) {
    setCenterCoordinateLevelAnchor(c, level(), false, anchor, duration, std::move(completion));
}

void NVMMapViewInternal::setCenterCoordinateLevel(NVMMapPoint c, int level, bool animated) {
    setCenterCoordinateLevel(c, level, {}, animated ? kAnimatedSeconds : 0);
}

void NVMMapViewInternal::setCenterCoordinateLevel(NVMMapPoint c, int level, ui::EdgeInsets p,
                                                  double duration,
                                                  std::function<void(bool)> completion) {
    const ui::Rect b = bounds();
    const ui::Point anchor{p.left + (b.width - p.left - p.right) / 2,
                           p.top + (b.height - p.top - p.bottom) / 2};
    setCenterCoordinateLevelAnchor(c, level, true, anchor, duration, std::move(completion));
}

void NVMMapViewInternal::setCenterCoordinateLevelAnchor(NVMMapPoint c, int level, ui::Point anchor,
                                                        double duration,
                                                        std::function<void(bool)> completion) {
    setCenterCoordinateLevelAnchor(c, level, true, anchor, duration, std::move(completion));
}

void NVMMapViewInternal::setCenterCoordinateLevelAnchor(NVMMapPoint c, int level, bool zoom,
                                                        ui::Point anchor, double duration,
                                                        std::function<void(bool)> completion) {
    if (zoom) zoomToLevel(level, duration);
    moveToMapPoint(c, anchor, duration);
    if (!completion) return;
    // Tied to the requested duration, not to the animation: a refused move still completes.
    if (duration > 0)
        dispatch::mainQueue().after(duration, [completion] { completion(true); });
    else
        dispatch::mainQueue().async([completion] { completion(true); });
}

void NVMMapViewInternal::zoomToLevel(int level, double duration) {
    if (inBackground()) return;
    if (mapType() == 3) {
        const auto [loc, len] = availableLevelRange();
        if (level < int(loc) || level > int(loc + len) - 1) setMapType(0);
    }
    internal_->mapController()->zoomTo(level, duration > 0, duration);
}

void NVMMapViewInternal::moveToMapPoint(NVMMapPoint c, ui::Point anchor, double duration) {
    if (inBackground()) return;
    // An explicit move away from the user ends tracking.
    if (userLocation_) {
        const NVMMapPoint u = userLocationMapPoint();
        if (c.x != u.x || c.y != u.y) setUserTrackingMode(0, false);
    }
    internal_->mapController()->moveTo({c.x, c.y}, anchor, duration > 0, duration);
}

NVMMapRect NVMMapViewInternal::visiableMapRect() {
    return convertRectToMapRect(bounds(), this);
}

void NVMMapViewInternal::setVisibleMapRect(const NVMMapRect& r, ui::EdgeInsets p, double duration) {
    NVMMapRect fit = mapRectThatFits(r, p);
    if (mapType() == 3) {
        const int l = levelForMapSize(fit.size, {});
        const auto [loc, len] = availableLevelRange();
        if (l < int(loc) || l > int(loc + len) - 1) {
            setMapType(0);
            fit = mapRectThatFits(r, p);
        }
    }
    setVisibleMapRect(fit, duration);
}

void NVMMapViewInternal::setVisibleMapRect(const NVMMapRect& r, double duration) {
    const int l = levelForMapSize(r.size, {});
    setCenterCoordinateLevel({r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}, l,
                             ui::EdgeInsets{}, duration);
}

NVMMapRect NVMMapViewInternal::mapRectWithCenter(NVMMapPoint c, int level) {
    const ui::Rect b = bounds();
    const double w = internal_->pyramid()->pointGeoWidthInLevel(level) * b.width;
    const double h = internal_->pyramid()->pointGeoHeightInLevel(level) * b.height;
    return {{c.x - w / 2, c.y - h / 2}, {w, h}};
}

int16_t NVMMapViewInternal::levelForMapSize(NVMMapSize s, ui::EdgeInsets p) {
    const ui::Rect r = convertMapRectToRect({{0, 0}, s}, this);
    NQECamera* c = internal_->camera();
    const float m = float(std::pow(2.0, c->zoom() - c->zoomMax()));
    const double w = r.width / m, h = r.height / m;
    const ui::Rect b = bounds();
    const double fit =
        std::log2(std::min((b.width - p.left - p.right) / w, (b.height - p.top - p.bottom) / h));
    // A size of nothing (one marker) fits at the top level; padding that leaves no room fits
    // nowhere, so the widest level is all there is. Neither may reach the integer conversion.
    if (std::isnan(fit) || fit == -HUGE_VAL) return int16_t(c->zoomMin());
    if (fit >= 0) return int16_t(c->zoomMax());
    return int16_t(std::max<double>(c->zoomMin(), c->zoomMax() + std::floor(fit)));
}

NVMMapRect NVMMapViewInternal::mapRectThatFits(const NVMMapRect& r, ui::EdgeInsets p) {
    // The padding is in points, as the bounds it was taken from: at a screen scale of 2 map
    // units per pixel would keep only half of it clear.
    const int l = levelForMapSize(r.size, p);
    const double pw = internal_->pyramid()->pointGeoWidthInLevel(l);
    const double ph = internal_->pyramid()->pointGeoHeightInLevel(l);
    return {{r.origin.x - p.left * pw, r.origin.y - p.bottom * ph},
            {r.size.width + (p.left + p.right) * pw, r.size.height + (p.top + p.bottom) * ph}};
}

double NVMMapViewInternal::mapViewAngle() {
    return internal_->camera()->rotateZ();
}

void NVMMapViewInternal::setMapViewAngle(double degrees, bool animated) {
    if (inBackground()) return;
    const double t = animated ? kAnimatedSeconds : 0;
    if (userTrackingMode() != 0 && userLocation_) {
        const NVMMapPoint u = userLocationMapPoint();
        internal_->mapController()->moveTo({u.x, u.y}, userLocationCenterOnMapView(), animated, t);
    }
    internal_->mapController()->rotateZTo(degrees, animated, true, t);
    if (compassView_ && userTrackingMode() == 2) {
        if (compassView_->superview() != this) {
            addSubview(compassView_);
            setupCompassView();
        } else if (!animated) {
            setupCompassView();
        } else {
            std::weak_ptr<bool> alive = alive_;
            ui::View::animate(kAnimatedSeconds, [this, alive] {
                if (alive.lock()) setupCompassView();
            });
        }
    } else if (compassView_) {
        // Fades out, then leaves the view; a return to heading mode during the fade keeps it.
        // The animation lives on the button's own layer, so it holds the button weakly.
        std::weak_ptr<bool> alive = alive_;
        std::weak_ptr<QMCompassButton> weak = compassView_;
        ui::View::animate(
            kAnimatedSeconds,
            [weak] {
                if (auto c = weak.lock()) c->setAlpha(0.2);
            },
            [this, alive, weak](bool) {
                auto c = weak.lock();
                if (!c) return;
                c->setAlpha(1.0);
                if (!alive.lock() || compassView_ != c || userTrackingMode() != 2)
                    c->removeFromSuperview();
            });
    }
}

NVMMapPoint NVMMapViewInternal::convertPointToMapPoint(ui::Point p, const ui::View* from) {
    const ui::Point inEngine = internal_->convertPointFrom(p, from);
    const NQEMapPoint g = internal_->camera()->rayGround(inEngine);
    return {g.x, g.y};
}

ui::Point NVMMapViewInternal::convertMapPointToPoint(NVMMapPoint p, const ui::View* to) {
    const ui::Point s = internal_->camera()->rayScreen({p.x, p.y});
    return internal_->convertPointTo(s, to);
}

ui::Point NVMMapViewInternal::convertCoordinateToPoint(NVMCoordinate c, const ui::View* to) {
    return convertMapPointToPoint(NVMMapPointForCoordinate(c), to);
}

ui::Point NVMMapViewInternal::convertMapPointToRoundedPoint(NVMMapPoint p, const ui::View* to) {
    const ui::Point q = convertMapPointToPoint(p, to);
    return {std::round(q.x), std::round(q.y)};
}

ui::Point NVMMapViewInternal::convertCoordinateToRoundedPoint(NVMCoordinate c, const ui::View* to) {
    return convertMapPointToRoundedPoint(NVMMapPointForCoordinate(c), to);
}

ui::Rect NVMMapViewInternal::convertMapRectToRect(const NVMMapRect& r, const ui::View* to) {
    const double big = std::numeric_limits<float>::max();
    double minX = big, minY = big, maxX = -big, maxY = -big;
    const NVMMapPoint corners[4] = {{r.origin.x, r.origin.y},
                                    {r.origin.x, r.origin.y + r.size.height},
                                    {r.origin.x + r.size.width, r.origin.y + r.size.height},
                                    {r.origin.x + r.size.width, r.origin.y}};
    for (const NVMMapPoint& c : corners) {
        const ui::Point p = convertMapPointToPoint(c, to);
        minX = std::min(minX, p.x), minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

NVMMapRect NVMMapViewInternal::convertRectToMapRect(const ui::Rect& r, const ui::View* from) {
    const NVMMapPoint corners[4] = {convertPointToMapPoint({r.x, r.y}, from),
                                    convertPointToMapPoint({r.x, r.y + r.height}, from),
                                    convertPointToMapPoint({r.x + r.width, r.y + r.height}, from),
                                    convertPointToMapPoint({r.x + r.width, r.y}, from)};
    return NVMMapRectWithPoints(corners, 4);
}

float NVMMapViewInternal::viewLengthForDistance(double metres) {
    return float(metres / internal_->camera()->ratio());
}
