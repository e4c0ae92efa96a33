// The ways out of the favourites screen: a route to a saved place or a history entry, handed
// to the route screen; a saved place on the map search screen; a saved route on the route
// screen.
#include "app/Favourites/Screen/ZVFavouritesViewController.h"

#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Favourites/ZVPoiParam.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Route/ZVRouteErrors.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Route/ZVRouteViewControllerHandOver.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/ns/Clock.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/View.h"

namespace {

constexpr const char* kRouteScreenURL = "Zuvo://NavMap";
constexpr const char* kSearchScreenURL = "Zuvo://search";
constexpr const char* kUnknownRoad = "无名道路";

void sendEvent(int event) {
    ZVUsageLog::sendEvenLogWithParam(event);
}

void toast(const char* text, double seconds) {
    ZVToastView::showToast(text, seconds, {});
}

std::shared_ptr<ui::ViewController> openScreen(const char* path, ui::URLQuery query) {
    ui::URLAction action;
    action.path = path;
    action.query = std::move(query);
    action.animated = true;
    action.transition = ui::animation::kTransitionCurlUp;
    return ui::Navigator::shared().open(action);
}

bool isCompany(const ZVFavourite& f) {
    return favourite::placeType(f) != 0;
}

// The fix the route starts from, when it is fresh enough.
std::optional<ZVRouteScreenEnvironment::Fix> freshFix() {
    const auto& env = ZVRouteScreenEnvironment::current();
    auto fix = env.userFix ? env.userFix() : std::nullopt;
    if (!fix) return std::nullopt;
    if (ns::Clock::now() - fix->timestamp > ZVFavouritesViewController::kFixMaxAgeSeconds)
        return std::nullopt;
    return fix;
}

}  // namespace

// ---- 1. The navigate button of a row ----

void ZVFavouritesViewController::favouriteTableViewCellNavigation(
    ZVFavouriteTableViewCell& cell, const std::shared_ptr<ZVFavourite>& f) {
    if (!f) return;
    const ZVPoiParams p = PoiParam::of(*f);
    auto entry = std::make_shared<ZVPoi>();
    entry->setDataID(p.dataId.value_or(f->dataId));
    entry->setName(p.name.value_or(f->caption));
    entry->setAddress(p.address.value_or(f->address));
    entry->setCoordinate(p.coord);
    entry->setType(ZVPoi::kOther);
    if (f->type == ZVFavourite::kHomeOrCompany)
        entry->setType(isCompany(*f) ? ZVPoi::kCompany : ZVPoi::kHome);
    ZuvoPreference::sharedInstance().addKeywordToHistory(entry);

    if (auto at = favouriteTableView().indexPathForCell(&cell)) selectedRow_ = at->row;
    searchRouteToFavourite(f);
    if (f->type == ZVFavourite::kHomeOrCompany) sendEvent(isCompany(*f) ? 421 : 420);
    if (f->type == ZVFavourite::kPlace || f->type == ZVFavourite::kMarker) sendEvent(422);
}

// ---- 3. The route request ----

bool ZVFavouritesViewController::routeChecksPass(const CoordPtr& target) {
    const auto& env = ZVRouteScreenEnvironment::current();
    if (!env.mapView || !env.mapView()) {
        toast(kNoMapText, kToastSeconds);
        return false;
    }
    if (!env.canLocateUserPosition || !env.canLocateUserPosition() || !freshFix()) {
        toast(kLocateFailedText, kToastSeconds);
        return false;
    }
    if (!target) {
        toast(kNoPositionText, kToastSeconds);
        return false;
    }
    return true;
}

void ZVFavouritesViewController::startRouteSearch(const CoordPtr& target) {
    const auto fix = freshFix();
    if (!searcher_) {
        searcher_ = std::make_shared<ZVRouteSearcher>();
        searcher_->setDelegate(me<ZVRouteSearcherDelegate>());
    }
    ZVActivityLoadingView::showInView(view().get(), kLoadingText);
    searcher_->setSearchType(1);
    searcher_->searchRouteFromOrigin(std::make_shared<Coord>(fix->mapPoint.x, fix->mapPoint.y),
                                     target, fix->accuracy);
}

