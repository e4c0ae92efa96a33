// The route screen's planning core: from a destination to a route search, the first route and
// its alternatives fetched one by one into tables keyed by route id, selecting a route, failures
// as toasts, the keyword search of the place pickers and the loading box.
#include <algorithm>

#include "Common/Log/WebLogger.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Queries/PoiFeature.h"
#include "app/Queries/PoiSearch.h"
#include "app/Route/ZVRouteErrors.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Share/ZVRouteShare.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Timer.h"

namespace {

constexpr double kErrorToastSeconds = 3;
// A route request that has not answered by then is given up, with the network's text: the
// engine's own transfer time-out is longer than anyone waits at a loading box.
constexpr double kLoadingTimeoutSeconds = 30;

CoordPtr coordOf(const Poi& place) {
    return place.coord;
}

}  // namespace

// ---- 1. From a destination to a route search ----

void ZVRouteViewController::ShowRouteFromCurrentPostoDest(
    const std::vector<std::shared_ptr<Poi>>& places, const std::string& text,
    const std::vector<std::string>& words) {
    candidates_ = places;
    queryDestName_ = text;
    if (places.empty() || words.empty()) return;
    removeAllDrawnFeatures();
    endFuzzyWords_ = words;
    if (places.size() > 1) {
        std::vector<QueryRecommendDetailPtr> details;
        for (const auto& p : places) {
            if (auto d = std::dynamic_pointer_cast<QueryRecommendDetail>(p)) {
                details.push_back(d);
            } else if (p) {
                auto copy = std::make_shared<QueryRecommendDetail>();
                static_cast<Poi&>(*copy) = *p;
                details.push_back(copy);
            }
        }
        showCandidates(details, text);
        return;
    }
    const auto& place = places.front();
    if (!place) return;
    logWithPage("6", {{"action", "19"}}, 301);
    destPoi_ = place;
    destName_ = text;
    auto& prefs = ZuvoPreference::sharedInstance();
    if (selectFuzzyWord_) {
        // The word the user chose was put in the history by the search; the place replaces
        // it. Removing the newest entry after adding would drop the place itself.
        selectFuzzyWord_ = false;
        auto& history = prefs.historyKeywords();
        if (!history.empty()) prefs.clearHistory(history.front().get());
    }
    prefs.addKeywordToHistory(ZVPoi::initWithPoi(*place, 2));
    planTo(place, coordOf(*place), 2, true);
}

// Plans from the current position; without a usable position the user is told and nothing is
// asked (a route from the map's origin would be nonsense).
void ZVRouteViewController::planTo(const Place& place, const CoordPtr& dest, int searchType,
                                   bool homePageSearcher) {
    (void)place;
    const auto fix = usableFix();
    if (!fix) {
        hideLoadingView();
        ZVActivityLoadingView::hideFromView(view().get());
        toast(kNoPosition, kErrorToastSeconds);
        return;
    }
    if (!dest) return;
    removeSearcher();
    cancelRouteSearchRequest();
    std::shared_ptr<ZVRouteSearcher> searcher = homePageSearcher
                                                    ? std::make_shared<ZVHomePageRouteSearcher>()
                                                    : std::make_shared<ZVRouteSearcher>();
    searcher->setDelegate(self());
    routeSearcher_ = currentRouteSearcher_ = searcher;
    currentAnswered_ = false;
    needRequestThirdRoute_ = true;
    searcher->setSearchType(searchType);
    originCoord_ = std::make_shared<Coord>(fix->mapPoint.x, fix->mapPoint.y);
    showLoadingView();
    searcher->searchRouteFromOrigin(*originCoord_, *dest, 4, fix->accuracy);
}

