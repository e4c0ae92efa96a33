#include "app/Route/ZVChargeViews.h"

#include <gtest/gtest.h>

#include "app/Route/ZVParseDriveInfo.h"
#include "platform/ui/Label.h"
#include "tests/app/RoutePanel/PanelFixture.h"

namespace {

using TollPopup = routepanel::testing::PanelTest;

DriveNavigationTagPtr tag(const std::string& caption, const std::string& start, float price,
                          float km) {
    auto t = std::make_shared<DriveNavigationTag>();
    t->caption = caption;
    t->tollStartName = start;
    t->price = price;
    t->distance = km;
    return t;
}

DriveNavigationStepPtr step(std::vector<DriveNavigationTagPtr> tags,
                            std::vector<DriveNavigationStepPtr> subs = {}) {
    auto s = std::make_shared<DriveNavigationStep>();
    s->tags = std::move(tags);
    s->steps = std::move(subs);
    return s;
}

std::vector<std::string> texts(ui::View& v) {
    std::vector<std::string> out;
    for (auto& s : v.subviews())
        if (auto* l = dynamic_cast<ui::Label*>(s.get())) out.push_back(l->text());
    return out;
}

// Five charging tags among free ones; the first step's own tag is hidden by its sub-steps.
std::vector<DriveNavigationStepPtr> route() {
    return {
        step({tag("不算收费站", "起点", 9, 9)},
             {step({tag("免费", "", 5, 3), tag("京沈高速收费站", "北京东", 25, 88)}),
              step({tag("零元收费站", "某地", 0, 4)})}),
        step({tag("山海关收费站", "秦皇岛", 40.4f, 120.2f)}), step({}),
        step({tag("沈阳南收费站", "锦州", 35, 230), tag("甲", "乙", 1, 1), tag("丙", "丁", 2, 2)})};
}

TEST_F(TollPopup, TwoStationsMakeTheCardWithTotalsAndATapOutsideCloses) {
    auto popup = std::make_shared<ZVNewChargeView>(ZVNewChargeView::kTitle, route(), 2);
    popup->show();
    ZVChargeDetailView& card = popup->card();
    EXPECT_EQ(popup->frame(), (ui::Rect{0, 0, 320, 568}));
    EXPECT_EQ(card.frame(), (ui::Rect{30, 117, 260, 215}));
    ASSERT_TRUE(card.bottomView());
    EXPECT_EQ(card.bottomView()->frame(), (ui::Rect{0, 161, 260, 52}));
    EXPECT_EQ(card.contentView().frame(), (ui::Rect{0, 81, 260, 80.5}));
    EXPECT_FALSE(card.scrollView());
    runFor(1);
    card.layoutIfNeeded();
    card.contentView().layoutIfNeeded();
    card.bottomView()->layoutIfNeeded();
    EXPECT_EQ(texts(card.contentView()),
              (std::vector<std::string>{"京沈高速\n收费站", "北京东\n", "25元", "88公里",
                                        "山海关\n收费站", "秦皇岛\n", "40元", "120公里"}));
    EXPECT_EQ(texts(*card.bottomView()), (std::vector<std::string>{"总计", "65元", "208公里"}));
    EXPECT_EQ(card.bottomView()->subviews()[2]->frame(),
              (ui::Rect{190, 0, 70, 40}));  // 5 characters
    ZVChargeBottomView shortTotal({}, 5, 12, 4);
    EXPECT_EQ(shortTotal.subviews()[2]->frame(), (ui::Rect{190, 0, 60, 40}));
    snapshot("toll_two_stations");

    tap(*window_, {160, 200});  // inside the card
    runFor(1);
    EXPECT_TRUE(popup->superview());
    tap(*window_, {160, 500});  // on the dimming
    EXPECT_TRUE(popup->superview());
    runFor(0.6);
    EXPECT_FALSE(popup->superview());
}

TEST_F(TollPopup, CountsDecideTheCardAndAnEmptyListShowsOnlyTheTitles) {
    struct Case {
        size_t n;
        double height, totalsY;
        bool scrolls;
    };
    const Case cases[] = {{1, 133, -1, false},
                          {3, 256, 201, false},
                          {5, 256, 196, true},
                          {9, 256, 196, true},
                          {0, 93, -1, false}};
    for (const Case& c : cases) {
        auto popup = std::make_shared<ZVNewChargeView>(ZVNewChargeView::kTitle, route(), c.n);
        ZVChargeDetailView& card = popup->card();
        EXPECT_EQ(card.frame().height, c.height) << c.n;
        EXPECT_EQ(card.bottomView() != nullptr, c.totalsY >= 0) << c.n;
        if (card.bottomView()) {
            EXPECT_EQ(card.bottomView()->frame().y, c.totalsY);
        }
        EXPECT_EQ(card.scrollView() != nullptr, c.scrolls) << c.n;
        EXPECT_EQ(card.hasShades(), c.scrolls);
        if (c.scrolls) {
            EXPECT_EQ(card.scrollView()->frame(), (ui::Rect{0, 81, 260, 116}));
            EXPECT_EQ(card.scrollView()->contentSize().height, 40.0 * c.n + 0.5 * (c.n - 1));
        }
        card.contentView().layoutIfNeeded();
        // Never more rows than qualifying tags, never a row beyond the count.
        EXPECT_EQ(texts(card.contentView()).size(), 4 * std::min<size_t>(c.n, 5)) << c.n;
    }
    float km = -1, yuan = -1;
    ZVChargeDetailView::getTotalDistance(&km, &yuan, route(), 0);
    EXPECT_EQ(km, 0);
    EXPECT_EQ(yuan, 0);
    ZVChargeDetailView::getTotalDistance(&km, &yuan, {}, 4);
    EXPECT_EQ(yuan, 0);

    auto empty = std::make_shared<ZVNewChargeView>(ZVNewChargeView::kTitle, route(), 0);
    empty->show();
    runFor(1);
    snapshot("toll_no_station");
    auto many = std::make_shared<ZVNewChargeView>(ZVNewChargeView::kTitle, route(), 5);
    empty->dismiss();
    runFor(0.6);
    EXPECT_FALSE(empty->superview());
    many->show();
    runFor(1);
    snapshot("toll_five_stations");
    // The close button closes; the shades leave at once.
    many->card().closeButton().sendActions(ui::control::kTouchUpInside);
    EXPECT_FALSE(many->card().hasShades());
    runFor(0.6);
    EXPECT_FALSE(many->superview());
}

// A route whose service lists tolls of 5, -3 and 7 yuan: the -3 is no toll, so the route's
// charge and the card agree on two stations and 12 yuan.
TEST_F(TollPopup, ATollOfNothingOrLessIsNeitherListedNorSummedAsTheRouteChargeLeavesItOut) {
    norvi::map::naviengine::_RouteService_info_t summary;
    summary.distance = 30000;
    summary.routeId = "r1";
    norvi::map::naviengine::_Step_t passing;
    passing.index = 1;
    passing.desc = "过[收费站]";
    const struct {
        const char* station;
        float yuan;
    } tolls[] = {{"甲收费站", 5}, {"乙收费站", -3}, {"丙收费站", 7}};
    for (const auto& t : tolls) {
        norvi::map::naviengine::_Tag_t tag;
        tag.caption = t.station;
        tag.type = 1;
        tag.price = t.yuan;
        tag.chargeCount = 1;
        tag.distance = 10;
        tag.tollStartName = "入口";
        passing.tags.push_back(tag);
    }
    summary.steps.push_back(passing);
    const auto route = ZVParseDriveInfo::setDriveResultFromEngine(&summary);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->charge, 12);
    EXPECT_EQ(route->chargeCount, 2);

    // The card is made for the route's count, as the details panel makes it; even asked for
    // more rows it finds no third station.
    for (const size_t n : {size_t(route->chargeCount), size_t(3)}) {
        SCOPED_TRACE(n);
        auto popup = std::make_shared<ZVNewChargeView>(ZVNewChargeView::kTitle, route->steps, n);
        ZVChargeDetailView& card = popup->card();
        card.contentView().layoutIfNeeded();
        const auto rows = texts(card.contentView());
        EXPECT_EQ(rows, (std::vector<std::string>{"甲\n收费站", "入口\n", "5元", "10公里",
                                                  "丙\n收费站", "入口\n", "7元", "10公里"}));
        ASSERT_TRUE(card.bottomView());
        card.bottomView()->layoutIfNeeded();
        EXPECT_EQ(texts(*card.bottomView()), (std::vector<std::string>{"总计", "12元", "20公里"}));
    }
    float km = 0, yuan = 0;
    ZVChargeDetailView::getTotalDistance(&km, &yuan, route->steps, 3);
    EXPECT_EQ(yuan, float(route->charge));
}

}  // namespace
