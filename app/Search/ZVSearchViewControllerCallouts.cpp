// The map search screen's callouts: selection and the popped marker, the favourite star and
// the naming dialog, the share tap, centring on a favourite, the long-press place and the
// route from a place to the route screen.
#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/WebLogger.h"
#include "Common/Model/QMMarkedPlace.h"
#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Home/QMSmallPointAnnotationView.h"
#include "app/Home/SmallPoint.h"
#include "app/Kit/ZVToastView.h"
#include "app/Queries/PoiFeature.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/ZVRouteErrors.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Search/ZVSearchViewController.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapPoiAnnotation.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMCalloutAnnotationView.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"

namespace {

constexpr double kStarToastSeconds = 1.5;
constexpr double kRouteToastSeconds = 3.0;
constexpr int kFavouriteZoomLevel = 14;
constexpr double kSelectDelaySeconds = 0.1;
constexpr const char* kNoPosition = "无法定位你的当前位置，请稍后重试";

using Place = ZVSearchViewController::Place;

Place placeOf(const QMAnnotationView& view) {
    if (const auto* p = std::any_cast<Place>(&view.data)) return *p;
    // A small point's view holds the place it fetched once its callout opened.
    if (const auto* f = std::any_cast<std::shared_ptr<PoiFeature>>(&view.data)) return *f;
    return nullptr;
}

// A favourite pin carries its row.
std::shared_ptr<ZVFavourite> pinFavourite(const QMAnnotationView& view) {
    if (const auto* f = std::any_cast<ZVFavourite>(&view.data))
        return std::make_shared<ZVFavourite>(*f);
    if (const auto* f = std::any_cast<std::shared_ptr<ZVFavourite>>(&view.data)) return *f;
    return nullptr;
}

std::shared_ptr<ZVFavourite> favouriteOf(const Place& place) {
    if (!place) return nullptr;
    if (auto* f = dynamic_cast<PoiFeature*>(place.get())) return ZVFavouriteOf(*f);
    if (auto* c = dynamic_cast<ZVFavouriteConvertible*>(place.get())) return c->favourite();
    return nullptr;
}

// What the star of a result marker or small point saves: a small point as the point it is,
// whatever place its callout fetched.
std::shared_ptr<ZVFavourite> starredFavouriteOf(QMAnnotationView& view) {
    auto* small = dynamic_cast<QMSmallPointAnnotationView*>(&view);
    return small && small->point() ? small->point()->favourite() : favouriteOf(placeOf(view));
}

ZVCollectView* starOf(QMAnnotationView& view) {
    return dynamic_cast<ZVCollectView*>(view.leftCalloutAccessoryView().get());
}

// The place of an engine-drawn view as the share panel reads places: by its own class.
std::any shareablePlaceOf(const QMAnnotationView& view) {
    if (auto pin = pinFavourite(view)) return pin;
    const Place p = placeOf(view);
    if (auto f = std::dynamic_pointer_cast<PoiFeature>(p)) return f;
    if (auto m = std::dynamic_pointer_cast<QMMarkedPlace>(p)) return m;
    if (auto s = std::dynamic_pointer_cast<SmallPoint>(p)) return s;
    if (auto z = std::dynamic_pointer_cast<ZVPoi>(p)) return z;
    return {};
}

bool isUserPosition(const NVMAnnotationView& view) {
    return view.annotation() && view.annotation()->isUserLocation();
}

}  // namespace

// ---- selection ----

int ZVSearchViewController::actionForAnnotationView(const QMAnnotationView* view) const {
    if (!view) return 6;
    if (auto f = pinFavourite(*view)) {
        if (favourite::isHome(*f)) return 1;
        if (favourite::isCompany(*f)) return 2;
        return 3;
    }
    if (dynamic_cast<const QMPositionCalloutAnnotationView*>(view)) return 6;
    return 5;
}

