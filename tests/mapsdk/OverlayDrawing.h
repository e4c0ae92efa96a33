#pragma once

// Draws overlay views the way the engine draws them into a tile, over a stand-in projection,
// so that views can be checked pixel by pixel without an engine.

#include <cmath>
#include <memory>

#include "mapsdk/NVMOverlayView.h"
#include "platform/gfx/Context.h"

namespace sdk_test {

// Pixel space with its origin at map (0, top) and `unit` map units a pixel, y downwards.
class GridProjection : public NQEOverlayProjection {
  public:
    explicit GridProjection(double top = 1000, double unit = 1) : top_(top), unit_(unit) {}
    ui::Point toPixel(NQEMapPoint p) const override {
        return {static_cast<float>(p.x / unit_), static_cast<float>((top_ - p.y) / unit_)};
    }
    NQEMapPoint toMapPoint(ui::Point p) const override { return {p.x * unit_, top_ - p.y * unit_}; }

  private:
    double top_, unit_;
};

inline void project(NVMOverlayView& view, double top = 1000, double unit = 1) {
    view.nativeOverlay()->setProjection(std::make_shared<GridProjection>(top, unit));
}

// A tile of `px` pixels whose top-left pixel-space point is `origin`, drawn at `level` on a
// screen of scale 2: the transform scales by 2 / 2^(18 - level).
inline std::unique_ptr<gfx::Context> drawTile(NVMOverlayView& view, int level, int px = 64,
                                              ns::Point origin = {}) {
    auto ctx = gfx::Context::bitmap(px, px);
    const double k = 2 / std::exp2(18 - level);
    ctx->scaleBy(k, k);
    ctx->translate(-origin.x, -origin.y);
    view.nativeOverlay()->draw(*ctx, NQEMapRect{}, level);
    ctx->flush();
    return ctx;
}

// How many pixels of a column are painted, and of which run lengths along a row.
inline int paintedInColumn(const gfx::Context& ctx, int x) {
    int n = 0;
    for (int y = 0; y < ctx.pixelHeight(); ++y) n += gfx::alphaOf(ctx.pixel(x, y)) > 127;
    return n;
}

}  // namespace sdk_test