void ZVFavouritesViewController::searchRouteToPoi(const std::shared_ptr<ZVPoi>& poi) {
    if (!poi) return;
    ZuvoPreference::sharedInstance().addKeywordToHistory(poi);
    if (!routeChecksPass(poi->coordinate())) return;
    endPoi_ = poi;
    startRouteSearch(poi->coordinate());
}

void ZVFavouritesViewController::searchRouteToFavourite(const std::shared_ptr<ZVFavourite>& f) {
    const CoordPtr target = f ? favourite::coordinate(*f) : nullptr;
    if (!routeChecksPass(target)) return;
    startRouteSearch(target);
}

// ---- 4. The answer ----

std::string ZVFavouritesViewController::endNameOfSelection() const {
    if (!switchButton_->isOn()) {
        if (selectedRow_ >= 0 && selectedRow_ < static_cast<int>(historyPois_.size()))
            return historyPois_[static_cast<size_t>(selectedRow_)]->name();
        return {};
    }
    if (favouriteSelector_->select() != 0) return {};
    if (selectedRow_ == 0) return "我的家";
    if (selectedRow_ == 1) return "我的公司";
    const int i = selectedRow_ - 2;
    if (i >= 0 && i < static_cast<int>(favorPois_.size()))
        if (const auto f = favorPois_[static_cast<size_t>(i)]) return f->caption;
    return {};
}

std::shared_ptr<ns::Archivable> ZVFavouritesViewController::endPlaceOfSelection() const {
    if (!switchButton_->isOn()) return endPoi_;
    if (favouriteSelector_->select() != 0) return nullptr;
    auto& manager = ZVFavouritesManager::sharedInstance();
    if (selectedRow_ == 0) return manager.home();
    if (selectedRow_ == 1) return manager.company();
    const int i = selectedRow_ - 2;
    if (i >= 0 && i < static_cast<int>(favorPois_.size()))
        if (const auto f = favorPois_[static_cast<size_t>(i)]) return favourite::origin(*f);
    return nullptr;
}

void ZVFavouritesViewController::successWithRouteSearcher(
    ZVRouteSearcher& searcher, const DriveNavigationInfoPtr& route,
    const DriveNavigationTrafficSegments& traffic, const ZVRouteSummaries& summaries) {
    if (&searcher != searcher_.get()) return;
    auto self = shared_from_this();
    ZVActivityLoadingView::hideFromView(view().get());
    auto screen = openScreen(kRouteScreenURL, ui::URLQuery{{"map.type", 1}});

    const auto& env = ZVRouteScreenEnvironment::current();
    const std::string startName =
        (env.userLocationSubtitle ? env.userLocationSubtitle() : std::nullopt)
            .value_or(kUnknownRoad);
    const auto start = ZVPoi::routeStart(startName, route.get());
    ui::URLQuery params;
    params[kNavMapRouteParamStartName] = startName;
    params[kNavMapRouteParamEndName] = endNameOfSelection();
    params[kNavMapRouteParamStartPoi] = start;
    // The hand-over ends at the first value missing, as the route screen expects.
    if (auto end = endPlaceOfSelection()) {
        params[kNavMapRouteParamEndPoi] = end;
        if (!traffic.empty()) params[kNavTrafficInfo] = traffic;
    }
    if (auto handOver = std::dynamic_pointer_cast<ZVRouteScreenHandOver>(screen))
        handOver->setFirstRoute(route, summaries, params);
}

void ZVFavouritesViewController::failWithRouteSearcher(ZVRouteSearcher& searcher) {
    ZVActivityLoadingView::hideFromView(view().get());
    // This screen takes an error its table does not name for the network's.
    ZVToastView::showToast(
        ZVRouteErrorText(searcher.routeError(), ZVUnnamedRouteError::kNetworkWeak),
        kRouteErrorToastSeconds, {});
}

