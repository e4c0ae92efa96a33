// The route screen's favourites and sharing: the pins of the picking modes, the route share
// panel, the destination name once looked up, and the screen's usage logs.
#include <algorithm>
#include <cmath>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/WebLogger.h"
#include "Common/Model/QMMarkedPlace.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Favourites/ZVFavouritesScreens.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Queries/PoiFeature.h"
#include "app/Route/QMSetMyPlaceAnnotationView.h"
#include "app/Route/ZVAnnotationView.h"
#include "app/Route/ZVDriveNavigationInfoTool.h"
#include "app/Route/ZVPBParseTools.h"
#include "app/Route/ZVRouteErrors.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Share/ZVRouteShare.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/ns/KeyedArchive.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr double kPickToastSeconds = 1.5, kMyPlaceToastSeconds = 3.0;
// A drag's states as the map numbers them.
constexpr uint32_t kDragNone = 0, kDragStarting = 1, kDragDragging = 2, kDragEnding = 4;

// A picking place's id, name, address and position, whatever class it is.
struct PickedPlace {
    std::string dataId, name, address;
    CoordPtr coord;
};

std::optional<PickedPlace> pickedPlace(const ns::Archivable* place) {
    if (auto* f = dynamic_cast<const PoiFeature*>(place))
        return PickedPlace{f->dataId.empty() ? "" : std::to_string(f->cpid) + "_" + f->dataId,
                           f->caption, f->address, f->coordinate()};
    if (auto* p = dynamic_cast<const ZVPoi*>(place))
        return PickedPlace{p->dataID(), p->name(), p->address(), p->coordinate()};
    if (auto* d = dynamic_cast<const QueryRecommendDetail*>(place))
        return PickedPlace{d->uid, d->name, d->address, d->coord};
    if (auto* p = dynamic_cast<const Poi*>(place))
        return PickedPlace{{}, p->name, p->address, p->coord};
    return std::nullopt;
}

// A callout's place as the share panel asks its questions of it: by its own class.
std::any sharablePlace(const std::any& data) {
    if (const auto* f = std::any_cast<std::shared_ptr<ZVFavourite>>(&data); f && *f) return *f;
    if (const auto* p = std::any_cast<std::shared_ptr<ZVPoi>>(&data); p && *p) return *p;
    const auto* held = std::any_cast<ZVRouteViewController::Place>(&data);
    if (!held || !*held) return {};
    const auto& place = *held;
    if (auto f = std::dynamic_pointer_cast<PoiFeature>(place)) return f;
    if (auto d = std::dynamic_pointer_cast<QueryRecommendDetail>(place)) return d;
    if (auto m = std::dynamic_pointer_cast<QMMarkedPlace>(place)) return m;
    if (auto p = std::dynamic_pointer_cast<ZVPoi>(place)) return p;
    return {};
}

std::shared_ptr<ZVFavourite> rowOf(const std::any& data) {
    if (const auto* f = std::any_cast<std::shared_ptr<ZVFavourite>>(&data)) return *f;
    return nullptr;
}

}  // namespace

std::shared_ptr<ZVFavourite> ZVRouteViewController::poiFavouriteWithPoi(const Place& place) {
    auto picked = pickedPlace(place.get());
    if (!picked || !picked->coord) return nullptr;
    auto poi = std::make_shared<ZVFavouritePoi>();
    poi->dataId = picked->dataId.empty() ? QMGenerateUUID() : picked->dataId;
    poi->caption = picked->name;
    poi->address = picked->address;
    poi->longitude = picked->coord->x();
    poi->latitude = picked->coord->y();
    return poi->favourite();
}

