// The table step of the screens end to end: 200 rows in a 320 x 568 window at scale 2, flung
// by a finger, decelerating on the clock with few cells, and a row selected by a tap.
#include <gtest/gtest.h>

#include <set>

#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

using ScreensEndToEnd = testing::UiTest;

struct Rows : TableViewDataSource, TableViewDelegate {
    int count = 200;
    std::set<TableViewCell*> made;
    size_t mostVisible = 0;
    std::vector<std::string> events;
    std::vector<IndexPath> selected;

    int numberOfRows(TableView&, int) override { return count; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& p) override {
        auto cell = t.dequeueReusableCell("row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCell::Style::kSubtitle, "row");
            made.insert(cell.get());
        }
        cell->textLabel().setText("第" + std::to_string(p.row) + "行");
        return cell;
    }
    void scrollViewDidScroll(ScrollView& s) override {
        mostVisible = std::max(mostVisible, static_cast<TableView&>(s).visibleCells().size());
    }
    void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("beginDrag"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        events.push_back(decelerate ? "endDrag(decelerate)" : "endDrag");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { events.push_back("decelerate"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("stop"); }
    void didSelectRow(TableView&, const IndexPath& p) override { selected.push_back(p); }
};

TEST_F(ScreensEndToEnd, Step2FlungTableDeceleratesOnTheClockWithFewCellsAndSelectsByTap) {
    auto window = std::make_shared<Window>(Screen::main().bounds());
    auto table = std::make_shared<TableView>(Rect{0, 20, 320, 548});
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    window->makeKeyAndVisible();
    window->layoutTree();
    ASSERT_EQ(table->contentSize().height, 200 * 44);
    EXPECT_EQ(table->visibleCells().size(), 13u);  // 548 / 44 = 12.45 rows in sight

    // A finger moves up 20 pt every frame for ten frames (1200 pt/s) and lifts.
    Point at{160, 500};
    window->touch(TouchPhase::kBegan, {at}, now());
    for (int i = 0; i < 10; ++i) {
        runFor(1.0 / 60);
        at.y -= 20;
        window->touch(TouchPhase::kMoved, {at}, now());
    }
    window->touch(TouchPhase::kEnded, {at}, now());
    const double released = table->contentOffset().y;
    EXPECT_NEAR(released, 200, 1e-9);
    ASSERT_TRUE(table->isDecelerating());

    // The content keeps going on the clock, ever slower, and stops by itself.
    runFor(0.25);
    const double quarter = table->contentOffset().y;
    runFor(0.25);
    const double half = table->contentOffset().y;
    EXPECT_GT(quarter - released, half - quarter);
    EXPECT_GT(half - quarter, 0);
    runFor(5);
    EXPECT_FALSE(table->isDecelerating());
    const double rest = table->contentOffset().y;
    EXPECT_GT(rest, half);
    EXPECT_LT(rest, table->maximumOffset().y);
    // Speed 1200 pt/s losing 0.2 % a millisecond travels about 1200 / 2 points.
    EXPECT_NEAR(rest - released, 600, 30);
    runFor(1);
    EXPECT_EQ(table->contentOffset().y, rest);
    EXPECT_EQ(rows->events,
              (std::vector<std::string>{"beginDrag", "endDrag(decelerate)", "decelerate", "stop"}));
    EXPECT_LE(rows->made.size(), rows->mostVisible + 2);
    EXPECT_EQ(table->cellsHeld(), rows->made.size());

    // A tap on the middle of the screen selects the row under it.
    const Point tap{160, 20 + 274};
    const int row = int((rest + 274) / 44);
    window->touch(TouchPhase::kBegan, {tap}, now());
    EXPECT_TRUE(table->cellForRow({0, row})->isHighlighted());
    window->touch(TouchPhase::kEnded, {tap}, now());
    EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{0, row}}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, row}));
    EXPECT_TRUE(table->cellForRow({0, row})->isSelected());
    EXPECT_FALSE(table->cellForRow({0, row})->isHighlighted());
}

}  // namespace
}  // namespace ui
