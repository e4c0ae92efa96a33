#include "mapsdk/NVMUserLocationView.h"

#include <algorithm>
#include <cmath>

#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMMapSDKResources.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Layer.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kArrowSize = 34;
constexpr double kAccuracySeconds = 0.25;
constexpr double kAccuracyAnimatedSeconds = 0.75;
constexpr double kHeadingSeconds = 0.25;
constexpr int kECityMapType = 3;

std::shared_ptr<gfx::Image> bundleImage(const std::string& name) {
    auto path = QMMapSDKResources::pathForImageWithName(name);
    return path ? gfx::Image::fromFile(*path) : nullptr;
}

}  // namespace

QMAccuracyView::QMAccuracyView() : ui::View(ui::Rect{}) {
    setOpaque(false);
    setBackgroundColor(ui::Color::clear());
}

void QMAccuracyView::setAccuracy(double radius) {
    if (radius == accuracy_) return;
    accuracy_ = radius;
    const ui::Rect b = bounds();
    setBounds({b.x, b.y, 2 * radius, 2 * radius});
    setNeedsDisplay();
}

void QMAccuracyView::setAccuracy(double radius, int animation) {
    if (animation == 0)
        setAccuracy(radius);
    else if (animation == 1)
        ui::View::animate(kAccuracyAnimatedSeconds, [this, radius] { setAccuracy(radius); });
}

void QMAccuracyView::draw(gfx::Context& ctx) {
    // Two device pixels whatever the drawing's scale.
    const double deviceScale = ctx.scale() * ctx.ctm().sx;
    ctx.setLineWidth(deviceScale > 0 ? 2 / deviceScale : 2);
    const ui::Rect b = bounds();
    ctx.beginPath();
    ctx.addEllipse({b.x + 1, b.y + 1, b.width - 2, b.height - 2});
    ctx.setFillColor({114 / 255.0, 160 / 255.0, 209 / 255.0, 0.2});
    ctx.setStrokeColor({7 / 255.0, 99 / 255.0, 236 / 255.0, 0.6});
    ctx.fillAndStroke();
}

NVMUserLocationView::NVMUserLocationView(std::shared_ptr<NVMAnnotation> annotation,
                                         std::string reuseIdentifier)
    : NVMAnnotationView(nullptr, std::move(reuseIdentifier)) {
    setBounds({0, 0, kArrowSize, kArrowSize});
    normalImage_ = bundleImage("location_arrow_normal");
    flashImage_ = bundleImage("location_arrow_highlight");
    arrowView_ = std::make_shared<QMImageView>(normalImage_);
    arrowView_->setFrame(bounds());
    addSubview(arrowView_);
    setFlashEnabled(true);
    accuracyView_ = std::make_shared<QMAccuracyView>();
    std::weak_ptr<bool> alive = alive_;
    coordinateToken_ = ns::NotificationCenter::defaultCenter().addObserver(
        kQMMapViewCoordinateSystemDidChangeNotification, nullptr,
        [this, alive](const ns::Notification& n) {
            if (!alive.lock()) return;
            auto map = watched_.lock();
            if (!map || n.object != map.get()) return;
            applyHeading();
            invalidateAccuracyWithAnimation(true);
        });
    setAnnotation(std::move(annotation));
}

NVMUserLocationView::~NVMUserLocationView() {
    setFlashEnabled(false);
    ns::NotificationCenter::defaultCenter().remove(coordinateToken_);
    if (auto map = watched_.lock()) map->unobserveUserTrackingMode(modeToken_);
    if (const auto& a = annotation()) a->removeObserver(this);
}

void NVMUserLocationView::setAnnotation(std::shared_ptr<NVMAnnotation> model) {
    if (const auto& old = annotation()) old->removeObserver(this);
    NVMAnnotationView::setAnnotation(model);
    if (!model) return;
    std::weak_ptr<bool> alive = alive_;
    model->addObserver(this, [this, alive](NVMAnnotation&, const std::string& key) {
        if (alive.lock()) modelChanged(key);
    });
    dispatch::mainQueue().async([this, alive] {
        if (alive.lock()) invalidateAccuracyWithAnimation(true);
    });
    setNeedsLayout();
}

void NVMUserLocationView::modelChanged(const std::string& key) {
    if (key == "location") {
        invalidateAccuracyWithAnimation(true);
        if (NVMMapViewInternal* map = hostMapView()) map->applyMapViewHeading();
    } else if (key == "heading") {
        applyHeading();
    }
}

NVMMapViewInternal* NVMUserLocationView::hostMapView() const {
    return watched_.lock().get();
}

