// Where the vehicle stands on the route: prompts of the navi points, cameras, via points, the
// fork of an alternative and the destination.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>

#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/model/Model.h"
#include "tools/routewriter/ModelFixtures.h"

namespace {

using namespace norvi::map::naviengine;
namespace rf = routefixtures;

// Positions every `step` map units along the shape, each with the index of its shape segment.
std::vector<std::pair<_Point_t, int>> Walk(const std::vector<_Point_t>& pts, double step) {
    std::vector<std::pair<_Point_t, int>> out;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const double dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y;
        const double len = std::hypot(dx, dy);
        for (double t = 0; t < len; t += step) {
            out.push_back({{pts[i].x + dx * t / len, pts[i].y + dy * t / len}, int(i)});
        }
    }
    return out;
}

const RouteLink* LinkAt(const Model& m, int segment) {
    for (const RouteLink& l : m.routeLinks) {
        if (l.firstPoint <= segment && segment < l.lastPoint) return &l;
    }
    return nullptr;
}

TEST(ModelPositionTest, WalkingTheRouteGivesEachPromptAndCameraOnceAndPassesViaPointsInOrder) {
    Model model;
    std::stringstream reply(rf::Bytes(rf::MakeModelPathResult()));
    DownloadInfo info;
    ASSERT_EQ(model.ParseRouteDataPB(reply, 0, info, false), 0);

    std::map<std::string, int> spoken;
    std::map<int, int> cameraPrompts;
    int viaPassedAt = -1;
    for (const auto& [pos, segment] : Walk(model.routePoints, 10.0)) {
        const RouteLink* link = LinkAt(model, segment);
        ASSERT_NE(link, nullptr);
        RouteLink found;
        int index = -1;
        ASSERT_EQ(model.FindLinkInRoute(link->key, found, index), 1);
        NaviPoint point;
        std::string text, plain;
        double dist = 0;
        ASSERT_EQ(model.FindCurNaviPoint(pos, link->key, point, text, plain, dist, 12.0, false), 0);
        if (!text.empty()) ++spoken[text];

        Camera cam;
        std::string camText;
        double camDist = 0;
        if (model.FindCurCamera(pos, point, link->key, cam, camText, camDist) == 0 &&
            !camText.empty()) {
            ++cameraPrompts[model.curCamera];
            EXPECT_LE(camDist, 250);
            const Camera& c = model.cameras[model.curCamera];
            EXPECT_NE(camText.find(c.speedLimit > 0 ? "有限速摄像头,限速" : "有摄像头"),
                      std::string::npos)
                << camText;
        }
        WayPoint wp;
        double wpDist = 0;
        model.FindCurWayPoint(pos, link->key, wp, wpDist);
        if (model.curWayPoint == 2 && viaPassedAt < 0) viaPassedAt = segment;
        if (segment < rf::ModelViaIndex()) {
            EXPECT_EQ(model.curWayPoint, 1) << segment;
        }
    }
    EXPECT_EQ(spoken["前方500米右转"], 1);
    EXPECT_EQ(spoken["前方500米左转"], 1);
    int total = 0;
    for (const auto& [text, count] : spoken) {
        EXPECT_EQ(count, 1) << text;
        total += count;
    }
    EXPECT_EQ(spoken["前方0米出发"], 1);
    EXPECT_EQ(total, 6) << "start, two prompts for each of two turns, the destination";
    ASSERT_EQ(cameraPrompts.size(), model.cameras.size());
    for (const auto& [camera, count] : cameraPrompts) EXPECT_EQ(count, 1) << camera;
    EXPECT_EQ(viaPassedAt, rf::ModelViaIndex());
    EXPECT_EQ(model.curWayPoint, 2) << "the destination is never passed";
}

// A straight route east with one manoeuvre at its end; positions by metres before it.
class StraightRoute : public ::testing::Test {
  protected:
    void Build(std::vector<GuidanceGenerator> gens, int level = 2, int type = 1) {
        model_ = std::make_unique<Model>();
        Model& m = *model_;
        for (int i = 0; i <= 400; ++i) m.routePoints.push_back({x0_ + 10.0 * i, y0_});
        RouteLink l;
        l.firstPoint = 0;
        l.lastPoint = 400;
        l.key = {{int(x0_), int(y0_)}, {int(x0_) + 4000, int(y0_)}};
        m.routeLinks.push_back(l);
        m.routeLinkIndex[l.key] = 0;
        m.naviPoints.resize(2);
        NaviPoint& p = m.naviPoints[1];
        p.idx = 400;
        p.type = type;
        p.roadLevel = level;
        p.gotoRoad = "长街";
        p.generators = std::move(gens);
        m.nextManoeuvre = 1;
        metresPerUnit_ = NaviUtil::Distance({x0_, y0_}, {x0_ + 4000, y0_}) / 4000;
    }
    _Point_t Before(double metres) const { return {x0_ + 4000 - metres / metresPerUnit_, y0_}; }
    int Ask(double metres, std::string& text, double speed = 12, bool force = false) {
        NaviPoint out;
        std::string plain;
        double dist = 0;
        text.clear();
        const int r = model_->FindCurNaviPoint(Before(metres), model_->routeLinks[0].key, out, text,
                                               plain, dist, speed, force);
        EXPECT_NEAR(dist, metres, 0.5);
        return r;
    }
    static GuidanceGenerator Gen(int trig, int lower, const char* text = "前方*d右转",
                                 int upper = INT_MAX) {
        GuidanceGenerator g(text);
        g.trigerDist = trig;
        g.minDist = lower;
        g.maxDist = upper;
        return g;
    }

