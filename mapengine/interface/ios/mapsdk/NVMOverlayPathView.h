#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "mapengine/interface/ios/mapsdk/NVMOverlayPath.h"
#include "mapengine/interface/ios/mapsdk/NVMOverlayView.h"
#include "platform/gfx/Color.h"

// An overlay view that fills and strokes one path built once per coordinate system in its
// pixel space. Widths and dash lengths are in screen points at every level. The path is built,
// replaced and drawn under the drawing lock the engine also holds while it draws the view.
class NVMOverlayPathView : public NVMOverlayView {
  public:
    static std::shared_ptr<NVMOverlayPathView> initWithOverlay(std::shared_ptr<NVMOverlay> overlay);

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
    float miterLimit() const { return miterLimit_; }
    void setMiterLimit(float limit) { miterLimit_ = limit; }
    float lineDashPhase() const { return lineDashPhase_; }
    void setLineDashPhase(float phase) { lineDashPhase_ = phase; }
    // Empty: no dashes.
    std::vector<double> lineDashPattern() const;
    void setLineDashPattern(std::vector<double> pattern);

    // The cached path, built first when there is none.
    NVMPathRef path();
    void setPath(NVMPathRef path);
    void invalidatePath() { setPath(nullptr); }
    virtual void createPath() {}

    void coordinateSystemDidChange() override;
    virtual void applyFillPropertiesToContext(gfx::Context& context, float zoomScale);
    virtual void applyStrokePropertiesToContext(gfx::Context& context, float zoomScale);
    void fillPath(const NVMPathRef& path, gfx::Context& context);
    void strokePath(const NVMPathRef& path, gfx::Context& context);
    void drawMapRect(const NVMMapRect& mapRect, float zoomScale, gfx::Context& context) override;

  protected:
    using NVMOverlayView::NVMOverlayView;
    std::recursive_mutex& pathLock() { return drawLock(); }

  private:
    mutable std::mutex propertyMutex_;
    std::optional<gfx::Color> fillColor_;
    std::optional<gfx::Color> strokeColor_;
    std::vector<double> dashPattern_;
    std::atomic<float> lineWidth_{0};
    std::atomic<int> lineJoin_{0};
    std::atomic<int> lineCap_{0};
    std::atomic<float> miterLimit_{0};
    std::atomic<float> lineDashPhase_{0};
    NVMPathRef path_;
};
