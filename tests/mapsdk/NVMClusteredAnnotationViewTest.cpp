#include "mapsdk/NVMClusteredAnnotationView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapsdk/NVMClusteredAnnotation.h"
#include "mapsdk/QMAnnotationCell.h"
#include "mapsdk/QMAnnotationView.h"
#include "platform/ns/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/mapsdk/SdkFixture.h"

namespace {

using Members = std::vector<std::shared_ptr<QMAnnotationView>>;

class Events : public QMAnnotationViewDelegate {
  public:
    std::vector<std::string> log;
    void didSelectAnnotationCallout(QMAnnotationView& a) override { note("selected", a); }
    void didDisplayAnnotationMergedCallout(QMAnnotationView& a) override { note("shown", a); }
    void didDismissAnnotationMergedCallout(QMAnnotationView& a) override { note("gone", a); }
    void annotationViewLeftAccessoryControllTapped(QMAnnotationView& a, ui::View&) override {
        note("left", a);
    }
    void annotationViewRightAccessoryControllTapped(QMAnnotationView& a, ui::View&) override {
        note("right", a);
    }

  private:
    void note(const char* what, QMAnnotationView& a) {
        log.push_back(std::string(what) + " " + a.title().value_or("?"));
    }
};

class MergedCalloutTest : public sdk_test::SdkTest {
  protected:
    Members makeMembers(int n) {
        Members members;
        for (int i = 0; i < n; ++i) {
            auto m = std::make_shared<QMAnnotationView>(NQEMapPoint{10.0 * i, 0}, "");
            m->setTitle("m" + std::to_string(i));
            m->canMergeCallout = true;
            m->setDelegate(&events);
            members.push_back(m);
        }
        return members;
    }
    static std::shared_ptr<NVMClusteredAnnotation> group(const Members& members) {
        return std::make_shared<NVMClusteredAnnotation>(
            std::vector<std::shared_ptr<NVMAnnotation>>(members.begin(), members.end()));
    }
    // The merged callout of `members`, sized, with its table laid out.
    std::shared_ptr<NVMClusteredAnnotationView> open(const Members& members) {
        auto view = NVMClusteredAnnotationView::initWithAnnotation(group(members), "merged");
        view->prepareCalloutViewWithFrame({0, 0, 320, 480}, {160, 240});
        view->calloutView()->layoutSubviews();
        auto& table = *view->contentTable();
        table.layoutIfNeeded();
        return view;
    }
    Events events;
};

TEST_F(MergedCalloutTest, GroupSitsAtTheCentreOfItsMembersBox) {
    auto at = [](std::vector<NQEMapPoint> points) {
        Members members;
        for (auto p : points) members.push_back(std::make_shared<QMAnnotationView>(p, ""));
        auto p = *group(members)->mapPoint();
        return std::pair{p.x, p.y};
    };
    EXPECT_EQ(at({{0, 0}, {10, 0}, {4, 8}}), (std::pair{5.0, 4.0}));
    EXPECT_EQ(at({{-7, 3}}), (std::pair{-7.0, 3.0}));
    EXPECT_EQ(at({}), (std::pair{0.0, 0.0}));

    auto g = group(makeMembers(2));
    std::vector<std::string> lines;
    auto old =
        ns::Log::setSink([&](ns::Log::Level, std::string_view line) { lines.emplace_back(line); });
    g->setCoordinate({39.9, 116.4});
    ns::Log::setSink(old);
    EXPECT_EQ(g->mapPoint()->x, 5);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("You should not set coordiante on NVMClusteredAnnotation"),
              std::string::npos);
}

TEST_F(MergedCalloutTest, LeftColumnFitsTheWidestAccessoryEvenAndAtLeast24) {
    struct Case {
        std::vector<double> widths;
        double column;
    } cases[] = {{{30.7, 12}, 30}, {{31.2}, 32}, {{10}, 24}, {{}, 24}};
    for (const Case& c : cases) {
        Members members = makeMembers(static_cast<int>(c.widths.size()));
        for (size_t i = 0; i < members.size(); ++i)
            members[i]->setMergedCalloutLeftAccessoryView(
                std::make_shared<ui::View>(ui::Rect{0, 0, c.widths[i], 10}));
        auto view = NVMClusteredAnnotationView::initWithAnnotation(group(members), "");
        EXPECT_EQ(view->leftColumnWidth(), c.column) << c.widths.size();
    }
}

TEST_F(MergedCalloutTest, RowsAlternateMembersAndSeparatorsUpToThreeInSight) {
    struct Case {
        int members;
        std::vector<double> heights;
        double contentHeight;
    } cases[] = {
        {2, {44, 1, 44}, 88},
        {3, {44, 1, 44, 1, 44}, 132},
        {5, {44, 1, 44, 1, 44, 1, 44, 1, 44}, 132},
    };
    for (const Case& c : cases) {
        auto view = open(makeMembers(c.members));
        auto& table = *view->contentTable();
        EXPECT_EQ(table.bounds().size(), (ui::Size{230, c.contentHeight}));
        ASSERT_EQ(table.numberOfRows(0), static_cast<int>(c.heights.size()));
        for (int r = 0; r < table.numberOfRows(0); ++r)
            EXPECT_EQ(table.rectForRow({0, r}).height, c.heights[size_t(r)]) << r;
        auto* first = dynamic_cast<QMAnnotationCell*>(table.cellForRow({0, 0}));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->annotation()->calloutTitleLabel()->text(), "m0");
        EXPECT_EQ(table.cellForRow({0, 1})->reuseIdentifier(), "SeperatorCell");
    }
}

