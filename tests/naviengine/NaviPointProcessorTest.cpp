#include <gtest/gtest.h>

#include "naviengine/src/guidance/NaviPointProcessor.h"
#include "naviengine/src/model/Model.h"

using namespace norvi::map::naviengine;

namespace {

NaviPoint point(int type, int turnTo, int toNext, int level = 0) {
    NaviPoint p;
    p.type = type;
    p.turnTo = turnTo;
    p.distanceToNext = toNext;
    p.roadLevel = level;
    return p;
}

std::vector<int> triggers(const NaviPoint& p) {
    std::vector<int> out;
    for (const auto& g : p.generators) out.push_back(g.trigerDist);
    return out;
}

struct Route {
    std::vector<NaviPoint> points;
    std::vector<_Point_t> shape;
    int process() {
        NaviPointProcessor proc(points, shape);
        return proc.ProcessNaviPoints();
    }
};

}  // namespace

// start -> straight on -> left turn onto R -> 150 m -> right turn -> ... -> destination
TEST(NaviPointProcessor, CloseFollowingTurnsMergeIntoOneInstruction) {
    Route r;
    r.points = {point(0, 0, 400),  point(0, 0, 600), point(0, 2, 150),
                point(0, -2, 900), point(0, 0, 500), point(7, 0, 0)};
    r.points[2].gotoRoad = "R";
    ASSERT_EQ(r.process(), 0);
    const NaviPoint& left = r.points[2];
    ASSERT_EQ(left.generators.size(), 1u);
    const GuidanceGenerator& g = left.generators[0];
    EXPECT_EQ(g.trigerDist, 200);
    EXPECT_EQ(g.elementIds, (std::vector<int>{1, 7}));
    EXPECT_EQ(g.text, "前方*距离**转向*，进入*路名*，前方^距离^^转向^");
    EXPECT_EQ(g.turnTexts[0], "左转");
    EXPECT_EQ(g.roadNames[0], "R");
    EXPECT_EQ(g.turnTexts[1], "右转");
    EXPECT_EQ(g.distTexts[1], "150米");
    EXPECT_EQ(g.kind, GuidanceGenerator::kKindTurn);
    // The start speaks its phrase.
    EXPECT_EQ(r.points[0].generators[0].text, "开始导航");
    // The right turn after a left turn on a 150 m leg is announced at 80 m only.
    EXPECT_EQ(triggers(r.points[3]), (std::vector<int>{80}));
}

TEST(NaviPointProcessor, DestinationLegs) {
    for (const auto& [leg, want] :
         std::vector<std::pair<int, std::vector<std::vector<int>>>>{{150, {{28, 22}}},
                                                                    {250, {{28, 22}, {31}}},
                                                                    {201, {{28, 22}, {31}}},
                                                                    {200, {{28, 22}}}}) {
        Route r;
        r.points = {point(0, 0, 1000), point(0, 2, leg), point(7, 0, 0)};
        ASSERT_EQ(r.process(), 0);
        std::vector<std::vector<int>> ids;
        for (const auto& g : r.points[2].generators) ids.push_back(g.elementIds);
        EXPECT_EQ(ids, want) << leg;
        EXPECT_EQ(r.points[2].generators[0].text, "到达终点，导航结束");
        EXPECT_EQ(r.points[2].generators[0].kind, GuidanceGenerator::kKindDestination);
        EXPECT_EQ(r.points[1].closeFollow, leg < 300);
        // The destination's first instruction is never appended to the point before it.
        EXPECT_EQ(r.points[1].generators[0].text.find('^'), std::string::npos);
        EXPECT_FALSE(r.points[2].generators[0].played);
    }
}

TEST(NaviPointProcessor, LongRangeManoeuvreTriggers) {
    Route r;
    r.points = {point(0, 0, 5000), point(3, -1, 100, 1), point(0, 0, 10), point(7, 0, 0)};
    ASSERT_EQ(r.process(), 0);
    const NaviPoint& p = r.points[1];
    EXPECT_EQ(triggers(p), (std::vector<int>{80, 500, 2000, 5000}));
    EXPECT_EQ(p.generators[0].elementIds, (std::vector<int>{1, 27}));
    EXPECT_EQ(p.generators[3].elementIds, (std::vector<int>{3, 4, 27}));
    EXPECT_EQ(p.generators[0].turnTexts[0], "靠右");
}

