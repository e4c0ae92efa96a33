#include "platform/ui/GLView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gl/Context.h"
#include "platform/ns/Log.h"

namespace ui {

GLView::GLView(const Rect& frame) : View(frame) {}

GLView::~GLView() = default;

namespace {
// The frame shown and the one being read: drawing a frame copies it, so nothing else holds one
// for long, and a third buffer would be a frame's worth of memory kept for nothing.
constexpr size_t kPooledFrames = 2;

GLView::FailureReporter& failureReporter() {
    static GLView::FailureReporter report;
    return report;
}

int pixels(double points, double scale) {
    return std::max(1, int(std::lround(points * scale)));
}
}  // namespace

void GLView::setFailureReporter(FailureReporter report) {
    failureReporter() = std::move(report);
}

gl::Context* GLView::context() {
    if (!context_ && !failed_) {
        std::string error;
        const double s = contentScaleFactor();
        context_ =
            gl::Context::create(pixels(bounds().width, s), pixels(bounds().height, s), &error);
        if (!context_) {
            failed_ = true;
            if (const FailureReporter& report = failureReporter())
                report(error);
            else
                ns::Log::error("ui: no GL context for a GL view: " + error);
        }
    }
    return context_.get();
}

bool GLView::makeCurrent() {
    gl::Context* c = context();
    return c && c->makeCurrent();
}

void GLView::layoutSubviews() {
    if (!context_) return;
    const double s = contentScaleFactor();
    const int w = pixels(bounds().width, s), h = pixels(bounds().height, s);
    if (w != context_->width() || h != context_->height()) {
        // A resize loses the framebuffer's pixels.
        readBack();
        if (context_->makeCurrent()) context_->resize(w, h);
        wholeChanged_ = true;
    }
}

bool GLView::present() {
    if (!context_) return false;
    context_->present();
    pending_ = true;
    wholeChanged_ = true;
    setNeedsDisplay();
    return true;
}

bool GLView::present(const PixelRect& changed) {
    if (!context_) return false;
    context_->present();
    pending_ = true;
    if (changed.right <= changed.left || changed.top <= changed.bottom) return true;
    if (changed_.right <= changed_.left) {
        changed_ = changed;
    } else {
        changed_ = {std::min(changed_.left, changed.left),
                    std::min(changed_.bottom, changed.bottom),
                    std::max(changed_.right, changed.right), std::max(changed_.top, changed.top)};
    }
    // The frame is drawn stretched over the bounds, rows from the top: a pixel more each way
    // holds what a frame drawn off the window's pixel grid blends into its neighbours.
    const Rect b = bounds();
    const double sx = b.width / context_->width(), sy = b.height / context_->height();
    const int top = context_->height() - changed.top;
    setNeedsDisplayInRect({b.x + (changed.left - 1) * sx, b.y + (top - 1) * sy,
                           (changed.right - changed.left + 2) * sx,
                           (changed.top - changed.bottom + 2) * sy});
    return true;
}

const std::shared_ptr<gfx::Image>& GLView::lastFrame() const {
    readBack();
    return frame_;
}

std::shared_ptr<uint8_t> GLView::frameMemory(bool partial, bool& inPlace) const {
    // The last frame's memory is ours alone when only its image and the pool hold it.
    inPlace = false;
    for (const auto& b : buffers_) {
        if (partial && frame_ && frame_.use_count() == 1 && b.get() == frame_->data() &&
            b.use_count() == 2) {
            inPlace = true;
            return b;
        }
    }
    // Memory no earlier frame's image still holds: the window shows one frame while the next
    // is read, so buffers take turns instead of fresh memory being faulted in every frame.
    for (const auto& b : buffers_) {
        if (b.use_count() == 1) return b;
    }
    std::shared_ptr<uint8_t> fresh(new (std::nothrow) uint8_t[bufferSize_],
                                   std::default_delete<uint8_t[]>());
    if (fresh && buffers_.size() < kPooledFrames) buffers_.push_back(fresh);
    return fresh;
}

void GLView::readBack() const {
    if (!pending_ || !context_) return;
    pending_ = false;
    const int w = context_->width(), h = context_->height();
    const size_t size = size_t(w) * size_t(h) * 4;
    if (size != bufferSize_ || !frame_ || frame_->pixelWidth() != w || frame_->pixelHeight() != h) {
        if (size != bufferSize_) buffers_.clear();
        bufferSize_ = size;
        wholeChanged_ = true;
    }
    const bool whole = std::exchange(wholeChanged_, false);
    const PixelRect changed = std::exchange(changed_, {});
    if (!whole && changed.right <= changed.left) return;  // frames that changed nothing
    bool inPlace = false;
    std::shared_ptr<uint8_t> pixels = frameMemory(!whole, inPlace);
    gl::Context::CurrentGuard current(*context_);
    bool read = pixels && current.ok();
    if (!read) {
        wholeChanged_ = true;  // what changed is read with the next frame
        return;
    }
    if (whole) {
        read = context_->readImagePixels(pixels.get());
    } else {
        // A frame another holder keeps is copied, not read again: only the change comes from GL.
        if (!inPlace) std::memcpy(pixels.get(), frame_->data(), size);
        read = context_->readImagePixels(pixels.get(), changed.left, changed.bottom, changed.right,
                                         changed.top);
    }
    if (!read) {
        wholeChanged_ = true;
        return;
    }
    frame_ = std::make_shared<gfx::Image>(std::shared_ptr<const uint8_t>(std::move(pixels)), w, h,
                                          contentScaleFactor());
}

void GLView::draw(gfx::Context& ctx) {
    if (const auto& frame = lastFrame()) ctx.drawImage(frame.get(), bounds());
}

}  // namespace ui
