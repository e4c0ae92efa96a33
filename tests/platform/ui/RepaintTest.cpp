// The window's picture kept as the desktop window keeps it, repainted at every frame with only
// what the window's damage says changed, is pixel for pixel a whole repaint after every change
// a person can see: views added, removed, moved, resized and hidden, layers changed on their
// own, animations under way and ended, transitions, screens pushed and popped, sheets, and GL
// frames.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/KeptPicture.h"
#include "tests/platform/ui/ScreenScene.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

constexpr double kFrameSeconds = 1.0 / 60;

class Repaint : public testing::UiTest {
  public:
    Repaint() : scene(testing::buildScene()), kept(0, scene->window.get()) {}

    // The host's turns: the clock moved a frame, the main loop turned, the damage repainted.
    void frames(double seconds) {
        for (int i = 0; i < int(seconds / kFrameSeconds + 0.5); ++i) {
            ns::ManualClock::advance(kFrameSeconds);
            ns::RunLoop::main().runOnce();
            kept.repaint();
        }
    }
    // A coloured box of the scene's window, or of `in`.
    std::shared_ptr<View> box(const Rect& frame, uint32_t rgb, View* in = nullptr) {
        auto v = std::make_shared<View>(frame);
        v->setBackgroundColor(Color::hex(rgb));
        (in ? *in : *scene->window).addSubview(v);
        return v;
    }

    std::unique_ptr<testing::Scene> scene;
    testing::KeptPicture kept;
};

struct Change {
    const char* name;
    std::function<void(Repaint&, testing::Scene&)> make;
};

// A growing bubble, as an answer grows out of its button: scaled from a speck to its size.
std::shared_ptr<KeyframeAnimation> grow() {
    auto a = KeyframeAnimation::make("transform");
    for (double s : {0.05, 1.1, 1.0}) a->keyValues.push_back(Transform3D::scale(s, s, 1));
    a->duration = 0.3;
    return a;
}

struct Page : ViewController {
    explicit Page(uint32_t rgb) : rgb(rgb) {}
    void viewDidLoad() override { view()->setBackgroundColor(Color::hex(rgb)); }
    uint32_t rgb;
};

