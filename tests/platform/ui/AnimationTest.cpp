// Animations on the manual clock: presentation values over time, fill rules, repeats, and the
// order of start, stop and completion calls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ui/BarItem.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

using Animations = testing::UiTest;

struct Recorder : AnimationDelegate {
    std::vector<std::string> calls;
    void animationDidStart(Animation& a) override {
        calls.push_back("start " + a.values["id"].asString());
    }
    void animationDidStop(Animation& a, bool finished) override {
        calls.push_back("stop " + a.values["id"].asString() + (finished ? " finished" : " cut"));
    }
};

TEST_F(Animations, ViewAnimationMovesThePresentationWhileTheModelJumps) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    std::vector<bool> done;
    View::animate(
        1.0, 0, animation::kCurveLinear,
        [&] {
            v->setAlpha(0);
            v->setCenter({105, 5});
        },
        [&](bool finished) { done.push_back(finished); });
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_EQ(v->center(), (Point{105, 5}));
    runFor(0.25);
    EXPECT_NEAR(v->layer().presentation().opacity, 0.75, 1e-9);
    EXPECT_NEAR(v->layer().presentation().position.x, 30, 1e-9);
    EXPECT_TRUE(done.empty());
    runFor(0.75);
    EXPECT_EQ(done, std::vector<bool>{true});  // once for the whole call
    EXPECT_EQ(v->layer().presentation().opacity, 0);
    EXPECT_TRUE(v->layer().animationKeys().empty());
}

TEST_F(Animations, DelayedViewAnimationHoldsTheOldValueUntilItStarts) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    View::animate(1.0, 0.5, animation::kCurveLinear, [&] { v->setAlpha(0); });
    runFor(0.25);
    EXPECT_EQ(v->layer().presentation().opacity, 1);
    runFor(0.75);
    EXPECT_NEAR(v->layer().presentation().opacity, 0.5, 1e-9);
}

struct Docked : View {
    using View::View;
    std::shared_ptr<View> bar = std::make_shared<View>(Rect{0, 0, 10, 10});
    void layoutSubviews() override { bar->setFrame({0, bounds().height - 10, bounds().width, 10}); }
};

TEST_F(Animations, LayoutInsideTheBlockAnimatesWithItWhenAsked) {
    for (bool withLayout : {false, true}) {
        auto v = std::make_shared<Docked>(Rect{0, 0, 100, 100});
        v->addSubview(v->bar);
        v->layoutIfNeeded();
        View::animate(
            1, 0,
            animation::kCurveLinear | (withLayout ? unsigned(animation::kLayoutSubviews) : 0u),
            [&] {
                v->setFrame({0, 0, 100, 200});
            });
        v->layoutIfNeeded();  // without the option, layout afterwards jumps
        runFor(0.5);
        EXPECT_NEAR(v->bar->layer().presentation().position.y, withLayout ? 145 : 195, 1e-9);
        runFor(0.5);
    }
}

TEST_F(Animations, ReplacedAnimationCompletesUnfinishedBeforeItsSuccessor) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    std::vector<std::string> order;
    View::animate(
        1.0, 0, animation::kCurveLinear,
        [&] {
            v->setCenter({105, 5});
        },
        [&](bool f) { order.push_back(f ? "first finished" : "first cut"); });
    runFor(0.5);
    // From where it is on screen (55), not from the first animation's end.
    View::animate(
        1.0, 0, animation::kCurveLinear | animation::kBeginFromCurrentState,
        [&] {
            v->setCenter({5, 5});
        },
        [&](bool f) { order.push_back(f ? "second finished" : "second cut"); });
    EXPECT_NEAR(v->layer().presentation().position.x, 55, 1e-9);
    runFor(0.5);
    EXPECT_NEAR(v->layer().presentation().position.x, 30, 1e-9);
    runFor(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"first cut", "second finished"}));
}

