// The route screen's platform views: map labels tapped on the map ("mappoicallout"), speed
// cameras ("speedlimit") and the user's own position ("我的位置"), with their stars, share
// panels and routes; and the enlarged accessory areas of every callout of the screen.
#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/WebLogger.h"
#include "Common/Model/QMMarkedPlace.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRenameView.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Guidance/QMSpeedLimitCamera.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Share/ZVSharedView.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapPoiAnnotation.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Bundle.h"

namespace {

constexpr double kStarToastSeconds = 1.5;

bool isUser(const NVMAnnotationView& view) {
    return view.annotation() && view.annotation()->isUserLocation();
}

// The events of the platform views the route screen makes or borrows, to the route screen
// that made them last. One for the process: a view may outlive its screen on the map or in
// the map's reuse queue, and then speaks to nobody.
ZVPlatformViewRelay& sharedRelay() {
    static ZVPlatformViewRelay relay;
    return relay;
}

}  // namespace

NVMAnnotationViewDelegate* ZVRouteViewController::platformViewRelay() {
    auto& relay = sharedRelay();
    relay.setScreen(self());
    return &relay;
}

// While the screen shows, the user's position's view tells the screen of its star and route
// buttons as well; the map's own relay takes it back when the screen goes.
void ZVRouteViewController::adoptUserLocationView(bool adopt) {
    if (!mapView_) return;
    if (adopt)
        userLocationLoan_.take(*mapView_, platformViewRelay());
    else
        userLocationLoan_.giveBack(*mapView_, &sharedRelay());
}

std::shared_ptr<NVMAnnotationView> ZVRouteViewController::platformViewForAnnotation(
    NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& annotation) {
    std::shared_ptr<NVMAnnotationView> v;
    if (std::dynamic_pointer_cast<QMSpeedLimitCameraAnnotation>(annotation)) {
        v = map.dequeueReusableAnnotationViewWithIdentifier(
            QMSpeedLimitCameraAnnotationView::kReuseIdentifier);
        if (v)
            v->setAnnotation(annotation);
        else
            v = std::make_shared<QMSpeedLimitCameraAnnotationView>(
                annotation, QMSpeedLimitCameraAnnotationView::kReuseIdentifier);
    } else if (std::dynamic_pointer_cast<NVMSimpleAnnotation>(annotation)) {
        v = NVMAnnotationViewExtentions::placeCalloutView(map, annotation);
    } else {
        return nullptr;
    }
    v->setDelegate(platformViewRelay());
    return v;
}

// The place of the user's position: where the application found the user to be, else the
// marked place the callout names "我的位置".
ZVRouteViewController::Place ZVRouteViewController::userPlace() const {
    const auto& env = ZVRouteScreenEnvironment::current();
    if (env.userPoiInfo)
        if (auto poi = env.userPoiInfo()) return poi;
    return userLocationPlace_;
}

std::shared_ptr<ZVFavourite> ZVRouteViewController::userFavourite() const {
    const Place place = userPlace();
    return place ? favouriteOf(place) : nullptr;
}

void ZVRouteViewController::mapViewDidSelectLocationAnnotation(NVMMapViewInternal&,
                                                               NVMAnnotationView& view) {
    didSelectPlatformView(view);
}

void ZVRouteViewController::mapViewDidSelectLocationAnnotationCallout(NVMMapViewInternal&,
                                                                      NVMAnnotationView& view) {
    didSelectPlatformCallout(view);
}

void ZVRouteViewController::noteUserLocationPlace() {
    if (!mapView_ || !mapView_->userLocation()) return;
    const NVMMapPoint p = mapView_->userLocation()->locationMapPoint();
    auto place = std::make_shared<QMMarkedPlace>();
    place->currentLocation = true;
    place->setCaption(std::string(ZVPoi::kMyPositionName));
    place->coordinate = std::make_shared<Coord>(p.x, p.y);
    userLocationPlace_ = place;
}

void ZVRouteViewController::didSelectPlatformView(NVMAnnotationView& view) {
    restartTimers();
    auto& logger = WebLogger::ZuvoLogger();
    auto* star = dynamic_cast<ZVCollectView*>(view.leftCalloutAccessoryView().get());
    auto& manager = ZVFavouritesManager::sharedInstance();
    if (isUser(view)) {
        logger.sendLogWithParamsAndKeys({"13", "action", "301", "event"});
        noteUserLocationPlace();
        const auto f = userFavourite();
        if (star) star->setFavored(f && manager.isFavourite(*f), false);
        return;
    }
    // A tapped label has no place of its own: its star says whether its spot is saved.
    logger.sendLogWithParamsAndKeys({"5", "action", "4", "for", "301", "event"});
    if (star && view.annotation()) {
        const NVMMapPoint p = NVMMapPointForCoordinate(view.annotation()->coordinate());
        const Coord at(p.x, p.y);
        star->setFavored(manager.isFavouriteWithCoordinate(&at), false);
    }
}

