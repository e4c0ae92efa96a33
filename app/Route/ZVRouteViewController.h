#pragma once

// The route screen ("Zuvo://NavMap"): plans up to three routes from the current position to a
// destination chosen by typing, voice, candidate words and places or map gestures, shows them
// over the shared map view with the details panel, refreshes their traffic every minute, saves
// and shares them, and hands the selected route's engine to guidance and takes the screen back
// afterwards. In the picking modes it shows places as pins to save as a favourite, home or
// company.
//
// The class is split by concern: ZVRouteViewController.cpp (opening, view cycle, controls,
// geometry, share links), ...Map.cpp (map gestures and buttons), ...Callouts.cpp, ...Input.cpp
// (destination input and candidates), ...Search.cpp (route search and results), ...Refresh.cpp
// (traffic refresh), ...Draw.cpp (route lines and pins), ...Guidance.cpp (hand-over and return),
// ...Favourites.cpp (picking pins, saving and sharing), ...Controls.cpp (the button columns).
//
// Threads: everything on the main thread, except the long-press wait (read by a route
// searcher's callback on its request thread) and the route tap of the overlay (map gesture
// thread), which only posts to the main queue.

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Bound.h"
#include "Common/Model/Coord.h"
#include "Common/Model/Poi.h"
#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/Screen/ZVFavouritesViewController.h"
#include "app/Favourites/ZVFavouriteRenameView.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "app/Queries/PoiSearch.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "app/Route/QMPositionCalloutAnnotationView.h"
#include "app/Route/ZVDestNameLocation.h"
#include "app/Route/ZVDriveInfoViewController.h"
#include "app/Route/ZVFuzzyWordsPopView.h"
#include "app/Route/ZVMoveView.h"
#include "app/Route/ZVNavFromFav.h"
#include "app/Route/ZVNavTitleView.h"
#include "app/Route/ZVPlatformViewRelay.h"
#include "app/Route/ZVRouteSearcher.h"
#include "app/Route/ZVRouteViewControllerHandOver.h"
#include "app/Search/QMDriveIntentQuery.h"
#include "app/Search/ZVSearchInputViewController.h"
#include "app/Search/ZVVoiceRecognizer.h"
#include "app/Share/ZVSharedView.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/QMMapViewDelegate.h"
#include "platform/ui/Navigator.h"

class NVMMapViewInternal;
class QMMarkedPlace;
class QMSetMyPlaceAnnotation;
class ZVCollectView;
class ZVActivityLoadingView;
class ZVSlideControl;
class ZVSlideControlProtocol;
class ZVShareViewController;
class ZVPoi;
namespace ns {
class Timer;
}
namespace net {
class Request;
}
namespace ui {
class ActivityIndicatorView;
class Button;
class Label;
}  // namespace ui
namespace norvi::map::naviengine {
class NaviEngine;
struct NaviControl_t;
}  // namespace norvi::map::naviengine

// What the route screen takes from the application delegate; the shell installs it at launch,
// tests install their own.
struct ZVRouteScreenEnvironment {
    using Engine = std::shared_ptr<norvi::map::naviengine::NaviEngine>;
    struct Fix {
        NVMMapPoint mapPoint{0, 0};
        double timestamp = 0;  // wall seconds
        double accuracy = 0;   // metres
    };
    std::function<std::shared_ptr<NVMMapViewInternal>()> mapView;
    std::function<Engine()> naviEngine;
    std::function<void(Engine)> setNaviEngine;
    std::function<void(const std::shared_ptr<QMMapViewDelegate>&)> setProcessMapViewDelegate;
    std::function<bool()> canLocateUserPosition;
    std::function<bool()> locationServicesEnabled;
    // The last fix of the shared map's user location; nothing before the first.
    std::function<std::optional<Fix>()> userFix;
    // The road the user is on, as the user-location annotation's subtitle gives it.
    std::function<std::optional<std::string>()> userLocationSubtitle;
    // Where the application found the user to be (reverse geocoded); none before that.
    std::function<std::shared_ptr<ZVPoi>()> userPoiInfo;
    // The city of the map's position, for keyword searches.
    std::function<std::optional<std::string>()> currentCityName;
    std::function<void(bool)> setShowRate;
    // The user location's callout just opened stays until the person closes it: the shell's
    // own close after a few seconds is called off for it.
    std::function<void()> keepUserLocationCallout;
    std::function<std::string()> displayName;
    // The driving record report's address for a token, distance and saved time.
    std::function<std::string(const std::string& token, int64_t dist, int64_t saveTime)>
        navRecordUrl;
    // Saves a route on the route server through an engine: 1 when it was saved. Runs on a
    // background queue; unset, the engine's own request is used.
    std::function<int(const Engine&, const std::string& routeId)> saveFavoriteRoute;

    static void install(ZVRouteScreenEnvironment environment);
    static const ZVRouteScreenEnvironment& current();
};