void ZVSearchViewController::didSelectAnnotationView(QMAnnotationView& view) {
    if (auto* small = dynamic_cast<QMSmallPointAnnotationView*>(&view)) {
        small->setTopImage(gfx::Image::named("route_share.png"));
        small->setTopImageHighlighted(gfx::Image::named("route_share_h.png"));
        small->canMergeCallout = true;
    }
    WebLogger::ZuvoLogger().sendMapLogWithEventFor(301, 5, actionForAnnotationView(&view));
    const Place place = placeOf(view);
    if (auto* star = starOf(view); star && place) {
        auto f = starredFavouriteOf(view);
        star->setFavored(f && ZVFavouritesManager::sharedInstance().isFavourite(*f), false);
    }
    const bool isPin = pinFavourite(view) != nullptr;
    if (isPin) WebLogger::ZuvoLogger().sendLogWithEvent(257);
    if (mapSearchType_ == 0 && !isPin && !std::dynamic_pointer_cast<QMMarkedPlace>(place))
        popedAnnotationView_ = std::dynamic_pointer_cast<QMAnnotationView>(view.shared_from_this());
}

// The star and the navigate button are small targets for a thumb on a moving map: each takes
// touches well beyond its own edges.
void ZVSearchViewController::displayedAnnotationCallout(NVMAnnotationView& view) {
    NVMAnnotationViewExtentions::enlargeAccessoryTapAreas(view);
}

void ZVSearchViewController::didDisplayAnnotationCallout(QMAnnotationView&) {
    // An engine-drawn view shows its callout on the platform view standing in for it.
    if (!mapView_) return;
    if (auto shown = mapView_->viewForAnnotation(mapView_->calloutShownAnnotation()))
        displayedAnnotationCallout(*shown);
}

void ZVSearchViewController::didDismissAnnotationCallout(QMAnnotationView& view) {
    ZVFavoriteMap::sharedInstance().calloutDidClose(view);
    if (longPressCallout_ && &view == longPressCallout_.get() && needWaitForLongPressName()) {
        // The place goes before its name came: a route waiting for it goes on without.
        longPressGate_.condition()->setNeedWaitForLongPressName(false);
    }
    const Place place = placeOf(view);
    auto pin = pinFavourite(view);
    if (mapSearchType_ != 0 || pin || std::dynamic_pointer_cast<QMMarkedPlace>(place)) {
        if (pin && ZVFavouritesManager::sharedInstance().isFavourite(*pin) && mapView_)
            mapView_->insertAnnotationView(
                std::dynamic_pointer_cast<QMAnnotationView>(view.shared_from_this()));
        return;
    }
    if (!DrawnFeatureContainView(view) && mapView_)
        mapView_->removeAnnotationView(
            std::dynamic_pointer_cast<QMAnnotationView>(view.shared_from_this()));
    if (popedAnnotationView_.get() == &view) popedAnnotationView_.reset();
}

// ---- share ----

void ZVSearchViewController::didSelectAnnotationCallout(QMAnnotationView& view) {
    restartTimer();
    if (mapSearchType_ != 0 && mapSearchType_ != 2) return;
    auto self = std::dynamic_pointer_cast<QMAnnotationView>(view.shared_from_this());
    // A row of a merged callout: the place opens its own callout once that one has gone.
    if (NVMAnnotationViewExtentions::reselectFromMergedCallout(mapView_, self)) return;
    if (auto* z = dynamic_cast<ZVAnnotationView*>(&view))
        z->topAccessoryView()->setHighlighted(false);
    const Place place = placeOf(view);
    auto& logger = WebLogger::ZuvoLogger();
    const auto share = [&](int detail) {
        logger.sendShareLogWithEventDetail(2401, 0, 0, 0, detail);
    };
    if (auto pin = pinFavourite(view)) {
        if (favourite::isHome(*pin)) share(0);
        if (favourite::isCompany(*pin)) share(1);
    }
    if (&view == longPressCallout_.get()) share(4);
    const auto coordOf = [](const Place& p) -> CoordPtr {
        if (auto* poi = dynamic_cast<ZVPoi*>(p.get())) return poi->coordinate();
        if (auto* f = dynamic_cast<PoiFeature*>(p.get())) return f->coordinate();
        return nullptr;
    };
    if (place && destPoi_) {
        const auto a = coordOf(place), b = coordOf(destPoi_);
        if (place == destPoi_ || (a && b && a->x() == b->x() && a->y() == b->y())) share(3);
    }
    if (mapView_ && mapView_->userLocation() && mapView_->userLocation()->location()) {
        const auto p = view.mapPoint();
        const NVMMapPoint u = mapView_->userLocation()->locationMapPoint();
        if (p && p->x == u.x && p->y == u.y) share(2);
    }
    std::weak_ptr<QMAnnotationView> weakView = self;
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    showSharePanelFor(self, [weak, weakView]() -> std::shared_ptr<ZVSharedView> {
        auto s = weak.lock();
        auto v = weakView.lock();
        return s && v ? s->createShareViewForQMAnnotaitonView(*v) : nullptr;
    });
}

