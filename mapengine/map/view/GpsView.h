#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/utility/core/AutoPtr.h"

namespace vodiziva::engine::graphics {
class GLBitmap;
}

namespace mapengine {
class Camera;
class MapView;
}  // namespace mapengine

namespace vodiziva::engine::core {

// The user's position on the map: a point image that turns with the heading, an optional
// direction image under it and an accuracy circle, with eased moves and turns. Set up and
// drawn on the main thread; no lock.
class GpsView {
  public:
    using Point = framework::Point3D<double>;
    using Bitmap = vodiziva::engine::graphics::GLBitmap;

    explicit GpsView(mapengine::MapView* owner = nullptr);
    virtual ~GpsView();
    GpsView(const GpsView&) = delete;
    GpsView& operator=(const GpsView&) = delete;

    virtual void draw(mapengine::Camera& camera);
    // A frame's two halves: the eased moves and turns stepped to its time, then the marker
    // drawn where they put it.
    void step(long long now);
    void render(mapengine::Camera& camera);
    // The window pixels the marker covers as render() would draw it under the frame's GL
    // matrices (column-major, mode 1) into a `width` x `height` framebuffer, rows counted from
    // the bottom as glScissor counts them. Empty when it draws nothing; false when a corner
    // lies behind the eye and only the whole frame is sure to hold it.
    struct ScreenRect {
        int left = 0, bottom = 0, right = 0, top = 0;
        bool empty() const { return right <= left || top <= bottom; }
        // The smallest rectangle holding both (an empty one holds nothing).
        ScreenRect united(const ScreenRect& o) const {
            if (empty()) return o;
            if (o.empty()) return *this;
            return {std::min(left, o.left), std::min(bottom, o.bottom), std::max(right, o.right),
                    std::max(top, o.top)};
        }
    };
    bool screenRect(const mapengine::Camera& camera, const float* projection,
                    const float* modelView, int width, int height, ScreenRect& out) const;
    // Takes ownership; null hides the marker.
    virtual void setPointView(Bitmap* bitmap);
    virtual void setPointViewVisable(bool v);
    virtual bool isPointViewVisable() const { return pointViewVisible; }
    virtual void setDirectionView(Bitmap* bitmap);
    virtual void setDirectionViewVisable(bool v);
    virtual bool isDirectionViewVisable() const { return directionViewVisible; }
    // Map units.
    virtual void setLocation(const Point& p);
    virtual Point getLocation() const { return location; }
    virtual void setDirection(double degrees);
    virtual double getDirection() const { return direction; }
    virtual void setCircleRediosGeo(double r);
    virtual double getCircleRediosGeo() const { return circleRadiusGeo; }
    virtual void setCircleRediosPixelMin(int r);
    virtual int getCircleRediosPixelMin() const { return int(circleRadiusPixelMin); }
    virtual void setCircleFillColor(int argb);
    virtual int getCircleFillColor() const { return circleFillColor; }
    virtual void setCircleEdgeColor(int argb);
    virtual int getCircleEdgeColor() const { return circleEdgeColor; }
    virtual void setCircleEdgePixelWidth(int w);
    virtual int getCircleEdgePixelWidth() const { return circleEdgePixelWidth; }
    virtual void setDirty();
    // A unit circle in engine units around the engine origin, scaled to the radius when drawn.
    virtual void resetCircleData();
    virtual void moveTo(const Point& target, bool animated, long long durationMs);
    virtual void rotateTo(double angle, bool animated, bool shortest, long long durationMs);

  private:
    using BitmapList = std::vector<zedor::core::AutoPtr<Bitmap>>;
    void notifyDraw();
    static void setView(BitmapList& list, Bitmap* bitmap);
    static Bitmap* current(const BitmapList& list);
    // Where the marker stands in GL units, how far an image reaches from it at `g` map units a
    // pixel, and whether the accuracy circle is drawn: what drawing and screenRect share.
    Point glLocation(const mapengine::Camera& camera) const;
    static std::pair<double, double> halfSize(const mapengine::Camera& camera, double g,
                                              const Bitmap& image);
    bool circleShown(double g) const;
    void drawImage(mapengine::Camera& camera, double g, Bitmap* image, bool turn);
    void drawCircle(mapengine::Camera& camera);

    Point moveFrom, moveTarget;
    int64_t moveStartTime = -1;
    double moveDuration = 0;
    double rotateFrom = 0, rotateTarget = 0;
    int64_t rotateStartTime = -1;
    double rotateDuration = 0;
    BitmapList pointView;
    bool pointViewVisible = false;
    BitmapList directionView;
    bool directionViewVisible = false;
    Point location;
    double direction = 0;
    double circleRadiusGeo = 128.0;
    double circleRadiusPixelMin = 25.0;
    int32_t circleFillColor = 0x1972A0D1;
    int32_t circleEdgeColor = int32_t(0x96136AE9u);
    int32_t circleEdgePixelWidth = 2;
    int32_t circleSegments = 60;
    std::vector<float> circleMesh;
    mapengine::MapView* mapView;
};

}  // namespace vodiziva::engine::core
