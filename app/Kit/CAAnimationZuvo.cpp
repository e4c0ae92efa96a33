#include "app/Kit/CAAnimationZuvo.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace {

using Scale = std::pair<double, double>;

struct Frames {
    double duration;
    std::vector<Scale> scales;
    std::vector<double> times;
    std::optional<ui::TimingFunction> timing;  // none: the default, linear pacing
    bool fillForwards;
    bool stays;
};

std::shared_ptr<ui::KeyframeAnimation> scaling(const Frames& f) {
    auto a = ui::KeyframeAnimation::make("transform");
    a->duration = f.duration;
    for (const auto& [x, y] : f.scales) a->keyValues.emplace_back(ui::Transform3D::scale(x, y, 1));
    a->keyTimes = f.times;
    if (f.timing) a->timing = *f.timing;
    a->fillMode = f.fillForwards ? ui::FillMode::kForwards : ui::FillMode::kRemoved;
    a->removedOnCompletion = !f.stays;
    return a;
}

const auto kLinear = ui::TimingFunction::linear();

Frames viewPopUp() {
    return {0.48,
            {{0.1, 0.1}, {1, 1}, {1.08, 1.12}, {1.06, 1.1}, {1, 1}},
            {0, 0.5, 0.65, 0.8, 1},
            std::nullopt,
            false,
            false};
}

Frames viewPopDown(double duration) {
    return {duration,
            {{1, 1}, {1.01, 1.01}, {1.08, 1.1}, {1.08, 1.1}, {0.01, 0.01}},
            {0, 0.15, 0.45, 0.55, 1},
            std::nullopt,
            false,
            false};
}

// Moves the pivot without moving the layer on screen. A pivot that cannot be worked out (a
// view without width or height) leaves the layer as it is, rather than poisoning it.
void rebase(ui::View* view, ui::Point anchor) {
    if (!view || !std::isfinite(anchor.x) || !std::isfinite(anchor.y)) return;
    ui::Layer& layer = view->layer();
    const ui::Point old = layer.anchorPoint();
    const ui::Rect b = layer.bounds();
    const ui::Point p = layer.position();
    layer.setAnchorPoint(anchor);
    layer.setPosition({p.x + b.width * (anchor.x - old.x), p.y + b.height * (anchor.y - old.y)});
}

ui::Point anchorFor(ui::View* view, ui::Point origin) {
    if (!view) return {NAN, NAN};
    const ui::Rect f = view->frame();
    return {(origin.x - f.x) / f.width, (origin.y - f.y) / f.height};
}

ui::Point centreOf(ui::View* view) {
    return view ? view->center() : ui::Point{};
}

std::shared_ptr<ui::AnimationGroup> group(double duration,
                                          std::vector<std::shared_ptr<ui::Animation>> members) {
    auto g = ui::AnimationGroup::make();
    g->duration = duration;
    g->animations = std::move(members);
    g->timing = kLinear;
    g->fillMode = ui::FillMode::kForwards;
    g->removedOnCompletion = false;
    return g;
}

std::shared_ptr<ui::KeyframeAnimation> member(std::shared_ptr<ui::KeyframeAnimation> a) {
    // Group members set only their duration, values and key times.
    a->timing = kLinear;
    a->fillMode = ui::FillMode::kRemoved;
    a->removedOnCompletion = true;
    return a;
}

std::shared_ptr<ui::KeyframeAnimation> positions(double duration, std::vector<ui::Point> points) {
    auto a = ui::KeyframeAnimation::make("position");
    a->duration = duration;
    for (auto p : points) a->keyValues.emplace_back(p);
    a->keyTimes = {0, 0.55, 1};
    return a;
}

std::shared_ptr<ui::AnimationGroup> popDownToward(ui::View* view, ui::Point target) {
    const ui::Point c = centreOf(view);
    return group(0.44, {member(scaling(viewPopDown(0.44))), positions(0.44, {c, c, target})});
}

}  // namespace

std::shared_ptr<ui::KeyframeAnimation> CAAnimationZuvo::ZUVOAlertAnimation() {
    return scaling({0.5,
                    {{0.1, 0.1}, {1.1, 1.1}, {0.9, 0.9}, {1, 1}},
                    {0, 0.4, 0.7, 1},
                    kLinear,
                    true,
                    false});
}

std::shared_ptr<ui::KeyframeAnimation> CAAnimationZuvo::ZuvoPopupAnimation() {
    return scaling({0.3, {{0.5, 0.5}, {1, 1}}, {0, 1}, ui::TimingFunction::easeOut(), true, false});
}

std::shared_ptr<ui::KeyframeAnimation> CAAnimationZuvo::ZuvoPopDownAnimation() {
    return scaling(
        {0.3, {{1, 1}, {0.1, 0.1}}, {0, 1}, ui::TimingFunction::easeInEaseOut(), true, true});
}

std::shared_ptr<ui::KeyframeAnimation> CAAnimationZuvo::ZuvoChargePopUpAnimation() {
    return scaling({0.35,
                    {{0.4, 0.4}, {1, 1}, {1.1, 1.1}, {1.08, 1.08}, {1, 1}},
                    {0, 0.5, 0.65, 0.8, 1},
                    std::nullopt,
                    false,
                    false});
}

std::shared_ptr<ui::KeyframeAnimation> CAAnimationZuvo::ZuvoChargePopDownAnimation() {
    return scaling({0.5,
                    {{1, 1}, {1.01, 1.01}, {1.08, 1.1}, {1.08, 1.1}, {0.01, 0.01}},
                    {0, 0.15, 0.45, 0.55, 1},
                    kLinear,
                    true,
                    true});
}

std::shared_ptr<ui::KeyframeAnimation> CAAnimationZuvo::calloutPopUpAnimation() {
    return scaling({0.35,
                    {{0.1, 0.1}, {1, 1}, {1.1, 1.1}, {1.08, 1.08}, {1, 1}},
                    {0, 0.5, 0.65, 0.8, 1},
                    std::nullopt,
                    true,
                    true});
}

std::shared_ptr<ui::KeyframeAnimation> CAAnimationZuvo::calloutPopDownAnimation() {
    return scaling({0.35,
                    {{1, 1}, {1.01, 1.01}, {1.08, 1.08}, {1.08, 1.08}, {0.01, 0.01}},
                    {0, 0.15, 0.45, 0.55, 1},
                    std::nullopt,
                    true,
                    true});
}

std::shared_ptr<ui::KeyframeAnimation> CAAnimationZuvo::popUpAnimationWithView(ui::View* view,
                                                                               ui::Point origin) {
    rebase(view, anchorFor(view, origin));
    return scaling(viewPopUp());
}

std::shared_ptr<ui::AnimationGroup> CAAnimationZuvo::popDownAnimationWithView(ui::View* view,
                                                                              ui::Point origin) {
    rebase(view, anchorFor(view, origin));
    return popDownToward(view, origin);
}

std::shared_ptr<ui::AnimationGroup> CAAnimationZuvo::popUpAnimationWithView(ui::View* view) {
    rebase(view, {0, 0.8});
    auto fly = ui::KeyframeAnimation::make("position");
    fly->duration = 0.24;
    fly->path = {{60, 236}, centreOf(view)};
    return group(0.48, {member(scaling(viewPopUp())), member(fly)});
}

std::shared_ptr<ui::AnimationGroup> CAAnimationZuvo::popDownAnimationWithView(ui::View* view) {
    rebase(view, {0, 0.8});
    return popDownToward(view, {54, 236});
}
