// The feedback screen against the loopback API fake: the GBK form it posts, what counts as
// sent, and what survives leaving the screen.
#include <gtest/gtest.h>

#include "Common/Util/QMStringExtensions.h"
#include "app/Home/ZVFeedbackViewController.h"
#include "app/Kit/ZVToastView.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/Text.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestActions.h"
#include "tests/app/Kit/KitFixture.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

using Reply = tools::FakeApi::Reply;

std::vector<std::string> toastTexts(ui::Window& w) {
    std::vector<std::string> out;
    for (const auto& v : w.subviews())
        if (auto* t = dynamic_cast<QMToastView*>(v.get())) out.push_back(t->label().text());
    return out;
}

class Feedback : public kit::testing::KitTest {
  protected:
    void SetUp() override {
        fake_.setOnChange([] { ns::RunLoop::main().post([] {}); });
        ASSERT_TRUE(fake_.start());
        ASSERT_TRUE(fake_.writeOverrideFile(ns::paths::documents()));
        root_ = std::make_shared<ui::ViewController>();
        nav_ = std::make_shared<ui::NavigationController>(root_);
        window_->setRootViewController(nav_);
        runFor(0.5);
    }
    std::shared_ptr<ZVFeedbackViewController> open() {
        auto screen = std::make_shared<ZVFeedbackViewController>();
        nav_->pushViewController(screen, false);
        runFor(0.5);
        return screen;
    }
    void leave() {
        nav_->popToRootViewController(false);
        runFor(0.5);
    }
    bool waitForPost() {
        return ns::RunLoop::main().runUntil([&] { return !fake_.seen(kFeedbackPath).empty(); }, 20);
    }

    tools::FakeApi fake_;
    std::shared_ptr<ui::ViewController> root_;
    std::shared_ptr<ui::NavigationController> nav_;
};

TEST_F(Feedback, PostsNineFieldsInOrderAsGbkAndClosesWhenAccepted) {
    fake_.script(kFeedbackPath, Reply{200, "ok"});
    auto screen = open();
    EXPECT_TRUE(screen->placeholderShown());
    EXPECT_FALSE(screen->submitButton().isEnabled());
    ui::test::type("  路况很准\n\t");
    EXPECT_FALSE(screen->placeholderShown());
    ASSERT_TRUE(screen->submitButton().isEnabled());
    screen->submitButton().sendActions(ui::control::kTouchUpInside);
    ASSERT_TRUE(waitForPost());
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return screen->submitted(); }, 20));
    runFor(0.5);

    const auto post = fake_.seen(kFeedbackPath).at(0);
    EXPECT_EQ(post.method, "POST");
    const auto fields = ZVFeedbackViewController::formFields("路况很准\n");
    std::string expected;
    for (const auto& [key, value] : fields) {
        if (!expected.empty()) expected += "&";
        expected += key + "=" + ns::text::percentEscape(value, "GBK").bytes;
    }
    EXPECT_EQ(post.body, expected);
    ASSERT_EQ(fields.size(), 9u);
    const std::vector<std::string> order{"os",    "apptype",  "product",  "device", "manufacturer",
                                         "model", "platform", "feedback", "version"};
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(fields[i].first, order[i]);
    // "路" in GBK is C2 B7: the text went in GBK, its line break kept, the blanks trimmed.
    EXPECT_NE(post.body.find("feedback=%C2%B7"), std::string::npos);
    EXPECT_NE(post.body.find("%0A&version="), std::string::npos);

    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    EXPECT_EQ(toastTexts(*window_), std::vector<std::string>{"已提交，感谢你的反馈!"});
    EXPECT_EQ(ZuvoPreference::sharedInstance().unSubmitFeedback(), std::nullopt);
}

TEST_F(Feedback, RefusedPostKeepsTheTextForTheNextVisit) {
    fake_.script(kFeedbackPath, Reply{500, "busy"});
    auto screen = open();
    ui::test::type("导航很好用");
    screen->submitButton().sendActions(ui::control::kTouchUpInside);
    ASSERT_TRUE(waitForPost());
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !toastTexts(*window_).empty(); }, 20));
    EXPECT_FALSE(screen->submitted());
    EXPECT_EQ(toastTexts(*window_), std::vector<std::string>{"网络不给力哦"});
    EXPECT_EQ(screen->textView().text(), "导航很好用");
    leave();

    auto again = open();
    EXPECT_EQ(again->textView().text(), "导航很好用");
    EXPECT_FALSE(again->placeholderShown());
}

TEST_F(Feedback, LengthLimitBlankTextAndTheToastWithoutKeyboard) {
    auto screen = open();
    auto& tv = screen->textView();
    const std::string thousand(kFeedbackMaxLength, 'a');
    EXPECT_TRUE(screen->shouldChangeText(tv, 0, 0, thousand));
    EXPECT_FALSE(screen->shouldChangeText(tv, 0, 0, thousand + "b"));  // 1001 refused
    tv.setText(thousand);
    EXPECT_FALSE(screen->shouldChangeText(tv, 1000, 0, "好"));
    EXPECT_TRUE(screen->shouldChangeText(tv, 0, 1, "好"));

    ZuvoPreference::sharedInstance().setUnSubmitFeedback("旧的");
    tv.setText(" \t ");
    screen->didChange(tv);
    EXPECT_FALSE(screen->submitButton().isEnabled());
    tv.resignFirstResponder();
    screen->submitFeedback();
    EXPECT_EQ(toastTexts(*window_), std::vector<std::string>{"请输入你的建议"});
    EXPECT_TRUE(fake_.seen(kFeedbackPath).empty());
    leave();
    EXPECT_EQ(ZuvoPreference::sharedInstance().unSubmitFeedback(), std::nullopt);
}

}  // namespace

namespace {

// The application may be ended while in the background without the screen ever going: the
// text has to be on disk by then.
TEST_F(Feedback, TheDraftIsKeptWhenTheApplicationGoesToTheBackground) {
    auto screen = open();
    ui::test::type("还没写完的意见");
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidEnterBackground);
    ns::UserDefaults::standard().reset();
    ZuvoPreference::purgeSharedInstance();
    EXPECT_EQ(ZuvoPreference::sharedInstance().unSubmitFeedback().value_or(""), "还没写完的意见");
    // A fresh screen (the next run) finds it.
    leave();
    auto again = open();
    EXPECT_EQ(again->textView().text(), "还没写完的意见");
}

}  // namespace
