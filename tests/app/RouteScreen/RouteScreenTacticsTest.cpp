// Planning the shown route again with another tactic from the details panel, on the sample
// city's route service: the buttons tapped as a finger does, the request and the route that
// comes back, and the screen whole afterwards (its bar, the panel's steps, star, share and
// tactic buttons); a failed search says so and keeps the route.
#include <set>

#include "app/Favourites/ZVCollectView.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/RouteScreen/RouteScreenFixture.h"

using route_screen_test::RouteScreenTest;

namespace {

class RouteScreenTactics : public RouteScreenTest {
  protected:
    ZVDriveInfoViewController& panel() { return screen->driveInfoViewController(); }
    ZVExpandableView& expandable() { return *panel().infoTableViewController()->expandableView(); }
    ui::TableView& table() { return *panel().infoTableViewController()->tableView(); }

    // The rows wholly inside the visible part of the list.
    std::vector<int> visibleRows() {
        table().layoutIfNeeded();
        const double top = table().contentOffset().y;
        const double bottom = top + expandable().height() - table().frame().y;
        std::vector<int> rows;
        for (int r = 0; r < panel().rowCount(); ++r) {
            const ui::Rect f = table().rectForRow({0, r});
            if (f.height > 0 && f.y >= top - 0.5 && f.maxY() <= bottom + 0.5) rows.push_back(r);
        }
        return rows;
    }

    // A finger on the middle of `view`, as the window finds it there.
    void tapOn(ui::View& view) {
        const ui::Point at =
            view.convertPointTo({view.bounds().width / 2, view.bounds().height / 2}, nullptr);
        ui::View* hit = window->hitTest(at);
        while (hit && hit != &view) hit = hit->superview();
        ASSERT_EQ(hit, &view) << "something covers the control";
        const double t = ns::Clock::now();
        window->touch(ui::TouchPhase::kBegan, {at}, t);
        window->touch(ui::TouchPhase::kEnded, {at}, t + 0.05);
    }

    static bool loadingBoxIn(ui::View& v) {
        for (const auto& s : v.subviews())
            if (dynamic_cast<ZVActivityLoadingView*>(s.get()) && !s->isHidden()) return true;
        return false;
    }

    // The routes the city planned, the request that carries the tactic last.
    std::string lastPlanTarget() const {
        std::string last;
        for (const std::string& t : routeTargets())
            if (t.find("/route/") != std::string::npos && t.find("routeid=") == std::string::npos)
                last = t;
        return last;
    }

    static std::set<std::string> roads(const DriveNavigationInfo& route) {
        std::set<std::string> out;
        if (route.route)
            for (const auto& s : route.route->segments)
                if (s) out.insert(s->wayName);
        return out;
    }

    // What a person sees after the panel took a route up: the bar where the panel leaves it,
    // no loading box, and the panel drawn whole with its buttons row in view.
    // `tookRoute`: the panel took a new route up, coming to show its whole buttons row alone.
    void expectWhole(const char* what, bool tookRoute = true) {
        SCOPED_TRACE(what);
        pump(1);
        EXPECT_FALSE(loadingBoxIn(*screen->view()));
        ASSERT_TRUE(panel().isShown());
        // The bar is away only while the panel is pulled up over half the screen.
        auto* nav = screen->navigationController();
        ASSERT_TRUE(nav);
        const bool high = expandable().height() > expandable().maxHeight() * 0.5 + 40;
        if (!high) {
            EXPECT_FALSE(screen->slided());
            EXPECT_GE(nav->navigationBar().frame().y, 0);
            EXPECT_FALSE(nav->navigationBar().isHidden());
        }
        const auto rows = visibleRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_NE(std::find(rows.begin(), rows.end(), panel().schemeButtonsRowIndex()), rows.end())
            << "the buttons row in view";
        if (tookRoute) {
            EXPECT_EQ(rows, std::vector<int>{panel().schemeButtonsRowIndex()});
            EXPECT_EQ(expandable().height(),
                      table().frame().y +
                          *panel().heightForRow(table(), {0, panel().schemeButtonsRowIndex()}))
                << "the panel holds the buttons row and no more";
        }
        for (int r : rows) {
            ui::TableViewCell* cell = table().cellForRow({0, r});
            ASSERT_TRUE(cell) << "row " << r << " not drawn";
            if (r >= 1 && r < panel().endRowIndex()) {
                bool text = false;
                for (const auto& v : cell->contentView().subviews())
                    if (auto* l = dynamic_cast<ui::Label*>(v.get()))
                        text = text || !l->text().empty();
                EXPECT_TRUE(text) << "row " << r << " without its step";
            }
        }
        for (ui::View* v : std::initializer_list<ui::View*>{
                 panel().favoriteButton(), panel().shareButton(), panel().timeShortButton(),
                 panel().distanceShortButton(), panel().avoidHighWayButton()}) {
            ASSERT_TRUE(v);
            EXPECT_TRUE(v->window());
            EXPECT_FALSE(v->isHidden());
        }
        EXPECT_EQ(panel().segmentTexts().size() + 4, size_t(panel().rowCount()));
        if (tookRoute) {
            EXPECT_FALSE(table().indexPathForSelectedRow()) << "a row of the old route lit";
        }
    }

