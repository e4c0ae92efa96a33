#pragma once

#include <json/value.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class Animation;
struct LayerState;

// A value an animation moves a layer property through.
using AnimValue = std::variant<double, Point, Size, Rect, Transform3D, Color>;

// A cubic Bézier pacing curve from (0, 0) to (1, 1).
struct TimingFunction {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    static TimingFunction linear() { return {0, 0, 1, 1}; }
    static TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
    static TimingFunction standard() { return {0.25, 0.1, 0.25, 1}; }
    // Progress along the value for a fraction of the time.
    double operator()(double t) const;
};

// What a layer shows outside an animation's active time: nothing of it (kRemoved), its first
// value before it starts, its last value after it ends, or both.
enum class FillMode { kRemoved, kForwards, kBackwards, kBoth };

class AnimationDelegate {
  public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStart(Animation&) {}
    // `finished` is false when the animation was removed or replaced before its end.
    virtual void animationDidStop(Animation&, bool /*finished*/) {}
};

class Animation {
  public:
    virtual ~Animation() = default;
    double duration = 0.25;
    // Seconds after being added when it starts.
    double delay = 0;
    TimingFunction timing = TimingFunction::linear();
    // Times through; 0 means once and -1 forever.
    double repeatCount = 0;
    bool autoreverses = false;
    FillMode fillMode = FillMode::kRemoved;
    bool removedOnCompletion = true;
    std::weak_ptr<AnimationDelegate> delegate;
    // Free values the caller tags the animation with ("id", "name").
    Json::Value values{Json::objectValue};
    // For the toolkit's own bookkeeping (view animation completions); after the delegate.
    std::function<void(Animation&)> onStart;
    std::function<void(Animation&, bool finished)> onStop;

    // The whole time it runs, repeats and reversals included (infinite when forever).
    double activeDuration() const;
    // Applies the animation `elapsed` seconds after it started (fill rules included);
    // false when it shows nothing at that time.
    bool applyAt(LayerState& state, double elapsed, bool stillAttached) const;
    // Applies the paced progress 0..1 of one pass.
    virtual void apply(LayerState& state, double progress) const = 0;
};

// An animation of one key path: "position", "position.x", "bounds", "opacity", "transform",
// "transform.scale", "transform.rotation.z", "backgroundColor", "cornerRadius", ...
class PropertyAnimation : public Animation {
  public:
    std::string keyPath;
    // Added to the model value instead of replacing it.
    bool additive = false;
};

class BasicAnimation : public PropertyAnimation {
  public:
    static std::shared_ptr<BasicAnimation> make(std::string keyPath) {
        auto a = std::make_shared<BasicAnimation>();
        a->keyPath = std::move(keyPath);
        return a;
    }
    // A missing end is the model value.
    std::optional<AnimValue> from;
    std::optional<AnimValue> to;
    void apply(LayerState& state, double progress) const override;
};

class KeyframeAnimation : public PropertyAnimation {
  public:
    static std::shared_ptr<KeyframeAnimation> make(std::string keyPath) {
        auto a = std::make_shared<KeyframeAnimation>();
        a->keyPath = std::move(keyPath);
        return a;
    }
    std::vector<AnimValue> keyValues;
    // One per value, from 0 to 1; evenly spaced when empty or of the wrong length.
    std::vector<double> keyTimes;
    // Pacing of each segment between values; `timing` paces the whole when empty.
    std::vector<TimingFunction> timingFunctions;
    // For points: a polyline followed at constant speed in place of the values.
    std::vector<Point> path;
    void apply(LayerState& state, double progress) const override;
};

class AnimationGroup : public Animation {
  public:
    static std::shared_ptr<AnimationGroup> make() { return std::make_shared<AnimationGroup>(); }
    // Children run on the group's time, each within its own delay and duration.
    std::vector<std::shared_ptr<Animation>> animations;
    void apply(LayerState& state, double progress) const override;
};

// Page changes drawn over a layer: its old look leaves, its new look arrives.
enum class TransitionType { kFade, kFlipFromLeft, kFlipFromRight, kCurlUp, kCurlDown };

class Transition : public Animation {
  public:
    static std::shared_ptr<Transition> make(TransitionType type) {
        auto t = std::make_shared<Transition>();
        t->type = type;
        return t;
    }
    TransitionType type = TransitionType::kFade;
    void apply(LayerState& state, double progress) const override;
};

// Interpolation between two values of one kind; a mismatch answers `to`.
AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t);
// Reads or writes one key path of a layer state; false for an unknown path or value kind.
std::optional<AnimValue> valueForKeyPath(const LayerState& state, const std::string& keyPath);
bool setValueForKeyPath(LayerState& state, const std::string& keyPath, const AnimValue& value);

}  // namespace ui
