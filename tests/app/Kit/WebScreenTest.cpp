// The web page screen: the green bar, the back button, the caption and the page it loads.
#include <gtest/gtest.h>

#include "app/Kit/ZVBaseWebViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using WebScreen = kit::testing::KitTest;

struct LoginPage : ZVBaseWebViewController {
    using ZVBaseWebViewController::ZVBaseWebViewController;
    int backs = 0;
    void navigationBack() override { ++backs; }
};

TEST_F(WebScreen, ShowsThePageUnderTheGreenBarWithItsBackButtonAndCaption) {
    ui::web::test::setPage("https://open.example.com/login", {"登录", "", std::nullopt});
    auto page = std::make_shared<LoginPage>("https://open.example.com/login");
    auto nav = std::make_shared<ui::NavigationController>(page);
    window_->setRootViewController(nav);
    runFor(0.1);

    EXPECT_EQ(page->webView().request().url, "https://open.example.com/login");
    EXPECT_EQ(page->webView().pageText(), "登录");
    ASSERT_TRUE(nav->navigationBar().backgroundImage());
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(page->view()->backgroundColor(), ui::Color::hex(0xDDEBC4));
    auto left = page->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(left && left->customView);
    EXPECT_EQ(left->customView->frame().size(), (ui::Size{50, 29}));
    dynamic_cast<ui::Button&>(*left->customView).sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(page->backs, 1);

    page->setCaption("授权登录");
    auto* label = dynamic_cast<ui::Label*>(page->navigationItem().titleView().get());
    ASSERT_TRUE(label);
    const ui::Rect first = label->frame();
    EXPECT_NEAR(first.midX(), 160, 0.5);
    page->setCaption("另一个标题");  // the label stays, only its text changes
    EXPECT_EQ(page->navigationItem().titleView().get(), label);
    EXPECT_EQ(label->text(), "另一个标题");
    EXPECT_EQ(page->caption(), "另一个标题");
    EXPECT_FALSE(page->shouldAutorotateToInterfaceOrientation(ui::orientation::kLandscapeLeft));
}

}  // namespace
