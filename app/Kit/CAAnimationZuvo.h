#pragma once

#include <memory>

#include "platform/ui/Animation.h"

// The kit's pop-up and pop-down motions, each a new animation on every call.
struct CAAnimationZuvo {
    // The alert's box: from a tenth of its size, over and under, to rest, in 0.5 s.
    static std::shared_ptr<ui::KeyframeAnimation> ZUVOAlertAnimation();
    // Small panels: from half size to rest in 0.3 s, easing out.
    static std::shared_ptr<ui::KeyframeAnimation> ZuvoPopupAnimation();
};
