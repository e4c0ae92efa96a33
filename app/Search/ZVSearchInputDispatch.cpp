// The search input screen's searches and what it does with their answers: a destination is
// routed from the user's position and shown on the route screen; home, company and favourite
// choices open the route screen's picking mode.
#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/WebLogger.h"
#include "Common/Model/ZVHistoryPlace.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/ZVRouteErrors.h"
#include "app/Route/ZVRouteViewControllerHandOver.h"
#include "app/Search/ZVPoi.h"
#include "app/Search/ZVSearchInputEnvironment.h"
#include "app/Search/ZVSearchInputViewController.h"
#include "app/Search/ZVSearchScreens.h"
#include "platform/ns/Clock.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"

namespace {

constexpr double kErrorToastSeconds = 3;
constexpr const char* kUnknownError = "抱歉，发生未知错误，请稍候重试。";
constexpr const char* kNoResult = "抱歉，未找到结果。";
constexpr const char* kNoLocation = "无法定位你的当前位置，请稍后重试";
constexpr const char* kNoDestination = "sorry，没有找到你想要的目的地，请尝试更换查询词";
constexpr const char* kNoResultInCity = "抱歉，全市均无相关结果。";
constexpr const char* kUnknownRoad = "未知道路";
constexpr const char* kRouteScreenURL = "Zuvo://NavMap";
// Route search types sent to the engine.
constexpr int kRouteToHistoryPlace = 1;
constexpr int kRouteToSearchedPlace = 2;
constexpr int kRouteTactic = 4;

void toast(const std::string& text, double seconds) {
    ZVToastView::showToast(text, seconds, {0, 0});
}

std::shared_ptr<ZVRouteScreenHandOver> openRouteScreen(const std::optional<ui::URLQuery>& query,
                                                       bool animated, unsigned transition) {
    ui::URLAction action;
    action.path = kRouteScreenURL;
    if (query) action.query = *query;
    action.animated = animated;
    action.transition = transition;
    return std::dynamic_pointer_cast<ZVRouteScreenHandOver>(ui::Navigator::shared().open(action));
}

CoordPtr coordinateOf(const ns::Archivable* place) {
    if (auto* poi = dynamic_cast<const ZVPoi*>(place)) return poi->coordinate();
    if (auto* poi = dynamic_cast<const Poi*>(place)) return poi->coord;
    if (auto* feature = dynamic_cast<const PoiFeature*>(place)) return feature->coordinate();
    return nullptr;
}

}  // namespace

struct ZVSearchInputViewController::Fix {
    NVMMapPoint mapPoint{0, 0};
    double accuracy = 0;
};

std::string ZVSearchInputViewController::routeErrorText(int code) {
    return ZVRouteErrorText(code);
}

void ZVSearchInputViewController::showRouteErrorToast(int code) {
    toast(routeErrorText(code), kErrorToastSeconds);
}

// The position counts only while the application may use it and its fix is at most an hour
// old; otherwise the user is told, and nothing is searched.
std::optional<ZVSearchInputViewController::Fix> ZVSearchInputViewController::usableFix() {
    const auto& env = ZVSearchInputEnvironment::current();
    const bool allowed = env.canLocateUserPosition && env.canLocateUserPosition();
    const auto fix = allowed && env.userFix ? env.userFix() : std::nullopt;
    if (!fix || ns::Clock::now() - fix->timestamp > kMaxFixAgeSeconds) {
        hideLoadingView();
        toast(kNoLocation, kErrorToastSeconds);
        return std::nullopt;
    }
    return Fix{fix->mapPoint, fix->accuracy};
}