    // Scrolls the list to the buttons row and taps the button; the loading box comes up at
    // once, the route when the city has planned it.
    using ButtonOf = ui::Button* (ZVDriveInfoViewController::*)() const;
    DriveNavigationInfoPtr replan(ButtonOf button) {
        table().scrollToRow({0, panel().schemeButtonsRowIndex()}, ui::ScrollPosition::kTop, false);
        pump(0.5);
        // The list at rest lights its top row, as after a scroll.
        panel().selectCellAtRow(panel().endRowIndex());
        const DriveNavigationInfoPtr before = panel().routeInfo();
        ui::Button* tapped = (panel().*button)();
        EXPECT_TRUE(tapped);
        if (!tapped) return before;
        tapOn(*tapped);
        EXPECT_TRUE(loadingBoxIn(*screen->view())) << "the loading box while planning";
        settle([&] { return panel().routeInfo() != before || !loadingBoxIn(*screen->view()); });
        return panel().routeInfo();
    }
};

TEST_F(RouteScreenTactics, AnotherTacticPlansTheRouteAgainAndShowsItInPlace) {
    // Along the expressway's row, west to east: the quickest way takes the expressway.
    fixAt = Coord{route_screen_test::x0 + 400, route_screen_test::y0 + 4600};
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree({route_screen_test::x0 + 6000, route_screen_test::y0 + 4700}))
        << toastText();
    const DriveNavigationInfoPtr fastest = screen->routeInfo();
    ASSERT_TRUE(fastest);
    const ZVRouteSummaries planned = screen->routesSummaryArray();

    // Pulled all the way up: the shortest route.
    panel().swipUp();
    pump(1);
    ASSERT_TRUE(expandable().top());
    table().scrollToRow({0, panel().schemeButtonsRowIndex()}, ui::ScrollPosition::kTop, false);
    pump(0.5);
    ASSERT_TRUE(panel().timeShortButton());
    EXPECT_FALSE(panel().timeShortButton()->isEnabled());
    const DriveNavigationInfoPtr shortest = replan(&ZVDriveInfoViewController::distanceShortButton);
    ASSERT_TRUE(shortest);
    ASSERT_NE(shortest, fastest) << toastText();
    EXPECT_NE(lastPlanTarget().find("&tactic=0&"), std::string::npos) << lastPlanTarget();
    EXPECT_EQ(shortest->tactic, 0);
    EXPECT_LT(shortest->distance, fastest->distance) << "the shortest way is shorter";
    EXPECT_FALSE(panel().distanceShortButton()->isEnabled());
    EXPECT_TRUE(panel().timeShortButton()->isEnabled());
    EXPECT_TRUE(panel().avoidHighWayButton()->isEnabled());
    expectWhole("shortest");
    // The screen took it up: its tab, its line and guidance go with the new route.
    EXPECT_EQ(screen->routeInfo(), shortest);
    const int selected = screen->selectRouteIndex();
    ASSERT_LT(size_t(selected), screen->routesSummaryArray().size());
    EXPECT_EQ(screen->routesSummaryArray()[size_t(selected)]->routeId, shortest->routeId);
    EXPECT_EQ(panel().routeSummaryArray()[size_t(selected)]->routeId, shortest->routeId);
    EXPECT_EQ(screen->driveRouteOverlayView()->highlightRouteId(), shortest->routeId);
    EXPECT_TRUE(screen->navEngineArray().count(shortest->routeId));
    EXPECT_FALSE(screen->routesArray().count(fastest->routeId));
    EXPECT_EQ(shortest->start, fastest->start);
    EXPECT_EQ(shortest->end, fastest->end);
    // The three routes are the new plan's: its alternatives are fetched as after a search.
    const auto before = [&] {
        std::set<std::string> ids;
        for (const auto& s : planned) ids.insert(s->routeId);
        return ids;
    }();
    ASSERT_TRUE(settle(
        [&] { return screen->routesArray().size() == screen->routesSummaryArray().size(); }));
    EXPECT_GE(screen->routesSummaryArray().size(), 2u);
    for (const auto& s : screen->routesSummaryArray()) {
        EXPECT_FALSE(before.count(s->routeId)) << s->routeId;
        EXPECT_EQ(s->tacitc, 0);
    }
    EXPECT_EQ(screen->driveRouteOverlayView()->routeIds().size(),
              screen->routesSummaryArray().size());
    // The panel came down to its buttons row: the bar is back, and the alternatives' arrival
    // leaves it there.
    pump(1);
    EXPECT_FALSE(screen->slided());
    EXPECT_GE(screen->navigationController()->navigationBar().frame().y, 0);

