#include "mapsdk/NVMAnnotationContainerView.h"

#include <algorithm>
#include <cmath>

#include "mapsdk/NVMAnnotation.h"
#include "mapsdk/NVMClusteredAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMPinAnnotationView.h"
#include "mapsdk/QMCalloutAnnotationView.h"

namespace {

NVMMapPoint mapPointOf(const NVMAnnotation& a) {
    if (auto p = a.mapPoint()) return *p;
    return NVMMapPointForCoordinate(a.coordinate());
}

bool isCalloutView(const NVMAnnotationView* v) {
    return dynamic_cast<const QMCalloutAnnotationView*>(v) != nullptr;
}

// Models that exist in the container only while their callout is up: an engine-drawn
// annotation's or the user location's callout, and a merged callout's group, which would
// otherwise pile up with every merged tap.
bool isCalloutOnly(const NVMAnnotationView* v) {
    return isCalloutView(v) || dynamic_cast<const NVMClusteredAnnotationView*>(v) != nullptr;
}

}  // namespace

NVMAnnotationContainerView::NVMAnnotationContainerView(const ui::Rect& frame,
                                                       std::weak_ptr<NVMMapViewInternal> mapView)
    : ui::View(frame), mapView_(std::move(mapView)) {
    setOpaque(false);
    setBackgroundColor(ui::Color::clear());
    list_.reserve(10);
    set_.reserve(10);
    views_.reserve(10);
}

NVMAnnotationContainerView::~NVMAnnotationContainerView() {
    for (auto& [model, view] : views_) view->setMapView(nullptr);
    for (auto& [id, idle] : reuse_)
        for (auto& v : idle) v->setMapView(nullptr);
}

void NVMAnnotationContainerView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    setNeedsLayout();
}

void NVMAnnotationContainerView::setBounds(const ui::Rect& bounds) {
    ui::View::setBounds(bounds);
    setNeedsLayout();
}

// Models.

void NVMAnnotationContainerView::selectIfCallout(const std::shared_ptr<NVMAnnotation>& a) {
    auto view = displayedAnnotationViewForAnnotation(a.get());
    if (view && isCalloutView(view.get())) selectAnnotationView(view.get(), true);
}

void NVMAnnotationContainerView::addAnnotation(const std::shared_ptr<NVMAnnotation>& a,
                                               bool forceCreation) {
    if (!a) return;
    if (set_.insert(a.get()).second) {
        list_.push_back(a);
        addAnnotationViewForAnnotation(a, forceCreation, true);
    }
    selectIfCallout(a);
}

std::vector<std::shared_ptr<NVMAnnotation>> NVMAnnotationContainerView::addViewsForFresh(
    const std::vector<std::shared_ptr<NVMAnnotation>>& list) {
    std::vector<std::shared_ptr<NVMAnnotation>> fresh;
    std::unordered_set<const NVMAnnotation*> seen;
    for (const auto& a : list) {
        // A model listed twice is still added once.
        if (!a || set_.count(a.get()) || !seen.insert(a.get()).second) continue;
        addAnnotationViewForAnnotation(a, false, true);
        fresh.push_back(a);
    }
    for (const auto& a : fresh) set_.insert(a.get());
    return fresh;
}

void NVMAnnotationContainerView::addAnnotations(
    const std::vector<std::shared_ptr<NVMAnnotation>>& list) {
    const auto fresh = addViewsForFresh(list);
    list_.insert(list_.end(), fresh.begin(), fresh.end());
}

void NVMAnnotationContainerView::insertAnnotation(const std::shared_ptr<NVMAnnotation>& a) {
    if (!a) return;
    if (set_.insert(a.get()).second) {
        list_.insert(list_.begin(), a);
        addAnnotationViewForAnnotation(a, false, true);
    }
    selectIfCallout(a);
}

void NVMAnnotationContainerView::insertAnnotations(
    const std::vector<std::shared_ptr<NVMAnnotation>>& list) {
    const auto fresh = addViewsForFresh(list);
    list_.insert(list_.begin(), fresh.begin(), fresh.end());
    setNeedsLayout();
}

