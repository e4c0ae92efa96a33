#pragma once

#include <memory>

#include "platform/ui/Animation.h"
#include "platform/ui/Geometry.h"

namespace ui {
class View;
}

// The kit's pop-up and pop-down motions, each a new animation on every call. Those taking a
// view first move its layer's pivot to where the motion grows from, without moving the view.
struct CAAnimationZuvo {
    static std::shared_ptr<ui::KeyframeAnimation> ZUVOAlertAnimation();
    static std::shared_ptr<ui::KeyframeAnimation> ZuvoPopupAnimation();
    static std::shared_ptr<ui::KeyframeAnimation> ZuvoPopDownAnimation();
    static std::shared_ptr<ui::KeyframeAnimation> ZuvoChargePopUpAnimation();
    static std::shared_ptr<ui::KeyframeAnimation> ZuvoChargePopDownAnimation();
    static std::shared_ptr<ui::KeyframeAnimation> calloutPopUpAnimation();
    static std::shared_ptr<ui::KeyframeAnimation> calloutPopDownAnimation();
    // `origin` in the coordinates of the view's superview.
    static std::shared_ptr<ui::KeyframeAnimation> popUpAnimationWithView(ui::View* view,
                                                                         ui::Point origin);
    static std::shared_ptr<ui::AnimationGroup> popDownAnimationWithView(ui::View* view,
                                                                        ui::Point origin);
    // Grows about the lower left and flies in from a fixed point of the screen.
    static std::shared_ptr<ui::AnimationGroup> popUpAnimationWithView(ui::View* view);
    static std::shared_ptr<ui::AnimationGroup> popDownAnimationWithView(ui::View* view);
};
