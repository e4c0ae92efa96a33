#include "app/Home/ZVNewHomePageViewController.h"

#include <algorithm>
#include <ctime>

#include "Common/Geo/CoordConvert.h"
#include "Common/Log/WebLogger.h"
#include "Common/Model/ZVHistoryPlace.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Home/ZVHomePageEvents.h"
#include "app/Home/ZVNewHomePageInternal.h"
#include "app/Home/ZVPageCurlHandle.h"
#include "app/Route/ZVRouteErrors.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Timer.h"

// The commute traffic on the cards: which card opens by itself, locating, the route lookups
// and their replies.

using namespace zv_home;

const std::vector<ZVCommuteWindow>& ZVNewHomePageViewController::commuteWindows() {
    static const std::vector<ZVCommuteWindow> windows = {
        {7, 9, 10, kCompanyTag, home_event::kCompanyPushed},  // mornings: to work
        {17, 19, 20, kHomeTag, home_event::kHomePushed},      // evenings: home
    };
    return windows;
}

const char* ZVNewHomePageViewController::routeErrorText(int code) {
    return ZVRouteErrorText(code);
}

namespace {
// A card pulled back in keeps nothing: no loading bar, route, traffic, hint or message.
void clearCard(ZVCompositeTrafficView& card) {
    card.setMessage(std::nullopt);
    card.stopAndRemoveLoadingView();
    card.setHintText(std::nullopt);
    card.setRouteInfo(nullptr);
    card.setTrafficInfo(std::nullopt);
    card.clearContents();
}
}  // namespace

// Commute traffic.

bool ZVNewHomePageViewController::isNearby(const CoordPtr& here) const {
    if (!here || !poi_ || !poi_->coordinate()) return false;
    return DistanceMer(here->x(), here->y(), poi_->coordinate()->x(), poi_->coordinate()->y()) <
           kNearbyMetres;
}

void ZVNewHomePageViewController::onViewTrafficButtonClicked(ZVCommonUseAddressButton& button) {
    ZVCommonUseAddressButton* previous = selectedHomeBtn();
    button.setBackgroundColor(ZVCommonUseAddressButton::kHighlighted, false);
    auto& favourites = ZVFavouritesManager::sharedInstance();
    if ((button.tag() == kHomeTag && !favourites.isHomeSet()) ||
        (button.tag() == kCompanyTag && !favourites.isCompanySet())) {
        if (previous && previous != &button) hideTrafficViewAnimated(true);
        select(&button);
        return showTrafficViewAnimated(true, true, false);
    }
    auto destination = destinationOf(button);
    if (!destination) return;
    poi_ = destination;
    ZVCompositeTrafficView* card = trafficViewOfButton(button);
    if (card) card->setMessage(std::nullopt);
    if (isNearby(currentCoordinate())) {
        if (card) card->setMessage(kNearbyText);
        if (previous != &button) {
            hideTrafficViewAnimated(true);
            poi_ = destination;
        }
        select(&button);
        return showTrafficViewAnimated(true, false, true);
    }
    if (previous == &button) {
        poi_ = destination;
        return showTrafficViewAnimated(false, false, false);
    }
    hideTrafficViewAnimated(true);
    select(&button);
    poi_ = destination;
    showTrafficViewAnimated(true, false, false);
}

