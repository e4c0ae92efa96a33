// The expandable table's row arithmetic and group taps, the view cache and the stack.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/UI/QMExpandableTableView.h"
#include "Common/UI/QMStack.h"
#include "Common/UI/QMViewCache.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Error.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using Type = QMExpandableCellType;
using Path = QMExpandableIndexPath;

struct Groups : QMExpandableTableViewDataSource, QMExpandableTableViewDelegate {
    std::vector<int> children{2, 3};
    bool allowToggle = true;
    std::vector<std::string> seen;

    int numberOfGroupInSection(QMExpandableTableView&, int) override {
        return int(children.size());
    }
    int numberOfChildInGroup(QMExpandableTableView&, const Path& p) override {
        return children[p.group];
    }
    std::shared_ptr<ui::TableViewCell> cellForGroup(QMExpandableTableView&,
                                                    const Path& p) override {
        auto cell = std::make_shared<ui::TableViewCell>();
        cell->textLabel().setText("group " + std::to_string(p.group));
        return cell;
    }
    std::shared_ptr<ui::TableViewCell> cellForChild(QMExpandableTableView&,
                                                    const Path& p) override {
        auto cell = std::make_shared<ui::TableViewCell>();
        cell->textLabel().setText(std::to_string(p.group) + "." + std::to_string(p.child));
        return cell;
    }
    bool didSelectGroup(QMExpandableTableView&, const Path& p) override {
        seen.push_back("group " + std::to_string(p.group));
        return allowToggle;
    }
    void didSelectChild(QMExpandableTableView&, const Path& p) override {
        seen.push_back("child " + std::to_string(p.group) + "." + std::to_string(p.child));
    }
};

class ExpandableTable : public ui::testing::UiTest {
  protected:
    ExpandableTable() {
        table->setExpandDataSource(groups);
        table->setExpandDelegate(groups);
        window->makeKeyAndVisible();
        window->addSubview(table);
        table->expandGroup(Path::indexPathForGroup(0, 0), false);  // before loading: the mark only
        table->reloadData();
        table->layoutIfNeeded();
    }
    void tapRow(int row) {
        table->scrollToRow({0, row}, ui::ScrollPosition::kNone, false);
        table->layoutIfNeeded();
        ASSERT_TRUE(ui::test::tap(*table->cellForRow({0, row})));
        runFor(1);
    }
    std::vector<std::string> shownTexts() {
        std::vector<std::string> out;
        for (int r = 0; r < table->numberOfRows(0); ++r) {
            table->scrollToRow({0, r}, ui::ScrollPosition::kNone, false);
            table->layoutIfNeeded();
            auto* cell = table->cellForRow({0, r});
            out.push_back(cell ? cell->textLabel().text() : "?");
        }
        return out;
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
    std::shared_ptr<Groups> groups = std::make_shared<Groups>();
    std::shared_ptr<QMExpandableTableView> table =
        std::make_shared<QMExpandableTableView>(ui::Rect{0, 0, 320, 480});
};

TEST_F(ExpandableTable, RowsMapToGroupsAndChildren) {
    // A expanded with 2 children, B collapsed with 3.
    EXPECT_EQ(table->numberOfRows(0), 4);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"group 0", "0.0", "0.1", "group 1"}));
    struct Row {
        int row;
        Path path;
        Type type;
    };
    for (const auto& c : {Row{0, Path::indexPathForGroup(0, 0), Type::kExpandedGroup},
                          Row{2, Path::indexPathForChild(1, 0, 0), Type::kChild},
                          Row{3, Path::indexPathForGroup(1, 0), Type::kCollapsedGroup},
                          Row{4, Path::indexPathForGroup(0, 0), Type::kNone}}) {
        Type type;
        EXPECT_EQ(table->indexPathForTableViewIndexPath({0, c.row}, &type), c.path) << c.row;
        EXPECT_EQ(type, c.type) << c.row;
    }
    EXPECT_EQ(table->tableViewIndexPathForChildIndexPath(Path::indexPathForChild(1, 0, 0)),
              (ui::IndexPath{0, 2}));
    EXPECT_EQ(table->tableViewIndexPathForChildIndexPath(Path::indexPathForChild(2, 0, 0)),
              std::nullopt);
    EXPECT_EQ(table->tableViewIndexPathForChildIndexPath(Path::indexPathForChild(0, 1, 0)),
              std::nullopt);
    EXPECT_EQ(table->sections()[0][0].description(), "Expaned: 1, Children count: 2");
}