std::shared_ptr<ZVFavourite> ZVRouteViewController::myplaceFavouriteWithPoi(
    const Place& place) const {
    auto picked = pickedPlace(place.get());
    if (!picked || !picked->coord) return nullptr;
    auto mine = std::make_shared<ZVFavouriteMyPlace>();
    mine->setDataId(QMGenerateUUID());
    mine->setAddress(picked->address);
    mine->setLongitude(picked->coord->x());
    mine->setLatitude(picked->coord->y());
    const bool home = mapNavType_ == kModePickHome;
    mine->setPlaceType(home ? 0 : 1);
    mine->setCaption(home ? "我的家" : "我的公司");
    return mine->favourite();
}

void ZVRouteViewController::addFavorite(const std::vector<Place>& places) {
    removeAllDrawnFeatures();
    if (mapView_) mapView_->dismissCallout();
    if (places.empty() || !mapView_) return;
    std::vector<NVMMapPoint> points;
    for (const auto& place : places) {
        if (points.size() >= size_t(kMaxCandidates)) break;
        auto f = mapNavType_ == kModePickFavourite ? poiFavouriteWithPoi(place)
                                                   : myplaceFavouriteWithPoi(place);
        const CoordPtr at = f ? favourite::coordinate(*f) : nullptr;
        if (!at) continue;
        const int i = int(points.size());
        auto pin = std::make_shared<QMSetMyPlaceAnnotation>(at->mapPoint());
        pin->data = f;
        pin->index = i;
        pin->needDoppelganger = true;
        if (mapNavType_ == kModePickFavourite) {
            pin->setTitle("点击确认收藏");
            pin->image = gfx::Image::named(numberedPin(i + 1));
        } else {
            pin->setTitle(mapNavType_ == kModePickHome ? "点击确认家的位置" : "点击确认公司的位置");
            pin->image = UIImageCommonExtension::imageWithName("marker_normal.png");
        }
        pin->setSubtitle(f->address.empty() ? f->caption : f->address);
        mapView_->addAnnotation(pin);
        addFavoritePois_.push_back(pin);
        points.push_back(at->mapPoint());
    }
    if (points.empty()) return;
    const NVMMapPoint first = points.front();
    mapView_->setCenterCoordinate(first, false);
    double dx = 0, dy = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        dx = std::max(dx, std::fabs(points[i].x - first.x));
        dy = std::max(dy, std::fabs(points[i].y - first.y));
    }
    const ui::Size pinSize = getAnnotationViewSize();
    const NVMMapRect pin =
        mapView_->convertRectToMapRect({0, 0, pinSize.width, pinSize.height}, mapView_.get());
    const double w = pin.size.width, h = pin.size.height;
    const NVMMapRect area{{first.x - dx - w / 2, first.y - dy - h / 2}, {2 * dx + w, 2 * dy + h}};
    const int16_t level = mapView_->levelForMapSize(area.size, {0, 0, 0, 0});
    if (level >= 15) {
        mapView_->setCenterCoordinate(
            {area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2}, true);
        mapView_->setLevel(14, true);
    } else if (points.size() == 1) {
        mapView_->setLevel(14, true);
    } else {
        mapView_->setVisibleMapRect(area, 0);
    }
    mapView_->selectAnnotation(addFavoritePois_.front(), true);
}

std::shared_ptr<NVMAnnotationView> ZVRouteViewController::mapViewViewForAnnotation(
    NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& annotation) {
    auto pin = std::dynamic_pointer_cast<QMSetMyPlaceAnnotation>(annotation);
    if (!pin) return platformViewForAnnotation(map, annotation);
    auto view = std::make_shared<QMSetMyPlaceAnnotationView>(pin, "");
    view->data = pin->data;
    if (pin->image) view->setImage(pin->image);
    view->dropHintView =
        std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("drag_hint.png"));
    view->setDelegate(&placePinDelegate_);
    view->canMergeCallout = true;
    return view;
}

