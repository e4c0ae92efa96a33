// The two-way switch: where the thumb and titles sit, and what it tells its delegate.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/Kit/ZVStyleSheet.h"
#include "app/Kit/ZVSwitchButton.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

struct Told : ZVSwitchButtonDelegate {
    std::vector<bool> sides;
    void switchButton(ZVSwitchButton&, bool on) override { sides.push_back(on); }
};

class SwitchButton : public ui::testing::UiTest {
  protected:
    SwitchButton() {
        window->makeKeyAndVisible();
        window->addSubview(button);
        button->setDelegate(told);
        button->setOnName("收藏夹");
        button->setOffName("历史");
        button->layoutIfNeeded();
    }
    void tapAt(ui::Point p) {
        window->touch(ui::TouchPhase::kBegan, {p}, now());
        window->touch(ui::TouchPhase::kEnded, {p}, now() + 0.05);
        runFor(1);
    }
    void swipe(double fromX, double toX) {
        const double y = 120;
        window->touch(ui::TouchPhase::kBegan, {{fromX, y}}, now());
        window->touch(ui::TouchPhase::kMoved, {{(fromX + toX) / 2, y}}, now() + 0.05);
        window->touch(ui::TouchPhase::kEnded, {{toX, y}}, now() + 0.1);
        runFor(1);
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
    std::shared_ptr<ZVSwitchButton> button = ZVSwitchButton::make({60, 100, 200, 40});
    std::shared_ptr<Told> told = std::make_shared<Told>();
};

TEST_F(SwitchButton, ThumbCoversTheSelectedHalfAndTitlesReachBeyondTheTrack) {
    EXPECT_TRUE(button->isOn());
    EXPECT_EQ(button->switcher().frame(), (ui::Rect{1.5, 1.5, 97, 37}));
    EXPECT_EQ(button->onButton().frame(), (ui::Rect{1.5, -6.5, 97, 54.5}));
    EXPECT_EQ(button->offButton().frame(), (ui::Rect{101.5, -6.5, 97, 54.5}));
    EXPECT_EQ(button->onButton().title(ui::control::kNormal), "收藏夹");
    EXPECT_EQ(button->onButton().titleLabel().font().pointSize(), 18);

    button->setOffAnimate(false);  // placed at once, and still told
    EXPECT_EQ(button->switcher().frame(), (ui::Rect{101.5, 1.5, 97, 37}));
    EXPECT_EQ(told->sides, std::vector<bool>{false});
    const auto sheet = ZVStyleSheet::globalSheet();
    EXPECT_EQ(button->offButton().titleColor(ui::control::kNormal), sheet->whiteColor());
    EXPECT_EQ(button->onButton().titleColor(ui::control::kNormal), sheet->darkGreenTextColor());
}

TEST_F(SwitchButton, TapsAndSwipesSelectAndTellEveryTime) {
    tapAt({60 + 50, 120});  // left half of a switch that is on: told again
    EXPECT_EQ(told->sides, std::vector<bool>{true});
    tapAt({60 + 100, 120});  // the gap between the halves
    tapAt({60 + 101.4, 120});
    EXPECT_EQ(told->sides, std::vector<bool>{true});
    tapAt({60 + 150, 120});
    EXPECT_FALSE(button->isOn());
    EXPECT_EQ(button->switcher().layer().presentation().position.x, 150);
    swipe(80, 200);  // a swipe to the right selects the off side again
    swipe(200, 80);
    EXPECT_TRUE(button->isOn());
    EXPECT_EQ(told->sides, (std::vector<bool>{true, false, false, true}));
}

TEST_F(SwitchButton, AnimatedSelectionSlidesTheThumb) {
    button->switchOff();
    EXPECT_EQ(button->switcher().frame().x, 101.5);  // the model moves at once
    runFor(0.15);
    const double mid = button->switcher().layer().presentation().position.x;
    EXPECT_GT(mid, 50);
    EXPECT_LT(mid, 150);
}

}  // namespace
