// Scripted touches through the window: recognisers before views, recognition cancelling the
// views' touches, and each recogniser's rules on the clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

struct Touchy : View {
    using View::View;
    std::vector<std::string> seen;
    void touchesBegan(const Touches& t) override {
        seen.push_back("began" + std::to_string(t.size()));
    }
    void touchesMoved(const Touches&) override { seen.push_back("moved"); }
    void touchesEnded(const Touches&) override { seen.push_back("ended"); }
    void touchesCancelled(const Touches&) override { seen.push_back("cancelled"); }
};

class Touches_ : public testing::UiTest {
  protected:
    Touches_() : window(Rect{0, 0, 320, 568}) {
        view = std::make_shared<Touchy>(Rect{0, 0, 200, 200});
        window.addSubview(view);
    }
    // One finger: down, moves, up, each `step` seconds of the clock apart.
    void drag(std::vector<Point> path, double step = 0.05) {
        window.touch(TouchPhase::kBegan, {path.front()}, now());
        for (size_t i = 1; i < path.size(); ++i) {
            runFor(step);
            window.touch(TouchPhase::kMoved, {path[i]}, now());
        }
        runFor(step);
        window.touch(TouchPhase::kEnded, {path.back()}, now());
    }
    Window window;
    std::shared_ptr<Touchy> view;
};

std::vector<GestureState> states;
void note(GestureRecognizer& r) {
    states.push_back(r.state());
}

TEST_F(Touches_, TapRecognisesAndCancelsTheViewsTouches) {
    int taps = 0;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
    view->addGestureRecognizer(tap);
    drag({{50, 50}});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(view->seen, (std::vector<std::string>{"began1", "cancelled"}));
    view->seen.clear();
    drag({{50, 50}, {50, 62}});  // moved 12 points: no tap, the view keeps its touches
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(view->seen, (std::vector<std::string>{"began1", "moved", "ended"}));
    tap->cancelsTouchesInView = false;
    view->seen.clear();
    drag({{50, 50}});
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(view->seen, (std::vector<std::string>{"began1", "ended"}));
}

TEST_F(Touches_, SingleTapWaitsForTheDoubleTapToFail) {
    std::vector<std::string> fired;
    auto single = std::make_shared<TapGestureRecognizer>(
        [&](GestureRecognizer&) { fired.push_back("single"); });
    auto twice = std::make_shared<TapGestureRecognizer>(
        [&](GestureRecognizer&) { fired.push_back("double"); });
    twice->numberOfTapsRequired = 2;
    single->requireToFail(twice);
    view->addGestureRecognizer(single);
    view->addGestureRecognizer(twice);
    drag({{50, 50}});
    EXPECT_TRUE(fired.empty());
    runFor(0.4);  // no second tap came
    EXPECT_EQ(fired, std::vector<std::string>{"single"});
    fired.clear();
    drag({{50, 50}});
    runFor(0.1);
    drag({{52, 50}});
    runFor(1);
    EXPECT_EQ(fired, std::vector<std::string>{"double"});
}

TEST_F(Touches_, PanReportsTranslationAndVelocity) {
    states.clear();
    Point translation, velocity;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        note(r);
        auto& p = static_cast<PanGestureRecognizer&>(r);
        translation = p.translationIn(view.get());
        velocity = p.velocityIn(view.get());
    });
    view->addGestureRecognizer(pan);
    window.touch(TouchPhase::kBegan, {{10, 10}}, now());
    runFor(0.05);
    window.touch(TouchPhase::kMoved, {{15, 10}}, now());  // within the hysteresis
    EXPECT_TRUE(states.empty());
    runFor(0.05);
    window.touch(TouchPhase::kMoved, {{30, 10}}, now());
    runFor(0.05);
    window.touch(TouchPhase::kMoved, {{50, 20}}, now());
    EXPECT_EQ(translation, (Point{40, 10}));
    EXPECT_NEAR(velocity.x, 350, 1e-6);  // (50 - 15) / 0.1 s
    pan->setTranslation({0, 0}, view.get());
    runFor(0.05);
    window.touch(TouchPhase::kEnded, {{60, 20}}, now());
    EXPECT_EQ(translation, (Point{10, 0}));
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::kBegan, GestureState::kChanged,
                                                 GestureState::kEnded}));
    EXPECT_EQ(pan->state(), GestureState::kPossible);  // ready for the next gesture
}

