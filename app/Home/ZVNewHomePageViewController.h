#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CityPack/NVMCityPackService.h"
#include "app/Home/ZVCommonUseAddressButton.h"
#include "app/Home/ZVCompositeTrafficView.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Route/ZVRouteSearcher.h"
#include "app/Search/ZVPoi.h"
#include "app/Search/ZVSearchScreens.h"

class ZVHomePageWeather;
class ZVPageCurlHandle;
class ZVNewWeatherView;
namespace ns {
class Timer;
}
namespace ui {
class Button;
class ImageView;
}  // namespace ui

// The page's root view: every hit test is told to the page first.
class ZVHomeView : public ui::View {
  public:
    using ui::View::View;
    std::function<void()> didHitTest;
    ui::View* hitTest(ui::Point p) override {
        if (didHitTest) didHitTest();
        return ui::View::hitTest(p);
    }
};

// A commute window of a working day: from `firstHour` through `lastHour`, and the first
// minute of `endHour`, the page opens the card of `buttonTag` by itself and reports `event`.
struct ZVCommuteWindow {
    int firstHour;
    int lastHour;
    int endHour;
    int buttonTag;
    int event;
};

// Where the page stands with its route lookups and the commute push: what the next route
// reply is for, or what the page waits for. One state at a time; the moves it may make:
//
//   kNew            -> kIdle               the first appearance
//   kIdle           -> kAwaitingFix        a commute push finds no position yet
//   kAwaitingFix    -> kIdle               any touch on the page, or the fix (which pushes)
//   kIdle, kAwaitingFix, kLookingUp, kRefreshing, kReplyHeld
//                   -> kLookingUp          a card's first lookup (its reply flies in)
//                   -> kRefreshing         a lookup whose reply replaces the card's in place
//   kLookingUp, kRefreshing, kReplyHeld
//                   -> kAwaitingFix        a commute push after a long absence, no fix yet
//   any but kNew    -> kLoadingRoute       the loading view goes up over a card or a spoken place
//   kLoadingRoute   -> kLoadingVoiceRoute  the lookup is for the place spoken
//   kIdle, kLookingUp, kRefreshing, kReplyHeld
//                   -> kLoadingShare       sharing waits for a fresh route
//   kIdle, kLookingUp, kRefreshing
//                   -> kReplyHeld          a reply came while the cover is dragged
//   kReplyHeld      -> kIdle               the cover fell back (the reply flies in) or the page
//                                          went
//   kLookingUp, kRefreshing, kLoadingRoute, kLoadingVoiceRoute, kLoadingShare
//                   -> kIdle               the reply came (or failed), the card went with its
//                                          lookup, or the loading view was closed
//
// A lookup of a state the page has left still answers (a refresh under a loading view): its
// reply goes where the current state says.
enum class ZVHomePageState {
    kNew,                // made, never shown
    kIdle,               // nothing waited for
    kAwaitingFix,        // a commute push waits for the first position fix
    kLookingUp,          // a card waits for its route, to fly in with it
    kRefreshing,         // a card's route is looked up again, shown in place
    kReplyHeld,          // a reply that came during a drag of the cover, shown when it falls back
    kLoadingRoute,       // the loading view is up: the reply opens the route screen
    kLoadingVoiceRoute,  // the same for a place spoken to the voice search
    kLoadingShare,       // the loading view is up: the reply fills the card and opens sharing
};