void ZVRouteViewController::showCandidates(const std::vector<QueryRecommendDetailPtr>& all,
                                           const std::string& text) {
    hideLoadingView();
    WebLogger::ZuvoLogger().sendLogWithEvent(1001);
    mapNavType_ = kModeChoosing;
    setTitleViewFirstText(nullptr, &text, false, endFuzzyWords_.size() > 1, false);
    std::vector<QueryRecommendDetailPtr> places(
        all.begin(), all.begin() + std::min<size_t>(all.size(), kMaxCandidates));
    const ui::Rect b = view()->bounds();
    if (!poiMoveView_) {
        poiMoveView_ = ZVMoveView::initWithFrame({0, b.height, b.width, b.height});
        poiMoveView_->setDelegate(this);
    }
    poiMoveView_->setPois(places);
    std::weak_ptr<ZVRouteViewController> weak = self();
    auto moveUp = [weak, places] {
        auto s = weak.lock();
        if (!s || !s->poiMoveView_) return;
        s->poiMoveView_->moveUpInView(*s->view(), &places, true, [weak, places] {
            if (auto s2 = weak.lock()) s2->drawMiddleResult(places);
        });
        s->keepZoomColumnClear();
    };
    if (driveInfoViewController_ && driveInfoViewController_->isShown()) {
        removeRefreshRouteTimer();
        driveInfoViewController_->removeSummaryViewAnimated(true, moveUp);
    } else if (routeShareShown()) {
        shareViewController().removeShareViewAnimated(true, moveUp);
    } else if (sharedView_ && sharedView_->superview() == view().get()) {
        auto panel = std::move(sharedView_);
        if (mapView_) mapView_->dismissCalloutAfterTap = true;
        panel->scrollDownFromView(*view(), moveUp);
    } else {
        moveUp();
    }
}

// ---- 2. Dispatch of a result ----

void ZVRouteViewController::successWithRouteSearcher(ZVRouteSearcher& searcher,
                                                     const DriveNavigationInfoPtr& route,
                                                     const DriveNavigationTrafficSegments& traffic,
                                                     const ZVRouteSummaries& summaries) {
    // A route without an id cannot be kept in the tables: it is taken as a failure.
    if (!route || route->routeId.empty()) return failWithRouteSearcher(searcher);
    if (&searcher == currentRouteSearcher_.get()) currentAnswered_ = true;
    const bool first = &searcher == routeSearcher_.get();
    const bool refresh = &searcher == refreshRouteSearcher_.get();
    const bool option =
        std::any_of(optionRouteSearcherArray_.begin(), optionRouteSearcherArray_.end(),
                    [&](const auto& e) { return e.second.get() == &searcher; });
    if (!first && !refresh && !option) return;
    mapNavType_ = kModeRoutes;
    layOutForMode();
    routeError_ = 0;
    if (poiMoveView_) {
        poiMoveView_->removeFromSuperview();
        poiMoveView_->setDelegate(nullptr);
        poiMoveView_.reset();
    }
    if (first) {
        mapNavType_ = kModeRoutes;
        gotRouteSuccess(searcher, route, traffic, summaries);
    } else if (refresh) {
        gotRefreshRoute(searcher, route, traffic, summaries);
    } else if (isRefreshingRoute_) {
        gotRefreshOptionRoute(searcher, route, traffic);
    } else {
        gotOptionRoute(searcher, route, traffic);
    }
}

// ---- 3. First route of a new destination ----

void ZVRouteViewController::gotRouteSuccess(ZVRouteSearcher& searcher,
                                            const DriveNavigationInfoPtr& route,
                                            const DriveNavigationTrafficSegments& traffic,
                                            const ZVRouteSummaries& summaries) {
    ++loadingGeneration_;
    if (driveRouteOverlayView_) hideDriveRouteOverlayView();
    removeAllDrawnFeatures();
    ZVActivityLoadingView::hideFromView(view().get());
    hideLoadingView();
    navEngineArray_.clear();
    if (auto engine = searcher.naviEngine()) navEngineArray_[route->routeId] = engine;
    selectRouteIndex_ = 0;
    driveInfoViewController().setClickRouteIndex(0);
    if (summarizeView_) summarizeView_->removeFromSuperview();
    summarizeView_.reset();
    ui::URLQuery params;
    if (!destName_.empty()) params[kNavMapRouteParamEndName] = destName_;
    if (destPoi_) params[kNavMapRouteParamEndPoi] = destPoi_;
    const auto& env = ZVRouteScreenEnvironment::current();
    auto subtitle = env.userLocationSubtitle ? env.userLocationSubtitle() : std::nullopt;
    if (subtitle && !subtitle->empty()) {
        params[kNavMapRouteParamStartName] = *subtitle;
        route->start = *subtitle;
    } else {
        route->start = kUnknownRoad;
    }
    params[kNavMapRouteParamStartPoi] =
        std::static_pointer_cast<ns::Archivable>(startPlaceFor(*route, subtitle));
    if (!traffic.empty()) params[kNavTrafficInfo] = traffic;
    setFirstRoute(route, summaries, params);
    openingChecked_ = true;
    showRoutes(true);
    if (summaries.size() < 2) {
        driveInfoViewController().setGotAllRoutes(true);
    } else {
        driveInfoViewController().setGotAllRoutes(false);
        requestOptionRoutes(summaries[1]->routeId);
    }
}

