#include "app/Home/ZVFlyingLabel.h"

#include <algorithm>

#include "app/Home/ZVVariableTextLabel.h"
#include "platform/ui/Layer.h"

ZVFlyingLabel::ZVFlyingLabel(const ui::Rect& frame, std::vector<std::string> fragments)
    : ui::Label(frame), fragments_(std::move(fragments)) {}

void ZVFlyingLabel::startFlyInWithCompletionBlock(std::function<void()> completion) {
    if (fragments_.empty()) return;
    stopFlyIn();
    isFlying_ = true;
    completion_ = std::move(completion);
    if (duration_ < 0.0001) duration_ = 3;
    finished_ = 0;
    double x = 0;
    for (size_t i = 0; i < fragments_.size(); ++i) {
        auto label = std::make_shared<ZVVariableTextLabel>(fragments_[i]);
        label->setFont(font());
        if (smallFont_) label->setSmallFont(*smallFont_);
        label->setTextColor(textColor());
        // The colon's glyph stands wide: pull it and the digit after it a little to the left.
        if (fragments_[i] == ":")
            label->setFixOriginX(-0.5);
        else if (i > 0 && fragments_[i - 1] == ":")
            label->setFixOriginX(-0.25);
        label->setBackgroundColor(ui::Color::clear());
        label->setOpaque(false);
        label->sizeToFit();
        ui::Rect f = label->frame();
        f.x = x;
        f.y = 0;
        label->setFrame(f);
        x += f.width;
        addSubview(label);
    }
    auto self = std::dynamic_pointer_cast<ui::AnimationDelegate>(shared_from_this());
    const auto subs = subviews();
    for (size_t i = 0; i < subs.size(); ++i) {
        auto a = flyinAnimationForViewAtIndex(i);
        a->delegate = self;
        subs[i]->layer().add(a, "pullin");
    }
}

double ZVFlyingLabel::moveDistanceForViewAtIndex(size_t index) const {
    const size_t n = fragments_.size();
    if (index >= n) return 0;
    const double k = double(n - 1 - index);
    return bounds().width + 5 * k * (k + 1) / 2;
}

std::shared_ptr<ui::AnimationGroup> ZVFlyingLabel::flyinAnimationForViewAtIndex(
    size_t index) const {
    const double d = duration_, t = d + 0.3;
    double c = moveDistanceForViewAtIndex(index);
    if (index + 1 == fragments_.size()) c -= 3;
    const auto subs = subviews();
    const double x = index < subs.size() ? subs[index]->frame().x : 0;
    // The moment the fragment crosses the left edge; a fragment that does not move is in.
    const double s = c > 0 ? std::clamp(d * (c - x) / c, 0.0, d) : 0;

    auto move = ui::KeyframeAnimation::make("transform");
    move->keyValues = {ui::Transform3D::translation(-c, 0, 0), ui::Transform3D::identity(),
                       ui::Transform3D::identity()};
    move->keyTimes = {0, d / t, 1};
    move->duration = t;
    auto fade = ui::KeyframeAnimation::make("opacity");
    fade->keyValues = {0.1, 0.1, 1.0, 1.0};
    fade->keyTimes = {0, s / t, (s + 0.3) / t, 1};
    fade->duration = t;
    auto group = ui::AnimationGroup::make();
    group->animations = {move, fade};
    group->duration = t;
    group->timing = ui::TimingFunction::easeOut();
    group->fillMode = ui::FillMode::kForwards;
    group->removedOnCompletion = false;
    return group;
}

void ZVFlyingLabel::animationDidStop(ui::Animation&, bool finished) {
    if (!finished || !isFlying_) return;
    if (++finished_ != subviews().size()) return;
    // Runs once: a later stop cannot reach this count again.
    auto completion = completion_;
    if (completion) completion();
}

void ZVFlyingLabel::stopFlyIn() {
    const auto subs = subviews();
    for (const auto& v : subs) {
        v->layer().removeAll();
        v->removeFromSuperview();
    }
    isFlying_ = false;
}
