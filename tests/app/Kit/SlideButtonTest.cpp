// The slide switch: where its parts sit, and what taps and swipes log and tell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Kit/WebLogger.h"
#include "app/Kit/ZVSlideButton.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Files.h"
#include "platform/ns/Record.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

// A plain picture of the size, written into a resources folder of the test's own.
void writeImage(const std::string& folder, const std::string& name, int w, int h) {
    gfx::Image image(std::vector<uint8_t>(size_t(w * h * 4), 0xFF), w, h, 1.0);
    ASSERT_TRUE(image.writePng(folder + "/" + name + ".png"));
}

class SlideButton : public ui::testing::UiTest {
  protected:
    SlideButton() {
        const std::string folder = ns::paths::tmp() + "/res";
        ns::files::makeDirectories(folder);
        writeImage(folder, "openclosebutton", 100, 30);
        writeImage(folder, "blueslider", 50, 24);
        const char* old = std::getenv("ZUVO_RESOURCES");
        oldResources_ = old ? old : "";
        setenv("ZUVO_RESOURCES", folder.c_str(), 1);
        WebLogger::ZuvoLogger().setSink(
            [this](const Json::Value& f) { events.push_back(f["event"].asString()); });
        button = ZVSlideButton::make({10, 100, 120, 40});  // after the pictures are in place
        window->makeKeyAndVisible();
        window->addSubview(button);
        button->setAction([this](ZVSlideButton& b) { told.push_back(b.on()); });
    }
    ~SlideButton() override {
        WebLogger::ZuvoLogger().setSink({});
        if (oldResources_.empty()) {
            unsetenv("ZUVO_RESOURCES");
        } else {
            setenv("ZUVO_RESOURCES", oldResources_.c_str(), 1);
        }
    }
    void touchAt(std::vector<ui::Point> path) {
        double t = now();
        window->touch(ui::TouchPhase::kBegan, {path.front()}, t);
        for (size_t i = 1; i < path.size(); ++i) {
            t += 0.05;
            window->touch(ui::TouchPhase::kMoved, {path[i]}, t);
        }
        window->touch(ui::TouchPhase::kEnded, {path.back()}, t + 0.05);
        runFor(1);
    }
    double sliderX() { return button->sliderView().frame().x; }

    std::string oldResources_;
    std::vector<std::string> events;
    std::vector<bool> told;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
    std::shared_ptr<ZVSlideButton> button;
};

TEST_F(SlideButton, TrackSitsCentredWithTheSliderOnItsLeft) {
    EXPECT_EQ(button->backGroundView().frame(), (ui::Rect{10, 5, 100, 30}));
    EXPECT_EQ(button->sliderView().frame(), (ui::Rect{3, 2.75, 50, 24}));
    EXPECT_EQ(button->secondButton().frame(), (ui::Rect{60, 0, 60, 40}));
    EXPECT_EQ(button->firstButton().titleEdgeInsets, (ui::EdgeInsets{5, 15, 5, 0}));
    EXPECT_EQ(button->secondButton().titleEdgeInsets, (ui::EdgeInsets{5, 0, 5, 15}));
    EXPECT_EQ(button->firstButton().title(ui::control::kNormal), "开启");
    EXPECT_FALSE(button->on());  // the owner sets the real state
}

TEST_F(SlideButton, SetOnPlacesTheSliderQuietly) {
    button->setOn(false);
    EXPECT_EQ(sliderX(), 47);
    EXPECT_EQ(button->secondButton().titleColor(ui::control::kNormal), ui::Color::white(1));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(told.empty());
}

TEST_F(SlideButton, TapsAndSwipesLogOnlyWhenTheSliderMoves) {
    button->setOn(true);
    touchAt({{30, 120}});  // left half of a switch that is on
    EXPECT_EQ(sliderX(), 3);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(told, std::vector<bool>{true});

    touchAt({{20, 120}, {50, 120}, {80, 120}, {110, 120}});  // a swipe to the right
    EXPECT_FALSE(button->on());
    EXPECT_EQ(sliderX(), 47);
    EXPECT_EQ(events, std::vector<std::string>{"1604"});

    touchAt({{100, 120}});  // right half while off: nothing moves
    touchAt({{30, 120}});
    EXPECT_TRUE(button->on());
    EXPECT_EQ(events, (std::vector<std::string>{"1604", "1605"}));
    EXPECT_EQ(told, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(button->firstButton().titleColor(ui::control::kNormal), ui::Color::white(1));
    EXPECT_EQ(button->secondButton().titleColor(ui::control::kNormal), ui::Color::white(0));
}

TEST_F(SlideButton, WithoutAnInstalledSinkEventsAreRecorded) {
    WebLogger::ZuvoLogger().setSink({});
    platform::Record::clear();
    button->setOn(true);
    button->switchBlueView(button->secondButton());
    const auto logged = platform::Record::entries("weblog");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].data["event"], "1604");
}

}  // namespace