    const double x0_ = 12950000, y0_ = 4830000;
    double metresPerUnit_ = 1;
    std::unique_ptr<Model> model_;
};

TEST_F(StraightRoute, SpokenDistanceIsTheNearestHundredAboveOneHundredMetres) {
    const std::pair<double, const char*> cases[] = {{487.3, "前方500米右转进入长街"},
                                                    {449.3, "前方400米右转进入长街"},
                                                    {90.3, "前方90米右转进入长街"}};
    for (const auto& [metres, expected] : cases) {
        Build({Gen(500, 0)});
        std::string text;
        ASSERT_EQ(Ask(metres, text), 0);
        EXPECT_EQ(text, expected) << metres;
        EXPECT_TRUE(model_->naviPoints[1].generators[0].played);
        ASSERT_EQ(Ask(metres - 5, text), 0);
        EXPECT_TRUE(text.empty()) << "spoken once";
    }
}

TEST_F(StraightRoute, TheServersLowerBoundIsExclusiveAndTheLargestIntAlwaysQualifies) {
    Build({Gen(500, 200)});
    std::string text;
    Ask(199.5, text);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(model_->naviPoints[1].generators[0].played);
    Ask(200.5, text);
    EXPECT_EQ(text, "前方200米右转进入长街");

    Build({Gen(100, INT_MAX, "前方*d到达")});
    Ask(110.3, text);
    EXPECT_EQ(text, "前方100米到达进入长街");
    Ask(20.3, text);  // still eligible, but played: nothing more to say
    EXPECT_TRUE(text.empty());

    // A far edge inside the trigger distance holds the prompt back until it is reached.
    Build({Gen(500, 0, "前方*d右转", 300)});
    Ask(450.5, text);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(model_->naviPoints[1].generators[0].played);
    Ask(290.5, text);
    EXPECT_EQ(text, "前方300米右转进入长街");
}

TEST_F(StraightRoute, MarginsAndTheHighwayDemotion) {
    // Two prompts: the first keeps the full margin (level 1: 800/4 = 200).
    Build({Gen(800, 0), Gen(100, 0)}, 1);
    std::string text;
    Ask(999.5, text);
    EXPECT_EQ(text, "前方800米右转");
    Build({Gen(800, 0), Gen(100, 0)}, 1);
    Ask(1000.6, text);
    EXPECT_TRUE(text.empty());
    // Level 2, 400: margin 100.
    Build({Gen(400, 0), Gen(100, 0)}, 2);
    Ask(499.5, text);
    EXPECT_EQ(text, "前方400米右转");

    Build({Gen(2000, 0), Gen(500, 0)}, 1);
    Ask(1900, text, 22.2);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(model_->naviPoints[1].generators[0].trigerDist, 1000);
    Build({Gen(2000, 0), Gen(500, 0)}, 1);
    Ask(1900, text, 30.6);
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(model_->naviPoints[1].generators[0].played);
}

TEST_F(StraightRoute, ForkNearEndAndStart) {
    Build({Gen(500, 0)});
    Model& m = *model_;
    m.hasOpt = true;
    m.forkIdx = 400;
    m.forkNaviPoint.generators = {Gen(1000, 0, "前方岔路")};
    std::string text;
    double dist = 0;
    EXPECT_TRUE(m.isNearForkPoint(Before(600), NaviPoint{}, m.routeLinks[0].key, text, dist));
    EXPECT_EQ(text, "前方岔路");
    EXPECT_NEAR(dist, 600, 1);
    EXPECT_FALSE(m.isNearForkPoint(Before(400), NaviPoint{}, m.routeLinks[0].key, text, dist));
    EXPECT_FALSE(m.hasOpt);

    Location_info_t fix;
    fix.locStatus = 1;
    fix.matchedPoint = Before(100);
    EXPECT_EQ(m.NearEnd(fix), 1);
    fix.matchedPoint = Before(100.5);
    EXPECT_EQ(m.NearEnd(fix), 0);

    // The start prompt is rendered at 0 and played.
    m.nextManoeuvre = 0;
    m.naviPoints[0].generators = {Gen(0, INT_MAX, "出发*d")};
    NaviPoint out;
    std::string plain;
    ASSERT_EQ(
        m.FindCurNaviPoint(Before(3000), m.routeLinks[0].key, out, text, plain, dist, 0, false), 0);
    EXPECT_TRUE(m.naviPoints[0].generators[0].played);
    EXPECT_EQ(m.nextManoeuvre, 1);

    RouteLink untouched;
    untouched.startNodeId = 77;
    int index = 5;
    EXPECT_EQ(m.FindLinkInRoute({{1, 2}, {3, 4}}, untouched, index), 0);
    EXPECT_EQ(untouched.startNodeId, 77);
    EXPECT_EQ(index, 5);
}

}  // namespace
