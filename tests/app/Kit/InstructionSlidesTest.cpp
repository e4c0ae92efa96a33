// The first-launch instruction slides: paging, the floating close button and dots, the stay
// time logs and the end of the slides.
#include "Common/Log/WebLogger.h"
#include "app/Kit/QMInstructionSlides.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

struct Ends : QMInstructionSlidesDelegate {
    void slidesDidEnd(QMInstructionSlides&) override { ++ended; }
    void slidesDidClose(QMInstructionSlides&) override { ++closed; }
    int ended = 0, closed = 0;
};

class InstructionSlides : public kit::testing::KitTest {
  protected:
    InstructionSlides() {
        WebLogger::sharedInstance().reset();
        slides = QMInstructionSlides::initWithFrame({0, 0, 320, 480});
        slides->setDelegate(ends);
        slides->setMax_page_count(3);
        for (int i = 0; i < 3; ++i) slides->addSlides(std::make_shared<ui::View>());
        window_->addSubview(slides);
    }
    // The finger lets go over page `page` and the scroll view settles there.
    void settleOn(double page, bool decelerate = true) {
        slides->scrollView().setContentOffset({320 * page, 0});
        if (decelerate)
            slides->scrollViewDidEndDecelerating(slides->scrollView());
        else
            slides->scrollViewDidEndDragging(slides->scrollView(), false);
    }
    std::shared_ptr<QMInstructionSlides> slides;
    std::shared_ptr<Ends> ends = std::make_shared<Ends>();
};

}  // namespace

TEST_F(InstructionSlides, SwipingPastTheLastPageEndsThemWithTheFloatingViewsRidingAlong) {
    EXPECT_TRUE(slides->isShowing());
    auto* close = dynamic_cast<ui::Button*>(slides->closeButton());
    ASSERT_NE(close, nullptr);
    EXPECT_NE(close->image(ui::control::kNormal), nullptr);
    EXPECT_EQ(slides->scrollView().contentSize(), (ui::Size{320 * 4, 480}));
    settleOn(1);
    EXPECT_EQ(slides->closeButton()->superview(), slides.get());
    settleOn(2);
    // At the last page the close button rides in the scroll view on the third page.
    EXPECT_EQ(slides->closeButton()->superview(), &slides->scrollView());
    EXPECT_EQ(slides->closeButton()->frame().x, 264 + 640);
    EXPECT_EQ(ends->ended, 0);
    settleOn(3);
    EXPECT_EQ(ends->ended, 1);
    EXPECT_EQ(WebLogger::ZuvoLogger().logsWithEvent(1613).size(), 1u);
}

TEST_F(InstructionSlides, SwipingBackToTheFirstPageReattachesAtTheRecordedPlaces) {
    settleOn(1);
    settleOn(0);
    EXPECT_EQ(slides->closeButton()->superview(), &slides->scrollView());
    EXPECT_EQ(slides->closeButton()->frame().origin(), (ui::Point{264, 16}));
    EXPECT_EQ(slides->floatingViews()[1]->frame().origin(), (ui::Point{121, 480 - 35}));
}

TEST_F(InstructionSlides, EachPageLogsHowLongItWasLookedAt) {
    runFor(3);
    settleOn(1);
    runFor(5);
    slides->closeButtonTapped();
    const auto stays = WebLogger::ZuvoLogger().logsWithEvent(1618);
    ASSERT_EQ(stays.size(), 2u);
    EXPECT_EQ(stays[0].fields["pageNumber"].asString(), "1");
    EXPECT_EQ(stays[0].fields["time"].asString(), "3.000000");
    EXPECT_EQ(stays[1].fields["pageNumber"].asString(), "2");
    EXPECT_EQ(stays[1].fields["time"].asString(), "5.000000");
    EXPECT_EQ(WebLogger::ZuvoLogger().logsWithEvent(1614).size(), 1u);
    EXPECT_EQ(ends->closed, 1);
}

TEST_F(InstructionSlides, OnlyADecelerationMovesTheDots) {
    auto* first = dynamic_cast<ui::ImageView*>(slides->viewWithTag(20001));
    auto* second = dynamic_cast<ui::ImageView*>(slides->viewWithTag(20002));
    ASSERT_TRUE(first && second);
    const auto on = first->image(), off = second->image();
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    settleOn(1, false);
    EXPECT_EQ(first->image(), on);
    settleOn(1, true);
    EXPECT_NE(first->image(), on);
    EXPECT_NE(second->image(), off);
}

TEST_F(InstructionSlides, OnlyThePageThatReachesTheCountCarriesTheStartButton) {
    ASSERT_NE(slides->startButton(), nullptr);
    EXPECT_EQ(slides->startButton()->superview()->frame().x, 640);
    auto late = QMInstructionSlides::initWithFrame({0, 0, 320, 480});
    late->addSlides(std::make_shared<ui::View>());
    late->setMax_page_count(1);
    late->addSlides(std::make_shared<ui::View>());
    EXPECT_EQ(late->startButton(), nullptr);
}
