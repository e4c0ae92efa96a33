#include <gtest/gtest.h>

#include "Common/UI/QMExpandableTableView.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

namespace {

class ReuseViews : public ::testing::Test {
  protected:
    ReuseViews() {
        ns::ManualClock::install();
        ns::RunLoop::main().reset();
    }
    ~ReuseViews() override { ns::RunLoop::main().reset(); }
    platform::test::Sandbox sandbox_;
};

struct Groups : QMExpandableTableViewDataSource, QMExpandableTableViewDelegate {
    std::vector<int> children{2, 3};
    bool allowGroups = true;
    std::vector<int> selectedChildren;
    int numberOfGroupInSection(QMExpandableTableView&, int) override {
        return static_cast<int>(children.size());
    }
    int numberOfChildInGroup(QMExpandableTableView&, const QMExpandableIndexPath& g) override {
        return children[g.group];
    }
    std::shared_ptr<ui::TableViewCell> cellForGroup(QMExpandableTableView&,
                                                    const QMExpandableIndexPath&) override {
        return std::make_shared<ui::TableViewCell>();
    }
    std::shared_ptr<ui::TableViewCell> cellForChild(QMExpandableTableView&,
                                                    const QMExpandableIndexPath&) override {
        return std::make_shared<ui::TableViewCell>();
    }
    bool didSelectGroup(QMExpandableTableView&, const QMExpandableIndexPath&) override {
        return allowGroups;
    }
    void didSelectChild(QMExpandableTableView&, const QMExpandableIndexPath& c) override {
        selectedChildren.push_back(c.child);
    }
};

TEST_F(ReuseViews, GroupsOpenToShowTheirChildren) {
    auto groups = std::make_shared<Groups>();
    auto table = std::make_shared<QMExpandableTableView>(ui::Rect{0, 0, 320, 400});
    table->setExpandDataSource(groups);
    table->setExpandDelegate(groups);
    table->reloadData();
    table->expandGroup(QMExpandableIndexPath::indexPathForGroup(0, 0), false);
    EXPECT_EQ(table->rowsInSection(0), 4);
    QMExpandableTableView::CellType type;
    EXPECT_EQ(table->indexPathForTableViewIndexPath({0, 3}, &type),
              QMExpandableIndexPath::indexPathForGroup(1, 0));
    EXPECT_EQ(type, QMExpandableTableView::kCollapsedGroup);
    EXPECT_EQ(table->indexPathForTableViewIndexPath({0, 2}, &type),
              QMExpandableIndexPath::indexPathForChild(1, 0, 0));
    EXPECT_EQ(type, QMExpandableTableView::kChild);
    EXPECT_FALSE(table->tableViewIndexPathForChildIndexPath({0, 1, 0}));

    // Selecting group B opens it below its row, which stays 3.
    table->selectRow({0, 3}, false, ui::ScrollPosition::kNone);
    table->tableDelegate()->didSelectRow(*table, {0, 3});
    EXPECT_EQ(table->rowsInSection(0), 7);
    EXPECT_EQ(table->indexPathForGroup(1, 0), 3);
    EXPECT_EQ(table->tableViewIndexPathForChildIndexPath({2, 1, 0}), (ui::IndexPath{0, 6}));
    groups->allowGroups = false;
    table->tableDelegate()->didSelectRow(*table, {0, 3});
    EXPECT_TRUE(table->isExpanedGroup({QMExpandableIndexPath::kNotFound, 1, 0}));
    table->tableDelegate()->didSelectRow(*table, {0, 5});
    EXPECT_EQ(groups->selectedChildren, std::vector<int>{1});

    // A data source that changes its groups starts over closed instead of failing.
    groups->children = {1};
    table->reloadData();
    EXPECT_EQ(table->rowsInSection(0), 1);
}

struct Pages : QMPageScrollViewDataSource {
    std::vector<std::shared_ptr<ui::View>> views;
    size_t numberOfPagesInPageScrollView(QMPageScrollView&) override { return views.size(); }
    std::shared_ptr<ui::View> viewForPage(QMPageScrollView&, size_t p) override { return views[p]; }
};

TEST_F(ReuseViews, PagesKeepOnlyTheirNeighbours) {
    auto pages = std::make_shared<Pages>();
    for (int i = 0; i < 5; ++i) pages->views.push_back(std::make_shared<ui::View>());
    auto scroll = std::make_shared<QMPageScrollView>(ui::Rect{0, 0, 320, 480});
    scroll->setPageDataSource(pages);
    scroll->layoutIfNeeded();
    scroll->layoutSubviews();
    auto held = [&] {
        std::vector<size_t> out;
        for (size_t i = 0; i < 5; ++i) {
            if (pages->views[i]->superview() == scroll.get()) out.push_back(i);
        }
        return out;
    };
    EXPECT_EQ(held(), (std::vector<size_t>{0, 1}));
    scroll->setCurrentPage(2);
    EXPECT_EQ(held(), (std::vector<size_t>{1, 2, 3}));
    EXPECT_EQ(pages->views[2]->frame().x, 640);
}

TEST_F(ReuseViews, CacheAndStack) {
    auto& cache = QMViewCache::sharedCache();
    for (int i = 0; i < 17; ++i) cache.enqueueView(std::make_shared<ui::View>(), "cell");
    int n = 0;
    while (cache.dequeueViewWithIdentifier("cell")) ++n;
    EXPECT_EQ(n, 16);
    EXPECT_FALSE(cache.dequeueViewWithIdentifier("never"));

    QMStack<int> stack;
    EXPECT_FALSE(stack.peek());
    EXPECT_THROW(stack.pop(), std::out_of_range);
    stack.push(1);
    stack.push(2);
    EXPECT_EQ(stack.pop(), 2);
    EXPECT_EQ(stack.peek(), 1);
    EXPECT_EQ((QMGroupInfo{true, 3}.description()), "Expaned: 1, Children count: 3");
}

TEST_F(ReuseViews, SlidesLeaveAfterTheLastPage) {
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto slides = std::make_shared<QMSlidesView>(ui::Rect{0, 0, 320, 480});
    window->addSubview(slides);
    slides->setNumberOfPages(2);
    slides->setSlideView(std::make_shared<ui::View>(), 0);
    slides->setSlideView(std::make_shared<ui::View>(), 1);
    slides->pageScrollView().setCurrentPage(1);
    EXPECT_EQ(slides->shownDot(), 1u);
    EXPECT_EQ(slides->superview(), window.get());
    slides->pageScrollView().setCurrentPage(0);  // reported after the last page showed
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(slides->superview(), nullptr);
}

}  // namespace