class ZVRouteViewController : public ZVBaseViewController,
                              public ZVRouteScreenHandOver,
                              public QMMapViewDelegate,
                              public ZVFavoriteMapDelegate,
                              public QMPositionCalloutAnnotationViewDelegate,
                              public ZVPlatformViewScreen,
                              public ZVRouteSearcherDelegate,
                              public ZVRouteDetailInfoDelegate,
                              public ZVNavViewControllerDelegate,
                              public ZVRouteOverlayViewProtocol,
                              public ZVMoveViewDelegate,
                              public ZVNavTitleViewDelegate,
                              public ZVLineLabelDelegate,
                              public ZVFuzzyWordsPopViewDelegate,
                              public ZVDestNameLocationDelegate,
                              public ZVVoiceRecognizerDelegate,
                              public QMDriveIntentQueryDelegate,
                              public ZVFavouriteRenameViewDelegate,
                              public ZVSearchInputViewControllerDelegate,
                              public ZVFavouriteRouteShowing,
                              public ZVNavFromFavDelegate,
                              public ZVSharedViewDelegate,
                              public ZVAlertViewDelegate {
  public:
    using Engine = std::shared_ptr<norvi::map::naviengine::NaviEngine>;
    using Place = std::shared_ptr<ns::Archivable>;

    // Modes.
    static constexpr int kModeChoosing = 0, kModeRoutes = 1, kModePickFavourite = 3,
                         kModePickCompany = 4, kModePickHome = 5;
    static constexpr double kHideControlsSeconds = 5;
    static constexpr double kRefreshSeconds = 60;
    static constexpr double kMaxFixAgeSeconds = 3600;
    static constexpr double kStartMinMetres = 100;
    static constexpr int kMaxCandidates = 5;
    static constexpr int kMaxOptionRetries = 3;
    static constexpr int kLoadingTag = 1082220;
    static constexpr int kMiddlePoiTag = 7777;
    static constexpr ui::Point kMiddlePoiCenterOffset{0, -13};
    static constexpr ui::Size kMiddlePoiSize{26, 26};
    static constexpr int kPopViewTag = 33752070, kDimmingTag = 33752072,
                         kTouchedLabelTag = 33752080, kLabelCopyTag = 33752082;
    static constexpr int kMinZoomLevel = 1, kMaxZoomLevel = 18;
    static constexpr const char* kUnknownRoad = "未知道路";
    static constexpr const char* kMarkedPoint = "标记点";
    static constexpr const char* kNoPosition = "无法定位你的当前位置，请稍后重试。";
    static constexpr const char* kNoPositionYet = "无法定位你的当前位置，请稍后重试.";
    static constexpr const char* kQueryingText = "正在查询，请稍候";
    // The keyword searches' and the share links' box says it with its own wording.
    static constexpr const char* kKeywordQueryingText = "正在查询，请稍侯";
    static constexpr const char* kRoutingText = "正在拼命算路ing...";
    static constexpr const char* kTooNearText = "你已经在终点附近啦";
    static constexpr const char* kNotReadyText = "sorry，导航无法开始，请稍后再试";
    static constexpr const char* kStalledText = "网络不给力哦";
    static constexpr const char* kDragHintText = "拖动大头针可调整位置";

    ZVRouteViewController(const std::string& url, const ui::URLQuery& query);
    ~ZVRouteViewController() override;

    // ---- what the opener gave (ZVRouteViewController.cpp) ----
    const std::string& url() const { return url_; }
    const ui::URLQuery& query() const { return query_; }
    int mapNavType() const { return mapNavType_; }
    const std::vector<std::string>& keywords() const { return keywords_; }
    const std::vector<Place>& addPois() const { return addPois_; }
    bool isRoutingOriginCurrentLocation() const { return isRoutingOriginCurrentLocation_; }

    // ---- the view cycle ----
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(int o) override;
    bool shouldAssignAsProcessMapViewDelegate() const override { return true; }
    void onAppDidEnterBackground();
    void onAppWillEnterForeground();
    std::shared_ptr<NVMMapViewInternal> mapView() const { return mapView_; }

    // ---- lazily built members ----
    ZVDriveInfoViewController& driveInfoViewController();
    ZVNavTitleView& titleView();
    ZVExpandableView* routeMoveView();

    // ---- geometry, controls and timers ----
    double topEdge() const { return 44.0; }
    double bottomEdge();
    // The room the routes are fitted into: below `top`, above `bottom`, and clear of the
    // columns at the left edge, so that neither end's pin stands under a button.
    static ui::EdgeInsets routesPadding(double top, double bottom) {
        return {top, kRoutesLeftPoints, bottom, kRoutesRightPoints};
    }
    static constexpr double kRoutesLeftPoints = 64, kRoutesRightPoints = 20;
    static constexpr double kRoutesAbovePanelPoints = 8;
    // The routes fitted above all of the details panel, as another tactic leaves it.
    void fitRoutesAbovePanel();
    void setVisibleCenter(NVMMapPoint p, ui::EdgeInsets padding);
    void setTitleViewFirstText(const std::string* first, const std::string* second,
                               bool firstInteraction, bool secondInteraction, bool showDestIcon);
    void showControlView();
    void hideControlView();
    void hideControlButtonsView();
    void startTimer();
    void stopTimer();
    void restartTimers();
    const std::shared_ptr<ns::Timer>& hideControlViewTimer() const { return hideControlViewTimer_; }
    bool controlsShown() const { return controlsShown_; }

    // ---- share links ----
    std::string shareURL();
    std::string fromUrl();
    static void sendEventLog(int event);

    // ---- map delegate (ZVRouteViewControllerMap.cpp) ----
    void mapViewDidDetectTapWithType(NVMMapViewInternal&, unsigned type, NVMMapPoint p) override;
    void mapViewDidChangeUserTrackingMode(NVMMapViewInternal&, int mode) override;
    void mapViewDidUpdateUserLocation(NVMMapViewInternal&, NVMUserLocation&) override;
    void mapViewWillStartLocatingUser(NVMMapViewInternal&) override;
    void mapViewDidFailToLocateUserWithError(NVMMapViewInternal&, const ns::Error&) override;
    void mapViewWillBeginChangeVisibleMapRect(NVMMapViewInternal&) override;
    void mapViewDidEndChangeVisibleMapRect(NVMMapViewInternal&) override;
    void mapViewWillBeginDragging(NVMMapViewInternal&) override;
    void mapViewDidEndDragging(NVMMapViewInternal&) override;
    void mapViewWillBeginZooming(NVMMapViewInternal&) override;
    void mapViewDidEndZooming(NVMMapViewInternal&) override;
    void mapViewDidTapOnPoi(NVMMapViewInternal&, NVMMapPoiAnnotation&) override;
    void mapViewDidTapOnCompass(NVMMapViewInternal&) override;
    void mapViewDidSelectLocationAnnotation(NVMMapViewInternal&, NVMAnnotationView&) override;
    void mapViewDidSelectLocationAnnotationCallout(NVMMapViewInternal&,
                                                   NVMAnnotationView&) override;

    // ---- platform views and callout accessories (ZVRouteViewControllerPlatformViews.cpp) ----
    // Tapped map labels, speed cameras and the user's position, through the screen's relay.
    void didSelectPlatformView(NVMAnnotationView& view) override;
    void didSelectPlatformCallout(NVMAnnotationView& view) override;
    void platformStarTapped(NVMAnnotationView& view, ui::View& star) override;
    void platformRouteTapped(NVMAnnotationView& view) override;
    void platformCalloutDisplayed(NVMAnnotationView& view) override {
        displayedAnnotationCallout(view);
    }
    // Every callout of the screen: its accessories answer taps beyond their small pictures.
    void didDisplayAnnotationCallout(QMAnnotationView& view) override;
    void displayedAnnotationCallout(NVMAnnotationView& view);
    // The candidate pin of `place` grows (and moves so its tip stays), the others shrink back.
    void showSelectedMiddlePoi(const QueryRecommendDetailPtr& place);
    // The size of the first numbered candidate pin's picture.
    static ui::Size getAnnotationViewSize();
    const std::shared_ptr<QMMarkedPlace>& userLocationPlace() const { return userLocationPlace_; }
    void onLongPress(NVMMapPoint p);
    void onSingleTap();
    // Escape over a panel of the screen's own (a share panel, the details panel pulled up over
    // the bar) takes it down as a tap on the map does; the next Escape leaves.
    bool takeDownPanel() override;
    void onTrafficButtonTouched(bool selected);
    void onLocateButtonTouched();
    void onCameraButtonTouched();
    // After a failed fix the button shows its plain pictures until the map locates again.
    void configLocateButton(bool afterFailure = false);
    // Enables the zoom buttons for the map's level, read once the zoom has settled.
    void updateScaleButtons();
    void setScaleButtonsEnabled(bool zoomIn, bool zoomOut);
    void scaleUpMap();
    void scaleDownMap();

    // ---- callouts (ZVRouteViewControllerCallouts.cpp) ----
    void didSelectAnnotationView(QMAnnotationView& view) override;
    void didSelectAnnotationCallout(QMAnnotationView& view) override;
    void didDismissAnnotationCallout(QMAnnotationView& view) override;
    void annotationViewLeftAccessoryControllTapped(QMAnnotationView& view, ui::View&) override;
    void annotationViewRightAccessoryControllTapped(QMAnnotationView& view, ui::View&) override;
    void QMPositionCalloutAnnotationViewdidRetrievePosition(
        QMPositionCalloutAnnotationView& view) override;
    void QMPositionCalloutAnnotationViewFailedRetrievePosition(
        QMPositionCalloutAnnotationView& view) override;
    std::shared_ptr<ZVLongPressNameCondition> getLongPressNameCondition() override {
        return longPressGate_.condition();
    }
    bool needWaitForLongPressName() const {
        return longPressGate_.condition()->needWaitForLongPressName();
    }
    const std::shared_ptr<QMPositionCalloutAnnotationView>& longPressCallout() const {
        return longPressCallout_;
    }
    // The long-press wait ends: the route searcher's callback goes on.
    void endLongPressWait(const std::optional<std::string>& name);

    // ---- destination input and candidates (ZVRouteViewControllerInput.cpp) ----
    void didStartLabelTouched(ZVNavTitleView&, ZVLineLabel&) override {}
    void didEndLabelTouched(ZVNavTitleView& view, ZVLineLabel& label) override;
    // The copy of the touched title word over the dimming.
    void ZVLineLabelTouched(ZVLineLabel& label) override;
    void OnBackViewButtonTouched();
    // The title labels the candidate words were opened from go back to their plain look.
    void unmarkTouchedTitleLabels();
    void cellSelected(ZVFuzzyWordsPopView& view, const std::string& word) override;
    void micButtonTouched(ZVFuzzyWordsPopView& view, ui::Button& button) override;
    void moveToCell(ZVMoveView& view, ZVPoiCustomCell& cell) override;
    void CellTouched(ZVMoveView& view, ZVPoiCustomCell& cell) override;
    void CellNavButtonTouched(ZVMoveView& view, ZVPoiCustomCell& cell) override;
    void ZVMoveViewDidChangeFrame(const ui::Rect& frame, NVMMapPoint p) override;
    void voiceRecognizer(
        ZVVoiceRecognizer& recognizer, const std::string& intentText,
        const std::vector<std::string>& fuzzyTexts,
        const std::vector<std::shared_ptr<QueryRecommendDetail>>& details) override;
    void voiceRecognizerDidCancel(ZVVoiceRecognizer& recognizer) override;
    void voiceRecognizerDidTapOnTypeButton(ZVVoiceRecognizer& recognizer) override;
    const std::shared_ptr<ZVVoiceRecognizer>& voiceRecognizer() const { return voiceRecognizer_; }
    void driveQueryWithKeyword(const std::string& keyword);
    void intentQueryDidFinishWithRecommendations(
        QMDriveIntentQuery& query,
        const std::optional<std::vector<QueryRecommendDetailPtr>>& places) override;
    void intentQueryDidFinishWithError(QMDriveIntentQuery& query,
                                       const std::optional<ns::Error>& error) override;
    // The search input screen zooms out of a panel that looks like it before it opens.
    void reloadInputViewUIs();
    void removeInputViewUIs();
    const std::shared_ptr<ui::View>& inputView() const { return inputView_; }
    void drawMiddleResult(const std::vector<QueryRecommendDetailPtr>& places);
    void removeMiddleResult();
    // The picture of the pin numbered n, from 1.
    static std::string numberedPin(int n);
    const std::vector<std::shared_ptr<QMAnnotationView>>& drawnMiddlePois() const {
        return drawnMiddlePois_;
    }
    const std::shared_ptr<ZVMoveView>& poiMoveView() const { return poiMoveView_; }

    // ---- route search and results (ZVRouteViewControllerSearch.cpp) ----
    void setFirstRoute(const DriveNavigationInfoPtr& route, const ZVRouteSummaries& summaries,
                       const ui::URLQuery& routeParams) override;
    // The engine that planned the route an opener hands over; without it the screen starts
    // guidance on the application's engine, which holds the last route guided.
    void setFirstRouteEngine(const Engine& engine);
    void showRoutes(bool zoom) override;
    void ShowRouteFromCurrentPostoDest(const std::vector<std::shared_ptr<Poi>>& places,
                                       const std::string& destName,
                                       const std::vector<std::string>& fuzzyWords) override;
    void setSelectFuzzyWord(bool chosen) override { selectFuzzyWord_ = chosen; }
    bool selectFuzzyWord() const { return selectFuzzyWord_; }
    void setEndFuzzyWords(std::vector<std::string> words) override {
        endFuzzyWords_ = std::move(words);
    }
    const std::vector<std::string>& endFuzzyWords() const override { return endFuzzyWords_; }
    void successWithRouteSearcher(ZVRouteSearcher& searcher, const DriveNavigationInfoPtr& route,
                                  const DriveNavigationTrafficSegments& traffic,
                                  const ZVRouteSummaries& summaries) override;
    void failWithRouteSearcher(ZVRouteSearcher& searcher) override;
    void requestOptionRoutes(const std::string& routeId);
    void addOptionRoute(const DriveNavigationInfoPtr& route,
                        const DriveNavigationTrafficSegments& traffic);
    void removeOptionRoute();
    void hideOptionRoutes();
    void routeClickedWithIndex(int index) override;
    void highLightRoute(int index);
    void cancelRouteSearchRequest();
    void removeSearcher();
    void showRouteErrorToast(int code);
    void poiSearchWithKeyword(const std::string& keyword);
    void showLoadingView(const char* text = kQueryingText);
    void hideLoadingView();
    void operationDidHappen() override;

    // ---- traffic refresh (ZVRouteViewControllerRefresh.cpp) ----
    bool isRouteRefreshNeeded();
    void startRefreshRouteTimer();
    void forceStartRefreshRouteTimer();
    void removeRefreshRouteTimer();
    void handleRefresh();
    void trafficUpdated();
    void updateTrafficWhenNotNav();
    void scheduleTrafficUpdate(double seconds);
    void cancelTrafficUpdate();
    void refreshRoute();
    void showRefreshRoutes();
    bool canRefreshRoute() const { return canRefreshRoute_; }
    bool hasPendingRefreshRouteTask() const { return hasPendingRefreshRouteTask_; }
    bool isRefreshingRoute() const { return isRefreshingRoute_; }
    const std::shared_ptr<ns::Timer>& refreshRouteTimer() const { return refreshRouteTimer_; }

    // ---- drawing (ZVRouteViewControllerDraw.cpp) ----
    void drawDriveLineOnMap(bool zoom, const DriveNavigationInfoPtr& route,
                            const DriveNavigationTrafficSegments& traffic, bool highlight);
    // The route's line: every segment's points, each after the first without the point it
    // shares with the one before.
    static std::vector<NVMMapPoint> routeLine(const DriveNavigationInfo& route,
                                              std::vector<int>* levels = nullptr);
    // Where segment `index` begins in the route's line.
    static uint32_t segmentStartIndex(const DriveNavigationInfo& route, int index);
    // Gives every traffic span the points it covers, neighbours sharing their boundary point.
    static void assignTrafficRanges(const DriveNavigationTrafficSegments& traffic,
                                    size_t pointCount);
    void drawWayPoints();
    void drawRefreshRoute(const std::string& routeId);
    void removeAllDrawnFeatures();
    void hideDriveRouteOverlayView();
    void showRouteInfo(bool firstShow);
    // The start and end names the details panel shows.
    ZVDriveInfoViewController::Params panelParams() const;
    void segmentClickedWithIndex(int index) override;
    bool segmentsOfIndexPathsDidSelected(const std::vector<ZVStepIndexPath>& paths) override;
    void showRouteSegment(const DriveNavigationInfoPtr& route, int index);
    void startPointClicked() override;
    void endPointClicked() override;
    void routeOverviewClicked() override;
    void dragEndedWithHeightDelta(double delta) override;
    // The details panel planned the shown route again with another tactic: the new route takes
    // the selected route's place in the tables, its tab and its line.
    void schemeDidChangeToTimeShort(const DriveNavigationInfoPtr& route,
                                    const DriveNavigationTrafficSegments& traffic) override {
        takeReplannedRoute(route, traffic);
    }
    void schemeDidChangeToDistanceShort(const DriveNavigationInfoPtr& route,
                                        const DriveNavigationTrafficSegments& traffic) override {
        takeReplannedRoute(route, traffic);
    }
    void schemeDidChangeToAvoidHighway(const DriveNavigationInfoPtr& route,
                                       const DriveNavigationTrafficSegments& traffic) override {
        takeReplannedRoute(route, traffic);
    }
    void takeReplannedRoute(const DriveNavigationInfoPtr& route,
                            const DriveNavigationTrafficSegments& traffic);
    void setVisibleCenter(NVMMapPoint p);
    std::shared_ptr<ui::View> summarizeView();
    static std::optional<std::string> savedTimeText(int64_t savedMs);
    void didSelectRoute(const std::string& routeId, bool highlight,
                        ZVRouteOverlayView& overlay) override;
    const std::shared_ptr<ZVRouteOverlayView>& driveRouteOverlayView() const {
        return driveRouteOverlayView_;
    }
    const std::shared_ptr<QMAnnotationView>& origPointView() const { return origPointView_; }
    const std::shared_ptr<QMAnnotationView>& destPointView() const { return destPointView_; }
    const BoundPtr& driveLineBound() const { return driveLineBound_; }
    const std::shared_ptr<ZVSlideControl>& scaleControl() const { return scaleControl_; }
    bool loadingShown() const;
    const std::shared_ptr<ZVActivityLoadingView>& loadingView() const { return loadingView_; }

    // ---- hand-over to guidance (ZVRouteViewControllerGuidance.cpp) ----
    void startNaviClicked() override {}
    void startNaviClicked(int routeIndex) override;
    void startNavigation();
    void navYawRoute() override;
    void navMoreThan100m() override;
    void exitNavigationWithRouteInfo(const DriveNavigationInfoPtr& routeInfo,
                                     const DriveNavigationTrafficSegments& trafficInfo,
                                     int distance, int32_t saveTime, const ZVPlace& startPoi,
                                     bool isArrival,
                                     const std::shared_ptr<ZVRouteOverlayView>& routeOverlay,
                                     const std::shared_ptr<QMAnnotationView>& originView,
                                     const std::shared_ptr<QMAnnotationView>& destView) override;
    void entryExitView();
    void postNavDistance(int distance, int64_t saveTime);
    // The arrival's offer to save the destination ("收藏终点"): 1 is "收 藏".
    void alertViewClickedButtonAtIndex(ZVAlertView& alert, int index) override;
    // The alert offering to save the destination, while it is up.
    const std::shared_ptr<ZVAlertView>& saveDestinationAlert() const {
        return saveDestinationAlert_;
    }
    void navigationBack() override;
    bool startNavFlag() const { return startNavFlag_; }
    bool hadStartNav() const { return hadStartNav_; }
    const std::shared_ptr<net::Request>& navRecordRequest() const { return request_; }

    // ---- favourites and sharing (ZVRouteViewControllerFavourites.cpp) ----
    void addFavorite(const std::vector<Place>& places);
    // The favourite a picking pin offers: a place (mode 3) or a new home or company.
    static std::shared_ptr<ZVFavourite> poiFavouriteWithPoi(const Place& place);
    std::shared_ptr<ZVFavourite> myplaceFavouriteWithPoi(const Place& place) const;
    std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& annotation) override;
    void placePinDragStateChanged(NVMAnnotationView& view, uint32_t newState, uint32_t oldState);
    void confirmPlacePin(NVMAnnotationView& view);
    void delayFlipPage();
    const std::vector<std::shared_ptr<QMSetMyPlaceAnnotation>>& addFavoritePois() const {
        return addFavoritePois_;
    }
    const std::shared_ptr<QMSetMyPlaceAnnotation>& dragAnnotation() const {
        return dragAnnotation_;
    }
    const std::shared_ptr<QMSetMyPlaceAnnotation>& doppelgangerAnnotation() const {
        return doppelgangerAnnotation_;
    }
    // The star of a place callout asks for a name first; the named favourite is stored here.
    void openRenameView(const std::shared_ptr<ZVFavourite>& favourite, QMAnnotationView& view);
    void completeRenameFavourite(const std::shared_ptr<ZVFavourite>& favourite) override;
    void cancelRenameFavourite(const std::shared_ptr<ZVFavourite>&) override {}
    const std::shared_ptr<ZVFavouriteRenameView>& renameView() const { return renameView_; }
    // Saves a named route on the route server (on a background queue), then stores it.
    void completeSaveFavourite(const std::shared_ptr<ZVFavourite>& favourite) override;
    // A saved favourite route, as the favourites screen opens it: shown as saved, then asked
    // for again with fresh traffic.
    void setWillShowFavoriteRoute(const std::shared_ptr<ZVFavourite>& favourite) override {
        willShowFavoriteRoute_ = favourite;
    }
    void setIsFavRoute(bool on) override { isFavRoute_ = on; }
    void queryTrafficFromFavStart(const CoordPtr& start, const CoordPtr& end,
                                  const std::string& routeId, bool isSavedInServer,
                                  const std::optional<std::string>& cloudId, int tactic) override;
    void completeWithFavTraffic(const DriveNavigationTrafficSegments& traffic,
                                const DriveNavigationInfoPtr& routeInfo, bool isSavedInServer,
                                const std::string& routeId, ZVRouteSearcher& searcher) override;
    void failedNavFav(int code) override;
    const std::shared_ptr<ZVFavourite>& willShowFavoriteRoute() const {
        return willShowFavoriteRoute_;
    }
    const std::shared_ptr<ZVNavFromFav>& navFav() const { return navFav_; }
    bool isFavRoute() const { return isFavRoute_; }
    const std::string& favRouteId() const { return favRouteId_; }
    void setFavRoute(bool saved, const std::string& routeId) {
        isFavRoute_ = saved;
        favRouteId_ = routeId;
    }
    int routeError() const { return routeError_; }

    // ---- sharing ----
    void shareButtonClicked() override;
    ZVShareViewController& shareViewController();
    bool routeShareShown() const;
    // The place share panel of a callout: the user's position, a map annotation or the place
    // the view holds.
    std::shared_ptr<ZVSharedView> createShareViewForQMAnnotaitonView(QMAnnotationView& view);
    // Takes down what covers the bottom of the screen, then brings up the share panel of the
    // callout's place; nothing while that place's panel is already up.
    void showShareViewForCallout(QMAnnotationView& view);
    const std::shared_ptr<ZVSharedView>& sharedView() const { return sharedView_; }
    void ZVSharedViewStartQueryUrl(ZVSharedView&) override {
        showLoadingView(kKeywordQueryingText);
    }
    void ZVSharedViewFinishQueryUrl(ZVSharedView&, bool /*failed*/) override { hideLoadingView(); }
    void ZVSharedViewDidGoDown(ZVSharedView& panel) override;
    void updateDestName(const std::string& name);
    void ZVDestNameLocationdidRetrievePosition(const QMGeoLocation& place) override;
    void ZVDestNameLocationFailedRetrievePosition() override {}
    int actionFor() const;
    void logPageOpen();
    void logGoBack();
    void logDragToChangePosition();
    void logHitPopwinToConfirm();

    // ---- slide controls (ZVRouteViewControllerControls.cpp) ----
    void constructControls();
    void configControlButtonsViewWithMapType(int type);
    // The zoom column stands above `coverTop` (view points): what covers the map's bottom
    // there, the candidate list or the map's scale, would hide its lower button. Where there
    // is no room for it under the combined column, that column (and the lone locate and
    // traffic columns in its place) goes up with it, no higher than `kColumnsHighest`; all go
    // back to their places as the cover goes down.
    void keepZoomColumnAbove(double coverTop);
    // The same for what covers the map's bottom now: the map's scale, and the candidate list
    // where it comes to rest.
    void keepZoomColumnClear();
    void clearSlideControls();
    void slideControlAction(ZVSlideControl& control, ui::Button& button);
    void slideInLocateView();
    void slideOutLocateView();
    void slideInComprehensiveView();
    void slideOutComprehensiveView();
    void slideInScaleView();
    void slideOutScaleView();
    const std::shared_ptr<ZVSlideControl>& comprehensiveControl() const {
        return comprehensiveControl_;
    }
    const std::shared_ptr<ZVSlideControl>& locateControl() const { return locateControl_; }
    // The grey spinner the locate button shows while it waits for a first fix; none otherwise.
    const std::shared_ptr<ui::ActivityIndicatorView>& locateSpinner() const {
        return locateSpinner_;
    }
    void onSwipUp() override;
    void onSwipDown() override;
    // What a share panel covered, back once it has gone: the details panel at its summary
    // height with the bar above the map, or the candidate list.
    void summaryBackAfterShare();
    void afterSharedViewDown();

    // ---- state, for the screen's owners and checks ----
    const DriveNavigationInfoPtr& routeInfo() const { return routeInfo_; }
    const DriveNavigationTrafficSegments& trafficInfo() const { return trafficInfo_; }
    const ZVRouteSummaries& routesSummaryArray() const { return routesSummaryArray_; }
    const ui::URLQuery& routeParams() const { return routeParams_; }
    int selectRouteIndex() const { return selectRouteIndex_; }
    const Engine& navEngine() const { return navEngine_; }
    const std::map<std::string, DriveNavigationInfoPtr>& routesArray() const {
        return routesArray_;
    }
    const std::map<std::string, DriveNavigationTrafficSegments>& trafficArray() const {
        return trafficArray_;
    }
    const std::map<std::string, Engine>& navEngineArray() const { return navEngineArray_; }
    const std::shared_ptr<ZVRouteSearcher>& currentRouteSearcher() const {
        return currentRouteSearcher_;
    }
    const std::string& destName() const { return destName_; }
    const Place& destPoi() const { return destPoi_; }
    // The first route handed over or planned (callers of the old screen read it).
    const DriveNavigationInfoPtr& firstRoute() const { return firstRoute_; }
    // The candidate places last given to plan to.
    const std::vector<std::shared_ptr<Poi>>& candidates() const { return candidates_; }
    const std::string& destinationName() const { return queryDestName_; }
    int allDistance() const { return allDistance_; }
    int64_t savedTime() const { return savedTime_; }

  private:
    struct PoiSearchAnswer : PoiSearchDelegate {
        explicit PoiSearchAnswer(std::weak_ptr<ZVRouteViewController> s) : screen(std::move(s)) {}
        void poiSearchWithResult(PoiSearch&, std::shared_ptr<PoiQueryResult> result) override;
        void poiSearchWithError(PoiSearch&, const ns::Error&,
                                std::shared_ptr<PoiQueryResult>) override;
        std::weak_ptr<ZVRouteViewController> screen;
    };
    std::shared_ptr<ZVRouteViewController> self();
    // The favourite form of a place the screen holds; none for a place that has none.
    static std::shared_ptr<ZVFavourite> favouriteOf(const Place& place);
    std::shared_ptr<ZVFavourite> favouriteOfView(QMAnnotationView& view);
    void logRouteTo(bool home, bool company, bool longPress, bool start, bool dest, bool candidate);
    bool routingAllowed();
    // Plans the route to `poi` (destName and destPoi set) from the user's position.
    void routeToPlace(const std::shared_ptr<ZVPoi>& poi);
    void growCandidatePin(QMAnnotationView& pin, bool grow, bool animated);
    bool candidatePinGrown(const QMAnnotationView& pin) const;
    void presentSharePanel(const std::shared_ptr<void>& owner,
                           std::function<std::shared_ptr<ZVSharedView>()> make);
    NVMAnnotationViewDelegate* platformViewRelay();
    std::shared_ptr<NVMAnnotationView> platformViewForAnnotation(
        NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& annotation);
    Place userPlace() const;
    std::shared_ptr<ZVFavourite> userFavourite() const;
    void noteUserLocationPlace();
    void adoptUserLocationView(bool adopt);
    void openRenameViewForStar(const std::shared_ptr<ZVFavourite>& favourite, ZVCollectView* star);
    std::weak_ptr<ZVRouteViewController> weakSelf();
    void applyKeywords();
    void applyShareable();
    // With routes shown the bar is translucent and the screen lies under it, from the top of
    // the screen: the columns and panels are placed in screen points. Other modes lie below it.
    void layOutForMode();
    void takeHandedOverRoutes();
    std::optional<ZVRouteScreenEnvironment::Fix> usableFix() const;
    bool fixForRouting();
    void showLocationServicesAlert();
    void toast(const std::string& text, double seconds);
    void logWithPage(const char* page, std::initializer_list<std::pair<const char*, std::string>>,
                     int event);
    const char* pageForMode() const;
    void setCalloutPadding(double left);
    // Once a slide ends: the room kept for the columns still on the map.
    std::function<void()> paddingAfterSlide();
    double columnsPadding() const;
    // Route results.
    void gotRouteSuccess(ZVRouteSearcher& s, const DriveNavigationInfoPtr& route,
                         const DriveNavigationTrafficSegments& traffic,
                         const ZVRouteSummaries& summaries);
    void gotRefreshRoute(ZVRouteSearcher& s, const DriveNavigationInfoPtr& route,
                         const DriveNavigationTrafficSegments& traffic,
                         const ZVRouteSummaries& summaries);
    void gotOptionRoute(ZVRouteSearcher& s, const DriveNavigationInfoPtr& route,
                        const DriveNavigationTrafficSegments& traffic);
    void gotRefreshOptionRoute(ZVRouteSearcher& s, const DriveNavigationInfoPtr& route,
                               const DriveNavigationTrafficSegments& traffic);
    void refreshFailed();
    void dropShadowTables();
    void noteTrafficTimes(bool hasTraffic);
    std::shared_ptr<ZVPoi> startPlaceFor(const DriveNavigationInfo& route,
                                         const std::optional<std::string>& name) const;
    void planTo(const Place& place, const CoordPtr& dest, int searchType, bool homePageSearcher);
    void showCandidates(const std::vector<QueryRecommendDetailPtr>& places,
                        const std::string& text);
    void loadingTimedOut(uint64_t generation);
    // Drawing.
    std::shared_ptr<QMAnnotationView> makePin(NVMMapPoint p, const std::string& image,
                                              const std::optional<std::string>& title,
                                              ui::Point centerOffset, bool withButtons);
    bool destinationIsHomeOrCompany() const;
    // Guidance.
    void finishpost(net::Request& request);
    void faildpost(net::Request& request);
    void setUserLocationAnnotationEnabled(bool enabled);
    void popToRootViewControllerAnimatedWithTransition(unsigned transition);

    std::string url_;
    ui::URLQuery query_;
    int mapNavType_ = kModeChoosing;
    std::vector<std::string> keywords_;
    std::vector<Place> addPois_;
    std::vector<std::string> endFuzzyWords_;
    bool selectFuzzyWord_ = false;
    std::string queryDestName_;
    std::string destName_;
    std::shared_ptr<ZVAlertView> saveDestinationAlert_;
    Place startPoi_, destPoi_;
    CoordPtr originCoord_, destCoord_;
    bool isRoutingOriginCurrentLocation_ = true;
    std::shared_ptr<ZVDestNameLocation> destNameLocation_;
    ZVLongPressNameGate longPressGate_;
    std::shared_ptr<QMPositionCalloutAnnotationView> longPressCallout_;
    std::vector<std::shared_ptr<QMAnnotationView>> drawnMiddlePois_;
    // Candidate pins growing or shrinking, with where each is going.
    struct CandidatePinAnimation {
        std::shared_ptr<ns::Timer> timer;
        bool grown = false;
    };
    std::map<const QMAnnotationView*, CandidatePinAnimation> candidatePinAnimations_;
    std::vector<std::shared_ptr<QMSetMyPlaceAnnotation>> addFavoritePois_;
    std::shared_ptr<QMSetMyPlaceAnnotation> dragAnnotation_, doppelgangerAnnotation_;
    int annotationIndex_ = 0;
    // Passes the place pins' messages on; the pins hold it by a raw pointer.
    struct PlacePinDelegate : NVMAnnotationViewDelegate {
        explicit PlacePinDelegate(ZVRouteViewController& s) : screen(s) {}
        void annotationViewDidChangeDragState(NVMAnnotationView& v, uint32_t n,
                                              uint32_t o) override {
            screen.placePinDragStateChanged(v, n, o);
        }
        void didSelectAnnotationCallout(NVMAnnotationView& v) override {
            screen.confirmPlacePin(v);
        }
        ZVRouteViewController& screen;
    };
    PlacePinDelegate placePinDelegate_{*this};
    std::shared_ptr<ZVFavouriteRenameView> renameView_;
    std::shared_ptr<ZVShareViewController> shareViewController_;
    std::shared_ptr<ZVSharedView> sharedView_;
    // The engine-drawn pin whose place the share panel shows (the panel holds only views).
    std::weak_ptr<void> sharedViewOwner_;
    std::weak_ptr<QMAnnotationView> renamingPin_;
    // The star of a platform view (a tapped label, the user's position) being named.
    std::weak_ptr<ZVCollectView> renamingStar_;
    ZVUserLocationViewLoan userLocationLoan_;
    // The position pin's callout message, put aside while guidance has the map.
    void (NVMAnnotationViewDelegate::*userLocationAnnotationSEL_)(NVMAnnotationView&) = nullptr;
    // The user's position as its callout names it, "我的位置", from the last selection.
    std::shared_ptr<QMMarkedPlace> userLocationPlace_;
    std::shared_ptr<ZVMoveView> poiMoveView_;
    std::vector<std::shared_ptr<Poi>> candidates_;
    DriveNavigationInfoPtr firstRoute_;

    std::shared_ptr<NVMMapViewInternal> mapView_;
    double circleRediosPixelMin_ = 0;

    // Searchers: the current one owns; the others name the same objects.
    std::shared_ptr<ZVRouteSearcher> routeSearcher_, currentRouteSearcher_;
    std::shared_ptr<ZVRouteSearcher> refreshRouteSearcher_;
    std::map<std::string, std::shared_ptr<ZVRouteSearcher>> optionRouteSearcherArray_;
    // The current searcher has answered: nothing of the user's is under way.
    bool currentAnswered_ = true;
    int requestOptionRouteTimes_ = 0;
    bool needRequestThirdRoute_ = false;

    // Route tables, keyed by route id.
    Engine navEngine_;
    norvi::map::naviengine::NaviControl_t* naviCtrl_ = nullptr;
    std::map<std::string, Engine> navEngineArray_;
    DriveNavigationInfoPtr routeInfo_;
    ZVRouteSummaries routesSummaryArray_;
    ZVRouteSummaryInfoPtr routeSummary_;
    DriveNavigationTrafficSegments trafficInfo_;
    ui::URLQuery routeParams_;
    std::map<std::string, DriveNavigationInfoPtr> routesArray_;
    std::map<std::string, DriveNavigationTrafficSegments> trafficArray_;
    std::optional<std::map<std::string, DriveNavigationInfoPtr>> refreshRoutesArray_;
    std::optional<std::map<std::string, DriveNavigationTrafficSegments>> refreshTrafficArray_;
    std::optional<std::map<std::string, Engine>> refreshNavEngineArray_;
    std::optional<ZVRouteSummaries> refreshSummaryArray_;
    std::optional<ui::URLQuery> refreshParams_;
    std::vector<std::shared_ptr<ns::Timer>> refreshDrawTimers_;
    int selectRouteIndex_ = 0;
    bool isRefreshingRoute_ = false;
    bool canRefreshRoute_ = false;
    bool hasPendingRefreshRouteTask_ = false;
    std::shared_ptr<ns::Timer> refreshRouteTimer_;
    std::shared_ptr<ns::Timer> trafficUpdateTimer_;
    std::optional<double> updateRouteTrafficTime_, nextUpdateRouteTrafficTime_;
    int routeError_ = 0;
    bool isFavRoute_ = false;
    std::string favRouteId_;
    std::shared_ptr<ZVFavourite> willShowFavoriteRoute_;
    std::shared_ptr<ZVNavFromFav> navFav_;
    // A start on a saved route fell back to a plain route from here: a second failure ends it.
    bool favStartPlain_ = false;
    bool firstShowRoute_ = false;
    bool dragMap_ = false;
    bool openingChecked_ = false;

    // Drawing.
    std::shared_ptr<ZVRouteOverlayView> driveRouteOverlayView_;
    BoundPtr driveLineBound_;
    std::vector<std::shared_ptr<QMAnnotationView>> drawnPointFeatures_;
    std::shared_ptr<QMAnnotationView> origPointView_, destPointView_;
    std::vector<std::shared_ptr<DriveNavigationViaPoint>> viaPoints_;
    std::shared_ptr<ui::View> summarizeView_;

    // Panels and controls.
    std::shared_ptr<ZVDriveInfoViewController> driveInfoViewController_;
    std::shared_ptr<ZVNavTitleView> titleView_;
    std::shared_ptr<ZVActivityLoadingView> loadingView_;
    uint64_t loadingGeneration_ = 0;
    std::shared_ptr<ns::Timer> loadingTimer_;
    std::shared_ptr<ns::Timer> hideControlViewTimer_;
    bool controlsShown_ = true;
    std::shared_ptr<ZVSlideControlProtocol> columnTaps_;
    std::shared_ptr<ZVSlideControl> comprehensiveControl_, divideControl_, locateControl_,
        scaleControl_;
    // Where the mode puts the zoom column and the combined column.
    double zoomColumnTop_ = 0, comprehensiveTop_ = 0;
    std::shared_ptr<ui::ActivityIndicatorView> locateSpinner_;
    std::shared_ptr<ZVFuzzyWordsPopView> fuzzyPopView_;
    std::shared_ptr<PoiSearch> poiSearch_;
    std::shared_ptr<ZVVoiceRecognizer> voiceRecognizer_;
    std::shared_ptr<QMDriveIntentQuery> driveIntentQuery_;
    std::shared_ptr<ui::View> inputView_;
    std::shared_ptr<ZVSearchInputViewController> inputViewController_;
    std::shared_ptr<PoiSearchAnswer> poiSearchAnswer_;
    std::vector<uint64_t> observers_;

    // Guidance.
    std::shared_ptr<net::Request> request_;
    bool hadStartNav_ = false;
    bool startNavFlag_ = false;
    std::optional<double> navStartTime_;
    int allDistance_ = 0;
    int64_t savedTime_ = 0;
    // The unposted distance and saved time when guidance was started.
    std::optional<std::pair<int64_t, int64_t>> unpostAtNavStart_;
    bool gotYawRoute_ = false;
    std::optional<double> willEnterBackgroundDate_;
};
