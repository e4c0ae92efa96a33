#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "mapengine/data/model/Pyramid.h"
#include "mapengine/framework/geometry/Clip.h"
#include "mapengine/framework/math/Matrix.h"
#include "mapengine/framework/math/Projection.h"
#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/AutoRelease.h"

namespace vodiziva::engine::core {

// Told of every change of the live camera, on the thread that made it.
class CameraListener : public zedor::core::AutoRelease {
  public:
    virtual void onLocationXYChanged(double x, double y) = 0;
    virtual void onLocationZChanged(double z) = 0;
    virtual void onRotateZChanged(double heading) = 0;
    virtual void onRotateXChanged(double tilt) = 0;
};

}  // namespace vodiziva::engine::core

namespace mapengine {

class Camera;
using Point = framework::Point3D<double>;

// The animation steps `reset` asks of the map view's controller.
class CameraAnimator {
  public:
    virtual ~CameraAnimator() = default;
    virtual bool rotateXTo(double tilt, bool smooth, int64_t time) = 0;
    virtual bool rotateZTo(double heading, bool smooth, bool shortest, int64_t time) = 0;
    virtual bool moveTo(const Point& center, const Point& pixel, bool smooth, int64_t time) = 0;
    virtual bool zoomTo(double zoom, bool smooth, int64_t time) = 0;
};

// What the camera needs of its map view: the wake-up, coordinate conversion and the pyramid.
class CameraHost {
  public:
    virtual ~CameraHost() = default;
    virtual void notifyViewportChanged() = 0;
    virtual void mercatorToEngine(Point& p) const = 0;
    virtual void engineToMercator(Point& p) const = 0;
    virtual const vodiziva::engine::model::Pyramid* getPyramid() const = 0;
    virtual const Camera* getCamera() const = 0;
    virtual CameraAnimator* getController() { return nullptr; }
};

// The perspective camera of one map view. The live camera is changed on the main thread and
// read from others: every access takes the camera's lock, so a copy is always a consistent
// snapshot and the lazy matrix rebuild never races.
class Camera : public framework::Projection {
  public:
    using Tile = vodiziva::engine::model::Tile;
    using Layer = vodiziva::engine::model::Layer;
    using Matrix = vodiziva::engine::math::Matrix;

    Camera();
    explicit Camera(CameraHost* host);
    Camera(const Camera& other);
    Camera& operator=(const Camera& other);
    ~Camera() override = default;