void ZVSearchInputViewController::startRoute(const CoordPtr& destination, int type,
                                             const Fix& fix) {
    // A place that says nowhere (an old history entry, a reply without coordinates) has no
    // route: the user is told instead of being left under the loading box.
    if (!destination) {
        hideLoadingView();
        return toast(kUnknownError, kQMToastDurationShort);
    }
    if (routeSearcher_) routeSearcher_->setDelegate({});
    routeSearcher_ = std::make_shared<ZVRouteSearcher>();
    routeSearcher_->setDelegate(
        std::dynamic_pointer_cast<ZVRouteSearcherDelegate>(shared_from_this()));
    routeSearcher_->setSearchType(type);
    CoordPtr origin = Coord::coordWithX(fix.mapPoint.x, fix.mapPoint.y);
    CoordPtr end = Coord::coordWithX(destination->x(), destination->y());
    routeSearcher_->searchRouteFromOrigin(origin, end, kRouteTactic, fix.accuracy);
}

void ZVSearchInputViewController::openPickingMode(std::vector<std::shared_ptr<ns::Archivable>> pois,
                                                  int mapType, std::vector<std::string> keywords) {
    ui::URLQuery query;
    query["pois"] = std::move(pois);
    query["map.type"] = mapType;
    query["keywords"] = std::move(keywords);
    openRouteScreen(query, true, ui::animation::kTransitionCurlUp);
}

// ---- Searches ----

void ZVSearchInputViewController::searchWithName(const std::string& name) {
    const auto& env = ZVSearchInputEnvironment::current();
    auto params = std::make_shared<DriveQueryNameParams>();
    params->uvid = UIApplicationExtension::UVID();
    params->bound = env.visibleBound ? env.visibleBound() : nullptr;
    params->endName = name;
    params->moblog = searchType_ == 0;
    if (!nameQuery_) {
        nameQuery_ = std::make_shared<QMDriveNavigationQueryByName>(nullptr);
        nameQuery_->delegate =
            std::dynamic_pointer_cast<QMDriveNavigationQueryByNameDelegate>(shared_from_this());
    }
    nameQuery_->cancel();
    nameQuery_->params = params;
    nameQuery_->executeAsynchronous();
    showLoadingView();
}

void ZVSearchInputViewController::searchWithTip(const CMTip& tip) {
    const auto id = tip.extensions.find(0);
    if (id != tip.extensions.end() && !id->second.empty())
        searchWithDataId(id->second);
    else
        searchWithName(tip.caption);
    queryDestName_ = tip.caption;
}

void ZVSearchInputViewController::searchWithDataId(const std::string& dataId) {
    if (poiSearch_) poiSearch_->cancel();
    poiSearch_ = std::make_shared<PoiSearch>(2);
    poiSearch_->dataId = dataId;
    poiSearch_->delegate = std::dynamic_pointer_cast<PoiSearchDelegate>(shared_from_this());
    poiSearch_->startQuery();
    showLoadingView();
}

void ZVSearchInputViewController::searchWithPoi(const std::shared_ptr<ZVHistoryPlace>& place) {
    if (searchType_ != 0 || !place) return;
    const auto fix = usableFix();
    if (!fix) return;
    showLoadingView();
    queryDestName_ = place->name();
    destPoi_ = place;
    const auto& env = ZVSearchInputEnvironment::current();
    if (env.addKeywordToHistory) env.addKeywordToHistory(place);
    startRoute(coordinateOf(place.get()), kRouteToHistoryPlace, *fix);
}

// The place goes to the head of the history and becomes the destination of a route.
void ZVSearchInputViewController::routeToPlace(const std::shared_ptr<Poi>& place,
                                               const std::string& destName) {
    const auto fix = usableFix();
    if (!fix) return;
    showLoadingView();
    queryDestName_ = destName;
    auto poi = ZVPoi::initWithPoi(*place, ZVPoi::kOther);
    const auto& env = ZVSearchInputEnvironment::current();
    if (env.addKeywordToHistory) env.addKeywordToHistory(poi);
    destPoi_ = place;
    startRoute(poi->coordinate(), kRouteToSearchedPlace, *fix);
}

// ---- Answers ----

void ZVSearchInputViewController::deselectTipsRow() {
    if (!tipsTable_) return;
    if (auto selected = tipsTable_->indexPathForSelectedRow())
        tipsTable_->deselectRow(*selected, true);
}