TEST_F(Repaint, EveryChangeShowsWhereItWasAndWhereItIs) {
    const std::vector<Change> changes = {
        {"a view added",
         [](Repaint& t, testing::Scene&) {
             t.box({40, 400, 80, 60}, 0xC03030);
         }},
        {"a view removed", [](Repaint&, testing::Scene& s) { s.caption->removeFromSuperview(); }},
        {"a view moved and resized",
         [](Repaint&, testing::Scene& s) {
             s.button->setFrame({60, 420, 200, 80});
         }},
        {"a view hidden", [](Repaint&, testing::Scene& s) { s.button->setHidden(true); }},
        {"a layer turned on its own",
         [](Repaint&, testing::Scene& s) {
             s.button->layer().setTransform(Transform3D::rotation(0.4, 0, 0, 1));
         }},
        {"a layer's anchor moved on its own",
         [](Repaint&, testing::Scene& s) {
             s.caption->layer().setAnchorPoint({0, 0});
         }},
        {"a plain layer added and coloured",
         [](Repaint&, testing::Scene& s) {
             auto dot = Layer::make();
             dot->setBounds({0, 0, 30, 30});
             dot->setPosition({40, 20});
             s.button->layer().addSublayer(dot);
             dot->setBackgroundColor(Color::hex(0x2040C0));
         }},
        {"a view slid to its end",
         [](Repaint&, testing::Scene& s) {
             View::animate(0.3, [&] { s.button->setFrame(testing::kButtonFrame.offset(0, 330)); });
         }},
        {"a bubble grown out of its button",
         [](Repaint& t, testing::Scene&) {
             auto bubble = t.box({100, 150, 180, 50}, 0x303030);
             t.box({10, 10, 100, 20}, 0xF0F0F0, bubble.get());
             bubble->layer().add(grow(), "grow");
         }},
        {"a segmented switch's thumb slid across",
         [](Repaint& t, testing::Scene&) {
             auto control = t.box({80, 400, 160, 30}, 0xDDDDDD);
             auto thumb = t.box({0, 0, 80, 30}, 0x3070D0, control.get());
             t.frames(0.1);
             View::animate(0.25, [&] { thumb->setFrame({80, 0, 80, 30}); });
         }},
        {"a box faded in place",
         [](Repaint& t, testing::Scene&) {
             auto fade = t.box({200, 400, 60, 60}, 0x20A020);
             fade->setAlpha(0);
             View::animate(0.3, [&] { fade->setAlpha(1); });
         }},
        {"a spinner turned, then stopped",
         [](Repaint& t, testing::Scene&) {
             auto spinner = t.box({140, 420, 40, 8}, 0x404040);
             auto turn = BasicAnimation::make("transform.rotation.z");
             turn->to = 6.283;
             turn->duration = 1;
             turn->repeatCount = -1;
             spinner->layer().add(turn, "spin");
             t.frames(0.35);
             spinner->layer().remove("spin");
         }},
        {"a page curled up over the screen",
         [](Repaint&, testing::Scene& s) {
             View::transition(*s.window, 0.4, animation::kTransitionCurlUp,
                              [&] { s.caption->setHidden(true); });
         }},
        {"a GL frame changed in a square",
         [](Repaint&, testing::Scene& s) {
             ASSERT_TRUE(s.gl->makeCurrent());
             glEnable(GL_SCISSOR_TEST);
             glScissor(100, 60, 32, 32);
             glClearColor(0.8f, 0.1f, 0.5f, 1);
             glClear(GL_COLOR_BUFFER_BIT);
             glDisable(GL_SCISSOR_TEST);
             s.gl->present({100, 60, 132, 92});
         }},
        {"a GL frame changed in a square of a view held moved by its animation",
         [](Repaint& t, testing::Scene& s) {
             auto hold = BasicAnimation::make("position");
             hold->to = Point{testing::kGlFrame.midX(), testing::kGlFrame.midY() + 100};
             hold->duration = 0.1;
             hold->fillMode = FillMode::kForwards;
             hold->removedOnCompletion = false;
             s.gl->layer().add(hold, "hold");
             t.frames(0.2);
             ASSERT_TRUE(s.gl->makeCurrent());
             glEnable(GL_SCISSOR_TEST);
             glScissor(20, 20, 40, 40);
             glClearColor(0.1f, 0.8f, 0.2f, 1);
             glClear(GL_COLOR_BUFFER_BIT);
             glDisable(GL_SCISSOR_TEST);
             s.gl->present({20, 20, 60, 60});
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        scene = testing::buildScene();
        ASSERT_TRUE(testing::drawGlFrame(*scene->gl));
        kept = testing::KeptPicture(0, scene->window.get());
        frames(0.1);
        c.make(*this, *scene);
        frames(0.6);
        EXPECT_EQ(kept.differences(), "");
    }
}

// Screens pushed and popped with a slide and a curl, and a sheet raised and let down: at each
// step's end the window shows the screen it has come to.
TEST_F(Repaint, EveryScreenPushedPoppedOrRaisedShowsWhole) {
    auto window = std::make_shared<Window>(Screen::main().bounds());
    auto nav = std::make_shared<NavigationController>(std::make_shared<Page>(0xF4F4F4));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    kept = testing::KeptPicture(0, window.get());
    frames(0.1);
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"pushed", [&] { nav->pushViewController(std::make_shared<Page>(0x3366CC), true); }},
        {"popped", [&] { nav->popViewController(true); }},
        {"pushed with a curl",
         [&] {
             nav->pushViewController(std::make_shared<Page>(0x33AA55), true,
                                     animation::kTransitionCurlUp);
         }},
        {"popped with a curl",
         [&] { nav->popViewController(true, animation::kTransitionCurlDown); }},
        {"a sheet raised",
         [&] { nav->presentViewController(std::make_shared<Page>(0xCC5533), true); }},
        {"a sheet let down", [&] { nav->dismissViewController(true); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        frames(0.7);
        EXPECT_EQ(kept.differences(), "");
    }
}

}  // namespace
}  // namespace ui
