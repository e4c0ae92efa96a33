#include "mapsdk/NVMMapView.h"

#include <cstdio>
#include <stdexcept>

#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/engine/NQEMapView.h"

namespace {
constexpr double kAnimatedSeconds = 0.5;
}

NVMMapView::NVMMapView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<NVMMapView> NVMMapView::initWithFrame(const ui::Rect& frame) {
    std::shared_ptr<NVMMapView> v(new NVMMapView(frame));
    v->internal_ = NVMMapViewInternal::initWithFrame(v->bounds());
    v->internal_->setAutoresizingMask(ui::autoresizing::kFlexibleWidth |
                                      ui::autoresizing::kFlexibleHeight);
    v->addSubview(v->internal_);
    v->internal_->setDelegate(std::weak_ptr<QMMapViewDelegate>(v));
    return v;
}

// Map type.

void NVMMapView::setMapType(unsigned bits) {
    internal_->setMapType(bits & kSatellite ? 2 : 0);
    if (bits & kTraffic)
        internal_->setShowsTraffic(true);
    else if (bits & (kStandard | kSatellite))
        internal_->setShowsTraffic(false);
}

unsigned NVMMapView::mapType() {
    const int inner = internal_->mapType();
    unsigned bits;
    switch (inner) {
        case 0:
            bits = kStandard;
            break;
        case 1:
        case 2:  // what the setter makes of the satellite bit
            bits = kSatellite;
            break;
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "Invalid internal map type: %d", inner);
            throw std::invalid_argument(text);
        }
    }
    return internal_->showsTraffic() ? bits | kTraffic : bits;
}

// Region and centre.

void NVMMapView::setRegion(const NVMCoordinateRegion& region, bool animated) {
    setVisibleMapRect(NVMMapRectForCoordinateRegion(region), animated);
}

NVMCoordinateRegion NVMMapView::region() {
    return NVMCoordinateRegionForMapRect(internal_->visiableMapRect());
}

NVMCoordinateRegion NVMMapView::regionThatFits(const NVMCoordinateRegion& region) {
    return NVMCoordinateRegionForMapRect(mapRectThatFits(NVMMapRectForCoordinateRegion(region)));
}

void NVMMapView::setCenterCoordinate(NVMCoordinate c, bool animated) {
    internal_->setCenterCoordinate(NVMMapPointForCoordinate(c), animated);
}

NVMCoordinate NVMMapView::centerCoordinate() {
    return NVMCoordinateForMapPoint(internal_->centerCoordinate());
}

void NVMMapView::setZoomLevel(int level) {
    internal_->setLevel(level);
}

int NVMMapView::zoomLevel() {
    return internal_->level();
}

void NVMMapView::zoomIn() {
    internal_->zoomIn();
}

void NVMMapView::zoomOut() {
    internal_->zoomOut();
}

void NVMMapView::setVisibleMapRect(const NVMMapRect& r, bool animated) {
    internal_->setVisibleMapRect(r, animated ? kAnimatedSeconds : 0);
}

void NVMMapView::setVisibleMapRect(const NVMMapRect& r, ui::EdgeInsets padding, bool animated) {
    internal_->setVisibleMapRect(r, padding, animated ? kAnimatedSeconds : 0);
}

NVMMapRect NVMMapView::visibleMapRect() {
    return internal_->visiableMapRect();
}

NVMMapRect NVMMapView::mapRectThatFits(const NVMMapRect& r, ui::EdgeInsets padding) {
    return internal_->mapRectThatFits(r, padding);
}

// Conversions.

ui::Point NVMMapView::convertCoordinateToPoint(NVMCoordinate c, const ui::View* to) {
    return internal_->convertCoordinateToPoint(c, to);
}

NVMCoordinate NVMMapView::convertPointToCoordinate(ui::Point p, const ui::View* from) {
    return NVMCoordinateForMapPoint(internal_->convertPointToMapPoint(p, from));
}

ui::Rect NVMMapView::convertMapRectToRect(const NVMMapRect& r, const ui::View* to) {
    return internal_->convertMapRectToRect(r, to);
}

NVMMapRect NVMMapView::convertRectToMapRect(const ui::Rect& r, const ui::View* from) {
    return internal_->convertRectToMapRect(r, from);
}

