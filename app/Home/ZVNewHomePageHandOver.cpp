#include "app/Home/ZVNewHomePageViewController.h"

#include <typeinfo>

#include "Common/Model/ZVHistoryPlace.h"
#include "app/Home/ZVHomePageEvents.h"
#include "app/Home/ZVNewHomePageInternal.h"
#include "app/Route/ZVRouteViewController.h"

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
    ui::URLQuery query;
    query["map.type"] = 1;
    if (!endFuzzyWords_.empty()) query = {{"keywords", endFuzzyWords_}};
    auto opened = openURL("Zuvo://NavMap", query);
    std::string startName = userLocationSubtitle().value_or("未知道路");
    std::string endName;
    if (voiceDestName_) {
        endName = *voiceDestName_;
        voiceDestName_.reset();
    } else if (selectedHomeBtn()) {
        switch (selectedHomeBtn()->tag()) {
            case kHomeTag:
                endName = "家", logEvent(home_event::kRouteOpened[0]);
                break;
            case kCompanyTag:
                endName = "公司", logEvent(home_event::kRouteOpened[1]);
                break;
            case kFirstHistoryTag:
                endName = poi_ ? poi_->name() : "", logEvent(home_event::kRouteOpened[2]);
                break;
            case kSecondHistoryTag:
                endName = poi_ ? poi_->name() : "", logEvent(home_event::kRouteOpened[3]);
                break;
            default:
                break;
        }
    }
    auto start = std::make_shared<ZVPoi>();
    if (routeInfo_) {
        start->setDataID(routeInfo_->startUID);
        start->setAddress(routeInfo_->startCity);
        start->setCoordinate(routeInfo_->startCoord);
    }
    start->setName(startName);
    auto screen = std::dynamic_pointer_cast<ZVRouteViewController>(opened);
    if (!screen || !routeInfo_ || !poi_) return;
    ui::URLQuery params;
    params[kNavMapRouteParamStartName] = startName;
    params[kNavMapRouteParamEndName] = endName;
    params[kNavMapRouteParamStartPoi] = start;
    params[kNavMapRouteParamEndPoi] = poi_;
    // A route without a traffic record goes with an empty one: the route screen needs the key.
    params[kNavTrafficInfo] = trafficInfo_.value_or(TrafficSegments{});
    screen->setFirstRoute(routeInfo_, routeSummaries_, params);
    endFuzzyWords_.clear();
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
