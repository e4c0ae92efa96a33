#pragma once

#include <memory>
#include <string>

#include "mapsdk/engine/NQEListeners.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace mapengine {
class MapView;
}

class EAGLView;
class NQECamera;
class NQEMapController;
class NQEPyramid;
class NQEOverlayLayer;
class NQEGpsView;
class NQEMapView;

// Feeds every raw touch of its view to the host's engine. It never recognises anything itself,
// so it never gets in the way of other recognisers or of the views' own touches.
class NQEGestureRecognizer : public ui::GestureRecognizer,
                             public ui::GestureRecognizerDelegate,
                             public std::enable_shared_from_this<NQEGestureRecognizer> {
  public:
    static std::shared_ptr<NQEGestureRecognizer> initWidthMapView(std::weak_ptr<NQEMapView> host);
    bool recognizesAlongsideAll() const override { return true; }
    bool shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) override;
    bool shouldRecognizeSimultaneously(ui::GestureRecognizer&, ui::GestureRecognizer&) override {
        return true;
    }

  protected:
    void touchesBegan(const ui::Touches& t) override { trackEvent(ui::TouchPhase::kBegan, t); }
    void touchesMoved(const ui::Touches& t) override { trackEvent(ui::TouchPhase::kMoved, t); }
    void touchesEnded(const ui::Touches& t) override { trackEvent(ui::TouchPhase::kEnded, t); }
    void touchesCancelled(const ui::Touches& t) override {
        trackEvent(ui::TouchPhase::kCancelled, t);
    }

  private:
    void trackEvent(ui::TouchPhase phase, const ui::Touches& touches);
    std::weak_ptr<NQEMapView> mMapView;
};

// The platform view that hosts one map engine: a GL child view draws engine frames on demand,
// raw touches go to the engine's gestures, and the camera, controller and pyramid wrappers
// speak points and seconds. Main thread only; engine threads reach it through the bridges.
class NQEMapView : public ui::View {
  public:
    // The engine's process-wide set-up has run once before the first host is made.
    static std::shared_ptr<NQEMapView> initWithFrame(const ui::Rect& frame);
    ~NQEMapView() override;

    static bool setDefaultLayerWithGeoHost(const char* geoHost, const char* styleHost,
                                           const char* layerType);
    static bool setTranficLayerWithUrl(const char* url);
    static void setDebug(bool debug);
    static bool isDebug();
    // Runs the process-wide engine set-up if it has not run yet.
    static void setUpEngine();

    mapengine::MapView* rizozuVovView();
    NQEMapController* mapController();
    NQECamera* camera();
    NQEPyramid* pyramid();
    NQEOverlayLayer* overlayLayer();
    NQEGpsView* gpsView();
    EAGLView* innerView() const { return innerView_.get(); }

    void startAnimation();
    void stopAnimation();
    // A redraw request: the next frames are drawn even when the engine had gone idle.
    void notifyDraw();
    // Answers whether the frame driver should keep going.
    bool drawGlFrame(int width, int height);
    // type 0 down, 1 move, 2 up; position in points.
    void onTouch(int type, int touchCount, int x, int y);
    bool isTouching();
    // How many fingers have come down on the map so far: a report the engine makes of a tap
    // after its wait can tell whether a finger came down since some moment.
    uint64_t touchesDown() const { return touchesDown_; }

    void setLayer(int layerId, bool visible);
    bool isLayerVisable(int layerId);
    void setTrafficStyle(int style);
    void setEcityInfo(const std::string* description);
    void dumpTo(const char* path);
    void setGestureHost(std::shared_ptr<ui::View> host);
    const std::shared_ptr<NQEGestureRecognizer>& gestureRecongizer() const {
        return gestureRecognizer_;
    }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    void fire();

    // Listener setters: the listeners are not owned.
    void setGestureListener(std::weak_ptr<NQEMapViewGestureListener> listener);
    std::shared_ptr<NQEMapViewGestureListener> gestureListener() const {
        return gestureListener_.lock();
    }
    void setViewportListener(std::weak_ptr<NQEMapViewportListener> listener);
    void setMapViewListener(std::weak_ptr<NQEMapViewListener> listener);

    // Gesture switches of the engine.
    void setEnableScroll(bool on);
    void setEnableZoom(bool on);
    void setEnableRotateZ(bool on);
    void setEnableRotateX(bool on);
    void setEnableZoomCenter(bool on);
    bool enableScroll();
    bool enableZoom();
    bool enableRotateZ();
    bool enableRotateX();
    bool enableZoomCenter();
    void setZoomCenter(ui::Point p);
    ui::Point zoomCenter();

    bool inited() const { return inited_; }
    // Whether a tap at this ground point hit the location marker and went to its listener.
    bool tapHitsLocationMarker(NQEMapPoint ground);

  protected:
    explicit NQEMapView(const ui::Rect& frame);

  private:
    void setupMapView();

    std::unique_ptr<mapengine::MapView> engine_;
    std::shared_ptr<EAGLView> innerView_;
    std::shared_ptr<NQEGestureRecognizer> gestureRecognizer_;
    std::shared_ptr<ui::View> gestureHost_;
    double scale_ = 1;
    uint64_t touchesDown_ = 0;
    bool inited_ = false;
    bool dirty_ = false;
    std::unique_ptr<NQEMapController> mapController_;
    std::unique_ptr<NQECamera> camera_;
    std::unique_ptr<NQEPyramid> pyramid_;
    std::shared_ptr<NQEOverlayLayer> overlayLayer_;
    std::unique_ptr<NQEGpsView> gpsView_;
    std::weak_ptr<NQEMapViewGestureListener> gestureListener_;
};
