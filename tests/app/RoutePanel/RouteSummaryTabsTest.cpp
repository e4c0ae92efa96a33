#include "app/Route/ZVRouteSummaryTabs.h"

#include <gtest/gtest.h>

#include "app/Kit/ZVToastView.h"
#include "app/Kit/ZVUsageLog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/app/RoutePanel/PanelFixture.h"

namespace {

using SummaryTabs = routepanel::testing::PanelTest;

ZVRouteSummaryInfoPtr summary(const std::string& id, unsigned long seconds, unsigned long metres,
                              int charge = 0) {
    auto s = std::make_shared<ZVRouteSummaryInfo>();
    s->routeId = id;
    s->time = seconds * 1000;
    s->distance = metres;
    s->charge = charge;
    return s;
}

std::string plain(const std::string& markup) {
    return ui::StyledText::fromXHTML(markup).plainText();
}

std::vector<ui::StyledTextLabel*> styledLabels(ui::View& v) {
    std::vector<ui::StyledTextLabel*> out;
    for (auto& s : v.subviews())
        if (auto* l = dynamic_cast<ui::StyledTextLabel*>(s.get())) out.push_back(l);
    return out;
}

ui::Label* findLabel(ui::View& v, const std::string& text) {
    if (auto* l = dynamic_cast<ui::Label*>(&v); l && l->text() == text) return l;
    for (auto& s : v.subviews())
        if (auto* l = findLabel(*s, text)) return l;
    return nullptr;
}

struct Panel : ZVRouteSummaryTabsDelegate {
    std::vector<int> clicked;
    int starts = 0, charges = 0, overviews = 0;
    void routeClickedWithIndex(int i) override { clicked.push_back(i); }
    void startNav() override { ++starts; }
    void chargeInfoButtonClicked() override { ++charges; }
    void overViewButtonClicked() override { ++overviews; }
    void swipUp() override {}
    void swipDown() override {}
};

TEST(SummaryTexts, TimesAndDistancesRoundOnceAndCarry) {
    struct Case {
        long long value;
        const char* text;
    };
    const Case times[] = {{0, "1min"},    {20, "1min"},     {60, "1min"},    {90, "1min"},
                          {91, "2min"},   {1500, "25min"},  {3540, "59min"}, {3570, "59min"},
                          {3571, "1h"},   {3600, "1h"},     {3629, "1h"},    {3630, "1h1min"},
                          {7180, "2h"},   {3900, "1h5min"}, {86400, "24h"},  {86430, "24h1min"},
                          {90000, "25h"}, {-5, "1min"},     {89970, "25h"},  {3599 + 86400, "25h"}};
    for (const Case& c : times)
        EXPECT_EQ(plain(ZVRouteSummaryTabs::timeFromIntValue(c.value, 24)), c.text) << c.value;
    const Case distances[] = {{0, "0m"},           {999, "999m"},       {1000, "1.0km"},
                              {1049, "1.0km"},     {1050, "1.1km"},     {1249, "1.2km"},
                              {1250, "1.3km"},     {1260, "1.3km"},     {1950, "2.0km"},
                              {100000, "100.0km"}, {150000, "150.0km"}, {-3, "0m"}};
    for (const Case& c : distances)
        EXPECT_EQ(plain(ZVRouteSummaryTabs::distanceFromIntValue(c.value, 15)), c.text) << c.value;
    // The numbers carry the size's style; the units stay in the label's font.
    EXPECT_EQ(ZVRouteSummaryTabs::timeFromIntValue(3630, 20),
              "<span class=\"textFont20\">1</span>h<span class=\"textFont20\">1</span>min");
    EXPECT_TRUE(ZVRouteSummaryTabs::isTimeLabelCenter(3900));
    EXPECT_FALSE(ZVRouteSummaryTabs::isTimeLabelCenter(7200));
    EXPECT_TRUE(ZVRouteSummaryTabs::isTimeLabelCenter(86400));
    EXPECT_TRUE(ZVRouteSummaryTabs::isDistanceLabelCenter(100001));
    EXPECT_FALSE(ZVRouteSummaryTabs::isDistanceLabelCenter(100000));
}

TEST_F(SummaryTabs, ThreeRoutesLayOutAtTheirTabsWithTollAndFlag) {
    ZVRouteSummaryTabs tabs;
    Panel panel;
    tabs.setDelegate(&panel);
    tabs.setRouteSummaryArray(
        {summary("a", 1500, 1250), summary("b", 3630, 1050), summary("c", 86400, 150000, 15)});
    auto header = tabs.headerViewForInfoTable();
    auto parent = std::make_shared<ui::View>(ui::Rect{0, 340, 320, 228});
    parent->setBackgroundColor(ui::Color::white(1));
    parent->addSubview(header);
    window_->addSubview(parent);
    EXPECT_EQ(header->frame(), (ui::Rect{0, 0, 320, 115}));
    ASSERT_EQ(header->subviews().size(), 4u);  // three tabs and the separator
    const double xs[] = {5, 111, 217};
    const char* times[] = {"25min", "1h1min", "24h"};
    const char* lengths[] = {"1.3km", "1.1km", "150.0km"};
    for (int i = 0; i < 3; ++i) {
        ui::View& tab = *header->subviews()[static_cast<size_t>(i)];
        EXPECT_EQ(tab.frame(), (ui::Rect{xs[i], 4, 100, 103}));
        auto labels = styledLabels(tab);
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0]->text().plainText(), times[i]);
        EXPECT_EQ(labels[1]->text().plainText(), lengths[i]);
        EXPECT_EQ(tab.viewWithTag(ZVRouteSummaryTabs::kTabButtonTag + i),
                  tabs.tapButtonArray().at(std::string(1, char('a' + i))).get());
    }
    // 25 min and 1 h 0 min 30 s: both at the inset (the rounded minute does not centre).
    for (int i = 0; i < 2; ++i) {
        auto labels = styledLabels(*header->subviews()[static_cast<size_t>(i)]);
        EXPECT_EQ(labels[0]->frame(), (ui::Rect{30, 2, 70, 24}));
        EXPECT_EQ(labels[1]->frame(), (ui::Rect{30, 30, 70, 15}));
    }
    auto third = styledLabels(*header->subviews()[2]);
    EXPECT_EQ(third[1]->frame(), (ui::Rect{0, 30, 100, 15}));
    EXPECT_EQ(third[1]->textAlignment(), gfx::TextAlign::kCenter);
    // Only the toll route shows its toll; only the first tab carries the flag.
    EXPECT_TRUE(findLabel(*header->subviews()[2], "15元"));
    EXPECT_FALSE(findLabel(*header->subviews()[0], "0元"));
    EXPECT_EQ(header->subviews()[0]->subviews().back()->frame(), (ui::Rect{7, -13, 25, 21}));
    // The selected tab carries the start label.
    auto* start = findLabel(*header->subviews()[0], "开始导航");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->tag(), ZVRouteSummaryTabs::kStartLabelTag);
    EXPECT_EQ(start->frame(), (ui::Rect{20, 9, 85, 15}));
    EXPECT_FALSE(findLabel(*header->subviews()[1], "开始导航"));
    snapshot("route_summary_three_tabs");

    tap(*window_, {160, 340 + 30});
    tap(*window_, {60, 340 + 4 + 90});
    EXPECT_EQ(panel.clicked, std::vector<int>{1});
    EXPECT_EQ(panel.starts, 1);
    EXPECT_EQ(tabs.clickRouteIndex(), 1);
}

