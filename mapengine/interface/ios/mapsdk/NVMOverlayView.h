#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "mapengine/interface/ios/mapsdk/NVMOverlay.h"
#include "platform/ui/View.h"

class NVMOverlayInternal;

// The name the map view posts before it switches into or out of the e-city coordinate system.
inline const std::string kQMMapViewCoordinateSystemWillChangeNotification =
    "QMMapViewCoordinateSystemWillChangeNotification";

// Draws one overlay model into the engine's map tiles. Never shown on screen: its engine
// bridge is what the map view attaches to the engine. Properties change on the main thread;
// drawing, bounds and taps come from engine threads.
class NVMOverlayView : public ui::View {
  public:
    static std::shared_ptr<NVMOverlayView> initWithOverlay(std::shared_ptr<NVMOverlay> overlay);
    ~NVMOverlayView() override;

    std::shared_ptr<NVMOverlay> overlay() const { return overlay_; }
    const std::shared_ptr<NVMOverlayInternal>& nativeOverlay() const { return bridge_; }
    // The bridge's drawing lock: the engine holds it while it draws, bounds or hit-tests the
    // view, and subclasses hold it while they change what is drawn.
    std::recursive_mutex& drawLock() const;

    // Draws the part inside the map rectangle; widths in points are divided by the zoom scale.
    virtual void drawMapRect(const NVMMapRect& mapRect, float zoomScale, gfx::Context& context);
    virtual bool canDrawMapRect(const NVMMapRect& mapRect, float zoomScale) const;
    // Whether a tap at the map point hits the overlay.
    virtual bool mapPointInside(NVMMapPoint point) const;
    virtual void coordinateSystemDidChange() {}

    // Between map points and the overlay's pixel space; (0, 0) while not on a map.
    ns::Point pointForMapPoint(NVMMapPoint point) const;
    NVMMapPoint mapPointForPoint(ns::Point point) const;
    ns::Rect rectForMapRect(const NVMMapRect& rect) const;
    NVMMapRect mapRectForRect(const ns::Rect& rect) const;

    // Every form redraws the whole overlay layer of the engine.
    void setNeedsDisplay();
    void setNeedsDisplayInMapRect(const NVMMapRect&) { setNeedsDisplay(); }
    void setNeedsDisplayInRect(const ns::Rect&) { setNeedsDisplay(); }

  protected:
    explicit NVMOverlayView(std::shared_ptr<NVMOverlay> overlay);
    // Links the engine bridge back and starts observing; every factory calls it once.
    template <typename T>
    static std::shared_ptr<T> finish(std::shared_ptr<T> view) {
        view->attachBridge();
        return view;
    }

  private:
    void attachBridge();

    std::shared_ptr<NVMOverlay> overlay_;
    std::shared_ptr<NVMOverlayInternal> bridge_;
};
