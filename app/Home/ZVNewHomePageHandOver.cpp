#include "app/Home/ZVNewHomePageViewController.h"

#include <typeinfo>

#include "Common/Model/ZVHistoryPlace.h"
#include "app/Home/ZVHomePageEvents.h"
#include "app/Home/ZVNewHomePageInternal.h"
#include "app/Route/ZVRouteViewController.h"
#include "platform/ui/Navigator.h"

// A card's route handed to the route screen or to sharing, under the loading view.

using namespace zv_home;

// Hand-over to the route and share screens.

std::optional<std::string> ZVNewHomePageViewController::destination() const {
    if (!selectedHomeBtn()) return std::nullopt;
    switch (selectedHomeBtn()->tag()) {
        case kHomeTag:
            return "回家";
        case kCompanyTag:
            return "去公司";
        case kFirstHistoryTag:
        case kSecondHistoryTag:
            return "去" + (poi_ ? poi_->name() : std::string());
        default:
            return std::nullopt;
    }
}

void ZVNewHomePageViewController::showActivityLoading() {
    showLoadingView();
    setState(ZVHomePageState::kLoadingRoute);
}

void ZVNewHomePageViewController::showLoadingView() {
    if (loadingView_) loadingView_->hide();
    loadingView_ = std::make_shared<ZVActivityLoadingView>(nullptr, "正在查询，请稍侯", true, true);
    loadingView_->setDelegate(
        std::dynamic_pointer_cast<ZVActivityLoadingViewDelegate>(shared_from_this()));
    loadingView_->show();
}

void ZVNewHomePageViewController::hideActivityLoading() {
    using S = ZVHomePageState;
    if (isLoading() || state_ == S::kLoadingShare) setState(S::kIdle);
    if (loadingView_) loadingView_->hide();
    loadingView_.reset();
}

void ZVNewHomePageViewController::touchCancelActivityLoadingView(ZVActivityLoadingView&) {
    hideActivityLoading();
    hideTrafficViewAnimated(true);
}

void ZVNewHomePageViewController::touchUpInside(ZVTrafficView& tapped) {
    if (typeid(tapped) != typeid(ZVCompositeTrafficView)) return;
    auto& card = static_cast<ZVCompositeTrafficView&>(tapped);
    if (card.message()) {
        updateRouteWithAnimation(false);
        card.stopLoading();
        return showActivityLoading();
    }
    if (card.isShowingSampleText()) {
        if (!selectedHomeBtn()) return;
        if (selectedHomeBtn()->tag() == kCompanyTag) {
            openURL("Zuvo://searchInput/2/1/1", std::nullopt);
            logEvent(home_event::kCompanyHintTapped);
        } else if (selectedHomeBtn()->tag() == kHomeTag) {
            openURL("Zuvo://searchInput/1/1/1", std::nullopt);
            logEvent(home_event::kHomeHintTapped);
        }
        return;
    }
    if (routeInfo_) return showRoute();
    if (&card == trafficView() && searcher_) {
        card.stopLoading();
        showActivityLoading();
    }
}

void ZVNewHomePageViewController::showRoute() {
    // What goes to the route screen is taken now: the page may move on (a card pulled in,
    // another lookup) while the cover's picture comes back.
    ui::URLQuery query;
    query["map.type"] = 1;
    if (!endFuzzyWords_.empty()) query = {{"keywords", endFuzzyWords_}};
    std::string endName;
    int endEvent = 0;
    if (voiceDestName_) {
        endName = *voiceDestName_;
        voiceDestName_.reset();
    } else if (selectedHomeBtn()) {
        switch (selectedHomeBtn()->tag()) {
            case kHomeTag:
                endName = "家", endEvent = home_event::kRouteOpened[0];
                break;
            case kCompanyTag:
                endName = "公司", endEvent = home_event::kRouteOpened[1];
                break;
            case kFirstHistoryTag:
                endName = poi_ ? poi_->name() : "", endEvent = home_event::kRouteOpened[2];
                break;
            case kSecondHistoryTag:
                endName = poi_ ? poi_->name() : "", endEvent = home_event::kRouteOpened[3];
                break;
            default:
                break;
        }
    }
    auto route = routeInfo_;
    // The card's route is guided on the engine that planned it.
    auto engine = searcher_ ? searcher_->naviEngine() : nullptr;
    auto end = poi_;
    auto summaries = routeSummaries_;
    // A route without a traffic record goes with an empty one: the route screen needs the key.
    auto traffic = trafficInfo_.value_or(TrafficSegments{});
    endFuzzyWords_.clear();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // The page curls up off its own picture, not off the curl background.
    ui::View::animate(
        kRouteHandOverSeconds,
        [this] {
            if (auto* background = view()->viewWithTag(kBackgroundTag))
                background->setHidden(false);
            if (auto* curl = view()->viewWithTag(kCurlBackgroundTag)) curl->setHidden(true);
        },
        [this, weak, query, endName, endEvent, route, engine, end, summaries, traffic](bool) {
            if (!weak.lock()) return;
            ui::URLAction action;
            action.path = "Zuvo://NavMap";
            action.query = query;
            action.animated = true;
            action.transition = ui::animation::kTransitionCurlUp;
            auto opened = ui::Navigator::shared().open(action);
            const std::string startName = userLocationSubtitle().value_or("未知道路");
            if (endEvent) logEvent(endEvent);
            auto start = std::make_shared<ZVPoi>();
            if (route) {
                start->setDataID(route->startUID);
                start->setAddress(route->startCity);
                start->setCoordinate(route->startCoord);
            }
            start->setName(startName);
            auto screen = std::dynamic_pointer_cast<ZVRouteViewController>(opened);
            if (!screen || !route || !end) return;
            ui::URLQuery params;
            params[kNavMapRouteParamStartName] = startName;
            params[kNavMapRouteParamEndName] = endName;
            params[kNavMapRouteParamStartPoi] = start;
            params[kNavMapRouteParamEndPoi] = end;
            params[kNavTrafficInfo] = traffic;
            screen->setFirstRouteEngine(engine);
            screen->setFirstRoute(route, summaries, params);
        });
}

ui::URLQuery ZVNewHomePageViewController::shareQuery() const {
    ui::URLQuery query;
    query["route info"] = routeInfo_;
    query["traffic info"] = trafficInfo_.value_or(TrafficSegments{});
    query["destination"] = destination().value_or("");
    return query;
}

void ZVNewHomePageViewController::shareTrafficWithTrafficView(ZVTrafficView& card) {
    if (trafficInfo_ && routeInfo_) {
        openURL("Zuvo://trafficShare", shareQuery());
    } else {
        routeInfo_.reset();
        showLoadingView();
        // A fresh lookup, so that a reply surely comes to close the loading view; without a
        // place or a position none can start, and the loading view goes at once.
        updateRouteWithAnimation(false);
        if (searcher_ && ZVRouteSearcher::getCurRouteSearcher() == searcher_)
            setState(ZVHomePageState::kLoadingShare);
        else
            hideActivityLoading();
    }
    const int index = card.tag() - kFirstCardTag;
    if (index >= 0 && index < 4) logEvent(home_event::kShareTapped[index]);
}