TEST_F(SummaryTabs, TwoRoutesAndOneRouteHeaders) {
    ZVRouteSummaryTabs tabs;
    tabs.setRouteSummaryArray({summary("a", 7200, 52300), summary("b", 3900, 50100, 30)});
    tabs.setClickRouteIndex(1);
    auto two = tabs.headerViewForInfoTable();
    EXPECT_EQ(two->subviews()[0]->frame(), (ui::Rect{21, 4, 131, 103}));
    EXPECT_EQ(two->subviews()[1]->frame(), (ui::Rect{169, 4, 131, 103}));
    EXPECT_EQ(styledLabels(*two->subviews()[0])[0]->frame(), (ui::Rect{44, 2, 87, 24}));
    // 1 h 5 min: the time is centred and the distance starts under its first digit.
    auto centred = styledLabels(*two->subviews()[1]);
    const int tw = ZVRouteSummaryTabs::timeLabelSizeTime(3900, 24, 12);
    EXPECT_GT(tw, 20);
    EXPECT_EQ(centred[0]->frame(), (ui::Rect{0, 2, 131, 24}));
    EXPECT_EQ(centred[1]->frame(),
              (ui::Rect{double((131 - tw) / 2), 30, double((131 + tw) / 2), 15}));
    EXPECT_EQ(two->subviews()[0]->subviews().back()->frame(), (ui::Rect{19, -13, 25, 21}));
    EXPECT_EQ(findLabel(*two->subviews()[1], "开始导航")->frame(), (ui::Rect{36, 10, 85, 15}));
    window_->addSubview(two);
    two->setFrame({0, 20, 320, 115});

    Panel panel;
    tabs.setDelegate(&panel);
    tabs.setRouteSummaryArray({summary("only", 2520, 18400, 5)});
    auto one = tabs.headerViewForInfoTable();
    one->setFrame({0, 160, 320, 75});
    window_->addSubview(one);
    EXPECT_EQ(styledLabels(*one)[0]->text().plainText(), "42min");
    EXPECT_EQ(styledLabels(*one)[0]->frame(), (ui::Rect{51, 4, 100, 20}));
    EXPECT_EQ(styledLabels(*one)[1]->frame(), (ui::Rect{51, 31, 150, 20}));
    EXPECT_TRUE(findLabel(*one, "5元"));
    snapshot("route_summary_two_tabs_and_one_route");
    tap(*window_, {240, 160 + 30});
    tap(*window_, {100, 160 + 20});
    tap(*window_, {60, 160 + 55});
    EXPECT_EQ(panel.starts, 1);
    EXPECT_EQ(panel.overviews, 1);
    EXPECT_EQ(panel.charges, 1);
}

