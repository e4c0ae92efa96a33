#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/RunLoop.h"

namespace ui {

namespace {
constexpr double kDefaultFrameSeconds = 1.0 / 30;
}

Rect contentRect(ContentMode mode, Size size, const Rect& b) {
    const double w = size.width, h = size.height;
    if (w <= 0 || h <= 0) return b;
    switch (mode) {
        case ContentMode::kScaleToFill:
        case ContentMode::kRedraw:
            return b;
        case ContentMode::kScaleAspectFit:
        case ContentMode::kScaleAspectFill: {
            const double sx = b.width / w, sy = b.height / h;
            const double s =
                mode == ContentMode::kScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            return {b.midX() - w * s / 2, b.midY() - h * s / 2, w * s, h * s};
        }
        case ContentMode::kCenter:
            return {b.midX() - w / 2, b.midY() - h / 2, w, h};
        case ContentMode::kTop:
            return {b.midX() - w / 2, b.y, w, h};
        case ContentMode::kBottom:
            return {b.midX() - w / 2, b.maxY() - h, w, h};
        case ContentMode::kLeft:
            return {b.x, b.midY() - h / 2, w, h};
        case ContentMode::kRight:
            return {b.maxX() - w, b.midY() - h / 2, w, h};
        case ContentMode::kTopLeft:
            return {b.x, b.y, w, h};
        case ContentMode::kTopRight:
            return {b.maxX() - w, b.y, w, h};
        case ContentMode::kBottomLeft:
            return {b.x, b.maxY() - h, w, h};
        case ContentMode::kBottomRight:
            return {b.maxX() - w, b.maxY() - h, w, h};
    }
    return b;
}

ImageView::ImageView() : ImageView(Rect{}) {}

ImageView::ImageView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

ImageView::ImageView(std::shared_ptr<gfx::Image> image) : ImageView(Rect{}) {
    if (image) setFrame({0, 0, image->size().width, image->size().height});
    image_ = std::move(image);
}

ImageView::~ImageView() {
    if (timer_) ns::RunLoop::main().cancel(timer_);
}

void ImageView::setImage(std::shared_ptr<gfx::Image> image) {
    image_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(std::shared_ptr<gfx::Image> image) {
    highlightedImage_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool on) {
    highlighted_ = on;
    setNeedsDisplay();
}

double ImageView::frameSeconds() const {
    if (animationImages.empty() || animationDuration <= 0) return kDefaultFrameSeconds;
    return animationDuration / double(animationImages.size());
}

void ImageView::startAnimating() {
    if (animationImages.empty() || isAnimating()) return;
    animating_ = true;
    frame_ = 0;
    passes_ = 0;
    setNeedsDisplay();
    timer_ = ns::RunLoop::main().schedule(
        frameSeconds(), [this] { step(); }, this);
}

void ImageView::stopAnimating() {
    if (timer_) ns::RunLoop::main().cancel(timer_);
    timer_ = 0;
    animating_ = false;
    setNeedsDisplay();
}

void ImageView::step() {
    timer_ = 0;
    if (++frame_ >= int(animationImages.size())) {
        frame_ = 0;
        if (animationRepeatCount > 0 && ++passes_ >= animationRepeatCount) {
            stopAnimating();
            return;
        }
    }
    setNeedsDisplay();
    timer_ = ns::RunLoop::main().schedule(
        frameSeconds(), [this] { step(); }, this);
}

const gfx::Image* ImageView::shown() const {
    if (animating_ && frame_ < int(animationImages.size())) return animationImages[frame_].get();
    if (highlighted_ && highlightedImage_) return highlightedImage_.get();
    return image_.get();
}

Size ImageView::sizeThatFits(Size) const {
    const gfx::Image* img = shown();
    return img ? img->size() : Size{};
}

void ImageView::draw(gfx::Context& ctx) {
    const gfx::Image* img = shown();
    if (!img) return;
    ctx.drawImage(img, contentRect(contentMode(), img->size(), bounds()));
}

}  // namespace ui