TEST_F(Animations, DelegateHearsStartAfterTheDelayAndStopAtTheEnd) {
    auto layer = Layer::make();
    auto rec = std::make_shared<Recorder>();
    auto a = BasicAnimation::make("opacity");
    a->from = 0.0;
    a->to = 1.0;
    a->duration = 1;
    a->delay = 0.5;
    a->delegate = rec;
    a->values["id"] = "fade";
    layer->add(a, "fade");
    runFor(0.25);
    EXPECT_TRUE(rec->calls.empty());
    EXPECT_EQ(layer->presentation().opacity, 1);  // not started, no backwards fill
    runFor(0.5);
    EXPECT_EQ(rec->calls, std::vector<std::string>{"start fade"});
    EXPECT_NEAR(layer->presentation().opacity, 0.25, 1e-9);
    runFor(1);
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"start fade", "stop fade finished"}));
    EXPECT_EQ(layer->animation("fade"), nullptr);
}

TEST_F(Animations, FillModesAndRemovalDecideWhatShowsOutsideTheActiveTime) {
    struct Case {
        FillMode fill;
        bool removed;
        double before, after;  // opacity shown before the start and after the end
    } cases[] = {
        {FillMode::kRemoved, true, 1, 1},      {FillMode::kForwards, false, 1, 0.2},
        {FillMode::kForwards, true, 1, 1},  // removed at its end: the model shows again
        {FillMode::kBackwards, false, 0.6, 1}, {FillMode::kBoth, false, 0.6, 0.2},
    };
    for (const Case& c : cases) {
        auto layer = Layer::make();
        auto a = BasicAnimation::make("opacity");
        a->from = 0.6;
        a->to = 0.2;
        a->duration = 1;
        a->delay = 1;
        a->fillMode = c.fill;
        a->removedOnCompletion = c.removed;
        layer->add(a, "o");
        runFor(0.5);
        EXPECT_NEAR(layer->presentation().opacity, c.before, 1e-9) << int(c.fill) << c.removed;
        runFor(2);
        EXPECT_NEAR(layer->presentation().opacity, c.after, 1e-9) << int(c.fill) << c.removed;
        EXPECT_EQ(layer->animation("o") != nullptr, !c.removed);
    }
}

TEST_F(Animations, RepeatsReversalsAndForeverRepeats) {
    auto layer = Layer::make();
    auto a = BasicAnimation::make("position.x");
    a->from = 0.0;
    a->to = 100.0;
    a->duration = 1;
    a->repeatCount = 2;
    a->autoreverses = true;
    layer->add(a, "x");
    const double samples[][2] = {{0.25, 25}, {1.25, 75}, {2.5, 50}, {3.75, 25}};
    double at = 0;
    for (const auto& s : samples) {
        runFor(s[0] - at);
        at = s[0];
        EXPECT_NEAR(layer->presentation().position.x, s[1], 1e-9) << s[0];
    }
    runFor(0.5);
    EXPECT_EQ(layer->animation("x"), nullptr);

    auto spin = BasicAnimation::make("transform.rotation.z");
    spin->from = 0.0;
    spin->to = 2 * M_PI;
    spin->duration = 1;
    spin->repeatCount = -1;
    layer->add(spin, "spin");
    runFor(100.25);
    EXPECT_NEAR(layer->presentation().transform.affine().b, 1, 1e-9);  // a quarter turn
    EXPECT_EQ(Layer::runningAnimations(), 1);
    layer->removeAll();
    EXPECT_EQ(Layer::runningAnimations(), 0);
}

