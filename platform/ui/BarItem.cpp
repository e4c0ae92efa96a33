#include "platform/ui/BarItem.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Context.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"

namespace ui {

namespace {
constexpr const char* kSpinKey = "spin";
constexpr double kTurnSeconds = 1;
constexpr int kSpokes = 12;
constexpr double kItemButtonHeight = 30;
}  // namespace

std::shared_ptr<View> barItemView(const std::shared_ptr<BarButtonItem>& item) {
    if (!item) return nullptr;
    if (item->customView) return item->customView;
    auto b = Button::make();
    b->setTitle(item->title, control::kNormal);
    b->setImage(item->image, control::kNormal);
    b->setEnabled(item->enabled);
    b->setTag(item->tag);
    std::weak_ptr<BarButtonItem> weak = item;
    b->addTarget(control::kTouchUpInside, [weak](Control&) {
        if (auto i = weak.lock(); i && i->action) i->action();
    });
    const Size s = b->sizeThatFits({});
    b->setFrame({0, 0, s.width + 12, kItemButtonHeight});
    return b;
}

ActivityIndicatorView::ActivityIndicatorView(Style style)
    : View(style == Style::kWhiteLarge ? Rect{0, 0, 37, 37} : Rect{0, 0, 20, 20}),
      style_(style),
      color_(style == Style::kGray ? Color::white(0.5) : Color::white(1)) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    setHidden(true);
}

void ActivityIndicatorView::startAnimating() {
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    turnWhereShown();
}

void ActivityIndicatorView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    layer().remove(kSpinKey);
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::didMoveToWindow() {
    View::didMoveToWindow();
    turnWhereShown();
}

// A turn is one more running animation, and those keep the window drawing frames: off every
// window nobody sees it, so it waits there, still animating, until it is shown again.
void ActivityIndicatorView::turnWhereShown() {
    const bool turning = layer().animation(kSpinKey) != nullptr;
    if (!animating_ || !window()) {
        if (turning) layer().remove(kSpinKey);
        return;
    }
    if (turning) return;
    auto spin = BasicAnimation::make("transform.rotation.z");
    spin->from = 0.0;
    spin->to = 2 * M_PI;
    spin->duration = kTurnSeconds;
    spin->repeatCount = -1;
    layer().add(spin, kSpinKey);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    setHidden(hides && !animating_);
}

void ActivityIndicatorView::draw(gfx::Context& ctx) {
    const Rect b = bounds();
    const double r = std::min(b.width, b.height) / 2;
    ctx.setLineWidth(r / 4);
    ctx.setLineCap(gfx::LineCap::kRound);
    for (int i = 0; i < kSpokes; ++i) {
        const double a = 2 * M_PI * i / kSpokes;
        ctx.setStrokeColor(color_.withAlpha(color_.a * (0.25 + 0.75 * i / kSpokes)));
        ctx.beginPath();
        ctx.moveTo(b.midX() + std::cos(a) * r * 0.5, b.midY() + std::sin(a) * r * 0.5);
        ctx.lineTo(b.midX() + std::cos(a) * r * 0.9, b.midY() + std::sin(a) * r * 0.9);
        ctx.stroke();
    }
}

void drawBarBackground(gfx::Context& ctx, const Rect& bounds, const gfx::Image* picture,
                       const Color& tint) {
    if (picture) {
        ctx.drawImage(picture, bounds);
        return;
    }
    const Color top{std::min(1.0, tint.r + 0.2), std::min(1.0, tint.g + 0.2),
                    std::min(1.0, tint.b + 0.2), tint.a};
    ctx.save();
    ctx.clipToRect(bounds);
    ctx.drawLinearGradient({top, tint}, {0, 1}, {0, bounds.y}, {0, bounds.maxY()});
    ctx.restore();
}

}  // namespace ui
