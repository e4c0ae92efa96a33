#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapsdk/NVMGeometry.h"
#include "mapsdk/QMMapViewDelegate.h"
#include "mapsdk/QMTile.h"
#include "mapsdk/engine/NQEListeners.h"
#include "mapsdk/engine/NQEOverPoint.h"
#include "platform/ui/View.h"

namespace gfx {
class Image;
}
namespace ns {
class Timer;
}
namespace ui {
class GestureRecognizer;
class GestureRecognizerDelegate;
class LongPressGestureRecognizer;
}  // namespace ui
class NVMAnnotationView;
class NVMUserLocation;
namespace loc {
class LocationManager;
class LocationManagerDelegate;
struct Location;
struct Heading;
}  // namespace loc
namespace ns {
struct Error;
}
class NQEMapView;
class NQEGpsView;
class QMScaleView;
class NVMMapViewInternal;
class NVMAnnotation;
class NVMAnnotationContainerView;
class NVMAnnotationView;
class NVMAnnotationViewDelegate;
class NVMOverlay;
class NVMOverlayView;
class NQEOverlay;
class QMAnnotationView;
namespace ui {
class Animation;
class GestureRecognizer;
class LongPressGestureRecognizer;
}  // namespace ui

// A still image; nothing drawn without one.
class QMImageView : public ui::View {
  public:
    explicit QMImageView(std::shared_ptr<gfx::Image> image);
    const std::shared_ptr<gfx::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<gfx::Image> image);
    void draw(gfx::Context& ctx) override;

  private:
    std::shared_ptr<gfx::Image> image_;
};

// An image that acts on a tap lifted inside it.
class QMCompassButton : public QMImageView {
  public:
    explicit QMCompassButton(std::shared_ptr<gfx::Image> image) : QMImageView(std::move(image)) {}
    std::function<void()> onTap;
    void touchesEnded(const ui::Touches& t) override;
};

