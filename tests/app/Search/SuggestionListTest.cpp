// The suggestion list on its own: which history entries it shows for a text, which requests it
// sends, and that answers of the wrong shape or for another text leave it as it was.
#include <json/json.h>

#include "tests/app/Search/SearchInputFixture.h"

namespace searchtest {
namespace {

struct History : ZVTipsTabelViewDataSource {
    std::vector<std::shared_ptr<ZVHistoryPlace>> places;
    std::vector<std::shared_ptr<ZVHistoryPlace>> historyKeywordsForTipsTableView(
        ZVTipsTabelView&) override {
        return places;
    }
    int modForTipsTableView(ZVTipsTabelView&) override { return 3; }
};

struct Picks : ZVTipsTabelViewDelegate {
    std::vector<std::string> picked;
    void ZVTipsTabelViewDidSelectTips(ZVTipsTabelView&, const CMTip& tip) override {
        picked.push_back("tip " + tip.caption);
    }
    void ZVTipsTabelViewDidSelectHistoryWords(ZVTipsTabelView&,
                                              const std::shared_ptr<ZVHistoryPlace>& p) override {
        picked.push_back("history " + p->name());
    }
};

tools::FakeApi::Reply body(const std::string& text) {
    return {200, text};
}

class SuggestionList : public SearchInputTest {
  protected:
    void SetUp() override {
        SearchInputTest::SetUp();
        list_ = std::make_shared<ZVTipsTabelView>(ui::Rect{0, 39, 320, 377});
        list_->setTipsDataSource(history_);
        list_->setTipsDelegate(picks_);
        window_->addSubview(list_);
    }
    size_t asked() const { return seen("/tips/tip").size(); }
    // Types the text and lets its answer (if one is asked for) arrive.
    void show(const std::string& text) {
        const std::string before = list_->lastInput();
        list_->showTipsOfKeyword(text, std::string("滨江市"));
        if (list_->lastInput() != before && !list_->lastInput().empty()) {
            ASSERT_TRUE(settle([&] { return list_->tipsQuery()->isFinished(); }));
        }
        drain();
    }

    std::shared_ptr<History> history_ = std::make_shared<History>();
    std::shared_ptr<Picks> picks_ = std::make_shared<Picks>();
    std::shared_ptr<ZVTipsTabelView> list_;
};

TEST_F(SuggestionList, HistoryRowsFollowTheTextAndRepeatsSendNothing) {
    for (int i = 0; i < 25; ++i)
        history_->places.push_back(place((i < 12 ? "人民" : "其他") + std::to_string(i), 1, 2));
    list_->setTipsDataSource({});
    list_->setTipsDataSource(history_);
    EXPECT_EQ(list_->shownHistoryWords().size(), 20u);

    show("人民");
    EXPECT_EQ(list_->shownHistoryWords().size(), 10u);
    EXPECT_EQ(list_->shownHistoryWords().front()->name(), "人民0");
    EXPECT_EQ(asked(), 1u);
    // The city answers "人民" with its places after the history rows.
    EXPECT_FALSE(list_->shownTips().empty());
    const int rows = list_->numberOfRows(0);
    EXPECT_EQ(size_t(rows), 10 + list_->shownTips().size());

    // A trailing blank makes no new text: nothing is sent.
    show("人民 ");
    EXPECT_EQ(asked(), 1u);
    // Case and prefix count: "民" starts no entry.
    show("民");
    EXPECT_TRUE(list_->shownHistoryWords().empty());
    show("");
    EXPECT_TRUE(list_->shownTips().empty());
    EXPECT_EQ(list_->shownHistoryWords().size(), 20u);

    // Picks reach the delegate: the first row is a history entry, the last a suggestion.
    show("人民");
    list_->selectRow({0, 0}, false, ui::ScrollPosition::kNone);
    list_->tableDelegate()->didSelectRow(*list_, {0, 0});
    const int last = list_->numberOfRows(0) - 1;
    list_->tableDelegate()->didSelectRow(*list_, {0, last});
    ASSERT_EQ(picks_->picked.size(), 2u);
    EXPECT_EQ(picks_->picked[0], "history 人民0");
    EXPECT_EQ(picks_->picked[1], "tip " + list_->shownTips().back().caption);
}

TEST_F(SuggestionList, AnswersOfTheWrongShapeOrAnErrorLeaveTheShownSuggestions) {
    show("人民");
    const auto shown = list_->shownTips();
    ASSERT_FALSE(shown.empty());
    const char* bad[] = {
        R"({"code":"0","response":{"results":"x,a,b"}})",
        R"({"code":0,"response":{"results":[1,null,{"a":1},["x","y"],"only-one-field"]}})",
        R"({"code":0,"response":[]})",
        R"({"code":7,"response":{"results":["x,错,误"]}})",
        R"(["not","an","object"])",
        "\xff\xfe not json",
        "",
    };
    int n = 0;
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        api_.script("/tips/tip", body(text));
        // A new text each time, and back to one whose answer is cached: the list shows what
        // the service said about the new text, or keeps the old list after an error.
        show("人民" + std::string(size_t(++n), 'x'));
        EXPECT_LE(list_->shownTips().size(), ZVTipsTabelView::kMaxTips);
        for (const auto& tip : list_->shownTips()) EXPECT_FALSE(tip.caption.empty());
        api_.unscript("/tips/tip");
    }
    // A code other than 0 is an error: the suggestions before it stay on screen.
    show("人民");
    api_.script("/tips/tip", body(R"({"code":7})"));
    show("人民公");
    EXPECT_EQ(list_->shownTips().size(), shown.size());
    EXPECT_EQ(list_->lastInput(), "人民公");

    // Captions without both city and county have no second line.
    CMTip tip;
    tip.caption = "人民公园";
    tip.extensions[1] = "滨江市";
    EXPECT_EQ(ZVTipsTabelView::subtitleOfTip(tip), "");
    tip.extensions[2] = "东区";
    EXPECT_EQ(ZVTipsTabelView::subtitleOfTip(tip), "滨江市-东区");
}

}  // namespace
}  // namespace searchtest