std::shared_ptr<ZVPoi> ZVRouteViewController::startPlaceFor(
    const DriveNavigationInfo& route, const std::optional<std::string>& name) const {
    auto start = std::make_shared<ZVPoi>();
    start->setDataID(route.startUID);
    start->setName(name.value_or(""));
    start->setAddress(route.startCity);
    start->setCoordinate(route.startCoord);
    return start;
}

// ---- 4. Installing a set of routes ----

void ZVRouteViewController::setFirstRoute(const DriveNavigationInfoPtr& route,
                                          const ZVRouteSummaries& summaries,
                                          const ui::URLQuery& params) {
    if (!firstRoute_) firstRoute_ = route;
    routeInfo_ = route;
    routesArray_.clear();
    if (route && !route->routeId.empty()) routesArray_[route->routeId] = route;
    routesSummaryArray_ = summaries;
    if (summaries.size() == 2) sendEventLog(1217);
    if (summaries.size() == 3) sendEventLog(1218);
    routeParams_ = params;
    trafficInfo_.clear();
    if (auto it = params.find(kNavTrafficInfo); it != params.end())
        if (const auto* t = std::any_cast<DriveNavigationTrafficSegments>(&it->second))
            trafficInfo_ = *t;
    trafficArray_.clear();
    if (route && !trafficInfo_.empty()) trafficArray_[route->routeId] = trafficInfo_;
    routeSummary_ = summaries.empty() ? nullptr : summaries.front();
    noteTrafficTimes(!trafficInfo_.empty());
    optionRouteSearcherArray_.clear();
}

void ZVRouteViewController::setFirstRouteEngine(const Engine& engine) {
    if (!engine) return;
    navEngine_ = engine;
    naviCtrl_ = engine->naviCtrl();
}

void ZVRouteViewController::noteTrafficTimes(bool hasTraffic) {
    if (!hasTraffic) return;
    updateRouteTrafficTime_ = double(ZVParseDriveInfo::getTrafficTimestamp() / 1000);
    nextUpdateRouteTrafficTime_ =
        ns::Clock::now() + ZVParseDriveInfo::getTrafficUpdateIntervalSec();
}

// ---- 5. Alternative routes ----

void ZVRouteViewController::requestOptionRoutes(const std::string& routeId) {
    cancelRouteSearchRequest();
    auto searcher = std::make_shared<ZVHomePageRouteSearcher>();
    searcher->setDelegate(self());
    currentRouteSearcher_ = searcher;
    currentAnswered_ = false;
    optionRouteSearcherArray_[routeId] = searcher;
    const auto fix = ZVRouteScreenEnvironment::current().userFix
                         ? ZVRouteScreenEnvironment::current().userFix()
                         : std::nullopt;
    searcher->searchRouteWithFavoriteRouteID(routeId, std::make_shared<Coord>(0, 0),
                                             fix ? fix->accuracy : 0);
}

