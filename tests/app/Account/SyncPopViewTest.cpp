// The sync bubble: where its lines stand, showing and hiding once each, and taps only when
// it takes them.
#include <gtest/gtest.h>

#include "app/Favourites/ZVFavorSynPopView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

struct Taps : ZVFavorSynPopViewDelegate {
    int count = 0;
    void favorSynPopViewTouchedWithSender(ZVFavorSynPopView&, ui::Button&) override { ++count; }
};

using SyncPopView = kit::testing::KitTest;

TEST_F(SyncPopView, LinesStandCentredAloneOrAtNineAndTwentySix) {
    auto pop = std::make_shared<ZVFavorSynPopView>(ui::Rect{5, 300, 144, 60});
    pop->setFirst("没有可同步的内容哦");
    pop->layoutIfNeeded();
    const auto& one = pop->firstLabel().frame();
    EXPECT_NEAR(one.y + one.height / 2, ZVFavorSynPopView::kBubbleHeight / 2, 0.5);
    EXPECT_TRUE(pop->secondLabel().isHidden());
    pop->setSecond("2个地点,1条线路");
    pop->layoutIfNeeded();
    EXPECT_EQ(pop->firstLabel().frame().y, 9);
    EXPECT_EQ(pop->secondLabel().frame().y, 26);
    EXPECT_EQ(pop->firstLabel().frame().x, ZVFavorSynPopView::kTextLeft);
}

TEST_F(SyncPopView, PopsOnceEachWayAndPassesTapsOnlyWhenInteractive) {
    auto pop = std::make_shared<ZVFavorSynPopView>(ui::Rect{5, 300, 144, 60});
    window_->addSubview(pop);
    auto taps = std::make_shared<Taps>();
    pop->setDelegate(taps);
    pop->setHidden(true);
    pop->popupAnnimated(true);
    EXPECT_FALSE(pop->isHidden());
    EXPECT_TRUE(pop->popuped());
    pop->popupAnnimated(true);  // nothing
    EXPECT_TRUE(pop->popuped());
    pop->button().sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(taps->count, 0);
    pop->setInteraction(true);
    pop->button().sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(taps->count, 1);
    pop->popdownAnnimated(true);
    EXPECT_TRUE(pop->popdowned());
    runFor(2);
    EXPECT_TRUE(pop->isHidden()) << "hidden when the shrinking ends";
    pop->popdownAnnimated(false);
    EXPECT_TRUE(pop->isHidden());
    pop->popupAnnimated(false);
    EXPECT_FALSE(pop->isHidden());
}

}  // namespace
