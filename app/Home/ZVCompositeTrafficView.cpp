#include "app/Home/ZVCompositeTrafficView.h"

#include <cmath>

#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace {
constexpr double kSlideSeconds = 0.25;
}

ZVCompositeTrafficView::ZVCompositeTrafficView() : ui::View(ui::Rect{0, 0, kWidth, kHeight}) {
    setBackgroundColor(ui::Color::hex(0xFFFFFF, 0.92));
    layer().setCornerRadius(6);
    label_ = std::make_shared<ui::Label>(ui::Rect{12, 4, kWidth - 24, kHeight - 8});
    label_->setFont(gfx::Font::system(14));
    label_->setTextColor(ui::Color::hex(0x363533));
    label_->setNumberOfLines(2);
    label_->setBackgroundColor(ui::Color::clear());
    addSubview(label_);
}

std::optional<TrafficSegments> ZVCompositeTrafficView::verifiedTrafficInfo(
    const TrafficSegments& segments) {
    for (const auto& s : segments)
        if (s && s->jamLevel != 0) return segments;
    return std::nullopt;
}

void ZVCompositeTrafficView::setRouteInfo(DriveNavigationInfoPtr route) {
    route_ = std::move(route);
    refresh();
}

void ZVCompositeTrafficView::setTrafficInfo(std::optional<TrafficSegments> traffic) {
    traffic_ = std::move(traffic);
    refresh();
}

void ZVCompositeTrafficView::setHintText(const std::optional<std::string>& hint) {
    hint_ = hint;
    refresh();
}

void ZVCompositeTrafficView::setMessage(const std::optional<std::string>& message) {
    message_ = message;
    if (message_) {
        route_.reset();
        traffic_.reset();
        hint_.reset();
    }
    refresh();
}

void ZVCompositeTrafficView::clearContents() {
    route_.reset();
    traffic_.reset();
    hint_.reset();
    message_.reset();
    refresh();
}

std::string ZVCompositeTrafficView::text() const {
    if (message_) return *message_;
    if (hint_) return *hint_;
    if (!route_) return {};
    const int minutes = int(std::lround(route_->time_ms / 60000.0));
    std::string text = "约" + std::to_string(std::max(minutes, 1)) + "分钟";
    if (traffic_) {
        int jammed = 0;
        for (const auto& s : *traffic_)
            if (s && s->jamLevel >= 3) ++jammed;
        text += jammed ? " 有拥堵" : " 畅通";
    }
    return text;
}

void ZVCompositeTrafficView::refresh() {
    label_->setText(text());
    setNeedsDisplay();
}

void ZVCompositeTrafficView::flyInWithCompletionBlock(std::function<void()> completion) {
    flying_ = true;
    std::weak_ptr<ui::View> weak = weak_from_this();
    ui::View::animate(
        kSlideSeconds, [] {},
        [this, weak, completion](bool) {
            if (!weak.lock()) return;
            flying_ = false;
            if (completion) completion();
        });
}

void ZVCompositeTrafficView::slide(bool out, bool animated, std::function<void()> completion) {
    out_ = out;
    // A card at rest is not seen at all: only its button shows.
    if (out) setHidden(false);
    std::weak_ptr<ui::View> weak = weak_from_this();
    auto done = [this, weak, completion] {
        if (!weak.lock()) return;
        if (!out_) setHidden(true);
        if (completion) completion();
    };
    ui::Rect f = frame();
    f.x = out ? trueOrigin_.x : trueOrigin_.x - kWidth;
    f.y = trueOrigin_.y;
    if (!animated) {
        setFrame(f);
        return done();
    }
    ui::View::animate(
        kSlideSeconds, [this, f] { setFrame(f); }, [done](bool) { done(); });
}

void ZVCompositeTrafficView::pulloutAnimated(bool animated, std::function<void()> completion) {
    slide(true, animated, std::move(completion));
}

void ZVCompositeTrafficView::pullinAnimated(bool animated, std::function<void()> completion) {
    slide(false, animated, std::move(completion));
}
