// The map view's annotations, callouts and overlays: engine-drawn annotations on the overlay
// layer, platform annotations in the annotation container, and overlay views in draw order.

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "mapsdk/NVMAnnotation.h"
#include "mapsdk/NVMAnnotationContainerView.h"
#include "mapsdk/NVMClusteredAnnotation.h"
#include "mapsdk/NVMClusteredAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMOverlayView.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/QMCalloutAnnotationView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "mapsdk/engine/NQEOverlay.h"
#include "platform/ns/Log.h"
#include "platform/ui/GestureRecognizer.h"

namespace {

constexpr const char* kClusterReuseIdentifier = "NVMClusteredAnnotationReuseIdentifier";
constexpr const char* kCalloutReuseIdentifier = "QMCalloutAnnotationReuseIdentifier";

std::shared_ptr<QMAnnotationView> engineDrawn(const std::shared_ptr<NVMAnnotation>& a) {
    return std::dynamic_pointer_cast<QMAnnotationView>(a);
}

// Translates the events of the callout views the map view makes for engine-drawn annotations,
// and of the user location's view, into the annotation's own messages and the delegate's.
class CalloutRelay : public NVMAnnotationViewDelegate {
  public:
    explicit CalloutRelay(NVMMapViewInternal* map) : map_(map) {}
    void didSelectAnnotationView(NVMAnnotationView& v) override {
        if (isUser(v)) {
            if (auto d = map_->delegate()) d->mapViewDidSelectLocationAnnotation(*map_, v);
        } else if (auto a = engineDrawn(v.annotation())) {
            map_->bringAnnotationToFront(a);
        }
    }
    void didSelectAnnotationCallout(NVMAnnotationView& v) override {
        if (isUser(v)) {
            if (auto d = map_->delegate()) d->mapViewDidSelectLocationAnnotationCallout(*map_, v);
        } else if (auto a = engineDrawn(v.annotation())) {
            a->send(a->annotationCalloutSelectedSelector);
        }
    }
    void annotationViewLeftAccessoryControllTapped(NVMAnnotationView& v, ui::View& c) override {
        if (auto a = engineDrawn(v.annotation()))
            a->send(a->annotationCalloutLeftAccessoryTappedSelector, c);
    }
    void annotationViewRightAccessoryControllTapped(NVMAnnotationView& v, ui::View& c) override {
        if (auto a = engineDrawn(v.annotation()))
            a->send(a->annotationCalloutRightAccessoryTappedSelector, c);
    }
    void didDisplayAnnotationCallout(NVMAnnotationView& v) override {
        if (auto a = engineDrawn(v.annotation())) a->didDisplayCalloutWithAnimation(true);
    }
    void didDisplayAnnotationMergedCallout(NVMAnnotationView& v) override {
        if (auto a = engineDrawn(v.annotation())) a->didShowMergedCalloutWithAnimation(true);
    }
    void didDismissAnnotationCallout(NVMAnnotationView& v) override {
        if (auto a = engineDrawn(v.annotation())) a->didDismissCalloutWithAnimation(true);
    }
    void didDismissAnnotationMergedCallout(NVMAnnotationView& v) override {
        if (auto a = engineDrawn(v.annotation())) a->didDismissMergedCallout();
    }