    double getZoom() const { return getCurrentLayer(); }
    int getLevel() const override;
    int getWidthByPixel() const { return widthByPixel; }
    int getHeightByPixel() const { return heightByPixel; }
    int getShorterByPixel() const {
        return widthByPixel < heightByPixel ? widthByPixel : heightByPixel;
    }
    double getPixelGeoLength() const override;
    double getScaleX() const { return 1.0; }
    double getScaleY() const { return 1.0; }
    const Layer* getSuitableLayer() const;
    const Layer* getSuitableLayer(double distance) const;
    double getSuitableLayerValue(double distance) const;
    double getSuitableHeight(double level) const;
    double getCurrentLayer() const;
    const Layer* getCurrentPyramidLayer() const { return currentLayer; }
    Point rayGround(int x, int y) const;
    Point rayGround(const Point& pixel) const { return rayGround(int(pixel.x), int(pixel.y)); }
    Point rayGroundCenter() const;
    VodizIva::GeoQuad rayGroundBound();
    Point rayScreen(const Point& mapPoint) const;
    Point getLocation() const override;
    Point getScreenCenterCoordinate() const { return rayGroundCenter(); }
    Point rayGroundInternal(int x, int y) const;
    Point rayGroundCenterInternal() const;
    Point rayGround2DInternal(int x, int y) const { return Point(x, y, 0); }
    Point rayGroundInternal(const Point& pixel) const {
        return rayGroundInternal(int(pixel.x), int(pixel.y));
    }
    Point rayGround2DInternal(const Point& pixel) const {
        return Point(int(pixel.x), int(pixel.y), 0);
    }
    const VodizIva::GeoQuad& rayGroundBoundInternal();
    const VodizIva::GeoQuad& rayGroundBound2DInternal() { return rayGroundBoundInternal(); }
    Point rayScreenInternal(const Point& enginePoint) const;
    Point rayScreen2DInternal(const Point& p) const;
    bool intersetsInternal(const Tile& tile);
    bool intersetsInternal(const VodizIva::Bound& bound);
    bool intersetsInternal(const Point& enginePoint) const;
    bool intersets2DInternal(const Point& p) const;
    Point getLocationInternal() const;
    Point getScreenCenterCoordinateInternal() const { return rayGroundCenterInternal(); }
    void setLocationXYInternal(double x, double y);
    Point rayGroundInternal(const Matrix& cameraToWorld, const Point& eye, int x, int y) const;
    void engineToGl(Point& p) const override;
    void glToEngine(Point& p) const;
    double engineToGlScale() const override;
    bool isRect() const { return rect; }
    void switchMode(int m) override;
    int getMode() const override { return mode; }
    // The buildings' light, in the current GL context: a directional light from high above the
    // engine's origin, in world coordinates (so the modelview must hold this camera's view when
    // it is set). On while GL lighting and light 0 are both enabled.
    void nightOn() override;
    void nightOff();
    bool isNightOn() const override;
    int64_t getNow() const override { return now; }
    void setNow(int64_t t) { now = t; }
    void setup(int width, int height);
    void setRotateX(double x);
    void setRotateXMax(double x) { rotateXMax = x; }
    void setRotateZ(double x);
    void setLocation(const Point& mapPoint);
    void setLocationZ(double z);
    void setDistanceToScreenCenter(double d);
    double getDistanceToScreenCenter() const;
    void reset(bool smooth, int64_t time);
    double getRotateZ() const { return rotateZ; }
    double getRotateX() const { return rotateX; }
    double getRotateXMax() const { return rotateXMax; }
    void setZoomMax(double z) { zoomMax = z; }
    double getZoomMax() const { return zoomMax; }
    void setZoomMin(double z) { zoomMin = z; }
    double getZoomMin() const { return zoomMin; }
    Point getScreenCenterPixel() const { return Point(widthByPixel * 0.5, heightByPixel * 0.5, 0); }
    void setScaleX(double s) { scaleX = static_cast<float>(s); }
    void setScaleY(double s) { scaleY = static_cast<float>(s); }
    void updateCameraHeightBaseOnDIP();
    void setListener(const zedor::core::AutoPtr<vodiziva::engine::core::CameraListener>& l) {
        listener = l;
    }
    CameraHost* getMapView() const { return mapView; }
    void setLocationXY(double x, double y);
    void setCurrentLayer(const Layer* layer) { currentLayer = layer; }

    void updateMatrixs() const;
    Matrix getMatrixWorldToCameraInternal() const;
    Matrix getMatrixCameraToWorldInternal() const;
    // The fixed-function matrices of a frame in 3D mode, column by column, for the GL thread.
    void getGLProjection(float out[16]) const;
    void getGLModelView(float out[16]) const;

    double frustumRight = 0, frustumLeft = 0, frustumTop = 0, frustumBottom = 0;
    double zNear = 0, zFar = 0, unitExtent = 0;

  private:
    enum Change { LOCATION_XY, LOCATION_Z, ROTATE_Z, ROTATE_X };
    bool isLive() const;
    void notify(Change change, double a, double b = 0);
    double distance18() const;
    void copyFrom(const Camera& other);

    CameraHost* mapView = nullptr;
    Point location{12948737.0, 4835773.0, 256.0};
    double zoomMax = 18.0;
    double zoomMin = 0.0;
    double rotateX = 0;
    double rotateXMax = 60.0;
    double rotateZ = 0;
    bool rect = true;
    Matrix projectionMatrix;
    int widthByPixel = 600;
    int heightByPixel = 800;
    float scaleX = 1.0f, scaleY = 1.0f;
    int mode = 1;
    mutable Matrix worldToCameraMatrix;
    mutable Matrix cameraToWorldMatrix;
    mutable Matrix worldToClipMatrix;
    mutable VodizIva::GeoQuad groundBound;
    zedor::core::AutoPtr<vodiziva::engine::core::CameraListener> listener;
    mutable bool matricesDirty = true;
    const Layer* currentLayer = nullptr;
    int64_t now = 0;
    mutable std::recursive_mutex lock_;
};

bool searchByTileInCameraInternal(Camera& camera, const vodiziva::engine::model::Tile& tile,
                                  std::map<vodiziva::engine::model::Tile, int>& visited,
                                  zedor::collection::Array<vodiziva::engine::model::Tile>& out);
void searchByLayerInCameraInternal(Camera& camera, const vodiziva::engine::model::Layer* layer,
                                   zedor::collection::Array<vodiziva::engine::model::Tile>& out,
                                   int type);

}  // namespace mapengine
