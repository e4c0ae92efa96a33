// The route screen's traffic refresh: a 60 s repeating timer opens a gate, a traffic update
// asks for the same routes again, the answers fill shadow tables, and a complete set replaces
// the shown routes in one step.
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Timer.h"

bool ZVRouteViewController::isRouteRefreshNeeded() {
    if (mapNavType_ != kModeRoutes || !driveInfoViewController_) return false;
    if (!driveInfoViewController_->isShown()) return false;
    const auto& route = driveInfoViewController_->routeInfo();
    return route && !route->routeId.empty();
}

void ZVRouteViewController::startRefreshRouteTimer() {
    if (!isRouteRefreshNeeded()) return;
    forceStartRefreshRouteTimer();
}

void ZVRouteViewController::forceStartRefreshRouteTimer() {
    if (refreshRouteTimer_) refreshRouteTimer_->invalidate();
    canRefreshRoute_ = false;
    std::weak_ptr<ZVRouteViewController> weak = self();
    refreshRouteTimer_ = ns::Timer::scheduled(kRefreshSeconds, true, [weak] {
        if (auto s = weak.lock()) s->handleRefresh();
    });
}

void ZVRouteViewController::removeRefreshRouteTimer() {
    if (refreshRouteTimer_) refreshRouteTimer_->invalidate();
    refreshRouteTimer_.reset();
    removeSearcher();
    canRefreshRoute_ = false;
}

void ZVRouteViewController::handleRefresh() {
    if (hasPendingRefreshRouteTask_) refreshRoute();
    canRefreshRoute_ = true;
}

void ZVRouteViewController::trafficUpdated() {
    if (canRefreshRoute_) {
        refreshRoute();
    } else {
        hasPendingRefreshRouteTask_ = true;
    }
}

void ZVRouteViewController::updateTrafficWhenNotNav() {
    if (mapNavType_ != 2) trafficUpdated();
}

void ZVRouteViewController::scheduleTrafficUpdate(double seconds) {
    cancelTrafficUpdate();
    std::weak_ptr<ZVRouteViewController> weak = self();
    trafficUpdateTimer_ = ns::Timer::scheduled(seconds, false, [weak] {
        if (auto s = weak.lock()) s->updateTrafficWhenNotNav();
    });
}

void ZVRouteViewController::cancelTrafficUpdate() {
    if (trafficUpdateTimer_) trafficUpdateTimer_->invalidate();
    trafficUpdateTimer_.reset();
}

void ZVRouteViewController::refreshRoute() {
    if (!isRouteRefreshNeeded() || !usableFix() || !destCoord_) return;
    const DriveNavigationInfoPtr route = driveInfoViewController_->routeInfo();
    const bool favourite =
        ZVFavouritesManager::sharedInstance().isFavouriteWithDataId(route->routeId);
    if (!favourite && ZVDriveInfoViewController::hasWayPointsOrDragPoints(route.get())) return;
    // A search of the user's (a new destination, an alternative of the chain) is never cut
    // short by a refresh: the refresh waits for the next tick.
    if (currentRouteSearcher_ && !currentAnswered_ &&
        currentRouteSearcher_ != refreshRouteSearcher_) {
        hasPendingRefreshRouteTask_ = true;
        return;
    }
    removeSearcher();
    cancelRouteSearchRequest();
    auto searcher = std::make_shared<ZVHomePageRouteSearcher>();
    searcher->setDelegate(self());
    refreshRouteSearcher_ = currentRouteSearcher_ = searcher;
    currentAnswered_ = false;
    isRefreshingRoute_ = true;
    const auto fix = usableFix();
    if (favourite) {
        searcher->setIsOriginCurrentLocation(false);
        searcher->searchRouteWithFavoriteRouteID(route->routeId, std::make_shared<Coord>(0, 0),
                                                 fix ? fix->accuracy : 0);
        return;
    }
    searcher->setIsOriginCurrentLocation(driveInfoViewController_->isOriginCurrentLocation());
    needRequestThirdRoute_ = true;
    searcher->setSearchType(100);
    // Planned again with the tactic the routes were planned with: a tactic chosen on the
    // panel holds until the person chooses another.
    const int tactic = route->tactic == ZVDriveInfoViewController::kTacticDistanceShort ||
                               route->tactic == ZVDriveInfoViewController::kTacticAvoidHighway
                           ? route->tactic
                           : ZVDriveInfoViewController::kTacticTimeShort;
    searcher->searchRouteFromOrigin(originCoord_, destCoord_, tactic, fix ? fix->accuracy : 0);
}