// The application's one map view: the engine view with the annotation container, compass,
// scale bar and e-city indicators over it. Main thread only.
class NVMMapViewInternal : public ui::View,
                           public NQECameraListener,
                           public NQEMapViewGestureListener,
                           public NQEMapViewportListener,
                           public NQEMapViewListener,
                           public NQEOverPointClickListener,
                           public NQEMapPointClickListener {
  public:
    static std::shared_ptr<NVMMapViewInternal> initWithFrame(const ui::Rect& frame);
    ~NVMMapViewInternal() override;
    static std::string version();

    void layoutSubviews() override;
    // Whether an opaque screen lies over all of the map where it now stands, so that nothing of
    // it shows: its frames then leave the raised buildings out. Moved to another view, the map
    // is no longer under that screen and draws them again.
    void setCoveredByScreen(bool covered);
    bool coveredByScreen() const;
    void didMoveToSuperview() override;
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();

    // Map types: 0 standard, 1 satellite, 2 hybrid, 3 e-city, 4 image map, -1 none.
    int mapType();
    // Throws std::invalid_argument("Unsupported map type: N") for any other value.
    void setMapType(int type);
    void setShowsTraffic(bool on);
    bool showsTraffic();

    void setShowsCompass(bool on);
    bool showsCompass() const { return compassView_ != nullptr; }
    const std::shared_ptr<QMCompassButton>& compassView() const { return compassView_; }
    void setCompassCenterOffset(ui::Point p);
    ui::Point compassCenterOffset() const { return compassCenterOffset_; }
    void setCompassImage(std::shared_ptr<gfx::Image> image);
    std::shared_ptr<gfx::Image> compassImage() const;
    // In follow-with-heading the map keeps following with north up; otherwise it turns north up.
    void didTapOnCompass();

    void setScaleView(std::shared_ptr<QMScaleView> view);
    const std::shared_ptr<QMScaleView>& scaleView() const { return scaleView_; }
    void setScaleViewLeftBottomOffset(ui::Point p);
    ui::Point scaleViewLeftBottomOffset() const { return scaleViewLeftBottomOffset_; }
    // Metres per level for the scale bar of a map type.
    static std::vector<double> scaleSizesForMapType(int type);

    void setECityInfo(const std::string& info);
    const std::string& ECityInfo() const { return ecityInfo_; }
    double angleBetweenMercatorAndECity();
    double ECityDipAngle();
    void setDirectionViewOffset(ui::Point p) { directionViewOffset_ = p; }
    ui::Point directionViewOffset() const { return directionViewOffset_; }
    const std::shared_ptr<QMImageView>& ecityDirectionView() const { return ecityDirectionView_; }
    const std::shared_ptr<QMImageView>& ecityNorthLabelView() const { return ecityNorthLabelView_; }

    void setMapGestureEnabled(bool on);
    bool mapGestureEnabled() const;
    NQEMapView* rizozuVovView() const { return internal_.get(); }
    NQEGpsView* gpsView() const;
    const std::shared_ptr<NVMAnnotationContainerView>& annotationContainerView() const {
        return annotationContainerView_;
    }
    std::shared_ptr<gfx::Image> createSnapshotWithRect(const ui::Rect& r);
    // Accepted for the callers' sake and ignored: the map has no limit to its area, no tile
    // saturation and no scheduled traffic refresh.
    void setAvailableMapRect(const NVMMapRect&) {}
    NVMMapRect availableMapRect() const { return {}; }
    void setTileImageSaturation(float, int /*type*/) {}
    float tileImageSaturationForType(int /*type*/) const { return 0; }
    void scheduleRefreshTrafficAtDate(double /*date*/) {}
    // The tile service's descriptors of the tiles covering a map rectangle at a level (none when
    // it covers none), and of the visible rectangle at the camera's level.
    std::optional<QMTileMetaDataSet> tileMetaDatasInMapRect(const NVMMapRect& rect, int level);
    std::optional<QMTileMetaDataSet> tileMetaDatas();
    void setShowsNativeGPSView(bool on) { showsNativeGPSView_ = on; }
    bool showsNativeGPSView() const { return showsNativeGPSView_; }
    int loadTileStatus() const { return 0; }

    void setDelegate(std::weak_ptr<QMMapViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<QMMapViewDelegate> delegate() const { return delegate_.lock(); }

    // Camera: levels, centre, visible rectangle, rotation, conversions.
    int16_t level();
    void setLevel(int level, bool animated = false);
    bool zoomIn();
    bool zoomOut();
    void setAvailableLevelRange(int location, int length);
    std::pair<unsigned, unsigned> availableLevelRange();
    std::pair<int, int> maxLevelRange();
    NVMZoomScale zoomScale();
    NVMMapSize pointMapSize();
    bool isAnimating();
    NVMMapPoint centerCoordinate();
    void setCenterCoordinate(NVMMapPoint c, bool animated = false,
                             std::function<void(bool)> completion = {});
    void setCenterCoordinateDuration(NVMMapPoint c, double duration);
    void setCenterCoordinateAnchor(NVMMapPoint c, ui::Point anchor, double duration,
                                   std::function<void(bool)> completion = {});
    void setCenterCoordinateLevel(NVMMapPoint c, int level, bool animated);
    void setCenterCoordinateLevel(NVMMapPoint c, int level, ui::EdgeInsets padding, double duration,
                                  std::function<void(bool)> completion = {});
    void setCenterCoordinateLevelAnchor(NVMMapPoint c, int level, ui::Point anchor, double duration,
                                        std::function<void(bool)> completion = {});
    void setCenterCoordinateLevelAnchor(NVMMapPoint c, int level, bool zoom, ui::Point anchor,
                                        double duration, std::function<void(bool)> completion = {});
    NVMMapRect visiableMapRect();
    void setVisibleMapRect(const NVMMapRect& r, ui::EdgeInsets padding, double duration);
    void setVisibleMapRect(const NVMMapRect& r, double duration);
    NVMMapRect mapRectWithCenter(NVMMapPoint c, int level);
    int16_t levelForMapSize(NVMMapSize s, ui::EdgeInsets padding);
    NVMMapRect mapRectThatFits(const NVMMapRect& r, ui::EdgeInsets padding);
    double mapViewAngle();
    void setMapViewAngle(double degrees, bool animated);
    NVMMapPoint convertPointToMapPoint(ui::Point p, const ui::View* from);
    ui::Point convertMapPointToPoint(NVMMapPoint p, const ui::View* to);
    ui::Point convertCoordinateToPoint(NVMCoordinate c, const ui::View* to);
    ui::Point convertMapPointToRoundedPoint(NVMMapPoint p, const ui::View* to);
    ui::Point convertCoordinateToRoundedPoint(NVMCoordinate c, const ui::View* to);
    ui::Rect convertMapRectToRect(const NVMMapRect& r, const ui::View* to);
    NVMMapRect convertRectToMapRect(const ui::Rect& r, const ui::View* from);
    float viewLengthForDistance(double metres);

    // User location and tracking (NVMMapViewInternalUserLocation.cpp).
    void setShowsUserLocation(bool on);
    bool showsUserLocation() const { return showsUserLocation_; }
    loc::LocationManager& locationManager();
    void setLocationDesireAccuracy(double metres);
    double locationDesireAccuracy();
    // Negative: the filter follows the camera level (or 4 m while following with heading).
    void setLocationDistanceFilter(double metres);
    double locationDistanceFilter() const { return locationDistanceFilter_; }
    double acturalLocationDistanceFilter();
    void setDisableDistanceFilterAdjustion(bool on) { disableDistanceFilterAdjustion_ = on; }
    bool disableDistanceFilterAdjustion() const { return disableDistanceFilterAdjustion_; }
    void startUpdateLocation();
    void stopUpdateLocation();
    void cleanUserLocation();
    // From the first fix until updates stop.
    const std::shared_ptr<NVMUserLocation>& userLocation() const { return userLocation_; }
    std::shared_ptr<NVMAnnotationView> userLocationView();
    void setUserLocationTitle(std::optional<std::string> title);
    std::optional<std::string> userLocationTitle() const;
    void setUserLocationSubtitle(std::optional<std::string> subtitle);
    std::optional<std::string> userLocationSubtitle() const;
    // Copies of the user location after each of the last fixes, oldest first; any thread.
    std::vector<std::shared_ptr<NVMUserLocation>> historyLocations() const;
    void setHistoryLocations(std::vector<std::shared_ptr<NVMUserLocation>> list);
    bool isUserLocationMoving() const { return locationMoving_; }
    void setUseLocationCourseAsDirection(bool on) { useLocationCourseAsDirection_ = on; }
    bool useLocationCourseAsDirection() const { return useLocationCourseAsDirection_; }
    // Fractions of the view's size.
    void setUserLocationCenterPoint(ui::Point p) { userLocationCenterPoint_ = p; }
    ui::Point userLocationCenterPoint() const { return userLocationCenterPoint_; }
    ui::Point userLocationCenterOnMapView() const;
    void setGpsNormalImage(std::shared_ptr<gfx::Image> image) {
        gpsNormalImage_ = std::move(image);
    }
    const std::shared_ptr<gfx::Image>& gpsNormalImage() const { return gpsNormalImage_; }
    void setGpsHighlightImage(std::shared_ptr<gfx::Image> image) {
        gpsHighlightImage_ = std::move(image);
    }
    const std::shared_ptr<gfx::Image>& gpsHighlightImage() const { return gpsHighlightImage_; }
    void zoomToUserLocationAtLevel(int level, bool animated, std::function<void(bool)> completion);

    // 0 none, 1 follow, 2 follow with heading. A mode set before the first fix reads 0 and is
    // applied by that fix.
    int userTrackingMode() const { return userTrackingMode_; }
    void setUserTrackingMode(int mode, bool animated = true);
    void setUserTrackingMode(int mode, bool keepRotation, bool animated);
    // Told of every change of the tracking mode, with the old and new mode.
    uint64_t observeUserTrackingMode(std::function<void(int oldMode, int newMode)> fn);
    void unobserveUserTrackingMode(uint64_t token);
    // Told at once of every change of the visible rectangle (the camera, or the view's size),
    // unlike the delegate, which hears of them at most every so often.
    uint64_t observeVisibleMapRect(std::function<void()> fn);
    void unobserveVisibleMapRect(uint64_t token);
    // Turns the map against the user's direction, in follow-with-heading only.
    void applyMapViewHeading();

    // The location manager's delegate messages.
    void locationManagerUpdateWithLatestLocation(const loc::Location& fix);
    void locationManagerDidUpdateHeading(const loc::Heading& heading);
    void locationManagerDidFailWithError(const ns::Error& error);
    void locationManagerDidChangeAuthorizationStatus(int status);
    bool locationManagerShouldDisplayHeadingCalibration();

    // Taps, gestures and engine events (NVMMapViewInternalDelegate.cpp).
    void setEnabledTapTypes(uint32_t mask) { enabledTapTypes_ = mask; }
    uint32_t enabledTapTypes() const { return enabledTapTypes_; }
    void setLongPressDuration(double seconds);
    double longPressDuration() const;
    NVMAnnotationView* draggingAnnotation() const { return draggingAnnotation_.lock().get(); }
    void fireDelegateWithType(unsigned type, NVMMapPoint p);

    // Annotations, callouts and overlays (NVMMapViewInternalAnnotations.cpp).
    // Engine-drawn annotations: added above, or inserted below, all others.
    void addAnnotationView(const std::shared_ptr<QMAnnotationView>& a);
    void insertAnnotationView(const std::shared_ptr<QMAnnotationView>& a);
    void removeAnnotationView(const std::shared_ptr<QMAnnotationView>& a);
    // In the overlay layer's order; none when there are none.
    std::optional<std::vector<std::shared_ptr<QMAnnotationView>>> annotationViews();
    void bringAnnotationToFront(const std::shared_ptr<NVMAnnotation>& a);
    void selectAnnotationView(const std::shared_ptr<QMAnnotationView>& a);
    void deselectAnnotationView(const std::shared_ptr<QMAnnotationView>& a);
    // Platform annotations, held by the annotation container.
    void addAnnotation(const std::shared_ptr<NVMAnnotation>& a);
    void addAnnotations(const std::vector<std::shared_ptr<NVMAnnotation>>& list);
    void insertAnnotation(const std::shared_ptr<NVMAnnotation>& a);
    void insertAnnotations(const std::vector<std::shared_ptr<NVMAnnotation>>& list);
    void removeAnnotation(const std::shared_ptr<NVMAnnotation>& a);
    std::vector<std::shared_ptr<NVMAnnotation>> annotations() const;
    void selectAnnotation(const std::shared_ptr<NVMAnnotation>& a, bool animated = true);
    void deselectAnnotation(const std::shared_ptr<NVMAnnotation>& a, bool animated);
    std::shared_ptr<NVMAnnotationView> dequeueReusableAnnotationViewWithIdentifier(
        const std::string& identifier);
    std::shared_ptr<NVMAnnotationView> viewForAnnotation(const std::shared_ptr<NVMAnnotation>& a);
    std::shared_ptr<NVMAnnotation> calloutShownAnnotation() const;
    void dismissCallout();
    // The user location joins the annotations, its view selected with its callout shown.
    void selectUserLocationAnnotationView();
    void displayMergedAnnotationWithAnnotations(
        const std::vector<std::shared_ptr<QMAnnotationView>>& list, bool animated);
    // The view the container shows for a model it has no view for.
    std::shared_ptr<NVMAnnotationView> askDelegateForAnnotationView(
        const std::shared_ptr<NVMAnnotation>& a);
    // Callout settings.
    using CalloutViewFactory = std::function<std::shared_ptr<NVMAnnotationView>(
        std::shared_ptr<NVMAnnotation>, std::string reuseIdentifier)>;
    void setAnnotationViewCalloutClass(CalloutViewFactory factory);
    ui::EdgeInsets calloutEdgePadding() const { return calloutEdgePadding_; }
    void setCalloutEdgePadding(ui::EdgeInsets p) { calloutEdgePadding_ = p; }
    std::shared_ptr<ui::Animation> calloutDisplayAnimation() const { return calloutDisplay_; }
    void setCalloutDisplayAnimation(std::shared_ptr<ui::Animation> a);
    std::shared_ptr<ui::Animation> calloutDismissAnimation() const { return calloutDismiss_; }
    void setCalloutDismissAnimation(std::shared_ptr<ui::Animation> a);
    std::shared_ptr<ui::Animation> defaultCalloutDisplayAnimation();
    std::shared_ptr<ui::View> draggingLocationHintView;
    bool keepUserLoctionViewInFront = false;
    bool canTapOnAnnotations = true;
    bool dismissCalloutAfterTap = true;
    // The map's long press: drags the draggable annotation view under it (drag states 1, 2,
    // then 4 on release or 3 when cancelled), or else reports a long-press tap.
    void longPressGestureRecognized(ui::GestureRecognizer& recognizer);
    const std::shared_ptr<ui::LongPressGestureRecognizer>& longPressGestureRecognizer() const {
        return longPress_;
    }
    // Overlays, drawn by the engine in order: higher orders above lower ones.
    void addOverlay(const std::shared_ptr<NVMOverlay>& overlay);
    void addOverlay(const std::shared_ptr<NVMOverlay>& overlay, int order);
    void addOverlays(const std::vector<std::shared_ptr<NVMOverlay>>& list);
    void removeOverlay(const std::shared_ptr<NVMOverlay>& overlay);
    void removeOverlays(const std::vector<std::shared_ptr<NVMOverlay>>& list);
    void addOverlayView(const std::shared_ptr<NVMOverlayView>& view);
    void removeOverlayView(const std::shared_ptr<NVMOverlayView>& view);
    std::shared_ptr<NVMOverlayView> viewForOverlay(const std::shared_ptr<NVMOverlay>& overlay);
    std::vector<std::shared_ptr<NQEOverlay>> nativeOverlaysWithOrder(bool sorted);
    std::vector<std::shared_ptr<NVMOverlay>> overlays();
    // Index `count` of the overlays sorted by order is the top; past it, and for exchange
    // past the last one, throws std::invalid_argument.
    void insertOverlayAtIndex(const std::shared_ptr<NVMOverlay>& overlay, size_t index);
    void exchangeOverlayAtIndex(size_t i, size_t j);
    void insertOverlayAboveOverlay(const std::shared_ptr<NVMOverlay>& overlay,
                                   const std::shared_ptr<NVMOverlay>& sibling);
    void insertOverlayBelowOverlay(const std::shared_ptr<NVMOverlay>& overlay,
                                   const std::shared_ptr<NVMOverlay>& sibling);

    // Listener messages from the engine.
    bool implementsClickedAt() const override { return true; }
    void clickedAt(ui::Point p) override;
    // Whether a point of the engine view lies on one of the engine-drawn annotations.
    bool tapsEngineDrawnAnnotation(ui::Point p);
    void mutiTimeClickAt(ui::Point p, int clickCount) override;
    void mutiFingerClickAt(ui::Point p, int fingerCount) override;
    void dragInitAt(ui::Point p, int fingerCount) override;
    void dragOver(int fingerCount) override;
    std::optional<bool> shouldReceiveTouch(const ui::Touch& touch) override;
    void locationDidChangedToX(double x, double y) override;
    void rotationXDidChangedTo(double degrees) override;
    void rotationZDidChangedTo(double degrees) override;
    void locationDidChangedToZ(double z) override;
    void viewportChangeBegin() override;
    void viewportChangeEnd() override;
    void poiDidClickedAt(NQEMapPoint p, const std::string& name, const std::string& layerCode,
                         const std::string& geoUrl, const std::string& uuid) override;
    void trafficDidRefresh(int64_t timeMs) override;
    void tileInScreenDidRendered(int64_t) override;
    void overPoint(const std::vector<std::shared_ptr<NQEOverPoint>>& points,
                   NQEMapPoint at) override;
    void mapPointDidClickAt(NQEMapPoint p) override;

    void setupCompassView();
    void setupScaleView();

  protected:
    explicit NVMMapViewInternal(const ui::Rect& frame);

  private:
    void setUp();
    void visibleMapRectDidChange();
    void installLongPressDelegate();
    // The map view's receiver of the events of the callout views it makes and of the user
    // location's view.
    NVMAnnotationViewDelegate* calloutViewDelegate();
    void startLocationUpdatesIfShown();
    void userLocationDidChange(const std::string& key);
    void updateUserLocationView();
    void followUserLocation(bool animated, bool zoom);
    void followUserLocationWithHeading();
    // Whether the map already stands where following the user would put it.
    bool followsUserLocationAlready(bool withHeading);
    void applyDistanceFilter();
    double userDirection() const;
    void checkLocationMovingStatus();
    NVMMapPoint userLocationMapPoint() const;
    void coordinateSystemDidChange();
    void zoomToLevel(int level, double duration);
    void moveToMapPoint(NVMMapPoint c, ui::Point anchor, double duration);
    void flashGpsView();
    void startFlashTimer();
    static bool inBackground();

    std::shared_ptr<NQEMapView> internal_;
    bool layouted_ = false;
    std::shared_ptr<QMCompassButton> compassView_;
    ui::Point compassCenterOffset_{20, 20};
    std::shared_ptr<QMScaleView> scaleView_;
    ui::Point scaleViewLeftBottomOffset_{10, 10};
    std::string ecityInfo_;
    std::shared_ptr<QMImageView> ecityDirectionView_, ecityNorthLabelView_;
    ui::Point directionViewOffset_{12, 12};
    int16_t levelWhenViewportBeginChange_ = 0;
    std::shared_ptr<NVMAnnotationContainerView> annotationContainerView_;
    // Over the annotation views: the vehicle drawn again wherever one of them covers it.
    std::shared_ptr<ui::View> locationMarkerCover_;
    std::shared_ptr<gfx::Image> gpsNormalImage_, gpsHighlightImage_;
    std::shared_ptr<ns::Timer> gpsFlashTimer_;
    bool showsNativeGPSView_ = false;
    std::weak_ptr<QMMapViewDelegate> delegate_;
    uint64_t activeToken_ = 0, backgroundToken_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // Taps and gestures.
    uint32_t enabledTapTypes_ = 0xffffffffu;
    std::shared_ptr<ui::GestureRecognizerDelegate> longPressDelegate_;
    double lastVisibleMapRectChangeTime_ = 0;
    bool visibleMapRectChangePending_ = false;
    // When a tap last hit the location marker: the engine's label pick of that same tap comes
    // apart from it and must not take the callout from the user's position.
    std::optional<double> userLocationTappedAt_;

  public:
    int16_t levelForFollowingUserLocation = 13;

  private:
    // User location and tracking.
    std::shared_ptr<loc::LocationManager> locationManager_;
    std::shared_ptr<loc::LocationManagerDelegate> locationRelay_;
    std::optional<double> locationUpdateStartDate_;
    double calibarationShownTime_ = 0;
    bool showsUserLocation_ = false;
    std::shared_ptr<NVMUserLocation> userLocation_;
    std::shared_ptr<NVMAnnotationView> userLocationView_;
    std::optional<std::string> userLocationTitle_, userLocationSubtitle_;
    int userTrackingMode_ = 0;
    int userTrackingModeToSet_ = 0;
    bool animateUserTracking_ = false;
    std::map<uint64_t, std::function<void(int, int)>> trackingModeObservers_;
    uint64_t nextTrackingModeObserver_ = 1;
    std::map<uint64_t, std::function<void()>> visibleMapRectObservers_;
    uint64_t nextVisibleMapRectObserver_ = 1;
    bool locationMoving_ = false;
    std::optional<double> lastCourse_;  // of the last fix that measured one
    std::shared_ptr<ns::Timer> checkMovingTimer_;
    mutable std::mutex historyLock_;
    std::vector<std::shared_ptr<NVMUserLocation>> historyLocations_;
    bool useLocationCourseAsDirection_ = false;
    double locationDistanceFilter_ = -1.0;
    bool disableDistanceFilterAdjustion_ = false;
    ui::Point userLocationCenterPoint_{0.5, 0.5};
    // Annotations, callouts and overlays.
    // Marks the annotation container for layout when it holds models: called on every camera
    // change.
    void layoutAnnotationsForCamera();
    void setUpLongPress();
    std::shared_ptr<ui::LongPressGestureRecognizer> longPress_;
    std::weak_ptr<NVMAnnotationView> draggingAnnotation_;
    void attachAnnotationView(const std::shared_ptr<QMAnnotationView>& a, int order);
    void addNativeOverlay(const std::shared_ptr<NVMOverlayView>& view, int order);
    std::shared_ptr<NVMOverlayView> overlayViewAt(size_t index);
    int overPointMaxOrder_ = 0, overPointMinOrder_ = 0, overlayMaxOrder_ = 0;
    std::vector<std::shared_ptr<NVMOverlayView>> overlayViews_;
    CalloutViewFactory calloutViewFactory_;
    ui::EdgeInsets calloutEdgePadding_;
    std::shared_ptr<ui::Animation> calloutDisplay_, calloutDismiss_, defaultCalloutDisplay_;
    std::shared_ptr<NVMAnnotationViewDelegate> calloutRelay_;
};