ui::Rect NVMMapView::convertRegionToRect(const NVMCoordinateRegion& region, const ui::View* to) {
    return internal_->convertMapRectToRect(NVMMapRectForCoordinateRegion(region), to);
}

NVMCoordinateRegion NVMMapView::convertRectToRegion(const ui::Rect& r, const ui::View* from) {
    return NVMCoordinateRegionForMapRect(internal_->convertRectToMapRect(r, from));
}

// Gestures.

void NVMMapView::setZoomEnabled(bool on) {
    internal_->rizozuVovView()->setEnableZoom(on);
}

bool NVMMapView::isZoomEnabled() {
    return internal_->rizozuVovView()->enableZoom();
}

void NVMMapView::setScrollEnabled(bool on) {
    internal_->rizozuVovView()->setEnableScroll(on);
}

bool NVMMapView::isScrollEnabled() {
    return internal_->rizozuVovView()->enableScroll();
}

// User location.

void NVMMapView::setShowsUserLocation(bool on) {
    internal_->setShowsUserLocation(on);
}

bool NVMMapView::showsUserLocation() const {
    return internal_->showsUserLocation();
}

std::shared_ptr<NVMUserLocation> NVMMapView::userLocation() const {
    return internal_->userLocation();
}

bool NVMMapView::isUserLocationVisible() {
    const auto& user = internal_->userLocation();
    if (!user) return false;
    const double a = user->locationAccuracy();
    const ui::Rect r =
        convertRegionToRect(NVMCoordinateRegionMakeWithDistance(user->coordinate(), a, a), this);
    const ui::Rect b = bounds();
    return r.x < b.maxX() && r.maxX() > b.x && r.y < b.maxY() && r.maxY() > b.y;
}

// Annotations.

void NVMMapView::addAnnotation(const std::shared_ptr<NVMAnnotation>& a) {
    internal_->addAnnotation(a);
    if (auto d = delegate()) d->mapViewDidAddAnnotationViews(*this, {a});
}

void NVMMapView::addAnnotations(const std::vector<std::shared_ptr<NVMAnnotation>>& list) {
    internal_->addAnnotations(list);
    if (auto d = delegate()) d->mapViewDidAddAnnotationViews(*this, list);
}

void NVMMapView::removeAnnotation(const std::shared_ptr<NVMAnnotation>& a) {
    internal_->removeAnnotation(a);
}

void NVMMapView::removeAnnotations(const std::vector<std::shared_ptr<NVMAnnotation>>& list) {
    for (const auto& a : list) internal_->removeAnnotation(a);
}

std::vector<std::shared_ptr<NVMAnnotation>> NVMMapView::annotations() const {
    return internal_->annotations();
}

std::shared_ptr<NVMAnnotationView> NVMMapView::viewForAnnotation(
    const std::shared_ptr<NVMAnnotation>& a) {
    return internal_->viewForAnnotation(a);
}

std::shared_ptr<NVMAnnotationView> NVMMapView::dequeueReusableAnnotationViewWithIdentifier(
    const std::string& identifier) {
    return internal_->dequeueReusableAnnotationViewWithIdentifier(identifier);
}

void NVMMapView::selectAnnotation(const std::shared_ptr<NVMAnnotation>& a, bool animated) {
    internal_->selectAnnotation(a, animated);
}

void NVMMapView::deselectAnnotation(const std::shared_ptr<NVMAnnotation>& a, bool animated) {
    internal_->deselectAnnotation(a, animated);
}

// Overlays.

void NVMMapView::addOverlay(const std::shared_ptr<NVMOverlay>& overlay) {
    internal_->addOverlay(overlay);
    if (auto d = delegate()) d->mapViewDidAddOverlayViews(*this, {overlay});
}

void NVMMapView::addOverlays(const std::vector<std::shared_ptr<NVMOverlay>>& list) {
    internal_->addOverlays(list);
    if (auto d = delegate()) d->mapViewDidAddOverlayViews(*this, list);
}

void NVMMapView::insertOverlayAtIndex(const std::shared_ptr<NVMOverlay>& overlay, size_t index) {
    internal_->insertOverlayAtIndex(overlay, index);
    if (auto d = delegate()) d->mapViewDidAddOverlayViews(*this, {overlay});
}