void ZVNewHomePageViewController::showTrafficViewAnimated(bool animated, bool sample, bool nearby) {
    if (!selectedHomeBtn()) return;
    ZVCompositeTrafficView* card = trafficViewOfButton(*selectedHomeBtn());
    if (!card) return;
    trafficView_ = std::static_pointer_cast<ZVCompositeTrafficView>(card->shared_from_this());
    if (nearby) return pulloutTrafficView(*card, animated, {});
    if (sample) {
        auto& favourites = ZVFavouritesManager::sharedInstance();
        std::optional<std::string> hint;
        if (selectedHomeBtn()->tag() == kHomeTag && !favourites.isHomeSet()) {
            logEvent(home_event::kHomeHintShown);
            hint = "点击添加位置，看回家路况";
        } else if (selectedHomeBtn()->tag() == kCompanyTag && !favourites.isCompanySet()) {
            logEvent(home_event::kCompanyHintShown);
            hint = "点击添加位置，看上班路况";
        }
        card->setRouteInfo(nullptr);
        card->setTrafficInfo(std::nullopt);
        card->setHintText(hint);
        return pulloutTrafficView(*card, animated, {});
    }
    card->setHintText(std::nullopt);
    card->setRouteInfo(nullptr);
    card->setTrafficInfo(std::nullopt);
    card->stopFlyIn();
    card->showStaticLoading();
    card->startLoading();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    pulloutTrafficView(*card, animated, [this, weak] {
        if (weak.lock()) updatePushInfo();
    });
    logEvent(home_event::kCardSlidOut[card->tag() - kFirstCardTag]);
}

void ZVNewHomePageViewController::putButtonAboveCard(ZVCompositeTrafficView& card) {
    ZVCommonUseAddressButton* button = buttonWithTag(card.tag() - kFirstCardTag + kHomeTag);
    if (!button || button->superview() != view().get() || card.superview() != view().get()) return;
    const auto& subviews = view()->subviews();
    const auto at = [&](const ui::View* v) {
        return std::find_if(subviews.begin(), subviews.end(),
                            [v](const auto& s) { return s.get() == v; });
    };
    if (at(button) < at(&card)) view()->insertSubviewAbove(button->shared_from_this(), &card);
}

void ZVNewHomePageViewController::pulloutTrafficView(ZVCompositeTrafficView& card, bool animated,
                                                     std::function<void()> completion) {
    putButtonAboveCard(card);
    ZVCommonUseAddressButton* button = buttonWithTag(card.tag() - kFirstCardTag + kHomeTag);
    if (button) button->setSelected(true);
    // Hidden at rest; shown as it slides out, unless the cover is being dragged.
    if (!dragCurlView_ || !dragCurlView_->isDragging()) card.setHidden(false);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ZVCompositeTrafficView* shown = &card;
    card.pulloutAnimated(animated, [this, weak, shown, completion] {
        if (!weak.lock()) return;
        view()->bringSubviewToFront(shown);
        if (completion) completion();
    });
}

void ZVNewHomePageViewController::updatePushInfo() {
    stopTimer(locatingTimer_);
    if (!currentCoordinate()) return startLocatingTimer();
    onUserLocated();
}

void ZVNewHomePageViewController::onUserLocated() {
    if (isNearby(currentCoordinate())) {
        if (trafficView()) {
            trafficView()->stopAndRemoveLoadingView();
            trafficView()->setMessage(kNearbyText);
        }
        if (isLoading()) hideActivityLoading();
        return showTrafficViewAnimated(false, false, true);
    }
    updateRouteAndTimer();
}

void ZVNewHomePageViewController::startLocatingTimer() {
    locatingTryCount_ = 0;
    stopTimer(locatingTimer_);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    locatingTimer_ = ns::Timer::scheduled(1, true, [this, weak] {
        if (weak.lock()) tryLocate();
    });
}

void ZVNewHomePageViewController::tryLocate() {
    ++locatingTryCount_;
    if (currentCoordinate()) {
        stopTimer(locatingTimer_);
        return onUserLocated();
    }
    if (locatingTryCount_ < kLocateTries) return;
    stopTimer(locatingTimer_);
    hideTrafficViewAnimated(true);
    hideActivityLoading();
    toast("无法获得你的当前位置哦");
}

void ZVNewHomePageViewController::removeSearcher() {
    if (!searcher_) return;
    searcher_->setDelegate({});
    searcher_.reset();
}

