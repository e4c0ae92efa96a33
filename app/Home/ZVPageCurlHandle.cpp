#include "app/Home/ZVPageCurlHandle.h"

#include <cmath>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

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

std::shared_ptr<gfx::Image> ZVPageCurlHandle::curlPicture() const {
    const double w = bounds().width, h = bounds().height;
    auto ctx = gfx::Context::imageContext({w, h}, false, ui::Screen::main().scale());
    if (!ctx) return nullptr;
    // The shadow the lifted corner casts on the map beneath.
    ctx->setFillColor(ui::Color::hex(0x000000, 0.25));
    ctx->beginPath();
    ctx->moveTo(w, h * 0.35);
    ctx->lineTo(w, h);
    ctx->lineTo(w * 0.35, h);
    ctx->closePath();
    ctx->fill();
    // The back of the page, curving away from the fold.
    ctx->setFillColor(ui::Color::hex(0xF4F1E6));
    ctx->beginPath();
    ctx->moveTo(w, h * 0.4);
    ctx->lineTo(w * 0.4, h);
    ctx->lineTo(w * 0.55, h * 0.55);
    ctx->closePath();
    ctx->fill();
    return ctx->image();
}

void ZVPageCurlHandle::draw(gfx::Context& ctx) {
    auto picture = curlPicture();
    if (!picture) {
        // Told from the loop, not from inside the drawing, so that the owner may replace us.
        std::weak_ptr<ui::View> weak = weak_from_this();
        ns::RunLoop::main().post([weak] {
            if (auto self = weak.lock())
                ns::NotificationCenter::defaultCenter().post(kZVPageCurlDrawErrorNotification,
                                                             self.get());
        });
        return;
    }
    ctx.drawImage(picture.get(), bounds());
}