void NVMUserLocationView::didMoveToSuperview() {
    NVMAnnotationView::didMoveToSuperview();
    watchMapView();
}

void NVMUserLocationView::watchMapView() {
    // The map view holding this view, through the annotation container.
    std::shared_ptr<NVMMapViewInternal> map;
    for (ui::View* v = superview(); v && !map; v = v->superview())
        if (auto* m = dynamic_cast<NVMMapViewInternal*>(v))
            map = std::static_pointer_cast<NVMMapViewInternal>(m->shared_from_this());
    auto current = watched_.lock();
    if (map == current) return;
    if (current) current->unobserveUserTrackingMode(modeToken_);
    watched_ = map;
    if (!map) return;
    std::weak_ptr<bool> alive = alive_;
    modeToken_ = map->observeUserTrackingMode([this, alive](int, int) {
        if (alive.lock()) userTrackingModeDidChange();
    });
}

void NVMUserLocationView::userTrackingModeDidChange() {
    NVMMapViewInternal* map = hostMapView();
    if (map && map->userTrackingMode() == 2) {
        // The map itself turns.
        minAccuracyViewSize_ = kMinAccuracySizeWithHeading;
        arrowView_->layer().setTransform(ui::Transform3D::identity());
    } else {
        minAccuracyViewSize_ = kMinAccuracySize;
        applyHeading();
    }
    invalidateAccuracyWithAnimation(true);
}

void NVMUserLocationView::invalidateAccuracyWithAnimation(bool animated) {
    auto* model = dynamic_cast<NVMUserLocation*>(annotation().get());
    if (!model) return;
    auto change = [this, model] {
        NVMMapViewInternal* map = hostMapView();
        if (!map) return;
        const ui::Rect b = map->bounds();
        const double diagonal = std::hypot(b.width, b.height);
        const double radius = std::round(
            std::min<double>(map->viewLengthForDistance(model->locationAccuracy()), diagonal));
        if (radius < minAccuracyViewSize_) {
            accuracyView_->removeFromSuperview();
        } else {
            if (!accuracyView_->superview() && showsAccuracyView) {
                addSubview(accuracyView_);
                setNeedsLayout();
            }
            accuracyView_->setAccuracy(radius);
        }
        accuracyView_->layer().setTransform(
            map->mapType() == kECityMapType ? headingTransform() : ui::Transform3D::identity());
    };
    if (animated)
        ui::View::animate(kAccuracySeconds, change);
    else
        change();
}

void NVMUserLocationView::applyHeading() {
    std::weak_ptr<bool> alive = alive_;
    ui::View::animate(kHeadingSeconds, 0,
                      ui::animation::kLayoutSubviews | ui::animation::kAllowUserInteraction |
                          ui::animation::kBeginFromCurrentState,
                      [this, alive] {
                          NVMMapViewInternal* map = hostMapView();
                          if (map && map->userTrackingMode() == 2) return;
                          arrowView_->layer().setTransform(headingTransform());
                      });
}

ui::Transform3D NVMUserLocationView::headingTransform() {
    auto* model = dynamic_cast<NVMUserLocation*>(annotation().get());
    const double degrees = model && model->heading() ? NVMHeadingDirection(*model->heading()) : 0;
    const double angle = degrees * kPi / 180;
    NVMMapViewInternal* map = hostMapView();
    if (!map || map->mapType() != kECityMapType) return ui::Transform3D::rotation(angle, 0, 0, 1);
    // Arrow and circle lie in the tilted plane of the e-city map.
    return ui::Transform3D::rotation(map->ECityDipAngle(), 1, 0, 0)
        .concat(ui::Transform3D::rotation(angle + map->angleBetweenMercatorAndECity(), 0, 0, 1));
}

void NVMUserLocationView::flashArrow() {
    arrowView_->setImage(arrowView_->image() == normalImage_ ? flashImage_ : normalImage_);
}

void NVMUserLocationView::setFlashEnabled(bool on) {
    if (on) {
        if (flashTimer_) return;
        std::weak_ptr<bool> alive = alive_;
        flashTimer_ = ns::Timer::scheduled(kFlashSeconds, true, [this, alive] {
            if (alive.lock()) flashArrow();
        });
        return;
    }
    if (flashTimer_) flashTimer_->invalidate();
    flashTimer_.reset();
}

void NVMUserLocationView::layoutSubviews() {
    NVMAnnotationView::layoutSubviews();
    if (!accuracyView_->superview()) return;
    const ui::Rect b = bounds();
    accuracyView_->setCenter({b.x + b.width / 2, b.y + b.height / 2});
    sendSubviewToBack(accuracyView_.get());
}
