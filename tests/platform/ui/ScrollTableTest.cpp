// Scroll views and tables beyond the straight fling: paging, springing back from an edge,
// animated offsets, row changes, editing and counts that do not add up.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ns/Log.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

class Scrolling : public testing::UiTest {
  protected:
    Scrolling() {
        window_ = std::make_shared<Window>(Screen::main().bounds());
        window_->makeKeyAndVisible();
    }
    std::shared_ptr<Window> window_;
};

struct Events : ScrollViewDelegate {
    std::vector<std::string> seen;
    void scrollViewDidEndDragging(ScrollView&, bool d) override {
        seen.push_back(d ? "endDrag(decelerate)" : "endDrag");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { seen.push_back("stop"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { seen.push_back("animated"); }
};

TEST_F(Scrolling, PagingSettlesOnPagesAndEdgesSpringBack) {
    auto view = std::make_shared<ScrollView>(Rect{0, 0, 320, 200});
    view->setContentSize({320 * 4, 200});
    view->setPagingEnabled(true);
    auto events = std::make_shared<Events>();
    view->setDelegate(events);
    window_->addSubview(view);
    struct Case {
        double dx, speed, page;  // finger movement and speed; the page it settles on
    };
    for (const Case& c : {Case{-100, 0, 0}, Case{-200, 0, 1}, Case{-60, -800, 2}, Case{40, 800, 1},
                          Case{-900, -3000, 2}}) {
        test::dragBy(*view, {c.dx, 0}, {c.speed, 0});
        runFor(1);
        EXPECT_DOUBLE_EQ(view->contentOffset().x, c.page * 320) << c.dx << " " << c.speed;
        EXPECT_FALSE(view->isDecelerating());
    }
    EXPECT_DOUBLE_EQ(view->contentOffset().y, 0);  // no vertical room: the axis stays

    // Past the first page the content follows the finger at half speed, then springs back.
    view->setPagingEnabled(false);
    view->setContentOffset({0, 0});
    events->seen.clear();
    view->beginDrag();
    view->dragTo({100, 0});
    EXPECT_DOUBLE_EQ(view->contentOffset().x, -50);
    EXPECT_FALSE(view->horizontalScrollIndicator().isHidden());
    EXPECT_TRUE(view->verticalScrollIndicator().isHidden());  // nothing to scroll that way
    view->endDrag({});
    runFor(ScrollView::kBounceSeconds + 0.05);
    EXPECT_DOUBLE_EQ(view->contentOffset().x, 0);
    EXPECT_TRUE(view->horizontalScrollIndicator().isHidden());
    view->setBounces(false);
    test::dragBy(*view, {100, 0}, {3000, 0});
    EXPECT_DOUBLE_EQ(view->contentOffset().x, 0);
    view->setContentOffset({640, 0}, true);
    runFor(ScrollView::kAnimationSeconds);
    EXPECT_DOUBLE_EQ(view->contentOffset().x, 640);
    EXPECT_EQ(events->seen,
              (std::vector<std::string>{"endDrag(decelerate)", "stop", "endDrag", "animated"}));
}

// Rows named by numbers the test edits, deletable through the data source.
struct Numbers : TableViewDataSource, TableViewDelegate {
    std::vector<int> rows;
    int made = 0;
    int lie = 0;  // added to the count the table is told
    int numberOfRows(TableView&, int) override { return int(rows.size()) + lie; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& p) override {
        auto cell = t.dequeueReusableCell("n");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCell::Style::kDefault, "n");
            ++made;
        }
        cell->textLabel().setText(std::to_string(rows[size_t(p.row)]));
        return cell;
    }
    bool canEditRow(TableView&, const IndexPath& p) override { return p.row != 0; }
    std::vector<IndexPath> selected, details;
    void didSelectRow(TableView&, const IndexPath& p) override { selected.push_back(p); }
    void accessoryButtonTapped(TableView&, const IndexPath& p) override { details.push_back(p); }
    void commitEditingStyle(TableView& t, EditingStyle, const IndexPath& p) override {
        rows.erase(rows.begin() + p.row);
        t.deleteRows({p}, true);
    }
};

std::vector<std::string> shownTexts(const TableView& t) {
    std::vector<std::string> out;
    for (const auto& p : t.indexPathsForVisibleRows())
        out.push_back(t.cellForRow(p)->textLabel().text());
    return out;
}

TEST_F(Scrolling, TableRowsMoveOnInsertAndDeleteAndEditingDeletesThroughTheDataSource) {
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 44 * 5});
    auto data = std::make_shared<Numbers>();
    data->rows = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    table->setDataSource(data);
    table->setDelegate(data);
    window_->addSubview(table);
    window_->layoutTree();
    EXPECT_EQ(shownTexts(*table), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    table->selectRow({0, 3}, false, ScrollPosition::kNone);

    data->rows.insert(data->rows.begin() + 1, 100);
    table->insertRows({{0, 1}}, true);
    runFor(TableView::kUpdateSeconds);
    EXPECT_EQ(shownTexts(*table), (std::vector<std::string>{"0", "100", "1", "2", "3"}));
    EXPECT_EQ(table->cellForRow({0, 2})->frame().y, 88);
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 4}));  // the selection moved

    table->setEditing(true, false);
    EXPECT_EQ(table->cellForRow({0, 0})->deleteConfirmationButton(), nullptr);
    Button* del = table->cellForRow({0, 1})->deleteConfirmationButton();
    ASSERT_TRUE(del);
    EXPECT_EQ(del->currentTitle(), "删除");
    window_->layoutTree();
    ASSERT_TRUE(test::tap(*del));
    runFor(TableView::kUpdateSeconds);
    EXPECT_EQ(shownTexts(*table), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(table->contentSize().height, 44 * 10);

    // Scrolled to the end, the last row sits on the bottom edge.
    table->scrollToRow({0, 9}, ScrollPosition::kBottom, false);
    EXPECT_EQ(table->contentOffset().y, 44 * 5);
    EXPECT_EQ(shownTexts(*table).back(), "9");
    EXPECT_LE(data->made, 7);
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 44 * 5 + 50}), (IndexPath{0, 6}));
    EXPECT_FALSE(table->indexPathForRowAtPoint({10, 44 * 10 + 1}));

    // A change the data source does not hold is logged and the table reloads instead.
    ns::test::LogCapture log;
    data->lie = -1;
    table->deleteRows({{0, 3}, {0, 4}}, true);
    EXPECT_TRUE(log.contains("table rows changed"));
    EXPECT_EQ(table->numberOfRows(0), 9);
    EXPECT_EQ(table->contentOffset().y, table->maximumOffset().y);
}