// The first screen: the weather card, the address buttons with their traffic cards, and the
// go-to, favourites and more buttons over the map. Its parts, each in its own file: the page
// and its appearance (this class's main file), the cover over the map (Cover), the address
// buttons (Addresses), the commute traffic on the cards (Traffic), the search entry (Search)
// and the hand-over of a card's route (HandOver).
class ZVNewHomePageViewController : public ZVBaseViewController,
                                    public ZVRouteSearcherDelegate,
                                    public ZVCommonUseAddressButtonDelegate,
                                    public ZVTrafficViewDelegate,
                                    public ZVActivityLoadingViewDelegate,
                                    public ZVVoiceRecognizerDelegate,
                                    public NVMUpgradableCityPackQueryDelegate {
  public:
    enum Tag {
        kCurlBackgroundTag = 9996,
        kCurlHandleTag = 9997,
        kMapLayerTag = 9998,
        kBackgroundTag = 9999,
        kHomeTag = 10000,
        kCompanyTag = 10001,
        kFirstHistoryTag = 10002,
        kSecondHistoryTag = 10003,
        kWeatherTag = 10004,
        kGotoTag = 10006,
        kFavouritesTag = 10007,
        kMoreTag = 10008,
        kBadgeTag = 10009,
        kFirstCardTag = 10010,
    };
    static constexpr double kNearbyMetres = 500;
    static constexpr double kRouteRefreshSeconds = 300;
    static constexpr int kLocateTries = 10;
    static constexpr double kLongBackgroundSeconds = 3600;
    static const std::vector<ZVCommuteWindow>& commuteWindows();
    static const char* routeErrorText(int code);
    // The names of the page's full-screen pictures, as loadView() asks for them: a launch can
    // decode them into the shared picture cache (gfx::Image::named, safe on any thread) on
    // other threads beside its own work.
    static const std::vector<std::string>& fullScreenPictures();

    ZVNewHomePageViewController();
    ~ZVNewHomePageViewController() override;

    // Where the user is, in map units, and how exactly; the application hands in the shared
    // map view's user location.
    void setUserLocationSource(std::function<CoordPtr()> position,
                               std::function<double()> accuracy = {});
    // Whether locating is allowed and the wall time of the last fix. Unset, the application
    // delegate's permission is used (allowed where there is no application to ask) and the
    // shared map view's fix time (a handed-in position counts as fixed now).
    void setLocateCheckSource(std::function<bool()> allowed,
                              std::function<std::optional<double>()> fixTime);
    // Allowed to locate and holding a fix at most an hour old: a route from an older fix would
    // start where the user no longer is.
    bool hasRecentUserPosition() const;
    static constexpr double kMaxFixAgeSeconds = 3600;
    CoordPtr currentCoordinate() const;
    double locationAccuracy() const;
    std::optional<std::string> userLocationSubtitle() const;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int o) override {
        return o == ui::orientation::kPortrait;
    }

    // Buttons.
    void onMoreClicked();
    void onFavoriteButtonClicked();
    void onGotoClicked();
    // The go-to button's pictures: the keyboard when typed input is preferred, else the
    // microphone.
    void refreshGotoBtnImage();
    static constexpr int kZoomCopyTag = 10014;
    static constexpr double kZoomSeconds = 0.25;

    // Search entry by voice.
    void voiceRecognizer(
        ZVVoiceRecognizer& recognizer, const std::string& intentText,
        const std::vector<std::string>& fuzzyTexts,
        const std::vector<std::shared_ptr<QueryRecommendDetail>>& details) override;
    void voiceRecognizerDidCancel(ZVVoiceRecognizer& recognizer) override;
    void voiceRecognizerDidTapOnTypeButton(ZVVoiceRecognizer& recognizer) override;
    void setContentHidden(bool hidden);

    // The cover over the map.
    void displayMapView();
    void displayCurlViewWithAnimation(bool animated);
    // Tells the map beneath whether the page's picture lies over all of it.
    void setMapCovered(bool covered);
    // Shows the delete prompt when it is needed and was never shown; whether it was shown.
    static bool promptCommonAddressDeleteOnce(bool needed);
    void removeCurlView();
    // Whether the cover may be taken away and laid again now.
    bool shouldRefreshCurlView() const;
    void curlDragBegan();
    void curlEnded(ui::Point end, bool snapped);
    void curlUpToMap();
    ZVPageCurlHandle* dragCurlView() const { return dragCurlView_.get(); }

    // The update badge on the more button.
    void cityUpgrableCheck();
    void cancelUpgrableCheck();
    void upgradableCityPackQuery(NVMUpgradableCityPackQuery& query, bool upgradeAvailable,
                                 const std::vector<NVMCityPackPtr>& packs) override;
    bool badgeShown() const;

    // Address buttons and their cards.
    void loadTrafficUIs();
    ZVCommonUseAddressButton* buttonWithTag(int tag) const;
    ZVCompositeTrafficView* trafficViewOfButton(const ZVCommonUseAddressButton& button) const;
    std::vector<std::shared_ptr<ZVHistoryPlace>> historyPois() const;
    // A history place's name on its button: at most `count` characters, a longer one cut to
    // count - 1 followed by "...".
    static constexpr size_t kHistoryNameLength = 10;
    static std::string truncText(const std::string& text, size_t count);
    void singleTapCommonUseAddressButton(ZVCommonUseAddressButton& button) override;
    void touchedTrashcanOnCommonUseAddressButton(ZVCommonUseAddressButton& button) override;
    void endMoveupCommonUseAddressButton(ZVCommonUseAddressButton& button) override;
    void longPressedOnCommonUseAddressButton(ZVCommonUseAddressButton& button) override;
    // Whether an address button shows its edit bar; pulling them in is reported, and the
    // completion runs once every bar is in (at once when none was out).
    bool needPullinEditBars() const;
    void pullinEditBarsCompletion(std::function<void()> completion);

    // Commute traffic.
    void pushTrafficWhenLoaded();
    void pushTrafficWhenFromBackground();
    void onViewTrafficButtonClicked(ZVCommonUseAddressButton& button);
    void hideTrafficViewAnimated(bool animated, std::function<void()> completion = {});
    void hideTrafficViewAnimations();
    void resetTrafficView();
    void updateRouteWithAnimation(bool animated);
    void touchUpInside(ZVTrafficView& card) override;

    // Route hand-over and sharing.
    void shareTrafficWithTrafficView(ZVTrafficView& card) override;
    void touchCancelActivityLoadingView(ZVActivityLoadingView&) override;
    void showActivityLoading();
    void hideActivityLoading();
    void showRoute();
    // The loading view is up and the route reply opens the route screen.
    bool isLoading() const {
        return state_ == ZVHomePageState::kLoadingRoute ||
               state_ == ZVHomePageState::kLoadingVoiceRoute;
    }
    ZVHomePageState state() const { return state_; }
    static bool canMove(ZVHomePageState from, ZVHomePageState to);
    // Moves the page broke the list above (none in a sound page).
    int strayMoves() const { return strayMoves_; }
    // "回家", "去公司" or "去" and the place's name, by the selected button.
    std::optional<std::string> destination() const;
    // The address of the user's position as the map's user location tells it.
    void setUserLocationSubtitleSource(std::function<std::optional<std::string>()> subtitle) {
        subtitle_ = std::move(subtitle);
    }
    void successWithRouteSearcher(ZVRouteSearcher& searcher, const DriveNavigationInfoPtr& route,
                                  const TrafficSegments& traffic,
                                  const ZVRouteSummaries& summaries) override;
    void failWithRouteSearcher(ZVRouteSearcher& searcher) override;
    // A touch ended on the page outside every control.
    void touchesEnded(const ui::Touches& touches) override;
    void touchEndedAt(ui::Point p);

    // The selected button and the shown card, while they are still the page's own: a history
    // button and its card go when the history shrinks, and a selection of them goes with them.
    ZVCommonUseAddressButton* selectedHomeBtn() const;
    ZVCompositeTrafficView* trafficView() const;
    const std::shared_ptr<ZVPoi>& poi() const { return poi_; }
    const std::shared_ptr<ZVHomePageRouteSearcher>& searcher() const { return searcher_; }
    ZVNewWeatherView& weatherView() const { return *weatherView_; }
    bool pushPending() const { return state_ == ZVHomePageState::kAwaitingFix; }

  private:
    // Who opened the shown card: the reply to its lookups is counted apart.
    enum class CardOrigin { kUser, kCommutePush };

    void setState(ZVHomePageState next);
    // Pulls the shown card in; with `keepSearcher` its lookup goes on (the voice search hands
    // its own lookup over this way).
    void hideCard(bool animated, bool keepSearcher, std::function<void()> completion);
    // The loading view alone; showActivityLoading also sends the reply to the route screen.
    void showLoadingView();
    std::shared_ptr<ZVPoi> destinationOf(const ZVCommonUseAddressButton& button) const;
    std::shared_ptr<ZVCommonUseAddressButton> makeAddressButton(int tag);
    void placeAddressButtons();
    void showTrafficViewAnimated(bool animated, bool sample, bool nearby);
    void pulloutTrafficView(ZVCompositeTrafficView& card, bool animated,
                            std::function<void()> completion);
    // Puts the card's button above it again: a card at rest hides behind its button.
    void putButtonAboveCard(ZVCompositeTrafficView& card);
    void updatePushInfo();
    void startLocatingTimer();
    void tryLocate();
    void onUserLocated();
    bool isNearby(const CoordPtr& here) const;
    void updateRouteAndTimer();
    void removeSearcher();
    void stopTimer(std::shared_ptr<ns::Timer>& timer);
    void clearPlace(ZVCommonUseAddressButton& button);
    void closeUpHistoryButtons(int clearedTag);
    void observe();

    std::function<CoordPtr()> position_;
    std::function<double()> accuracy_;
    std::function<bool()> locateAllowed_;
    std::function<std::optional<double>()> fixTime_;
    std::function<std::optional<std::string>()> subtitle_;
    std::shared_ptr<ZVActivityLoadingView> loadingView_;
    ZVHomePageState state_ = ZVHomePageState::kNew;
    int strayMoves_ = 0;
    CardOrigin cardOrigin_ = CardOrigin::kUser;
    std::shared_ptr<ZVVoiceRecognizer> voiceRecognizer_;
    std::shared_ptr<ZVPageCurlHandle> dragCurlView_;
    std::shared_ptr<ZVSearchViewController> controller_;
    std::shared_ptr<NVMUpgradableCityPackQuery> upgrableQuery_;
    uint64_t importedObserver_ = 0;
    std::optional<std::string> voiceDestName_;
    std::vector<std::string> endFuzzyWords_;
    void openTypedSearchInput(bool log);
    ui::URLQuery shareQuery() const;
    std::shared_ptr<ZVNewWeatherView> weatherView_;
    std::shared_ptr<ZVHomePageWeather> weather_;
    std::shared_ptr<ZVCommonUseAddressButton> buttons_[4];
    std::shared_ptr<ZVCompositeTrafficView> cards_[4];
    std::shared_ptr<ui::ImageView> badge_;
    void select(ZVCommonUseAddressButton* button);
    // A tap on an address button, once no edit bar is out.
    void answerTap(ZVCommonUseAddressButton& button);
    std::weak_ptr<ZVCommonUseAddressButton> selected_;
    std::weak_ptr<ZVCompositeTrafficView> trafficView_;
    std::shared_ptr<ZVPoi> poi_;
    DriveNavigationInfoPtr routeInfo_;
    std::optional<TrafficSegments> trafficInfo_;
    ZVRouteSummaries routeSummaries_;
    std::shared_ptr<ZVHomePageRouteSearcher> searcher_;
    std::shared_ptr<ns::Timer> routeQueryTimer_, locatingTimer_;
    int locatingTryCount_ = 0;
    std::optional<double> willEnterBackgroundDate_;
    std::vector<uint64_t> observers_;
    std::weak_ptr<ui::View> deletePrompt_;
};
