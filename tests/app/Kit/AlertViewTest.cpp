#include "app/Kit/ZVAlertView.h"

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/TextView.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using AlertView = kit::testing::KitTest;

struct Clicks : ZVAlertViewDelegate {
    std::vector<int> indexes;
    std::vector<bool> onWindow;
    void alertViewClickedButtonAtIndex(ZVAlertView& alert, int index) override {
        indexes.push_back(index);
        onWindow.push_back(alert.superview() != nullptr);
    }
};

std::vector<ZVAlertView*> alertsOn(ui::Window& w) {
    std::vector<ZVAlertView*> out;
    for (const auto& v : w.subviews()) {
        if (auto* a = dynamic_cast<ZVAlertView*>(v.get())) out.push_back(a);
    }
    return out;
}

TEST(AlertLayout, BoxAndMessageHeightsFollowTheMessageHeight) {
    struct Case {
        double a, gap, message, box;
    };
    const Case cases[] = {
        {0, 14, 82, 175},  {18, 14, 82, 175},   {71, 14, 82, 175},   {71.5, 10, 82, 185},
        {72, 10, 82, 205}, {100, 10, 110, 233}, {118, 10, 118, 236}, {300, 10, 118, 236},
    };
    for (const auto& c : cases) {
        auto m = ZVAlertView::metricsForMessageHeight(c.a);
        EXPECT_EQ(m.gap, c.gap) << c.a;
        EXPECT_EQ(m.messageHeight, c.message) << c.a;
        EXPECT_EQ(m.boxHeight, c.box) << c.a;
    }
}

TEST_F(AlertView, OneButtonAlertIsCentredInTheSmallestBox) {
    auto alert =
        ZVAlertView::alertViewWithTitle("提示", "确定要退出吗？", {}, "确定", std::nullopt);
    alert->layoutIfNeeded();
    EXPECT_EQ(alert->frame(), (ui::Rect{0, 0, 320, 480}));
    EXPECT_EQ(alert->alertView().frame(), (ui::Rect{31.5, 152.5, 257, 175}));
    EXPECT_EQ(alert->cancelButton().frame(), (ui::Rect{85, 124, 87, 35}));
    EXPECT_EQ(alert->messageView().frame().height, 82);
    EXPECT_EQ(alert->otherButton(), nullptr);

    auto two = ZVAlertView::alertViewWithTitle("提示", {}, "取消", std::string("确定"));
    two->layoutIfNeeded();
    EXPECT_EQ(two->cancelButton().frame(), (ui::Rect{23, 124, 87, 35}));
    EXPECT_EQ(two->otherButton()->frame(), (ui::Rect{150, 124, 87, 35}));

    // Long release notes reach the tallest box and scroll only when asked.
    std::string notes;
    for (int i = 0; i < 40; ++i) notes += "新版本修复了若干问题。";
    auto tall =
        ZVAlertView::alertViewWithTitle("发现新版本", notes, {}, "取消", std::string("升级"));
    tall->layoutIfNeeded();
    EXPECT_EQ(tall->alertView().frame().height, 236);
    EXPECT_EQ(tall->messageView().frame().height, 118);
    tall->setScrollable(true);
    EXPECT_TRUE(tall->messageView().isScrollEnabled());
}

TEST_F(AlertView, ShowsAfterTheDelayAndButtonsTellTheDelegateBeforeLeaving) {
    ns::test::NotificationRecorder rec;
    auto clicks = std::make_shared<Clicks>();
    auto alert =
        ZVAlertView::alertViewWithTitle("提示", "删除吗？", clicks, "取消", std::string("删除"));
    alert->show();
    EXPECT_EQ(rec.names(), std::vector<std::string>{"stopcontrolhidenotification"});
    runFor(0.19);
    EXPECT_TRUE(alertsOn(*window_).empty());
    runFor(0.02);
    ASSERT_EQ(alertsOn(*window_), std::vector<ZVAlertView*>{alert.get()});
    EXPECT_TRUE(alert->alertView().layer().animation(ZVAlertView::kPopupAnimationKey));

    alert->otherButton()->sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(clicks->indexes, std::vector<int>{1});
    EXPECT_EQ(clicks->onWindow, std::vector<bool>{true});
    EXPECT_TRUE(alertsOn(*window_).empty());
    EXPECT_EQ(rec.names(), (std::vector<std::string>{"stopcontrolhidenotification",
                                                     "startcontrolhidenotification"}));
}