    // Part way up: no expressway.
    expandable().changeToHeight(260, false);
    pump(1);
    const DriveNavigationInfoPtr free = replan(&ZVDriveInfoViewController::avoidHighWayButton);
    ASSERT_TRUE(free);
    ASSERT_NE(free, shortest) << toastText();
    EXPECT_NE(lastPlanTarget().find("&tactic=2&"), std::string::npos) << lastPlanTarget();
    EXPECT_EQ(free->tactic, 2);
    for (const auto& s : free->route->segments) EXPECT_NE(s->wayLevel, 0) << s->wayName;
    EXPECT_FALSE(panel().avoidHighWayButton()->isEnabled());
    EXPECT_TRUE(panel().distanceShortButton()->isEnabled());
    expectWhole("no expressway");
    // The minute's traffic refresh plans with the chosen tactic as well.
    ASSERT_TRUE(settle(
        [&] { return screen->routesArray().size() == screen->routesSummaryArray().size(); }));
    pump(ZVRouteViewController::kRefreshSeconds + 1);
    ASSERT_TRUE(screen->canRefreshRoute());
    screen->updateTrafficWhenNotNav();
    ASSERT_TRUE(settle([&] {
        return !screen->isRefreshingRoute() && !screen->routesArray().count(free->routeId);
    }));
    EXPECT_NE(lastPlanTarget().find("&tactic=2&"), std::string::npos) << lastPlanTarget();
    EXPECT_EQ(panel().routeInfo()->tactic, 2);
    EXPECT_FALSE(panel().avoidHighWayButton()->isEnabled());
    for (const auto& s : panel().routeInfo()->route->segments)
        EXPECT_NE(s->wayLevel, 0) << s->wayName;
    pump(1);
    expandable().changeToHeight(260, false);
    pump(1);

    // Back to the quickest, which takes the expressway.
    const DriveNavigationInfoPtr quick = replan(&ZVDriveInfoViewController::timeShortButton);
    ASSERT_TRUE(quick);
    EXPECT_NE(lastPlanTarget().find("&tactic=4&"), std::string::npos) << lastPlanTarget();
    EXPECT_EQ(roads(*quick), roads(*fastest));
    EXPECT_NE(roads(*quick), roads(*free));
    EXPECT_FALSE(panel().timeShortButton()->isEnabled());
    expectWhole("quickest");
}

TEST_F(RouteScreenTactics, AFailedSearchSaysSoAndKeepsTheRoute) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree()) << toastText();
    const DriveNavigationInfoPtr shown = screen->routeInfo();
    expandable().changeToHeight(300, false);
    pump(1);
    city->service.setFault(routefixtures::FakeRouteService::Fault::kShortBody);
    const size_t asked = routeTargets().size();
    const DriveNavigationInfoPtr after = replan(&ZVDriveInfoViewController::distanceShortButton);
    EXPECT_GT(routeTargets().size(), asked);
    EXPECT_EQ(after, shown);
    EXPECT_EQ(toastText(), "网络不给力哦");
    EXPECT_EQ(screen->routeInfo(), shown);
    EXPECT_FALSE(panel().timeShortButton()->isEnabled());
    EXPECT_TRUE(panel().distanceShortButton()->isEnabled());
    city->service.setFault(routefixtures::FakeRouteService::Fault::kNone);
    expectWhole("after the failure", false);
}

}  // namespace