void NVMAnnotationContainerView::removeAnnotation(const std::shared_ptr<NVMAnnotation>& a) {
    if (!a || !set_.erase(a.get())) return;
    std::erase(list_, a);
    auto view = displayedAnnotationViewForAnnotation(a.get());
    if (view && view->isSelected()) deselectAnnotationView(view.get(), false);
    // A model leaves the selection with the container, whatever its view's state.
    if (selected_ == a) selected_.reset();
    if (view) view->removeFromSuperview();
    setMapGestureEnabled(true);
}

void NVMAnnotationContainerView::bringAnnotationToFront(const std::shared_ptr<NVMAnnotation>& a) {
    if (!a) return;
    auto at = std::find(list_.begin(), list_.end(), a);
    if (at != list_.end()) std::rotate(list_.begin(), at, at + 1);
    setNeedsLayout();
}

std::shared_ptr<NVMAnnotationView> NVMAnnotationContainerView::displayedAnnotationViewForAnnotation(
    const NVMAnnotation* a) const {
    if (!a) return nullptr;
    auto at = views_.find(a);
    return at == views_.end() ? nullptr : at->second;
}

// Views.

std::shared_ptr<NVMAnnotationView>
NVMAnnotationContainerView::dequeueReusableAnnotationViewWithIdentifier(
    const std::string& identifier) {
    auto at = reuse_.find(identifier);
    if (at == reuse_.end() || at->second.empty()) return nullptr;
    auto view = std::move(at->second.back());
    at->second.pop_back();
    view->prepareForReuse();
    return view;
}

void NVMAnnotationContainerView::enqueueAnnotationView(
    const std::shared_ptr<NVMAnnotationView>& view) {
    if (!view || view->reuseIdentifier().empty()) return;
    view->setAnnotation(nullptr);
    auto& idle = reuse_[view->reuseIdentifier()];
    if (idle.capacity() == 0) idle.reserve(4);
    if (std::find(idle.begin(), idle.end(), view) == idle.end()) idle.push_back(view);
}

void NVMAnnotationContainerView::didAddSubview(ui::View* subview) {
    auto* view = dynamic_cast<NVMAnnotationView*>(subview);
    if (!view) return;
    if (view->annotation())
        views_[view->annotation().get()] =
            std::static_pointer_cast<NVMAnnotationView>(view->shared_from_this());
    view->setMapView(this);
}

void NVMAnnotationContainerView::willRemoveSubview(ui::View* subview) {
    auto* view = dynamic_cast<NVMAnnotationView*>(subview);
    if (!view) return;
    auto keep = std::static_pointer_cast<NVMAnnotationView>(view->shared_from_this());
    // A view still playing its callout's dismissal is left to finish it and is not recycled.
    const bool dismissing = view->isDismissingCallout();
    if (!dismissing) view->dismissCalloutWithAnimtation(nullptr);
    if (view->annotation()) {
        auto at = views_.find(view->annotation().get());
        if (at != views_.end() && at->second.get() == view) views_.erase(at);
    }
    if (!dismissing) enqueueAnnotationView(keep);
    view->setMapView(nullptr);
}

ui::View* NVMAnnotationContainerView::hitTest(ui::Point p) {
    ui::View* hit = ui::View::hitTest(p);
    for (ui::View* v = hit; v && v != this; v = v->superview())
        if (dynamic_cast<QMCalloutView*>(v)) return hit;
    return nullptr;
}

// Selection.

void NVMAnnotationContainerView::selectAnnotation(const std::shared_ptr<NVMAnnotation>& a,
                                                  bool animated) {
    if (!a) return;
    auto view = displayedAnnotationViewForAnnotation(a.get());
    if (!view) view = addAnnotationViewForAnnotation(a, true, false);
    if (view) selectAnnotationView(view.get(), animated, true);
}

void NVMAnnotationContainerView::deselectAnnotation(const std::shared_ptr<NVMAnnotation>& a,
                                                    bool animated) {
    if (!a || a != selected_) return;
    if (auto view = displayedAnnotationViewForAnnotation(a.get()))
        deselectAnnotationView(view.get(), animated);
}