void ZVSearchViewController::didSelectPlatformCallout(NVMAnnotationView& view) {
    restartTimer();
    if (mapSearchType_ != 0 && mapSearchType_ != 2) return;
    NVMAnnotationViewExtentions::setHighlighted(view, false);
    const bool user = isUserPosition(view);
    if (user) WebLogger::ZuvoLogger().sendShareLogWithEventDetail(2401, 0, 0, 0, 5);
    auto annotation = view.annotation();
    if (!annotation) return;
    auto owner = std::static_pointer_cast<NVMAnnotationView>(view.shared_from_this());
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    showSharePanelFor(owner, [weak, user, annotation, owner = std::weak_ptr(owner)] {
        auto s = weak.lock();
        if (!s) return std::shared_ptr<ZVSharedView>();
        auto panel = user ? ZVSharedView::initWithlocationAndViewController(s->shareOwnerScreen())
                          : ZVSharedView::initWithAnnotation(
                                annotation->title(), annotation->subtitle(),
                                annotation->coordinate(), s->shareOwnerScreen());
        panel->setView(owner.lock());
        return panel;
    });
}

std::weak_ptr<ui::ViewController> ZVSearchViewController::shareOwnerScreen() {
    if (auto* nav = navigationController())
        return std::static_pointer_cast<ui::ViewController>(nav->shared_from_this());
    return std::static_pointer_cast<ui::ViewController>(shared_from_this());
}

std::shared_ptr<ZVSharedView> ZVSearchViewController::createShareViewForQMAnnotaitonView(
    QMAnnotationView& view) {
    auto panel = ZVSharedView::initWithPoi(shareablePlaceOf(view), shareOwnerScreen());
    panel->setDelegate(as<ZVSharedViewDelegate>());
    return panel;
}

void ZVSearchViewController::showSharePanelFor(
    const std::shared_ptr<void>& owner,
    const std::function<std::shared_ptr<ZVSharedView>()>& make) {
    // The panel of this view is up already: the tap changes nothing.
    if (sharePanel_ && sharePanelOwner_.lock() == owner) return;
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    auto up = [weak, owner, make] {
        auto s = weak.lock();
        if (!s || !s->view()) return;
        auto panel = make();
        if (!panel) return;
        panel->setDelegate(s->as<ZVSharedViewDelegate>());
        s->sharePanel_ = panel;
        s->sharePanelOwner_ = owner;
        panel->scrollUpToView(*s->view(), [weak, panel] {
            // While the panel shows, a tap on the map leaves the callout open.
            auto s = weak.lock();
            if (s && s->sharePanel_ == panel && s->mapView_)
                s->mapView_->dismissCalloutAfterTap = false;
        });
    };
    if (!sharePanel_) return up();
    dropSharePanel(up);
}

void ZVSearchViewController::dropSharePanel(std::function<void()> then) {
    if (!sharePanel_) return;
    auto panel = sharePanel_;
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    panel->scrollDownFromView(*view(), [weak, panel, then] {
        auto s = weak.lock();
        if (!s) return;
        if (s->sharePanel_ == panel) {
            s->sharePanel_.reset();
            s->sharePanelOwner_.reset();
        }
        if (s->mapView_) s->mapView_->dismissCalloutAfterTap = true;
        if (then) then();
    });
}

// ---- platform views: the user's position and tapped map labels ----

std::shared_ptr<NVMAnnotationView> ZVSearchViewController::mapViewViewForAnnotation(
    NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& annotation) {
    if (!std::dynamic_pointer_cast<NVMSimpleAnnotation>(annotation)) return nullptr;
    auto v = NVMAnnotationViewExtentions::placeCalloutView(map, annotation);
    v->setDelegate(platformViewRelay());
    return v;
}