// A dragged pin leaves a faded copy where the drag started, so the user sees both places; a
// second drag replaces the copy, so there is never more than one.
void ZVRouteViewController::placePinDragStateChanged(NVMAnnotationView& view, uint32_t newState,
                                                     uint32_t oldState) {
    auto pin = std::dynamic_pointer_cast<QMSetMyPlaceAnnotation>(view.annotation());
    if (!pin || !mapView_) return;
    auto viewOf = [&](const std::shared_ptr<QMSetMyPlaceAnnotation>& a) {
        return a ? mapView_->viewForAnnotation(a) : nullptr;
    };
    auto restore = [&](const std::shared_ptr<QMSetMyPlaceAnnotation>& a) {
        if (auto v = viewOf(a)) {
            v->setImageAlpha(1.0);
            v->draggable = true;
            v->setNeedsDisplay();
        }
    };
    if (oldState == kDragNone && newState == kDragStarting) {
        logDragToChangePosition();
        mapView_->dismissCallout();
        if (pin->needDoppelganger) {
            restore(doppelgangerAnnotation_);
            auto copy = std::make_shared<QMSetMyPlaceAnnotation>(
                pin->mapPoint().value_or(NVMMapPoint{0, 0}));
            copy->image = pin->image;
            copy->data = pin->data;
            copy->setTitle(pin->title().value_or(""));
            copy->setSubtitle(pin->subtitle().value_or(""));
            copy->index = pin->index;
            copy->needDoppelganger = true;
            mapView_->addAnnotation(copy);
            if (doppelgangerAnnotation_) std::erase(addFavoritePois_, doppelgangerAnnotation_);
            addFavoritePois_.push_back(copy);
            doppelgangerAnnotation_ = copy;
            if (auto v = viewOf(copy)) {
                v->setImageAlpha(0.5);
                v->draggable = false;
                v->setNeedsDisplay();
            }
            if (dragAnnotation_ && dragAnnotation_ != pin) {
                std::erase(addFavoritePois_, dragAnnotation_);
                mapView_->removeAnnotation(dragAnnotation_);
            }
            dragAnnotation_.reset();
        }
        view.setImage(UIImageCommonExtension::imageWithName("marker_normal.png"));
        view.setNeedsDisplay();
        dragAnnotation_ = pin;
        pin->image = view.image();
        pin->needDoppelganger = false;
    } else if (oldState == kDragDragging && newState == kDragEnding) {
        if (auto v = std::dynamic_pointer_cast<QMSetMyPlaceAnnotationView>(viewOf(dragAnnotation_)))
            v->getPosition();
    } else if (oldState == kDragEnding && newState == kDragNone) {
        mapView_->selectAnnotation(pin, true);
        restore(doppelgangerAnnotation_);
    }
}

// A picking pin's callout confirms its place: saved as a favourite, or as home or company.
void ZVRouteViewController::confirmPlacePin(NVMAnnotationView& view) {
    restartTimers();
    auto pin = std::dynamic_pointer_cast<QMSetMyPlaceAnnotation>(view.annotation());
    if (!pin || mapNavType_ < kModePickFavourite) return;
    annotationIndex_ = pin->index;
    logHitPopwinToConfirm();
    const auto* pinView = dynamic_cast<QMSetMyPlaceAnnotationView*>(&view);
    auto f = rowOf(pinView ? pinView->data : pin->data);
    if (!f) return;
    auto& manager = ZVFavouritesManager::sharedInstance();
    if (mapNavType_ == kModePickFavourite) {
        if (!manager.isFavourite(*f)) {
            if (!manager.addFavourite(*f)) {
                ZVToastView::showToast(kFavouriteNotSavedText, kPickToastSeconds, {0, 0});
                return;
            }
            view.setDelegate(nullptr);
            mapView_->dismissCallout();
        }
        ZVToastView::showToast("收藏成功", kPickToastSeconds, {0, 0}, 1);
    } else {
        const bool home = mapNavType_ == kModePickHome;
        auto mine = std::make_shared<ZVFavouriteMyPlace>();
        mine->setDataId(QMGenerateUUID());
        mine->setAddress(f->address);
        if (auto at = favourite::coordinate(*f)) {
            mine->setLongitude(at->x());
            mine->setLatitude(at->y());
        }
        mine->setPlaceType(home ? 0 : 1);
        mine->setCaption(home ? "我的家" : "我的公司");
        if (home)
            manager.setHome(mine);
        else
            manager.setCompany(mine);
        ZVToastView::showToast(home ? "家的位置添加成功" : "公司的位置添加成功",
                               kMyPlaceToastSeconds, {0, 0}, 1);
    }
    delayFlipPage();
}