void ZVNewHomePageViewController::updateRouteWithAnimation(bool animated) {
    removeSearcher();
    routeInfo_.reset();
    searcher_ = std::make_shared<ZVHomePageRouteSearcher>();
    searcher_->setDelegate(std::dynamic_pointer_cast<ZVRouteSearcherDelegate>(shared_from_this()));
    CoordPtr origin = currentCoordinate();
    const double range = locationAccuracy();
    if (!origin || !poi_ || !poi_->coordinate()) return;
    if (poi_->name() == "我的家" || poi_->name() == "我的公司") {
        poi_->setType(poi_->name() == "我的公司" ? 1 : 0);
        ZuvoPreference::sharedInstance().addKeywordToHistory(poi_);
    }
    // Under the loading view the reply keeps its destination; otherwise it is the card's.
    if (state_ != ZVHomePageState::kLoadingRoute && state_ != ZVHomePageState::kLoadingVoiceRoute &&
        state_ != ZVHomePageState::kLoadingShare)
        setState(animated ? ZVHomePageState::kLookingUp : ZVHomePageState::kRefreshing);
    searcher_->setSearchType(4);
    searcher_->searchRouteFromOrigin(*origin, *poi_->coordinate(), range);
}

void ZVNewHomePageViewController::updateRouteAndTimer() {
    updateRouteWithAnimation(true);
    stopTimer(routeQueryTimer_);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    routeQueryTimer_ = ns::Timer::scheduled(kRouteRefreshSeconds, true, [this, weak] {
        if (!weak.lock()) return;
        logEvent(home_event::kRouteRefresh);
        if (poi_) updateRouteWithAnimation(false);
    });
}

void ZVNewHomePageViewController::successWithRouteSearcher(ZVRouteSearcher&,
                                                           const DriveNavigationInfoPtr& route,
                                                           const TrafficSegments& traffic,
                                                           const ZVRouteSummaries& summaries) {
    using S = ZVHomePageState;
    const S was = state_;
    logEvent(cardOrigin_ == CardOrigin::kCommutePush ? home_event::kAutomaticRouteReply
                                                     : home_event::kUserRouteReply);
    if (was == S::kLoadingVoiceRoute)
        WebLogger::ZuvoLogger().sendSearchLogWithEvent(home_event::kSearchEntry, 2, 0, 3, 1);
    routeInfo_ = route;
    trafficInfo_ = traffic;
    if (selectedHomeBtn()) poi_ = destinationOf(*selectedHomeBtn());
    routeSummaries_ = summaries;
    if (isLoading()) {
        hideActivityLoading();
        return showRoute();
    }
    if (was == S::kLookingUp || was == S::kRefreshing) setState(S::kIdle);
    if (auto* card = trafficView()) {
        card->setMessage(std::nullopt);
        card->setRouteInfo(route);
        card->setTrafficInfo(ZVCompositeTrafficView::verifiedTrafficInfo(traffic));
        if (dragCurlView_ && dragCurlView_->isDragging()) {
            // Shown when the cover falls back.
            if (was == S::kIdle || was == S::kLookingUp || was == S::kRefreshing ||
                was == S::kReplyHeld)
                setState(S::kReplyHeld);
        } else if (was == S::kLookingUp) {
            card->stopAndRemoveLoadingView();
            card->flyInWithCompletionBlock({});
        }
    }
    if (was == S::kLoadingShare) {
        hideActivityLoading();
        openURL("Zuvo://trafficShare", shareQuery());
    }
}

void ZVNewHomePageViewController::failWithRouteSearcher(ZVRouteSearcher& searcher) {
    toast(routeErrorText(searcher.routeError()));
    hideTrafficViewAnimated(true);
    hideActivityLoading();
    if (state_ == ZVHomePageState::kLookingUp || state_ == ZVHomePageState::kRefreshing)
        setState(ZVHomePageState::kIdle);
}

void ZVNewHomePageViewController::hideTrafficViewAnimated(bool animated,
                                                          std::function<void()> completion) {
    hideCard(animated, false, std::move(completion));
}

