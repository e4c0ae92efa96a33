#include "mapsdk/QMAnnotationView.h"

#include <algorithm>

#include "mapsdk/NVMAnnotationContainerView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Label.h"

namespace {

std::shared_ptr<ui::Label> calloutLabel(const gfx::Font& font, ui::Color shadow) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(font);
    label->setTextColor(ui::Color::white(1));
    label->setShadowColor(shadow);
    label->setBackgroundColor(ui::Color::clear());
    label->setLineBreakMode(gfx::LineBreak::kTail);
    return label;
}

}  // namespace

QMAnnotationView::QMAnnotationView(NQEMapPoint mapPoint, std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)) {
    setMapPoint(mapPoint);
    syncAnchor();
}

ui::Point QMAnnotationView::anchor() const {
    const ui::Size s = size();
    return {s.width * 0.5 - centerOffset_.x, s.height * 0.5 - centerOffset_.y};
}

// The engine reads the over-point's own anchor, so it is kept equal to the rule.
void QMAnnotationView::syncAnchor() {
    NQEOverPoint::setAnchor(anchor());
}

void QMAnnotationView::setCenterOffset(ui::Point offset) {
    centerOffset_ = offset;
    syncAnchor();
}

void QMAnnotationView::setSize(ui::Size s) {
    NQEOverPoint::setSize(s);
    syncAnchor();
}

void QMAnnotationView::setImage(std::shared_ptr<gfx::Image> image) {
    const bool sizeless = size() == ui::Size{0, 0};
    const ui::Size own = image ? image->size() : ui::Size{};
    NQEOverPoint::setImage(std::move(image));
    if (sizeless) setSize(own);
}

// The view showing this annotation's open callout, if it has one.
NVMAnnotationView* QMAnnotationView::openCalloutView() const {
    if (!mapView_ || mapView_->calloutShownAnnotation().get() != this) return nullptr;
    return mapView_->annotationContainerView()->displayedAnnotationViewForAnnotation(this).get();
}

namespace {

// Runs a pending maker once; the maker is gone before it runs, so it may ask for the view.
void makeAccessory(std::shared_ptr<ui::View>& view, QMAnnotationView::AccessoryMaker& make) {
    if (!make) return;
    auto run = std::move(make);
    make = nullptr;
    view = run();
}

}  // namespace

const std::shared_ptr<ui::View>& QMAnnotationView::leftCalloutAccessoryView() const {
    makeAccessory(left_, leftMaker_);
    return left_;
}

const std::shared_ptr<ui::View>& QMAnnotationView::rightCalloutAccessoryView() const {
    makeAccessory(right_, rightMaker_);
    return right_;
}

void QMAnnotationView::setLeftCalloutAccessoryMaker(AccessoryMaker make) {
    if (!make) return setLeftCalloutAccessoryView(nullptr);
    if (openCalloutView()) return setLeftCalloutAccessoryView(make());
    leftMaker_ = std::move(make);
    left_.reset();
}

void QMAnnotationView::setRightCalloutAccessoryMaker(AccessoryMaker make) {
    if (!make) return setRightCalloutAccessoryView(nullptr);
    if (openCalloutView()) return setRightCalloutAccessoryView(make());
    rightMaker_ = std::move(make);
    right_.reset();
}

void QMAnnotationView::setLeftCalloutAccessoryView(std::shared_ptr<ui::View> view) {
    leftMaker_ = nullptr;
    if (view == left_) return;
    left_ = std::move(view);
    if (NVMAnnotationView* open = openCalloutView()) open->setLeftCalloutAccessoryView(left_);
    didChangeValueForKey("leftCalloutAccessoryView");
}

void QMAnnotationView::setRightCalloutAccessoryView(std::shared_ptr<ui::View> view) {
    rightMaker_ = nullptr;
    if (view == right_) return;
    right_ = std::move(view);
    if (NVMAnnotationView* open = openCalloutView()) open->setRightCalloutAccessoryView(right_);
    didChangeValueForKey("rightCalloutAccessoryView");
}

QMAnnotationView::QMAnnotationView(const ui::Rect&) : QMAnnotationView(NQEMapPoint{}, "") {}

QMAnnotationView::~QMAnnotationView() {
    delegate_ = nullptr;
}

std::optional<NVMMapPoint> QMAnnotationView::mapPoint() const {
    const NQEMapPoint p = NQEOverPoint::mapPoint();
    return NVMMapPoint{p.x, p.y};
}

NVMCoordinate QMAnnotationView::coordinate() const {
    return NVMCoordinateForMapPoint(*mapPoint());
}

void QMAnnotationView::setCoordinate(NVMCoordinate c) {
    const NVMMapPoint p = NVMMapPointForCoordinate(c);
    setMapPoint({p.x, p.y});
    didChangeValueForKey("coordinate");
}

void QMAnnotationView::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    didChangeValueForKey("title");
}

void QMAnnotationView::setSubtitle(std::optional<std::string> subtitle) {
    subtitle_ = std::move(subtitle);
    didChangeValueForKey("subtitle");
}

const std::shared_ptr<ui::Label>& QMAnnotationView::calloutTitleLabel() {
    if (!titleLabel_) titleLabel_ = calloutLabel(gfx::Font::boldSystem(16), ui::Color::white(0));
    return titleLabel_;
}

const std::shared_ptr<ui::Label>& QMAnnotationView::calloutSubtitleLabel() {
    if (!subtitleLabel_)
        subtitleLabel_ = calloutLabel(gfx::Font::system(12), ui::Color::white(0).withAlpha(0.8));
    return subtitleLabel_;
}

void QMAnnotationView::setMergedCalloutLeftAccessoryView(std::shared_ptr<ui::View> view) {
    mergedLeft_ = std::move(view);
    didChangeValueForKey("mergedCalloutLeftAccessoryView");
}

void QMAnnotationView::setMergedCalloutRightAccessoryView(std::shared_ptr<ui::View> view) {
    mergedRight_ = std::move(view);
    didChangeValueForKey("mergedCalloutRightAccessoryView");
}

void QMAnnotationView::send(Selector selector) {
    if (delegate_ && selector) (delegate_->*selector)(*this);
}

void QMAnnotationView::send(AccessorySelector selector, ui::View& accessory) {
    if (delegate_ && selector) (delegate_->*selector)(*this, accessory);
}
