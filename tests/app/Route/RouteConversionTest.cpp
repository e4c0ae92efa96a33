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
    // Spans are kept where they start on the route line, and cut where the route ends.
    const auto spanLengths = [](const DriveNavigationTrafficSegments& spans) {
        std::vector<double> out;
        for (const auto& s : spans) out.push_back(s->length);
        return out;
    };
    EXPECT_EQ(
        spanLengths(ZVParseDriveInfo::fitTrafficToRoute(ZVParseDriveInfo::getTraffic(t), 36, 260)),
        (std::vector<double>{150, 100, 10}));
    EXPECT_EQ(
        spanLengths(ZVParseDriveInfo::fitTrafficToRoute(ZVParseDriveInfo::getTraffic(t), 35, 260)),
        (std::vector<double>{150, 100}));
    EXPECT_EQ(
        spanLengths(ZVParseDriveInfo::fitTrafficToRoute(ZVParseDriveInfo::getTraffic(t), 36, 200)),
        (std::vector<double>{150, 50, 0}));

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

TEST(RouteConversion, TollsAddUpExactlyAndAnAmountThatCannotCountAddsNothing) {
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

    // One odd tag among sound ones: the route stays and the sound tolls still count. A tag
    // keeps the price the service gave it whenever that is an amount at all (a price of 0 or
    // less among them: the tag is copied, and only counting leaves it out); a value that is no
    // amount is dropped to 0. Either way the odd tag is no paid toll.
    const struct {
        const char* name;
        float price;
        bool anAmount;  // a finite number no larger than any road charges
    } odd[] = {{"not a number", std::numeric_limits<float>::quiet_NaN(), false},
               {"endless", std::numeric_limits<float>::infinity(), false},
               {"below nothing", -3, true},
               {"more than any road charges", 3e9f, false}};
    for (const auto& c : odd) {
        SCOPED_TRACE(c.name);
        const auto summary = summaryWithTolls({toll(5), toll(c.price), toll(7)});
        const auto route = ZVParseDriveInfo::setDriveResultFromEngine(&summary);
        ASSERT_TRUE(route);
        EXPECT_EQ(route->charge, 12);
        EXPECT_EQ(route->chargeCount, 2);
        ASSERT_EQ(route->steps[0]->tags.size(), 3u);
        const DriveNavigationTag& tag = *route->steps[0]->tags[1];
        EXPECT_EQ(tag.price, c.anAmount ? c.price : 0);
        EXPECT_FALSE(ZVParseDriveInfo::isPaidToll(tag));
        EXPECT_EQ(tag.caption, "收费站");
    }
    // A place that is no number leaves the tag without one; other figures read as nothing.
    auto tag = toll(5);
    tag.x = std::nan("");
    tag.tollStartY = std::numeric_limits<double>::infinity();
    tag.distance = std::numeric_limits<float>::quiet_NaN();
    tag.chargeCount = -4;
    const auto placeless = summaryWithTolls({tag});
    const auto kept = ZVParseDriveInfo::setDriveResultFromEngine(&placeless);
    ASSERT_TRUE(kept);
    const DriveNavigationTag& read = *kept->steps[0]->tags[0];
    EXPECT_FALSE(read.coord);
    EXPECT_FALSE(read.tollStartGeo);
    EXPECT_EQ(read.distance, 0);
    EXPECT_EQ(read.chargeCount, 0u);
    EXPECT_EQ(kept->charge, 5);

    // A way point that cannot be placed is left out; a segment length beyond an int is none.
    auto withOdds = summaryWithTolls({});
    withOdds.waypoints.resize(2);
    withOdds.waypoints[0].caption = "甲";
    withOdds.waypoints[0].x = std::nan("");
    withOdds.waypoints[1].caption = "乙";
    withOdds.waypoints[1].x = 1;
    withOdds.routeSegments.resize(2);
    withOdds.routeSegments[0].distance = 1e12;
    withOdds.routeSegments[1].distance = 300;
    withOdds.routeSegments[1].segments.resize(1);
    withOdds.routeSegments[1].segments[0].distance = std::nan("");
    const auto oddRoute = ZVParseDriveInfo::setDriveResultFromEngine(&withOdds);
    ASSERT_TRUE(oddRoute);
    ASSERT_EQ(oddRoute->waypoints.size(), 1u);
    EXPECT_EQ(oddRoute->waypoints[0]->caption, "乙");
    ASSERT_EQ(oddRoute->route->segments.size(), 2u);
    EXPECT_EQ(oddRoute->route->segments[0]->distance, 0);
    EXPECT_EQ(oddRoute->route->segments[1]->distance, 300);
    EXPECT_EQ(oddRoute->route->segments[1]->segments.at(0)->distance, 0);

    // Without a place to start from there is no route.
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

    // A way point's share of the route that is no number is none; the route stays.
    ASSERT_GT(r.paths(0).waypoints_size(), 0);
    r.mutable_paths(0)->mutable_waypoints(0)->set_pct(std::numeric_limits<float>::quiet_NaN());
    const auto nanShare = ZVParseDriveInfo::setDriveResultFromPBEngine(&r);
    ASSERT_TRUE(nanShare);
    ASSERT_FALSE(nanShare->waypoints.empty());
    EXPECT_EQ(nanShare->waypoints[0]->pct, 0);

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

// What a read answers, or the exception it throws, as text: the flat reply and its tree must
// give the same, wrong types included.
template <typename Read>
std::string answer(Read read) {
    try {
        return "= " + read();
    } catch (const std::exception& e) {
        return std::string("throws ") + e.what();
    }
}

// Every read the reply offers, on every value, against the tree made from it.
void expectReadsAsTree(const DriveNavigationReply::Ref& ref, const Json::Value& tree,
                       const std::string& path) {
    SCOPED_TRACE(path);
    EXPECT_EQ(&static_cast<const Json::Value&>(ref), &tree);
    EXPECT_EQ(ref.isNull(), tree.isNull());
    EXPECT_EQ(ref.isObject(), tree.isObject());
    EXPECT_EQ(ref.isArray(), tree.isArray());
    EXPECT_EQ(ref.isString(), tree.isString());
    EXPECT_EQ(ref.size(), tree.size());
    EXPECT_EQ(ref.empty(), tree.empty());
    EXPECT_EQ(answer([&] { return ref.asString(); }), answer([&] { return tree.asString(); }));
    const auto text = [](auto v) { return std::to_string(v); };
    const auto kind = [&](const auto& v) { return text(v.isNull()); };
    EXPECT_EQ(answer([&] { return text(ref.asInt()); }),
              answer([&] { return text(tree.asInt()); }));
    EXPECT_EQ(answer([&] { return text(ref.asDouble()); }),
              answer([&] { return text(tree.asDouble()); }));
    EXPECT_EQ(answer([&] { return text(ref.asBool()); }),
              answer([&] { return text(tree.asBool()); }));
    // Missing members and elements, and walking into a value of the wrong type.
    EXPECT_EQ(answer([&] { return kind(ref["no such key"]); }),
              answer([&] { return kind(tree["no such key"]); }));
    EXPECT_EQ(answer([&] { return text(ref.isMember("no such key")); }),
              answer([&] { return text(tree.isMember("no such key")); }));
    EXPECT_EQ(answer([&] { return kind(ref[tree.size()]); }),
              answer([&] { return kind(tree[tree.size()]); }));
    EXPECT_EQ(answer([&] { return kind(ref[-1]); }), answer([&] { return kind(tree[-1]); }));
    if (tree.isObject())
        for (const std::string& key : tree.getMemberNames()) {
            EXPECT_TRUE(ref.isMember(key.c_str()));
            expectReadsAsTree(ref[key], tree[key], path + "/" + key);
        }
    if (tree.isArray())
        for (Json::ArrayIndex i = 0; i < tree.size(); ++i)
            expectReadsAsTree(ref[i], tree[i], path + "/" + std::to_string(i));
}

TEST(RouteConversion, TheReplyReadsAsItsTreeForEveryValueOfAnOddMessage) {
    pb::PathResult r = routefixtures::MakePathResult({2, 3000});
    r.set_status(7);
    r.mutable_start()->set_caption(std::string("起\0点\xff\"\n", 9));
    r.mutable_start()->set_uid("");
    r.mutable_end()->clear_uid();
    pb::Path& path = *r.mutable_paths(0);
    path.set_distance(std::numeric_limits<int>::max());
    path.set_time(std::numeric_limits<int>::max());
    path.set_time_ms(std::numeric_limits<int>::min());
    path.set_cost(-5);
    ASSERT_GT(path.waypoints_size(), 0);
    path.mutable_waypoints(0)->set_pct(3e38f);
    pb::Step& step = *path.add_steps();
    step.add_steps()->set_id(-1);
    pb::Segment& segment = *path.mutable_routes(0)->mutable_segments(0);
    segment.mutable_feature()->mutable_points()->clear_txt();
    segment.mutable_feature()->mutable_points()->set_index(9);
    *segment.add_segments() = segment;

    const auto info =
        ZVParseDriveInfo::setDriveResultFromPBEngine(std::make_shared<const pb::PathResult>(r));
    ASSERT_TRUE(info);
    // The reply holds the message's own values, odd ones included.
    EXPECT_EQ(info->jsonResponse["status"].asString(), "error");
    const DriveNavigationReply::Ref reply = info->jsonResponse["response"];
    EXPECT_EQ(reply["Start"]["caption"].asString(), r.start().caption());
    EXPECT_EQ(reply["Start"]["uid"].asString(), "");
    EXPECT_FALSE(reply["End"].isMember("uid"));
    EXPECT_EQ(reply["distance"].asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(reply["time-ms"].asInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(reply["cost"].asString(), "-5");
    EXPECT_EQ(reply["Waypoints"]["Waypoint"][0]["pct"].asString().size(), 46u);
    const DriveNavigationReply::Ref steps = reply["Steps"]["Step"];
    EXPECT_EQ(steps[steps.size() - 1]["distance"].asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(steps[steps.size() - 1]["Steps"]["Step"][0]["id"].asInt(), -1);
    const DriveNavigationReply::Ref first = reply["Routes"]["Route"][0]["Segments"]["Segment"][0];
    EXPECT_FALSE(first["Feature"]["Points"].isMember("txt"));
    EXPECT_EQ(first["Feature"]["Points"]["index"].asInt(), 9);
    EXPECT_EQ(first["Segments"]["Segment"][0]["Feature"]["id"].asInt(), segment.feature().id());
    EXPECT_THROW(first["Segments"]["Segment"]["id"], Json::LogicError);
    EXPECT_THROW(first["id"][0u], Json::LogicError);

    // The server's value types: numbers stay integers, the percentage and the cost are text.
    const Json::Value& tree = info->jsonResponse.value()["response"];
    const Json::Value& waypoint = tree["Waypoints"]["Waypoint"][0];
    const struct {
        const Json::Value& value;
        Json::ValueType type;
    } types[] = {{tree["distance"], Json::intValue},   {tree["time"], Json::stringValue},
                 {tree["time-ms"], Json::intValue},    {tree["cost"], Json::stringValue},
                 {tree["Start"]["x"], Json::intValue}, {waypoint["via"], Json::booleanValue},
                 {waypoint["pct"], Json::stringValue}, {waypoint["y"], Json::intValue},
                 {tree["tactic"], Json::intValue}};
    for (const auto& t : types) EXPECT_EQ(t.value.type(), t.type) << t.value.toStyledString();

    expectReadsAsTree(info->jsonResponse["status"], info->jsonResponse.value()["status"], "status");
    expectReadsAsTree(reply, info->jsonResponse.value()["response"], "response");
}

}  // namespace