  private:
    static bool isUser(const NVMAnnotationView& v) {
        return v.annotation() && v.annotation()->isUserLocation();
    }
    NVMMapViewInternal* map_;
};

std::string indexMessage(const char* format, long a, long b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

NVMAnnotationViewDelegate* NVMMapViewInternal::calloutViewDelegate() {
    if (!calloutRelay_) calloutRelay_ = std::make_shared<CalloutRelay>(this);
    return calloutRelay_.get();
}

// Engine-drawn annotations.

void NVMMapViewInternal::attachAnnotationView(const std::shared_ptr<QMAnnotationView>& a,
                                              int order) {
    a->setOrder(order);
    a->setMapView(this);
    internal_->overlayLayer()->addOverPoint(a);
    a->didAddToMapView();
}

void NVMMapViewInternal::addAnnotationView(const std::shared_ptr<QMAnnotationView>& a) {
    if (!a) return;
    attachAnnotationView(a, ++overPointMaxOrder_);
}

void NVMMapViewInternal::insertAnnotationView(const std::shared_ptr<QMAnnotationView>& a) {
    if (!a) return;
    attachAnnotationView(a, --overPointMinOrder_);
}

void NVMMapViewInternal::removeAnnotationView(const std::shared_ptr<QMAnnotationView>& a) {
    if (!a) return;
    if (annotationContainerView_->selectedAnnotation() == a)
        annotationContainerView_->removeAnnotation(a);
    internal_->overlayLayer()->removeOverPoint(a);
    a->setMapView(nullptr);
}

std::optional<std::vector<std::shared_ptr<QMAnnotationView>>>
NVMMapViewInternal::annotationViews() {
    std::vector<std::shared_ptr<QMAnnotationView>> out;
    internal_->overlayLayer()->enumerateOverlayPointsUsingBlock(
        [&](const std::shared_ptr<NQEOverPoint>& p, bool&) {
            if (auto a = std::dynamic_pointer_cast<QMAnnotationView>(p)) out.push_back(a);
        });
    if (out.empty()) return std::nullopt;
    return out;
}

void NVMMapViewInternal::bringAnnotationToFront(const std::shared_ptr<NVMAnnotation>& a) {
    if (auto e = engineDrawn(a))
        e->setOrder(++overPointMaxOrder_);
    else
        annotationContainerView_->bringAnnotationToFront(a);
}

void NVMMapViewInternal::selectAnnotationView(const std::shared_ptr<QMAnnotationView>& a) {
    if (!a) return;
    dismissCallout();
    if (!a->enabled) return;
    a->send(a->annotationSelectedSelector);
    if (a->canShowCallout) annotationContainerView_->addAnnotation(a, true);
}

void NVMMapViewInternal::deselectAnnotationView(const std::shared_ptr<QMAnnotationView>& a) {
    if (!a) return;
    if (a->enabled) a->send(a->annotationDeselectedSelector);
    if (annotationContainerView_->selectedAnnotation() == a)
        annotationContainerView_->removeAnnotation(a);
}

// Tap on engine-drawn annotations, in the overlay layer's hit order.
void NVMMapViewInternal::overPoint(const std::vector<std::shared_ptr<NQEOverPoint>>& points,
                                   NQEMapPoint) {
    if (!canTapOnAnnotations) return;
    std::vector<std::shared_ptr<QMAnnotationView>> hit;
    for (const auto& p : points)
        if (auto a = std::dynamic_pointer_cast<QMAnnotationView>(p)) hit.push_back(a);
    if (hit.empty()) return;
    if (hit.size() == 1 || !hit.back()->canMergeCallout) {
        selectAnnotationView(hit.back());
        return;
    }
    std::vector<std::shared_ptr<QMAnnotationView>> merge;
    for (const auto& a : hit)
        if (a->canMergeCallout) merge.push_back(a);
    if (auto d = delegate())
        if (auto answer = d->mapViewWillShowMergedCalloutWithAnnotations(*this, merge))
            merge = std::move(*answer);
    std::erase(merge, nullptr);
    if (merge.size() == 1)
        selectAnnotationView(merge.front());
    else if (merge.size() > 1)
        displayMergedAnnotationWithAnnotations(merge, true);
}

// Platform annotations.

void NVMMapViewInternal::layoutAnnotationsForCamera() {
    // The platform views follow the map.
    if (annotationContainerView_ && annotationContainerView_->annotationCount() > 0)
        annotationContainerView_->setNeedsLayout();
}

void NVMMapViewInternal::addAnnotation(const std::shared_ptr<NVMAnnotation>& a) {
    if (engineDrawn(a)) {
        ns::Log::error(
            "WARN: You should not call -[addAnnotation:] with QMAnnotationView, do you mean "
            "-[addAnnotationView:]?");
        return;
    }
    annotationContainerView_->addAnnotation(a);
}

void NVMMapViewInternal::addAnnotations(const std::vector<std::shared_ptr<NVMAnnotation>>& list) {
    annotationContainerView_->addAnnotations(list);
}

void NVMMapViewInternal::insertAnnotation(const std::shared_ptr<NVMAnnotation>& a) {
    annotationContainerView_->insertAnnotation(a);
}

void NVMMapViewInternal::insertAnnotations(
    const std::vector<std::shared_ptr<NVMAnnotation>>& list) {
    annotationContainerView_->insertAnnotations(list);
}

void NVMMapViewInternal::removeAnnotation(const std::shared_ptr<NVMAnnotation>& a) {
    annotationContainerView_->removeAnnotation(a);
}

std::vector<std::shared_ptr<NVMAnnotation>> NVMMapViewInternal::annotations() const {
    return annotationContainerView_->annotations();
}

void NVMMapViewInternal::selectAnnotation(const std::shared_ptr<NVMAnnotation>& a, bool animated) {
    annotationContainerView_->selectAnnotation(a, animated);
}

void NVMMapViewInternal::deselectAnnotation(const std::shared_ptr<NVMAnnotation>& a,
                                            bool animated) {
    annotationContainerView_->deselectAnnotation(a, animated);
}

std::shared_ptr<NVMAnnotationView> NVMMapViewInternal::dequeueReusableAnnotationViewWithIdentifier(
    const std::string& identifier) {
    return annotationContainerView_->dequeueReusableAnnotationViewWithIdentifier(identifier);
}

std::shared_ptr<NVMAnnotationView> NVMMapViewInternal::viewForAnnotation(
    const std::shared_ptr<NVMAnnotation>& a) {
    if (a && a == std::static_pointer_cast<NVMAnnotation>(userLocation_)) return userLocationView();
    return annotationContainerView_->displayedAnnotationViewForAnnotation(a.get());
}

std::shared_ptr<NVMAnnotation> NVMMapViewInternal::calloutShownAnnotation() const {
    return annotationContainerView_->selectedAnnotation();
}

void NVMMapViewInternal::dismissCallout() {
    deselectAnnotation(calloutShownAnnotation(), true);
}

void NVMMapViewInternal::selectUserLocationAnnotationView() {
    if (!userLocation_) return;
    const std::shared_ptr<NVMAnnotation> user = userLocation_;
    annotationContainerView_->addAnnotation(user);
    annotationContainerView_->selectAnnotation(user, true);
}

void NVMMapViewInternal::displayMergedAnnotationWithAnnotations(
    const std::vector<std::shared_ptr<QMAnnotationView>>& list, bool) {
    auto group = std::make_shared<NVMClusteredAnnotation>(
        std::vector<std::shared_ptr<NVMAnnotation>>(list.begin(), list.end()));
    annotationContainerView_->addAnnotation(group);
    annotationContainerView_->selectAnnotation(group, true);
}

std::shared_ptr<NVMAnnotationView> NVMMapViewInternal::askDelegateForAnnotationView(
    const std::shared_ptr<NVMAnnotation>& a) {
    if (!a) return nullptr;
    if (a == std::static_pointer_cast<NVMAnnotation>(userLocation_)) return userLocationView();
    if (auto group = std::dynamic_pointer_cast<NVMClusteredAnnotation>(a)) {
        if (auto v = dequeueReusableAnnotationViewWithIdentifier(kClusterReuseIdentifier)) {
            v->setAnnotation(group);
            return v;
        }
        return NVMClusteredAnnotationView::initWithAnnotation(group, kClusterReuseIdentifier);
    }
    auto e = engineDrawn(a);
    if (!e) {
        auto d = delegate();
        auto v = d ? d->mapViewViewForAnnotation(*this, a) : nullptr;
        if (v && v->annotation() != a) {
            // Entered under the wrong model, the view would be placed and recycled for it.
            ns::Log::error(
                "'annotation' of NVMAnnotationView returned by mapView:viewForAnnotation: should "
                "be the same as the argument 'annotation'");
            return nullptr;
        }
        return v;
    }
    auto v = dequeueReusableAnnotationViewWithIdentifier(kCalloutReuseIdentifier);
    if (v)
        v->setAnnotation(a);
    else if (calloutViewFactory_)
        v = calloutViewFactory_(a, kCalloutReuseIdentifier);
    else
        v = std::make_shared<QMCalloutAnnotationView>(a, kCalloutReuseIdentifier);
    if (!v) return nullptr;
    v->setDelegate(calloutViewDelegate());
    const ui::Point anchor = e->anchor();
    v->calloutOffset = {e->calloutOffset.x + e->size().width / 2 - anchor.x,
                        e->calloutOffset.y - anchor.y};
    v->setLeftCalloutAccessoryView(e->leftCalloutAccessoryView());
    v->setRightCalloutAccessoryView(e->rightCalloutAccessoryView());
    v->setCalloutTitleLabel(e->calloutTitleLabel());
    v->setCalloutSubtitleLabel(e->calloutSubtitleLabel());
    return v;
}

// Long press.

void NVMMapViewInternal::setUpLongPress() {
    std::weak_ptr<bool> alive = alive_;
    longPress_ =
        std::make_shared<ui::LongPressGestureRecognizer>([this, alive](ui::GestureRecognizer& r) {
            if (alive.lock()) longPressGestureRecognized(r);
        });
    longPress_->minimumPressDuration = 0.5;
    longPress_->allowableMovement = 5;
    installLongPressDelegate();
    addGestureRecognizer(longPress_);
}

void NVMMapViewInternal::longPressGestureRecognized(ui::GestureRecognizer& r) {
    NVMAnnotationContainerView& container = *annotationContainerView_;
    const ui::Point inContainer = r.locationIn(&container);
    auto dragging = draggingAnnotation_.lock();
    switch (r.state()) {
        case ui::GestureState::kPossible:
            if (dragging) dragging->setDragState(0);
            [[fallthrough]];
        case ui::GestureState::kBegan: {
            // A press on the open callout is the callout's, not a drag.
            if (auto shown = viewForAnnotation(calloutShownAnnotation())) {
                QMCalloutView* callout = shown->calloutView();
                if (callout && callout->frame().contains(r.locationIn(shown.get()))) {
                    r.setEnabled(false);  // cancels the press, which enables it again
                    return;
                }
            }
            draggingAnnotation_.reset();
            for (const auto& sub : container.subviews()) {
                auto view = std::dynamic_pointer_cast<NVMAnnotationView>(sub);
                if (!view || !view->isUserInteractionEnabled() || !view->draggable ||
                    !view->frame().contains(inContainer))
                    continue;
                container.bringSubviewToFront(view.get());
                view->setDragState(1, true);
                draggingAnnotation_ = view;
                internal_->setEnableScroll(false);
                return;
            }
            fireDelegateWithType(kQMMapTapTypeLongPress,
                                 convertPointToMapPoint(r.locationIn(this), this));
            return;
        }
        case ui::GestureState::kChanged:
            if (dragging && dragging->dragState() == 2 && dragging->annotation()) {
                dragging->annotation()->setCoordinate(
                    NVMCoordinateForMapPoint(convertPointToMapPoint(inContainer, &container)));
                dragging->setDragState(2, true);
            }
            return;
        case ui::GestureState::kEnded:
        case ui::GestureState::kCancelled:
        case ui::GestureState::kFailed:
            if (dragging)
                dragging->setDragState(r.state() == ui::GestureState::kEnded ? 4 : 3, true);
            draggingAnnotation_.reset();
            internal_->setEnableScroll(true);
            if (r.state() != ui::GestureState::kEnded) r.setEnabled(true);
            return;
    }
}

// Callout settings.

void NVMMapViewInternal::setAnnotationViewCalloutClass(CalloutViewFactory factory) {
    calloutViewFactory_ = std::move(factory);
}

void NVMMapViewInternal::setCalloutDisplayAnimation(std::shared_ptr<ui::Animation> a) {
    calloutDisplay_ = std::move(a);
}

void NVMMapViewInternal::setCalloutDismissAnimation(std::shared_ptr<ui::Animation> a) {
    calloutDismiss_ = std::move(a);
}

std::shared_ptr<ui::Animation> NVMMapViewInternal::defaultCalloutDisplayAnimation() {
    if (!defaultCalloutDisplay_) defaultCalloutDisplay_ = NVMDefaultCalloutDisplayAnimation();
    return defaultCalloutDisplay_;
}

// Overlays.

void NVMMapViewInternal::addNativeOverlay(const std::shared_ptr<NVMOverlayView>& view, int order) {
    overlayMaxOrder_ = std::max(overlayMaxOrder_, order);
    view->nativeOverlay()->setOrder(order);
    internal_->overlayLayer()->addOverlay(view->nativeOverlay());
    overlayViews_.push_back(view);
}

void NVMMapViewInternal::addOverlay(const std::shared_ptr<NVMOverlay>& overlay) {
    addOverlay(overlay, overlayMaxOrder_ + 1);
}

void NVMMapViewInternal::addOverlay(const std::shared_ptr<NVMOverlay>& overlay, int order) {
    auto d = delegate();
    if (!overlay || !d) return;
    auto view = d->mapViewViewForOverlay(*this, overlay);
    if (view && !view->nativeOverlay()->attached()) addNativeOverlay(view, order);
}

void NVMMapViewInternal::addOverlays(const std::vector<std::shared_ptr<NVMOverlay>>& list) {
    for (const auto& o : list) addOverlay(o);
}

void NVMMapViewInternal::removeOverlays(const std::vector<std::shared_ptr<NVMOverlay>>& list) {
    for (const auto& o : list) removeOverlay(o);
}

void NVMMapViewInternal::addOverlayView(const std::shared_ptr<NVMOverlayView>& view) {
    if (!view || view->nativeOverlay()->attached()) return;
    addNativeOverlay(view, overlayMaxOrder_ + 1);
}

void NVMMapViewInternal::removeOverlayView(const std::shared_ptr<NVMOverlayView>& view) {
    if (!view || !view->nativeOverlay()->attached()) return;
    internal_->overlayLayer()->removeOverlay(view->nativeOverlay());
    std::erase(overlayViews_, view);
}

void NVMMapViewInternal::removeOverlay(const std::shared_ptr<NVMOverlay>& overlay) {
    removeOverlayView(viewForOverlay(overlay));
}

std::shared_ptr<NVMOverlayView> NVMMapViewInternal::viewForOverlay(
    const std::shared_ptr<NVMOverlay>& overlay) {
    if (!overlay) return nullptr;
    for (const auto& native : nativeOverlaysWithOrder(false)) {
        auto* bridge = dynamic_cast<NVMOverlayInternal*>(native.get());
        NVMOverlayView* view = bridge ? bridge->overlayView() : nullptr;
        if (view && view->overlay() == overlay)
            return std::static_pointer_cast<NVMOverlayView>(view->shared_from_this());
    }
    return nullptr;
}

std::vector<std::shared_ptr<NQEOverlay>> NVMMapViewInternal::nativeOverlaysWithOrder(bool sorted) {
    std::vector<std::shared_ptr<NQEOverlay>> out;
    internal_->overlayLayer()->enumerateOverlaysUsingBlock(
        [&](const std::shared_ptr<NQEOverlay>& o, bool&) { out.push_back(o); });
    if (sorted)
        std::stable_sort(out.begin(), out.end(),
                         [](const auto& a, const auto& b) { return a->order() < b->order(); });
    return out;
}

std::vector<std::shared_ptr<NVMOverlay>> NVMMapViewInternal::overlays() {
    std::vector<std::shared_ptr<NVMOverlay>> out;
    for (const auto& native : nativeOverlaysWithOrder(true)) {
        auto* bridge = dynamic_cast<NVMOverlayInternal*>(native.get());
        NVMOverlayView* view = bridge ? bridge->overlayView() : nullptr;
        if (view && view->overlay()) out.push_back(view->overlay());
    }
    return out;
}

// Index `count` puts the overlay above all others, so inserting above the topmost and below the
// lowest, and into an empty map, are all in range; the overlays from the index up move one
// order higher, so no two overlays share an order.
void NVMMapViewInternal::insertOverlayAtIndex(const std::shared_ptr<NVMOverlay>& overlay,
                                              size_t index) {
    const auto sorted = nativeOverlaysWithOrder(true);
    if (index > sorted.size())
        throw std::invalid_argument(indexMessage("index(%ld) out of range", long(index)));
    auto d = delegate();
    auto view = overlay && d ? d->mapViewViewForOverlay(*this, overlay) : nullptr;
    if (!view || view->nativeOverlay()->attached()) return;
    if (index == sorted.size()) {
        addNativeOverlay(view, overlayMaxOrder_ + 1);
        return;
    }
    const int order = sorted[index]->order();
    for (size_t i = index; i < sorted.size(); ++i) {
        const int raised = sorted[i]->order() + 1;
        sorted[i]->setOrder(raised);
        overlayMaxOrder_ = std::max(overlayMaxOrder_, raised);
    }
    addNativeOverlay(view, order);
}

void NVMMapViewInternal::exchangeOverlayAtIndex(size_t i, size_t j) {
    const auto sorted = nativeOverlaysWithOrder(true);
    if (i >= sorted.size() || j >= sorted.size())
        throw std::invalid_argument(indexMessage("index(%ld, %ld) out of range", long(i), long(j)));
    const int a = sorted[i]->order(), b = sorted[j]->order();
    sorted[i]->setOrder(b);
    sorted[j]->setOrder(a);
}

void NVMMapViewInternal::insertOverlayAboveOverlay(const std::shared_ptr<NVMOverlay>& overlay,
                                                   const std::shared_ptr<NVMOverlay>& sibling) {
    auto view = viewForOverlay(sibling);
    if (!view) return;
    const auto sorted = nativeOverlaysWithOrder(true);
    const auto at = std::find(sorted.begin(), sorted.end(), view->nativeOverlay());
    insertOverlayAtIndex(overlay, size_t(at - sorted.begin()) + 1);
}

void NVMMapViewInternal::insertOverlayBelowOverlay(const std::shared_ptr<NVMOverlay>& overlay,
                                                   const std::shared_ptr<NVMOverlay>& sibling) {
    auto view = viewForOverlay(sibling);
    if (!view) return;
    const auto sorted = nativeOverlaysWithOrder(true);
    const auto at = std::find(sorted.begin(), sorted.end(), view->nativeOverlay());
    insertOverlayAtIndex(overlay, size_t(at - sorted.begin()));
}