TEST_F(AlertView, ANewAlertReplacesTheShownOneWithoutTellingItsDelegate) {
    auto clicks = std::make_shared<Clicks>();
    auto first = ZVAlertView::alertViewWithTitle("一", {}, clicks, "好", std::nullopt);
    first->show();
    runFor(0.3);
    auto second = ZVAlertView::alertViewWithTitle("二", {}, {}, "好", std::nullopt);
    second->show();
    EXPECT_TRUE(alertsOn(*window_).empty());
    runFor(0.3);
    EXPECT_EQ(alertsOn(*window_), std::vector<ZVAlertView*>{second.get()});
    EXPECT_TRUE(clicks->indexes.empty());
}

TEST_F(AlertView, DismissRemovesTheAlertAskedAndStopsOneStillWaiting) {
    auto shown = ZVAlertView::alertViewWithTitle("一", {}, {}, "好", std::nullopt);
    auto waiting = ZVAlertView::alertViewWithTitle("二", {}, {}, "好", std::nullopt);
    shown->show();
    runFor(0.3);
    // Put a second alert on the window directly, under the first, so "the first one found"
    // is not the one asked to go.
    auto other = ZVAlertView::alertViewWithTitle("三", {}, {}, "好", std::nullopt);
    window_->insertSubview(other, 0);
    shown->dismiss();
    EXPECT_EQ(alertsOn(*window_), std::vector<ZVAlertView*>{other.get()});

    other->removeFromSuperview();

    ns::test::NotificationRecorder rec;
    waiting->show();
    waiting->dismiss();
    runFor(0.5);
    EXPECT_TRUE(alertsOn(*window_).empty());
    EXPECT_FALSE(waiting->isPending());
    EXPECT_EQ(rec.names(), (std::vector<std::string>{"stopcontrolhidenotification",
                                                     "startcontrolhidenotification"}));
}

TEST_F(AlertView, WithoutAWindowOnlyTheStopNoticeIsPosted) {
    ui::Navigator::shared().reset();
    ns::test::NotificationRecorder rec;
    auto alert = ZVAlertView::alertViewWithTitle("提示", {}, {}, "好", std::nullopt);
    alert->show();
    runFor(0.5);
    EXPECT_EQ(alert->superview(), nullptr);
    EXPECT_EQ(rec.names(), std::vector<std::string>{"stopcontrolhidenotification"});
}

}  // namespace

namespace {

// An alert asked for while typing: its buttons stay above the keyboard, and it centres again
// when the keyboard goes.
TEST_F(AlertView, ButtonsStayAboveTheKeyboardAndAnswerATap) {
    ui::Keyboard::show();
    runFor(1);
    ASSERT_TRUE(ui::Keyboard::isVisible());
    auto clicks = std::make_shared<Clicks>();
    const std::string longMessage(40, 'x');
    for (const std::string& message : {std::string("确定要退出吗？"), longMessage + longMessage}) {
        auto alert = ZVAlertView::alertViewWithTitle("提示", message, clicks, "取消", "确定");
        alert->show();
        runFor(1);
        alert->layoutIfNeeded();
        for (ui::Button* button : {&alert->cancelButton(), alert->otherButton()}) {
            const ui::Rect f = button->convertRectTo(button->bounds(), window_.get());
            EXPECT_LE(f.maxY(), ui::Keyboard::frame().y) << message;
        }
        clicks->indexes.clear();
        ASSERT_TRUE(ui::test::tap(*alert->otherButton()));
        EXPECT_EQ(clicks->indexes, std::vector<int>{1}) << message;
        runFor(1);
    }
    auto alert =
        ZVAlertView::alertViewWithTitle("提示", "确定要退出吗？", {}, "确定", std::nullopt);
    alert->show();
    runFor(1);
    ui::Keyboard::hide();
    runFor(1);
    alert->layoutIfNeeded();
    EXPECT_EQ(alert->alertView().frame(), (ui::Rect{31.5, 152.5, 257, 175}));
    ui::Keyboard::reset();
}

}  // namespace
