#include "mapsdk/engine/EAGLView.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdio>

#include "mapengine/map/view/MapView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/gl/Context.h"
#include "platform/gl/DisplayLink.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"

EAGLView::EAGLView(const ui::Rect& frame) : ui::GLView(frame) {
    setOpaque(true);
    framebufferStatus = [this]() -> unsigned {
        gl::Context* c = context();
        return c ? c->framebufferStatus() : 0;
    };
    auto& center = ns::NotificationCenter::defaultCenter();
    resignToken_ = center.addObserver(ns::notify::kWillResignActive, nullptr,
                                      [this](const ns::Notification&) { appWillResignActive(); });
    activeToken_ = center.addObserver(ns::notify::kDidBecomeActive, nullptr,
                                      [this](const ns::Notification&) { appDidBecomeActive(); });
}

EAGLView::~EAGLView() {
    stopAnimation();
    if (displayLink_) displayLink_->invalidate();
    if (stepper_ != 0) ns::RunLoop::main().removeStepper(stepper_);
    auto& center = ns::NotificationCenter::defaultCenter();
    center.remove(resignToken_);
    center.remove(activeToken_);
}

void EAGLView::startAnimation() {
    if (animating_ || !active_ || window() == nullptr) return;
    if (displayLink_) {
        displayLink_->setPaused(false);
    } else {
        displayLink_ = std::make_shared<gl::DisplayLink>(
            [this]() {
                drawView();
                return animating_;
            },
            animationFrameInterval_);
        std::weak_ptr<gl::DisplayLink> link = displayLink_;
        displayLink_->setWakeHandler([] { ns::RunLoop::main().wake(); });
        stepper_ = ns::RunLoop::main().addStepper([link](double now) {
            auto l = link.lock();
            if (!l || !l->valid() || l->paused()) return ns::kForever;
            l->tickAt(now);
            return l->paused() ? ns::kForever : l->nextDueSeconds();
        });
    }
    animating_ = true;
    ns::RunLoop::main().wake();
}

void EAGLView::stopAnimation() {
    if (!animating_) return;
    if (displayLink_) displayLink_->setPaused(true);
    animating_ = false;
}

void EAGLView::setAnimationFrameInterval(int frames) {
    if (frames < 1) return;
    animationFrameInterval_ = frames;
    if (displayLink_) displayLink_->setFrameInterval(frames);
    if (animating_) {
        stopAnimation();
        startAnimation();
    }
}

bool EAGLView::createFramebufferIfMissing() {
    if (framebufferReady_) return true;
    if (context() == nullptr) return false;
    const unsigned status = framebufferStatus();
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
        char line[120];
        std::snprintf(line, sizeof line,
                      "failed to make complete framebuffer object %x with statuscode %d hex %X",
                      status, int(status), status);
        ns::Log::error(line);
        return false;
    }
    framebufferReady_ = true;
    return true;
}

void EAGLView::destroyFramebuffer() {
    framebufferReady_ = false;
}

void EAGLView::drawView() {
    if (!makeCurrent()) return;
    layoutSubviews();
    // Drawing into an incomplete framebuffer gives undefined pixels: the frame is skipped and
    // the check runs again on the next one.
    if (!createFramebufferIfMissing()) {
        ++framesSkipped_;
        return;
    }
    auto host = mapView_.lock();
    if (!host) {
        present();
        ++framesDrawn_;
        return;
    }
    const ui::Rect b = bounds();
    host->drawGlFrame(int(b.width), int(b.height));
    // A frame in which only the marker changed changes the window only there.
    const auto& drawn = host->rizozuVovView()->lastDrawnRect();
    present({drawn.left, drawn.bottom, drawn.right, drawn.top});
    ++framesDrawn_;
}

void EAGLView::resizeNative(ui::Size size) {
    auto host = mapView_.lock();
    if (!host || !host->innerView()) return;
    // The context is made at the first frame: a size alone needs no GL.
    if (hasContext()) makeCurrent();
    destroyFramebuffer();
    mapengine::Camera* camera = host->rizozuVovView()->getCamera();
    const int before = camera->getWidthByPixel();
    const double s = host->scale();
    host->rizozuVovView()->setSize(int(size.width * s), int(size.height * s));
    char line[120];
    std::snprintf(line, sizeof line, "NQEMapView resize %f,%f,%f from %d", size.width, size.height,
                  s, before);
    ns::Log::debug(line);
}

void EAGLView::setFrame(const ui::Rect& frame) {
    ui::GLView::setFrame(frame);
    resizeNative(frame.size());
}

void EAGLView::setBounds(const ui::Rect& b) {
    ui::GLView::setBounds(b);
    resizeNative(b.size());
}

void EAGLView::checkGLError(bool verbose) {
    const GLenum e = glGetError();
    switch (e) {
        case GL_NO_ERROR:
            if (verbose) ns::Log::info("No GL Error");
            return;
        case GL_INVALID_ENUM:
            ns::Log::error("GL Error: Enum argument is out of range");
            return;
        case GL_INVALID_VALUE:
            ns::Log::error("GL Error: Numeric value is out of range");
            return;
        case GL_INVALID_OPERATION:
            ns::Log::error("GL Error: Operation illegal in current state");
            return;
        case GL_STACK_OVERFLOW:
            ns::Log::error("GL Error: Command would cause a stack overflow");
            return;
        case GL_STACK_UNDERFLOW:
            ns::Log::error("GL Error: Command would cause a stack underflow");
            return;
        case GL_OUT_OF_MEMORY:
            ns::Log::error("GL Error: Not enough memory to execute command");
            return;
        default: {
            char line[64];
            std::snprintf(line, sizeof line, "Unknown GL Error : %d hex:%x", int(e), unsigned(e));
            ns::Log::error(line);
        }
    }
}

void EAGLView::didMoveToWindow() {
    ui::GLView::didMoveToWindow();
    // A map whose screen went under another (or away) shows nowhere: the location marker's
    // blink and each fix drew a frame a second that no one saw. Back in a window, the first
    // frame shows the map as it stands by then.
    if (window() == nullptr)
        stopAnimation();
    else
        startAnimation();
}

void EAGLView::appDidBecomeActive() {
    active_ = true;
    startAnimation();
}

void EAGLView::appWillResignActive() {
    active_ = false;
    stopAnimation();
}