TEST(NaviPointProcessor, RoundaboutPhrases) {
    Route r;
    r.points = {point(0, 2, 1000), point(2, 1, 1000), point(0, 0, 100), point(7, 0, 0)};
    r.points[1].forkIndex = 3;
    r.points[1].name = "环岛";
    r.points[1].gotoRoad = "G";
    ASSERT_EQ(r.process(), 0);
    const NaviPoint& p = r.points[1];
    ASSERT_EQ(triggers(p), (std::vector<int>{80, 300, 1000}));
    EXPECT_EQ(p.generators[0].elementIds, (std::vector<int>{30, 25, 7}));
    EXPECT_EQ(p.generators[1].elementIds, (std::vector<int>{29, 25, 7}));
    EXPECT_EQ(p.generators[2].elementIds, (std::vector<int>{3, 29, 25, 7}));
    EXPECT_EQ(p.generators[0].exitText, "第3个");
    EXPECT_EQ(p.generators[0].placeName, "环岛");
}

TEST(NaviPointProcessor, ForkAndJunctionTurnTexts) {
    struct Case {
        int type, turnTo, count, index, gotoType;
        const char* turn;
    } cases[] = {
        {1, 0, 2, 2, 0, "靠右"},
        {1, 0, 2, 1, 0, "靠左"},
        {1, 0, 3, 2, 0, "走中间道路"},
        {1, 0, 4, 1, 0, "走最左侧道路"},
        {1, 0, 4, 4, 0, "走最右侧道路"},
        {1, 0, 5, 2, 0, "右起第5条道路"},
        {0, 1, 0, 0, 1, "过路口时，靠左"},
        {0, 1, 0, 0, 0, "稍向左转"},
        {0, -1, 0, 0, 1, "过路口时，靠右"},
        {0, -3, 0, 0, 0, "右转"},
        {0, 4, 0, 0, 0, "掉头"},
        {4, -2, 0, 0, 0, "右转"},
        {0, 9, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        Route r;
        r.points = {point(0, 2, 1000), point(c.type, c.turnTo, 1000), point(0, 0, 1000),
                    point(7, 0, 0)};
        r.points[1].forkCount = c.count;
        r.points[1].forkIndex = c.index;
        r.points[1].gotoRoadType = c.gotoType;
        ASSERT_EQ(r.process(), 0);
        EXPECT_EQ(r.points[1].generators[0].turnTexts[0], c.turn) << c.turn;
    }
}

TEST(NaviPointProcessor, PlainCrossingHandsItsTurnToTheNextPoint) {
    Route r;
    r.points = {point(0, 2, 1000), point(0, 0, 1000), point(0, -2, 1000), point(0, 0, 100),
                point(7, 0, 0)};
    ASSERT_EQ(r.process(), 0);
    EXPECT_TRUE(r.points[2].generators[0].played);
    EXPECT_TRUE(r.points[1].generators[0].text.empty());
}

TEST(NaviPointProcessor, EmptySingleAndForeignIds) {
    Route empty;
    EXPECT_EQ(empty.process(), kNaviNoNaviPoints);
    // One point is start and destination at once: no leg before it to read.
    Route single;
    single.points = {point(7, 0, 0)};
    EXPECT_EQ(single.process(), 0);
    ASSERT_EQ(single.points[0].generators.size(), 1u);
    EXPECT_EQ(single.points[0].generators[0].text, "开始导航");
    // A generator carrying server template ids (above 31) is merged without reading past the
    // phrase table.
    Route foreign;
    foreign.points = {point(0, 0, 1000), point(0, 2, 1000), point(7, 0, 0)};
    GuidanceGenerator g;
    g.elementIds = {1, 120, 7};
    foreign.points[1].generators.push_back(g);
    NaviPointProcessor proc(foreign.points, foreign.shape);
    proc.Merge(1);
    EXPECT_EQ(foreign.points[1].generators[0].text, "前方*距离**转向*，，进入*路名*");
}