void ZVSearchInputViewController::poiSearchWithResult(PoiSearch& search,
                                                      std::shared_ptr<PoiQueryResult> result) {
    auto self = shared_from_this();
    hideLoadingView();
    if (!result) return toast(kUnknownError, kQMToastDurationShort);
    deselectTipsRow();
    if (result->features.empty() || !result->features.front())
        return toast(kNoResult, kQMToastDurationShort);
    const PoiFeaturePtr first = result->features.front();
    if (searchType_ == 1 || searchType_ == 2)
        return openPickingMode({first}, mapTypeOfType(), {first->caption});
    if (searchType_ == 3) {
        std::vector<std::shared_ptr<ns::Archivable>> all(result->features.begin(),
                                                         result->features.end());
        const std::string keyword = !search.keyword.empty()   ? search.keyword
                                    : !queryDestName_.empty() ? queryDestName_
                                                              : first->caption;
        return openPickingMode(std::move(all), 3, {keyword});
    }
    const auto fix = usableFix();
    if (!fix) return;
    auto poi = ZVPoi::initWithPoi(*first, ZVPoi::kOther);
    const auto& env = ZVSearchInputEnvironment::current();
    if (env.addKeywordToHistory) env.addKeywordToHistory(poi);
    destPoi_ = first;
    showLoadingView();
    startRoute(first->coordinate(), kRouteToSearchedPlace, *fix);
}

void ZVSearchInputViewController::poiSearchWithError(PoiSearch&, const ns::Error& error,
                                                     std::shared_ptr<PoiQueryResult> page) {
    hideLoadingView();
    const auto* info = page ? page->pointInfo.get() : nullptr;
    if (info && info->category) {
        // A category search that found places elsewhere in the city says nothing.
        if (info->count == 0) toast(kNoResultInCity, kQMToastDurationShort);
    } else {
        ZVToastView::makeZuvoToast(error);
    }
    deselectTipsRow();
}

void ZVSearchInputViewController::driveNavigationQueryByNameDidFinishWithResult(
    QMDriveNavigationQueryByName& query, std::shared_ptr<DriveNavigationQueryNameResult> result) {
    auto self = shared_from_this();
    const std::optional<std::string> endName = query.params ? query.params->endName : std::nullopt;
    // An entry of the wrong shape reads as a place without a name: it names nothing to go to.
    std::vector<QueryRecommendDetailPtr> ends;
    if (result && result->endResultArray)
        for (const auto& end : *result->endResultArray)
            if (end && !end->name.empty()) ends.push_back(end);
    if (searchType_ != 0) {
        hideLoadingView();
        if (!result) return toast(kUnknownError, kQMToastDurationShort);
        deselectTipsRow();
        if (ends.empty() || !ends.front()) return toast(kNoResult, kQMToastDurationShort);
        if (searchType_ == 1 || searchType_ == 2)
            return openPickingMode({ends.front()}, mapTypeOfType(), {ends.front()->name});
        std::vector<std::shared_ptr<ns::Archivable>> all(ends.begin(), ends.end());
        const std::string keyword = endName && !endName->empty() ? *endName
                                    : !queryDestName_.empty()    ? queryDestName_
                                                                 : ends.front()->name;
        return openPickingMode(std::move(all), 3, {keyword});
    }
    if (ends.empty() || !ends.front()) {
        hideLoadingView();
        return toast(kNoDestination, kErrorToastSeconds);
    }
    if (actionBy_ == kByReturnKey)
        WebLogger::ZuvoLogger().sendSearchLogWithEvent(kSearchEvent, 2, 4, 2, 1);
    const std::string destName = ends.size() == 1 ? ends.front()->name : endName.value_or("");
    const std::vector<std::string> words{endName.value_or("")};
    if (auto route = routeScreenDelegate()) {
        hideLoadingView();
        route->setSelectFuzzyWord(false);
        std::vector<std::shared_ptr<Poi>> places(ends.begin(), ends.end());
        route->ShowRouteFromCurrentPostoDest(places, destName, words);
        return;
    }
    if (ends.size() == 1) return routeToPlace(ends.front(), destName);
    handOverCandidates(ends, destName, words, false);
}

