#pragma once

#include <memory>

#include "platform/ui/Animation.h"
#include "platform/ui/Geometry.h"

namespace ui {
class View;
}

// The kit's pop-up and pop-down motions. Every call builds new animations with tuned numbers;
// callers add them to a view's layer. The operations that take a view first move the pivot of
// its layer (without moving it on screen) so that it grows from, and shrinks towards, the
// right place; that pivot stays after the animation. A null view reads as zero geometry.
struct CAAnimationZuvo {
    using Keyframe = std::shared_ptr<ui::KeyframeAnimation>;
    using Group = std::shared_ptr<ui::AnimationGroup>;

    static Keyframe ZUVOAlertAnimation();
    static Keyframe ZuvoPopupAnimation();
    static Keyframe ZuvoPopDownAnimation();
    static Keyframe ZuvoChargePopUpAnimation();
    static Keyframe ZuvoChargePopDownAnimation();
    static Keyframe calloutPopUpAnimation();
    static Keyframe calloutPopDownAnimation();
    // `origin` is in the coordinates of the view's superview.
    static Keyframe popUpAnimationWithViewOriginPoint(ui::View* view, ui::Point origin);
    static Group popDownAnimationWithViewOriginPoint(ui::View* view, ui::Point origin);
    // Grows about the lower-left region and flies in from a fixed point of the screen.
    static Group popUpAnimationWithView(ui::View* view);
    static Group popDownAnimationWithView(ui::View* view);
};