TEST_F(Animations, ASpinnerDamagesTheWindowOnlyWhereItTurnsAndASlideEverywhere) {
    Window window({0, 0, 320, 568});
    auto holder = std::make_shared<View>(Rect{10, 100, 300, 300});
    auto spinner = std::make_shared<ActivityIndicatorView>();  // 20 x 20
    spinner->setCenter({100, 50});
    holder->addSubview(spinner);
    window.addSubview(holder);
    spinner->startAnimating();
    EXPECT_TRUE(window.takeDamage().whole);  // it appeared

    // A frame later only the circle its corners sweep is drawn again, at every frame.
    for (int frame = 0; frame < 2; ++frame) {
        runFor(0.25);
        const Window::Damage damage = window.takeDamage();
        ASSERT_FALSE(damage.whole);
        ASSERT_EQ(damage.rects.size(), 1u);
        const Rect& r = damage.rects.front();
        EXPECT_NEAR(r.midX(), 110, 1e-9);
        EXPECT_NEAR(r.midY(), 150, 1e-9);
        EXPECT_GE(r.width, 20 * std::sqrt(2.0));
        EXPECT_LT(r.width, 40);
    }

    // Beside it, a view sliding moves what it covers anywhere.
    auto slide = BasicAnimation::make("position.x");
    slide->from = 0.0;
    slide->to = 200.0;
    slide->duration = 1;
    holder->layer().add(slide, "slide");
    EXPECT_TRUE(window.takeDamage().whole);
    holder->layer().removeAll();
    spinner->stopAnimating();
}

TEST_F(Animations, GroupsRunChildrenOnTheirOwnDelaysAndKeyframesFollowPaths) {
    auto layer = Layer::make();
    auto fade = BasicAnimation::make("opacity");
    fade->from = 0.0;
    fade->to = 1.0;
    fade->duration = 1;
    auto move = KeyframeAnimation::make("position");
    move->path = {{0, 0}, {100, 0}, {100, 100}};
    move->duration = 1;
    move->delay = 1;
    auto group = AnimationGroup::make();
    group->animations = {fade, move};
    group->duration = 2;
    layer->setPosition({7, 7});
    layer->add(group, "g");
    runFor(0.5);
    EXPECT_NEAR(layer->presentation().opacity, 0.5, 1e-9);
    EXPECT_EQ(layer->presentation().position, (Point{7, 7}));  // the move has not begun
    runFor(1.25);  // three quarters along a 200-point path
    const Point p = layer->presentation().position;
    EXPECT_NEAR(p.x, 100, 1e-9);
    EXPECT_NEAR(p.y, 50, 1e-9);
    EXPECT_EQ(layer->presentation().opacity, 1);  // the fade ended, the model shows
}

TEST_F(Animations, HeldGroupKeepsTheLastFrameOfChildrenThatEndWithIt) {
    auto layer = Layer::make();
    layer->setOpacity(1);
    auto shrink = BasicAnimation::make("opacity");  // no fill of its own
    shrink->from = 1.0;
    shrink->to = 0.25;
    shrink->duration = 1;
    auto early = KeyframeAnimation::make("position");
    early->keyValues = {Point{0, 0}, Point{50, 0}};
    early->duration = 0.5;
    auto group = AnimationGroup::make();
    group->animations = {shrink, early};
    group->duration = 1;
    group->fillMode = FillMode::kForwards;
    group->removedOnCompletion = false;
    layer->setPosition({7, 7});
    layer->add(group, "g");
    runFor(3);
    EXPECT_EQ(layer->presentation().opacity, 0.25);
    EXPECT_EQ(layer->presentation().position, (Point{7, 7}));  // ended before the group did
}

TEST_F(Animations, TimingCurvesPaceTheValue) {
    EXPECT_NEAR(TimingFunction::easeInEaseOut()(0.5), 0.5, 1e-6);
    EXPECT_LT(TimingFunction::easeIn()(0.25), 0.25);
    EXPECT_GT(TimingFunction::easeOut()(0.25), 0.25);
    EXPECT_EQ(TimingFunction::linear()(0.3), 0.3);
}

