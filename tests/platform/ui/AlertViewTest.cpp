// Alerts over the key window: shown, tapped, recorded and told to their delegate in order.
#include <gtest/gtest.h>

#include "platform/ns/Record.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

using Alerts = testing::UiTest;

struct AlertLog : AlertViewDelegate {
    std::vector<std::string> calls;
    void clickedButtonAtIndex(AlertView&, int i) override {
        calls.push_back("clicked " + std::to_string(i));
    }
    void didPresent(AlertView&) override { calls.push_back("presented"); }
    void willDismiss(AlertView&, int i) override { calls.push_back("will " + std::to_string(i)); }
    void didDismiss(AlertView&, int i) override { calls.push_back("did " + std::to_string(i)); }
};

TEST_F(Alerts, ATappedButtonIsClickedThenDismissedAndEverythingIsRecorded) {
    auto window = std::make_shared<Window>(Screen::main().bounds());
    window->makeKeyAndVisible();
    auto log = std::make_shared<AlertLog>();
    auto alert = std::make_shared<AlertView>("下载城市", "是否下载北京市离线包？", log, "取消",
                                             std::vector<std::string>{"下载"});
    auto bar = std::make_shared<View>(Rect{20, 60, 244, 9});
    alert->addSubview(bar);
    alert->show();
    EXPECT_EQ(AlertView::visible(), (std::vector<std::shared_ptr<AlertView>>{alert}));
    EXPECT_EQ(alert->window(), window.get());
    EXPECT_NEAR(alert->frame().center().y, 284, 0.5);
    runFor(0.3);
    window->layoutTree();
    // Two buttons side by side, the cancel button on the left.
    EXPECT_LT(alert->button(0)->frame().x, alert->button(1)->frame().x);
    EXPECT_EQ(alert->button(0)->frame().y, alert->button(1)->frame().y);
    EXPECT_EQ(bar->superview(), alert.get());

    ASSERT_TRUE(test::tap(*alert->button(1)));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(AlertView::visible().empty());
    runFor(0.3);
    EXPECT_EQ(alert->window(), nullptr);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"presented", "clicked 1", "will 1", "did 1"}));
    EXPECT_FALSE(alert->tapButton(0));  // gone: nothing more to tap

    const auto shown = platform::Record::entries("alert");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].data["title"], "下载城市");
    EXPECT_EQ(shown[0].data["buttons"][1], "下载");
    const auto closed = platform::Record::entries("alert.dismiss");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].data["index"], 1);
}

TEST_F(Alerts, ThreeButtonsStackWithCancelLastAndWorkWithoutAWindow) {
    auto alert = std::make_shared<AlertView>("标题", "", std::weak_ptr<AlertViewDelegate>(), "取消",
                                             std::vector<std::string>{"一", "二"});
    alert->show();
    alert->layoutIfNeeded();
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_LT(alert->button(1)->frame().y, alert->button(2)->frame().y);
    EXPECT_LT(alert->button(2)->frame().y, alert->button(0)->frame().y);
    EXPECT_TRUE(alert->tapButton(0));
    EXPECT_TRUE(AlertView::visible().empty());
}

}  // namespace
}  // namespace ui
