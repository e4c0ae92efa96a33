#include "app/Route/ZVExpandableView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/Route/ZVDeceleration.h"
#include "platform/ui/Layer.h"
#include "tests/app/RoutePanel/PanelFixture.h"
#include "tests/app/RoutePanel/RouteFixture.h"

namespace {

using routepanel::testing::drag;
namespace dec = ZVDeceleration;

struct Heights : ZVExpandableViewDelegate {
    std::vector<double> starts, changes, snaps, ends;
    void expandableViewWillStartDraging(ZVExpandableView&, double h) override {
        starts.push_back(h);
    }
    void expandableViewDidChangeToHeight(ZVExpandableView&, double h) override {
        changes.push_back(h);
    }
    void expandableViewWillAnimateToHeight(ZVExpandableView&, double h) override {
        snaps.push_back(h);
    }
    void expandableViewEndedDrag(ZVExpandableView&, double h) override { ends.push_back(h); }
};

class ExpandablePanel : public routepanel::testing::PanelTest {
  protected:
    ExpandablePanel() {
        panel_ = ZVExpandableView::initWithWidth(320, 548, 146, 568);
        panel_->setDelegate(&heights_);
        window_->addSubview(panel_);
    }
    double top() const { return panel_->frame().y; }

    std::shared_ptr<ZVExpandableView> panel_;
    Heights heights_;
};

TEST(Deceleration, DurationsAndHeightsFollowTheGlide) {
    // 400 pt/s up from 200: rests 133.3 higher after 2/3 s.
    EXPECT_EQ(dec::originVelocity(400), 400);
    EXPECT_EQ(dec::originVelocity(-400), -400);
    EXPECT_EQ(dec::acceleration(400), -600);
    EXPECT_EQ(dec::acceleration(-400), 600);
    EXPECT_NEAR(dec::deceleratingAnimationDuration(200, 400, -600, 548, 146), 2.0 / 3, 1e-9);
    EXPECT_NEAR(dec::updateHeight(200, 400, -600, 2.0 / 3, 548, 146), 200 + 400.0 / 3, 1e-9);
    // Bound by the maximum: the earlier root of h0 + s·t + a·t²/2 = max.
    const double s = dec::originVelocity(10000);  // 2000 pt/s
    const double T = dec::deceleratingAnimationDuration(400, s, -600, 548, 146);
    EXPECT_NEAR(400 + s * T - 300 * T * T, 548, 1e-6);
    EXPECT_LT(T, s / 600);
    EXPECT_EQ(dec::updateHeight(400, s, -600, s / 600, 548, 146), 548);
    // Down to the minimum.
    const double down = dec::deceleratingAnimationDuration(300, -2000, 600, 548, 146);
    EXPECT_NEAR(300 - 2000 * down + 300 * down * down, 146, 1e-6);
    EXPECT_FALSE(dec::showsGlide(0.05));
    EXPECT_FALSE(dec::showsGlide(31));
    EXPECT_EQ(dec::keyFrameSteps(0.15), 1);
    EXPECT_EQ(dec::keyFrameSteps(2.0 / 3), 3);
}

TEST_F(ExpandablePanel, AQuickFlingStopsAtTheMaximumAndATouchStopsAGlide) {
    EXPECT_EQ(panel_->frame(), (ui::Rect{0, 568 - 146, 320, 146}));
    double t = drag(*window_, {160, top() + 10}, -100, 2000);
    ASSERT_TRUE(panel_->isDecelerating());
    EXPECT_EQ(panel_->height(), 548);  // the model is at the end at once
    auto group = std::dynamic_pointer_cast<ui::AnimationGroup>(
        panel_->layer().animation(dec::kAnimationName));
    ASSERT_TRUE(group);
    auto bounds = std::dynamic_pointer_cast<ui::KeyframeAnimation>(group->animations[0]);
    EXPECT_EQ(std::get<ui::Rect>(bounds->keyValues.back()).height, 548);
    // While gliding: no touches, no programmatic change, and its closure never runs.
    bool ran = false;
    panel_->changeToHeight(200, false, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(panel_->hitTest({160, 10}), nullptr);
    // A touch anywhere stops it where it is shown.
    runFor(group->duration / 2);
    const double shown = panel_->layer().presentation().bounds.height;
    EXPECT_GT(shown, 246);
    EXPECT_LT(shown, 548);
    tap(*window_, {20, 20}, t);
    runFor(0.1);
    EXPECT_NEAR(panel_->height(), shown, 1);
    EXPECT_FALSE(panel_->isDecelerating());
    EXPECT_FALSE(window_->viewWithTag(ZVTouchDispatcherView::kTag));
    EXPECT_NEAR(heights_.ends.back(), shown, 1);
}

TEST_F(ExpandablePanel, SlowReleasesStayOrSnapAndPansAreHeldAtTheLimits) {
    // At or under 100 pt/s: no glide; below three quarters it stays where released.
    EXPECT_FALSE(panel_->startDeceleratingWithOriginVelocity(100));
    EXPECT_FALSE(panel_->startDeceleratingWithOriginVelocity(-100));
    double t = drag(*window_, {160, top() + 10}, -100, 90);
    EXPECT_FALSE(panel_->isDecelerating());
    EXPECT_NEAR(panel_->height(), 246, 0.5);
    EXPECT_NEAR(heights_.ends.back(), 246, 0.5);
    EXPECT_TRUE(heights_.snaps.empty());
    // Pulled far below the minimum: held there.
    t = drag(*window_, {160, top() + 10}, 400, 90, t);
    EXPECT_EQ(panel_->height(), 146);
    // Released past three quarters: snaps to the maximum.
    t = drag(*window_, {160, top() + 10}, -300, 90, t);
    EXPECT_EQ(heights_.snaps, std::vector<double>{548});
    runFor(1);
    EXPECT_EQ(panel_->height(), 548);
    EXPECT_TRUE(panel_->isMaximum());
    // 1 to 8 points above the top edge still grabs the handle; 9 does not.
    const size_t before = heights_.starts.size();
    tap(*window_, {160, top() - 8}, t);
    tap(*window_, {160, top() - 9}, t + 1);
    EXPECT_EQ(heights_.starts.size(), before + 1);
}

TEST_F(ExpandablePanel, ACancelledPanEndsTheDrag) {
    window_->touch(ui::TouchPhase::kBegan, {{160, top() + 10}}, 0);
    window_->touch(ui::TouchPhase::kMoved, {{160, top() - 20}}, 0.05);
    EXPECT_TRUE(panel_->isExpanding());
    window_->touch(ui::TouchPhase::kCancelled, {{160, top() - 20}}, 0.1);
    EXPECT_FALSE(panel_->isExpanding());
    const double h = panel_->height();
    // A later pan that does not start in the grab area leaves the panel alone.
    auto inner = std::make_shared<ui::View>(ui::Rect{0, 31, 320, 100});
    panel_->addSubview(inner);
    drag(*window_, {160, top() + 60}, -80, 90, 1);
    EXPECT_EQ(panel_->height(), h);
    EXPECT_FALSE(heights_.ends.empty());
}

TEST_F(ExpandablePanel, AnimatedChangesReportOnlyWhenFinished) {
    std::vector<int> done;
    panel_->changeToHeight(300, true, [&] { done.push_back(1); });
    runFor(0.1);
    panel_->changeToHeight(400, true, [&] { done.push_back(2); });  // replaces the first
    runFor(1);
    EXPECT_EQ(done, std::vector<int>{2});
    EXPECT_EQ(heights_.changes, std::vector<double>{400});
    // From the maximum the opening still runs and reports.
    panel_->changeToHeight(548, false);
    panel_->expendsToMaxHeightAnimated(true);
    runFor(1);
    EXPECT_EQ(heights_.changes.back(), 548);
    EXPECT_EQ(heights_.changes.size(), 3u);
    panel_->setDragable(false);
    EXPECT_FALSE(panel_->isUserInteractionEnabled());
    EXPECT_TRUE(panel_->moveTouchView().backView().scaled());
}

}  // namespace
