#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/Queries/DriveNavigationInfo.h"
#include "app/Queries/DriveNavigationRecords.h"
#include "app/Route/Overlay/QMRoutePath.h"
#include "geo/MapGeometry.h"
#include "platform/gfx/Color.h"

class ZVRouteOverlayView;

// Keys of the jam colour overrides, by jam level 0 to 3.
inline constexpr const char* DRIVE_TRAFFIC_JAM_NO_CONDITION_COLOR =
    "DriveTrafficJamNoConditionColor";
inline constexpr const char* DRIVE_TRAFFIC_JAM_GOOD_COLOR = "DriveTrafficJamGoodColor";
inline constexpr const char* DRIVE_TRAFFIC_JAM_OKAY_COLOR = "DriveTrafficJamOkayColor";
inline constexpr const char* DRIVE_TRAFFIC_JAM_BAD_COLOR = "DriveTrafficJamBadColor";

// What a route line renderer needs of the map: its owner answers with the map SDK's conversions
// between map points and the drawing space, its level-filtered point walk and its path drawing.
// Every message names the owning overlay first.
class QMRouteOverlayViewDelegate {
  public:
    virtual ~QMRouteOverlayViewDelegate() = default;
    using PointVisitor = std::function<void(NVMMapPoint point, size_t index, bool& stop)>;
    enum DrawingMode { kFill = 0, kStroke = 2 };

    virtual ui::Point overlayPointForMapPoint(ZVRouteOverlayView* overlay, NVMMapPoint p) = 0;
    virtual NVMMapPoint overlayMapPointForCGPoint(ZVRouteOverlayView* overlay, ui::Point p) = 0;
    virtual void overlayDrawPath(ZVRouteOverlayView* overlay, const QMRoutePath& path,
                                 gfx::Context& context, DrawingMode mode) = 0;
    virtual void overlayEnumeratePoints(ZVRouteOverlayView* overlay, const NVMMapPoint* points,
                                        const std::vector<int>* levels, int level,
                                        QMIndexRange range, const PointVisitor& visit) = 0;
    // The map rectangle the screen shows, as last read on the main thread; none without a map.
    virtual std::optional<NVMMapRect> overlayVisibleMapRect(ZVRouteOverlayView* overlay) = 0;
};

// Draws one driving route into the map's tiles: a band of constant screen width filled by the
// traffic of each stretch, with a thin outline, round caps at the route's ends and a gloss;
// over it an optional highlighted stretch with end markers, white direction chevrons and, while
// guiding, the turn arrow of the next manoeuvre. Not a view: its owning multi-route overlay
// draws it and serialises every change with every drawing, so it keeps no lock of its own
// except for the turn corners.
//
// Lengths in screen points are divided by the zoom scale in the drawing space (one unit is a
// screen point at level 18), so the line looks equally wide at every level.
class QMRouteOverlayView {
  public:
    // `levels` may be absent (every point drawn at every level); `count` 0 gives no points.
    QMRouteOverlayView(const NVMMapRect& mapRect, const NVMMapPoint* points,
                       const std::vector<int>* levels, size_t count);

    // Configuration, main thread (under the owner's route lock).
    void setRouteSegments(std::vector<DriveNavigationSegmentPtr> segments);
    const std::vector<DriveNavigationSegmentPtr>& routeSegments() const { return routeSegments_; }
    // Copied; a change drops the chevron caches, which hold the traffic starts.
    void setTrafficSegments(
        const std::vector<std::shared_ptr<DriveNavigationTrafficSegment>>& segments);
    const std::vector<DriveNavigationTrafficSegment>& trafficSegments() const { return traffic_; }
    void setHighlightRange(QMIndexRange range) { highlightRange_ = range; }
    QMIndexRange highlightRange() const { return highlightRange_; }
    // Overrides of the fill colours by jam-colour key; none restores the defaults.
    void setJamColor(std::optional<std::map<std::string, uint32_t>> colors) {
        jamColor_ = std::move(colors);
    }
    void setFillAlpha(double alpha) { fillAlpha_ = alpha; }
    double fillAlpha() const { return fillAlpha_; }
    void setStrokeColor(gfx::Color color) { strokeColor_ = color; }
    gfx::Color strokeColor() const { return strokeColor_; }
    double borderWidth() const { return borderWidth_; }
    // The turn corner(s) of the turn arrow; empty clears. Under the direction lock.
    void setDirectionCornerIndexes(std::optional<std::vector<uint32_t>> indexes);
    std::optional<std::vector<uint32_t>> directionCornerIndexes() const;
    void setDirectionCornerDisplayLevelRange(QMIndexRange range) { cornerLevels_ = range; }
    QMIndexRange directionCornerDisplayLevelRange() const { return cornerLevels_; }
    void setDelegate(QMRouteOverlayViewDelegate* delegate) { delegate_ = delegate; }
    void setOverlayView(ZVRouteOverlayView* overlay) { overlayView_ = overlay; }
    // Forgets what was computed in the drawing space, after the map's coordinates changed.
    void dropDrawingCaches();

    // Drawing, render thread: the tile's map rectangle, its zoom scale and its context.
    void drawMapRect(const NVMMapRect& mapRect, NVMZoomScale zoomScale, gfx::Context& context);

    // The band's and the outline's widths in the drawing space at the latest drawing.
    double fillPathLineWidth() const { return fillPathLineWidth_; }
    double borderPathLineWidth() const { return borderPathLineWidth_; }

