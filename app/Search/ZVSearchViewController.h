#pragma once

// The map search screen ("Zuvo://search"): the shared map on which the user looks for places of
// a category around the visible area (result markers up to level 9, small points per tile
// above), opens their callouts, stars and names them, and plans a route to them from the
// current position. Every opening makes a new screen.
//
// The class is split by concern: ZVSearchViewController.cpp (record, view cycle, location
// feedback, taps, the panning test panel), ...Category.cpp (category selector, queries, result
// markers, loading box), ...Points.cpp (small points and the re-search after the map moved),
// ...Callouts.cpp (selection, star, rename, share, route from a place), ...Controls.cpp (the
// button columns and their auto-hide timer).
//
// Threads: everything on the main thread, except the removal of a favourite found by
// coordinate (a global queue) and the long-press wait, which a route searcher's callback reads
// on its request thread.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Bound.h"
#include "app/Favourites/Screen/ZVFavouritesViewController.h"
#include "app/Favourites/ZVFavouriteRenameView.h"
#include "app/Home/QMSmallPointLoader.h"
#include "app/Home/ZVSmallPoiSearch.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Kit/ZVSlideControl.h"
#include "app/Queries/PoiSearch.h"
#include "app/Route/QMPositionCalloutAnnotationView.h"
#include "app/Route/ZVAnnotationView.h"
#include "app/Route/ZVPlatformViewRelay.h"
#include "app/Route/ZVRouteSearcher.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Share/ZVSharedView.h"
#include "app/Shell/CategoryAndSatelliteSelectView.h"
#include "app/Shell/GasTypeSelectView.h"
#include "mapsdk/QMMapViewDelegate.h"

class NVMAnnotationViewDelegate;
class NVMMapViewInternal;
class ZVActivityLoadingView;
class QMSmallPointAnnotationView;
class ZVPoi;
struct ZVFavourite;
namespace ns {
class Archivable;
class Timer;
}  // namespace ns
namespace ui {
class ActivityIndicatorView;
class Button;
}  // namespace ui

