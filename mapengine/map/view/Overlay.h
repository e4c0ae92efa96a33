#pragma once

#include <atomic>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "mapengine/data/model/Pyramid.h"
#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/AutoRelease.h"
#include "mapengine/utility/core/Lock.h"

namespace gfx {
class Canvas;
}

namespace vodiziva::engine::graphics {
class GLBitmap;
}

namespace mapengine {

class Camera;
class MapView;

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

using OverlayPoint = framework::Point3D<double>;

// A GL resource that must be freed on the GL thread.
class OpenGLGarbage : public zedor::core::AutoRelease {
  public:
    virtual void releaseGL() = 0;
};

// One of the application's things on the map. Drawn either into the overlay tiles (`render`,
// raster worker) or directly with GL every frame (`draw`, GL thread).
class Overlay : public zedor::core::AutoRelease {
  public:
    virtual void refresh(mapengine::Camera&) {}
    virtual void draw(mapengine::Camera&) {}
    // `canvas` is in the tile's pixels.
    virtual void render(gfx::Canvas*, const vodiziva::engine::model::Tile&) {}
    virtual bool isRenderRequired() { return false; }
    // The extent in map units.
    virtual void getBound(VodizIva::Bound& out) = 0;
    // True when a click at this map point hits the overlay and the overlay handled it.
    virtual bool checkAndTrigerClick(const OverlayPoint&) { return false; }
    virtual int getOrder() { return order; }
    virtual void setOrder(int o);
    virtual void setMinDisplayLevel(int level);
    virtual void setMaxDisplayLevel(int level);
    virtual int getMinDisplayLevel() { return minDisplayLevel; }
    virtual int getMaxDisplayLevel() { return maxDisplayLevel; }
    virtual bool isNeedDisplay(int level);

    // Set on the main thread while the refresh, render and GL threads read them.
    std::atomic<int> order{-1};
    std::atomic<int> groupIndex{-1};
    mapengine::MapView* mapView = nullptr;
    std::atomic<int> minDisplayLevel{-1};
    std::atomic<int> maxDisplayLevel{-1};

  protected:
    // Layer 7 redrawn when drawn into tiles, else a refresh.
    void changed();
};

// The engine's point marker: an image billboard drawn with GL, `anchor` pixels from its top
// left corner to its coordinate.
class OverPoint : public Overlay {
  public:
    OverPoint() = default;
    ~OverPoint() override;
    void getBound(VodizIva::Bound& out) override;
    bool checkAndTrigerClick(const OverlayPoint& point) override;
    // Final: the overlay layer draws runs of points itself, a quad each under one GL state.
    void draw(mapengine::Camera& camera) final { draw3D(camera); }

    // The place is set on the main thread and read by the refresh and GL threads: every read
    // and write goes through `placeLock`, and readers work on a copy.
    struct Place {
        OverlayPoint coordinate;
        OverlayPoint anchor;
        double width = -1;
        double height = -1;
    };
    Place place() const;
    // The newest picture, left as it is (what the next draw shows, unless it has no pixels).
    const vodiziva::engine::graphics::GLBitmap* newestPicture() const { return current(); }

    virtual void setCoordinate(const OverlayPoint& p);
    virtual void setAnchor(const OverlayPoint& p);
    // Takes ownership; a picture whose sides are not powers of two is copied into one that is.
    virtual void setBitmap(vodiziva::engine::graphics::GLBitmap* bitmap);
    virtual void setWidth(double w);
    virtual void setHeight(double h);
    virtual double getWidth() { return place().width; }
    virtual double getHeight() { return place().height; }
    virtual OverlayPoint getAnchor() { return place().anchor; }
    virtual OverlayPoint getCoordinate() { return place().coordinate; }

    void draw3D(mapengine::Camera& camera);
    // GL thread: the picture drawn now, null when there is none to draw; the pictures it
    // replaced give up their textures first.
    vodiziva::engine::graphics::GLBitmap* picture();
    // The quad of `image`, bound with the image-drawing state already set.
    void drawQuad(mapengine::Camera& camera, vodiziva::engine::graphics::GLBitmap& image);

  private:
    mutable std::mutex placeLock;
    Place place_;

    vodiziva::engine::graphics::GLBitmap* current() const;
    // The newest is the current picture; older ones wait for the GL thread.
    std::vector<zedor::core::AutoPtr<vodiziva::engine::graphics::GLBitmap>> bitmaps;
};

// All overlays of one map view in numbered groups: answers the overlay tiles' raster jobs,
// draws the direct overlays each frame, hit-tests clicks top down and frees GL resources on the
// GL thread. `lock` guards the groups, the draw list and the garbage; it is never held while an
// overlay runs its own code or the map view is told.
class OverlayLayer : public mapengine::OverlayLayerRenderCallback {
  public:
    using OverlayPtr = zedor::core::AutoPtr<Overlay>;
    using Group = std::map<long long, OverlayPtr>;

    explicit OverlayLayer(mapengine::MapView* owner = nullptr) : mapView(owner) {}
    virtual ~OverlayLayer();

    void render(gfx::Canvas* canvas, const vodiziva::engine::model::Tile& tile, int level) override;
    virtual void addOverlay(int group, OverlayPtr overlay);
    virtual void removeOverlay(int group, long long id);
    virtual void removeOverlays(int group);
    virtual void removeOverlays(int group, double x1, double y1, double x2, double y2);
    virtual void removeOverlays();
    virtual void getOverlays(int group, std::vector<OverlayPtr>& out);
    virtual void getOverlays(std::vector<OverlayPtr>& out);
    virtual OverlayPtr getOverlay(int group, long long id);
    virtual int getOverlaySize();
    virtual int getOverlaySize(int group);
    // GL thread: frees queued GL objects, then draws the overlays drawn directly with GL.
    virtual void draw(mapengine::Camera& camera);
    // Refresh thread: rebuilds the drawing order.
    virtual void refresh(mapengine::Camera& camera);
    // GL thread: what the next draw would draw, in `out`: the drawing order and each point's
    // picture and place. Two draws with the same signature draw the same.
    void drawSignature(std::vector<uint64_t>& out);
    // 1 when an overlay took the click at this map point.
    virtual int trigerClick(const OverlayPoint& point);

    void postGarbage(zedor::core::AutoPtr<OpenGLGarbage> g);
    void glGarbage();

    static long long idOf(const Overlay* o) { return (long long)(intptr_t)o; }

  private:
    enum Notice { NONE, REFRESH, LAYER_DIRTY };
    void tell(Notice n);

    mapengine::MapView* mapView;
    // Set while the layer goes: the points it drops must not tell a map view that is going too.
    bool closing = false;
    std::vector<std::shared_ptr<Group>> groups;
    zedor::core::Lock lock;
    std::shared_ptr<const std::vector<OverlayPtr>> drawList;
    std::vector<zedor::core::AutoPtr<OpenGLGarbage>> garbage;
};

// Drawing order: group, then order; clicks go the other way.
bool compareDraw(Overlay* a, Overlay* b);

}  // namespace vodiziva::engine::core
