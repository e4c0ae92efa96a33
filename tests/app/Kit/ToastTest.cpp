#include <gtest/gtest.h>

#include "Common/Query/QMEngineError.h"
#include "Common/UI/QMToastView.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Kit/ZVToastView.h"
#include "platform/net/Error.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using Toasts = kit::testing::KitTest;

std::vector<QMToastView*> toastsOn(ui::Window& w) {
    std::vector<QMToastView*> out;
    for (const auto& v : w.subviews()) {
        if (auto* t = dynamic_cast<QMToastView*>(v.get())) out.push_back(t);
    }
    return out;
}

void screenWillDisappear() {
    ns::NotificationCenter::defaultCenter().post(kZVBaseViewControllerWillDisappearNotification);
}

struct Slides : ZVInstructionSlides {
    bool showing = true;
    bool isShowing() const override { return showing; }
};

TEST_F(Toasts, BoxFitsTheTextWithinItsLimits) {
    QMToastView word("好", 1);
    word.sizeToFit();
    const double w = word.label().font().measure("好").width;
    EXPECT_NEAR(word.bounds().width, w + 50, 0.5);
    EXPECT_EQ(word.bounds().height, 56);

    QMToastView longText(std::string(60, 'x') + "很长的提示文字会在两百五十点内换行显示", 1);
    longText.sizeToFit();
    EXPECT_EQ(longText.bounds().width, 280);
    EXPECT_GT(longText.bounds().height, 56);

    ZVToastView app("好", 1, {0, 0});
    app.sizeToFit();
    EXPECT_EQ(app.bounds().height, 52);
    app.layoutIfNeeded();
    EXPECT_EQ(app.label().frame().y, 8);
    EXPECT_EQ(app.bounds().height, 52);
}

TEST_F(Toasts, ASecondTextReusesTheToastAndRestartsItsTimer) {
    auto first = QMToastView::showToast("第一条", 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame().y, 480 - 50 - first->frame().height);
    EXPECT_DOUBLE_EQ(first->alpha(), 1);  // the model; the fade-in shows from 0.2
    runFor(1);
    auto second = QMToastView::showToast("第二条", 5);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->label().text(), "第二条");
    EXPECT_EQ(first->duration(), 2);
    runFor(2.9);  // 3 s after the second request: still up
    EXPECT_EQ(toastsOn(*window_).size(), 1u);
    runFor(0.2);  // the fade-out has begun
    EXPECT_EQ(toastsOn(*window_).size(), 1u);
    runFor(0.6);
    EXPECT_TRUE(toastsOn(*window_).empty());
    EXPECT_FALSE(QMToastView::showToast("x", 1, nullptr));
}

TEST_F(Toasts, ErrorsBecomeToastsByDomain) {
    struct Case {
        ns::Error error;
        std::string app;     // the application toast's text
        std::string common;  // the common toast's text
    };
    const std::string lost = "网络不给力哦";
    const std::string unknown = "抱歉，发生未知错误，请稍候重试。";
    const std::string failed = "网络连接失败，请确认网络正确设置。";
    QMEngineError engine(7, std::string("参数错误"));
    const Case cases[] = {
        {engine.error(), engine.fullMessage(), engine.fullMessage()},
        {ns::Error(net::kErrorDomain, net::kTimeout), lost, failed},
        {ns::Error("http", 500), unknown, unknown},
        {ns::Error("SomethingElse", 1), unknown, unknown},
    };
    for (const auto& c : cases) {
        auto t = ZVToastView::makeZuvoToast(c.error);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->label().text(), c.app) << c.error.domain;
        EXPECT_EQ(t->duration(), 3);
        ZVToastView::hideToast();
        auto q = QMToastView::makeToast(c.error);
        EXPECT_EQ(q->label().text(), c.common) << c.error.domain;
        EXPECT_EQ(q->duration(), 1);
        q->removeFromSuperview();
    }
}

TEST_F(Toasts, SkipCountDecidesHowManyScreenChangesAToastSurvives) {
    auto toast = ZVToastView::showToast("已保存", 10, {0, 0}, 1);
    ASSERT_TRUE(toast);
    screenWillDisappear();
    EXPECT_EQ(toastsOn(*window_).size(), 1u);
    runFor(0.1);
    screenWillDisappear();
    EXPECT_TRUE(toastsOn(*window_).empty());

    auto plain = ZVToastView::showToast("失败", 10, {0, 0});
    screenWillDisappear();
    EXPECT_TRUE(toastsOn(*window_).empty());
    EXPECT_NE(plain, toast);
}