void ZVRouteViewController::gotOptionRoute(ZVRouteSearcher& searcher,
                                           const DriveNavigationInfoPtr& route,
                                           const DriveNavigationTrafficSegments& traffic) {
    if (auto engine = searcher.naviEngine()) navEngineArray_[route->routeId] = engine;
    if (!needRequestThirdRoute_) {
        routeInfo_ = route;
        trafficInfo_ = traffic;
        for (size_t i = 0; i < routesSummaryArray_.size(); ++i)
            if (routesSummaryArray_[i]->routeId == route->routeId) selectRouteIndex_ = int(i);
        addOptionRoute(route, traffic);
        routeClickedWithIndex(selectRouteIndex_);
        return;
    }
    if (navEngineArray_.size() >= routesSummaryArray_.size()) {
        optionRouteSearcherArray_.clear();
        addOptionRoute(route, traffic);
        return;
    }
    addOptionRoute(route, traffic);
    if (routesSummaryArray_.size() > 2) requestOptionRoutes(routesSummaryArray_[2]->routeId);
}

void ZVRouteViewController::addOptionRoute(const DriveNavigationInfoPtr& route,
                                           const DriveNavigationTrafficSegments& traffic) {
    if (startNavFlag_ && routesSummaryArray_.size() == 1) return;
    // An alternative goes between the same places as the first route, under the names the
    // person chose, not those the route service gave its ends.
    if (auto it = routeParams_.find(kNavMapRouteParamStartName); it != routeParams_.end())
        if (const auto* name = std::any_cast<std::string>(&it->second)) route->start = *name;
    if (!destName_.empty()) route->end = destName_;
    routesArray_[route->routeId] = route;
    trafficArray_[route->routeId] = traffic;
    if (!startNavFlag_) drawDriveLineOnMap(true, route, traffic, false);
    driveInfoViewController().gotOneOptionRoute(route->routeId);
}

// ---- 6. Selecting a route ----

void ZVRouteViewController::routeClickedWithIndex(int i) {
    if (i < 0 || size_t(i) >= routesSummaryArray_.size()) return;
    const std::string& id = routesSummaryArray_[size_t(i)]->routeId;
    if (!routesArray_.count(id)) {
        needRequestThirdRoute_ = false;
        requestOptionRoutes(id);
        driveInfoViewController().showLoadingViewForRoute(id);
        ZVToastView::showToast(kRoutingText, 3, {0, 0});
        return;
    }
    selectRouteIndex_ = i;
    highLightRoute(i);
    if (mapView_ && driveLineBound_) {
        const double minHeight = routeMoveView() ? routeMoveView()->minHeight() : 0;
        const ui::EdgeInsets padding = routesPadding(topEdge() + 15, minHeight);
        const NVMMapRect rect = driveLineBound_->mapRect();
        const int16_t fit = mapView_->levelForMapSize(rect.size, padding);
        const int16_t level = mapView_->level();
        const bool fits = fit == level || fit == int16_t(level + 1);
        if (!fits || dragMap_) mapView_->setVisibleMapRect(rect, padding, 0.5);
    }
    dragMap_ = false;
    firstShowRoute_ = true;
}

void ZVRouteViewController::highLightRoute(int i) {
    if (i < 0 || size_t(i) >= routesSummaryArray_.size()) return;
    routeSummary_ = routesSummaryArray_[size_t(i)];
    const std::string& id = routeSummary_->routeId;
    if (auto it = routesArray_.find(id); it != routesArray_.end()) routeInfo_ = it->second;
    auto t = trafficArray_.find(id);
    trafficInfo_ = t != trafficArray_.end() ? t->second : DriveNavigationTrafficSegments{};
    showRouteInfo(false);
    if (driveRouteOverlayView_) driveRouteOverlayView_->highlightRoute(id);
}

void ZVRouteViewController::removeOptionRoute() {
    if (routesArray_.size() <= 1 || !routeSummary_) return;
    const std::string keep = routeSummary_->routeId;
    std::erase_if(navEngineArray_, [&](const auto& e) { return e.first != keep; });
    std::erase_if(trafficArray_, [&](const auto& e) { return e.first != keep; });
    std::erase_if(routesArray_, [&](const auto& e) { return e.first != keep; });
    driveInfoViewController().setClickRouteIndex(0);
    selectRouteIndex_ = 0;
}

void ZVRouteViewController::hideOptionRoutes() {
    if (driveRouteOverlayView_) driveRouteOverlayView_->removeUnHighlightRoute();
}

