#pragma once

#include "mapengine/data/model/Pyramid.h"
#include "mapengine/framework/geometry/Geometry.h"

namespace gfx {
class Canvas;
}

namespace mapengine {

class Camera;

// Overlays drawn into tiles on the raster worker.
class OverlayLayerRenderCallback {
  public:
    virtual void render(gfx::Canvas* canvas, const vodiziva::engine::model::Tile& tile,
                        int level) = 0;

  protected:
    ~OverlayLayerRenderCallback() = default;
};

}  // namespace mapengine

namespace vodiziva::engine::core {

// The map view's overlays. Holds none yet: the interaction work fills it in.
class OverlayLayer : public mapengine::OverlayLayerRenderCallback {
  public:
    virtual ~OverlayLayer() = default;
    void render(gfx::Canvas*, const vodiziva::engine::model::Tile&, int) override {}
    // 1 when an overlay took the click.
    virtual int trigerClick(const framework::Point3D<double>&) { return 0; }
    virtual void refresh(mapengine::Camera&) {}
    // GL thread: frees queued GL objects, then draws the overlays drawn directly with GL.
    virtual void draw(mapengine::Camera&) {}
};

// The location marker. Draws nothing until a location is given.
class GpsView {
  public:
    virtual ~GpsView() = default;
    virtual void draw(mapengine::Camera&) {}
    virtual void resetCircleData() {}
};

}  // namespace vodiziva::engine::core
