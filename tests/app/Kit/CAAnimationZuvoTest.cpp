// The kit's pop-up and pop-down motions: their tuned numbers, and the pivot moved without
// moving the view.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Kit/CAAnimationZuvo.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using ui::FillMode;
using ui::Point;
using ui::Rect;

using Scales = std::vector<std::pair<double, double>>;

Scales scalesOf(const ui::KeyframeAnimation& a) {
    Scales out;
    for (const auto& v : a.keyValues) {
        const auto& t = std::get<ui::Transform3D>(v);
        EXPECT_EQ(t.m[2][2], 1);
        out.emplace_back(t.m[0][0], t.m[1][1]);
    }
    return out;
}

bool sameTiming(const ui::TimingFunction& a, const ui::TimingFunction& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

struct Case {
    const char* name;
    std::function<CAAnimationZuvo::Keyframe()> make;
    double duration;
    Scales scales;
    std::vector<double> keyTimes;
    ui::TimingFunction timing;
    FillMode fill;
    bool removed;
};

TEST(CAAnimationZuvo, SingleAnimationsCarryTheirTunedNumbers) {
    const auto lin = ui::TimingFunction::linear();
    const std::vector<Case> cases = {
        {"alert",
         CAAnimationZuvo::ZUVOAlertAnimation,
         0.5,
         {{0.1, 0.1}, {1.1, 1.1}, {0.9, 0.9}, {1, 1}},
         {0, 0.4, 0.7, 1},
         lin,
         FillMode::kForwards,
         true},
        {"popup",
         CAAnimationZuvo::ZuvoPopupAnimation,
         0.3,
         {{0.5, 0.5}, {1, 1}},
         {0, 1},
         ui::TimingFunction::easeOut(),
         FillMode::kForwards,
         true},
        {"popdown",
         CAAnimationZuvo::ZuvoPopDownAnimation,
         0.3,
         {{1, 1}, {0.1, 0.1}},
         {0, 1},
         ui::TimingFunction::easeInEaseOut(),
         FillMode::kForwards,
         false},
        {"charge up",
         CAAnimationZuvo::ZuvoChargePopUpAnimation,
         0.35,
         {{0.4, 0.4}, {1, 1}, {1.1, 1.1}, {1.08, 1.08}, {1, 1}},
         {0, 0.5, 0.65, 0.8, 1},
         lin,
         FillMode::kRemoved,
         true},
        {"charge down",
         CAAnimationZuvo::ZuvoChargePopDownAnimation,
         0.5,
         {{1, 1}, {1.01, 1.01}, {1.08, 1.1}, {1.08, 1.1}, {0.01, 0.01}},
         {0, 0.15, 0.45, 0.55, 1},
         lin,
         FillMode::kForwards,
         false},
        {"callout up",
         CAAnimationZuvo::calloutPopUpAnimation,
         0.35,
         {{0.1, 0.1}, {1, 1}, {1.1, 1.1}, {1.08, 1.08}, {1, 1}},
         {0, 0.5, 0.65, 0.8, 1},
         lin,
         FillMode::kForwards,
         false},
        {"callout down",
         CAAnimationZuvo::calloutPopDownAnimation,
         0.35,
         {{1, 1}, {1.01, 1.01}, {1.08, 1.08}, {1.08, 1.08}, {0.01, 0.01}},
         {0, 0.15, 0.45, 0.55, 1},
         lin,
         FillMode::kForwards,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = c.make();
        EXPECT_EQ(a->keyPath, "transform");
        EXPECT_EQ(a->duration, c.duration);
        EXPECT_EQ(scalesOf(*a), c.scales);
        EXPECT_EQ(a->keyTimes, c.keyTimes);
        EXPECT_TRUE(sameTiming(a->timing, c.timing));
        EXPECT_EQ(a->fillMode, c.fill);
        EXPECT_EQ(a->removedOnCompletion, c.removed);
        EXPECT_NE(c.make(), a);  // never shared between callers
    }
}

using PopAnimations = ui::testing::UiTest;

TEST_F(PopAnimations, PopUpEndsAtNaturalSizeAndPopDownStaysShrunk) {
    auto up = std::make_shared<ui::View>(Rect{0, 0, 100, 50});
    auto down = std::make_shared<ui::View>(Rect{0, 0, 100, 50});
    up->layer().add(CAAnimationZuvo::ZuvoPopupAnimation(), "pop");
    down->layer().add(CAAnimationZuvo::ZuvoPopDownAnimation(), "pop");
    runFor(0.15);
    EXPECT_GT(up->layer().presentation().transform.m[0][0], 0.5);
    runFor(1);
    EXPECT_TRUE(up->layer().presentation().transform.isIdentity());
    EXPECT_TRUE(up->layer().animationKeys().empty());
    EXPECT_NEAR(down->layer().presentation().transform.m[0][0], 0.1, 1e-9);
    EXPECT_EQ(down->layer().animationKeys(), std::vector<std::string>{"pop"});
}

TEST_F(PopAnimations, OriginPointBecomesThePivotWithoutMovingTheView) {
    struct Pivot {
        Point origin, anchor;
    };
    const Rect frame{20, 40, 200, 100};
    for (const auto& p :
         {Pivot{{20, 40}, {0, 0}}, Pivot{{120, 90}, {0.5, 0.5}}, Pivot{{70, 140}, {0.25, 1}}}) {
        auto v = std::make_shared<ui::View>(frame);
        auto a = CAAnimationZuvo::popUpAnimationWithViewOriginPoint(v.get(), p.origin);
        EXPECT_EQ(v->layer().anchorPoint(), p.anchor);
        EXPECT_EQ(v->frame(), frame);
        EXPECT_EQ(v->center(), p.origin);  // the pivot sits on the origin point
        EXPECT_EQ(a->duration, 0.48);
        EXPECT_EQ(scalesOf(*a), (Scales{{0.1, 0.1}, {1, 1}, {1.08, 1.12}, {1.06, 1.1}, {1, 1}}));
    }
}

TEST_F(PopAnimations, LowerLeftPanelsFlyInFromAndOutToFixedPoints) {
    const Rect frame{30, 200, 100, 50};
    auto v = std::make_shared<ui::View>(frame);
    auto up = CAAnimationZuvo::popUpAnimationWithView(v.get());
    EXPECT_EQ(v->layer().anchorPoint(), (Point{0, 0.8}));
    EXPECT_EQ(v->frame(), frame);
    const Point pivot{30, 240};
    EXPECT_EQ(v->center(), pivot);
    EXPECT_EQ(up->duration, 0.48);
    EXPECT_FALSE(up->removedOnCompletion);
    EXPECT_EQ(up->fillMode, FillMode::kForwards);
    ASSERT_EQ(up->animations.size(), 2u);
    auto fly = std::dynamic_pointer_cast<ui::KeyframeAnimation>(up->animations[1]);
    EXPECT_EQ(fly->keyPath, "position");
    EXPECT_EQ(fly->duration, 0.24);
    EXPECT_EQ(fly->path, (std::vector<Point>{{60, 236}, pivot}));

    auto down = CAAnimationZuvo::popDownAnimationWithView(v.get());
    EXPECT_EQ(v->frame(), frame);  // a second rebase to the same pivot moves nothing
    EXPECT_EQ(down->duration, 0.44);
    auto back = std::dynamic_pointer_cast<ui::KeyframeAnimation>(down->animations[1]);
    EXPECT_EQ(back->keyValues, (std::vector<ui::AnimValue>{pivot, pivot, Point{54, 236}}));
    EXPECT_EQ(back->keyTimes, (std::vector<double>{0, 0.55, 1}));

    // Played out, the panel ends shrunk at the fixed point and stays there.
    v->layer().add(down, "down");
    runFor(1);
    const auto shown = v->layer().presentation();
    EXPECT_EQ(shown.position, (Point{54, 236}));
    EXPECT_NEAR(shown.transform.m[0][0], 0.01, 1e-9);

    auto toButton = CAAnimationZuvo::popDownAnimationWithViewOriginPoint(v.get(), {80, 225});
    auto toPoint = std::dynamic_pointer_cast<ui::KeyframeAnimation>(toButton->animations[1]);
    EXPECT_EQ(std::get<Point>(toPoint->keyValues[2]), (Point{80, 225}));
    EXPECT_EQ(v->layer().anchorPoint(), (Point{0.5, 0.5}));
}

TEST(CAAnimationZuvo, MissingViewReadsAsZeroGeometry) {
    auto up = CAAnimationZuvo::popUpAnimationWithView(nullptr);
    auto fly = std::dynamic_pointer_cast<ui::KeyframeAnimation>(up->animations[1]);
    EXPECT_EQ(fly->path, (std::vector<Point>{{60, 236}, {0, 0}}));
}

}  // namespace