void ZVRouteViewController::didSelectPlatformCallout(NVMAnnotationView& view) {
    restartTimers();
    auto annotation = view.annotation();
    if (!annotation) return;
    if (!isUser(view) &&
        NVMAnnotationViewExtentions::reselectFromMergedCallout(mapView_, annotation))
        return;
    auto& logger = WebLogger::ZuvoLogger();
    logger.addParam("1", "state");
    logger.addParam("0", "type");
    logger.addParam("0", "by");
    const bool user = isUser(view);
    if (user) {
        noteUserLocationPlace();
        logger.sendShareLogWithEventDetail(2401, 0, 0, 0, 5);
    }
    NVMAnnotationViewExtentions::setHighlighted(view, false);
    auto owner = std::static_pointer_cast<NVMAnnotationView>(view.shared_from_this());
    std::weak_ptr<ZVRouteViewController> weak = self();
    std::weak_ptr<NVMAnnotationView> weakOwner = owner;
    presentSharePanel(owner, [weak, user, annotation, weakOwner]() {
        auto s = weak.lock();
        std::shared_ptr<ZVSharedView> panel;
        if (!s) return panel;
        std::weak_ptr<ui::ViewController> screen = s->self();
        panel = user ? ZVSharedView::initWithlocationAndViewController(screen)
                     : ZVSharedView::initWithAnnotation(annotation->title(), annotation->subtitle(),
                                                        annotation->coordinate(), screen);
        panel->setView(weakOwner.lock());
        return panel;
    });
}

// A saved spot is taken away on a background queue and the user told once it is gone; a new
// one is named first.
void ZVRouteViewController::platformStarTapped(NVMAnnotationView& view, ui::View& accessory) {
    restartTimers();
    auto* star = dynamic_cast<ZVCollectView*>(&accessory);
    auto& manager = ZVFavouritesManager::sharedInstance();
    if (isUser(view)) {
        noteUserLocationPlace();
        auto f = userFavourite();
        if (!f) return;
        if (manager.isFavourite(*f)) {
            if (!manager.cancelFavourite(*f)) return;
            ZVToastView::showToast("取消收藏", kStarToastSeconds, {0, 0});
            if (star) {
                star->setFavored(false);
                star->changeToWhiteAnimate(true, {});
            }
            return;
        }
        WebLogger::ZuvoLogger().sendFavouriteLogWithEventSource(501, 0, 0, 0);
        return openRenameViewForStar(f, star);
    }
    if (!view.annotation()) return;
    const NVMMapPoint p = NVMMapPointForCoordinate(view.annotation()->coordinate());
    const Coord coord(p.x, p.y);
    if (star && star->isFavored()) {
        star->setFavored(false);
        NVMAnnotationViewExtentions::cancelFavouriteAtCoordinate(
            std::static_pointer_cast<NVMAnnotationView>(view.shared_from_this()), coord);
        return;
    }
    auto payload = std::make_shared<ZVFavouritePoi>();
    payload->dataId = QMGenerateUUID();
    payload->caption = view.annotation()->title().value_or("");
    payload->address = view.annotation()->subtitle().value_or("");
    payload->longitude = coord.x();
    payload->latitude = coord.y();
    openRenameViewForStar(payload->favourite(), star);
}

void ZVRouteViewController::openRenameViewForStar(const std::shared_ptr<ZVFavourite>& favourite,
                                                  ZVCollectView* star) {
    if (!favourite) return;
    renamingPin_.reset();
    renamingStar_.reset();
    if (star) renamingStar_ = std::static_pointer_cast<ZVCollectView>(star->shared_from_this());
    renameView_ = std::make_shared<ZVFavouriteRenameView>(favourite, "地点命名");
    renameView_->setDelegate(self());
    renameView_->show();
}

void ZVRouteViewController::platformRouteTapped(NVMAnnotationView& view) {
    restartTimers();
    isRoutingOriginCurrentLocation_ = true;
    auto annotation = view.annotation();
    if (!annotation) return;
    logRouteTo(false, false, false, false, false, false);
    if (!routingAllowed()) return;
    endLongPressWait(std::nullopt);
    auto poi = std::make_shared<ZVPoi>();
    const std::string title = annotation->title().value_or("");
    poi->setName(title);
    poi->setAddress(annotation->subtitle().value_or(""));
    auto label = std::dynamic_pointer_cast<NVMMapPoiAnnotation>(annotation);
    poi->setDataID(label && !label->UUID.empty() ? label->UUID : ZVPoi::createNewDataId());
    poi->setType(ZVPoi::kMapPoint);
    const NVMMapPoint p = NVMMapPointForCoordinate(annotation->coordinate());
    poi->setCoordinate(std::make_shared<Coord>(p.x, p.y));
    destName_ = title;
    destPoi_ = poi;
    routeToPlace(poi);
}

// ---- callout accessories ----

void ZVRouteViewController::didDisplayAnnotationCallout(QMAnnotationView& view) {
    if (!mapView_) return;
    if (auto shown = mapView_->viewForAnnotation(
            std::static_pointer_cast<QMAnnotationView>(view.shared_from_this())))
        displayedAnnotationCallout(*shown);
}

void ZVRouteViewController::displayedAnnotationCallout(NVMAnnotationView& view) {
    NVMAnnotationViewExtentions::enlargeAccessoryTapAreas(view);
}

// The picture of the first numbered pin, as the bundle holds it for the screen's scale.
ui::Size ZVRouteViewController::getAnnotationViewSize() {
    const bool doubled = ui::Screen::main().scale() >= 2;
    const char* first = doubled ? "poimark1@2x" : "poimark1";
    const char* second = doubled ? "poimark1" : "poimark1@2x";
    for (const char* name : {first, second})
        if (auto path = ns::Bundle::main().path(name, "png"))
            if (auto image = gfx::Image::fromFile(*path)) return image->size();
    return {0, 0};
}
