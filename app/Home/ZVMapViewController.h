#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Home/QMSmallPointLoader.h"
#include "app/Home/ZVSmallPoiSearch.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Queries/PoiSearch.h"
#include "app/Shell/CategoryAndSatelliteSelectView.h"
#include "app/Shell/GasTypeSelectView.h"
#include "app/Shell/ZVMap3OperateView.h"
#include "app/Shell/ZVMapOperaterView.h"
#include "mapsdk/QMAnnotationView.h"

namespace ns {
class Timer;
}
namespace ui {
class Button;
}
class NVMMapViewInternal;

// The full map for browsing ("Zuvo://map"): the shared map view under a floating column of
// locate, live-traffic and layer buttons with the zoom pair below it and a back button. The
// layer panel switches street map and satellite and searches one place category in view; the
// petrol category gets a brand bar. The floating controls fade out 5 s after the last use of
// the panel or a search, and come back at the next touch to stay until the next such use.
// Main thread only.
class ZVMapViewController : public ZVBaseViewController,
                            public ZVMap3OperateViewDelegate,
                            public ZVMapOperaterViewDelegate,
                            public GasTypeSelectViewDelegate,
                            public CategoryAndSatelliteSelectViewDelegate,
                            public QMSmallPointLoaderDelegate,
                            public ZVOtherGasSearchDelegate,
                            public PoiSearchDelegate,
                            public QMAnnotationViewDelegate {
  public:
    static constexpr int kCategorySelectorTag = 1032435;
    static constexpr int kBackdropTag = 1032436;
    static constexpr int kLoadingViewTag = 1082220;
    static constexpr const char* kQueryFullScreen = "full screen";
    static constexpr const char* kQueryMapState = "map state";
    static constexpr double kHideControlsSeconds = 5;
    static constexpr double kFadeSeconds = 0.5;
    // From this level on a category is shown as the tiles' small points; below it the place
    // search answers. The category search and a brand switch both use it, so a brand switch
    // at this level keeps the layer the category started.
    static constexpr int kSmallPointLevel = 10;
    static constexpr const char* kLoadingText = "正在查询，请稍侯";
    static constexpr const char* kNoneInCity = "抱歉，全市均无相关结果。";
    static constexpr const char* kNoneInView = "当前视野内无相关结果，请缩小或移动地图改变视野试试";
    static constexpr const char* kUnknownError = "抱歉，发生未知错误，请稍候重试。";
    static constexpr const char* kCameraOn = "摄像头提醒已开启";
    static constexpr const char* kCameraOff = "摄像头提醒已关闭";
    static constexpr const char* kResultPinImage = "marker_normal";

    // Reads "full screen" (a flag) and "map state" (a number) from the query.
    explicit ZVMapViewController(const ui::URLQuery& query = {});
    ~ZVMapViewController() override;

    bool fullScreen() const { return fullScreen_; }
    void setFullScreen(bool on);
    int mapState() const { return mapState_; }
    void setMapState(int state) { mapState_ = state; }

    void loadView() override;
    bool takeDownPanel() override;
    void viewWillAppear(bool animated) override;
    void navigationBack() override;
    void goHome();

    // ---- the parts, for the shell and tests ----
    const std::shared_ptr<NVMMapViewInternal>& mapView() const { return mapView_; }
    ZVMap3OperateView* operateView() const { return operateView_.get(); }
    ZVMapOperaterView* mapScaler() const { return mapScaler_.get(); }
    GasTypeSelectView* gasSelectView() const { return gasSelectView_.get(); }
    ui::Button* btnHome() const { return btnHome_.get(); }
    CategoryAndSatelliteSelectView* categorySelector() const;
    const std::optional<std::string>& originCategory() const { return originCategory_; }
    bool moveSearch() const { return moveSearch_; }
    bool isTimerRunning() const;
    // The result markers on the map now: places found and small points.
    size_t drawnPointCount() const;
    const std::shared_ptr<PoiSearch>& poiSearcher() const { return poiSearcher_; }
    const std::shared_ptr<ZVOtherGasSearch>& gasSearch() const { return gasQuery_; }
    QMSmallPointLoader* smallPoiLoader() const { return smallPoiLoader_.get(); }

    // ---- the layer panel and the floating controls ----
    void showLayer();
    void closeLayer();
    void startTimer();
    void stopTimer();
    void hideOperateViews(bool animated);
    void showOperateViews(bool animated);

    // ---- searching ----
    void queryWithCategory(const std::string& keyword);
    void poiQuery(const std::string& keyword);
    void gasQuery();
    void querySmallPointsOfCategory(const std::string& keyword);
    void cancelAllSearches();
    void removeAllDrawnPoints();

    // ---- messages ----
    void map3OperateViewOnLocateButton(ZVMap3OperateView&, ui::Button&) override;
    void map3OperateViewOnTrafficButton(ZVMap3OperateView&, ui::Button& button) override;
    void map3OperateViewOnLayerButton(ZVMap3OperateView&, ui::Button& button) override;
    void map3OperateViewOnCammeraButton(ZVMap3OperateView&, ui::Button& button) override;
    void ZVMapOperaterViewOnButtonTouched(ZVMapOperaterView&, ui::Button&) override {}
    void CategoryAndSatelliteSelectViewTopButtonTouched(CategoryAndSatelliteSelectView& view,
                                                        ui::Button& button) override;
    void CategoryAndSatelliteSelectViewCategoryButtonTouched(CategoryAndSatelliteSelectView& view,
                                                             ui::Button& button) override;
    void GasTypeSelectViewTouchedButton(GasTypeSelectView& view, ui::Button& button) override;
    void poiSearchWithResult(PoiSearch&, std::shared_ptr<PoiQueryResult> result) override;
    void poiSearchWithError(PoiSearch&, const ns::Error& error,
                            std::shared_ptr<PoiQueryResult> page) override;
    void ZVOtherGasSearchWithResult(ZVOtherGasSearch&,
                                    std::shared_ptr<PoiQueryResult> result) override;
    void ZVOtherGasSearchWithError(ZVOtherGasSearch&, const ns::Error& error) override;
    void smallPointLoaderDidLoadSmallPoint(QMSmallPointLoader&, const SmallPointPtr&,
                                           const QMTileMetaData&) override {}
    void smallPointLoaderDidRemoveSmallPoints(QMSmallPointLoader&,
                                              const std::optional<SmallPointList>& points,
                                              const QMTileMetaData& tile) override;
    bool smallPointLoaderShouldAddSmallPointsForTile(QMSmallPointLoader&,
                                                     const QMTileMetaData&) override;
    void smallPointLoaderDidFailedLoad(QMSmallPointLoader&,
                                       const std::optional<ns::Error>& error) override;
    void smallPointLoaderDidLoadSmallPoints(QMSmallPointLoader&, const SmallPointList& points,
                                            const QMTileMetaData& tile) override;
    ns::Rect pointsize(QMSmallPointLoader&, const SmallPoint& point) override;
    void smallPointLoaderDidEndLoadSmallPoints(QMSmallPointLoader&) override;
    void didDisplayAnnotationCallout(QMAnnotationView& view) override;

  private:
    template <typename T>
    std::weak_ptr<T> self() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
    void showLoadingView();
    void hideLoadingView();
    void clearSelection();
    void startSearchWithKeyword(const std::string& keyword);
    // The rectangle of the screen, as the searches ask for it.
    BoundPtr screenBound() const;
    void drawPlaces(const std::shared_ptr<PoiQueryResult>& result);
    void searchFailed(const ns::Error* error, const std::shared_ptr<PoiQueryResult>& page);
    void removeMarker(const std::shared_ptr<QMAnnotationView>& marker);
    void removeMarkers();
    void layOut();

    bool fullScreen_ = false;
    int mapState_ = 0;
    std::shared_ptr<NVMMapViewInternal> mapView_;
    std::shared_ptr<ZVMap3OperateView> operateView_;
    std::shared_ptr<ZVMapOperaterView> mapScaler_;
    std::shared_ptr<GasTypeSelectView> gasSelectView_;
    std::shared_ptr<ui::Button> btnHome_;
    std::shared_ptr<CategoryAndSatelliteSelectView> selector_;
    std::optional<std::string> originCategory_;
    bool recordOldPoints_ = false;
    bool moveSearch_ = false;
    std::shared_ptr<ns::Timer> mapOperTimer_;
    std::shared_ptr<PoiSearch> poiSearcher_;
    std::shared_ptr<ZVOtherGasSearch> gasQuery_;
    std::unique_ptr<QMSmallPointLoader> smallPoiLoader_;
    std::shared_ptr<QMAnnotationView> popedAnnotationView_;
    // Places found by the place and petrol searches.
    std::vector<std::shared_ptr<QMAnnotationView>> placeMarkers_;
    // Small points by tile path, as the loader delivers and takes them back.
    std::unordered_map<std::string, std::vector<std::shared_ptr<QMAnnotationView>>> tileMarkers_;
};
