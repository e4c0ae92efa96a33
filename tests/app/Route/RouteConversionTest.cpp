// The engine's route summary, the route message and traffic turned into route models, and the
// reply dictionary built from both.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/Route/ZVPBParseTools.h"
#include "app/Route/ZVParseDriveInfo.h"
#include "naviengine/src/pb/route.pb.h"
#include "tools/routewriter/RouteFixtures.h"

namespace {

namespace ne = norvi::map::naviengine;
namespace pb = com::norvi::proto;

ne::_Tag_t toll(float price) {
    ne::_Tag_t t;
    t.caption = "收费站";
    t.type = 1;
    t.price = price;
    t.chargeCount = price > 0 ? 1 : 0;
    return t;
}

ne::_RouteService_info_t summaryWithTolls(std::vector<ne::_Tag_t> tags) {
    ne::_RouteService_info_t r;
    r.distance = 30000;
    r.routeId = "r1";
    ne::_Step_t step;
    step.index = 1;
    step.desc = "过[收费站]";
    step.tags = std::move(tags);
    r.steps.push_back(step);
    return r;
}

TEST(RouteConversion, TrafficSpansOfOneJamLevelMerge) {
    ne::_Traffic_info_t t;
    t.timestamp = 1700000000123;
    t.updateInterval = 90;
    const int levels[] = {1, 1, 2, 2, 2, 1}, lengths[] = {100, 50, 30, 30, 40, 10};
    for (int i = 0; i < 6; ++i)
        t.segments.push_back({0, levels[i], lengths[i], 0x10 + i, 100 + i, 0, 0, 7 * i, 0});
    const auto runs = ZVParseDriveInfo::getTraffic(t);
    ASSERT_EQ(runs.size(), 3u);
    const struct {
        int level;
        double length;
        uint32_t color, start;
        int link;
    } expected[] = {{1, 150, 0x10, 0, 100}, {2, 100, 0x12, 14, 102}, {1, 10, 0x15, 35, 105}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(runs[i]->jamLevel, expected[i].level);
        EXPECT_DOUBLE_EQ(runs[i]->length, expected[i].length);
        EXPECT_EQ(runs[i]->color, expected[i].color);
        EXPECT_EQ(runs[i]->linkId, expected[i].link);
        EXPECT_EQ(runs[i]->pointIndexRange.location, expected[i].start);
        EXPECT_EQ(runs[i]->pointIndexRange.length, 0u);
    }
    EXPECT_EQ(ZVParseDriveInfo::getTrafficTimestamp(), 1700000000123);
    EXPECT_EQ(ZVParseDriveInfo::getTrafficUpdateIntervalSec(), 90);
    // Spans must start on the route line and not outrun it.
    EXPECT_TRUE(ZVParseDriveInfo::trafficFitsRoute(runs, 36, 260));
    EXPECT_FALSE(ZVParseDriveInfo::trafficFitsRoute(runs, 35, 260));
    EXPECT_FALSE(ZVParseDriveInfo::trafficFitsRoute(runs, 36, 200));

    ne::_Traffic_info_t none;
    none.timestamp = 5;
    EXPECT_TRUE(ZVParseDriveInfo::getTraffic(none).empty());
    EXPECT_EQ(ZVParseDriveInfo::getTrafficTimestamp(), 5);
}

TEST(RouteConversion, EmptyStepsAreOnlyBracketsAndBlanks) {
    EXPECT_TRUE(ZVParseDriveInfo::isEmptyStep(""));
    EXPECT_TRUE(ZVParseDriveInfo::isEmptyStep("[ ]\n\t[]"));
    EXPECT_FALSE(ZVParseDriveInfo::isEmptyStep("[a]"));
    EXPECT_FALSE(ZVParseDriveInfo::isEmptyStep("沿[]行驶"));
}

TEST(RouteConversion, TollsAddUpExactlyAndUnusableAmountsAreRefused) {
    // 5.5 and 5.5 yuan are 11 yuan, not 10.
    const auto tolls = summaryWithTolls({toll(5.5f), toll(5.5f), toll(0)});
    auto info = ZVParseDriveInfo::setDriveResultFromEngine(&tolls);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->charge, 11);
    EXPECT_EQ(info->chargeCount, 2);
    ASSERT_EQ(info->steps.size(), 1u);
    EXPECT_EQ(info->steps[0]->tags.size(), 3u);
    EXPECT_TRUE(info->route);
    EXPECT_TRUE(info->route->segments.empty());

    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), -3, 3e9f};
    for (float price : bad) {
        const auto summary = summaryWithTolls({toll(price)});
        EXPECT_FALSE(ZVParseDriveInfo::setDriveResultFromEngine(&summary)) << price;
    }
    auto nanStart = summaryWithTolls({});
    nanStart.startX = std::nan("");
    EXPECT_FALSE(ZVParseDriveInfo::setDriveResultFromEngine(&nanStart));
    EXPECT_FALSE(ZVParseDriveInfo::setDriveResultFromEngine(nullptr));
}

TEST(RouteConversion, SegmentsTakeTheFallbackCountWhenTheirPointsHaveNone) {
    ne::_Segment_t s;
    s.index = 2;
    s.distance = 120.9;
    s.maxX = 10, s.maxY = 20, s.minX = 1, s.minY = 2;
    s.pointIndex = 4;
    s.pointEndIndex = 9;
    const auto seg = ZVParseDriveInfo::parseSegment(&s);
    EXPECT_EQ(seg->distance, 120);
    EXPECT_EQ(seg->points->count, 6);
    EXPECT_DOUBLE_EQ(seg->bound->minX(), 1);
    EXPECT_DOUBLE_EQ(seg->bound->maxY(), 20);
    s.pointCount = 3;
    EXPECT_EQ(ZVParseDriveInfo::parseSegment(&s)->points->count, 3);
}

