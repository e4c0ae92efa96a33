// The kit end to end on the 320 x 480 phone and the manual clock: real screens on the
// navigator's stack, toasts counting their changes, the alert's delayed show, and the toast's
// drawing read back from a window snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Kit/ZVLoadingBars.h"
#include "app/Kit/ZVProgressBar.h"
#include "app/Kit/ZVSlideButton.h"
#include "app/Kit/ZVToastView.h"
#include "app/Kit/ZVUsageLog.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using UiKitEndToEnd = kit::testing::KitTest;

struct Screen : ZVBaseViewController {
    void navigationBack() override { navigationController()->popViewController(true); }
};

struct Slides : ZVInstructionSlides {
    bool isShowing() const override { return true; }
};

int channel(gfx::Argb c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

class UiKitScreens : public UiKitEndToEnd {
  protected:
    UiKitScreens() {
        auto& nav = ui::Navigator::shared();
        nav.map("Zuvo://home", [](const ui::URLMatch&) {
            auto s = std::make_shared<Screen>();
            return s;
        });
        nav.map("Zuvo://settings", [](const ui::URLMatch&) { return std::make_shared<Screen>(); });
        home_ = std::dynamic_pointer_cast<Screen>(openURL("Zuvo://home", std::nullopt));
        runFor(0.1);
    }
    int toasts() const {
        int n = 0;
        for (const auto& v : window_->subviews())
            n += dynamic_cast<ZVToastView*>(v.get()) != nullptr;
        return n;
    }
    std::shared_ptr<Screen> home_;
};

TEST_F(UiKitScreens, Step1LoadingViewCoversTheWindowWithItsBoxAndBar) {
    auto loading = ZVActivityLoadingView::showFullScreenLoadingWithText("正在查询，请稍侯");
    runFor(0.1);
    EXPECT_EQ(loading->boxView().convertRectTo(loading->boxView().bounds(), nullptr),
              (ui::Rect{86.5, 190.5, 147, 99}));
    EXPECT_EQ(loading->animationBar().frame().origin(), (ui::Point{44, 25}));
    ZVActivityLoadingView::hideFullScreenLoading();
    EXPECT_EQ(loading->superview(), nullptr);
    EXPECT_FALSE(loading->animationBar().isAnimating());
}

TEST_F(UiKitScreens, Step2ToastOutlivesAsManyScreenChangesAsAsked) {
    home_->setCaption("首页");
    auto settings = openURL("Zuvo://settings", std::nullopt);
    runFor(0.5);
    // A success toast shown while the screen closes: it survives the pop...
    ASSERT_TRUE(ZVToastView::showToast("保存成功", 10, {0, 0}, 1));
    dynamic_cast<Screen&>(*settings).navigationBack();
    runFor(0.5);
    EXPECT_EQ(toasts(), 1);
    // ...and goes with the next screen change.
    openURL("Zuvo://settings", std::nullopt);
    EXPECT_EQ(toasts(), 0);

    ZVInstructionManager::sharedInstance().setSlides(std::make_shared<Slides>());
    EXPECT_FALSE(ZVToastView::showToast("x", 3, {0, 0}));
    EXPECT_FALSE(ZVToastView::showNetLinkError());
    EXPECT_EQ(toasts(), 0);
    ZVInstructionManager::sharedInstance().setSlides(nullptr);
    runFor(0.5);  // the last push settles
}

TEST_F(UiKitScreens, Step3OneButtonAlertComesUpOnTheClock) {
    auto alert =
        ZVAlertView::alertViewWithTitle("提示", "确定要清除搜索历史吗？", {}, "确定", std::nullopt);
    alert->show();
    const double shown = ns::Clock::monotonic();
    while (!alert->superview() && ns::Clock::monotonic() - shown < 1) runFor(0.01);
    EXPECT_NEAR(ns::Clock::monotonic() - shown, 0.2, 0.011);
    ASSERT_EQ(alert->superview(), window_.get());
    alert->layoutIfNeeded();
    EXPECT_EQ(alert->cancelButton().frame().x, 85);
    EXPECT_EQ(alert->alertView().frame().height, 175);
    // Touches anywhere outside the box land on the alert, not on the screen beneath.
    EXPECT_TRUE(window_->hitTest({10, 10})->isDescendantOf(alert.get()));
    alert->cancel();
    EXPECT_EQ(alert->superview(), nullptr);
}

TEST_F(UiKitScreens, Step4ToastDrawsItsTranslucentBoxAndTextInTheSnapshot) {
    // Two equal words: the toast's centre falls in the gap between them.
    auto toast = ZVToastView::showToast("不给力      不给力", 5, {0, 0});
    ASSERT_TRUE(toast);
    runFor(0.6);  // faded in
    auto shot = window_->snapshot(1);
    ASSERT_TRUE(shot);
    const ui::Rect f = toast->frame();
    const ui::Rect box{f.x + 3, f.y + 7, f.width - 6, f.height - 14};

    // At the centre: the fill at half alpha over the screen colour seen through the shadow
    // beneath it. The shadow darkens the three channels of what lies below alike, so each
    // channel must give the same darkening for a 0x363533 fill at alpha 0.5.
    const gfx::Argb px = shot->pixel(static_cast<int>(box.midX()), static_cast<int>(box.midY()));
    const uint32_t fill = 0x363533;
    const uint32_t under = 0xDDEBC4;
    std::vector<double> darkening;
    for (int shift : {16, 8, 0}) {
        darkening.push_back((channel(px, shift) - 0.5 * channel(fill, shift)) /
                            (0.5 * channel(under, shift)));
    }
    for (double k : darkening) {
        EXPECT_NEAR(k, darkening[0], 0.03);
        EXPECT_GT(k, 0.6);
        EXPECT_LE(k, 1.01);
    }

    // White text pixels lie inside the box, and none around it.
    int inside = 0;
    for (int y = static_cast<int>(box.y); y < static_cast<int>(box.maxY()); ++y) {
        for (int x = static_cast<int>(box.x); x < static_cast<int>(box.maxX()); ++x) {
            const gfx::Argb c = shot->pixel(x, y);
            inside += channel(c, 16) > 200 && channel(c, 8) > 200 && channel(c, 0) > 200;
        }
    }
    EXPECT_GT(inside, 20);
    const gfx::Argb left = shot->pixel(static_cast<int>(box.x) - 20, static_cast<int>(box.midY()));
    EXPECT_EQ(left & 0xFFFFFF, under);
}

TEST_F(UiKitScreens, Step5ProgressBarFillsHalfItsTrack) {
    auto dialog = std::make_shared<ZVProgressView>("正在同步");
    dialog->showAnimated(true);
    auto bar = std::make_shared<ZVProgressBar>(ui::Rect{0, 0, 200, 17});
    dialog->boxView().addSubview(bar);
    bar->setProgress(0.5f);
    runFor(0.1);
    EXPECT_EQ(bar->fillView().frame().x, 3);
    EXPECT_EQ(bar->fillView().frame().width, 97);
    dialog->dismissAnimated(false, nullptr);

    // The settings screen's slide switch reports each side the user slides to.
    std::vector<int> events;
    ZVUsageLog::setSink([&](int e) { events.push_back(e); });
    auto slide = std::make_shared<ZVSlideButton>(ui::Rect{190, 120, 110, 35});
    home_->view()->addSubview(slide);
    slide->setOn(true);
    runFor(0.1);
    const ui::Point right = slide->convertPointTo({90, 17}, nullptr);
    const ui::Point left = slide->convertPointTo({20, 17}, nullptr);
    for (ui::Point p : {right, left}) {
        window_->touch(ui::TouchPhase::kBegan, {p}, ns::Clock::monotonic());
        window_->touch(ui::TouchPhase::kEnded, {p}, ns::Clock::monotonic() + 0.05);
        runFor(0.5);
    }
    EXPECT_EQ(events, (std::vector<int>{1604, 1605}));
    EXPECT_TRUE(slide->on());
    ZVUsageLog::setSink(nullptr);
}

TEST_F(UiKitScreens, Step6BaseScreenShowsItsGreenBarAndItsBackButtonInPlace) {
    home_->setCaption("首页");
    runFor(0.1);
    auto& bar = home_->navigationController()->navigationBar();
    auto item = home_->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(item && item->customView);
    ui::View& back = *item->customView;
    EXPECT_EQ(back.convertRectTo(back.bounds(), &bar), (ui::Rect{8, 8, 50, 29}));

    // What the button adds to the picture spans its frame, below the 20-point status strip.
    auto shown = window_->snapshot(1);
    back.setHidden(true);
    auto hidden = window_->snapshot(1);
    back.setHidden(false);
    ASSERT_TRUE(shown && hidden);
    int minX = shown->pixelWidth(), minY = shown->pixelHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < shown->pixelHeight(); ++y) {
        for (int x = 0; x < shown->pixelWidth(); ++x) {
            if (shown->pixel(x, y) == hidden->pixel(x, y)) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    EXPECT_EQ(minX, 8);
    EXPECT_EQ(minY, 28);
    EXPECT_EQ(maxX, 8 + 50 - 1);
    EXPECT_EQ(maxY, 28 + 29 - 1);

    // The bar shows the green picture, not its own tint.
    const gfx::Argb px = hidden->pixel(300, 42);
    EXPECT_GT(channel(px, 8), channel(px, 16));
    EXPECT_GT(channel(px, 8), channel(px, 0));
}

}  // namespace
