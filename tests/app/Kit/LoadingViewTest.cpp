#include "app/Kit/ZVActivityLoadingView.h"

#include <gtest/gtest.h>

#include "app/Kit/ZVLoadingBars.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using LoadingView = kit::testing::KitTest;

struct Cancels : ZVActivityLoadingViewDelegate {
    int count = 0;
    void touchCancelActivityLoadingView(ZVActivityLoadingView&) override { ++count; }
};

std::shared_ptr<ui::View> parentOn(ui::Window& w) {
    auto parent = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
    w.addSubview(parent);
    return parent;
}

TEST_F(LoadingView, BoxBarAndTextSitWhereTheScreensExpect) {
    auto parent = parentOn(*window_);
    auto loading = ZVActivityLoadingView::showInView(parent.get(), "正在加载，请稍候");
    loading->layoutIfNeeded();
    EXPECT_EQ(loading->frame(), parent->bounds());
    EXPECT_EQ(loading->boxView().frame(), (ui::Rect{86.5, 190.5, 147, 99}));
    EXPECT_EQ(loading->animationBar().frame(), (ui::Rect{44, 25, 59, 16}));
    EXPECT_EQ(loading->textLabel().frame().y, 59);
    EXPECT_NEAR(loading->textLabel().frame().midX(), 73.5, 0.01);

    // Without text the bar is centred; the stored top stays when the parent grows taller,
    // while the box follows a new width.
    loading->setText("");
    parent->setFrame({0, 0, 480, 600});
    loading->layoutIfNeeded();
    EXPECT_EQ(loading->animationBar().frame(), (ui::Rect{44, 41.5, 59, 16}));
    EXPECT_EQ(loading->boxView().frame(), (ui::Rect{166.5, 190.5, 147, 99}));
}

TEST_F(LoadingView, NotCoveringTheParentTheViewIsTheBox) {
    auto parent = parentOn(*window_);
    auto slim = std::make_shared<ZVActivityLoadingView>(parent.get(), "", false);
    slim->topPadding = 11;
    slim->boxWidth = 277;
    slim->boxHeight = 59;
    slim->boxOriginY = 5;
    slim->show();
    slim->layoutIfNeeded();
    EXPECT_EQ(slim->frame(), (ui::Rect{21.5, 5, 277, 59}));
    EXPECT_EQ(slim->boxView().frame(), (ui::Rect{0, 0, 277, 59}));
}

TEST_F(LoadingView, HideFromViewTakesTheFirstAndStopsItsBar) {
    auto parent = parentOn(*window_);
    auto first = ZVActivityLoadingView::showInView(parent.get(), "一");
    auto second = ZVActivityLoadingView::showInView(parent.get(), "二");
    EXPECT_TRUE(first->animationBar().isAnimating());
    ZVActivityLoadingView::hideFromView(parent.get());
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), parent.get());
    // The hidden one's bar no longer runs, and its delayed block starts never come.
    EXPECT_FALSE(first->animationBar().isAnimating());
    EXPECT_EQ(first->animationBar().pendingStarts(), 0u);
    runFor(2);
    for (const auto& block : first->animationBar().subviews()) {
        EXPECT_TRUE(block->layer().animationKeys().empty());
    }
    ZVActivityLoadingView::hideFromView(parent.get());
    ZVActivityLoadingView::hideFromView(parent.get());  // none left: nothing happens
    EXPECT_EQ(second->superview(), nullptr);

    auto full = ZVActivityLoadingView::showFullScreenLoadingWithText("请稍候...");
    EXPECT_EQ(full->superview(), window_.get());
    ZVActivityLoadingView::hideFullScreenLoading();
    EXPECT_EQ(full->superview(), nullptr);
}