ZVPlatformViewRelay* ZVSearchViewController::platformViewRelay() {
    if (!platformViewRelay_)
        platformViewRelay_ = std::make_shared<ZVPlatformViewRelay>(as<ZVSearchViewController>());
    return platformViewRelay_.get();
}

// While the screen shows, the user's position's view tells the screen itself of its selection,
// its star and its share sign; the map's own relay takes it back when the screen goes.
void ZVSearchViewController::adoptUserLocationView(bool adopt) {
    if (!mapView_) return;
    if (adopt) {
        userLocationLoan_.take(*mapView_, platformViewRelay());
        return;
    }
    // Its callout is the screen's: left open, it would stand over the next screen's map, with no
    // timer of the map's own to close it.
    if (auto user = userLocationLoan_.giveBack(*mapView_, platformViewRelay());
        user && user->isSelected())
        mapView_->deselectAnnotation(user->annotation(), false);
}

void ZVSearchViewController::mapViewDidTapOnPoi(NVMMapViewInternal& map, NVMMapPoiAnnotation& poi) {
    // One tapped label at a time: the one before leaves with its callout.
    if (tappedLabel_) map.removeAnnotation(tappedLabel_);
    tappedLabel_ = std::make_shared<NVMMapPoiAnnotation>(poi);
    map.addAnnotation(tappedLabel_);
}

void ZVSearchViewController::mapViewDidSelectLocationAnnotation(NVMMapViewInternal&,
                                                                NVMAnnotationView& v) {
    didSelectPlatformView(v);
}

void ZVSearchViewController::mapViewDidSelectLocationAnnotationCallout(NVMMapViewInternal&,
                                                                       NVMAnnotationView& v) {
    didSelectPlatformCallout(v);
}

void ZVSearchViewController::didSelectPlatformView(NVMAnnotationView& view) {
    auto& logger = WebLogger::ZuvoLogger();
    const bool user = isUserPosition(view);
    logger.sendMapLogWithEventFor(301, 5, user ? 4 : 6);
    if (!user) return;
    logger.sendLogWithParamsAndKeys({"301", "event", "13", "action"});
    const auto& env = ZVRouteScreenEnvironment::current();
    const auto fix = env.userFix ? env.userFix() : std::nullopt;
    if (auto* star = dynamic_cast<ZVCollectView*>(view.leftCalloutAccessoryView().get());
        star && fix) {
        const Coord at(fix->mapPoint.x, fix->mapPoint.y);
        star->setFavored(ZVFavouritesManager::sharedInstance().isFavouriteWithCoordinate(&at),
                         false);
    }
}

// ---- the favourite star ----

void ZVSearchViewController::annotationViewLeftAccessoryControllTapped(QMAnnotationView& view,
                                                                       ui::View& star) {
    restartTimer();
    starPlace(view, star);
}

void ZVSearchViewController::starPlace(QMAnnotationView& view, ui::View& accessory) {
    auto& manager = ZVFavouritesManager::sharedInstance();
    auto& logger = WebLogger::ZuvoLogger();
    auto* star = dynamic_cast<ZVCollectView*>(&accessory);
    if (longPressCallout_ && &view == longPressCallout_.get()) {
        auto marked = std::dynamic_pointer_cast<QMMarkedPlace>(placeOf(view));
        auto f = marked ? ZVFavouriteOf(*marked) : nullptr;
        if (!f) return;
        if (manager.isFavourite(*f)) {
            if (!manager.cancelFavourite(*f)) return;
            toast("取消收藏", kStarToastSeconds);
            if (star) star->changeToWhiteAnimate(true, {});
            return;
        }
        logger.sendFavouriteLogWithEventSource(501, 0, 0, 1);
        renameView_ = std::make_shared<ZVFavouriteRenameView>(f, "地点命名");
        renameView_->setDelegate(as<ZVFavouriteRenameViewDelegate>());
        renameView_->show();
        return;
    }
    if (auto pin = pinFavourite(view)) {
        if (manager.isFavourite(*pin)) {
            if (!manager.cancelFavourite(*pin)) return;
            toast("取消收藏", kStarToastSeconds);
            logger.sendFavouriteLogWithEventSource(501, 1, 0, 5);
        } else {
            toast(manager.addFavourite(*pin) ? "收藏成功" : kFavouriteNotSavedText,
                  kStarToastSeconds);
        }
        return;
    }
    auto f = starredFavouriteOf(view);
    if (!f) return;
    if (manager.isFavourite(*f)) {
        if (!manager.cancelFavourite(*f)) return;
        toast("取消收藏", kStarToastSeconds);
        if (star) star->changeToWhiteAnimate(true, {});
        logger.sendFavouriteLogWithEventSource(501, 1, 0, 5);
        return;
    }
    if (!manager.addFavourite(*f)) return toast(kFavouriteNotSavedText, kStarToastSeconds);
    toast("收藏成功", kStarToastSeconds);
    if (star) star->changeToYellowAnimate(true, {});
}