TEST_F(MergedCalloutTest, RowTapSendsThatMembersOwnMessage) {
    Members members = makeMembers(3);
    members[2]->annotationCalloutSelectedSelector = nullptr;  // cleared: sends nothing
    auto view = open(members);
    auto& table = *view->contentTable();
    for (int row : {2, 1, 4, 0}) {
        table.selectRow({0, row}, false, ui::ScrollPosition::kNone);
        table.tableDelegate()->didSelectRow(table, {0, row});
    }
    EXPECT_EQ(events.log, (std::vector<std::string>{"selected m1", "selected m0"}));
    EXPECT_EQ(table.indexPathForSelectedRow(), std::nullopt);
}

TEST_F(MergedCalloutTest, RowLaysOutAccessoriesAndLabelsAndOwnsTheirTaps) {
    Members members = makeMembers(1);
    auto& m = members[0];
    auto left = std::make_shared<ui::Button>(ui::Rect{0, 0, 20, 16});
    auto right = std::make_shared<ui::Button>(ui::Rect{0, 0, 30, 24});
    int earlier = 0;
    right->addTarget(
        ui::control::kTouchUpInside, [&](ui::Control&) { ++earlier; }, &earlier);
    m->setMergedCalloutLeftAccessoryView(left);
    m->setMergedCalloutRightAccessoryView(right);
    auto view = NVMClusteredAnnotationView::initWithAnnotation(group(members), "");
    auto cell = std::static_pointer_cast<QMAnnotationCell>(
        view->cellForRow(*std::make_shared<ui::TableView>(), {0, 0}));
    cell->setFrame({0, 0, 230, 44});
    cell->layoutSubviews();

    EXPECT_EQ(cell->leftAccessoryWidth, 24);
    EXPECT_EQ(left->frame(), (ui::Rect{2, 14, 20, 16}));
    EXPECT_EQ(right->frame(), (ui::Rect{190, 10, 30, 24}));
    const double line = m->calloutTitleLabel()->font().lineHeight();
    EXPECT_EQ(m->calloutTitleLabel()->frame(),
              (ui::Rect{34, std::round((44 - line) / 2), 156, line}));
    EXPECT_EQ(m->calloutTitleLabel()->superview(), cell.get());
    EXPECT_EQ(m->calloutSubtitleLabel()->superview(), nullptr);

    m->calloutSubtitleLabel()->setText("sub");
    cell->layoutSubviews();
    EXPECT_EQ(m->calloutTitleLabel()->frame().y, std::round(22 - line));
    EXPECT_EQ(m->calloutSubtitleLabel()->frame().y, 22);
    EXPECT_EQ(m->calloutSubtitleLabel()->superview(), cell.get());

    right->sendActions(ui::control::kTouchUpInside);
    left->sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(earlier, 0);
    EXPECT_EQ(events.log, (std::vector<std::string>{"right m0", "left m0"}));

    cell->setHighlighted(true);
    EXPECT_EQ(cell->backgroundColor(), ui::Color::white(1, 0.15));
    cell->setHighlighted(false);
    EXPECT_EQ(cell->backgroundColor(), ui::Color::clear());

    // A recycled row lets go of the member and its accessories.
    cell->prepareForReuse();
    right->sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(cell->annotation(), nullptr);
    EXPECT_EQ(events.log.size(), 2u);
}

TEST_F(MergedCalloutTest, MemberChangeRefreshesOnlyItsRow) {
    Members members = makeMembers(2);
    auto view = open(members);
    auto& table = *view->contentTable();
    members[0]->calloutSubtitleLabel()->setText("untouched");
    members[1]->setSubtitle("now here");
    EXPECT_EQ(members[1]->calloutSubtitleLabel()->text(), "now here");
    EXPECT_EQ(members[0]->calloutSubtitleLabel()->text(), "untouched");
    EXPECT_EQ(static_cast<QMAnnotationCell*>(table.cellForRow({0, 2}))->annotation(), members[1]);

    // Once the group is let go, its members no longer reach the view.
    view->setAnnotation(nullptr);
    members[0]->setSubtitle("later");
    EXPECT_EQ(members[0]->calloutSubtitleLabel()->text(), "untouched");
}

TEST_F(MergedCalloutTest, ShownCalloutWaitsBeforeTakingTouchesAndTellsEveryMember) {
    auto view = open(makeMembers(2));
    view->displayCalloutWithAnimtation(NVMDefaultCalloutDisplayAnimation());
    QMCalloutView& callout = *view->calloutView();
    EXPECT_FALSE(callout.isUserInteractionEnabled());
    EXPECT_TRUE(events.log.empty());
    ns::RunLoop::main().runUntil([&] { return !events.log.empty(); }, 1);
    EXPECT_EQ(events.log, (std::vector<std::string>{"shown m0", "shown m1"}));
    ns::RunLoop::main().runFor(0.15);
    EXPECT_FALSE(callout.isUserInteractionEnabled());
    ns::RunLoop::main().runFor(0.1);
    EXPECT_TRUE(callout.isUserInteractionEnabled());

    events.log.clear();
    view->dismissCalloutWithAnimtation(nullptr);  // reaches the view as its own delegate
    EXPECT_EQ(events.log, (std::vector<std::string>{"gone m0", "gone m1"}));
    EXPECT_EQ(view->calloutView(), nullptr);
}

}  // namespace
