#include "app/Route/ZVFuzzyWordsPopView.h"

#include <gtest/gtest.h>

#include "platform/gfx/Font.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/RoutePanel/PanelFixture.h"

namespace {

using FuzzyWords = routepanel::testing::PanelTest;

struct Screen : ZVFuzzyWordsPopViewDelegate {
    std::vector<std::string> words;
    std::vector<ui::Button*> mics;
    bool poppedAway = false;
    ui::View* host = nullptr;
    void cellSelected(ZVFuzzyWordsPopView& v, const std::string& w) override {
        poppedAway = v.superview() == nullptr;
        words.push_back(w);
    }
    void micButtonTouched(ZVFuzzyWordsPopView& v, ui::Button& b) override {
        poppedAway = v.superview() == nullptr;
        mics.push_back(&b);
    }
};

std::shared_ptr<ZVFuzzyWordsPopView> showIn(ui::View& host, std::vector<std::string> words,
                                            Screen& screen) {
    auto pop = ZVFuzzyWordsPopView::initWithkeyWords(std::move(words), &screen);
    const ui::Size s = pop->bounds().size();
    pop->popedUpInView(host, {160 - s.width / 2, 66, s.width, s.height}, nullptr);
    return pop;
}

TEST_F(FuzzyWords, SizesFollowTheWordsAndAPickReportsAfterPoppingAway) {
    Screen screen;
    const std::vector<std::string> words{"中关村", "中关村大街", "中关村南大街一号院"};
    std::weak_ptr<ZVFuzzyWordsPopView> weak;
    {
        auto pop = showIn(*window_, words, screen);
        weak = pop;
        EXPECT_TRUE(pop->layer().animation("popup"));
    }
    auto pop = weak.lock();
    ASSERT_TRUE(pop);
    const double widest = gfx::Font::system(15).measure("中关村南大街一号院").width;
    EXPECT_EQ(pop->bounds().height, 161);
    EXPECT_NEAR(pop->bounds().width, widest + 60, 1);
    EXPECT_EQ(pop->tableView().frame(), (ui::Rect{0, 21, pop->bounds().width, 151}));
    EXPECT_EQ(pop->micButton().frame(), (ui::Rect{10, 9, pop->bounds().width - 20, 35}));
    runFor(1);
    pop->layoutIfNeeded();
    auto* second = pop->tableView().cellForRow({0, 1});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->textLabel().text(), "中关村大街");
    EXPECT_EQ(second->frame().height, 29);
    snapshot("fuzzy_words_pop");

    pop->didSelectRow(pop->tableView(), {0, 1});
    pop->didSelectRow(pop->tableView(), {0, 2});  // while shrinking: ignored
    EXPECT_TRUE(pop->layer().animation("popdown"));
    EXPECT_TRUE(screen.words.empty());
    pop.reset();
    runFor(1);
    EXPECT_EQ(screen.words, std::vector<std::string>{"中关村大街"});
    EXPECT_TRUE(screen.poppedAway);
    EXPECT_TRUE(weak.expired());
}

TEST_F(FuzzyWords, TheMicrophoneReportsItsButtonOnceAndNoWordsLeaveOnlyIt) {
    Screen screen;
    auto pop = showIn(*window_, {}, screen);
    EXPECT_EQ(pop->bounds().size(), (ui::Size{60, 74}));
    EXPECT_EQ(pop->tableView().numberOfRows(0), 0);
    runFor(1);
    ui::Button* mic = &pop->micButton();
    const ui::Point at = mic->superview()->convertPointTo(mic->center(), window_.get());
    tap(*window_, at);
    tap(*window_, at, 0.1);
    runFor(1);
    EXPECT_EQ(screen.mics, std::vector<ui::Button*>{mic});
    EXPECT_TRUE(screen.words.empty());
    EXPECT_EQ(pop->superview(), nullptr);
    runFor(1);
    EXPECT_EQ(screen.mics.size(), 1u);

    // Long words widen the bubble by their first ten characters only; emoji and 500
    // characters lay out without crashing.
    const std::string longWord(500, 'x');
    auto wide = ZVFuzzyWordsPopView::initWithkeyWords({longWord, "🚗🚗🚗", ""}, &screen);
    EXPECT_NEAR(wide->bounds().width, gfx::Font::system(15).measure("xxxxxxxxxx").width + 60, 1);
    EXPECT_EQ(wide->bounds().height, 29 * 3 + 74);
}

}  // namespace