TEST_F(Scrolling, ASidewaysSwipeOffersDeleteOnOneRowAndTheNextTouchTakesItAway) {
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 44 * 5});
    auto data = std::make_shared<Numbers>();
    data->rows = {0, 1, 2, 3, 4, 5};
    table->setDataSource(data);
    table->setDelegate(data);
    window_->addSubview(table);
    window_->layoutTree();
    auto swipe = [&](double y) {
        window_->touch(TouchPhase::kBegan, {{250, y}}, now());
        for (double x : {220.0, 180.0, 140.0}) {
            runFor(0.03);
            window_->touch(TouchPhase::kMoved, {{x, y}}, now());
        }
        window_->touch(TouchPhase::kEnded, {{140, y}}, now());
    };
    swipe(2 * 44 + 22);
    EXPECT_EQ(table->contentOffset().y, 0);  // the sideways drag did not scroll
    ASSERT_TRUE(table->cellForRow({0, 2})->deleteConfirmationButton());
    EXPECT_FALSE(table->cellForRow({0, 3})->deleteConfirmationButton());
    ASSERT_TRUE(test::tap(*table->cellForRow({0, 4})));
    EXPECT_FALSE(table->cellForRow({0, 2})->deleteConfirmationButton());
    EXPECT_FALSE(table->indexPathForSelectedRow());  // that touch only took the button away

    swipe(0 * 44 + 22);  // row 0 cannot be edited
    EXPECT_FALSE(table->cellForRow({0, 0})->deleteConfirmationButton());
    swipe(1 * 44 + 22);
    Button* del = table->cellForRow({0, 1})->deleteConfirmationButton();
    ASSERT_TRUE(del);
    window_->layoutTree();
    ASSERT_TRUE(test::tap(*del));
    runFor(TableView::kUpdateSeconds);
    EXPECT_EQ(data->rows, (std::vector<int>{0, 2, 3, 4, 5}));
    EXPECT_EQ(shownTexts(*table), (std::vector<std::string>{"0", "2", "3", "4", "5"}));
}