// Screens closed together in one turn (a pop back over several) are one change to the person,
// and a toast that has left the window, though someone still holds it, counts nothing: it
// used to take the next toast with it.
TEST_F(Toasts, OnlyTheToastOnScreenCountsAndOnePopIsOneChange) {
    auto stale = ZVToastView::showToast("旧的", 10, {0, 0});
    screenWillDisappear();
    ASSERT_TRUE(toastsOn(*window_).empty());
    EXPECT_FALSE(stale->hasDismissTimer()) << "off the window its timer let go of it";
    runFor(0.1);

    auto saved = ZVToastView::showToast("家的位置添加成功", 3, {0, 0}, 1);
    ASSERT_NE(saved, stale);
    screenWillDisappear();  // the picking screen
    screenWillDisappear();  // and the input screen beneath it, in the same pop
    EXPECT_EQ(toastsOn(*window_), (std::vector<QMToastView*>{saved.get()}));
    runFor(3.9);
    EXPECT_EQ(toastsOn(*window_).size(), 1u) << "up for its whole time";
    runFor(0.7);
    EXPECT_TRUE(toastsOn(*window_).empty());
}

TEST_F(Toasts, ReusedToastKeepsItsPlaceAndDurationButTakesTheNewCount) {
    auto first = ZVToastView::showToast("一", 4, {0, 150}, 0);
    auto second = ZVToastView::showToast("二", 9, {0, 300}, 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->duration(), 4);
    EXPECT_EQ(second->frame().y, 150);
    EXPECT_EQ(second->maxSkipPageCount(), 2);
    // Any x gives the same, horizontally centred place.
    ZVToastView::hideToast();
    auto moved = ZVToastView::showToast("二", 9, {200, 150});
    EXPECT_EQ(moved->frame().y, 150);
    EXPECT_DOUBLE_EQ(moved->frame().midX(), 160);
    // The common toast's own show reuses it and keeps its look and place.
    auto common = QMToastView::showToast("三", 1);
    EXPECT_EQ(common.get(), moved.get());
    EXPECT_EQ(moved->frame().y, 150);
}

TEST_F(Toasts, NoToastOverTheInstructionSlides) {
    auto slides = std::make_shared<Slides>();
    ZVInstructionManager::sharedInstance().setSlides(slides);
    EXPECT_FALSE(ZVToastView::showToast("x", 1, {0, 0}));
    EXPECT_FALSE(ZVToastView::showNetLinkError());
    slides->showing = false;
    EXPECT_TRUE(ZVToastView::showToast("x", 1, {0, 0}));
    ZVInstructionManager::sharedInstance().setSlides(nullptr);
}

TEST_F(Toasts, LandscapeToastSitsAlongTheLongSide) {
    ui::Application::shared().setStatusBarOrientation(3);
    auto t = ZVToastView::showToast("横屏", 1, {0, 100});
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->frame().x, (480 - t->frame().width) / 2);
    EXPECT_DOUBLE_EQ(t->frame().y, 320 - t->frame().height - 3);
}

TEST_F(Toasts, HideRemovesOnlyExactlyTheApplicationToast) {
    auto brown = std::make_shared<ZVBrownToast>("棕", 1, ui::Point{0, 0});
    window_->addSubview(brown);
    auto common = std::make_shared<QMToastView>("蓝", 1);
    window_->addSubview(common);
    auto app = std::make_shared<ZVToastView>("绿", 1, ui::Point{0, 0});
    window_->addSubview(app);
    ZVToastView::hideToast();
    EXPECT_EQ(toastsOn(*window_), (std::vector<QMToastView*>{brown.get(), common.get()}));
}

TEST_F(Toasts, LoadingCoverShowsOverAViewAndLeaves) {
    auto host = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 400});
    window_->addSubview(host);
    auto cover = std::make_shared<QMLoadingView>("加载中");
    cover->dismissWithAnimation(true);  // not shown: nothing happens
    EXPECT_EQ(cover->superview(), nullptr);
    cover->showInView(*host, true);
    EXPECT_EQ(cover->frame(), host->bounds());
    cover->layoutIfNeeded();
    EXPECT_EQ(cover->contentView().center(), (ui::Point{160, 200}));
    EXPECT_TRUE(cover->indicatorView().isAnimating());
    cover->dismissWithAnimation(true);
    EXPECT_FALSE(cover->isUserInteractionEnabled());
    runFor(0.4);
    EXPECT_EQ(cover->superview(), nullptr);
    EXPECT_TRUE(cover->isUserInteractionEnabled());
}

}  // namespace

namespace {

// A toast asked for again while it fades away comes back and stays its time: the fade that
// was under way used to take it off the window at its end.
TEST_F(Toasts, AToastShownAgainDuringItsFadeStays) {
    auto first = ZVToastView::showToast("拖动大头针可调整位置", 2, {0, 0});
    runFor(3.2);  // the fade-out has begun
    ASSERT_EQ(toastsOn(*window_).size(), 1u);
    auto again = ZVToastView::showToast("家的位置添加成功", 3, {0, 0}, 1);
    EXPECT_EQ(again, first);
    runFor(1);
    EXPECT_EQ(toastsOn(*window_).size(), 1u);
    EXPECT_DOUBLE_EQ(again->alpha(), 1);
    runFor(2.6);
    EXPECT_TRUE(toastsOn(*window_).empty());
}

}  // namespace
