// Guidance updates on the panel: the turn icon table, road names, distance counters and the
// junction picture.
#include <cmath>

#include "app/Guidance/QMNavigationProgressView.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Bundle.h"
#include "tests/app/Guidance/GuidanceFixture.h"

using guidance_test::GuidanceTest;

namespace {

class Panel : public GuidanceTest {
  protected:
    Panel() {
        routeInfo = std::make_shared<DriveNavigationInfo>();
        routeInfo->distance = 5000;
        panelScreen = std::make_shared<ZVNavViewController>("Zuvo://nav", ui::URLQuery{});
        panelScreen->view();
        panelScreen->routeInfo = routeInfo;
        panelScreen->setDelegate(routeScreen);
    }
    ZVNaviInfo record(int distToEnd) {
        ZVNaviInfo r;
        r.distToEnd = distToEnd;
        r.distToNaviPoint = 320;
        r.nextRoadName = "长安街";
        return r;
    }
    QMNavigationProgressView& panel() { return *panelScreen->navigationProgressBar(); }
    static int64_t unposted() {
        return ns::UserDefaults::standard().integer(kUnpostNavRecordDistanceKey);
    }
    std::shared_ptr<ZVNavViewController> panelScreen;
};

}  // namespace

TEST(TurnIcon, FirstMatchingRowOfTheTableWins) {
    struct Case {
        int type, nFork, idxFork, turnTo;
        const char* icon;  // none: the icon stays
    };
    const Case cases[] = {
        {1, 3, 3, 0, "navi_fork_rightest"},
        {1, 4, 1, 0, "navi_fork_leftest"},
        {1, 3, 2, 0, "navi_divergence_middle"},
        {3, 0, 0, -2, "navi_gateway_to_right"},
        {4, 0, 0, 1, "navi_gateway_to_left"},
        {6, 0, 0, 0, "navi_start"},
        {7, 0, 0, -2, "navi_reach"},
        {0, 0, 0, -3, "navi_right"},
        {2, 0, 0, 5, "navi_turn_right_U-turn"},
        {1, 2, 2, 0, "navi_fork_right"},
        {1, 2, 1, 0, "navi_fork_left"},
        {0, 0, 0, 2, "navi_left"},
        {1, 0, 0, 4, "navi_turn_left_U-turn"},
        {0, 0, 0, 0, nullptr},
        {2, 0, 3, -1, "navi_island"},
        {0, 0, 0, -1, "navi_slight_right"},
        {0, 0, 0, 1, "navi_slight_left"},
        {1, 5, 3, 0, "navi_fork_left_n"},
        {5, 0, 0, 0, nullptr},
        {3, 0, 0, 0, nullptr},
        {1, 2, 3, 0, nullptr},
    };
    for (const Case& c : cases) {
        const auto icon = ZVNavViewController::turnIconName(c.type, c.nFork, c.idxFork, c.turnTo);
        EXPECT_EQ(icon.value_or("none"), c.icon ? c.icon : "none")
            << "type " << c.type << " forks " << c.nFork << " index " << c.idxFork << " turn "
            << c.turnTo;
        // Every icon the table names is in the bundle.
        if (icon) {
            EXPECT_NE(gfx::Image::named(*icon), nullptr) << *icon;
        }
    }
}

TEST(RoadName, FullWidthLettersAndDigitsShowNarrow) {
    EXPECT_EQ(ZVNavViewController::roadNameTextToShowText("Ｇ4"), "G4");
    EXPECT_EQ(ZVNavViewController::roadNameTextToShowText("Ｓ２０６省道"), "S206省道");
    EXPECT_EQ(ZVNavViewController::roadNameTextToShowText("长安街"), "长安街");
    EXPECT_EQ(ZVNavViewController::roadNameTextToShowText(""), "");
    EXPECT_EQ(ZVNavViewController::roadNameTextToShowText("ｇ3"), "ｇ3");  // capitals only
}

TEST_F(Panel, DistancesAreClampedAndTheUnpostedDistanceMovesInSteps) {
    // Beyond the route's length: the length, nothing driven.
    panelScreen->handleNavInfo(record(6000));
    EXPECT_EQ(panelScreen->distanceToEnd(), 5000);
    EXPECT_EQ(panelScreen->distanceToStrat(), 0);
    EXPECT_EQ(panelScreen->allDistance(), 0);
    panelScreen->handleNavInfo(record(4501));
    EXPECT_EQ(panelScreen->allDistance(), 499);
    EXPECT_EQ(unposted(), 0);
    EXPECT_EQ(routeScreen->moreThan100m, 1);
    panelScreen->handleNavInfo(record(4500));
    EXPECT_EQ(unposted(), 500);
    EXPECT_EQ(panelScreen->unPostNavdistance(), 0);
    EXPECT_EQ(routeScreen->moreThan100m, 2);
    // A distance to the end that grows again drives nothing backwards.
    panelScreen->handleNavInfo(record(4800));
    EXPECT_EQ(panelScreen->allDistance(), 500);
    EXPECT_EQ(panelScreen->distanceToStrat(), 200);
    panelScreen->handleNavInfo(record(4700));
    EXPECT_EQ(panelScreen->allDistance(), 600);
    EXPECT_FLOAT_EQ(panelScreen->trafficBarPosition(), 600.0f / 5300.0f);
}

