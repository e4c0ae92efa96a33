#include "platform/ui/GLView.h"

#include <cmath>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gl/Context.h"
#include "platform/ns/Log.h"

namespace ui {

GLView::GLView(const Rect& frame) : View(frame) {}

GLView::~GLView() = default;

namespace {
int pixels(double points, double scale) {
    return std::max(1, int(std::lround(points * scale)));
}
}  // namespace

gl::Context* GLView::context() {
    if (!context_ && !failed_) {
        std::string error;
        const double s = contentScaleFactor();
        context_ =
            gl::Context::create(pixels(bounds().width, s), pixels(bounds().height, s), &error);
        if (!context_) {
            failed_ = true;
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
        if (context_->makeCurrent()) context_->resize(w, h);
    }
}

bool GLView::present() {
    if (!context_) return false;
    context_->present();
    gfx::Bitmap bitmap;
    if (!context_->readPixels(bitmap)) return false;
    frame_ = gfx::Image::fromBitmap(bitmap, contentScaleFactor());
    setNeedsDisplay();
    return frame_ != nullptr;
}

void GLView::draw(gfx::Context& ctx) {
    if (frame_) ctx.drawImage(frame_.get(), bounds());
}

}  // namespace ui