    // Whether a tap at the map point hits the route line as it was last drawn: the whole
    // route at the level and widths of the latest drawing, not just the pieces near the latest
    // tile. NO before the first drawing.
    bool containsMapPoint(NVMMapPoint p);

    // Whether every route segment lies inside the map's visible rectangle (none known: NO).
    bool wholeRouteVisible();
    size_t pointsCount() const { return points_.size(); }
    static double lineWidthForLevel(int level);
    // The fill colour of a jam level under the current overrides.
    gfx::Color lightColorFromJamLevel(unsigned level) const;

    // The chevrons' geometry at a level, as computed once per level (drawing space).
    struct ArrowInfo {
        std::vector<ui::Point> positions;
        std::vector<double> radians;
        double routeLine = 0;
    };
    // Both are computed without the direction lock (they ask the delegate, which may take the
    // overlay's route lock) and kept under it; a later change drops them.
    std::shared_ptr<const std::vector<uint32_t>> getFilterPointsForZoomScale(
        NVMZoomScale zoomScale);
    std::shared_ptr<const ArrowInfo> getRouteArrowsInfoForZoomScale(
        NVMZoomScale zoomScale, const std::vector<uint32_t>& filtered, double arrowGap);
    // The turn arrow's outline at a level, or an empty path.
    QMRoutePath arrowPathsForLevel(NVMZoomScale zoomScale, double lineWidth, double arcRadius);
    static QMRoutePath createArrowPathWithPoints(const std::vector<ui::Point>& points,
                                                 double lineWidth, double arcRadius);

  private:
    struct SegmentInfo {
        std::optional<NVMMapRect> bound;  // none when the segment gave no bound
        uint32_t count = 0;
    };
    struct Range {
        uint32_t a = 0, b = 0;  // inclusive
        bool kept = false;
    };

    ui::Point pointAt(uint32_t index);
    bool finiteAt(uint32_t index) const;
    bool shouldKeepPointIndex(uint32_t index, int level) const;
    std::vector<Range> segmentRanges(const std::optional<NVMMapRect>& drawRect) const;
    std::vector<uint32_t> createNeedDrawRouteForLevel(int level, const std::vector<Range>& ranges);
    std::vector<uint32_t> createHighlightNeedDrawRouteForLevel(int level);
    // The kept points as lines of points that join up.
    std::vector<std::vector<uint32_t>> createRouteLinesForPoints(
        const std::vector<uint32_t>& indexes, const std::vector<Range>& ranges,
        NVMZoomScale zoomScale);
    std::optional<unsigned> jamLevelAt(uint32_t index, int level) const;
    void drawGlossyLines(const std::vector<std::vector<uint32_t>>& lines, NVMZoomScale zoomScale,
                         gfx::Context& context, bool highlight);
    void drawGlossyRouteOnMapRect(const NVMMapRect& drawRect, NVMZoomScale zoomScale,
                                  gfx::Context& context);
    void drawHighlightGlossyRouteOnMapRect(NVMZoomScale zoomScale, gfx::Context& context);
    void addEndPointImageToPoint(uint32_t index, NVMZoomScale zoomScale, gfx::Context& context);
    void drawnRouteArrow(const NVMMapRect& drawRect, NVMZoomScale zoomScale, gfx::Context& context);
    void drawArrowOnPoint(ui::Point p, double radian, NVMZoomScale zoomScale,
                          gfx::Context& context);
    void drawDirectionCornerInContext(gfx::Context& context, NVMZoomScale zoomScale);
    std::vector<ui::Point> pointsFromIndex(uint32_t from, bool forward, double maxDistance,
                                           double minDistance);

    std::vector<NVMMapPoint> points_;
    std::optional<std::vector<int>> levels_;
    std::vector<DriveNavigationSegmentPtr> routeSegments_;
    std::vector<SegmentInfo> segmentInfos_;
    std::vector<DriveNavigationTrafficSegment> traffic_;
    QMIndexRange highlightRange_;
    std::optional<std::map<std::string, uint32_t>> jamColor_;
    double fillAlpha_ = 1.0;
    gfx::Color strokeColor_ = gfx::Color::hex(0x363533);
    double borderWidth_ = 1.0;
    QMIndexRange cornerLevels_{14, 5};
    gfx::Color directionCornerStrokColor_ = gfx::Color::hex(0x363533);
    gfx::Color directionCornerFillColor_ = gfx::Color::hex(0xBCDDE7);
    QMRouteOverlayViewDelegate* delegate_ = nullptr;
    ZVRouteOverlayView* overlayView_ = nullptr;

    double fillPathLineWidth_ = 0, borderPathLineWidth_ = 0;
    std::optional<NVMZoomScale> lastZoomScale_;
    // Drawing-space points of the current tile, by index.
    std::vector<ui::Point> converted_;
    std::vector<uint8_t> convertedValid_;

    // Per-level chevron caches; guarded by the direction lock as well, so that a route or
    // traffic change on the main thread may drop them.
    std::map<int, std::shared_ptr<const std::vector<uint32_t>>> filteredPointsPerLevel_;
    std::map<int, std::shared_ptr<const ArrowInfo>> arrowInfoes_;
    std::optional<std::vector<uint32_t>> directionCornerIndexes_;
    mutable std::recursive_mutex directionPathsLock_;
};