TEST_F(ExpandableTable, TappingGroupsOpensAndClosesThemUnlessTheDelegateRefuses) {
    tapRow(3);
    EXPECT_TRUE(table->isExpanedGroup(Path::indexPathForGroup(1, 0)));
    EXPECT_EQ(table->numberOfRows(0), 7);
    EXPECT_EQ(table->indexPathForGroup(1, 0).row, 3);
    int groupRow = -1;
    EXPECT_EQ(table->indexPathsForChildrenOfGroup(1, 0, false, &groupRow),
              (std::vector<ui::IndexPath>{{0, 4}, {0, 5}, {0, 6}}));
    EXPECT_EQ(groupRow, 3);
    EXPECT_FALSE(table->indexPathForSelectedRow());  // the tap leaves no row selected
    EXPECT_EQ(shownTexts(),
              (std::vector<std::string>{"group 0", "0.0", "0.1", "group 1", "1.0", "1.1", "1.2"}));

    tapRow(0);
    EXPECT_EQ(table->numberOfRows(0), 5);
    tapRow(2);  // now the first child of B
    groups->allowToggle = false;
    tapRow(1);
    EXPECT_TRUE(table->isExpanedGroup(Path::indexPathForGroup(1, 0)));
    EXPECT_EQ(groups->seen,
              (std::vector<std::string>{"group 1", "group 0", "child 1.0", "group 1"}));
}

TEST_F(ExpandableTable, ReloadKeepsExpansionAndRefusesAChangedShape) {
    groups->children = {1, 3};
    table->reloadGroup(Path::indexPathForGroup(0, 0), false);
    EXPECT_EQ(table->numberOfRows(0), 3);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"group 0", "0.0", "group 1"}));
    groups->children = {1, 3, 4};
    try {
        table->reloadData();
        FAIL() << "a changed group count must not reload";
    } catch (const ns::Exception& e) {
        EXPECT_EQ(e.reason,
                  "group number(2) before update must equal group number(3) after update");
    }
}

TEST_F(ExpandableTable, GroupCellsShowTheExpandOrCollapsePicture) {
    auto open = std::make_shared<gfx::Image>(std::vector<uint8_t>(400), 10, 10, 1.0);
    auto shut = std::make_shared<gfx::Image>(std::vector<uint8_t>(400), 10, 10, 1.0);
    table->expandImage = open;
    table->collapseImage = shut;
    table->reloadData();
    table->layoutIfNeeded();
    auto accessory = [&](int row) {
        auto* v = dynamic_cast<ui::ImageView*>(table->cellForRow({0, row})->accessoryView().get());
        return v ? v->image() : nullptr;
    };
    EXPECT_EQ(accessory(0), open);
    EXPECT_EQ(accessory(3), shut);
    table->collapseGroup(Path::indexPathForGroup(0, 0), false);
    EXPECT_EQ(accessory(0), shut);
}

TEST(QMViewCache, KeepsUpToTheLimitPerIdentifierAndHandsBackTheLast) {
    auto& cache = QMViewCache::sharedCache();
    cache.removeCachedViewsWithIdentifier(std::nullopt);
    std::vector<std::shared_ptr<ui::View>> views;
    for (int i = 0; i < 17; ++i) {
        views.push_back(std::make_shared<ui::View>());
        cache.enqueueView(views.back(), "cell");
    }
    EXPECT_EQ(cache.dequeueViewWithIdentifier("cell"), views[15]);  // the 17th was dropped
    EXPECT_EQ(cache.dequeueViewWithIdentifier("never"), nullptr);
    cache.setMaxCountPerType(0);
    cache.enqueueView(views[0], "fresh");  // a new identifier keeps its first view
    EXPECT_EQ(cache.dequeueViewWithIdentifier("fresh"), views[0]);
    cache.removeCachedViewsWithIdentifier("cell");
    EXPECT_EQ(cache.dequeueViewWithIdentifier("cell"), nullptr);
    cache.setMaxCountPerType(16);
}

TEST(QMStack, PopsTheTopAndRefusesAnEmptyPop) {
    QMStack<int> stack(std::vector<int>{1, 2});
    stack.push(3);
    EXPECT_EQ(*stack.peek(), 3);
    EXPECT_EQ(stack.pop(), 3);
    EXPECT_EQ(stack.count(), 2u);
    stack.clear();
    EXPECT_EQ(stack.peek(), nullptr);
    EXPECT_THROW(stack.pop(), std::out_of_range);
}

}  // namespace
