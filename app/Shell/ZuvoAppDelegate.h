#pragma once

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Common/Query/QMGeoLocator.h"
#include "app/Queries/VersionInfo.h"
#include "mapsdk/QMMapViewDelegate.h"
#include "platform/ui/Application.h"
#include "platform/ui/Navigator.h"

class NVMMapViewInternal;
class QMLocationLoggerProtocal;
class NVMCityPack;
class ZVPoi;
class ZuvoPreference;
struct ZVCrashException;
class ZuvoAppChecks;

namespace ns {
class Timer;
}
namespace norvi::map::naviengine {
class NaviEngine;
}

// Posted before and after each update of the user's position (object: the user location), and
// when the city pack of the user's city changes (object: the new pack).
inline constexpr const char* kVodizIvaNotificationDidReceiveUserLocation =
    "VodizIvaNotificationDidReceiveUserLocation";
inline constexpr const char* kVodizIvaNotificationUserLocationUpdated =
    "VodizIvaNotificationUserLocationUpdated";
inline constexpr const char* kNotifyPositionUpdate = "notify.position.update";

// The application delegate: launches the application, owns the process-wide objects (the
// preferences, the one shared map view, the guidance engine facade, the reachability monitor)
// and answers the platform's life cycle. Screens reach it through the shared application
// object (ZuvoAppDelegate::shared()). Main thread, except where a member says otherwise.
class ZuvoAppDelegate : public ui::ApplicationDelegate,
                        public ui::NavigatorDelegate,
                        public VersionInfoQueryDelegate,
                        public QMMapViewDelegate,
                        public QMGeoLocatorDelegate,
                        public std::enable_shared_from_this<ZuvoAppDelegate> {
  public:
    // The keys and identifiers of the maker's services, read from the bundle's
    // "ServiceKeys.json".
    struct ServiceKeys {
        std::string apiAppID;
        std::string apiKey;
        std::string geocoderClientID;
    };

    ZuvoAppDelegate();
    ~ZuvoAppDelegate() override;

    // The delegate of the shared application, or null before launch.
    static std::shared_ptr<ZuvoAppDelegate> shared();
    static ServiceKeys serviceKeys();

    // ---- launch ----
    bool didFinishLaunching(ui::Application& app, const Json::Value& options) override;
    void launchAppRoutines();
    // The route searchers' view of this delegate, and where their route error reports go.
    void installRouteSearcherEnvironment();
    // The guidance screen's view of this delegate.
    void installNavEnvironment();
    // The route screen's view of this delegate.
    void installRouteScreenEnvironment();
    void installSearchInputEnvironment();
    void executeLaunchTaskInBackground();
    void setupHTTPClientDefaults();
    Json::Value apiServiceCommonParams() const;
    // The same from its parts: the channel's business code and the account's id are each
    // left out when missing, independently of each other.
    static Json::Value apiServiceCommonParams(const std::string& devid, const std::string& pvr,
                                              const std::optional<std::string>& bsns,
                                              const std::optional<std::string>& usrid);
    void setupWebLogger();
    void sendLaunchingLog();
    void delayShowLocationAlertWithFirstLaunch(bool firstLaunch);
    void recreateCitiesCacheFolder();
    void loginOn();
    void loginOFF();
    // What the launch did, one line per step, in order (for the launch's own checks).
    const std::vector<std::string>& launchTrace() const { return launchTrace_; }

    // ---- life cycle ----
    void didEnterBackground(ui::Application& app) override;
    void willEnterForeground(ui::Application& app) override;
    void didBecomeActive(ui::Application& app) override;
    void willResignActive(ui::Application& app) override;
    void willTerminate(ui::Application& app) override;
    void didReceiveMemoryWarning(ui::Application&) override {}
    bool openURL(ui::Application& app, const std::string& url, const std::string& source) override;
    void didReceiveLocalNotification(ui::Application& app, const ui::LocalNotification& n) override;
    void didReceiveRemoteNotification(ui::Application& app, const Json::Value& payload) override;
    void didRegisterForRemoteNotifications(ui::Application& app, const std::string& token) override;
    void didFailToRegisterForRemoteNotifications(ui::Application&, const ns::Error&) override {}
    void resetIdleTimer();
    void sendPushTokenLog(const std::string& token);
    // 26 (portrait and both landscapes) while guiding, 2 (portrait) otherwise.
    unsigned supportedInterfaceOrientationsForWindow() const;

    // ---- navigator ----
    bool shouldOpenURL(ui::Navigator&, const std::string&) override { return true; }

    // ---- checks at launch and activation ----
    void checkUpgrade();
    void versionInfoQuery(VersionInfoQuery& query, std::shared_ptr<VersionInfo> info) override;
    void setShowRate(bool show);
    bool showRate() const;
    void checkIfShouldPromptForRate();
    void setupCityPackService();
    void observeCityListRefresh();
    void postNavRecord();
    void checkUnImportedCityPack();
    // The upgrade, rating, driving-record and city pack duties (made on first use).
    ZuvoAppChecks& checks();

    // ---- the state screens share ----
    ZuvoPreference& preference();
    // The one shared map view, made on first use.
    const std::shared_ptr<NVMMapViewInternal>& mapView();
    const std::shared_ptr<norvi::map::naviengine::NaviEngine>& naviEngine() const {
        return naviEngine_;
    }
    // A missing engine is ignored.
    void setNaviEngine(std::shared_ptr<norvi::map::naviengine::NaviEngine> engine);
    std::shared_ptr<ZVPoi> userPoiInfo() const { return userPoiInfo_; }
    std::shared_ptr<NVMCityPack> currentCityPack() const;
    void setCurrentCityPack(std::shared_ptr<NVMCityPack> pack);
    bool isNavigation() const { return isNavigation_; }
    void setIsNavigation(bool on) { isNavigation_ = on; }
    bool canLocateUserPosition() const { return canLocateUserPosition_; }
    void setCanLocateUserPosition(bool on) { canLocateUserPosition_ = on; }
    bool isHomePageForeground() const { return isHomePageForeground_; }
    void setIsHomePageForeground(bool on) { isHomePageForeground_ = on; }
    bool refreshCities() const { return refreshCities_; }
    void setRefreshCities(bool on) { refreshCities_ = on; }
    bool needCommonAddressDeletePrompt() const { return needCommonAddressDeletePrompt_; }
    void setNeedCommonAddressDeletePrompt(bool on) { needCommonAddressDeletePrompt_ = on; }
    const std::string& navEngineVersion() const { return navEngineVersion_; }
    std::optional<double> enterDate() const { return enterDate_; }
    double startLocationTime() const { return startLocationTime_; }
    bool isFirstUpdateLocation() const { return isFirstUpdateLocation_; }
    void setIsFirstUpdateLocation(bool on) { isFirstUpdateLocation_ = on; }
    bool firstDragMap() const { return firstDragMap_; }
    void setFirstDragMap(bool on) { firstDragMap_ = on; }
    bool firstZoomMap() const { return firstZoomMap_; }
    void setFirstZoomMap(bool on) { firstZoomMap_ = on; }
    int16_t preMapLevel() const { return preMapLevel_; }
    void setPreMapLevel(int16_t level) { preMapLevel_ = level; }
    // Whether the shell has the map's location updates running.
    bool locationUpdatesOn() const { return locationUpdatesOn_; }
    const std::shared_ptr<ns::Timer>& checkIdleTimer() const { return checkIdleTimer_; }
    const std::shared_ptr<ui::ViewController>& firstScreen() const { return firstScreen_; }

    // ---- the shared map view's delegate (ZuvoAppDelegateMap.cpp) ----
    // The delegate stays the map's only delegate and relays every message to the screen that
    // shows the map (the process delegate, which also hears the favourites layer) and to the
    // common receiver, which nothing sets. Neither is owned.
    void setProcessMapViewDelegate(const std::shared_ptr<QMMapViewDelegate>& delegate);
    std::shared_ptr<QMMapViewDelegate> processMapViewDelegate() const {
        return processMapViewDelegate_.lock();
    }
    void setCommonMapViewDelegate(const std::shared_ptr<QMMapViewDelegate>& delegate) {
        commonMapViewDelegate_ = delegate;
    }
    std::shared_ptr<QMMapViewDelegate> commonMapViewDelegate() const {
        return commonMapViewDelegate_.lock();
    }
    void dismissUserLocationCallout();
    void keepUserLocationCallout();
    const std::shared_ptr<ns::Timer>& dismissUserLocationCalloutTimer() const {
        return dismissUserLocationCalloutTimer_;
    }
    const std::shared_ptr<QMGeoLocator>& locator() const { return locator_; }

    void mapViewTouchBeginAtPoint(NVMMapViewInternal&, ui::Point) override;
    void mapViewDidDetectTapWithType(NVMMapViewInternal&, unsigned type, NVMMapPoint) override;
    void mapViewDidChangeMapType(NVMMapViewInternal&, int mapType, int oldMapType) override;
    void mapViewDidSelectLocationAnnotation(NVMMapViewInternal&, NVMAnnotationView&) override;
    void mapViewDidSelectLocationAnnotationCallout(NVMMapViewInternal&,
                                                   NVMAnnotationView&) override;
    std::optional<std::vector<std::shared_ptr<QMAnnotationView>>>
    mapViewWillShowMergedCalloutWithAnnotations(
        NVMMapViewInternal&, const std::vector<std::shared_ptr<QMAnnotationView>>&) override;
    void mapViewWillStartLocatingUser(NVMMapViewInternal&) override;
    void mapViewDidStopLocatingUser(NVMMapViewInternal&) override;
    std::optional<bool> mapViewWillUpdateUserLocation(NVMMapViewInternal&,
                                                      NVMUserLocation&) override;
    void mapViewDidUpdateUserLocation(NVMMapViewInternal&, NVMUserLocation&) override;
    void mapViewDidUpdateUserHeading(NVMMapViewInternal&, double degrees) override;
    void mapViewDidChangeUserTrackingMode(NVMMapViewInternal&, int mode) override;
    void mapViewDidFailToLocateUserWithError(NVMMapViewInternal&, const ns::Error&) override;
    std::optional<bool> mapViewShouldDisplayHeadingCalibration(NVMMapViewInternal&) override;
    void mapViewDidChangeLocationServiceAuthorizationStatus(NVMMapViewInternal&,
                                                            int status) override;
    void mapViewDidFailLoadTileWithError(NVMMapViewInternal&, const ns::Error&) override;
    void mapViewWillBeginZooming(NVMMapViewInternal&) override;
    void mapViewDidEndZooming(NVMMapViewInternal&) override;
    void mapViewWillBeginDragging(NVMMapViewInternal&) override;
    void mapViewDidEndDragging(NVMMapViewInternal&) override;
    void mapViewWillBeginChangeVisibleMapRect(NVMMapViewInternal&) override;
    void mapViewDidEndChangeVisibleMapRect(NVMMapViewInternal&) override;
    void mapViewDidChangeVisiableMapRect(NVMMapViewInternal&) override;
    std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal&, const std::shared_ptr<NVMAnnotation>&) override;
    std::shared_ptr<NVMOverlayView> mapViewViewForOverlay(
        NVMMapViewInternal&, const std::shared_ptr<NVMOverlay>&) override;
    void mapViewDidTapOnPoi(NVMMapViewInternal&, NVMMapPoiAnnotation&) override;
    void mapViewDidTapOnCompass(NVMMapViewInternal&) override;
    // The reverse geocoder's answer for the user's position.
    void geoLocator(QMGeoLocator& locator, const std::optional<QMGeoLocation>& location) override;

    // Runs the crash path for an exception that escaped a screen.
    void terminateWithException(const ZVCrashException& exception);

  private:
    void trace(std::string step);
    void observeLoginAndReachability();
    void sendPushSettingLogIfChanged();
    void setMapLocationUpdates(bool on);
    void makeMapView();
    // Shows the user's position with the application's style and follows the tracking mode.
    void prepareUserLocation(NVMMapViewInternal& map);
    // Creates the location logger before the launch notification, with a delegate over the
    // map's location service; every fix the map takes is offered to it.
    void adoptLocationLogger();
    // Starts the reverse geocoder over for the user's position.
    void locateUserPosition(const NVMMapPoint& point);
    // Sends one message to the common receiver, then to a different process delegate.
    template <typename Fn>
    void relay(Fn&& fn) {
        auto common = commonMapViewDelegate_.lock();
        auto process = processMapViewDelegate_.lock();
        if (common) fn(*common);
        // A screen registered as both hears the message once.
        if (process && process != common) fn(*process);
    }

    std::vector<std::string> launchTrace_;
    std::shared_ptr<NVMMapViewInternal> mapView_;
    std::shared_ptr<norvi::map::naviengine::NaviEngine> naviEngine_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::ViewController> firstScreen_;
    mutable std::mutex monitor_;  // userPoiInfo and currentCityPack
    std::shared_ptr<ZVPoi> userPoiInfo_;
    std::shared_ptr<NVMCityPack> currentCityPack_;
    bool isNavigation_ = false;
    std::atomic<bool> canLocateUserPosition_{false};
    bool isHomePageForeground_ = false;
    bool refreshCities_ = false;
    bool needCommonAddressDeletePrompt_ = false;
    std::string navEngineVersion_;
    std::optional<double> enterDate_;
    double startLocationTime_ = 0;
    bool isFirstUpdateLocation_ = false;
    bool firstDragMap_ = false;
    bool firstZoomMap_ = false;
    int16_t preMapLevel_ = 0;
    bool locationUpdatesOn_ = false;
    std::shared_ptr<ns::Timer> checkIdleTimer_;
    std::shared_ptr<ZuvoAppChecks> checks_;
    std::weak_ptr<QMMapViewDelegate> processMapViewDelegate_;
    // The map's count of fingers down when the screen showing it last changed.
    uint64_t touchesDownAtHandOver_ = 0;
    std::weak_ptr<QMMapViewDelegate> commonMapViewDelegate_;
    std::shared_ptr<QMGeoLocator> locator_;
    std::shared_ptr<ns::Timer> dismissUserLocationCalloutTimer_;
    std::shared_ptr<QMLocationLoggerProtocal> locationLoggerHost_;  // the logger holds it weakly
    std::optional<double> failedLoadTilesToastShownDate_;
    std::optional<NVMMapPoint> lastUserLocationMapPoint_;
    uint64_t userTrackingModeObserver_ = 0;
    uint64_t cityListObserver_ = 0;
};