void ZVRouteViewController::delayFlipPage() {
    if (mapView_)
        for (const auto& a : mapView_->annotations())
            if (std::dynamic_pointer_cast<QMSetMyPlaceAnnotation>(a)) mapView_->removeAnnotation(a);
    addFavoritePois_.clear();
    dragAnnotation_.reset();
    doppelgangerAnnotation_.reset();
    const int mode = mapNavType_;
    bool fromFavourites = false;
    if (auto* nav = navigationController()) {
        for (const auto& vc : nav->viewControllers())
            if (std::dynamic_pointer_cast<ZVFavouritesViewController>(vc)) fromFavourites = true;
        auto keep = self();  // popping lets the navigation stack drop this screen
        while (nav->viewControllers().size() > 1) {
            const bool route = bool(
                std::dynamic_pointer_cast<ZVRouteViewController>(nav->viewControllers().back()));
            nav->popViewController(route, route ? 4 : 0);
        }
    }
    if (fromFavourites) {
        ui::URLAction action;
        action.path = "Zuvo://favourites";
        action.animated = false;
        ui::Navigator::shared().open(action);
    } else if (mode == kModePickHome) {
        sendEventLog(18);
    } else if (mode == kModePickCompany) {
        sendEventLog(22);
    }
}

// ---- sharing ----

ZVShareViewController& ZVRouteViewController::shareViewController() {
    if (!shareViewController_) shareViewController_ = std::make_shared<ZVShareViewController>();
    return *shareViewController_;
}

bool ZVRouteViewController::routeShareShown() const {
    return shareViewController_ && shareViewController_->isShown();
}

void ZVRouteViewController::shareButtonClicked() {
    if (!routeInfo_) return;
    DriveNavigationInfo& r = *routeInfo_;
    const std::string title = ZVShareViewController::titleWithStart(r.start, r.end);
    const std::string content = ZVShareViewController::contentWithStart(
        r.start, r.end, float(r.distance), float(r.charge),
        ZVDriveNavigationInfoTool::costTimeFromDriveNavigationInfo(r));
    shareViewController().showShareViewInParentViewController(
        // A route that came without its reply (a reroute in guidance, a saved route) shares
        // the reply written from the route itself rather than nothing.
        self(), title, content, shareURL(), getJsonResponse(r).toStyledString(), fromUrl(), true);
    if (const auto& panel = shareViewController().shareRouteView())
        panel->setDelegate(std::dynamic_pointer_cast<ZVSharedViewDelegate>(self()));
}

std::shared_ptr<ZVSharedView> ZVRouteViewController::createShareViewForQMAnnotaitonView(
    QMAnnotationView& view) {
    std::weak_ptr<ui::ViewController> screen = self();
    std::shared_ptr<ZVSharedView> panel;
    if (auto place = sharablePlace(view.data); place.has_value())
        panel = ZVSharedView::initWithPoi(place, screen);
    else if (auto at = view.mapPoint())
        panel = ZVSharedView::initWithAnnotation(view.title(), view.subtitle(),
                                                 NVMCoordinateForMapPoint(*at), screen);
    else
        panel = ZVSharedView::initWithlocationAndViewController(screen);
    panel->setDelegate(std::dynamic_pointer_cast<ZVSharedViewDelegate>(self()));
    return panel;
}

