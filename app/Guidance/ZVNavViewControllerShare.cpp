// Sharing from the guidance screen: the share button of a pin's callout slides up the share
// panel of the pin's place, one panel at a time; a single tap on the map takes it away, and
// the route share panel with it.
#include <any>

#include "Common/Model/Poi.h"
#include "Common/Model/QMMarkedPlace.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Queries/PoiFeature.h"
#include "app/Search/ZVPoi.h"
#include "app/Share/ZVRouteShare.h"
#include "app/Share/ZVSharedView.h"
#include "geo/MapGeometry.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMAnnotationView.h"

namespace {

// The place behind a pin as the share panel reads places: the place as its own class. A
// favourite's payload shares as its favourite record, as the favourites screen shares it.
std::any shareablePlace(const std::any& data) {
    const auto* place = std::any_cast<ZVPlace>(&data);
    if (!place || !*place) return {};
    if (auto p = std::dynamic_pointer_cast<ZVPoi>(*place)) return p;
    if (auto p = std::dynamic_pointer_cast<PoiFeature>(*place)) return p;
    if (auto p = std::dynamic_pointer_cast<QueryRecommendDetail>(*place)) return p;
    if (auto p = std::dynamic_pointer_cast<QMMarkedPlace>(*place)) return p;
    if (auto p = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(*place)) return p;
    if (auto p = std::dynamic_pointer_cast<ZVFavouritePoi>(*place)) return p->favourite();
    if (auto p = std::dynamic_pointer_cast<ZVFavouriteMarker>(*place)) return p->favourite();
    return {};
}

}  // namespace

ZVShareViewController& ZVNavViewController::shareViewController() {
    if (!shareViewController_) shareViewController_ = std::make_shared<ZVShareViewController>();
    return *shareViewController_;
}

std::shared_ptr<ZVSharedView> ZVNavViewController::createShareViewForPin(
    const std::shared_ptr<QMAnnotationView>& pin) {
    std::weak_ptr<ui::ViewController> screen = weak_from_this();
    const std::any place = shareablePlace(pin->data);
    std::shared_ptr<ZVSharedView> panel;
    if (place.has_value()) {
        panel = ZVSharedView::initWithPoi(place, screen);
    } else {
        // A pin without a place of its own still has its name and position.
        const NVMCoordinate at = NVMCoordinateForMapPoint(pin->mapPoint().value_or(NVMMapPoint{}));
        panel = ZVSharedView::initWithAnnotation(pin->title(), pin->subtitle(), at, screen);
    }
    return panel;
}

void ZVNavViewController::scrollUpSharePanel(const std::shared_ptr<QMAnnotationView>& pin) {
    if (!view()) return;
    sharedView_ = createShareViewForPin(pin);
    sharePanelPin_ = pin;
    std::weak_ptr<NVMMapViewInternal> map = mapView();
    // While the panel shows, a tap on the map is for the panel, not for the callout.
    sharedView_->scrollUpToView(*view(), [map] {
        if (auto m = map.lock()) m->dismissCalloutAfterTap = false;
    });
}

void ZVNavViewController::didSelectAnnotationCallout(QMAnnotationView& view) {
    std::shared_ptr<QMAnnotationView> pin;
    for (const auto& p : {originPointView, destPointView})
        if (p.get() == &view) pin = p;
    if (!pin || !this->view()) return;
    if (sharedView_ && sharePanelPin_ == pin) return;
    std::weak_ptr<ZVNavViewController> self =
        std::static_pointer_cast<ZVNavViewController>(shared_from_this());
    const auto open = [self, pin] {
        if (auto s = self.lock()) s->scrollUpSharePanel(pin);
    };
    if (sharedView_) {
        auto old = sharedView_;
        old->scrollDownFromView(*this->view(), [self, old, open] {
            auto s = self.lock();
            if (!s) return;
            if (s->sharedView_ == old) s->sharedView_.reset();
            if (auto m = s->mapView()) m->dismissCalloutAfterTap = true;
            open();
        });
    } else if (shareViewController_ && shareViewController_->isShown()) {
        shareViewController_->removeShareViewAnimated(true, open);
    } else {
        open();
    }
}

bool ZVNavViewController::takeDownPanel() {
    const bool up = (sharedView_ && sharedView_->isOnScreen()) ||
                    (shareViewController_ && shareViewController_->shareRouteView());
    if (up) dropSharePanels();
    return up;
}

void ZVNavViewController::dropSharePanels() {
    if (shareViewController_ && shareViewController_->shareRouteView())
        shareViewController_->removeShareViewAnimated(true, {});
    if (!sharedView_ || !view()) return;
    auto old = sharedView_;
    std::weak_ptr<ZVNavViewController> self =
        std::static_pointer_cast<ZVNavViewController>(shared_from_this());
    old->scrollDownFromView(*view(), [self, old] {
        auto s = self.lock();
        if (!s || s->sharedView_ != old) return;
        s->sharedView_.reset();
        s->sharePanelPin_.reset();
        if (auto m = s->mapView()) m->dismissCalloutAfterTap = true;
    });
}
