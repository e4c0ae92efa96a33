#include "app/Kit/ZVBaseViewController.h"

#include <gtest/gtest.h>

#include "platform/gfx/Image.h"
#include "platform/ns/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using BaseScreen = kit::testing::KitTest;

struct Screen : ZVBaseViewController {
    int backs = 0;
    void navigationBack() override { ++backs; }
};

struct Stack {
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<ui::NavigationController> nav;
};

Stack openScreen(ui::Window& window) {
    Stack s;
    s.nav = std::make_shared<ui::NavigationController>(s.screen);
    window.setRootViewController(s.nav);
    ns::RunLoop::main().runFor(0.1);
    return s;
}

TEST_F(BaseScreen, ShowsTheGreenBarTheBackButtonAndTheScreenColour) {
    auto s = openScreen(*window_);
    auto& bar = s.nav->navigationBar();
    ASSERT_TRUE(bar.backgroundImage());
    EXPECT_EQ(bar.backgroundImage()->size(), (ui::Size{320, 44}));
    EXPECT_EQ(s.screen->view()->backgroundColor(), ui::Color::hex(0xDDEBC4));

    auto left = s.screen->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(left && left->customView);
    auto& back = dynamic_cast<ui::Button&>(*left->customView);
    window_->layoutTree();
    EXPECT_EQ(back.frame(), (ui::Rect{8, 8, 50, 29}));
    EXPECT_EQ(back.superview(), &bar);
    EXPECT_EQ(back.autoresizingMask(), ui::autoresizing::kFlexibleWidth);
    EXPECT_TRUE(back.image(ui::control::kNormal));
    back.sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(s.screen->backs, 1);

    // Set up again before each appearance: still one back button item.
    s.screen->setupNavigationBar();
    EXPECT_EQ(s.screen->backs, 1);
}

TEST_F(BaseScreen, BarsWithoutBackgroundPicturesGetAPictureViewBehindTheirItems) {
    ns::Device device = ns::Device::current();
    device.systemVersion = "4.3";
    ns::test::setDevice(device);
    auto s = openScreen(*window_);
    auto& bar = s.nav->navigationBar();
    EXPECT_FALSE(bar.backgroundImage());
    auto count = [&bar](int tag) {
        int n = 0;
        for (const auto& v : bar.subviews()) n += v->tag() == tag;
        return n;
    };
    EXPECT_EQ(count(kBaseBarBackgroundTag), 1);
    auto* back = dynamic_cast<ui::ImageView*>(bar.subviews().front().get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tag(), kBaseBarBackgroundTag);
    EXPECT_EQ(back->frame(), bar.bounds());
    // The picture shows where the bar's own tint would be.
    const gfx::Argb px = window_->snapshot(1)->pixel(300, 40);
    EXPECT_GT((px >> 8) & 0xFF, (px >> 16) & 0xFF);
    EXPECT_GT((px >> 8) & 0xFF, px & 0xFF);

    // Set up again: the same view, sent back and given the screen's current picture.
    auto orange = gfx::Image::named("navibar_orange.png");
    s.screen->setNavbarImage(orange);
    bar.bringSubviewToFront(back);
    s.screen->setupNavigationBar();
    EXPECT_EQ(count(kBaseBarBackgroundTag), 1);
    EXPECT_EQ(bar.subviews().front().get(), back);
    EXPECT_EQ(back->image(), orange);

    // The table base leaves a view it finds as it is.
    auto table = std::make_shared<ZVBaseTableViewController>();
    s.nav->pushViewController(table, false);
    runFor(0.1);
    ASSERT_EQ(count(kTableBarBackgroundTag), 1);
    auto* tableBack = dynamic_cast<ui::ImageView*>(bar.viewWithTag(kTableBarBackgroundTag));
    ASSERT_TRUE(tableBack);
    tableBack->setImage(orange);
    bar.bringSubviewToFront(tableBack);
    table->setupNavigationBar();
    EXPECT_EQ(count(kTableBarBackgroundTag), 1);
    EXPECT_EQ(tableBack->image(), orange);
    EXPECT_NE(bar.subviews().front().get(), tableBack);
}

TEST_F(BaseScreen, CaptionLabelKeepsTheWidthOfTheFirstCaption) {
    auto s = openScreen(*window_);
    s.screen->setCaption("设置");
    auto* label = dynamic_cast<ui::Label*>(s.screen->navigationItem().titleView().get());
    ASSERT_TRUE(label);
    const ui::Rect first = label->frame();
    EXPECT_NEAR(first.midX(), 160, 0.5);
    EXPECT_EQ(first.height, 44);
    EXPECT_EQ(label->textColor(), ui::Color::hex(0x1A350E));
    s.screen->setCaption("一个长得多的标题文字");
    window_->layoutTree();
    EXPECT_EQ(label->text(), "一个长得多的标题文字");
    EXPECT_EQ(label->frame(), first);
}

TEST_F(BaseScreen, EveryDisappearancePostsOneNotice) {
    auto s = openScreen(*window_);
    ns::test::NotificationRecorder rec(kZVBaseViewControllerWillDisappearNotification);
    auto next = std::make_shared<Screen>();
    s.nav->pushViewController(next, true);
    runFor(0.5);
    EXPECT_EQ(rec.seen().size(), 1u);
    s.nav->popViewController(false);
    runFor(0.1);
    EXPECT_EQ(rec.seen().size(), 2u);
    EXPECT_EQ(rec.seen()[0].object, nullptr);
}

TEST_F(BaseScreen, BarSlidesOutAndBackIn) {
    auto s = openScreen(*window_);
    auto& bar = s.nav->navigationBar();
    const ui::Rect rest = bar.frame();
    int ran = 0;

    // Without animation the bar hides at once and the closure is kept, not run.
    s.screen->slideOutNavigationBarAnnimated(false, [&] { ran += 10; });
    EXPECT_TRUE(s.screen->slided());
    EXPECT_TRUE(s.nav->isNavigationBarHidden());
    EXPECT_EQ(ran, 0);
    s.screen->slideInNaivgationBarAnnimated(false, nullptr);
    EXPECT_FALSE(s.screen->slided());
    EXPECT_FALSE(s.nav->isNavigationBarHidden());

    s.screen->slideOutNavigationBarAnnimated(true, [&] { ++ran; });
    runFor(0.19);
    EXPECT_EQ(ran, 0);
    runFor(0.05);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(bar.frame().y, rest.y - rest.height);
    EXPECT_EQ(bar.alpha(), 0);

    s.screen->slideInNaivgationBarAnnimated(true, [&] { ran += 100; });
    EXPECT_EQ(bar.alpha(), 1);
    runFor(0.3);
    EXPECT_EQ(ran, 101);
    EXPECT_EQ(bar.frame().y, 20);
}

TEST_F(BaseScreen, OpenURLOpensThePathAnimated) {
    ui::Navigator::shared().map("Zuvo://about",
                                [](const ui::URLMatch&) { return std::make_shared<Screen>(); });
    auto opened = openURL("Zuvo://about", std::nullopt);
    ASSERT_TRUE(dynamic_cast<Screen*>(opened.get()));
    ASSERT_EQ(ui::Navigator::shared().trace().size(), 1u);
    EXPECT_TRUE(ui::Navigator::shared().trace()[0].animated);
    EXPECT_TRUE(ui::Navigator::shared().trace()[0].queryKeys.empty());
    EXPECT_FALSE(opened->view() == nullptr);
}

}  // namespace
