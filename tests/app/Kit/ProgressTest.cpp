#include <gtest/gtest.h>

#include "app/Kit/ZVProgressBar.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using Progress = kit::testing::KitTest;

struct BarSeen : ZVProgressBarDelegate {
    std::vector<float> finished;
    void progressBarAnimiatedFinishedWithProgress(ZVProgressBar&, float p) override {
        finished.push_back(p);
    }
};

struct DialogSeen : ZVProgressViewDelegate {
    int cancels = 0;
    std::vector<float> finished;
    void cancelProgress() override { ++cancels; }
    void progressViewAnimiatedFinishedWithProgress(ZVProgressView&, float p) override {
        finished.push_back(p);
    }
};

TEST_F(Progress, FillIsTheProgressOfTheTrackLessItsInsets) {
    auto bar = std::make_shared<ZVProgressBar>(ui::Rect{0, 0, 200, 17});
    window_->addSubview(bar);
    auto seen = std::make_shared<BarSeen>();
    bar->setDelegate(seen);
    ASSERT_TRUE(bar->backgroundImage());
    ASSERT_TRUE(bar->progressImage());
    const double h = bar->progressImage()->size().height;
    struct Case {
        float progress;
        double width;
    };
    for (const Case& c : {Case{0.5f, 97}, Case{0, 0}, Case{1, 194}, Case{1.5f, 291}}) {
        bar->setProgress(c.progress);
        runFor(0.1);
        EXPECT_EQ(bar->fillView().frame(), (ui::Rect{3, (17 - h) / 2, c.width, h})) << c.progress;
    }
    EXPECT_EQ(seen->finished, (std::vector<float>{0.5f, 0, 1, 1.5f}));

    // A new fill picture shows only with the next progress.
    auto other = gfx::Image::named("btn_green_fill.png");
    bar->setProgressImage(other);
    EXPECT_NE(bar->fillView().image(), other);
    bar->setProgress(0.25f);
    EXPECT_EQ(bar->fillView().image(), other);
}

TEST_F(Progress, HighlightSweepsTheFillAndStaysPutAtZero) {
    auto bar = std::make_shared<ZVProgressBar>(ui::Rect{0, 0, 200, 17});
    window_->addSubview(bar);
    bar->startGradualChange();
    ASSERT_TRUE(bar->highlightView());
    const double w = bar->highlightView()->frame().width;
    runFor(0.1);
    EXPECT_EQ(bar->highlightView()->frame().x, -w);  // progress 0: never moves
    EXPECT_TRUE(bar->fillView().clipsToBounds());

    bar->setProgress(0.5f);
    runFor(0.1);
    const double x0 = bar->highlightView()->frame().x;
    runFor(0.05);
    const double step = 0.5 * (200 + 12) * 0.01;
    EXPECT_NEAR(bar->highlightView()->frame().x - x0, 5 * step, step + 1e-9);
    runFor(2);  // past the end of the fill it starts again from the left
    EXPECT_LT(bar->highlightView()->frame().x, 97);
    bar->stopGradualChange();
    const double stopped = bar->highlightView()->frame().x;
    runFor(0.1);
    EXPECT_EQ(bar->highlightView()->frame().x, stopped);
}

TEST_F(Progress, DialogLaysOutItsBoxAndLeavesOnlyWhenDismissed) {
    auto dialog = std::make_shared<ZVProgressView>("正在上传");
    auto seen = std::make_shared<DialogSeen>();
    dialog->setDelegate(seen);
    dialog->setDescription("已上传 3/10 个收藏");
    dialog->showAnimated(true);
    EXPECT_EQ(dialog->superview(), window_.get());
    EXPECT_TRUE(dialog->boxView().layer().animation(ZVProgressView::kPopupKey));
    dialog->layoutIfNeeded();
    EXPECT_EQ(dialog->boxView().frame(), (ui::Rect{31.5, 159.5, 257, 161}));
    EXPECT_EQ(dialog->captionLabel().frame().y, 9);
    EXPECT_EQ(dialog->descriptionLabel().frame().y, 48);
    EXPECT_EQ(dialog->progressBar().frame().y, dialog->descriptionLabel().frame().maxY() + 4);
    EXPECT_EQ(dialog->cancelButton().frame(), (ui::Rect{85, 110, 87, 35}));

    dialog->setProgress(0.3f);
    runFor(0.1);
    dialog->setProgress(0.3f);  // unchanged: no animation, no report
    runFor(0.1);
    EXPECT_EQ(seen->finished, std::vector<float>{0.3f});

    // Cancelling asks the delegate on the next loop turn; the dialog stays.
    dialog->cancelButton().sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(seen->cancels, 0);
    runFor(0.01);
    EXPECT_EQ(seen->cancels, 1);
    EXPECT_EQ(dialog->superview(), window_.get());

    int ran = 0;
    dialog->dismissAnimated(true, [&] { ++ran; });
    EXPECT_EQ(dialog->boxView().alpha(), 0);
    EXPECT_EQ(dialog->superview(), window_.get());
    runFor(0.4);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(dialog->superview(), nullptr);

    dialog->showAnimated(false);
    dialog->dismissAnimated(false, [&] { ran += 10; });
    runFor(0.4);
    EXPECT_EQ(dialog->superview(), nullptr);
    EXPECT_EQ(ran, 1);
}

}  // namespace
