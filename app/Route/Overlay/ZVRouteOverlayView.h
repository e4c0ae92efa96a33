#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/Route/Overlay/QMRouteOverlayView.h"
#include "mapsdk/QMPolylineView.h"

class NVMMapViewInternal;
class ZVRouteOverlayView;

// Told when a tap on the map hits one of the routes; sent on the map engine's gesture thread
// with the route lock held, so a receiver hands its work to the main queue without waiting.
class ZVRouteOverlayViewProtocol {
  public:
    virtual ~ZVRouteOverlayViewProtocol() = default;
    virtual void didSelectRoute(const std::string& /*routeId*/, bool /*highlight*/,
                                ZVRouteOverlayView& /*overlay*/) {}
};

// The one map overlay through which a screen shows its planned routes: one route line renderer
// per route, keyed by route id, of which the highlighted one is drawn last, opaque and in the
// full traffic colours, and the others pale with a grey outline. A tap on a pale route tells the
// delegate, which is how the user switches routes.
//
// The route lock (the overlay's draw lock, which the engine holds while it draws or hit-tests
// the overlay) serialises the render thread, the gesture thread and every change made on the
// main thread.
class ZVRouteOverlayView : public QMPolylineView, public QMRouteOverlayViewDelegate {
  public:
    using TrafficList = std::vector<std::shared_ptr<DriveNavigationTrafficSegment>>;

    // The first route, highlighted. `levels` may be absent. The map view (not kept alive) gives
    // the visible rectangle that decides where chevrons go.
    static std::shared_ptr<ZVRouteOverlayView> initWithMapRect(
        const NVMMapRect& rect, const NVMMapPoint* points, const std::vector<int>* levels,
        size_t count, const std::string& routeId,
        std::vector<DriveNavigationSegmentPtr> routeSegments, const TrafficList& trafficSegments,
        size_t routesCount, std::weak_ptr<NVMMapViewInternal> mapView = {});
    ~ZVRouteOverlayView() override;

    void addRoute(const NVMMapRect& rect, const NVMMapPoint* points, const std::vector<int>* levels,
                  size_t count, const std::string& routeId, bool isHighlight,
                  std::vector<DriveNavigationSegmentPtr> routeSegments,
                  const TrafficList& trafficSegments);
    void highlightRoute(const std::string& routeId);
    void removeUnHighlightRoute();
    void setHighlightRange(QMIndexRange range);
    void setTraffic(const TrafficList& trafficSegments, const std::string& routeId);
    void setDirectionCornerIndexes(std::optional<std::vector<uint32_t>> indexes);
    QMIndexRange directionCornerDisplayLevelRange() const { return directionCornerLevels_; }

    void setMapView(std::weak_ptr<NVMMapViewInternal> mapView);
    // Reads the map view's visible rectangle (main thread) into the copy that drawing reads.
    void refreshVisibleMapRect();
    // Sets that copy directly; none means no map is known.
    void setVisibleMapRect(std::optional<NVMMapRect> rect);

    std::string highlightRouteId();
    void setHighlightRouteId(const std::string& routeId);
    QMRouteOverlayView* highlightOverlay();
    void setDelegate(std::weak_ptr<ZVRouteOverlayViewProtocol> delegate);
    std::shared_ptr<ZVRouteOverlayViewProtocol> delegate();

    // The routes in the order they were added; the renderer of one.
    std::vector<std::string> routeIds();
    QMRouteOverlayView* routeOverlay(const std::string& routeId);

    // Drawing and tap test, on the engine's threads.
    void drawMapRectMapZoomScale(const NVMMapRect& mapRect, NVMZoomScale zoomScale,
                                 gfx::Context& context) override;
    bool mapPointInside(NVMMapPoint p) override;
    bool isOverlayViewContainsPoint(QMRouteOverlayView& overlay, NVMMapPoint p);
    void coordinateSystemDidChange() override;

    // QMRouteOverlayViewDelegate, answered for every renderer.
    ui::Point overlayPointForMapPoint(ZVRouteOverlayView* overlay, NVMMapPoint p) override;
    NVMMapPoint overlayMapPointForCGPoint(ZVRouteOverlayView* overlay, ui::Point p) override;
    void overlayDrawPath(ZVRouteOverlayView* overlay, const QMRoutePath& path,
                         gfx::Context& context,
                         QMRouteOverlayViewDelegate::DrawingMode mode) override;
    void overlayEnumeratePoints(ZVRouteOverlayView* overlay, const NVMMapPoint* points,
                                const std::vector<int>* levels, int level, QMIndexRange range,
                                const QMRouteOverlayViewDelegate::PointVisitor& visit) override;
    std::optional<NVMMapRect> overlayVisibleMapRect(ZVRouteOverlayView* overlay) override;

  protected:
    friend class QMOverlayView;
    using QMPolylineView::QMPolylineView;

  private:
    std::recursive_mutex& routePathsLock() { return pathLock(); }
    std::unique_ptr<QMRouteOverlayView> makeRenderer(const NVMMapRect& rect,
                                                     const NVMMapPoint* points,
                                                     const std::vector<int>* levels, size_t count,
                                                     std::vector<DriveNavigationSegmentPtr> segs,
                                                     const TrafficList& traffic);
    void applyLook(QMRouteOverlayView& renderer, bool highlighted);

    std::map<std::string, std::unique_ptr<QMRouteOverlayView>> routeOverlayViewArray_;
    std::vector<std::string> routeidArray_;
    std::string highlightRouteId_;
    QMRouteOverlayView* highlightOverlay_ = nullptr;
    std::weak_ptr<ZVRouteOverlayViewProtocol> delegate_;
    std::weak_ptr<NVMMapViewInternal> mapView_;
    QMIndexRange directionCornerLevels_{14, 5};
    uint64_t renderObserver_ = 0;

    std::mutex visibleLock_;
    std::optional<NVMMapRect> visibleMapRect_;
};