TEST(RouteConversion, RouteMessageBecomesTheModelAndTheReply) {
    pb::PathResult r = routefixtures::MakePathResult();
    r.mutable_paths(0)->set_tactic(4);
    r.mutable_start()->clear_uid();
    r.mutable_paths(0)->clear_cameras();
    auto info = ZVParseDriveInfo::setDriveResultFromPBEngine(&r);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->routeId, "route-fixture");
    EXPECT_EQ(info->start, "起点");
    EXPECT_TRUE(info->cameras.empty());
    EXPECT_FALSE(info->naviPoints.empty());
    ASSERT_TRUE(info->route);
    const Json::Value& reply = info->jsonResponse["response"];
    EXPECT_EQ(info->jsonResponse["status"].asString(), "ok");
    EXPECT_EQ(reply["tactic"].asInt(), 1);
    EXPECT_FALSE(reply["Start"].isMember("uid"));
    EXPECT_EQ(reply["Routes"]["Route"].size(), 1u);
    const Json::Value& steps = reply["Steps"]["Step"];
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[steps.size() - 1]["time"], reply["time"]);

    r.mutable_paths(0)->set_tactic(2);
    r.mutable_paths(0)->clear_waypoints();
    auto two = ZVPBParseTools::sharedInstance().parseFromPathResult(&r);
    ASSERT_TRUE(two);
    EXPECT_EQ((*two)["response"]["tactic"].asInt(), 2);
    EXPECT_FALSE((*two)["response"].isMember("Waypoints"));

    // A message without a route is no route model.
    r.mutable_paths(0)->clear_routes();
    EXPECT_FALSE(ZVParseDriveInfo::setDriveResultFromPBEngine(&r));
    r.clear_paths();
    EXPECT_FALSE(ZVParseDriveInfo::setDriveResultFromPBEngine(&r));
    EXPECT_FALSE(ZVPBParseTools::sharedInstance().parseFromPathResult(&r));
}

TEST(RouteConversion, AHeldMessageWritesTheSameReplyWhenFirstReadAndIsThenLetGo) {
    const pb::PathResult r = routefixtures::MakePathResult({3, 3000});
    const auto eager = ZVParseDriveInfo::setDriveResultFromPBEngine(&r);
    ASSERT_TRUE(eager);

    auto held = std::make_shared<const pb::PathResult>(r);
    const std::weak_ptr<const pb::PathResult> message = held;
    const auto lazy = ZVParseDriveInfo::setDriveResultFromPBEngine(std::move(held));
    ASSERT_TRUE(lazy);
    EXPECT_EQ(lazy->routeId, eager->routeId);
    EXPECT_EQ(lazy->steps.size(), eager->steps.size());
    ASSERT_TRUE(lazy->route);
    EXPECT_EQ(lazy->route->segments.size(), eager->route->segments.size());
    EXPECT_FALSE(message.expired());  // nothing has read the reply yet

    // A copy (as the searcher hands the reply to the route it delivers) reads the same reply.
    DriveNavigationInfo delivered;
    delivered.jsonResponse = lazy->jsonResponse;
    EXPECT_EQ(delivered.jsonResponse.value(), eager->jsonResponse.value());
    EXPECT_TRUE(message.expired());
    EXPECT_EQ(lazy->jsonResponse.value(), eager->jsonResponse.value());
    EXPECT_EQ(&lazy->jsonResponse.value(), &delivered.jsonResponse.value());

    pb::PathResult noRoute = r;
    noRoute.mutable_paths(0)->clear_routes();
    EXPECT_FALSE(ZVParseDriveInfo::setDriveResultFromPBEngine(
        std::make_shared<const pb::PathResult>(noRoute)));
    EXPECT_FALSE(
        ZVParseDriveInfo::setDriveResultFromPBEngine(std::shared_ptr<const pb::PathResult>()));
}

TEST(RouteConversion, AModelWithoutReplyGetsOneBuiltOnceAndKept) {
    DriveNavigationInfo info;
    info.tactic = 4;
    info.time = "1500";
    info.startUID = "u1";
    const Json::Value& built = getJsonResponse(info);
    EXPECT_EQ(built["response"]["tactic"].asInt(), 1);
    EXPECT_EQ(built["response"]["time"].asString(), "1天1小时0分钟");
    EXPECT_EQ(built["response"]["Start"]["uid"].asString(), "u1");
    EXPECT_TRUE(built["response"]["Waypoints"]["Waypoint"].isArray());
    EXPECT_TRUE(built["response"]["Waypoints"]["Waypoint"].empty());
    info.tactic = 2;
    EXPECT_EQ(getJsonResponse(info)["response"]["tactic"].asInt(), 1);

    const struct {
        int minutes;
        const char* text;
    } durations[] = {{0, "0分钟"},       {59, "59分钟"},          {60, "1小时0分钟"},
                     {61, "1小时1分钟"}, {1440, "1天0小时0分钟"}, {1500, "1天1小时0分钟"}};
    for (const auto& d : durations)
        EXPECT_EQ(ZVPBParseTools::timeFormatFromRawTime(d.minutes), d.text);
}

}  // namespace