void ZVRouteViewController::gotRefreshRoute(ZVRouteSearcher& searcher,
                                            const DriveNavigationInfoPtr& route,
                                            const DriveNavigationTrafficSegments& traffic,
                                            const ZVRouteSummaries& summaries) {
    if (!isRouteRefreshNeeded()) return;
    std::optional<std::string> startName;
    const auto& env = ZVRouteScreenEnvironment::current();
    if (searcher.isOriginCurrentLocation() && env.userLocationSubtitle)
        startName = env.userLocationSubtitle();
    if (!startName || startName->empty())
        startName = route->start.empty() ? std::string(kUnknownRoad) : route->start;
    ui::URLQuery params;
    params[kNavMapRouteParamStartName] = *startName;
    if (!destName_.empty()) params[kNavMapRouteParamEndName] = destName_;
    params[kNavMapRouteParamStartPoi] =
        std::static_pointer_cast<ns::Archivable>(startPlaceFor(*route, startName));
    if (destPoi_) params[kNavMapRouteParamEndPoi] = destPoi_;
    if (!traffic.empty()) params[kNavTrafficInfo] = traffic;
    route->start = *startName;
    route->end = destName_;
    const Engine engine = searcher.naviEngine();
    if (summaries.size() <= 1) {
        isRefreshingRoute_ = false;
        navEngine_ = engine;
        naviCtrl_ = engine ? engine->naviCtrl() : nullptr;
        selectRouteIndex_ = 0;
        driveInfoViewController().setClickRouteIndex(0);
        setFirstRoute(route, summaries, params);
        showRoutes(true);
        navEngineArray_.clear();
        if (engine) navEngineArray_[route->routeId] = engine;
        hasPendingRefreshRouteTask_ = false;
        removeSearcher();
    } else {
        refreshNavEngineArray_.emplace();
        if (engine) (*refreshNavEngineArray_)[route->routeId] = engine;
        refreshSummaryArray_ = summaries;
        refreshTrafficArray_.emplace();
        (*refreshTrafficArray_)[summaries[0]->routeId] = traffic;
        refreshRoutesArray_.emplace();
        (*refreshRoutesArray_)[summaries[0]->routeId] = route;
        refreshParams_ = params;
        noteTrafficTimes(!traffic.empty());
        optionRouteSearcherArray_.clear();
        needRequestThirdRoute_ = true;
        requestOptionRoutes(summaries[1]->routeId);
    }
    sendEventLog(1205);
}

