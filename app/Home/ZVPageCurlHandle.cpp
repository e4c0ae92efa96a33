#include "app/Home/ZVPageCurlHandle.h"

#include <algorithm>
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
    setNeedsDisplay();
}

void ZVPageCurlHandle::release() {
    if (!dragging_) {
        if (onReleasedWithoutDrag) onReleasedWithoutDrag();
        return;
    }
    dragging_ = false;
    setNeedsDisplay();
    const double distance = std::hypot(last_.x - start_.x, last_.y - start_.y);
    const bool fellBack = distance < kSnapDistance;
    if (onCurlEnded) onCurlEnded(fellBack ? bottom_ : ui::Point{0, 0}, !fellBack);
}

void ZVPageCurlHandle::cancel() {
    touched_ = false;
    if (!dragging_) return;
    dragging_ = false;
    setNeedsDisplay();
    if (onCurlEnded) onCurlEnded(bottom_, false);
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

void ZVPageCurlHandle::touchesCancelled(const ui::Touches&) {
    cancel();
}

double ZVPageCurlHandle::curlProgress() const {
    if (!dragging_) return 0;
    const double distance = std::hypot(last_.x - start_.x, last_.y - start_.y);
    return std::min(distance / kSnapDistance, 1.0);
}

std::shared_ptr<gfx::Image> ZVPageCurlHandle::curlPicture() const {
    const double w = bounds().width, h = bounds().height;
    auto ctx = gfx::Context::imageContext({w, h}, false, ui::Screen::main().scale());
    if (!ctx) return nullptr;
    // The corner is folded back along the line from (w - f, h) to (w, h - f); a drag lifts
    // more of it. The flap is the corner mirrored over that line, its tip at (w - f, h - f).
    const double f = std::min(w, h) * (0.55 + 0.4 * curlProgress());
    const ui::Point foot{w - f, h}, side{w, h - f}, tip{w - f, h - f};
    const double bulge = f * 0.12;

    // The page beneath the flap is gone: what is left of the corner shows the map, darkened
    // near the fold where the lifted paper shades it.
    ctx->save();
    ctx->beginPath();
    ctx->moveTo(foot.x, foot.y);
    ctx->lineTo(w, h);
    ctx->lineTo(side.x, side.y);
    ctx->closePath();
    ctx->clip();
    ctx->drawLinearGradient({ui::Color::hex(0x000000, 0.35), ui::Color::hex(0x000000, 0.0)}, {0, 1},
                            {w - f / 2, h - f / 2}, {w, h});
    ctx->restore();

    // The back of the paper, curving away from the fold, with its own shadow.
    auto flap = [&] {
        ctx->beginPath();
        ctx->moveTo(foot.x, foot.y);
        ctx->curveTo(foot.x - bulge, foot.y - f * 0.45, tip.x + f * 0.1, tip.y + f * 0.25, tip.x,
                     tip.y);
        ctx->curveTo(tip.x + f * 0.25, tip.y + f * 0.1, side.x - f * 0.45, side.y - bulge, side.x,
                     side.y);
        ctx->closePath();
    };
    ctx->save();
    ctx->setShadow({-2, -2}, 4, ui::Color::hex(0x000000, 0.45));
    ctx->setFillColor(ui::Color::hex(0xE9E3D0));
    flap();
    ctx->fill();
    ctx->restore();
    ctx->save();
    flap();
    ctx->clip();
    ctx->drawLinearGradient(
        {ui::Color::hex(0xC9C1A8), ui::Color::hex(0xF7F4EA), ui::Color::hex(0xDDD5BE)},
        {0, 0.55, 1}, {w - f / 2, h - f / 2}, tip);
    ctx->restore();
    // The crease.
    ctx->setStrokeColor(ui::Color::hex(0x8C8470, 0.6));
    ctx->setLineWidth(0.75);
    ctx->beginPath();
    ctx->moveTo(foot.x, foot.y);
    ctx->lineTo(side.x, side.y);
    ctx->stroke();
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