// Several candidates: the route screen takes them over and this screen goes.
void ZVSearchInputViewController::handOverCandidates(
    const std::vector<std::shared_ptr<QueryRecommendDetail>>& places, const std::string& destName,
    const std::vector<std::string>& words, bool withKeywords) {
    auto self = shared_from_this();
    hideLoadingView();
    if (auto* nav = navigationController()) nav->popViewController(false);
    std::optional<ui::URLQuery> query;
    if (withKeywords) query = ui::URLQuery{{"keywords", words}};
    auto route = openRouteScreen(query, true, ui::animation::kTransitionCurlUp);
    if (!route) return;
    route->setSelectFuzzyWord(false);
    std::vector<std::shared_ptr<Poi>> candidates(places.begin(), places.end());
    route->ShowRouteFromCurrentPostoDest(candidates, destName, words);
}

void ZVSearchInputViewController::driveNavigationQueryByNameDidFinishWithError(
    QMDriveNavigationQueryByName&, const ns::Error& error) {
    deselectTipsRow();
    hideLoadingView();
    ZVToastView::makeZuvoToast(error);
}

void ZVSearchInputViewController::voiceRecognizer(
    ZVVoiceRecognizer& recognizer, const std::string& intentText,
    const std::vector<std::string>& fuzzyTexts,
    const std::vector<std::shared_ptr<QueryRecommendDetail>>& details) {
    auto self = shared_from_this();
    endFuzzyWords_ = fuzzyTexts;
    recognizer.dismissWithAnimation(true, {});
    if (searchType_ != 0) {
        if (details.empty() || !details.front()) return;
        std::vector<std::shared_ptr<ns::Archivable>> pois;
        if (searchType_ == 3)
            pois.assign(details.begin(), details.end());
        else
            pois.push_back(details.front());
        return openPickingMode(std::move(pois), mapTypeOfType(), fuzzyTexts);
    }
    const bool routeScreen = routeScreenDelegate() != nullptr;
    if (routeScreen && (details.empty() || !details.front())) return;
    if (routeScreen || (details.size() == 1 && details.front()))
        return routeToPlace(details.front(), intentText);
    handOverCandidates(details, intentText, fuzzyTexts, !fuzzyTexts.empty());
}

void ZVSearchInputViewController::successWithRouteSearcher(
    ZVRouteSearcher& searcher, const DriveNavigationInfoPtr& route,
    const DriveNavigationTrafficSegments& traffic, const ZVRouteSummaries& summaries) {
    auto self = shared_from_this();
    if (&searcher != routeSearcher_.get()) return;
    hideLoadingView();
    if (auto* nav = navigationController()) nav->popViewController(false);

    const auto& env = ZVSearchInputEnvironment::current();
    const std::string startName =
        (env.userLocationSubtitle ? env.userLocationSubtitle() : std::nullopt)
            .value_or(kUnknownRoad);
    ui::URLQuery params;
    params[kNavMapRouteParamStartName] = startName;
    if (!traffic.empty()) params[kNavTrafficInfo] = traffic;
    if (!queryDestName_.empty()) params[kNavMapRouteParamEndName] = queryDestName_;
    if (destPoi_) params[kNavMapRouteParamEndPoi] = destPoi_;
    const auto start = ZVPoi::routeStart(startName, route.get());
    params[kNavMapRouteParamStartPoi] = start;

    auto screen = routeScreenDelegate();
    if (!screen) screen = openRouteScreen(ui::URLQuery{{"map.type", 1}}, false, 0);
    if (screen) {
        screen->setEndFuzzyWords(endFuzzyWords_);
        screen->setFirstRoute(route, summaries, params);
        if (routeScreenDelegate()) screen->showRoutes(true);
    }
    endFuzzyWords_.clear();
}

void ZVSearchInputViewController::failWithRouteSearcher(ZVRouteSearcher& searcher) {
    hideLoadingView();
    showRouteErrorToast(searcher.routeError());
}
