#pragma once

// The turn-by-turn guidance screen ("Zuvo://nav"). It borrows the application delegate's
// guidance engine and that engine's control block, installs the callback bridge, starts or
// resumes the session once shown, feeds the engine every fix, speaks its prompts, shows its
// guidance updates, follows its reroutes and ends the session on the exit button or arrival.
//
// Threads: everything here runs on the main thread; the engine's threads reach the screen only
// through the notifications of the callback bridge (ZVNavBridge.h); prompts are synthesised on
// the serial queue "Zuvo.nav.tts" and played back on the main thread.

#include <json/value.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/UI/SystemEvents.h"
#include "app/Guidance/QMNavigationProgressView.h"
#include "app/Guidance/ZVNavAudioPlayer.h"
#include "app/Guidance/ZVNavBackgroundGuidance.h"
#include "app/Guidance/ZVNavTrafficRefresh.h"
#include "app/Guidance/ZVNaviInfo.h"
#include "app/Guidance/ZVRoadGuideView.h"
#include "app/Guidance/ZVTrafficNotifyView.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Kit/ZVSlideControl.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "app/Route/Overlay/QMRoutePath.h"
#include "app/Route/ZVParseDriveInfo.h"
#include "geo/MapGeometry.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/QMMapViewDelegate.h"
#include "platform/ns/KeyedArchive.h"
#include "platform/ui/Navigator.h"

// The not yet posted driving record that guidance adds to and the shell uploads.
inline constexpr const char* kUnpostNavRecordDistanceKey = "user.unpostNavRecord.distance";
inline constexpr const char* kUnpostNavRecordSaveTimeKey = "user.unpostNavRecord.saveTime";
// Beyond a lifetime's driving, in metres or seconds: a stored value past it (another build's, or
// a damaged one) counts as none, as the preferences read it, rather than overflowing the sum.
inline constexpr int64_t kMostUnpostNavRecord = int64_t(1) << 40;
// The preferences guidance reads when it starts.
inline constexpr const char* kAvoidTrafficJamKey = "app.avoidtrafficjam";
inline constexpr const char* kShowTrafficStateKey = "state.traffic.show";
inline constexpr const char* kShowCameraKey = "state.camera.show";

class NVMMapViewInternal;
class NVMUserLocation;
class QMAnnotationView;
class ZVRouteOverlayView;
class ZVActivityLoadingView;
class ZVToastView;
class ZVTrafficBarView;
class ZVShareViewController;
class ZVSharedView;
class QMTrafficLogger;
class QMNavigationLogger;
namespace ns {
struct Error;
class Timer;
struct Notification;
}  // namespace ns
namespace ui {
class Button;
class ImageView;
class View;
}  // namespace ui
namespace dispatch {
class SerialQueue;
}
namespace norvi::map::naviengine {
class NaviEngine;
struct NaviControl_t;
struct Location_info_t;
}  // namespace norvi::map::naviengine

// What guidance takes from the application delegate; the shell installs it at launch.
struct ZVNavEnvironment {
    using Engine = std::shared_ptr<norvi::map::naviengine::NaviEngine>;
    std::function<Engine()> naviEngine;
    std::function<std::shared_ptr<NVMMapViewInternal>()> mapView;
    std::function<void(const std::shared_ptr<QMMapViewDelegate>&)> setProcessMapViewDelegate;
    std::function<void(bool)> setIsNavigation;
    // The replay track the route searchers give the engine, when one is configured.
    std::function<std::optional<std::string>()> simunavLog;
    // Where the speech packages are; the bundle's folder when unset.
    std::function<std::string()> speechResources;
    // The application may use the position (unset: it may).
    std::function<bool()> canLocateUserPosition;
    // Gives a pin's callout the application's favourite star and navigate button.
    std::function<void(QMAnnotationView&)> addCollectionAndNavButtons;

    static void install(ZVNavEnvironment environment);
    static const ZVNavEnvironment& current();
};

using ZVPlace = std::shared_ptr<ns::Archivable>;