// The user's position or a tapped label: a favourite there is removed on a global queue, and
// the user is told only once the removal has succeeded; a new one is named first.
void ZVSearchViewController::platformStarTapped(NVMAnnotationView& view, ui::View& accessory) {
    restartTimer();
    const bool user = isUserPosition(view);
    auto* star = dynamic_cast<ZVCollectView*>(&accessory);
    if (!view.annotation()) return;
    const NVMMapPoint p = NVMMapPointForCoordinate(view.annotation()->coordinate());
    const Coord coord(p.x, p.y);
    if (star && star->isFavored()) {
        star->setFavored(false);
        NVMAnnotationViewExtentions::cancelFavouriteAtCoordinate(
            std::static_pointer_cast<NVMAnnotationView>(view.shared_from_this()), coord);
        if (user) WebLogger::ZuvoLogger().sendFavouriteLogWithEventSource(501, 1, 0, 0);
        return;
    }
    auto payload = std::make_shared<ZVFavouritePoi>();
    payload->dataId = QMGenerateUUID();
    payload->caption = view.annotation()->title().value_or("");
    payload->address = view.annotation()->subtitle().value_or("");
    payload->longitude = coord.x();
    payload->latitude = coord.y();
    auto f = payload->favourite();
    if (!f) return;
    renameView_ = std::make_shared<ZVFavouriteRenameView>(f, "地点命名");
    renameView_->setDelegate(as<ZVFavouriteRenameViewDelegate>());
    renameView_->show();
    if (user) WebLogger::ZuvoLogger().sendFavouriteLogWithEventSource(501, 0, 0, 0);
}

void ZVSearchViewController::completeRenameFavourite(const std::shared_ptr<ZVFavourite>& f) {
    renameView_.reset();
    if (!f) return;
    if (!ZVFavouritesManager::sharedInstance().addFavourite(*f))
        return toast(kFavouriteNotSavedText, kStarToastSeconds);
    toast("收藏成功", kStarToastSeconds);
    // The star of the callout open now, whichever view it belongs to.
    auto shown =
        mapView_ ? mapView_->viewForAnnotation(mapView_->calloutShownAnnotation()) : nullptr;
    auto star = std::dynamic_pointer_cast<ZVCollectView>(shown ? shown->leftCalloutAccessoryView()
                                                               : nullptr);
    if (star) star->changeToYellowAnimate(true, [star] { star->setFavored(true); });
}

// ---- a favourite asked for by the favourites screen ----

void ZVSearchViewController::showFavourite(const ZVFavourite& favourite, bool selected) {
    if (!mapView_) return;
    std::shared_ptr<QMAnnotationView> pin;
    if (auto views = mapView_->annotationViews())
        for (const auto& v : *views)
            if (auto f = pinFavourite(*v); f && f->dataId == favourite.dataId) pin = v;
    const auto c = favourite::coordinate(favourite);
    if (!pin || !c) return;
    mapView_->setCenterCoordinateLevel({c->x(), c->y()}, kFavouriteZoomLevel, true);
    if (!selected) return;
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    dispatch::mainQueue().after(kSelectDelaySeconds, [weak, pin] {
        if (auto s = weak.lock(); s && s->mapView_) s->mapView_->selectAnnotationView(pin);
    });
}

// ---- the long-press place ----

void ZVSearchViewController::onLongPress(NVMMapPoint p) {
    if (!mapView_) return;
    longPressGate_.condition()->setNeedWaitForLongPressName(true);
    auto pin = ZuvoMakeLongPressPin(*mapView_, longPressCallout_, p, this,
                                    as<QMPositionCalloutAnnotationViewDelegate>());
    longPressCallout_ = pin;
    mapView_->addAnnotationView(pin);
}

