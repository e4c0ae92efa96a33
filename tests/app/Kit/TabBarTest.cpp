#include "app/Kit/ZVTabBar.h"

#include <gtest/gtest.h>

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using TabBar = kit::testing::KitTest;

struct Touched : ZVTabBarDelegate {
    std::vector<int> types;
    void tabBarButtonTouched(ZVTabBar&, ui::Button& b, int type) override {
        types.push_back(type);
        EXPECT_EQ(b.tag(), type == 0   ? ZVTabBar::kLeftTag
                           : type == 1 ? ZVTabBar::kMiddleTag
                                       : ZVTabBar::kRightTag);
    }
};

void tap(ui::Window& w, ui::Point p) {
    w.touch(ui::TouchPhase::kBegan, {p}, 0);
    w.touch(ui::TouchPhase::kEnded, {p}, 0.05);
}

TEST_F(TabBar, ButtonsTakeTheirPlacesAndReportTheirTouches) {
    auto bar = std::make_shared<ZVTabBar>(ui::Rect{0, 431, 320, 49});
    window_->addSubview(bar);
    auto touched = std::make_shared<Touched>();
    bar->setDelegate(touched);
    bar->setBackgroundImage(gfx::Image::named("tabbar.png"));
    bar->setLeftImage(gfx::Image::named("tab_sync.png"));
    bar->setMiddleImage(gfx::Image::named("tab_add.png"));
    bar->setRightImage(gfx::Image::named("tab_edit.png"));
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->leftButton().frame(), (ui::Rect{8, 10, 50, 29}));
    EXPECT_EQ(bar->middleButton().frame(), (ui::Rect{135, 10, 50, 29}));
    EXPECT_EQ(bar->rightButton().frame(), (ui::Rect{262, 10, 50, 29}));
    EXPECT_EQ(bar->backgroundView()->frame(), (ui::Rect{0, 0, 320, 49}));
    tap(*window_, {30, 455});
    tap(*window_, {160, 455});
    tap(*window_, {290, 455});
    EXPECT_EQ(touched->types, (std::vector<int>{0, 1, 2}));

    // Without its picture a button stays where it was, disabled.
    bar->setLeftImage(nullptr);
    bar->leftButton().setFrame({1, 2, 50, 29});
    bar->rightButton().setFrame({1, 2, 50, 29});
    bar->layoutIfNeeded();
    EXPECT_FALSE(bar->leftButton().isEnabled());
    EXPECT_EQ(bar->leftButton().frame(), (ui::Rect{1, 2, 50, 29}));
    EXPECT_EQ(bar->rightButton().frame(), (ui::Rect{262, 10, 50, 29}));
}

TEST_F(TabBar, ABackgroundSetLastStaysBeneathTheButtons) {
    auto bar = std::make_shared<ZVTabBar>(ui::Rect{0, 431, 320, 49});
    window_->addSubview(bar);
    auto touched = std::make_shared<Touched>();
    bar->setDelegate(touched);
    bar->setRightImage(gfx::Image::named("tab_clear.png"));
    bar->setText(std::string("共 3 个城市"));
    bar->setBackgroundImage(gfx::Image::named("tabbar.png"));
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->subviews().front().get(), bar->backgroundView());
    tap(*window_, {290, 455});
    EXPECT_EQ(touched->types, std::vector<int>{2});
    const ui::Rect text = bar->textLabel().frame();
    EXPECT_NEAR(text.midX(), 160, 0.5);
    EXPECT_NEAR(text.midY(), 24.5, 0.5);
    EXPECT_EQ(bar->textLabel().tag(), ZVTabBar::kTextTag);
}

}  // namespace
