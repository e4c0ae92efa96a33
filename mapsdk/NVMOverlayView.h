#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "mapsdk/NVMOverlay.h"
#include "mapsdk/engine/NQEOverlay.h"
#include "platform/ui/View.h"

class NVMOverlayView;

// The engine overlay of an overlay view: the engine draws, bounds and hit-tests through it on
// its own threads, always under the overlay's draw lock, which the view takes to unlink itself.
class NVMOverlayInternal : public NQEOverlay {
  public:
    explicit NVMOverlayInternal(NVMOverlayView* view) : overlayView_(view) {}
    void draw(gfx::Context& ctx, const NQEMapRect& rect, int level) override;
    NQEMapRect bound() override;
    bool checkAndTrigerClick(NQEMapPoint p) override;
    NVMOverlayView* overlayView() const;
    void setOverlayView(NVMOverlayView* view);

  private:
    NVMOverlayView* overlayView_;
};

// Draws one overlay model into the engine's tiles; never shown as a view itself.
class NVMOverlayView : public ui::View {
  public:
    explicit NVMOverlayView(std::shared_ptr<NVMOverlay> overlay);
    ~NVMOverlayView() override;

    const std::shared_ptr<NVMOverlay>& overlay() const { return overlay_; }
    const std::shared_ptr<NVMOverlayInternal>& nativeOverlay() const { return bridge_; }

    // `zoomScale` is 2^(level - 18); widths in points are divided by it.
    virtual void drawMapRect(const NVMMapRect& rect, float zoomScale, gfx::Context& ctx);
    ui::Point pointForMapPoint(NVMMapPoint p) const;
    NVMMapPoint mapPointForPoint(ui::Point p) const;
    ui::Rect rectForMapRect(const NVMMapRect& r) const;
    NVMMapRect mapRectForRect(const ui::Rect& r) const;
    bool canDrawMapRect(const NVMMapRect& r, float zoomScale) const;
    // Every form redraws the whole overlay layer.
    void setNeedsDisplayInMapRect(const NVMMapRect&) { redraw(); }
    void redraw();
    virtual void coordinateSystemDidChange() {}
    virtual bool mapPointInside(NVMMapPoint) { return false; }

  private:
    std::shared_ptr<NVMOverlay> overlay_;
    std::shared_ptr<NVMOverlayInternal> bridge_;
    uint64_t observer_ = 0;
};

// One element of a cached path in the overlay's pixel space.
struct NVMPathElement {
    enum Kind { kMove, kLine, kClose, kEllipse } kind;
    double x = 0, y = 0, w = 0, h = 0;
};
using NVMPath = std::vector<NVMPathElement>;

// An overlay view with a cached path and fill and stroke settings. The path is built once per
// coordinate system and replaced and drawn under the view's lock.
class NVMOverlayPathView : public NVMOverlayView {
  public:
    explicit NVMOverlayPathView(std::shared_ptr<NVMOverlay> overlay)
        : NVMOverlayView(std::move(overlay)) {}

    std::optional<ui::Color> fillColor() const;
    void setFillColor(std::optional<ui::Color> c);
    std::optional<ui::Color> strokeColor() const;
    void setStrokeColor(std::optional<ui::Color> c);
    std::atomic<double> lineWidth{0};
    std::atomic<int> lineJoin{0};  // 0 miter, 1 round, 2 bevel
    std::atomic<int> lineCap{0};   // 0 butt, 1 round, 2 square
    std::atomic<double> miterLimit{0};
    std::atomic<double> lineDashPhase{0};
    std::vector<double> lineDashPattern() const;
    void setLineDashPattern(std::vector<double> p);

    std::shared_ptr<const NVMPath> path();
    void setPath(std::shared_ptr<const NVMPath> p);
    void invalidatePath() { setPath(nullptr); }
    virtual void createPath() {}
    void coordinateSystemDidChange() override { invalidatePath(); }

    void applyFillPropertiesToContext(gfx::Context& ctx, float zoomScale) const;
    void applyStrokePropertiesToContext(gfx::Context& ctx, float zoomScale) const;
    static void addPath(const NVMPath& path, gfx::Context& ctx);
    void fillPath(const NVMPath& path, gfx::Context& ctx) const;
    void strokePath(const NVMPath& path, gfx::Context& ctx) const;
    void drawMapRect(const NVMMapRect& rect, float zoomScale, gfx::Context& ctx) override;

  protected:
    std::recursive_mutex& pathLock() const { return pathLock_; }

  private:
    mutable std::recursive_mutex pathLock_;
    std::shared_ptr<const NVMPath> path_;
    mutable std::mutex styleLock_;
    std::optional<ui::Color> fill_, stroke_;
    std::vector<double> dash_;
};

class NVMPolylineView : public NVMOverlayPathView {
  public:
    // Throws std::invalid_argument unless the overlay is a polyline.
    explicit NVMPolylineView(std::shared_ptr<NVMOverlay> overlay);
    std::shared_ptr<NVMPolyline> polyline() const;
    void createPath() override;
    // Strokes only, holding the path lock while it reads the path.
    void drawMapRect(const NVMMapRect& rect, float zoomScale, gfx::Context& ctx) override;
};

class NVMPolygonView : public NVMOverlayPathView {
  public:
    explicit NVMPolygonView(std::shared_ptr<NVMOverlay> overlay);
    std::shared_ptr<NVMPolygon> polygon() const;
    void createPath() override;
};

class NVMCircleView : public NVMOverlayPathView {
  public:
    explicit NVMCircleView(std::shared_ptr<NVMOverlay> overlay);
    std::shared_ptr<NVMCircle> circle() const;
    void createPath() override;
};