void ZVRouteViewController::showShareViewForCallout(QMAnnotationView& callout) {
    std::weak_ptr<ZVRouteViewController> weak = self();
    auto pin = std::static_pointer_cast<QMAnnotationView>(callout.shared_from_this());
    std::weak_ptr<QMAnnotationView> weakPin = pin;
    presentSharePanel(pin, [weak, weakPin]() -> std::shared_ptr<ZVSharedView> {
        auto s = weak.lock();
        auto v = weakPin.lock();
        return s && v ? s->createShareViewForQMAnnotaitonView(*v) : nullptr;
    });
}

// The panel that covers the bottom goes first, then the share panel of `owner` comes up.
void ZVRouteViewController::presentSharePanel(const std::shared_ptr<void>& owner,
                                              std::function<std::shared_ptr<ZVSharedView>()> make) {
    if (sharedView_ && sharedView_->superview() == view().get() && sharedViewOwner_.lock() == owner)
        return;
    std::weak_ptr<ZVRouteViewController> weak = self();
    std::weak_ptr<void> weakOwner = owner;
    auto bringUp = [weak, weakOwner, make] {
        auto s = weak.lock();
        auto v = weakOwner.lock();
        if (!s || !v) return;
        auto panel = make();
        if (!panel) return;
        panel->setDelegate(std::dynamic_pointer_cast<ZVSharedViewDelegate>(s));
        s->sharedView_ = panel;
        s->sharedViewOwner_ = v;
        s->sharedView_->scrollUpToView(*s->view());
        // Taps on the map now take the panel down instead of the callout.
        if (s->mapView_) s->mapView_->dismissCalloutAfterTap = false;
    };
    if (sharedView_ && sharedView_->superview() == view().get()) {
        auto old = sharedView_;
        if (mapView_) mapView_->dismissCalloutAfterTap = true;
        return old->scrollDownFromView(*view(), bringUp);
    }
    if (mapNavType_ == kModeChoosing && poiMoveView_ && poiMoveView_->superview() == view().get())
        return poiMoveView_->moveDownInView(*view(), true, bringUp);
    if (mapNavType_ == kModeRoutes && driveInfoViewController_ &&
        driveInfoViewController_->isShown()) {
        removeRefreshRouteTimer();
        return driveInfoViewController_->removeSummaryViewAnimated(true, bringUp);
    }
    if (routeShareShown()) return shareViewController().removeShareViewAnimated(true, bringUp);
    bringUp();
}

// ---- a saved favourite route ----

void ZVRouteViewController::queryTrafficFromFavStart(const CoordPtr& start, const CoordPtr& end,
                                                     const std::string& routeId,
                                                     bool isSavedInServer,
                                                     const std::optional<std::string>& cloudId,
                                                     int tactic) {
    if (navFav_) navFav_->cancelRequest();
    navFav_ = std::make_shared<ZVNavFromFav>();
    navFav_->setDelegate(std::dynamic_pointer_cast<ZVNavFromFavDelegate>(self()));
    favRouteId_ = routeId;
    isFavRoute_ = isSavedInServer;
    originCoord_ = start;
    destCoord_ = end;
    const auto fix = ZVRouteScreenEnvironment::current().userFix
                         ? ZVRouteScreenEnvironment::current().userFix()
                         : std::nullopt;
    navFav_->getRouteFromFavStart(start ? *start : Coord(0, 0), end ? *end : Coord(0, 0), routeId,
                                  isSavedInServer, cloudId.value_or(""), tactic,
                                  fix ? fix->accuracy : 0);
}