void ZVSearchViewController::QMPositionCalloutAnnotationViewdidRetrievePosition(
    QMPositionCalloutAnnotationView& view) {
    std::optional<std::string> caption;
    if (auto marked = std::dynamic_pointer_cast<QMMarkedPlace>(placeOf(view))) {
        // The place is named by its callout's title once the look-up has answered.
        if (view.title()) marked->setCaption(view.title());
        caption = marked->caption();
        for (const auto& entry : ZuvoPreference::sharedInstance().historyKeywords()) {
            auto poi = std::dynamic_pointer_cast<ZVPoi>(entry);
            if (poi && marked->dataId && poi->dataID() == *marked->dataId && caption) {
                poi->setName(*caption);
                break;
            }
        }
    }
    if (caption) destName_ = *caption;
    longPressGate_.condition()->setNeedWaitForLongPressName(false);
}

void ZVSearchViewController::QMPositionCalloutAnnotationViewFailedRetrievePosition(
    QMPositionCalloutAnnotationView& view) {
    QMPositionCalloutAnnotationViewdidRetrievePosition(view);
}

// ---- the route from a place ----

void ZVSearchViewController::annotationViewRightAccessoryControllTapped(QMAnnotationView& view,
                                                                        ui::View&) {
    requestRoute(view);
}

std::optional<ZVRouteScreenEnvironment::Fix> ZVSearchViewController::beginRouteRequest(
    int forCode, bool isLongPress) {
    const auto& env = ZVRouteScreenEnvironment::current();
    const auto fix = env.userFix ? env.userFix() : std::nullopt;
    const bool canLocate = env.canLocateUserPosition && env.canLocateUserPosition();
    if (!canLocate || (fix && ns::Clock::now() - fix->timestamp > kMaxFixAgeSeconds)) {
        toast(kNoPosition, kRouteToastSeconds);
        return std::nullopt;
    }
    restartTimer();
    WebLogger::ZuvoLogger().sendMapLogWithEventFor(301, 19, forCode, 0);
    if (env.locationServicesEnabled && !env.locationServicesEnabled()) {
        showLocationServicesAlert();
        return std::nullopt;
    }
    if (!fix) {
        toast(std::string(kNoPosition) + ".", 1.0);
        return std::nullopt;
    }
    showLoadingView();
    destName_.clear();
    if (!isLongPress) longPressGate_.condition()->setNeedWaitForLongPressName(false);
    return fix;
}

void ZVSearchViewController::searchRouteTo(const Coord& destination,
                                           const std::shared_ptr<ZVPoi>& history,
                                           const ZVRouteScreenEnvironment::Fix& fix) {
    ZuvoPreference::sharedInstance().addKeywordToHistory(history);
    if (routeSearcher_) routeSearcher_->setDelegate({});
    routeSearcher_ = std::make_shared<ZVRouteSearcher>();
    routeSearcher_->setDelegate(as<ZVRouteSearcherDelegate>());
    routeSearcher_->setSearchType(1);
    routeSearcher_->searchRouteFromOrigin(Coord(fix.mapPoint.x, fix.mapPoint.y), destination, 4,
                                          fix.accuracy);
}

// A tapped label or the user's position: the place is made from the annotation.
void ZVSearchViewController::platformRouteTapped(NVMAnnotationView& view) {
    const auto annotation = view.annotation();
    if (!annotation) return;
    const auto fix = beginRouteRequest(isUserPosition(view) ? 4 : 6, false);
    if (!fix) return;
    const NVMMapPoint p = NVMMapPointForCoordinate(annotation->coordinate());
    auto history = std::make_shared<ZVPoi>();
    const auto* label = dynamic_cast<const NVMMapPoiAnnotation*>(annotation.get());
    history->setDataID(label && !label->UUID.empty() ? label->UUID : QMGenerateUUID());
    history->setName(annotation->title().value_or(""));
    history->setAddress(annotation->subtitle().value_or(""));
    history->setType(3);
    history->setCoordinate(std::make_shared<Coord>(p.x, p.y));
    destName_ = history->name();
    destPoi_ = history;
    searchRouteTo(Coord(p.x, p.y), history, *fix);
}

