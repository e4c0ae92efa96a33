#include "app/Home/ZVPageCurlHandle.h"

#include <cmath>

#include "platform/gfx/Context.h"
#include "platform/ui/Touch.h"

ZVPageCurlHandle::ZVPageCurlHandle(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    bottom_ = {frame.maxX(), frame.maxY()};
}

void ZVPageCurlHandle::dragBy(ui::Point from, ui::Point to) {
    if (!dragging_) {
        dragging_ = true;
        start_ = from;
        if (onDragBegan) onDragBegan();
    }
    last_ = to;
}

void ZVPageCurlHandle::release() {
    if (!dragging_) {
        if (onReleasedWithoutDrag) onReleasedWithoutDrag();
        return;
    }
    dragging_ = false;
    const double distance = std::hypot(last_.x - start_.x, last_.y - start_.y);
    const bool fellBack = distance < kSnapDistance;
    if (onCurlEnded) onCurlEnded(fellBack ? bottom_ : ui::Point{0, 0}, !fellBack);
}

void ZVPageCurlHandle::touchesBegan(const ui::Touches& touches) {
    touched_ = !touches.empty();
    if (touched_) start_ = last_ = touches.front()->locationIn(superview());
}

void ZVPageCurlHandle::touchesMoved(const ui::Touches& touches) {
    if (!touched_ || touches.empty()) return;
    dragBy(start_, touches.front()->locationIn(superview()));
}

void ZVPageCurlHandle::touchesEnded(const ui::Touches&) {
    if (!touched_) return;
    touched_ = false;
    release();
}

void ZVPageCurlHandle::draw(gfx::Context& ctx) {
    // The folded corner: the back of the page over a shadowed triangle.
    const double w = bounds().width, h = bounds().height;
    ctx.setFillColor(ui::Color::hex(0x000000, 0.25));
    ctx.beginPath();
    ctx.moveTo(w, h * 0.35);
    ctx.lineTo(w, h);
    ctx.lineTo(w * 0.35, h);
    ctx.closePath();
    ctx.fill();
    ctx.setFillColor(ui::Color::hex(0xF4F1E6));
    ctx.beginPath();
    ctx.moveTo(w, h * 0.4);
    ctx.lineTo(w * 0.4, h);
    ctx.lineTo(w * 0.55, h * 0.55);
    ctx.closePath();
    ctx.fill();
}