void ZVNewHomePageViewController::hideCard(bool animated, bool keepSearcher,
                                           std::function<void()> completion) {
    ZVCompositeTrafficView* card =
        selectedHomeBtn() ? trafficViewOfButton(*selectedHomeBtn()) : nullptr;
    ZVCommonUseAddressButton* button = selectedHomeBtn();
    stopTimer(locatingTimer_);
    trafficInfo_.reset();
    routeInfo_.reset();
    if (!isLoading()) poi_.reset();
    trafficView_.reset();
    if (!keepSearcher) {
        removeSearcher();
        using S = ZVHomePageState;
        if (state_ == S::kLookingUp || state_ == S::kRefreshing || state_ == S::kReplyHeld)
            setState(S::kIdle);
    }
    selected_.reset();
    if (!card) {
        if (completion) completion();
        return;
    }
    card->stopLoading();
    putButtonAboveCard(*card);
    if (button) button->setSelected(true);
    // Held by the completion: the page may let go of them before the slide ends.
    auto heldCard = std::static_pointer_cast<ZVCompositeTrafficView>(card->shared_from_this());
    std::shared_ptr<ZVCommonUseAddressButton> heldButton =
        button ? std::static_pointer_cast<ZVCommonUseAddressButton>(button->shared_from_this())
               : nullptr;
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    card->pullinAnimated(animated, [this, weak, card = heldCard, button = heldButton, completion] {
        card->stopFlyIn();
        if (weak.lock()) putButtonAboveCard(*card);
        if (!card->isOut()) card->setHidden(true);
        clearCard(*card);
        if (button) {
            if (button->actionType() == 0)
                button->setBackgroundColor(ZVCommonUseAddressButton::kUnpressed, false);
            button->setSelected(false);
        }
        if (completion) completion();
    });
}

void ZVNewHomePageViewController::hideTrafficViewAnimations() {
    for (auto& card : cards_)
        if (card && card.get() != trafficView()) {
            card->pullinAnimated(false, {});
            putButtonAboveCard(*card);
            card->setHidden(true);
            clearCard(*card);
        }
    hideTrafficViewAnimated(false);
}

void ZVNewHomePageViewController::resetTrafficView() {
    if (!selectedHomeBtn()) return hideTrafficViewAnimations();
    if (trafficView()) clearCard(*trafficView());
    onViewTrafficButtonClicked(*selectedHomeBtn());
}

void ZVNewHomePageViewController::pushTrafficWhenLoaded() {
    const std::time_t now = std::time_t(ns::Clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    const int weekday = local.tm_wday + 1;  // 1 is Sunday
    auto& favourites = ZVFavouritesManager::sharedInstance();
    if (weekday >= 2 && weekday <= 6) {
        for (const auto& w : commuteWindows()) {
            const bool inside = (local.tm_hour >= w.firstHour && local.tm_hour <= w.lastHour) ||
                                (local.tm_hour == w.endHour && local.tm_min == 0);
            if (!inside) continue;
            ZVCommonUseAddressButton* button = buttonWithTag(w.buttonTag);
            if (!button) return;
            auto destination = destinationOf(*button);
            CoordPtr here = currentCoordinate();
            if (!here && destination) {
                // The loading view keeps its reply's destination; the push gives way to it.
                if (!isLoading() && state_ != ZVHomePageState::kLoadingShare)
                    setState(ZVHomePageState::kAwaitingFix);
                return;
            }
            if (destination && destination->coordinate() && here &&
                DistanceMer(here->x(), here->y(), destination->coordinate()->x(),
                            destination->coordinate()->y()) < kNearbyMetres)
                return;
            onViewTrafficButtonClicked(*button);
            cardOrigin_ = CardOrigin::kCommutePush;
            logEvent(w.event);
            return;
        }
    }
    if (!favourites.isHomeSet())
        if (auto* home = buttonWithTag(kHomeTag)) onViewTrafficButtonClicked(*home);
}

void ZVNewHomePageViewController::pushTrafficWhenFromBackground() {
    if (willEnterBackgroundDate_ &&
        ns::Clock::now() - *willEnterBackgroundDate_ >= kLongBackgroundSeconds)
        pushTrafficWhenLoaded();
}