void NVMMapView::insertOverlayAboveOverlay(const std::shared_ptr<NVMOverlay>& overlay,
                                           const std::shared_ptr<NVMOverlay>& sibling) {
    internal_->insertOverlayAboveOverlay(overlay, sibling);
    if (auto d = delegate()) d->mapViewDidAddOverlayViews(*this, {overlay});
}

void NVMMapView::insertOverlayBelowOverlay(const std::shared_ptr<NVMOverlay>& overlay,
                                           const std::shared_ptr<NVMOverlay>& sibling) {
    internal_->insertOverlayBelowOverlay(overlay, sibling);
    if (auto d = delegate()) d->mapViewDidAddOverlayViews(*this, {overlay});
}

void NVMMapView::removeOverlay(const std::shared_ptr<NVMOverlay>& overlay) {
    internal_->removeOverlay(overlay);
}

void NVMMapView::removeOverlays(const std::vector<std::shared_ptr<NVMOverlay>>& list) {
    internal_->removeOverlays(list);
}

void NVMMapView::exchangeOverlayAtIndex(size_t i, size_t j) {
    internal_->exchangeOverlayAtIndex(i, j);
}

std::vector<std::shared_ptr<NVMOverlay>> NVMMapView::overlays() {
    return internal_->overlays();
}

std::shared_ptr<NVMOverlayView> NVMMapView::viewForOverlay(
    const std::shared_ptr<NVMOverlay>& overlay) {
    return internal_->viewForOverlay(overlay);
}

// Relayed messages.

void NVMMapView::mapViewDidSelectLocationAnnotation(NVMMapViewInternal&, NVMAnnotationView& v) {
    if (auto d = delegate()) d->mapViewDidSelectAnnotationView(*this, v);
}

void NVMMapView::mapViewWillStartLocatingUser(NVMMapViewInternal&) {
    if (auto d = delegate()) d->mapViewWillStartLocatingUser(*this);
}

void NVMMapView::mapViewDidStopLocatingUser(NVMMapViewInternal&) {
    if (auto d = delegate()) d->mapViewDidStopLocatingUser(*this);
}

void NVMMapView::mapViewDidUpdateUserLocation(NVMMapViewInternal&, NVMUserLocation& user) {
    if (auto d = delegate()) d->mapViewDidUpdateUserLocation(*this, user);
}

void NVMMapView::mapViewDidFailToLocateUserWithError(NVMMapViewInternal&, const ns::Error& e) {
    if (auto d = delegate()) d->mapViewDidFailToLocateUserWithError(*this, e);
}

void NVMMapView::mapViewWillBeginChangeVisibleMapRect(NVMMapViewInternal&) {
    if (auto d = delegate()) d->mapViewRegionWillChangeAnimated(*this, true);
}

void NVMMapView::mapViewDidChangeVisiableMapRect(NVMMapViewInternal&) {
    if (auto d = delegate()) d->mapViewRegionDidChangeAnimated(*this, true);
}

std::shared_ptr<NVMAnnotationView> NVMMapView::mapViewViewForAnnotation(
    NVMMapViewInternal&, const std::shared_ptr<NVMAnnotation>& a) {
    auto d = delegate();
    if (!d) return nullptr;
    auto v = d->mapViewViewForAnnotation(*this, a);
    if (v) v->setDelegate(this);
    return v;
}

std::shared_ptr<NVMOverlayView> NVMMapView::mapViewViewForOverlay(
    NVMMapViewInternal&, const std::shared_ptr<NVMOverlay>& overlay) {
    auto d = delegate();
    return d ? d->mapViewViewForOverlay(*this, overlay) : nullptr;
}

void NVMMapView::didSelectAnnotationView(NVMAnnotationView& v) {
    if (auto d = delegate()) d->mapViewDidSelectAnnotationView(*this, v);
}

void NVMMapView::didDeselectAnnotationView(NVMAnnotationView& v) {
    if (auto d = delegate()) d->mapViewDidDeselectAnnotationView(*this, v);
}

void NVMMapView::didSelectAnnotationCallout(NVMAnnotationView& v) {
    if (auto d = delegate()) d->mapViewAnnotationViewForBubble(*this, v);
}

void NVMMapView::annotationViewDidChangeDragState(NVMAnnotationView& v, uint32_t newState,
                                                  uint32_t oldState) {
    if (auto d = delegate()) d->mapViewAnnotationView(*this, v, newState, oldState);
}