// While editing, a tap on a row's body leaves it to the delete buttons, unless the table lets
// rows be chosen while editing.
TEST_F(Scrolling, EditingSelectsNoRowUnlessAllowed) {
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 44 * 3});
    auto data = std::make_shared<Numbers>();
    data->rows = {0, 1, 2};
    table->setDataSource(data);
    table->setDelegate(data);
    window_->addSubview(table);
    table->setEditing(true, false);
    window_->layoutTree();
    auto tapBody = [&] {
        window_->touch(TouchPhase::kBegan, {{60, 44 + 22}}, now());
        window_->touch(TouchPhase::kEnded, {{60, 44 + 22}}, now());
    };
    tapBody();
    EXPECT_TRUE(data->selected.empty());
    EXPECT_FALSE(table->indexPathForSelectedRow());
    table->allowsSelectionDuringEditing = true;
    tapBody();
    EXPECT_EQ(data->selected, (std::vector<IndexPath>{{0, 1}}));
}

TEST_F(Scrolling, TheDetailButtonAnswersInsteadOfSelectingItsRow) {
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 44 * 3});
    auto data = std::make_shared<Numbers>();
    data->rows = {0, 1, 2};
    table->setDataSource(data);
    table->setDelegate(data);
    window_->addSubview(table);
    window_->layoutTree();
    TableViewCell* cell = table->cellForRow({0, 1});
    cell->setAccessoryType(TableViewCell::Accessory::kDetailDisclosureButton);
    window_->layoutTree();
    const Rect button = cell->accessoryFrame();
    ASSERT_FALSE(button.isEmpty());
    const Point on = cell->convertPointTo(button.center(), window_.get());
    window_->touch(TouchPhase::kBegan, {on}, now());
    window_->touch(TouchPhase::kEnded, {on}, now());
    ASSERT_TRUE(test::tap(*cell));
    EXPECT_EQ(data->details, (std::vector<IndexPath>{{0, 1}}));
    EXPECT_EQ(data->selected, (std::vector<IndexPath>{{0, 1}}));
}

// Two sections of three rows, each closed by a footer; the first row of each is taller.
struct Sections : TableViewDataSource, TableViewDelegate {
    std::vector<std::shared_ptr<View>> footers{std::make_shared<View>(), std::make_shared<View>()};
    int numberOfSections(TableView&) override { return 2; }
    int numberOfRows(TableView&, int) override { return 3; }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) override {
        return std::make_shared<TableViewCell>();
    }
    std::optional<double> heightForRow(TableView&, const IndexPath& p) override {
        if (p.row == 0) return 60.0;
        return std::nullopt;
    }
    double heightForFooter(TableView&, int) override { return 30; }
    std::shared_ptr<View> viewForFooter(TableView&, int s) override { return footers[size_t(s)]; }
};

TEST_F(Scrolling, SectionsStackTheirRowsFootersAndTheTableFooter) {
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 200});
    auto data = std::make_shared<Sections>();
    table->setDataSource(data);
    table->setDelegate(data);
    table->setTableFooterView(std::make_shared<View>(Rect{0, 0, 320, 50}));
    window_->addSubview(table);
    window_->layoutTree();
    const double section = 60 + 44 + 44 + 30;
    EXPECT_EQ(table->rectForRow({1, 0}), (Rect{0, section, 320, 60}));
    EXPECT_EQ(data->footers[0]->frame(), (Rect{0, 148, 320, 30}));
    EXPECT_EQ(data->footers[1]->frame().y, section + 148);
    EXPECT_EQ(table->tableFooterView()->frame().y, 2 * section);
    EXPECT_EQ(table->contentSize().height, 2 * section + 50);
    EXPECT_EQ(table->indexPathForRowAtPoint({5, section + 61}), (IndexPath{1, 1}));
    EXPECT_FALSE(table->indexPathForRowAtPoint({5, 160}));  // on the first footer
}

}  // namespace
}  // namespace ui