TEST_F(LoadingView, TouchOutsideTheBoxCancelsOnlyWhenAsked) {
    auto parent = parentOn(*window_);
    auto cancels = std::make_shared<Cancels>();
    for (bool touchCancel : {false, true}) {
        auto loading = std::make_shared<ZVActivityLoadingView>(parent.get(), "正在查询，请稍侯",
                                                               true, touchCancel);
        loading->setDelegate(cancels);
        loading->show();
        loading->layoutIfNeeded();
        for (ui::Point p : {ui::Point{160, 240}, ui::Point{20, 20}}) {
            window_->touch(ui::TouchPhase::kBegan, {p}, 0);
            window_->touch(ui::TouchPhase::kEnded, {p}, 0.1);
        }
        EXPECT_EQ(cancels->count, touchCancel ? 1 : 0);
        EXPECT_EQ(loading->superview() == nullptr, touchCancel);
        loading->removeFromSuperview();
    }
}

TEST(LoadingBar, BlocksFlashOneAfterAnotherOnTheClock) {
    auto bar = ZVAsyncLoadingBar::loadingBar();
    bar->setFrame({0, 0, 59, 16});
    auto a = bar->animationForCellIndex(2);
    EXPECT_EQ(a->keyPath, "backgroundColor");
    ASSERT_EQ(a->keyTimes.size(), 4u);
    EXPECT_NEAR(a->keyTimes[1], 0.1, 1e-12);
    EXPECT_NEAR(a->keyTimes[2], 0.2, 1e-12);
    EXPECT_EQ(a->duration, 1.4);
    EXPECT_EQ(std::get<ui::Color>(a->keyValues[1]), ui::Color::hex(0xFFD21C));
    EXPECT_EQ(std::get<ui::Color>(a->keyValues[0]), ui::Color::hex(0xFFF0B5));
}

TEST_F(LoadingView, BarBuildsItsBlocksAndStartsThemInTurn) {
    auto bar = ZVAsyncLoadingBar::loadingBar();
    window_->addSubview(bar);
    bar->startAnimating();
    ASSERT_EQ(bar->subviews().size(), 5u);
    EXPECT_EQ(bar->subviews()[0]->frame(), (ui::Rect{1.5, 1.5, 39.4, 27}));
    EXPECT_EQ(bar->subviews()[4]->backgroundColor(), ui::Color::hex(0xFFD1D1));
    runFor(0.35);
    EXPECT_FALSE(bar->subviews()[0]->layer().animationKeys().empty());
    EXPECT_FALSE(bar->subviews()[1]->layer().animationKeys().empty());
    EXPECT_TRUE(bar->subviews()[2]->layer().animationKeys().empty());
    bar->startAnimating();  // rebuilt: fresh blocks, fresh starts
    EXPECT_EQ(bar->subviews().size(), 5u);
    EXPECT_EQ(bar->pendingStarts(), 5u);
}

TEST(DrawnLoadingBar, ColoursFadeFromStrongToPaleWithinOneTransition) {
    auto bar = ZVLoadingBar::loadingBar();
    bar->setStatic();
    ASSERT_EQ(bar->currentColors.size(), 5u);
    EXPECT_EQ(bar->currentColors[1], ui::Color::hex(0xF05C5C));  // no colour yet: strong
    const ui::Color strong = ui::Color::hex(0xF05C5C), pale = ui::Color::hex(0xFFD1D1);
    // Block 1 begins at 0.14: exactly then it keeps its colour, half way it is half way.
    bar->currentColors[1] = ui::Color::hex(0x123456);
    EXPECT_EQ(bar->colorForCellIndex(1, 0.14), ui::Color::hex(0x123456));
    const ui::Color mid = bar->colorForCellIndex(1, 0.14 + 0.0875);
    EXPECT_NEAR(mid.g, (strong.g + pale.g) / 2, 1e-9);
    EXPECT_EQ(bar->colorForCellIndex(1, 0.4), pale);
    EXPECT_EQ(bar->colorForCellIndex(1, 0.7 + 0.5), pale);  // the next cycle
}

}  // namespace