// ---- 6. Opening a favourite ----

void ZVFavouritesViewController::showFavouriteOnMap(const std::shared_ptr<ZVFavourite>& f) {
    if (!f || f->type > ZVFavourite::kTravelBook) return;
    switch (f->type) {
        case ZVFavourite::kPlace:
        case ZVFavourite::kMarker:
            showAddressFavoriteOnMap(f);
            return sendEvent(419);
        case ZVFavourite::kHomeOrCompany:
            showAddressFavoriteOnMap(f);
            return sendEvent(isCompany(*f) ? 418 : 417);
        case ZVFavourite::kDriveRoute:
            showNavigationFavouriteOnMap(f);
            return sendEvent(428);
        case ZVFavourite::kTravelBook:
            return sendEvent(428);
        default:
            return;
    }
}

void ZVFavouritesViewController::showAddressFavoriteOnMap(const std::shared_ptr<ZVFavourite>& f) {
    auto* top = ui::Navigator::shared().topViewController();
    if (dynamic_cast<ZVFavouriteMapShowing*>(top)) return;  // the map search screen already
    auto screen = openScreen(kSearchScreenURL, {});
    if (const auto& env = ZVRouteScreenEnvironment::current(); env.mapView)
        if (auto map = env.mapView()) map->setUserTrackingMode(0);
    if (auto showing = std::dynamic_pointer_cast<ZVFavouriteMapShowing>(screen)) {
        showing->setMapSearchType(2);
        showing->showFavourite(f, true);
    }
}

// ---- 8. A saved route ----

void ZVFavouritesViewController::showNavigationFavouriteOnMap(
    const std::shared_ptr<ZVFavourite>& f) {
    auto navi = std::dynamic_pointer_cast<ZVFavouriteNavi>(favourite::origin(*f));
    const DriveNavigationInfoPtr route = navi ? navi->driveNaviInfo : nullptr;
    if (!route) return;
    auto screen = openScreen(kRouteScreenURL, ui::URLQuery{{"map.type", 1}});
    auto showing = std::dynamic_pointer_cast<ZVFavouriteRouteShowing>(screen);
    if (showing) showing->setWillShowFavoriteRoute(f);

    auto place = [](const std::string& id, const std::string& name, const std::string& city,
                    const CoordPtr& at) {
        auto p = std::make_shared<ZVPoi>();
        p->setDataID(id);
        p->setName(name);
        p->setAddress(city);
        p->setCoordinate(at);
        return p;
    };
    ui::URLQuery params;
    params[kNavMapRouteParamStartName] = route->start;
    params[kNavMapRouteParamEndName] = route->end;
    params[kNavMapRouteParamStartPoi] =
        place(route->startUID, route->start, route->startCity, route->startCoord);
    params[kNavMapRouteParamEndPoi] =
        place(route->endUID, route->end, route->endCity, route->endCoord);
    if (showing) showing->setIsFavRoute(true);

    auto summary = std::make_shared<ZVRouteSummaryInfo>();
    summary->tacitc = route->tactic;
    summary->routeId = route->routeId;
    summary->distance = static_cast<unsigned long>(route->distance);
    summary->time = route->route ? static_cast<unsigned long>(route->route->time) * 1000 : 0;
    summary->charge = route->charge;
    if (auto handOver = std::dynamic_pointer_cast<ZVRouteScreenHandOver>(screen))
        handOver->setFirstRoute(route, {summary}, params);

    const auto& env = ZVRouteScreenEnvironment::current();
    const bool canLocate = env.canLocateUserPosition && env.canLocateUserPosition();
    if (!canLocate || !freshFix()) return toast(kLocateFailedText, kToastSeconds);
    if (showing)
        showing->queryTrafficFromFavStart(route->startCoord, route->endCoord, route->routeId,
                                          route->isSavedInServer, f->cloudId, route->tactic);
}
