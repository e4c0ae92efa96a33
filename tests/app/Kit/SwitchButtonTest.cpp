#include "app/Kit/ZVSwitchButton.h"

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using SwitchButton = kit::testing::KitTest;

struct Seen : ZVSwitchButtonDelegate {
    std::vector<bool> sides;
    void switchButtonSwitchOn(ZVSwitchButton&, bool on) override { sides.push_back(on); }
};

void tap(ui::Window& w, ui::Point p, double t) {
    w.touch(ui::TouchPhase::kBegan, {p}, t);
    w.touch(ui::TouchPhase::kEnded, {p}, t + 0.05);
    ns::RunLoop::main().runFor(0.5);
}

TEST_F(SwitchButton, TapsSelectAHalfAndEveryChoiceIsTold) {
    auto sw = std::make_shared<ZVSwitchButton>(ui::Rect{80, 100, 160, 30});
    window_->addSubview(sw);
    auto seen = std::make_shared<Seen>();
    sw->setDelegate(seen);
    sw->setOnName("收藏夹");
    sw->setOffName("历史");
    sw->layoutIfNeeded();
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(sw->switcher().frame(), (ui::Rect{1.5, 1.5, 77, 27}));
    EXPECT_EQ(sw->onButton().frame(), (ui::Rect{1.5, -6.5, 77, 44.5}));
    EXPECT_EQ(sw->offButton().frame(), (ui::Rect{81.5, -6.5, 77, 44.5}));

    tap(*window_, {80 + 120, 115}, 1);
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(sw->switcher().frame(), (ui::Rect{81.5, 1.5, 77, 27}));
    EXPECT_EQ(sw->offButton().titleColor(ui::control::kNormal), ui::Color::white(1));
    tap(*window_, {80 + 40, 115}, 2);
    tap(*window_, {80 + 40, 115}, 3);  // already on: told again
    tap(*window_, {80 + 80, 115}, 4);  // the gap between the halves: nothing
    EXPECT_EQ(seen->sides, (std::vector<bool>{false, true, true}));

    sw->setOffAnimate(false);
    EXPECT_EQ(sw->switcher().frame().x, 81.5);
    EXPECT_EQ(seen->sides.back(), false);
}

TEST_F(SwitchButton, SwipesSelectTheOtherSide) {
    auto sw = std::make_shared<ZVSwitchButton>(ui::Rect{80, 100, 160, 30});
    window_->addSubview(sw);
    auto seen = std::make_shared<Seen>();
    sw->setDelegate(seen);
    auto swipe = [&](double from, double to, double t) {
        window_->touch(ui::TouchPhase::kBegan, {{from, 115}}, t);
        window_->touch(ui::TouchPhase::kMoved, {{(from + to) / 2, 115}}, t + 0.05);
        window_->touch(ui::TouchPhase::kMoved, {{to, 115}}, t + 0.1);
        window_->touch(ui::TouchPhase::kEnded, {{to, 115}}, t + 0.12);
        runFor(0.5);
    };
    swipe(100, 230, 1);
    EXPECT_FALSE(sw->isOn());
    swipe(230, 100, 2);
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(seen->sides, (std::vector<bool>{false, true}));
}

}  // namespace
