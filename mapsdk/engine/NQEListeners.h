#pragma once

// What the map SDK hears from the engine, on the main thread. Every message is optional: the
// defaults do nothing. Map points are engine map units; screen points are points.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

namespace ui {
struct Touch;
}

struct NQEMapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const NQEMapPoint&) const = default;
};

class NQECameraListener {
  public:
    virtual ~NQECameraListener() = default;
    virtual void locationDidChangedToX(double x, double y) { (void)x, (void)y; }
    virtual void locationDidChangedToZ(double z) { (void)z; }
    virtual void rotationZDidChangedTo(double degrees) { (void)degrees; }
    virtual void rotationXDidChangedTo(double degrees) { (void)degrees; }
};

class NQEMapViewListener {
  public:
    virtual ~NQEMapViewListener() = default;
    virtual void poiDidClickedAt(NQEMapPoint p, const std::string& name,
                                 const std::string& layerCode, const std::string& geoUrl,
                                 const std::string& uuid) {
        (void)p, (void)name, (void)layerCode, (void)geoUrl, (void)uuid;
    }
    virtual void trafficDidRefresh(int64_t time) { (void)time; }
    virtual void tileInScreenDidRendered(int64_t timeMs) { (void)timeMs; }
};

class NQEMapViewportListener {
  public:
    virtual ~NQEMapViewportListener() = default;
    virtual void viewportChangeBegin() {}
    virtual void viewportChangeEnd() {}
};

class NQEMapViewGestureListener {
  public:
    virtual ~NQEMapViewGestureListener() = default;
    // A tap on the map counts only for a listener that takes taps: without one not even the
    // location marker hears it.
    virtual bool implementsClickedAt() const { return false; }
    virtual void clickedAt(ui::Point p) { (void)p; }
    virtual void mutiTimeClickAt(ui::Point p, int clickCount) { (void)p, (void)clickCount; }
    virtual void mutiFingerClickAt(ui::Point p, int fingerCount) { (void)p, (void)fingerCount; }
    virtual void longClickAt(ui::Point p) { (void)p; }
    virtual void dragInitAt(ui::Point p, int fingerCount) { (void)p, (void)fingerCount; }
    virtual void dragOver(int fingerCount) { (void)fingerCount; }
    // Empty when the listener has no opinion: the map then takes the touch.
    virtual std::optional<bool> shouldReceiveTouch(const ui::Touch& touch) {
        (void)touch;
        return std::nullopt;
    }
};

// Told of a tap on the location marker.
class NQEMapPointClickListener {
  public:
    virtual ~NQEMapPointClickListener() = default;
    virtual void mapPointDidClickAt(NQEMapPoint p) = 0;
};
