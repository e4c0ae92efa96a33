#include "app/Kit/CAAnimationZuvo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

double xScale(const ui::AnimValue& v) {
    return std::get<ui::Transform3D>(v).m[0][0];
}

TEST(KeyframeAnimations, EachMotionHasItsTunedFrames) {
    struct Case {
        const char* name;
        std::shared_ptr<ui::KeyframeAnimation> a;
        double duration;
        std::vector<double> scales, times;
        ui::FillMode fill;
        bool removed;
    };
    using F = ui::FillMode;
    const Case cases[] = {
        {"alert",
         CAAnimationZuvo::ZUVOAlertAnimation(),
         0.5,
         {0.1, 1.1, 0.9, 1},
         {0, 0.4, 0.7, 1},
         F::kForwards,
         true},
        {"popup", CAAnimationZuvo::ZuvoPopupAnimation(), 0.3, {0.5, 1}, {0, 1}, F::kForwards, true},
        {"popdown",
         CAAnimationZuvo::ZuvoPopDownAnimation(),
         0.3,
         {1, 0.1},
         {0, 1},
         F::kForwards,
         false},
        {"charge up",
         CAAnimationZuvo::ZuvoChargePopUpAnimation(),
         0.35,
         {0.4, 1, 1.1, 1.08, 1},
         {0, 0.5, 0.65, 0.8, 1},
         F::kRemoved,
         true},
        {"charge down",
         CAAnimationZuvo::ZuvoChargePopDownAnimation(),
         0.5,
         {1, 1.01, 1.08, 1.08, 0.01},
         {0, 0.15, 0.45, 0.55, 1},
         F::kForwards,
         false},
        {"callout up",
         CAAnimationZuvo::calloutPopUpAnimation(),
         0.35,
         {0.1, 1, 1.1, 1.08, 1},
         {0, 0.5, 0.65, 0.8, 1},
         F::kForwards,
         false},
        {"callout down",
         CAAnimationZuvo::calloutPopDownAnimation(),
         0.35,
         {1, 1.01, 1.08, 1.08, 0.01},
         {0, 0.15, 0.45, 0.55, 1},
         F::kForwards,
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a->keyPath, "transform") << c.name;
        EXPECT_EQ(c.a->duration, c.duration) << c.name;
        ASSERT_EQ(c.a->keyValues.size(), c.scales.size()) << c.name;
        for (size_t i = 0; i < c.scales.size(); ++i)
            EXPECT_EQ(xScale(c.a->keyValues[i]), c.scales[i]);
        EXPECT_EQ(c.a->keyTimes, c.times) << c.name;
        EXPECT_EQ(c.a->fillMode, c.fill) << c.name;
        EXPECT_EQ(c.a->removedOnCompletion, c.removed) << c.name;
    }
    // The charge pop-down stretches the height more than the width.
    auto down = CAAnimationZuvo::ZuvoChargePopDownAnimation();
    EXPECT_EQ(std::get<ui::Transform3D>(down->keyValues[2]).m[1][1], 1.1);
    EXPECT_NE(CAAnimationZuvo::ZuvoPopupAnimation(), CAAnimationZuvo::ZuvoPopupAnimation());
}

TEST(KeyframeAnimations, ViewMotionsMoveThePivotButNotTheView) {
    struct Case {
        ui::Point origin;
        ui::Point anchor;
    };
    for (const Case& c :
         {Case{{40, 100}, {0, 0}}, Case{{90, 140}, {0.5, 0.5}}, Case{{65, 140}, {0.25, 0.5}}}) {
        ui::View view(ui::Rect{40, 100, 100, 80});
        const ui::Point centre = view.center();
        auto a = CAAnimationZuvo::popUpAnimationWithView(&view, c.origin);
        EXPECT_EQ(view.layer().anchorPoint(), c.anchor);
        EXPECT_EQ(view.frame(), (ui::Rect{40, 100, 100, 80}));
        EXPECT_EQ(a->duration, 0.48);
        if (c.anchor == ui::Point{0.5, 0.5}) {
            EXPECT_EQ(view.center(), centre);
        }
    }

    ui::View panel(ui::Rect{20, 200, 280, 100});
    auto up = CAAnimationZuvo::popUpAnimationWithView(&panel);
    EXPECT_EQ(panel.layer().anchorPoint(), (ui::Point{0, 0.8}));
    EXPECT_EQ(panel.frame(), (ui::Rect{20, 200, 280, 100}));
    ASSERT_EQ(up->animations.size(), 2u);
    auto fly = std::dynamic_pointer_cast<ui::KeyframeAnimation>(up->animations[1]);
    EXPECT_EQ(fly->path, (std::vector<ui::Point>{{60, 236}, panel.center()}));
    EXPECT_FALSE(up->removedOnCompletion);

    auto down = CAAnimationZuvo::popDownAnimationWithView(&panel, {160, 460});
    auto back = std::dynamic_pointer_cast<ui::KeyframeAnimation>(down->animations[1]);
    EXPECT_EQ(std::get<ui::Point>(back->keyValues[2]), (ui::Point{160, 460}));
    EXPECT_EQ(back->keyTimes, (std::vector<double>{0, 0.55, 1}));
    EXPECT_EQ(down->duration, 0.44);
}

TEST(KeyframeAnimations, AViewWithoutSizeKeepsAFiniteLayer) {
    ui::View empty(ui::Rect{30, 40, 0, 0});
    auto a = CAAnimationZuvo::popUpAnimationWithView(&empty, {35, 45});
    ASSERT_TRUE(a);
    EXPECT_TRUE(std::isfinite(empty.layer().anchorPoint().x));
    EXPECT_TRUE(std::isfinite(empty.layer().position().x));
    EXPECT_EQ(empty.frame(), (ui::Rect{30, 40, 0, 0}));
    EXPECT_TRUE(CAAnimationZuvo::popDownAnimationWithView(nullptr, {0, 0}));
}

using PlayedAnimations = ui::testing::UiTest;

// A played-out pop-down stays shrunk at its end point until the caller removes it, though its
// members set no fill of their own.
TEST_F(PlayedAnimations, PopDownStaysShrunkAtItsEndPoint) {
    auto panel = std::make_shared<ui::View>(ui::Rect{20, 200, 280, 100});
    panel->layer().add(CAAnimationZuvo::popDownAnimationWithView(panel.get()), "down");
    runFor(1);
    const auto shown = panel->layer().presentation();
    EXPECT_EQ(shown.position, (ui::Point{54, 236}));
    EXPECT_NEAR(shown.transform.m[0][0], 0.01, 1e-9);
    EXPECT_NEAR(shown.transform.m[1][1], 0.01, 1e-9);
}

}  // namespace
