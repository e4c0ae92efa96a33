#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "mapengine/map/view/Overlay.h"
#include "mapsdk/engine/NQEListeners.h"

namespace gfx {
class Context;
class Image;
}  // namespace gfx
namespace mapengine {
class MapView;
}

class NQEMapView;
class NQEOverlay;
class NQEOverlayWraper;
class NQEOverPoint;
class NQEOverPointClickListener;

// A rectangle in map units: origin and size, y growing northwards.
struct NQEMapRect {
    NQEMapPoint origin;
    double width = 0;
    double height = 0;
};

// Display levels {location, length}; a length of 0 means every level.
struct NQELevelRange {
    int location = 0;
    int length = 0;
};

// Between map points and an overlay's own pixel space.
class NQEOverlayProjection {
  public:
    virtual ~NQEOverlayProjection() = default;
    virtual ui::Point toPixel(NQEMapPoint p) const = 0;
    virtual NQEMapPoint toMapPoint(ui::Point p) const = 0;
};

// The pixel space of an overlay: its origin at the north-west corner of the overlay's bound, y
// downwards, one unit a bottom-level tile's map width / 512 times the screen scale.
class NQEOverlayProjectImpl : public NQEOverlayProjection {
  public:
    explicit NQEOverlayProjectImpl(mapengine::MapView* engine) : rizozuVovView(engine) {}
    ui::Point toPixel(NQEMapPoint p) const override;
    NQEMapPoint toMapPoint(ui::Point p) const override;
    std::shared_ptr<NQEOverlay> overlay() const;
    void setOverlay(std::weak_ptr<NQEOverlay> o);

  private:
    VodizIva::Bound engineBound() const;
    double unit() const;

    mapengine::MapView* const rizozuVovView;
    mutable std::mutex lock_;
    std::weak_ptr<NQEOverlay> overlay_;
};

// Something drawn by the platform into the engine's overlay tiles. Main thread changes it while
// engine threads draw it, ask its bound and hit-test it: all of these happen under drawLock(),
// which subclasses also take around changes to what they draw.
class NQEOverlay : public std::enable_shared_from_this<NQEOverlay> {
  public:
    NQEOverlay() = default;
    virtual ~NQEOverlay() = default;
    NQEOverlay(const NQEOverlay&) = delete;
    NQEOverlay& operator=(const NQEOverlay&) = delete;

    // `ctx` is in the overlay's pixel space; `rect` is the tile's map rectangle.
    virtual void draw(gfx::Context& ctx, const NQEMapRect& rect, int level);
    virtual NQEMapRect bound();
    virtual bool checkAndTrigerClick(NQEMapPoint p);

    // The overlay tiles are drawn again.
    void setNeedsDisplay();
    int order() const;
    void setOrder(int order);
    NQELevelRange displayLevelRange() const;
    void setDisplayLevelRange(NQELevelRange range);
    std::shared_ptr<NQEOverlayProjection> projection() const;
    void setProjection(std::shared_ptr<NQEOverlayProjection> projection);
    NQEOverlayWraper* attached() const;
    void setAttached(NQEOverlayWraper* wrapper);

    std::recursive_mutex& drawLock() const { return drawLock_; }

  private:
    mutable std::recursive_mutex drawLock_;
    std::shared_ptr<NQEOverlayProjection> projection_;
    NQEOverlayWraper* attached_ = nullptr;
    int order_ = 0;
    NQELevelRange range_;
};

// The engine's side of a platform overlay: drawn into tiles on the raster worker.
class NQEOverlayWraper : public vodiziva::engine::core::Overlay {
  public:
    explicit NQEOverlayWraper(mapengine::MapView* engine) : engineView(engine) {}
    ~NQEOverlayWraper() override;

    void render(gfx::Canvas* canvas, const vodiziva::engine::model::Tile& tile) override;
    bool isRenderRequired() override { return true; }
    void getBound(VodizIva::Bound& out) override;
    bool checkAndTrigerClick(const vodiziva::engine::core::OverlayPoint& p) override;

    void setOCOverlay(std::shared_ptr<NQEOverlay> overlay);
    std::shared_ptr<NQEOverlay> ocOverlay() const { return overlay_; }

    // The tile drawing, apart from the engine's canvas: the overlay's pixels for one tile as
    // RGBA bytes (w × h × 4), or empty when nothing could be drawn.
    std::vector<uint8_t> renderPixels(const vodiziva::engine::model::Tile& tile, int& w, int& h);

    mapengine::MapView* const engineView;

  private:
    std::shared_ptr<NQEOverlay> overlay_;
};

// The overlays and point markers of one host. Held by the host in a shared pointer, so that
// work queued for later (a tap's hit list) can tell whether the layer is still there.
class NQEOverlayLayer : public std::enable_shared_from_this<NQEOverlayLayer> {
  public:
    explicit NQEOverlayLayer(NQEMapView* host);
    ~NQEOverlayLayer();

    void addOverlay(const std::shared_ptr<NQEOverlay>& overlay);
    void removeOverlay(const std::shared_ptr<NQEOverlay>& overlay);
    void enumerateOverlaysUsingBlock(
        const std::function<void(const std::shared_ptr<NQEOverlay>&, bool& stop)>& block);
    mapengine::MapView* rizozuVovView() const;

    void addOverPoint(const std::shared_ptr<NQEOverPoint>& marker);
    void removeOverPoint(const std::shared_ptr<NQEOverPoint>& marker);
    void enumerateOverlayPointsUsingBlock(
        const std::function<void(const std::shared_ptr<NQEOverPoint>&, bool& stop)>& block);
    // Read on the engine's refresh thread, set on the main thread.
    std::shared_ptr<NQEOverPointClickListener> overPointClickListener() const;
    void setOverPointClickListener(std::weak_ptr<NQEOverPointClickListener> listener);

    // The engine bitmap of a point's picture, made once for every point of this layer that
    // shows the same picture (a layer of many pins shows a few pictures): null for none.
    vodiziva::engine::graphics::GLBitmap* pointBitmap(const std::shared_ptr<gfx::Image>& image);

    NQEMapView* const mapView;

  private:
    struct Bitmaps;
    std::unique_ptr<Bitmaps> bitmaps_;
    mutable std::mutex listenerLock_;
    std::weak_ptr<NQEOverPointClickListener> overPointClickListener_;
};
