#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/GLView.h"

namespace gl {
class DisplayLink;
}

class NQEMapView;

// The GL surface of a map host. Its frame driver ticks on the main run loop while animating
// and is paused as soon as a frame ends with nothing left to draw; the host's notifyDraw
// resumes it. Stops while the application is inactive and while the view is in no window.
class EAGLView : public ui::GLView {
  public:
    explicit EAGLView(const ui::Rect& frame);
    ~EAGLView() override;

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }
    int animationFrameInterval() const { return animationFrameInterval_; }
    // Values below 1 are ignored; a running driver takes the new interval at once.
    void setAnimationFrameInterval(int frames);

    // One frame: the host draws into the view's framebuffer, which is then shown. A frame whose
    // framebuffer is not complete is skipped, so nothing half-drawn reaches the screen.
    void drawView();
    bool createFramebufferIfMissing();
    void destroyFramebuffer();
    void resizeNative(ui::Size points);
    void checkGLError(bool verbose);

    std::weak_ptr<NQEMapView> mapView() const { return mapView_; }
    void setMapView(std::weak_ptr<NQEMapView> host) { mapView_ = std::move(host); }
    void appDidBecomeActive();
    void appWillResignActive();

    void didMoveToWindow() override;
    void setFrame(const ui::Rect& frame) override;
    void setBounds(const ui::Rect& bounds) override;

    // Frames drawn and frames skipped for an incomplete framebuffer.
    uint64_t framesDrawn() const { return framesDrawn_; }
    uint64_t framesSkipped() const { return framesSkipped_; }
    // The completeness check; tests put an incomplete answer in its place.
    std::function<unsigned()> framebufferStatus;

  private:
    bool active_ = true;
    bool animating_ = false;
    int animationFrameInterval_ = 1;
    bool framebufferReady_ = false;
    std::shared_ptr<gl::DisplayLink> displayLink_;
    uint64_t stepper_ = 0;
    uint64_t resignToken_ = 0, activeToken_ = 0;
    uint64_t framesDrawn_ = 0, framesSkipped_ = 0;
    std::weak_ptr<NQEMapView> mapView_;
};
