#include "app/Kit/CAAnimationZuvo.h"

#include <initializer_list>

namespace {

std::shared_ptr<ui::KeyframeAnimation> scaling(double duration,
                                               std::initializer_list<double> scales,
                                               std::vector<double> times,
                                               ui::TimingFunction timing) {
    auto a = ui::KeyframeAnimation::make("transform");
    a->duration = duration;
    for (double s : scales) a->keyValues.emplace_back(ui::Transform3D::scale(s, s, 1));
    a->keyTimes = std::move(times);
    a->timing = timing;
    a->fillMode = ui::FillMode::kForwards;
    a->removedOnCompletion = true;
    return a;
}

}  // namespace

std::shared_ptr<ui::KeyframeAnimation> CAAnimationZuvo::ZUVOAlertAnimation() {
    return scaling(0.5, {0.1, 1.1, 0.9, 1}, {0, 0.4, 0.7, 1}, ui::TimingFunction::linear());
}

std::shared_ptr<ui::KeyframeAnimation> CAAnimationZuvo::ZuvoPopupAnimation() {
    return scaling(0.3, {0.5, 1}, {0, 1}, ui::TimingFunction::easeOut());
}
