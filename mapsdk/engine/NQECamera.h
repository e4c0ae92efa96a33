#pragma once

#include <memory>

#include "mapsdk/engine/NQEListeners.h"

class NQEMapView;

// The engine camera of one host in points: screen positions are multiplied by the host's scale
// on the way in and divided on the way out. Main thread, except rayGround, which the gesture
// bridge calls on the engine's gesture thread.
class NQECamera {
  public:
    explicit NQECamera(NQEMapView* host) : mapView(host) {}

    double zoom() const;
    int level() const;
    double zoomMax() const;
    double zoomMin() const;
    void setZoomMax(double z);
    void setZoomMin(double z);
    double rotateX() const;
    double rotateZ() const;
    double rotateXMax() const;
    void setRotateXMax(double degrees);
    NQEMapPoint location() const;
    ui::Size size() const;
    ui::Point rayScreen(NQEMapPoint p) const;
    NQEMapPoint rayGround(ui::Point p) const;
    // Metres on the ground per screen point.
    double ratio() const;
    void setCameraListener(std::weak_ptr<NQECameraListener> listener);
    std::shared_ptr<NQECameraListener> cameraListener() const { return cameraListener_.lock(); }

    NQEMapView* const mapView;

  private:
    std::weak_ptr<NQECameraListener> cameraListener_;
};

// The engine's animation controller; times in seconds become whole milliseconds, truncated.
class NQEMapController {
  public:
    explicit NQEMapController(NQEMapView* host) : mapView(host) {}

    bool moveTo(NQEMapPoint target, ui::Point anchor, bool smooth, double seconds);
    bool zoomTo(double zoom, bool smooth, double seconds);
    bool rotateXTo(double degrees, bool smooth, double seconds);
    bool rotateZTo(double degrees, bool smooth, bool neast, double seconds);
    bool isAnimating() const;

    NQEMapView* const mapView;
};

struct NQERange {
    int location = 0;
    int length = 0;
};

// The tile pyramid's sizes; pixel sizes follow the e-city pyramid while that layer is shown.
class NQEPyramid {
  public:
    explicit NQEPyramid(NQEMapView* host) : mapView(host) {}

    double pixelGeoWidthInLevel(int level) const;
    double pixelGeoHeightInLevel(int level) const;
    double pointGeoWidthInLevel(int level) const;
    double pointGeoHeightInLevel(int level) const;
    double tileGeoWidthInLevel(int level) const;
    double tileGeoHeightInLevel(int level) const;
    NQERange levelRange() const;

    NQEMapView* const mapView;

  private:
    int kind() const;
};