TEST_F(Touches_, SwipeNeedsDirectionDistanceAndSpeed) {
    int swipes = 0;
    auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++swipes; });
    swipe->direction = SwipeGestureRecognizer::kRight | SwipeGestureRecognizer::kUp;
    view->addGestureRecognizer(swipe);
    struct Case {
        const char* what;
        std::vector<Point> path;
        double step;
        int expected;
    } cases[] = {
        {"right", {{20, 100}, {50, 102}, {80, 104}}, 0.05, 1},
        {"up", {{100, 150}, {100, 120}, {101, 90}}, 0.05, 1},
        {"left", {{100, 100}, {70, 100}, {40, 100}}, 0.05, 0},
        {"too slow", {{20, 100}, {50, 100}, {80, 100}}, 0.3, 0},
        {"too short", {{20, 100}, {40, 100}}, 0.05, 0},
        {"slanted", {{20, 100}, {50, 130}, {80, 145}}, 0.05, 0},
    };
    for (const Case& c : cases) {
        swipes = 0;
        drag(c.path, c.step);
        EXPECT_EQ(swipes, c.expected) << c.what;
    }
}

struct Refuse : GestureRecognizerDelegate {
    bool shouldBegin = true;
    bool together = false;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return shouldBegin; }
    bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override {
        return together;
    }
};

TEST_F(Touches_, DelegateCanStopABeginAndLetTwoRecogniseTogether) {
    int presses = 0, pans = 0;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& r) {
        if (r.state() == GestureState::kBegan) ++presses;
    });
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        if (r.state() == GestureState::kBegan) ++pans;
    });
    auto d = std::make_shared<Refuse>();
    press->setDelegate(d);
    view->addGestureRecognizer(press);
    view->addGestureRecognizer(pan);

    d->shouldBegin = false;
    window.touch(TouchPhase::kBegan, {{50, 50}}, now());
    runFor(0.6);
    window.touch(TouchPhase::kEnded, {{50, 50}}, now());
    EXPECT_EQ(presses, 0);

    // Recognised first, the press makes the pan fail unless they may go together.
    d->shouldBegin = true;
    for (bool together : {false, true}) {
        d->together = together;
        pans = 0;
        window.touch(TouchPhase::kBegan, {{50, 50}}, now());
        runFor(0.6);
        window.touch(TouchPhase::kMoved, {{90, 50}}, now());
        window.touch(TouchPhase::kEnded, {{90, 50}}, now());
        EXPECT_EQ(pans, together ? 1 : 0) << together;
    }
    EXPECT_EQ(presses, 2);
}

TEST_F(Touches_, RawTouchesArriveWithTheirFingerCount) {
    std::vector<std::pair<TouchPhase, size_t>> seen;
    int taps = 0;
    view->addGestureRecognizer(std::make_shared<TouchRecognizer>(
        [&](TouchPhase phase, const Touches&, size_t down) { seen.emplace_back(phase, down); }));
    view->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    window.touch(TouchPhase::kBegan, {{40, 40}, {80, 80}}, now());
    window.touch(TouchPhase::kMoved, {{30, 30}, {90, 90}}, now());
    window.touch(TouchPhase::kEnded, {{30, 30}, {90, 90}}, now());
    EXPECT_EQ(seen,
              (std::vector<std::pair<TouchPhase, size_t>>{
                  {TouchPhase::kBegan, 2}, {TouchPhase::kMoved, 2}, {TouchPhase::kEnded, 0}}));
    EXPECT_EQ(view->seen.front(), "began2");  // the raw watcher never takes the view's touches
    EXPECT_EQ(taps, 0);                       // two fingers are no one-finger tap
}

}  // namespace
}  // namespace ui
