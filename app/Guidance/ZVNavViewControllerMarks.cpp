// What guidance draws on the map besides the route line: the speed camera ahead, the turn arrow
// at the next navi point and the start and destination pins.
#include "Common/Log/WebLogger.h"
#include "Common/Model/Coord.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Guidance/QMSpeedLimitCamera.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "app/Route/ZVAnnotationView.h"
#include "app/Search/ZVPoi.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMAnnotationView.h"
#include "platform/gfx/Image.h"
#include "platform/ns/UserDefaults.h"

void ZVNavViewController::drawCameraOnMap(ZVNaviInfo::Point at, int limit) {
    if (!ns::UserDefaults::standard().boolean(kShowCameraKey)) return;
    clearCameraOnMap();
    auto map = mapView();
    if (limit != 0) {
        auto camera = std::make_shared<QMSpeedLimitCameraAnnotation>();
        camera->setCoordinate(NVMCoordinateForMapPoint({at.x, at.y}));
        camera->limitedSpeed = limit;
        if (map) map->addAnnotation(camera);
        drawnCameraPointFeatures_.push_back({nullptr, camera});
    } else {
        auto camera = std::make_shared<QMAnnotationView>(NQEMapPoint{at.x, at.y}, "");
        camera->setImage(gfx::Image::named("navi_camera"));
        camera->canShowCallout = false;
        camera->setCenterOffset({22, -22});
        camera->tag = kCameraMarkTag;
        if (map) map->addAnnotationView(camera);
        drawnCameraPointFeatures_.push_back({camera, nullptr});
    }
    cameraMark_ = at;
}

void ZVNavViewController::clearCameraOnMap() {
    auto map = mapView();
    for (const auto& mark : drawnCameraPointFeatures_) {
        if (!map) break;
        if (mark.view) map->removeAnnotationView(mark.view);
        if (mark.point) map->removeAnnotation(mark.point);
    }
    drawnCameraPointFeatures_.clear();
    cameraMark_.reset();
}

std::shared_ptr<NVMAnnotationView> ZVNavViewController::mapViewViewForAnnotation(
    NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& annotation) {
    if (!std::dynamic_pointer_cast<QMSpeedLimitCameraAnnotation>(annotation)) return nullptr;
    auto view = map.dequeueReusableAnnotationViewWithIdentifier(
        QMSpeedLimitCameraAnnotationView::kReuseIdentifier);
    if (view) {
        view->setAnnotation(annotation);
    } else {
        view = std::make_shared<QMSpeedLimitCameraAnnotationView>(
            annotation, QMSpeedLimitCameraAnnotationView::kReuseIdentifier);
    }
    view->setNeedsLayout();
    return view;
}

void ZVNavViewController::drawNaviArrowOnMapWithIndexNaviPointInRoad(int index, bool) {
    clearDirectOnMap();
    if (driveRouteOverlayView && index >= 0) {
        driveRouteOverlayView->setMapView(mapView());
        driveRouteOverlayView->setDirectionCornerIndexes(
            std::vector<uint32_t>{static_cast<uint32_t>(index)});
    }
    turnArrowIndex_ = index;
}

void ZVNavViewController::clearDirectOnMap() {
    if (driveRouteOverlayView) driveRouteOverlayView->setDirectionCornerIndexes(std::nullopt);
    turnArrowIndex_.reset();
}

bool ZVNavViewController::isHomeOrWork(const ZVPlace& place) {
    if (!place) return false;
    if (std::dynamic_pointer_cast<ZVFavouriteMyPlace>(place)) return true;
    auto poi = std::dynamic_pointer_cast<ZVPoi>(place);
    if (!poi || !poi->coordinate()) return false;
    auto& favourites = ZVFavouritesManager::sharedInstance();
    for (const auto& f : {favourites.homeFavourite(), favourites.companyFavourite()}) {
        if (!f) continue;
        const CoordPtr c = favourite::coordinate(*f);
        if (c && *c == *poi->coordinate()) return true;
    }
    return false;
}

namespace {

std::shared_ptr<QMAnnotationView> pin(const Coord& at, const char* image, const std::string& title,
                                      const ZVPlace& place, QMAnnotationViewDelegate* delegate) {
    // The application's bubble, whose callout keeps the share picture at its top right.
    auto view = std::make_shared<ZVAnnotationView>(at.mapPoint(), "");
    view->setTopImage(gfx::Image::named("route_share.png"));
    view->setTopImageHighlighted(gfx::Image::named("route_share_h.png"));
    view->setImage(gfx::Image::named(image));
    view->setTitle(title);
    view->canShowCallout = true;
    view->setCenterOffset({4, -13});
    if (place) view->data = place;
    view->setDelegate(delegate);
    return view;
}

// Only a place that came from the favourites (one of their own payloads) is saved or removed
// from a pin; a searched place is left as it is.
std::shared_ptr<ZVFavourite> favouriteRecordOf(const ZVPlace& place) {
    if (auto p = std::dynamic_pointer_cast<ZVFavouritePoi>(place)) return p->favourite();
    if (auto p = std::dynamic_pointer_cast<ZVFavouriteMarker>(place)) return p->favourite();
    if (auto p = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(place)) return p->favourite();
    return nullptr;
}

}  // namespace

void ZVNavViewController::drawWayPoints() {
    if (!routeInfo) return;
    auto map = mapView();
    originPointView = routeInfo->startCoord ? pin(*routeInfo->startCoord, "start_point.png",
                                                  routeInfo->start, startPoi, this)
                                            : nullptr;
    destPointView = routeInfo->endCoord
                        ? pin(*routeInfo->endCoord, "end_point.png", routeInfo->end, destPoi, this)
                        : nullptr;
    // Home and work are favourites already: their pin offers no favourite button.
    destinationTakesFavouriteButton_ = mapNavType() != 0 && !isHomeOrWork(destPoi);
    const auto& addButtons = ZVNavEnvironment::current().addCollectionAndNavButtons;
    if (destPointView && mapNavType() != 0 && addButtons) {
        addButtons(*destPointView);
        if (!destinationTakesFavouriteButton_) destPointView->setLeftCalloutAccessoryView(nullptr);
    }
    if (map) {
        if (originPointView) map->addAnnotationView(originPointView);
        if (destPointView) map->addAnnotationView(destPointView);
    }
}

void ZVNavViewController::annotationViewLeftAccessoryControllTapped(QMAnnotationView& view,
                                                                    ui::View&) {
    const auto* place = std::any_cast<ZVPlace>(&view.data);
    auto favourite = place ? favouriteRecordOf(*place) : nullptr;
    if (!favourite) return;
    auto& manager = ZVFavouritesManager::sharedInstance();
    if (manager.isFavourite(*favourite)) {
        if (!manager.cancelFavourite(*favourite)) return;
        ZVToastView::showToast("取消收藏", kFavouriteToastSeconds, {0, 0});
        WebLogger::ZuvoLogger().sendFavouriteLogWithEvent(501, 1, 0, 5);
    } else {
        ZVToastView::showToast(
            manager.addFavourite(*favourite) ? "收藏成功" : kFavouriteNotSavedText,
            kFavouriteToastSeconds, {0, 0});
    }
}
