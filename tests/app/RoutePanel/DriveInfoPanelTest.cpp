#include "app/Route/ZVDriveInfoViewController.h"

#include <gtest/gtest.h>

#include "app/Favourites/ZVCollectView.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Route/ZVParseDriveInfo.h"
#include "app/Route/ZVTouchDispatcherView.h"
#include "tests/app/RoutePanel/PanelFixture.h"
#include "tests/app/RoutePanel/RouteFixture.h"

namespace {

using routepanel::testing::cityRoute;
using routepanel::testing::drag;
using routepanel::testing::segment;
using routepanel::testing::step;
using routepanel::testing::summary;

std::vector<std::string>& uploads() {
    static std::vector<std::string> logs;
    return logs;
}

// Answers only what every screen must; the optional messages keep their empty defaults.
struct PlainScreen : ZVRouteDetailInfoDelegate {
    int starts = 0, ends = 0, shares = 0, swipUps = 0, swipDowns = 0;
    std::vector<int> routes;
    void startNaviClicked() override {}
    void startNaviClicked(int i) override { routes.push_back(i); }
    void startPointClicked() override { ++starts; }
    void endPointClicked() override { ++ends; }
    void routeOverviewClicked() override {}
    void shareButtonClicked() override { ++shares; }
    void dragEndedWithHeightDelta(double) override {}
    void onSwipUp() override { ++swipUps; }
    void onSwipDown() override { ++swipDowns; }
};

struct SegmentScreen : PlainScreen {
    std::vector<int> clicked;
    std::vector<int> tactics;
    void segmentClickedWithIndex(int i) override { clicked.push_back(i); }
    void schemeDidChangeToDistanceShort(const DriveNavigationInfoPtr& r,
                                        const DriveNavigationTrafficSegments&) override {
        tactics.push_back(r->tactic);
    }
};

class DriveInfoPanel : public routepanel::testing::PanelTest {
  protected:
    DriveInfoPanel() {
        parent_ = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 568});
        window_->addSubview(parent_);
        panel_ = std::make_shared<ZVDriveInfoViewController>();
        uploads().clear();
        ZVRouteLogSink::install([](const std::string& log, const std::string&, const std::string&) {
            uploads().push_back(log);
        });
    }
    ~DriveInfoPanel() override { ZVRouteLogSink::install(nullptr); }

    void show(const DriveNavigationInfoPtr& route, size_t routes = 2) {
        ZVRouteSummaries s;
        for (size_t i = 0; i < routes; ++i) s.push_back(summary("r" + std::to_string(i), 600, 900));
        panel_->showRouteSummaryInfo(s, route, nullptr, parent_.get(), false, true);
    }
    ZVExpandableView& expandable() { return *panel_->infoTableViewController()->expandableView(); }
    ui::TableView& table() { return *panel_->infoTableViewController()->tableView(); }

    std::shared_ptr<ui::View> parent_;
    std::shared_ptr<ZVDriveInfoViewController> panel_;
};