void ZVRouteViewController::completeWithFavTraffic(const DriveNavigationTrafficSegments& traffic,
                                                   const DriveNavigationInfoPtr& route, bool,
                                                   const std::string& routeId,
                                                   ZVRouteSearcher& searcher) {
    if (!route) return failedNavFav(0);
    routeError_ = 0;
    favStartPlain_ = false;
    // A route matched by its cloud id is known by that id from now on.
    if (!routeId.empty()) favRouteId_ = routeId;
    ZVActivityLoadingView::hideFromView(view().get());
    hideLoadingView();
    auto summary = std::make_shared<ZVRouteSummaryInfo>();
    summary->tacitc = route->tactic;
    summary->routeId = route->routeId;
    summary->distance = static_cast<unsigned long>(std::max(0.0, route->distance));
    summary->time =
        route->route ? static_cast<unsigned long>(std::max(0, route->route->time)) * 1000 : 0;
    summary->charge = route->charge;
    routeInfo_ = route;
    routesArray_ = {{route->routeId, route}};
    routesSummaryArray_ = {summary};
    trafficInfo_ = traffic;
    noteTrafficTimes(!traffic.empty());
    trafficArray_.clear();
    if (!traffic.empty()) trafficArray_[route->routeId] = traffic;
    routeSummary_ = summary;
    selectRouteIndex_ = 0;
    if (dynamic_cast<ZVHomePageRouteSearcher*>(&searcher)) {
        navEngine_ = searcher.naviEngine();
        naviCtrl_ = navEngine_ ? navEngine_->naviCtrl() : nullptr;
        navEngineArray_ = {{route->routeId, navEngine_}};
    }
    hideDriveRouteOverlayView();
    auto show = [this, &route, &traffic] {
        drawDriveLineOnMap(true, route, traffic, true);
        driveInfoViewController().showRouteSummaryInfo(routesSummaryArray_, route, nullptr,
                                                       view().get(), false, false);
        firstShowRoute_ = true;
    };
    if (!startNavFlag_) return show();
    // A start asked for the route again from here: it now starts on this plain route.
    removeAllDrawnFeatures();
    viaPoints_.clear();
    const auto& env = ZVRouteScreenEnvironment::current();
    const auto subtitle = env.userLocationSubtitle ? env.userLocationSubtitle() : std::nullopt;
    startPoi_ = startPlaceFor(*route, subtitle);
    route->start = subtitle.value_or("");
    isFavRoute_ = false;
    drawWayPoints();
    if (route->distance > kStartMinMetres) {
        drawDriveLineOnMap(false, route, traffic, true);
        startNavFlag_ = false;
        return startNavigation();
    }
    toast(kTooNearText, 3);
    startNavFlag_ = false;
    show();
}

void ZVRouteViewController::failedNavFav(int code) {
    routeError_ = code;
    if (!startNavFlag_) return toast("加载路况失败", 3);
    // A start falls back once to a plain route from here; when that fails as well the start
    // ends, or it would ask again for ever.
    const auto fix = usableFix();
    if (favStartPlain_ || !fix || !navFav_) {
        favStartPlain_ = false;
        startNavFlag_ = false;
        hideLoadingView();
        return toast(fix ? ZVRouteErrorText(code) : kNoPosition, 3);
    }
    favStartPlain_ = true;
    navFav_->requestNewRoute(Coord(fix->mapPoint.x, fix->mapPoint.y), fix->accuracy);
}

// ---- naming and saving favourites ----

void ZVRouteViewController::openRenameView(const std::shared_ptr<ZVFavourite>& favourite,
                                           QMAnnotationView& view) {
    if (!favourite) return;
    renamingStar_.reset();
    renamingPin_ = std::static_pointer_cast<QMAnnotationView>(view.shared_from_this());
    renameView_ = std::make_shared<ZVFavouriteRenameView>(favourite, "地点命名");
    renameView_->setDelegate(self());
    renameView_->show();
}

void ZVRouteViewController::completeRenameFavourite(const std::shared_ptr<ZVFavourite>& f) {
    renameView_.reset();
    // A favourite that was not stored must not look saved.
    if (!f) return;
    if (!ZVFavouritesManager::sharedInstance().addFavourite(*f)) {
        ZVToastView::showToast(kFavouriteNotSavedText, kPickToastSeconds, {0, 0});
        return;
    }
    ZVToastView::showToast("收藏成功", kPickToastSeconds, {0, 0});
    if (auto star = renamingStar_.lock()) {
        renamingStar_.reset();
        star->changeToYellowAnimate(true, [star] { star->setFavored(true); });
    }
    auto pin = renamingPin_.lock();
    renamingPin_.reset();
    if (!pin) return;
    if (auto star = std::dynamic_pointer_cast<ZVCollectView>(pin->leftCalloutAccessoryView()))
        star->changeToYellowAnimate(true, [star] { star->setSelected(true); });
}