// ---- 7. Showing the routes ----

void ZVRouteViewController::showRoutes(bool zoom) {
    if (!routeInfo_) return;
    mapNavType_ = kModeRoutes;
    layOutForMode();
    removeAllDrawnFeatures();
    hideDriveRouteOverlayView();
    auto text = [this](const char* key) -> std::optional<std::string> {
        auto it = routeParams_.find(key);
        if (it == routeParams_.end()) return std::nullopt;
        if (const auto* s = std::any_cast<std::string>(&it->second)) return *s;
        return std::nullopt;
    };
    auto place = [this](const char* key) -> Place {
        auto it = routeParams_.find(key);
        if (it == routeParams_.end()) return nullptr;
        if (const auto* p = std::any_cast<Place>(&it->second)) return *p;
        if (const auto* p = std::any_cast<std::shared_ptr<ZVPoi>>(&it->second)) return *p;
        return nullptr;
    };
    const auto startName = text(kNavMapRouteParamStartName);
    const auto endName = text(kNavMapRouteParamEndName);
    destName_ = endName.value_or(kUnknownRoad);
    if (auto p = place(kNavMapRouteParamEndPoi)) destPoi_ = p;
    if (auto p = place(kNavMapRouteParamStartPoi)) startPoi_ = p;
    if (startName) routeInfo_->start = *startName;
    if (endName) routeInfo_->end = *endName;
    setTitleViewFirstText(startName ? &*startName : nullptr, &destName_, false, false, true);
    if (mapView_ && ZuvoPreference::sharedInstance().showTrafficState())
        mapView_->scheduleRefreshTrafficAtDate(ns::Clock::now());
    scheduleTrafficUpdate(ZVParseDriveInfo::getTrafficUpdateIntervalSec());
    firstShowRoute_ = true;
    originCoord_ = routeInfo_->startCoord;
    destCoord_ = routeInfo_->endCoord;
    drawWayPoints();
    drawDriveLineOnMap(true, routeInfo_, trafficInfo_, true);
    if (zoom) {
        driveInfoViewController().initLoadingViewWithRoutesSummary(routesSummaryArray_);
        for (const auto& [id, r] : routesArray_)
            if (r != routeInfo_) driveInfoViewController().gotOneOptionRoute(id);
        showRouteInfo(true);
    }
}

// ---- 8. Searchers ----

void ZVRouteViewController::cancelRouteSearchRequest() {
    if (!currentRouteSearcher_) return;
    currentRouteSearcher_->setDelegate({});
    if (currentRouteSearcher_ == refreshRouteSearcher_) refreshRouteSearcher_.reset();
    currentRouteSearcher_.reset();
}

void ZVRouteViewController::removeSearcher() {
    if (!refreshRouteSearcher_) return;
    refreshRouteSearcher_->setDelegate({});
    if (currentRouteSearcher_ == refreshRouteSearcher_) currentRouteSearcher_.reset();
    refreshRouteSearcher_.reset();
}

// ---- 9. Keyword search of the place pickers ----

void ZVRouteViewController::poiSearchWithKeyword(const std::string& keyword) {
    showLoadingView(kKeywordQueryingText);
    if (poiSearch_) {
        poiSearch_->cancel();
        poiSearch_->delegate.reset();
    }
    const auto& env = ZVRouteScreenEnvironment::current();
    auto city = env.currentCityName ? env.currentCityName() : std::nullopt;
    if (!poiSearchAnswer_) poiSearchAnswer_ = std::make_shared<PoiSearchAnswer>(weakSelf());
    poiSearch_ = std::make_shared<PoiSearch>(0);
    poiSearch_->delegate = poiSearchAnswer_;
    poiSearch_->keyword = keyword;
    // The city the map is in: a picker far from the capital searches where the user is.
    if (city) poiSearch_->city = *city;
    poiSearch_->boundFlag = 0;
    poiSearch_->startQuery();
}