void ZVRouteViewController::gotRefreshOptionRoute(ZVRouteSearcher& searcher,
                                                  const DriveNavigationInfoPtr& route,
                                                  const DriveNavigationTrafficSegments& traffic) {
    if (!refreshSummaryArray_ || !refreshNavEngineArray_) return;
    (*refreshRoutesArray_)[route->routeId] = route;
    (*refreshTrafficArray_)[route->routeId] = traffic;
    if (auto engine = searcher.naviEngine()) (*refreshNavEngineArray_)[route->routeId] = engine;
    const ZVRouteSummaries& shadow = *refreshSummaryArray_;
    if (refreshNavEngineArray_->size() < shadow.size()) {
        if (shadow.size() > 2) requestOptionRoutes(shadow[2]->routeId);
        return;
    }
    optionRouteSearcherArray_.clear();
    isRefreshingRoute_ = false;
    int index = selectRouteIndex_;
    if (index < 0 || size_t(index) >= shadow.size()) {
        const int tactic = routeSummary_ ? routeSummary_->tacitc : -1;
        index = shadow.size() > 1 && shadow[1]->tacitc == tactic ? 1 : 0;
        driveInfoViewController().setClickRouteIndex(index);
    }
    selectRouteIndex_ = index;
    const std::string& id = shadow[size_t(index)]->routeId;
    routeInfo_ = (*refreshRoutesArray_)[id];
    trafficInfo_ = (*refreshTrafficArray_)[id];
    routeSummary_ = shadow[size_t(index)];
    // The whole set is swapped at once: the shown tables never mix old and new routes.
    routesArray_ = std::move(*refreshRoutesArray_);
    trafficArray_ = std::move(*refreshTrafficArray_);
    navEngineArray_ = std::move(*refreshNavEngineArray_);
    routesSummaryArray_ = shadow;
    if (auto it = navEngineArray_.find(id); it != navEngineArray_.end()) {
        navEngine_ = it->second;
        naviCtrl_ = navEngine_ ? navEngine_->naviCtrl() : nullptr;
    }
    if (refreshParams_) routeParams_ = *refreshParams_;
    dropShadowTables();
    showRefreshRoutes();
    removeSearcher();
    hasPendingRefreshRouteTask_ = false;
}

void ZVRouteViewController::dropShadowTables() {
    refreshRoutesArray_.reset();
    refreshTrafficArray_.reset();
    refreshNavEngineArray_.reset();
    refreshSummaryArray_.reset();
    refreshParams_.reset();
}

void ZVRouteViewController::refreshFailed() {
    hasPendingRefreshRouteTask_ = false;
    scheduleTrafficUpdate(kRefreshSeconds);
    isRefreshingRoute_ = false;
    dropShadowTables();
    removeSearcher();
    optionRouteSearcherArray_.clear();
}

void ZVRouteViewController::showRefreshRoutes() {
    removeAllDrawnFeatures();
    hideDriveRouteOverlayView();
    mapNavType_ = kModeRoutes;
    auto text = [this](const char* key) -> std::optional<std::string> {
        auto it = routeParams_.find(key);
        if (it == routeParams_.end()) return std::nullopt;
        if (const auto* s = std::any_cast<std::string>(&it->second)) return *s;
        return std::nullopt;
    };
    const auto startName = text(kNavMapRouteParamStartName);
    if (auto endName = text(kNavMapRouteParamEndName)) destName_ = *endName;
    if (routeInfo_) {
        if (startName) routeInfo_->start = *startName;
        if (!destName_.empty()) routeInfo_->end = destName_;
    }
    setTitleViewFirstText(startName ? &*startName : nullptr, &destName_, false, false, true);
    scheduleTrafficUpdate(ZVParseDriveInfo::getTrafficUpdateIntervalSec());
    firstShowRoute_ = true;
    drawWayPoints();
    if (routeInfo_) {
        originCoord_ = routeInfo_->startCoord;
        destCoord_ = routeInfo_->endCoord;
    }
    // The selected route at once, the others a little later, so the first frame is quick.
    std::weak_ptr<ZVRouteViewController> weak = self();
    const std::string selected = routeInfo_ ? routeInfo_->routeId : std::string();
    auto draw = [weak](std::string id) {
        return [weak, id] {
            if (auto s = weak.lock()) s->drawRefreshRoute(id);
        };
    };
    refreshDrawTimers_.clear();
    refreshDrawTimers_.push_back(ns::Timer::scheduled(0, false, draw(selected)));
    int n = 0;
    for (const auto& s : routesSummaryArray_) {
        if (s->routeId == selected) continue;
        ++n;
        refreshDrawTimers_.push_back(ns::Timer::scheduled(2.0 * n, false, draw(s->routeId)));
    }
    showRouteInfo(false);
}