TEST_F(Animations, AnimatingViewsHoldOffTouchesUnlessAllowed) {
    Window window(Rect{0, 0, 100, 100});
    auto v = std::make_shared<View>(Rect{0, 0, 50, 50});
    window.addSubview(v);
    View::animate(1, 0, 0, [&] { v->setAlpha(0.5); });
    EXPECT_EQ(window.hitTest({10, 10}), &window);
    runFor(1);
    EXPECT_EQ(window.hitTest({10, 10}), v.get());
    View::animate(1, 0, animation::kAllowUserInteraction, [&] { v->setAlpha(1); });
    EXPECT_EQ(window.hitTest({10, 10}), v.get());
}

// Its model stands at the end from the start: a finger that reaches a sliding view where it is
// drawn lands on it, one at the model's place does not.
TEST_F(Animations, AViewMovingWithTouchesAllowedIsTouchedWhereItIsDrawn) {
    Window window(Rect{0, 0, 200, 100});
    auto column = std::make_shared<View>(Rect{0, 0, 40, 40});
    auto button = std::make_shared<View>(Rect{0, 20, 40, 20});
    column->addSubview(button);
    window.addSubview(column);
    const unsigned allowed = animation::kCurveLinear | animation::kAllowUserInteraction;
    View::animate(1, 0, allowed, [&] { column->setFrame({100, 0, 40, 40}); });
    struct When {
        double after;
        Point drawn, elsewhere;
    };
    for (const When& w : {When{0, {10, 30}, {110, 30}}, When{0.5, {60, 30}, {10, 30}},
                          When{0.5, {110, 30}, {60, 30}}}) {
        runFor(w.after);
        EXPECT_EQ(window.hitTest(w.drawn), button.get()) << w.drawn.x;
        EXPECT_EQ(window.hitTest(w.elsewhere), &window) << w.elsewhere.x;
    }
    // A delayed slide holds it where it was until it starts.
    View::animate(1, 0.5, allowed, [&] { column->setFrame({0, 0, 40, 40}); });
    runFor(0.25);
    EXPECT_EQ(window.hitTest({110, 30}), button.get());
    EXPECT_EQ(window.hitTest({10, 30}), &window);
}

TEST_F(Animations, FlipTransitionShowsTheOldLookThenTheNew) {
    Window window(Rect{0, 0, 40, 20});
    auto card = std::make_shared<View>(Rect{0, 0, 40, 20});
    card->setBackgroundColor(Color::hex(0xFF0000));
    window.addSubview(card);
    bool done = false;
    View::transition(
        *card, 1, animation::kTransitionFlipFromLeft | animation::kCurveLinear,
        [&] { card->setBackgroundColor(Color::hex(0x0000FF)); },
        [&](bool finished) { done = finished; });
    runFor(0.25);  // the old side, turned 45 degrees: narrower, still red
    auto image = window.snapshot(1);
    EXPECT_EQ(image->pixel(20, 10), 0xFFFF0000u);
    EXPECT_EQ(image->pixel(2, 10), 0u);
    runFor(0.5);  // the new side coming in
    image = window.snapshot(1);
    EXPECT_EQ(image->pixel(20, 10), 0xFF0000FFu);
    EXPECT_EQ(image->pixel(2, 10), 0u);
    runFor(0.25);
    EXPECT_TRUE(done);
    EXPECT_EQ(window.snapshot(1)->pixel(2, 10), 0xFF0000FFu);
}

TEST_F(Animations, CurlUpUncoversTheNewLookFromTheBottom) {
    Window window(Rect{0, 0, 20, 40});
    auto page = std::make_shared<View>(Rect{0, 0, 20, 40});
    page->setBackgroundColor(Color::hex(0xFF0000));
    window.addSubview(page);
    View::transition(*page, 1, animation::kTransitionCurlUp | animation::kCurveLinear,
                     [&] { page->setBackgroundColor(Color::hex(0x0000FF)); });
    runFor(0.5);
    auto image = window.snapshot(1);
    EXPECT_EQ(image->pixel(10, 5), 0xFFFF0000u);
    EXPECT_EQ(image->pixel(10, 38), 0xFF0000FFu);
}

}  // namespace
}  // namespace ui