// The route screen's side of guidance.
class ZVNavViewControllerDelegate {
  public:
    virtual ~ZVNavViewControllerDelegate() = default;
    virtual void navYawRoute() {}
    virtual void navMoreThan100m() {}
    virtual void exitNavigationWithRouteInfo(
        const DriveNavigationInfoPtr& /*routeInfo*/,
        const DriveNavigationTrafficSegments& /*trafficInfo*/, int /*distance*/,
        int32_t /*saveTime*/, const ZVPlace& /*startPoi*/, bool /*isArrival*/,
        const std::shared_ptr<ZVRouteOverlayView>& /*routeOverlay*/,
        const std::shared_ptr<QMAnnotationView>& /*originView*/,
        const std::shared_ptr<QMAnnotationView>& /*destView*/) {}
};

class ZVNavViewController : public ZVBaseViewController,
                            public QMMapViewDelegate,
                            public ZVNavAudioPlayerDelegate,
                            public QMCallEventCenterDelegate,
                            public ZVNavTrafficRefreshDelegate,
                            public ZVNavBackgroundGuidanceDelegate,
                            public ZVTrafficNotifyViewDelegate,
                            public QMNavigationProgressViewDelegate,
                            public ZVRoadGuideViewDelegate,
                            public ZVSlideControlProtocol,
                            public QMAnnotationViewDelegate {
  public:
    static constexpr int kOptionsAvoidingJams = 63;
    static constexpr int kOptionsNotAvoidingJams = 55;  // without the traffic prompts
    static constexpr double kHideControlsSeconds = 5;
    static constexpr double kArriveTimeSeconds = 3;
    static constexpr double kFavouriteToastSeconds = 1.5;
    static constexpr double kReplaySeconds = 1;
    static constexpr double kStartToastSeconds = 3;
    static constexpr int kStartToastTag = 200100;
    static constexpr int kUnpostStepMetres = 500;
    static constexpr int kMoreThanMetres = 100;
    static constexpr int kJamNearMetres = 99;
    static constexpr int kStartZoomLevel = 14;
    static constexpr int kNaviPointZoomLevel = 16;
    // Prompts are cut to this many characters: a longer one would hold the speech engine, and
    // with it the next prompt, for minutes.
    static constexpr size_t kMaxPromptCharacters = 100;
    static constexpr const char* kChimePrefix = "叮~";
    static constexpr const char* kChimeSound = "ding";
    static constexpr const char* kContinueText = "导航将继续";
    static constexpr const char* kUnnamedRoad = "无名道路";
    static constexpr const char* kStartFailedText = "启动导航失败";
    static constexpr const char* kExitTitle = "结束导航";

    ZVNavViewController(const std::string& url, const ui::URLQuery& query);
    ~ZVNavViewController() override;

    // ---- set by the route screen before the screen is shown ----
    void setDelegate(std::weak_ptr<ZVNavViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ZVNavViewControllerDelegate> delegate() const { return delegate_.lock(); }
    DriveNavigationInfoPtr routeInfo;
    DriveNavigationTrafficSegments trafficInfo;
    std::shared_ptr<ZVRouteOverlayView> driveRouteOverlayView;
    ZVPlace startPoi, destPoi;
    std::shared_ptr<QMAnnotationView> originPointView, destPointView;
    bool isFavRoute = false;
    std::string favRouteId;
    std::optional<double> nextUpdateRouteTrafficTime;  // wall seconds

    // ---- the view cycle ----
    void loadView() override;
    bool takeDownPanel() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(int o) override;
    void didRotateFromInterfaceOrientation(int from) override;
    std::shared_ptr<NVMMapViewInternal> mapView();

    // ---- session ----
    void startNavigation();
    void stopNavigation();
    void exitNavigation();
    void entryExitNavigation();
    void showControlView();
    void hideControlView();
    void hideControlButtonsView();
    void startTimer();
    void stopTimer();
    void checkMapState();

    // ---- location feed ----
    void didReceiveUserLocation(const NVMUserLocation* location);
    void updateLocationToNaviEngine();
    void logLocation(const NVMUserLocation* location);

    // ---- prompts ----
    void playText(const std::optional<std::string>& text);
    void stopPlayText();
    void playFile(const std::string& name);
    void audioPlayerDidFinishPlaying() override;
    void audioPlayerStopPlay() override;
    void beginInterruption() override;
    void endInterruption() override;
    void callEventCenterDidReceivedCallStateDialingEvent() override;
    void callEventCenterDidReceivedCallStateIncomingEvent() override;
    void callEventCenterDidReceivedCallStateConnectedEvent() override;
    void callEventCenterDidReceivedCallStateDisconnectedEvent() override;

    // ---- guidance updates ----
    void handleNavInfo(const ZVNaviInfo& info);
    static std::string roadNameTextToShowText(const std::string& name);
    // The turn icon's image name for a record; none leaves the icon as it is.
    static std::optional<std::string> turnIconName(int type, int nFork, int idxFork, int turnTo);
    void setArriveTime();
    void changeArriveState();
    void changeArriveState(bool) override { changeArriveState(); }
    void tapTurnType() override;
    void touchViewEnd() override;

    // ---- reroutes, engine states, matched fixes ----
    void handleYawRoute(bool jamSwitch);
    void showRoutes();
    void driveStateCallBack(int state, const std::string& message);
    void driveMapMatchCallback(const norvi::map::naviengine::Location_info_t& fix);

    // ---- the progress and loading bars ----
    static constexpr double kBarSlideSeconds = 0.3;
    const std::shared_ptr<QMNavigationProgressView>& navigationProgressBar();
    void showNavigationProgressBar();
    void hideNavigationProgressBar();
    const std::shared_ptr<ZVActivityLoadingView>& navigationLoadingBar();
    void showNavigationLoadingBar(int type, const std::string& message);
    void hideNavigationLoadingBar();
    void clearNavigationLoadingBar();

    // ---- the junction picture ----
    static constexpr double kGuideInSeconds = 0.25, kGuideOutSeconds = static_cast<double>(0.2f);
    void showRoadGuide(const std::string& path, int picSource, int picType, int distance,
                       const std::string& roadName);
    void hideRoadGuide();
    bool roadGuideShowing() const;

    // ---- map marks ----
    void mapZoomIn(int naviPointIndex);
    void mapZoomOut();
    void drawCameraOnMap(ZVNaviInfo::Point at, int speedLimit);
    void clearCameraOnMap();
    void drawNaviArrowOnMapWithIndexNaviPointInRoad(int index, bool isSinglePoint);
    void clearDirectOnMap();
    uint8_t zoomActionComeFromWhere() const { return zoomActionComeFromWhere_; }
    static constexpr int kCameraMarkTag = 4567;
    std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& annotation) override;
    // A camera mark on the map: an engine-drawn view, or a point with a speed limit.
    struct CameraMark {
        std::shared_ptr<QMAnnotationView> view;
        std::shared_ptr<NVMAnnotation> point;
    };
    const std::vector<CameraMark>& drawnCameraPointFeatures() const {
        return drawnCameraPointFeatures_;
    }
    void drawWayPoints();
    // The place is the user's home or work address.
    static bool isHomeOrWork(const ZVPlace& place);
    bool destinationTakesFavouriteButton() const { return destinationTakesFavouriteButton_; }
    // The favourite star of a pin's callout: only a favourite record is saved or removed.
    void annotationViewLeftAccessoryControllTapped(QMAnnotationView& view, ui::View&) override;

    // ---- sharing ----
    // The route share presenter: a single tap on the map takes its panel away.
    ZVShareViewController& shareViewController();
    // The share button of a pin's callout slides up the share panel of the pin's place; a
    // single tap on the map slides it down again.
    void didSelectAnnotationCallout(QMAnnotationView& view) override;
    const std::shared_ptr<ZVSharedView>& sharedView() const { return sharedView_; }

    // ---- the control columns and the map's buttons ----
    void configControlButtonsView();
    void slideControl(ZVSlideControl& control, ui::Button& button) override;
    void slideInComprehensiveView();
    void slideOutComprehensiveView();
    void slideInLocateView();
    void slideOutLocateView();
    void slideInScaleView();
    void slideOutScaleView();
    void clearSlideControls();
    void onLocateButtonTouched(ui::Button& button);
    void onTrafficButtonTouched(ui::Button& button);
    void onCameraButtonTouched(ui::Button& button);
    void scaleUpMap();
    void scaleDownMap();
    void configLocateButton();
    const std::shared_ptr<ZVSlideControl>& comprehensiveControl() const {
        return comprehensiveControl_;
    }
    const std::shared_ptr<ZVSlideControl>& divideControl() const { return divideControl_; }
    const std::shared_ptr<ZVSlideControl>& locateControl() const { return locateControl_; }
    const std::shared_ptr<ZVSlideControl>& scaleControl() const { return scaleControl_; }
    bool hasCheckMapStateTimer() const { return checkMapStateTimer_ != nullptr; }
    const std::shared_ptr<ZVToastView>& toastView() const { return toastView_; }
    const std::string& locateButtonImage() const { return locateButtonImage_; }
    // The level an automatic zoom-in goes to for the fitting level `l` at level `current` with
    // the overlay's turn-arrow levels `range`; −1 for none.
    static int autoZoomLevel(int l, int current, QMIndexRange range);

    // ---- map view messages ----
    void mapTapped(unsigned type);
    void mapWillBeginDragging();
    void mapDidEndDragging();
    void mapDidEndZooming();
    void mapViewDidEndChangeVisibleMapRect(NVMMapViewInternal& map) override;
    void mapViewWillBeginDragging(NVMMapViewInternal& map) override;
    void mapViewDidEndDragging(NVMMapViewInternal& map) override;
    void mapViewWillBeginZooming(NVMMapViewInternal& map) override;
    void mapViewDidEndZooming(NVMMapViewInternal& map) override;
    void mapViewDidDetectTapWithType(NVMMapViewInternal& map, unsigned type,
                                     NVMMapPoint at) override;
    void mapViewDidChangeUserTrackingMode(NVMMapViewInternal& map, int mode) override;
    void mapViewDidUpdateUserLocation(NVMMapViewInternal& map, NVMUserLocation& location) override;
    void mapViewWillStartLocatingUser(NVMMapViewInternal& map) override;
    void mapViewDidFailToLocateUserWithError(NVMMapViewInternal& map,
                                             const ns::Error& error) override;

    // ---- orientation ----
    void changeToLandscape();
    // The top of the screen's view in its screen stack (0 outside one).
    double contentTop() const;
    void changeToPortrait();
    void configControlButtonsViewWithLandscape();
    void configControlButtonsViewWithPortrait();

    // ---- the traffic bar ----
    static constexpr int kTrafficBarBackgroundTag = 100101;
    static constexpr int kTrafficBarDestinationTag = 100102;
    void showTrafficBar(float unused, float percent);
    void updateTrafficInfo();
    void updateTrafficBarColor();
    void updateTrafficBarColorWithPassedDistance();
    void updateTrafficBarColorAfterYaw();
    void updateLocationInTrafficBar(float fraction);
    void stopHighLightTraffic();
    // Places the position mark for the trip's driven fraction on the bar as laid out now.
    void placeTrafficPassedMark();
    const std::shared_ptr<ui::View>& trafficBarView() const { return trafficBarView_; }
    const std::shared_ptr<ZVTrafficBarView>& trafficView() const { return trafficView_; }
    const std::shared_ptr<ui::ImageView>& trafficPassedView() const { return trafficPassedView_; }
    const std::vector<int>& trafficStatus() const { return trafficStatus_; }
    const std::vector<float>& trafficValues() const { return trafficValues_; }

    // ---- the jam-ahead notice ----
    void driveTrafficGuidanceCallback(int level, int distance);
    void showTrafficNotification(int metres, int level);
    void updateTrafficNotification();
    void dismissTrafficNofity();
    void hideTrafficNotification();
    int nextJamSegment(double metres) const;
    int currentSegmentIndex(double metres) const;
    int distanceToNextTrafficSegment() const { return disToNextJamSeg_ - distanceToStrat_; }
    void clickTraffic() override;
    const std::shared_ptr<ZVTrafficNotifyView>& trafficNotifyView() const {
        return trafficNotifyView_;
    }
    int nextJamTrafficSegmentIndex() const { return nextJamTrafficSegmentIndex_; }
    int currentTrafficSegmentIndex() const { return currentTrafficSegmentIndex_; }
    // The size of map that holds `rect` with the vehicle at `user` centred across and at 0.3 of
    // the height.
    static NVMMapSize getMapSizeWithMapRect(const NVMMapRect& rect, NVMMapPoint user);
    // The route line's points, each segment's first dropped after the first segment.
    std::vector<NVMMapPoint> routeLinePoints() const;

    // ---- state, for the screen's owners and checks ----
    int timeToEnd() const { return timeToEnd_; }
    int distanceToEnd() const { return distanceToEnd_; }
    int distanceToStrat() const { return distanceToStrat_; }
    int allDistance() const { return allDistance_; }
    int unPostNavdistance() const { return unPostNavdistance_; }
    int32_t savedTime() const { return savedTime_; }
    bool needPlayTTS() const { return needPlayTTS_; }
    // Foreground (0) or background guidance (1, 2), as background guidance tells.
    int mapNavType() const { return background_ ? background_->mapNavType() : mapNavType_; }
    void setMapNavType(int type) { mapNavType_ = type; }
    const std::shared_ptr<ZVNavTrafficRefresh>& trafficRefresh() const { return trafficRefresh_; }
    const std::shared_ptr<ZVNavBackgroundGuidance>& backgroundGuidance() const {
        return background_;
    }

    // ---- the route's traffic refresh and background guidance, told on the main thread ----
    std::optional<ZVNavTrafficRoute> navTrafficRoute() override;
    bool navTrafficIsNavigation() override { return sessionRunning_; }
    size_t navTrafficRoutePointsCount() override;
    void navTrafficDidUpdate(const DriveNavigationTrafficSegments& segments,
                             const std::string& routeId) override;
    bool navTrafficMapShowsTraffic() override;
    bool navTrafficPrefersShowTraffic() override;
    void navBackgroundGuidanceEngineToBackground() override;
    void navBackgroundGuidanceEngineToForeground() override;
    void navBackgroundGuidanceFollowUser() override;
    const std::string& ttsText() const { return ttsText_; }
    const std::string& logOrientation() const { return logOrientation_; }
    const std::string& destName() const { return destName_; }
    bool exitNavShowing() const { return exitNavShowing_; }
    bool dragMapWhenGarmin() const { return dragMapWhenGarmin_; }
    bool sessionRunning() const { return sessionRunning_; }
    // The fraction of the trip driven, as the traffic bar would be told.
    float trafficBarPosition() const { return trafficBarPosition_; }
    // The camera mark and turn arrow the map would show (none when cleared).
    const std::optional<ZVNaviInfo::Point>& cameraMark() const { return cameraMark_; }
    const std::optional<int>& turnArrowIndex() const { return turnArrowIndex_; }
    const std::shared_ptr<QMNavigationProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ZVActivityLoadingView>& loadingBar() const { return loadingBar_; }
    const std::shared_ptr<ZVRoadGuideView>& roadGuideView() const { return roadGuideView_; }
    // The turn icon's picture name, as last shown.
    const std::string& driveHintName() const { return driveHintName_; }
    const std::shared_ptr<ui::Button>& exitButton() const { return btnExitNav_; }
    const std::shared_ptr<ZVNavAudioPlayer>& audioPlayer() const { return navAudioPlayer_; }
    norvi::map::naviengine::NaviControl_t* naviCtrl() const { return naviCtrl_; }
    const std::shared_ptr<norvi::map::naviengine::NaviEngine> naviEngine() const {
        return naviEngine_.lock();
    }
    const std::shared_ptr<NVMUserLocation>& naviLocation() const { return naviLocation_; }
    bool hasLocationTimer() const { return locationTimer_ != nullptr; }
    bool hasHideControlTimer() const { return hideControlViewTimer_ != nullptr; }

    // The one queue speech is synthesised on, for the whole process.
    static dispatch::SerialQueue& speechQueue();
    // Called when a prompt's WAV is about to play (path, the text spoken): the demo keeps them.
    static void setPromptHook(std::function<void(const std::string&, const std::string&)> hook);

  private:
    struct SpeechSession;
    // How the shared map looked to the screen that handed it over.
    struct MapLook {
        ui::Rect frame;
        ui::Point userLocationCenter, scaleOffset, compassOffset;
        bool courseAsDirection = false;
        int trackingMode = 0;
        ui::EdgeInsets calloutPadding;
        std::shared_ptr<gfx::Image> gpsNormal, gpsHighlight;
        double angle = 0;
        double distanceFilter = -1;
        bool fixedDistanceFilter = false;
    };
    void giveMapBack();

    void observeNotifications();
    void handleNotification(const ns::Notification& n);
    void sendLog(int event);
    void speakLater(const std::string& text);
    void playSynthesised(const std::string& path, const std::string& text, uint64_t generation);
    norvi::map::naviengine::Location_info_t fixFrom(const NVMUserLocation* location) const;
    void startTrafficRefresh();
    void popScreen();
    void beginSpeech();
    void endSpeech();
    void releaseSpeechAfterFailedStart();
    void showButtonToast(const std::string& text, double seconds);
    void refreshScaleButtons(int level);
    void renewCheckMapStateTimer();
    void layoutTrafficBar(double x, double y, double height);
    void keepCalloutsOffTrafficBar();
    void placeToast(bool toLandscape);
    void placeColumns(double y);
    std::shared_ptr<ZVSharedView> createShareViewForPin(
        const std::shared_ptr<QMAnnotationView>& pin);
    void scrollUpSharePanel(const std::shared_ptr<QMAnnotationView>& pin);
    void dropSharePanels();

    std::weak_ptr<norvi::map::naviengine::NaviEngine> naviEngine_;
    norvi::map::naviengine::NaviControl_t* naviCtrl_ = nullptr;
    std::weak_ptr<ZVNavViewControllerDelegate> delegate_;
    std::shared_ptr<SpeechSession> speech_;
    std::shared_ptr<ZVNavAudioPlayer> navAudioPlayer_;
    std::shared_ptr<QMCallEventCenter> phoneCallEvent_;
    std::shared_ptr<ns::Timer> queryTrafficTimer_, arriveTimeTimer_, locationTimer_,
        hideControlViewTimer_, checkMapStateTimer_;
    std::shared_ptr<QMTrafficLogger> trafLogger_;
    std::shared_ptr<QMNavigationLogger> naviLogger_;
    std::shared_ptr<NVMUserLocation> naviLocation_;
    std::shared_ptr<NVMMapViewInternal> mapView_;
    std::optional<MapLook> mapLookBefore_;
    double circleRediosPixelMin_ = 0;
    // The process-wide share switch of plain callouts as the screen found it.
    bool shareableBefore_ = false;
    int timeToEnd_ = 0;
    int distanceToEnd_ = 0;
    int distanceToStrat_ = 0;
    int allDistance_ = 0;
    int unPostNavdistance_ = 0;
    int32_t savedTime_ = 0;
    std::string ttsText_;
    bool needPlayTTS_ = true;
    int mapNavType_ = 0;
    std::string logOrientation_ = "2";
    std::string destName_;
    bool exitNavShowing_ = false;
    bool dragMapWhenGarmin_ = false;
    bool sessionRunning_ = false;
    float trafficBarPosition_ = 0;
    std::optional<ZVNaviInfo::Point> cameraMark_;
    std::optional<int> turnArrowIndex_;
    std::vector<uint64_t> observers_;
    std::shared_ptr<ui::Button> btnExitNav_;
    std::shared_ptr<QMNavigationProgressView> progressView_;
    std::shared_ptr<ZVActivityLoadingView> loadingBar_;
    std::shared_ptr<ZVRoadGuideView> roadGuideView_;
    bool roadGuideHiding_ = false;
    std::string driveHintName_;
    uint8_t zoomActionComeFromWhere_ = 0;
    std::shared_ptr<ZVSlideControl> comprehensiveControl_, divideControl_, locateControl_,
        scaleControl_;
    std::shared_ptr<ui::Button> locateButton_;
    std::string locateButtonImage_;
    std::vector<CameraMark> drawnCameraPointFeatures_;
    bool destinationTakesFavouriteButton_ = false;
    std::shared_ptr<ZVToastView> toastView_;
    std::shared_ptr<ZVShareViewController> shareViewController_;
    std::shared_ptr<ZVSharedView> sharedView_;
    std::shared_ptr<QMAnnotationView> sharePanelPin_;
    std::shared_ptr<ZVNavTrafficRefresh> trafficRefresh_;
    std::shared_ptr<ZVNavBackgroundGuidance> background_;
    // The traffic bar.
    std::shared_ptr<ui::View> trafficBarView_;
    std::shared_ptr<ZVTrafficBarView> trafficView_;
    std::shared_ptr<ui::ImageView> trafficPassedView_;
    std::vector<int> trafficStatus_;
    std::vector<float> trafficValues_;
    float trafficPassedSet_ = 0;
    // The jam-ahead notice.
    std::shared_ptr<ZVTrafficNotifyView> trafficNotifyView_;
    int disToNextJamSeg_ = 0;
    int nextJamTrafficSegmentIndex_ = 0;
    int currentTrafficSegmentIndex_ = 0;
};