void ZVSearchViewController::requestRoute(QMAnnotationView& view) {
    const bool isLongPress = longPressCallout_ && &view == longPressCallout_.get();
    const auto fix = beginRouteRequest(actionForAnnotationView(&view), isLongPress);
    if (!fix) return;
    const Place place = placeOf(view);
    std::shared_ptr<ZVPoi> history;
    CoordPtr destination;
    if (place) {
        history = ZVPoi::initWithPoi(std::static_pointer_cast<const ns::Archivable>(place), 2);
        if (history) {
            destName_ = history->name();
            destination = history->coordinate();
        }
        destPoi_ = place;
    }
    if (auto pin = pinFavourite(view)) {
        destPoi_ = nullptr;
        destName_ = pin->caption;
        destination = favourite::coordinate(*pin);
        if (auto from = favourite::origin(*pin))
            history = ZVPoi::initWithPoi(std::static_pointer_cast<const ns::Archivable>(from), 2);
        if (history && favourite::isHome(*pin)) history->setType(0);
        if (history && favourite::isCompany(*pin)) history->setType(1);
    }
    if (!history) {
        history = std::make_shared<ZVPoi>();
        history->setDataID(QMGenerateUUID());
        history->setName(view.title().value_or(""));
        history->setAddress(view.subtitle().value_or(""));
        if (const auto p = view.mapPoint())
            history->setCoordinate(std::make_shared<Coord>(p->x, p->y));
        destName_ = history->name();
        destination = history->coordinate();
        if (!destPoi_) destPoi_ = history;
    }
    if (isLongPress) history->setType(3);
    if (!destination) {
        hideLoadingView();
        return;
    }
    searchRouteTo(*destination, history, *fix);
}

void ZVSearchViewController::successWithRouteSearcher(ZVRouteSearcher& searcher,
                                                      const DriveNavigationInfoPtr& route,
                                                      const DriveNavigationTrafficSegments& traffic,
                                                      const ZVRouteSummaries& summaries) {
    auto self = as<ZVSearchViewController>();
    if (&searcher != routeSearcher_.get()) return;
    hideLoadingView();
    // The searcher's callback waited (bounded) for the long-pressed place's name; a new long
    // press since then does not hold the main thread: the route goes with the name there is.
    removeAllDrawnPoints();
    cancelAllSearchRequest();
    const auto& env = ZVRouteScreenEnvironment::current();
    const std::string startName =
        (env.userLocationSubtitle ? env.userLocationSubtitle() : std::nullopt).value_or("未知道路");
    ui::URLQuery params;
    params[kNavMapRouteParamStartName] = startName;
    if (!traffic.empty()) params[kNavTrafficInfo] = traffic;
    if (longPressCallout_ && destPoi_ == placeOf(*longPressCallout_))
        if (auto marked = std::dynamic_pointer_cast<QMMarkedPlace>(destPoi_);
            marked && marked->caption())
            destName_ = *marked->caption();
    if (!destName_.empty()) params[kNavMapRouteParamEndName] = destName_;
    if (destPoi_) params[kNavMapRouteParamEndPoi] = destPoi_;
    const auto start = ZVPoi::routeStart(startName, route.get());
    params[kNavMapRouteParamStartPoi] = start;
    params["needrequestdestname"] = false;
    ui::URLAction action;
    action.path = "Zuvo://NavMap";
    action.query = ui::URLQuery{{"map.type", 1}};
    auto screen =
        std::dynamic_pointer_cast<ZVRouteScreenHandOver>(ui::Navigator::shared().open(action));
    if (screen) screen->setFirstRoute(route, summaries, params);
}

void ZVSearchViewController::failWithRouteSearcher(ZVRouteSearcher& searcher) {
    if (&searcher != routeSearcher_.get()) return;
    hideLoadingView();
    toast(routeErrorText(searcher.routeError()), kRouteToastSeconds);
}

std::string ZVSearchViewController::routeErrorText(int code) {
    // This screen's text for a destination not found has no full stop.
    if (code == 308) return "sorry，没有找到你想要的目的地，请尝试更换查询词";
    return ZVRouteErrorText(code);
}