void NVMAnnotationContainerView::selectAnnotationView(NVMAnnotationView* view, bool animated,
                                                      bool fitMapView) {
    if (!view) return;
    auto keep = std::static_pointer_cast<NVMAnnotationView>(view->shared_from_this());
    auto current = displayedAnnotationViewForAnnotation(selected_.get());
    if (current.get() == view && view->isSelected()) {
        // Selecting the selected view again only brings its callout back: deselecting it first
        // would drop a callout-only model from the container.
        if (view->canShowCallout) {
            adjustCalloutOfAnnotation(*view, animated, fitMapView);
            if (view->calloutView() && !view->calloutView()->superview())
                view->displayCalloutWithAnimtation(nullptr);
        }
        bringSubviewToFront(view);
        return;
    }
    if (selected_ && current) deselectAnnotationView(current.get(), animated);
    if (view->enabled && view->annotation()) {
        view->setCenter(roundedPointOf(*view->annotation()));
        selected_ = view->annotation();
        if (view->canShowCallout) adjustCalloutOfAnnotation(*view, animated, fitMapView);
        view->setSelected(true, animated);
    }
    bringSubviewToFront(view);
}

void NVMAnnotationContainerView::deselectAnnotationView(NVMAnnotationView* view, bool animated) {
    if (!view || !selected_ || view->annotation() != selected_) return;
    auto keep = std::static_pointer_cast<NVMAnnotationView>(view->shared_from_this());
    auto model = selected_;
    view->setSelected(false, animated);
    if (isCalloutOnly(view)) removeAnnotation(model);
    selected_.reset();
}

// Positioning.

ui::Point NVMAnnotationContainerView::roundedPointOf(const NVMAnnotation& a) const {
    auto map = mapView();
    if (!map) return {};
    if (auto p = a.mapPoint()) return map->convertMapPointToRoundedPoint(*p, this);
    const ui::Point q = map->convertCoordinateToPoint(a.coordinate(), this);
    return {std::round(q.x), std::round(q.y)};
}

void NVMAnnotationContainerView::adjustAnnotationView(NVMAnnotationView& view) {
    if (view.annotation()) view.setCenter(roundedPointOf(*view.annotation()));
}

void NVMAnnotationContainerView::adjustCalloutOfAnnotation(NVMAnnotationView& view, bool,
                                                           bool fitMapView) {
    auto map = mapView();
    const ui::EdgeInsets padding = map ? map->calloutEdgePadding() : ui::EdgeInsets{};
    const ui::Rect fit = padding.apply(bounds()).inset(5, 5);
    ui::Point anchor = fit.center();
    const bool moving = map && map->isAnimating();
    if (view.annotation() && view.annotation() == selected_) {
        // Laid out at rest, a callout needs nothing more; laid out on the way, it waits for the
        // map to stop, keeping any wish to move the map that a lay-out on the way gave up.
        fitWhenAtRest_ = moving && ((laidOutWhileMoving_ && fitWhenAtRest_) || fitMapView);
        laidOutWhileMoving_ = moving;
    }
    if (map && !moving && view.annotation()) {
        const NVMAnnotation& a = *view.annotation();
        // The map may have stopped in a frame the views were not yet laid out for: measured
        // where its view stood a frame ago, the callout would move the map by that frame's step.
        view.setCenter(roundedPointOf(a));
        anchor = a.mapPoint() ? map->convertMapPointToPoint(*a.mapPoint(), this)
                              : map->convertCoordinateToPoint(a.coordinate(), this);
    }
    view.prepareCalloutViewWithFrame(fit, anchor);
    if (QMCalloutView* callout = view.calloutView())
        QMFitCalloutInContainer(*callout, *this, padding, anchor, *this, fitMapView, &view);
}

std::shared_ptr<NVMAnnotationView> NVMAnnotationContainerView::addAnnotationViewForAnnotation(
    const std::shared_ptr<NVMAnnotation>& a, bool force, bool fromAdd, bool* added) {
    return placeView(a, force, fromAdd, added, nullptr);
}

