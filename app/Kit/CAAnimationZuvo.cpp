#include "app/Kit/CAAnimationZuvo.h"

#include <initializer_list>
#include <string>

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace {

using ui::AnimValue;
using ui::FillMode;
using ui::KeyframeAnimation;
using ui::Point;
using ui::TimingFunction;
using ui::Transform3D;

// Where the lower-left panels fly in from and back to, in their superview; the two differ.
constexpr Point kFlyInFrom{60, 236};
constexpr Point kFlyOutTo{54, 236};
constexpr Point kLowerLeftAnchor{0, 0.8};

AnimValue S(double a) {
    return Transform3D::scale(a, a, 1);
}
AnimValue S(double a, double b) {
    return Transform3D::scale(a, b, 1);
}

std::shared_ptr<KeyframeAnimation> scaleFrames(double duration,
                                               std::initializer_list<AnimValue> values,
                                               std::initializer_list<double> keyTimes) {
    auto a = KeyframeAnimation::make("transform");
    a->duration = duration;
    a->keyValues = values;
    a->keyTimes = keyTimes;
    return a;
}

// Keeps the final frame on the layer until the caller removes the animation.
void stays(ui::Animation& a) {
    a.fillMode = FillMode::kForwards;
    a.removedOnCompletion = false;
}

// The overshooting grow of panels that open from a point.
std::shared_ptr<KeyframeAnimation> viewPopUpFrames() {
    return scaleFrames(0.48, {S(0.1), S(1), S(1.08, 1.12), S(1.06, 1.1), S(1)},
                       {0, 0.5, 0.65, 0.8, 1});
}

std::shared_ptr<KeyframeAnimation> viewPopDownFrames() {
    return scaleFrames(0.44, {S(1), S(1.01), S(1.08, 1.1), S(1.08, 1.1), S(0.01)},
                       {0, 0.15, 0.45, 0.55, 1});
}

// Moves the layer's pivot without moving the layer on screen.
void rebaseAnchor(ui::View* view, Point anchor) {
    if (!view) return;
    ui::Layer& layer = view->layer();
    const Point old = layer.anchorPoint();
    const Point position = layer.position();
    const ui::Rect bounds = layer.bounds();
    layer.setAnchorPoint(anchor);
    layer.setPosition({position.x + bounds.width * (anchor.x - old.x),
                       position.y + bounds.height * (anchor.y - old.y)});
}

// The origin point as a fraction of the view's frame.
Point anchorAt(ui::View* view, Point origin) {
    const ui::Rect frame = view ? view->frame() : ui::Rect{};
    return {(origin.x - frame.x) / frame.width, (origin.y - frame.y) / frame.height};
}

Point centreOf(ui::View* view) {
    return view ? view->center() : Point{};
}

std::shared_ptr<ui::AnimationGroup> group(double duration,
                                          std::shared_ptr<KeyframeAnimation> transform,
                                          std::shared_ptr<KeyframeAnimation> position) {
    auto g = ui::AnimationGroup::make();
    g->duration = duration;
    g->timing = TimingFunction::linear();
    stays(*g);
    g->animations = {std::move(transform), std::move(position)};
    return g;
}

std::shared_ptr<ui::AnimationGroup> popDownTo(ui::View* view, Point target) {
    auto position = KeyframeAnimation::make("position");
    position->duration = 0.44;
    const Point centre = centreOf(view);
    position->keyValues = {centre, centre, target};
    position->keyTimes = {0, 0.55, 1};
    return group(0.44, viewPopDownFrames(), std::move(position));
}

}  // namespace

CAAnimationZuvo::Keyframe CAAnimationZuvo::ZUVOAlertAnimation() {
    auto a = scaleFrames(0.5, {S(0.1), S(1.1), S(0.9), S(1)}, {0, 0.4, 0.7, 1});
    a->timing = TimingFunction::linear();
    a->fillMode = FillMode::kForwards;
    a->removedOnCompletion = true;
    return a;
}

CAAnimationZuvo::Keyframe CAAnimationZuvo::ZuvoPopupAnimation() {
    auto a = scaleFrames(0.3, {S(0.5), S(1)}, {0, 1});
    a->timing = TimingFunction::easeOut();
    a->fillMode = FillMode::kForwards;
    a->removedOnCompletion = true;
    return a;
}

CAAnimationZuvo::Keyframe CAAnimationZuvo::ZuvoPopDownAnimation() {
    auto a = scaleFrames(0.3, {S(1), S(0.1)}, {0, 1});
    a->timing = TimingFunction::easeInEaseOut();
    stays(*a);
    return a;
}

CAAnimationZuvo::Keyframe CAAnimationZuvo::ZuvoChargePopUpAnimation() {
    return scaleFrames(0.35, {S(0.4), S(1), S(1.1), S(1.08), S(1)}, {0, 0.5, 0.65, 0.8, 1});
}

CAAnimationZuvo::Keyframe CAAnimationZuvo::ZuvoChargePopDownAnimation() {
    auto a = scaleFrames(0.5, {S(1), S(1.01), S(1.08, 1.1), S(1.08, 1.1), S(0.01)},
                         {0, 0.15, 0.45, 0.55, 1});
    a->timing = TimingFunction::linear();
    stays(*a);
    return a;
}

CAAnimationZuvo::Keyframe CAAnimationZuvo::calloutPopUpAnimation() {
    auto a = scaleFrames(0.35, {S(0.1), S(1), S(1.1), S(1.08), S(1)}, {0, 0.5, 0.65, 0.8, 1});
    stays(*a);
    return a;
}

CAAnimationZuvo::Keyframe CAAnimationZuvo::calloutPopDownAnimation() {
    auto a =
        scaleFrames(0.35, {S(1), S(1.01), S(1.08), S(1.08), S(0.01)}, {0, 0.15, 0.45, 0.55, 1});
    stays(*a);
    return a;
}

CAAnimationZuvo::Keyframe CAAnimationZuvo::popUpAnimationWithViewOriginPoint(ui::View* view,
                                                                             ui::Point origin) {
    rebaseAnchor(view, anchorAt(view, origin));
    return viewPopUpFrames();
}

CAAnimationZuvo::Group CAAnimationZuvo::popDownAnimationWithViewOriginPoint(ui::View* view,
                                                                            ui::Point origin) {
    rebaseAnchor(view, anchorAt(view, origin));
    return popDownTo(view, origin);
}

CAAnimationZuvo::Group CAAnimationZuvo::popUpAnimationWithView(ui::View* view) {
    rebaseAnchor(view, kLowerLeftAnchor);
    auto position = KeyframeAnimation::make("position");
    position->duration = 0.24;
    position->path = {kFlyInFrom, centreOf(view)};
    return group(0.48, viewPopUpFrames(), std::move(position));
}

CAAnimationZuvo::Group CAAnimationZuvo::popDownAnimationWithView(ui::View* view) {
    rebaseAnchor(view, kLowerLeftAnchor);
    return popDownTo(view, kFlyOutTo);
}
