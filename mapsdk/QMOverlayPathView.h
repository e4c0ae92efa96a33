#pragma once

#include <atomic>
#include <optional>
#include <unordered_map>
#include <vector>

#include "mapsdk/NVMOverlayView.h"
#include "mapsdk/QMOverlayView.h"
#include "platform/gfx/Color.h"

// A map-rectangle view with one path per zoom level besides its global path, so that a long
// line is drawn with fewer points when zoomed out. Each level's path is built on first use and
// kept until the points or the coordinate system change. The drawing lock, which the engine
// holds while it draws the view, guards the paths and whatever subclasses build them from.
using QMPathRef = std::shared_ptr<const NVMPath>;

class QMOverlayPathView : public QMOverlayView {
  public:
    ~QMOverlayPathView() override { detachFromEngine(); }
    // How drawPath draws: fill, stroke, or fill then stroke.
    enum DrawingMode { kFill = 0, kStroke = 2, kFillStroke = 3 };

    std::optional<gfx::Color> fillColor() const;
    void setFillColor(std::optional<gfx::Color> color);
    std::optional<gfx::Color> strokeColor() const;
    void setStrokeColor(std::optional<gfx::Color> color);
    float lineWidth() const { return lineWidth_; }
    void setLineWidth(float width) { lineWidth_ = width; }
    int lineJoin() const { return lineJoin_; }
    void setLineJoin(int join) { lineJoin_ = join; }
    int lineCap() const { return lineCap_; }
    void setLineCap(int cap) { lineCap_ = cap; }
    float lineDashPhase() const { return lineDashPhase_; }
    void setLineDashPhase(float phase) { lineDashPhase_ = phase; }
    std::vector<double> lineDashPattern() const;
    void setLineDashPattern(std::vector<double> pattern);

    void applyFillPropertiesToContext(gfx::Context& context, float zoomScale);
    void applyStrokePropertiesToContext(gfx::Context& context, float zoomScale);
    // Only with a fill (stroke) colour set.
    void fillPath(const QMPathRef& path, gfx::Context& context);
    void strokePath(const QMPathRef& path, gfx::Context& context);
    // Whatever the colours.
    void drawPath(const QMPathRef& path, gfx::Context& context, DrawingMode mode);

    // The level's cached path, else a new one for the level, else the global path.
    QMPathRef pathForLevel(int level);
    virtual QMPathRef createPathForLevel(int) { return nullptr; }
    QMPathRef globalPath();
    void setGlobalPath(QMPathRef path);
    virtual void prepareGlobalPath() {}

    void coordinateSystemDidChange() override;
    void draw(gfx::Context& context) override;

  protected:
    using QMOverlayView::QMOverlayView;
    std::recursive_mutex& pathLock() { return nativeOverlay()->drawLock(); }
    // Appends a point to a path being built: the first one moves, the others draw lines.
    static void addPoint(NVMPath& path, ui::Point p, bool first);
    // Drops the global path and every level's path.
    void dropCachedPaths();

  private:
    mutable std::mutex propertyMutex_;
    std::optional<gfx::Color> fillColor_;
    std::optional<gfx::Color> strokeColor_;
    std::vector<double> dashPattern_;
    std::atomic<float> lineWidth_{0};
    std::atomic<int> lineJoin_{1};
    std::atomic<int> lineCap_{0};
    std::atomic<float> lineDashPhase_{0};
    QMPathRef globalPath_;
    std::unordered_map<int, QMPathRef> levelPaths_{8};
};