std::shared_ptr<NVMAnnotationView> NVMAnnotationContainerView::placeView(
    const std::shared_ptr<NVMAnnotation>& a, bool force, bool fromAdd, bool* added,
    const NVMMapRect* near) {
    if (added) *added = false;
    if (!a) return nullptr;
    auto existing = displayedAnnotationViewForAnnotation(a.get());
    const bool pinned = force || a == selected_ || a->isUserLocation();
    // The cheap test first: a model well outside the screen costs no camera conversion.
    if (!pinned && near && !NVMMapRectContainsPoint(*near, mapPointOf(*a))) return existing;
    const ui::Point p = roundedPointOf(*a);
    if (std::isnan(p.x) || std::isnan(p.y)) return nullptr;
    if (!pinned) {
        const ui::Rect b = bounds();
        const double m = kNearMarginPoints;
        const bool inside =
            b.minX() - m < p.x && p.x < b.maxX() + m && b.minY() - m < p.y && p.y < b.maxY() + m;
        if (!inside) return existing;
    }
    std::shared_ptr<NVMAnnotationView> view = existing;
    bool drop = false;
    if (!view) {
        if (auto map = mapView()) view = map->askDelegateForAnnotationView(a);
        auto pin = std::dynamic_pointer_cast<NVMPinAnnotationView>(view);
        drop = fromAdd && pin && pin->animatesDrop;
    }
    if (!view) return nullptr;
    if (view->superview() != this) addSubview(view);
    if (drop) {
        dropView(*view, p);
    } else {
        view->setCenter(p);
    }
    if (added) *added = true;
    return view;
}

// The pin falls from the container's top edge; the map takes no touches until it has landed.
void NVMAnnotationContainerView::dropView(NVMAnnotationView& view, ui::Point p) {
    std::weak_ptr<NVMMapViewInternal> weakMap = mapView_;
    if (auto map = mapView()) map->setUserInteractionEnabled(false);
    view.setCenter({p.x, view.bounds().height / 2});
    NVMAnnotationView* v = &view;
    ui::View::animate(
        kDropSeconds, [v, p] { v->setCenter(p); },
        [weakMap](bool) {
            if (auto map = weakMap.lock()) map->setUserInteractionEnabled(true);
        });
}

void NVMAnnotationContainerView::layoutSubviews() {
    auto map = mapView();
    std::optional<NVMMapRect> near;
    if (map) {
        // One point more than the margin, so rounding never culls a model that would show.
        const double m = kNearMarginPoints + 1;
        near = map->convertRectToMapRect(bounds().inset(-m, -m), this);
    }
    std::shared_ptr<NVMAnnotationView> selectedView, userView;
    const auto models = list_;  // selecting may remove a callout-only model
    for (const auto& a : models) {
        if (!set_.count(a.get())) continue;
        bool added = false;
        auto view = placeView(a, false, false, &added, near ? &*near : nullptr);
        if (!added) {
            if (view) view->removeFromSuperview();
            continue;
        }
        if (a == selected_) {
            QMCalloutView* callout = view->calloutView();
            if (view->canShowCallout && (!callout || !callout->superview()))
                selectAnnotationView(view.get(), false, false);
            selectedView = view;
        }
        if (a->isUserLocation()) userView = view;
    }
    if (userView) bringSubviewToFront(userView.get());
    if (selectedView) bringSubviewToFront(selectedView.get());
}

void NVMAnnotationContainerView::mapDidComeToRest() {
    if (!laidOutWhileMoving_ || isAnimating()) return;
    auto view = displayedAnnotationViewForAnnotation(selected_.get());
    if (!view || !view->canShowCallout || !view->calloutView() || view->isDismissingCallout()) {
        laidOutWhileMoving_ = false;
        return;
    }
    adjustCalloutOfAnnotation(*view, false, fitWhenAtRest_);
}

// What the views ask of the map beneath.

std::shared_ptr<ui::Animation> NVMAnnotationContainerView::calloutDisplayAnimation() const {
    auto map = mapView();
    return map ? map->calloutDisplayAnimation() : nullptr;
}

std::shared_ptr<ui::Animation> NVMAnnotationContainerView::calloutDismissAnimation() const {
    auto map = mapView();
    return map ? map->calloutDismissAnimation() : nullptr;
}

void NVMAnnotationContainerView::setMapGestureEnabled(bool on) {
    if (auto map = mapView()) map->setMapGestureEnabled(on);
}

std::optional<NVMMapPoint> NVMAnnotationContainerView::convertPointToMapPoint(
    ui::Point p, const ui::View* from) {
    auto map = mapView();
    if (!map) return std::nullopt;
    return map->convertPointToMapPoint(p, from);
}

bool NVMAnnotationContainerView::isAnimating() const {
    auto map = mapView();
    return map && map->isAnimating();
}

void NVMAnnotationContainerView::recentreOnContainerPoint(ui::Point point, double seconds) {
    auto map = mapView();
    if (!map) return;
    map->setCenterCoordinateDuration(map->convertPointToMapPoint(point, this), seconds);
}