void ZVRouteViewController::PoiSearchAnswer::poiSearchWithResult(
    PoiSearch&, std::shared_ptr<PoiQueryResult> result) {
    auto s = screen.lock();
    if (!s) return;
    s->hideLoadingView();
    std::vector<Place> places;
    if (result)
        for (const auto& f : result->features) places.push_back(f);
    if (places.empty()) {
        ZVToastView::showToast("抱歉，未找到结果。", 1, {0, 0});
        return;
    }
    if (s->mapNavType_ != kModePickFavourite) places.resize(1);
    s->addFavorite(places);
}

void ZVRouteViewController::PoiSearchAnswer::poiSearchWithError(PoiSearch&, const ns::Error&,
                                                                std::shared_ptr<PoiQueryResult>) {
    if (auto s = screen.lock()) {
        s->hideLoadingView();
        ZVToastView::showToast("抱歉，发生未知错误，请稍候重试。", 1, {0, 0});
    }
}

// ---- failures ----

void ZVRouteViewController::failWithRouteSearcher(ZVRouteSearcher& searcher) {
    if (&searcher == currentRouteSearcher_.get()) currentAnswered_ = true;
    if (&searcher == routeSearcher_.get() && !isRefreshingRoute_) {
        ++loadingGeneration_;
        ZVActivityLoadingView::hideFromView(view().get());
        hideLoadingView();
        startNavFlag_ = false;
        routeSearcher_.reset();
        if (currentRouteSearcher_.get() == &searcher) currentRouteSearcher_.reset();
        showRouteErrorToast(searcher.routeError());
        return;
    }
    if (&searcher == refreshRouteSearcher_.get() || isRefreshingRoute_) return refreshFailed();
    std::string fetching;
    for (const auto& [id, s] : optionRouteSearcherArray_)
        if (s.get() == &searcher) fetching = id;
    if (fetching.empty()) return;
    if (requestOptionRouteTimes_ < kMaxOptionRetries) {
        ++requestOptionRouteTimes_;
        requestOptionRoutes(fetching);
        return;
    }
    startNavFlag_ = false;
    showRouteErrorToast(searcher.routeError());
    requestOptionRouteTimes_ = 0;
    for (const auto& s : routesSummaryArray_)
        if (!routesArray_.count(s->routeId))
            driveInfoViewController().removeLoadingForRoute(s->routeId);
    driveInfoViewController().setClickRouteIndex(selectRouteIndex_);
    if (currentRouteSearcher_.get() == &searcher) cancelRouteSearchRequest();
}

void ZVRouteViewController::showRouteErrorToast(int code) {
    ZVToastView::showToast(ZVRouteErrorText(code), kErrorToastSeconds, {0, 0});
}

// ---- 10. Loading box ----

void ZVRouteViewController::showLoadingView(const char* text) {
    stopTimer();
    removeRefreshRouteTimer();
    if (!loadingView_) {
        loadingView_ = std::make_shared<ZVActivityLoadingView>(view().get(), text);
        loadingView_->setTag(kLoadingTag);
    }
    loadingView_->setText(text);
    loadingView_->show();
    // A route service that never answers must not leave the box up for good.
    const uint64_t generation = ++loadingGeneration_;
    std::weak_ptr<ZVRouteViewController> weak = self();
    if (loadingTimer_) loadingTimer_->invalidate();
    loadingTimer_ = ns::Timer::scheduled(kLoadingTimeoutSeconds, false, [weak, generation] {
        if (auto s = weak.lock()) s->loadingTimedOut(generation);
    });
}

void ZVRouteViewController::loadingTimedOut(uint64_t generation) {
    if (generation != loadingGeneration_ || !loadingView_ || !loadingView_->superview()) return;
    cancelRouteSearchRequest();
    routeSearcher_.reset();
    startNavFlag_ = false;
    hideLoadingView();
    ZVToastView::showToast(kStalledText, kErrorToastSeconds, {0, 0});
}

bool ZVRouteViewController::loadingShown() const {
    return loadingView_ && loadingView_->superview() && !loadingView_->isHidden();
}

void ZVRouteViewController::hideLoadingView() {
    if (loadingView_) loadingView_->hide();
    startTimer();
    startRefreshRouteTimer();
}

void ZVRouteViewController::operationDidHappen() {
    startRefreshRouteTimer();
}
