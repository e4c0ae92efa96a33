#pragma once

#include <memory>
#include <vector>

#include "app/Kit/ZVLoadingBars.h"

// The traffic card's loading bar: ten blocks in the traffic colours that fade from strong to
// pale one after another, inside the traffic bar's border, redrawn by a main run loop timer.
class ZVAnimationTrafficBar : public ZVLoadingBar {
  public:
    explicit ZVAnimationTrafficBar(const ui::Rect& frame);

    static ZVColorScheme sampleColorScheme();
    static std::vector<double> sampleBeginScheme();
    // At (20, 20, 200, 30) with the sample schemes, 0.25 s fades in a 1 s cycle, 45 frames a
    // second.
    static std::shared_ptr<ZVAnimationTrafficBar> sampleAnimationTrafficBar();

    void draw(gfx::Context& ctx) override;
};