TEST_F(SummaryTabs, LoadingRoutesCannotBeSelectedButStillLogTheTap) {
    std::vector<int> events;
    auto previous = ZVUsageLog::setSink([&](int e) { events.push_back(e); });
    ZVRouteSummaryTabs tabs;
    Panel panel;
    tabs.setDelegate(&panel);
    const ZVRouteSummaries routes{summary("a", 600, 5000), summary("b", 700, 5200),
                                  summary("c", 800, 5400)};
    tabs.setRouteSummaryArray(routes);
    tabs.initLoadingViewWithRoutesSummary(routes);
    EXPECT_EQ(tabs.routeLoadingView().size(), 2u);
    EXPECT_FALSE(tabs.routeLoadingView().count("a"));
    auto header = tabs.headerViewForInfoTable();
    window_->addSubview(header);
    auto spinner = tabs.routeLoadingView().at("b");  // kept: the panel lets go of it
    EXPECT_EQ(spinner->superview(), tabs.tapButtonArray().at("b").get());
    EXPECT_EQ(spinner->frame(), (ui::Rect{0, 69, 100, 34}));

    tabs.switchRoute(*tabs.tapButtonArray().at("b"));
    EXPECT_EQ(tabs.clickRouteIndex(), 0);
    EXPECT_TRUE(panel.clicked.empty());
    EXPECT_EQ(events, std::vector<int>{1220});

    tabs.gotOneOptionRoute("b");
    EXPECT_EQ(spinner->superview(), nullptr);
    tabs.switchRoute(*tabs.tapButtonArray().at("b"));
    tabs.switchRoute(*tabs.tapButtonArray().at("b"));  // again: no event, selected again
    const std::string c = "c";
    tabs.removeLoadingForRoute(c);
    tabs.switchToRoute(&c);
    tabs.switchToRoute(nullptr);
    EXPECT_EQ(events, (std::vector<int>{1220, 1220, 1221}));
    EXPECT_EQ(panel.clicked, (std::vector<int>{1, 1, 2}));

    tabs.showLoadingViewForRoute("a");
    EXPECT_EQ(tabs.routeLoadingView().at("a")->superview(), tabs.tapButtonArray().at("a").get());
    ZVUsageLog::setSink(previous);
}

TEST_F(SummaryTabs, BadSummariesLayOutWithoutOverlapOrCrash) {
    struct Case {
        unsigned long seconds, metres;
        int charge;
    };
    const Case cases[] = {{0, 0, 0},
                          {0, 0, -4},
                          {4000000000UL, 4000000000UL, 2147483647},
                          {1, 1, 0},
                          {359999, 99999999, 999999}};
    for (const Case& c : cases) {
        ZVRouteSummaryTabs tabs;
        tabs.setRouteSummaryArray({summary("x", c.seconds, c.metres, c.charge),
                                   summary("y", c.seconds, c.metres, c.charge),
                                   summary("z", c.seconds, c.metres, c.charge)});
        auto header = tabs.headerViewForInfoTable();
        for (int i = 0; i + 1 < 3; ++i)
            EXPECT_LE(header->subviews()[static_cast<size_t>(i)]->frame().maxX(),
                      header->subviews()[static_cast<size_t>(i) + 1]->frame().x);
        for (auto* l : styledLabels(*header->subviews()[0])) {
            EXPECT_GE(l->frame().x, 0);
            EXPECT_LE(l->frame().maxX(), 100);
        }
    }
    ZVRouteSummaryTabs none;
    EXPECT_EQ(none.headerViewForInfoTable()->subviews().size(), 1u);
    none.setRouteSummaryArray({nullptr});
    EXPECT_TRUE(none.headerViewForInfoTable());
}

}  // namespace