void ZVRouteViewController::completeSaveFavourite(const std::shared_ptr<ZVFavourite>& saved) {
    auto shown =
        saved ? std::dynamic_pointer_cast<ZVFavouriteNavi>(favourite::origin(*saved)) : nullptr;
    if (!shown || !shown->driveNaviInfo) return;
    // The panel and the route tables keep using theirs on the main thread: the background work
    // gets copies of its own.
    auto f = std::make_shared<ZVFavourite>(*saved);
    auto navi = std::make_shared<ZVFavouriteNavi>(*shown);
    navi->driveNaviInfo = std::make_shared<DriveNavigationInfo>(*shown->driveNaviInfo);
    const Engine engine = navEngine_;
    const auto save = ZVRouteScreenEnvironment::current().saveFavoriteRoute;
    dispatch::globalQueue(dispatch::Priority::kBackground).async([f, navi, engine, save] {
        const std::string routeId = navi->driveNaviInfo->routeId;
        int result = 0;
        if (save)
            result = save(engine, routeId);
        else if (engine)
            result = engine->saveFavoriteRoute(routeId, true, false);
        if (result == 1)
            navi->driveNaviInfo->isSavedInServer = true;
        else
            navi->driveNaviInfo->routeId.clear();
        f->data = ns::KeyedArchiver::archivedData(*navi);
        f->originCache = navi;
        f->originDecoded = true;
        // Adding replaces the row of the same data id in one statement. Deleting it first left
        // a moment with no such favourite: a list read then showed none, and a failed add or a
        // crash lost the route the user had just starred.
        ZVFavouritesManager::sharedInstance().addFavourite(*f);
    });
}

// ---- the destination's name ----

void ZVRouteViewController::ZVDestNameLocationdidRetrievePosition(const QMGeoLocation& place) {
    if (auto name = place.locationDescription()) updateDestName(*name);
}

void ZVRouteViewController::updateDestName(const std::string& name) {
    destName_ = name;
    if (routeInfo_) routeInfo_->end = name;
    setTitleViewFirstText(titleView().startText(), &destName_, false, false, true);
}

// ---- usage logs ----

int ZVRouteViewController::actionFor() const {
    switch (mapNavType_) {
        case 2:
            return 5;
        case kModePickFavourite:
            return 3;
        case kModePickCompany:
            return 2;
        case kModePickHome:
            return 1;
        default:
            return mapNavType_ - 2;
    }
}

void ZVRouteViewController::logPageOpen() {
    WebLogger::ZuvoLogger().sendMapLogWithEventFor(301, 0, actionFor());
}

void ZVRouteViewController::logGoBack() {
    WebLogger::ZuvoLogger().sendMapLogWithEventFor(301, 4, actionFor());
}

void ZVRouteViewController::logDragToChangePosition() {
    WebLogger::ZuvoLogger().sendMapLogWithEventFor(301, 3, actionFor());
}

void ZVRouteViewController::logHitPopwinToConfirm() {
    auto& logger = WebLogger::ZuvoLogger();
    if (mapNavType_ == kModePickFavourite)
        logger.sendFavouriteLogWithEventIndex(501, 0, 0, 2, annotationIndex_);
    else if (mapNavType_ == kModePickCompany)
        logger.sendFavouriteLogWithEvent(501, 0, 0, 1);
    else if (mapNavType_ == kModePickHome)
        logger.sendFavouriteLogWithEvent(501, 0, 0, 0);
}