class ZVSearchViewController : public ZVBaseViewController,
                               public ZVFavouriteMapShowing,
                               public QMMapViewDelegate,
                               public ZVFavoriteMapDelegate,
                               public QMPositionCalloutAnnotationViewDelegate,
                               public ZVPlatformViewScreen,
                               public ZVRouteSearcherDelegate,
                               public PoiSearchDelegate,
                               public ZVOtherGasSearchDelegate,
                               public QMSmallPointLoaderDelegate,
                               public CategoryAndSatelliteSelectViewDelegate,
                               public GasTypeSelectViewDelegate,
                               public ZVFavouriteRenameViewDelegate,
                               public ZVSharedViewDelegate,
                               public ZVSlideControlProtocol {
  public:
    using Place = std::shared_ptr<ns::Archivable>;
    using Markers = std::vector<std::shared_ptr<QMAnnotationView>>;
    using PointViews = std::vector<std::shared_ptr<QMSmallPointAnnotationView>>;

    static constexpr int kMaxResultMarkers = 10;
    static constexpr int kResultMarkerTag = 8888, kSmallPointTag = 1234;
    static constexpr int kSelectorTag = 1032434, kLoadingTag = 1082220, kFirstTestButtonTag = 9527;
    static constexpr int kMaxLevel = 18;
    static constexpr double kHideControlsSeconds = 5;
    static constexpr double kMoveSearchDelaySeconds = 0.5;
    static constexpr double kMaxFixAgeSeconds = 3600;
    // Half the side of the map plane: places beyond it come from a reply that cannot be right.
    static constexpr double kWorldHalfSideMetres = 20037508.34;
    static bool isOnTheMap(NVMMapPoint p) {
        return std::abs(p.x) <= kWorldHalfSideMetres && std::abs(p.y) <= kWorldHalfSideMetres;
    }
    static constexpr const char* kResultMarkerId = "searchresultpoint";
    static constexpr const char* kSmallPointId = "smallpoints";
    static constexpr const char* kNothingInViewText =
        "当前视野内无相关结果，请缩小或移动地图改变视野试试";

    ZVSearchViewController();
    ~ZVSearchViewController() override;

    // ---- record and view cycle (ZVSearchViewController.cpp) ----
    int mapSearchType() const { return mapSearchType_; }
    void setMapSearchType(int type) override { mapSearchType_ = type; }
    const std::shared_ptr<NVMMapViewInternal>& mapView() const { return mapView_; }
    void startLocate();
    int locateRequests() const { return locateRequests_; }
    void loadView() override;
    // The category selector, else the share panel.
    bool takeDownPanel() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAssignAsProcessMapViewDelegate() const override { return true; }
    void onGoHomeButtonTouched();
    static void showLocationServicesAlert();

    // Map delegate: taps and location feedback here, map changes in ...Points.cpp, annotation
    // views in ...Callouts.cpp.
    void mapViewDidDetectTapWithType(NVMMapViewInternal&, unsigned type, NVMMapPoint p) override;
    void mapViewWillStartLocatingUser(NVMMapViewInternal&) override;
    void mapViewDidUpdateUserLocation(NVMMapViewInternal&, NVMUserLocation&) override;
    void mapViewDidFailToLocateUserWithError(NVMMapViewInternal&, const ns::Error&) override;
    void mapViewDidChangeUserTrackingMode(NVMMapViewInternal&, int mode) override;
    void mapViewDidTapOnCompass(NVMMapViewInternal&) override;
    void mapViewWillBeginChangeVisibleMapRect(NVMMapViewInternal&) override;
    void mapViewDidEndChangeVisibleMapRect(NVMMapViewInternal&) override;
    std::optional<std::vector<std::shared_ptr<QMAnnotationView>>>
    mapViewWillShowMergedCalloutWithAnnotations(
        NVMMapViewInternal&, const std::vector<std::shared_ptr<QMAnnotationView>>& list) override;

    // ---- category search and result markers (...Category.cpp) ----
    void onSearchButtonTouched(ui::Button& sender);
    void onBackButtonTouched();
    void closeCategorySelector();
    void CategoryAndSatelliteSelectViewTopButtonTouched(CategoryAndSatelliteSelectView&,
                                                        ui::Button& button) override;
    void CategoryAndSatelliteSelectViewCategoryButtonTouched(CategoryAndSatelliteSelectView&,
                                                             ui::Button& button) override;
    void GasTypeSelectViewTouchedButton(GasTypeSelectView&, ui::Button& button) override;
    GasTypeSelectView& gasSelectView();
    static std::string searchKeyWordsFromCategory(const std::string& category);
    void startSearchWithKeyword(const std::string& keyword);
    void startGasSearchWithKeyword(const std::string& keyword);
    void cancelAllSearchRequest();
    void poiSearchWithResult(PoiSearch&, std::shared_ptr<PoiQueryResult> page) override;
    void poiSearchWithError(PoiSearch&, const ns::Error& error,
                            std::shared_ptr<PoiQueryResult> page) override;
    void ZVOtherGasSearchWithResult(ZVOtherGasSearch&, std::shared_ptr<PoiQueryResult>) override;
    void ZVOtherGasSearchWithError(ZVOtherGasSearch&, const ns::Error& error) override;
    void drawPoiSearchResult(const PoiQueryResult& page);
    void DrawPoiSearchWithArray(const std::vector<PoiFeaturePtr>& features, bool saveOld);
    std::shared_ptr<QMAnnotationView> annotationViewForPoi(const PoiFeaturePtr& feature,
                                                           const std::string& identifier);
    void refreshAnnotationImage();
    std::optional<std::string> pointImageNameForKeyWord(bool touched) const;
    ui::Size pointImageSize() const;
    void removeAllDrawnPoints();
    void removeDrawnPointsExceptPopedAndObjectInBound(const std::optional<NVMMapRect>& bound);
    std::optional<std::string> popViewDataId() const;
    void configButtonsAndStateToNormal();
    void showLoadingView();
    void hideLoadingView();
    bool loadingShown() const;

    // ---- small points and the re-search (...Points.cpp) ----
    void operateAfterScaleMap(NVMMapViewInternal& map);
    void operateAfterDragMap(NVMMapViewInternal& map);
    bool shouldSearchForResultNotInCurrentBound();
    void activateMoveSearchDelay(int kind);
    void activateMoveSearch(int kind);
    void smallPointsQueryWithCategory(const std::string& keyword,
                                      const std::vector<std::shared_ptr<QMTileMetaData>>& tiles,
                                      int level);
    void smallPointLoaderDidLoadSmallPoint(QMSmallPointLoader&, const SmallPointPtr&,
                                           const QMTileMetaData&) override {}
    void smallPointLoaderDidRemoveSmallPoints(QMSmallPointLoader&,
                                              const std::optional<SmallPointList>&,
                                              const QMTileMetaData& tile) override;
    bool smallPointLoaderShouldAddSmallPointsForTile(QMSmallPointLoader&,
                                                     const QMTileMetaData&) override {
        return true;
    }
    void smallPointLoaderDidFailedLoad(QMSmallPointLoader& loader,
                                       const std::optional<ns::Error>& error) override;
    void smallPointLoaderDidLoadSmallPoints(QMSmallPointLoader& loader,
                                            const SmallPointList& points,
                                            const QMTileMetaData& tile) override;
    ns::Rect pointsize(QMSmallPointLoader& loader, const SmallPoint& point) override;
    void smallPointLoaderDidEndLoadSmallPoints(QMSmallPointLoader& loader) override;
    bool poisInMapRect(const NVMMapRect& rect, ui::EdgeInsets padding);
    std::optional<SmallPointList> smallPointsInRect(const NVMMapRect& rect, ui::EdgeInsets padding);
    void removeAllSmallPointsWithOutPopedView();
    void removeSmallPointsForTileExceptPoped(const QMTileMetaData& tile);
    bool DrawnFeatureContainView(const QMAnnotationView& view) const;

    // ---- callouts and the route from a place (...Callouts.cpp) ----
    void didSelectAnnotationView(QMAnnotationView& view) override;
    void didDismissAnnotationCallout(QMAnnotationView& view) override;
    void didDisplayAnnotationCallout(QMAnnotationView& view) override;
    // A callout has come up: its star and navigate button get their larger touch areas.
    static void displayedAnnotationCallout(NVMAnnotationView& view);
    void didSelectAnnotationCallout(QMAnnotationView& view) override;
    void annotationViewLeftAccessoryControllTapped(QMAnnotationView& view, ui::View& star) override;
    void annotationViewRightAccessoryControllTapped(QMAnnotationView& view, ui::View&) override;
    // Platform views: the user's position and the map labels the engine draws, which a tap
    // adds to the map as annotations of their own with a callout made here.
    std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal&, const std::shared_ptr<NVMAnnotation>& annotation) override;
    void mapViewDidTapOnPoi(NVMMapViewInternal&, NVMMapPoiAnnotation& poi) override;
    void mapViewDidSelectLocationAnnotation(NVMMapViewInternal&, NVMAnnotationView& v) override;
    void mapViewDidSelectLocationAnnotationCallout(NVMMapViewInternal&,
                                                   NVMAnnotationView& v) override;
    void didSelectPlatformView(NVMAnnotationView& view) override;
    void didSelectPlatformCallout(NVMAnnotationView& view) override;
    void platformCalloutDisplayed(NVMAnnotationView& view) override {
        displayedAnnotationCallout(view);
    }
    // The star of a platform view, for the place at its map point.
    void platformStarTapped(NVMAnnotationView& view, ui::View& star) override;
    void adoptUserLocationView(bool adopt);
    ZVPlatformViewRelay* platformViewRelay();
    void platformRouteTapped(NVMAnnotationView& view) override;
    const std::shared_ptr<NVMMapPoiAnnotation>& tappedLabel() const { return tappedLabel_; }
    // The share panel up, made for the view whose callout was tapped; none when down.
    const std::shared_ptr<ZVSharedView>& sharePanel() const { return sharePanel_; }
    std::shared_ptr<ZVSharedView> createShareViewForQMAnnotaitonView(QMAnnotationView& view);
    void ZVSharedViewStartQueryUrl(ZVSharedView&) override { showLoadingView(); }
    void ZVSharedViewFinishQueryUrl(ZVSharedView&, bool) override { hideLoadingView(); }
    void completeRenameFavourite(const std::shared_ptr<ZVFavourite>& f) override;
    void cancelRenameFavourite(const std::shared_ptr<ZVFavourite>&) override {}
    void showFavourite(const ZVFavourite& favourite, bool selected);
    void showFavourite(const std::shared_ptr<ZVFavourite>& favourite, bool selected) override {
        if (favourite) showFavourite(*favourite, selected);
    }
    int actionForAnnotationView(const QMAnnotationView* view) const;
    void onLongPress(NVMMapPoint p);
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
    void successWithRouteSearcher(ZVRouteSearcher& searcher, const DriveNavigationInfoPtr& route,
                                  const DriveNavigationTrafficSegments& traffic,
                                  const ZVRouteSummaries& summaries) override;
    void failWithRouteSearcher(ZVRouteSearcher& searcher) override;
    static std::string routeErrorText(int code);
    const std::string& destName() const { return destName_; }
    const Place& destPoi() const { return destPoi_; }
    const std::shared_ptr<QMPositionCalloutAnnotationView>& longPressCallout() const {
        return longPressCallout_;
    }

    // ---- control columns (...Controls.cpp) ----
    void slideControl(ZVSlideControl& control, ui::Button& button) override;
    void configControlButtonsViewWithMapType(int type);
    void configLocateButton();
    void clearSlideControls();
    void showControlView();
    void hideControlView();
    void startTimer();
    void stopTimer();
    void restartTimer();
    void slideInScaleView();
    void slideOutScaleView();
    void slideInComprehensiveView();
    void slideOutComprehensiveView();
    void slideInLocateView();
    void slideOutLocateView();
    void slideOutTrafficAndCategoryView();
    void scaleUpMap();
    void scaleDownMap();
    void onLocateButtonTouched();
    void onTrafficButtonTouched(bool selected);
    const std::shared_ptr<ns::Timer>& hideControlViewTimer() const { return hideControlViewTimer_; }
    const std::shared_ptr<ZVSlideControl>& comprehensiveControl() const {
        return comprehensiveControl_;
    }
    const std::shared_ptr<ZVSlideControl>& trafficCategoryControl() const {
        return trafficCategoryControl_;
    }
    const std::shared_ptr<ZVSlideControl>& locateControl() const { return locateControl_; }
    const std::shared_ptr<ZVSlideControl>& scaleControl() const { return scaleControl_; }
    // The grey spinner on the locate button while it waits for a position; none otherwise.
    const std::shared_ptr<ui::ActivityIndicatorView>& locateSpinner() const {
        return locateSpinner_;
    }

    // ---- state, for owners and checks ----
    const std::optional<std::string>& currentSearchCategory() const {
        return currentSearchCategory_;
    }
    const Markers& drawnPoints() const { return drawnPoints_; }
    const std::map<std::string, PointViews>& smallPointDictionary() const {
        return smallPointDictionary_;
    }
    const std::shared_ptr<QMAnnotationView>& popedAnnotationView() const {
        return popedAnnotationView_;
    }
    bool moveSearch() const { return moveSearch_; }
    bool recordOldPoints() const { return recordOldPoints_; }
    bool showCategorySearchView() const { return showCategorySearchView_; }
    const std::shared_ptr<QMSmallPointLoader>& smallPoiLoader() const { return smallPoiLoader_; }
    const std::shared_ptr<PoiSearch>& poiSearch() const { return poiSearch_; }

  private:
    template <class T>
    std::shared_ptr<T> as() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
    void takeQueries();
    void toast(const std::string& text, double seconds);
    bool isTopScreen() const;
    // Scrolls the panel down and drops it; `then` runs once it is down.
    void dropSharePanel(std::function<void()> then = {});
    std::weak_ptr<ui::ViewController> shareOwnerScreen();
    // Shows the panel `make` builds for `owner`, after the panel of another view has gone.
    void showSharePanelFor(const std::shared_ptr<void>& owner,
                           const std::function<std::shared_ptr<ZVSharedView>()>& make);
    NVMMapRect screenMapRect();
    std::vector<std::shared_ptr<QMTileMetaData>> visibleTiles();
    std::vector<std::shared_ptr<QMTileMetaData>> tilesIn(const NVMMapRect& rect, int level);
    void addPointsOfTile(const SmallPointList& points, const QMTileMetaData& tile);
    void starPlace(QMAnnotationView& view, ui::View& star);
    void requestRoute(QMAnnotationView& view);
    // The checks and the loading box every route request starts with; the user's fix when the
    // request goes on.
    std::optional<ZVRouteScreenEnvironment::Fix> beginRouteRequest(int forCode, bool isLongPress);
    void searchRouteTo(const Coord& destination, const std::shared_ptr<ZVPoi>& history,
                       const ZVRouteScreenEnvironment::Fix& fix);
    void setCalloutPadding(double left);
    double columnsPadding() const;
    void startQuery(const std::string& keyword, int level, bool smallPoints);

    int mapSearchType_ = 0;
    int locateRequests_ = 0;
    std::shared_ptr<NVMMapViewInternal> mapView_;
    std::shared_ptr<QMAnnotationView> popedAnnotationView_;
    Markers drawnPoints_;
    // Keyed by the tile's description, which names it uniquely.
    std::map<std::string, PointViews> smallPointDictionary_;
    std::optional<std::string> currentSearchCategory_;
    std::map<std::string, std::shared_ptr<PoiQueryResult>> categoryBigPoints_;
    std::shared_ptr<GasTypeSelectView> gasSelectView_;
    std::shared_ptr<PoiSearch> poiSearch_;
    std::shared_ptr<ZVOtherGasSearch> otherGasSearch_;
    std::shared_ptr<QMSmallPointLoader> smallPoiLoader_;
    bool showCategorySearchView_ = false;
    bool recordOldPoints_ = false;
    bool moveSearch_ = false;
    bool needNotifyLocated_ = false;
    // A change of the map that began while it followed nobody stopped the hiding timer: its end
    // starts it again, whatever the map follows by then.
    bool mapHoldsTimer_ = false;
    int preOperateLevel_ = 0;
    Bound preOperateBound_;
    // The delayed re-searches not yet run, by kind.
    std::map<int, std::shared_ptr<ns::Timer>> moveSearchTimers_;

    ZVLongPressNameGate longPressGate_;
    std::shared_ptr<QMPositionCalloutAnnotationView> longPressCallout_;
    std::string destName_;
    Place destPoi_;
    std::shared_ptr<ZVRouteSearcher> routeSearcher_;
    std::shared_ptr<ZVSharedView> sharePanel_;
    // The annotation view the panel was made for, engine-drawn or not.
    std::weak_ptr<void> sharePanelOwner_;
    std::shared_ptr<ZVPlatformViewRelay> platformViewRelay_;
    ZVUserLocationViewLoan userLocationLoan_;
    std::shared_ptr<NVMMapPoiAnnotation> tappedLabel_;

    std::shared_ptr<ui::Button> homeButton_, searchButton_, backButton_;
    std::shared_ptr<ZVSlideControl> comprehensiveControl_, trafficCategoryControl_, locateControl_,
        scaleControl_;
    std::shared_ptr<ns::Timer> hideControlViewTimer_;
    std::shared_ptr<ui::ActivityIndicatorView> locateSpinner_;
    std::shared_ptr<ZVActivityLoadingView> loadingView_;
    std::shared_ptr<ZVFavouriteRenameView> renameView_;
    std::vector<uint64_t> observers_;
};