// An unposted distance no build of ours could have added up (a damaged or hand-edited file)
// counts as none: the step is added to nothing instead of overflowing the sum.
TEST_F(Panel, AnUnpostedDistanceBeyondItsRangeCountsAsNone) {
    for (const Json::Value& stored : {Json::Value(Json::Int64(INT64_MAX)), Json::Value(-7000)}) {
        ns::UserDefaults::standard().setObject(kUnpostNavRecordDistanceKey, stored);
        panelScreen->handleNavInfo(record(5000));
        panelScreen->handleNavInfo(record(4500));
        EXPECT_EQ(unposted(), 500) << stored.toStyledString();
        panelScreen->handleNavInfo(record(6000));  // a new trip along the same route
    }
}

TEST_F(Panel, AnEmptyRouteAtItsEndGivesNoProgressNotNaN) {
    routeInfo->distance = 0;
    auto r = record(0);
    r.percent = std::nanf("");
    panelScreen->handleNavInfo(r);
    EXPECT_EQ(panelScreen->trafficBarPosition(), 0.0f);
    EXPECT_EQ(panel().progress(), 0.0f);
    EXPECT_EQ(panelScreen->allDistance(), 0);
}

TEST_F(Panel, ThePanelShowsRoadTurnAndRoundaboutExit) {
    auto r = record(3000);
    r.nextRoadName = std::nullopt;
    r.type = 2;
    r.idxFork = 3;
    r.turnTo = -1;
    panelScreen->handleNavInfo(r);
    EXPECT_FALSE(panel().isHidden());
    EXPECT_EQ(panel().enteringRoad(), "无名道路");
    EXPECT_EQ(panelScreen->driveHintName(), "navi_island");
    EXPECT_EQ(panel().turnIndexNumber().value_or(""), "3");
    EXPECT_EQ(panel().leftTurnDistance(), 320);
    EXPECT_EQ(panel().distanceToDest(), 3000);
    // Going straight on an ordinary road leaves the icon (and its number) as they were.
    r = record(2900);
    r.nextRoadName = "Ｇ4";
    panelScreen->handleNavInfo(r);
    EXPECT_EQ(panel().enteringRoad(), "G4");
    EXPECT_EQ(panelScreen->driveHintName(), "navi_island");
    EXPECT_EQ(panel().turnIndexNumber().value_or(""), "3");
    r.turnTo = 2;
    panelScreen->handleNavInfo(r);
    EXPECT_EQ(panelScreen->driveHintName(), "navi_left");
    EXPECT_FALSE(panel().turnIndexNumber().has_value());
}

TEST_F(Panel, AJunctionPictureReplacesThePanelUntilTouched) {
    const std::string picture = ns::paths::caches() + "/junction.png";
    std::filesystem::copy_file(ns::Bundle::main().root() + "/navi_island@2x.png", picture);
    auto r = record(3000);
    r.garmin = picture;
    panelScreen->handleNavInfo(r);
    EXPECT_TRUE(panel().isHidden());
    EXPECT_TRUE(panelScreen->roadGuideShowing());
    panelScreen->touchViewEnd();
    runFor(0.3);
    EXPECT_FALSE(panelScreen->roadGuideShowing());
    panelScreen->handleNavInfo(r);
    EXPECT_FALSE(panelScreen->roadGuideShowing()) << "dismissed pictures stay away";
    EXPECT_FALSE(panel().isHidden());
    panelScreen->handleNavInfo(record(2900));
    EXPECT_FALSE(panelScreen->dragMapWhenGarmin());
    panelScreen->handleNavInfo(r);
    EXPECT_TRUE(panelScreen->roadGuideShowing());
}

TEST_F(Panel, MapMarksFollowTheRecordsStates) {
    ns::UserDefaults::standard().setBool(kShowCameraKey, true);
    auto r = record(3000);
    r.iCameraState = 1;
    r.cameraPoint = {10, 20};
    r.iArrowState = 1;
    r.iIdxNaviPoint = 6;
    panelScreen->handleNavInfo(r);
    ASSERT_TRUE(panelScreen->cameraMark().has_value());
    EXPECT_DOUBLE_EQ(panelScreen->cameraMark()->x, 10);
    EXPECT_EQ(panelScreen->turnArrowIndex().value_or(-1), 6);
    r.iCameraState = 3;  // changes nothing
    r.iArrowState = 2;
    panelScreen->handleNavInfo(r);
    EXPECT_TRUE(panelScreen->cameraMark().has_value());
    EXPECT_FALSE(panelScreen->turnArrowIndex().has_value());
    r.iCameraState = 2;
    panelScreen->handleNavInfo(r);
    EXPECT_FALSE(panelScreen->cameraMark().has_value());
}