TEST_F(DriveInfoPanel, StepTextsNumberAcrossSubStepsAndRowsFollowThem) {
    auto route = cityRoute();
    show(route);
    const std::vector<std::string> expected{
        "1.从起点向[正东方向]出发，沿[长安街]行驶800米", "2.右转进入[东三环中路]，行驶2.1公里",
        "3.靠左进入[京沈高速]", "4.沿[京沈高速]行驶12公里", "5.到达[北京南站]"};
    EXPECT_EQ(panel_->rawSegmentTexts(), expected);
    EXPECT_EQ(panel_->stepIndexPaths(),
              (std::vector<ZVStepIndexPath>{{0, -1}, {1, -1}, {2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(panel_->segmentTexts()[2],
              "3.靠左进入<span class=\"routeKeywordsText\">京沈高速</span>");
    EXPECT_EQ(panel_->rowCount(), 9);
    EXPECT_EQ(panel_->endRowIndex(), 6);
    EXPECT_EQ(panel_->schemeButtonsRowIndex(), 7);
    EXPECT_EQ(panel_->dummyRowIndex(), 8);
    EXPECT_EQ(*panel_->heightForRow(table(), {0, 0}), 64);
    EXPECT_EQ(*panel_->heightForRow(table(), {0, 3}), 64);
    EXPECT_EQ(*panel_->heightForRow(table(), {0, 7}), 60);
    EXPECT_EQ(*panel_->heightForRow(table(), {0, 8}), 0);
    EXPECT_EQ(panel_->originName(), "我的位置");
    EXPECT_TRUE(uploads().empty());

    // Way points or a repeated step index make the buttons row lower.
    auto via = cityRoute("via");
    via->waypoints.resize(3);
    EXPECT_TRUE(ZVDriveInfoViewController::hasWayPointsOrDragPoints(via.get()));
    via->waypoints.resize(2);
    EXPECT_FALSE(ZVDriveInfoViewController::hasWayPointsOrDragPoints(via.get()));
    via->steps.push_back(step(2, "掉头"));
    EXPECT_TRUE(ZVDriveInfoViewController::hasWayPointsOrDragPoints(via.get()));
    show(via);
    EXPECT_EQ(*panel_->heightForRow(table(), {0, panel_->schemeButtonsRowIndex()}), 55);

    // Each step maps to its segments; one without a segment maps to none.
    EXPECT_EQ(panel_->indexPathsForStepIndex(0, route.get()),
              (std::vector<ZVStepIndexPath>{{0, -1}}));
    EXPECT_EQ(panel_->indexPathsForStepIndex(4, route.get()),
              (std::vector<ZVStepIndexPath>{{2, 2}}));
    route->route->segments = {segment(1), segment(3, {1})};
    EXPECT_TRUE(panel_->indexPathsForStepIndex(1, route.get()).empty());
}

TEST_F(DriveInfoPanel, EmptyStepsAreReportedAndStillListed) {
    auto route = cityRoute();
    route->steps = {step(1, "[ ]"), step(2, "   "), step(3, "直行")};
    show(route);
    EXPECT_EQ(panel_->rawSegmentTexts(), (std::vector<std::string>{"1.[ ]", "2.   ", "3.直行"}));
    ASSERT_EQ(uploads().size(), 2u);
    EXPECT_EQ(uploads()[0],
              "Exception!! Empty step found in [ZVDriveInfoViewController "
              "setSegmentTextsFromRouteInfo:], logID , routeID route-a\n");
    expandable().changeToHeight(548, false);
    table().layoutIfNeeded();
    // Their cells show numbered texts, which are never empty: no further reports.
    EXPECT_GE(table().visibleCells().size(), 4u);
    EXPECT_EQ(uploads().size(), 2u);
}

TEST_F(DriveInfoPanel, SelectionReportsStartEndAndSegmentsOnlyBelowTheTop) {
    SegmentScreen screen;
    panel_->setDelegate(&screen);
    auto route = cityRoute();
    route->route->segments = {segment(1), segment(3, {1, 2, 3})};
    show(route);
    expandable().changeToHeight(400, false);
    table().layoutIfNeeded();
    panel_->didSelectRow(table(), {0, 0});
    panel_->didSelectRow(table(), {0, 6});
    EXPECT_EQ(screen.starts, 1);
    EXPECT_EQ(screen.ends, 1);
    // Without a positions handler the first segment's position goes; none for no segment.
    panel_->didSelectRow(table(), {0, 3});
    panel_->didSelectRow(table(), {0, 2});
    EXPECT_EQ(screen.clicked, std::vector<int>{1});
    // The buttons and filler rows clear the selection and report nothing.
    panel_->didSelectRow(table(), {0, 7});
    EXPECT_EQ(panel_->selectedRow(), -1);
    EXPECT_FALSE(table().indexPathForSelectedRow());
    // A scroll that rests with a row at the top reports it: row 1 ends 16 points below the
    // offset, too little to count, so row 2 is the one.
    table().setContentOffset({0, 64 + 64 - 16});
    table().layoutIfNeeded();
    panel_->scrollViewDidEndDecelerating(table());
    EXPECT_EQ(panel_->selectedRow(), 2);
    EXPECT_FALSE(panel_->isOverviewing());
    // A pull down from the very top lowers the panel; one from further down does not.
    table().setContentOffset({0, 0});
    table().layoutIfNeeded();
    panel_->scrollViewWillBeginDragging(table());
    table().setContentOffset({0, -20});
    panel_->scrollViewDidEndDragging(table(), false);
    runFor(1);
    EXPECT_TRUE(expandable().bottom());
    EXPECT_GE(screen.swipDowns, 1);
}

TEST_F(DriveInfoPanel, TacticButtonsSitInTheButtonsRowAndFollowTheRoute) {
    SegmentScreen screen;
    panel_->setDelegate(&screen);
    show(cityRoute());
    expandable().changeToHeight(548, false);
    table().setContentOffset({0, 200});
    table().layoutIfNeeded();
    ui::Button* buttons[] = {panel_->timeShortButton(), panel_->distanceShortButton(),
                             panel_->avoidHighWayButton()};
    ASSERT_TRUE(panel_->favoriteButton());
    const ui::Rect star = panel_->favoriteButton()->frame();
    double right = 0;
    for (ui::Button* b : buttons) {
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->window());
        EXPECT_GT(b->frame().width, 40);
        EXPECT_GE(b->frame().x, right);
        right = b->frame().maxX();
        EXPECT_GE(b->frame().y, 0);
        EXPECT_LE(b->frame().maxY(), 60);
    }
    EXPECT_LE(right, star.x);
    // The route's own tactic is the one that cannot be chosen.
    EXPECT_FALSE(panel_->timeShortButton()->isEnabled());
    EXPECT_TRUE(panel_->distanceShortButton()->isEnabled());
    snapshot("route_panel_buttons_row");

    // A re-planned route keeps the names, disables its tactic and tells the screen.
    auto shortest = cityRoute("shortest");
    shortest->tactic = 0;
    ZVRouteSearcher searcher;
    panel_->successWithRouteSearcher(searcher, shortest, {}, {});
    runFor(1);
    EXPECT_EQ(panel_->routeInfo(), shortest);
    EXPECT_EQ(shortest->start, "我的位置");
    EXPECT_EQ(screen.tactics, std::vector<int>{0});
    EXPECT_FALSE(panel_->distanceShortButton()->isEnabled());
    EXPECT_TRUE(panel_->timeShortButton()->isEnabled());
    // From high up, and from its least height, the panel comes to show the whole buttons row
    // alone, at the top of the list.
    table().layoutIfNeeded();
    const auto visibleRows = [&] {
        const double top = table().contentOffset().y;
        const double bottom = top + expandable().height() - table().frame().y;
        std::vector<int> rows;
        for (int r = 0; r < panel_->rowCount(); ++r) {
            const ui::Rect f = table().rectForRow({0, r});
            if (f.height > 0 && f.maxY() > top + 0.5 && f.y < bottom - 0.5) rows.push_back(r);
        }
        return rows;
    };
    const auto onlyTheButtonsRow = [&] {
        EXPECT_EQ(expandable().height(),
                  table().frame().y +
                      *panel_->heightForRow(table(), {0, panel_->schemeButtonsRowIndex()}));
        EXPECT_EQ(visibleRows(), std::vector<int>{panel_->schemeButtonsRowIndex()});
    };
    {
        SCOPED_TRACE("from high up");
        onlyTheButtonsRow();
    }
    expandable().changeToHeight(expandable().minHeight(), false);
    auto replanned = cityRoute("avoiding");
    replanned->tactic = 2;
    panel_->successWithRouteSearcher(searcher, replanned, {}, {});
    runFor(1);
    table().layoutIfNeeded();
    {
        SCOPED_TRACE("from its least height");
        onlyTheButtonsRow();
    }
    EXPECT_FALSE(panel_->avoidHighWayButton()->isEnabled());
    EXPECT_TRUE(panel_->distanceShortButton()->isEnabled());
    panel_->failWithRouteSearcher(searcher);
    EXPECT_EQ(panel_->routeInfo(), replanned);
}

// A swipe over the steps with a finger: once the list rests, only the row at the top of the list
// is lit, not the row the finger came down on.
TEST_F(DriveInfoPanel, AfterASwipeOnlyTheRowAtTheTopIsLit) {
    PlainScreen screen;
    panel_->setDelegate(&screen);
    auto route = cityRoute();
    for (int i = 4; i <= 9; ++i)
        route->steps.push_back(step(i, "沿[中华街]行驶" + std::to_string(100 * i) + "米"));
    show(route);
    expandable().changeToHeight(420, false);
    runFor(0.5);
    table().layoutIfNeeded();
    const auto lit = [&] {
        std::vector<int> rows;
        for (int r = 0; r < panel_->rowCount(); ++r)
            if (ui::TableViewCell* c = table().cellForRow({0, r});
                c && (c->backgroundView() || c->isHighlighted() || c->isSelected()))
                rows.push_back(r);
        return rows;
    };
    for (const double speed : {150.0, 1200.0}) {
        SCOPED_TRACE(speed);
        table().setContentOffset({0, 0});
        runFor(0.5);
        // The finger comes down on the third row and swipes the list up.
        const ui::Rect third = table().rectForRow({0, 2});
        const ui::Point from = table().convertPointTo(
            {160, third.y + third.height / 2 - table().contentOffset().y}, nullptr);
        drag(*window_, from, -120, speed, 10);
        runFor(3);
        table().layoutIfNeeded();
        ASSERT_GT(table().contentOffset().y, 20);
        EXPECT_EQ(lit(), std::vector<int>{panel_->selectedRow()});
        EXPECT_NE(panel_->selectedRow(), 2);
    }
}

TEST_F(DriveInfoPanel, TheStarSavesThroughTheNamingPopUpAndRemovesAtOnce) {
    struct Saver : PlainScreen {
        int saved = 0;
        void completeSaveFavourite(const std::shared_ptr<ZVFavourite>&) override { ++saved; }
    } screen;
    panel_->setDelegate(&screen);
    auto route = cityRoute("saved-route");
    route->requestURL = "https://route.example/plan?a=1";
    show(route);
    expandable().changeToHeight(548, false);
    table().setContentOffset({0, 200});
    table().layoutIfNeeded();
    ZVCollectView* star = panel_->favoriteButton();
    ASSERT_TRUE(star);
    EXPECT_FALSE(star->isSelected());
    panel_->favoriteClicked();  // not yet a favourite: only the naming pop-up opens
    auto popUp = panel_->renameView();
    ASSERT_TRUE(popUp);
    EXPECT_EQ(popUp->superview(), window_.get());
    EXPECT_EQ(popUp->caption(), "路线名称");
    EXPECT_EQ(popUp->text(), "自驾：我的位置到北京南站");
    EXPECT_FALSE(star->isSelected());
    popUp->cancel();
    EXPECT_FALSE(panel_->renameView());
    EXPECT_FALSE(star->isSelected());
    panel_->favoriteClicked();
    ASSERT_TRUE(panel_->renameView());
    panel_->renameView()->ok();
    EXPECT_TRUE(star->isSelected());
    EXPECT_TRUE(star->isFavoured());
    EXPECT_EQ(screen.saved, 1);
    panel_->favoriteClicked();  // a favourite: removed at once
    EXPECT_FALSE(star->isSelected());
    EXPECT_FALSE(panel_->favour());
}

TEST_F(DriveInfoPanel, ShadowsTellWhetherThereIsMoreToScroll) {
    show(cityRoute());
    auto& container = *panel_->infoTableViewController();
    ui::View* topShade = expandable().viewWithTag(ZVInfoTableViewController::kTopShadowTag);
    ui::View* bottomShade = parent_->viewWithTag(ZVInfoTableViewController::kBottomShadowTag);
    ASSERT_TRUE(topShade);
    ASSERT_TRUE(bottomShade);
    EXPECT_EQ(bottomShade->frame(), (ui::Rect{0, 568 - 6, 320, 6}));
    table().layoutIfNeeded();
    table().setContentOffset({0, 0});
    container.refreshShader();
    EXPECT_TRUE(topShade->isHidden());
    EXPECT_FALSE(bottomShade->isHidden());  // 9 rows run past the visible window
    table().setContentOffset({0, 200});
    container.refreshShader();
    EXPECT_FALSE(topShade->isHidden());
    EXPECT_TRUE(bottomShade->isHidden());
}

TEST_F(DriveInfoPanel, TheContentGrowsWithThePanelAndShrinksBackWhenADragBegins) {
    show(cityRoute());
    table().layoutIfNeeded();
    const double rows = table().contentSize().height;
    expandable().changeToHeight(300, false);
    EXPECT_EQ(panel_->tableContentRawHeight(), rows);
    EXPECT_EQ(table().contentSize().height, rows + 548 + 20);
    // Only as much beyond the rows as the open part of the panel needs.
    panel_->scrollViewWillBeginDragging(table());
    EXPECT_EQ(table().contentSize().height, (548 - 300) + rows);
}

TEST(TouchCatcher, HandsEachBeganTouchToItsDelegateAndSwallowsItWithout) {
    struct Panel : ZVTouchDispatcherViewDelegate {
        std::vector<ui::Point> points;
        void touchesBeginAtPoint(ui::Point p, ZVTouchDispatcherView& v) override {
            points.push_back(p);
            v.removeFromSuperview();  // the usual answer: it takes the catcher away
        }
    } panel;
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    auto below = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
    window->addSubview(below);
    auto catcher = std::make_shared<ZVTouchDispatcherView>(ui::Rect{0, 0, 320, 480});
    catcher->setDelegate(&panel);
    window->addSubview(catcher);
    std::weak_ptr<ZVTouchDispatcherView> weak = catcher;
    catcher.reset();
    window->touch(ui::TouchPhase::kBegan, {{30, 40}}, 0);
    window->touch(ui::TouchPhase::kEnded, {{30, 40}}, 0.05);
    EXPECT_EQ(panel.points, (std::vector<ui::Point>{{30, 40}}));
    EXPECT_TRUE(weak.expired());
    auto silent = std::make_shared<ZVTouchDispatcherView>(ui::Rect{0, 0, 320, 480});
    window->addSubview(silent);
    EXPECT_EQ(window->hitTest({30, 40}), silent.get());
}

TEST_F(DriveInfoPanel, OneRouteShowsAgainRemovesAndSwipes) {
    PlainScreen screen;
    panel_->setDelegate(&screen);
    show(cityRoute(), 1);
    EXPECT_EQ(expandable().minHeight(), 103);
    EXPECT_EQ(expandable().viewWithTag(ZVInfoTableViewController::kHeaderTag)->frame(),
              (ui::Rect{0, 31, 320, 75}));
    auto* container = panel_->infoTableViewController().get();
    // At the minimum a swipe down does nothing; a swipe up opens and says so once.
    panel_->swipDown();
    EXPECT_EQ(screen.swipDowns, 0);
    panel_->swipUp();
    runFor(1);
    EXPECT_TRUE(expandable().top());
    const int ups = screen.swipUps;
    EXPECT_GE(ups, 1);
    panel_->swipUp();
    EXPECT_EQ(screen.swipUps, ups);

    // Showing again keeps the container and clears the selection.
    panel_->didSelectRow(table(), {0, 1});
    show(cityRoute("again"), 1);
    EXPECT_EQ(panel_->infoTableViewController().get(), container);
    EXPECT_EQ(panel_->selectedRow(), -1);
    EXPECT_TRUE(panel_->isOverviewing());
    runFor(1);

    // An interrupted slide-out keeps everything; a finished one clears and calls back.
    bool removed = false;
    panel_->removeSummaryViewAnimated(true, [&] { removed = true; });
    runFor(0.2);
    show(cityRoute("kept"), 1);
    runFor(1);
    EXPECT_FALSE(removed);
    EXPECT_TRUE(panel_->isShown());
    panel_->shareButtonClicked();
    runFor(1);
    EXPECT_EQ(screen.shares, 1);
    EXPECT_FALSE(panel_->isShown());
    EXPECT_FALSE(panel_->routeInfo());
    EXPECT_FALSE(panel_->infoTableViewController());
    // A nil route builds nothing.
    panel_->showSummaryViewWithRoute(nullptr, nullptr, parent_.get(), false);
    EXPECT_FALSE(panel_->isShown());
}

TEST_F(DriveInfoPanel, BadInputLaysOutWithoutOverlapOrCrash) {
    const std::string emoji = "前方🚗🚦路口[右转]😀进入[🛣️高速]";
    std::string longText;
    for (int i = 0; i < 100; ++i) longText += "沿[长安街]";  // 500 characters with markers
    struct Case {
        const char* name;
        std::vector<DriveNavigationStepPtr> steps;
        ZVRouteSummaries summaries;
    };
    const Case cases[] = {
        {"no steps", {}, {summary("a", 0, 0)}},
        {"empty names",
         {step(1, ""), step(2, "", {step(1, ""), step(2, "[]")})},
         {summary("a", 0, 0, -5), summary("b", 4000000000UL, 4000000000UL, 2147483647)}},
        {"emoji", {step(1, emoji), step(2, "[未闭合的标记")}, {summary("a", 60, 999)}},
        {"long",
         {step(1, longText), step(2, std::string(500, 'x'))},
         {summary("a", 1, 1), summary("b", 2, 2), summary("c", 3, 3)}},
    };
    for (const Case& c : cases) {
        auto panel = std::make_shared<ZVDriveInfoViewController>();
        auto route = cityRoute();
        route->steps = c.steps;
        route->start = longText;
        route->end = emoji;
        panel->showRouteSummaryInfo(c.summaries, route, nullptr, parent_.get(), false, true);
        auto& table = *panel->infoTableViewController()->tableView();
        panel->infoTableViewController()->expandableView()->changeToHeight(548, false);
        table.layoutIfNeeded();
        EXPECT_EQ(table.numberOfRows(0), static_cast<int>(panel->rawSegmentTexts().size()) + 4)
            << c.name;
        double offset = 0;
        int checked = 0;
        for (int r = 0; r < table.numberOfRows(0); ++r) {
            table.setContentOffset({0, offset});
            table.layoutIfNeeded();
            ui::TableViewCell* cell = table.cellForRow({0, r});
            if (!cell) continue;
            const double h = cell->frame().height;
            for (const auto& v : cell->contentView().subviews()) {
                if (v->isHidden() || v->frame().height == 1) continue;  // the separator
                EXPECT_GE(v->frame().y, 0) << c.name << " row " << r;
                EXPECT_LE(v->frame().maxY(), h) << c.name << " row " << r;
                EXPECT_LE(v->frame().maxX(), 320) << c.name << " row " << r;
                ++checked;
            }
            offset += h;
        }
        EXPECT_GE(checked, 2) << c.name;
        EXPECT_TRUE(window_->snapshot(1));  // draws every text, emoji included
        panel->removeRouteSummaryView();
    }
}

}  // namespace
