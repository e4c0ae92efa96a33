// Route replies read into route records, toll totals, and the archives stored favourites hold.
#include <gtest/gtest.h>

#include "Common/Query/CMEngineQuery.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/DriveNavParser.h"
#include "app/Queries/PoiSearch.h"
#include "tools/fakeapi/QueryReplies.h"

namespace {

Json::Value json(const std::string& text) {
    auto v = JSONObject(text);
    EXPECT_TRUE(v) << text;
    return v.value_or(Json::Value());
}

Json::Value archived(const ns::Archivable& a) {
    return json(ns::KeyedArchiver::archivedData(a));
}

template <typename T>
std::shared_ptr<T> roundTrip(const T& a) {
    return ns::KeyedUnarchiver::unarchive<T>(ns::KeyedArchiver::archivedData(a));
}

}  // namespace

TEST(RouteReplyParsers, StepTextsCutTagsOut) {
    struct Case {
        const char* desc;
        const char* shown;
        size_t tags;
    } cases[] = {
        {"进入[收费站,1,100.0,200.0,5.5]高速", "进入[收费站]高速", 1},
        {"a]b", "a]b", 0},             // a lone "]" stays
        {"直行[未闭合的", "直行", 0},  // an unclosed "[" drops the rest
        {"[a[b]c]", "[b]c]", 1},       // a second "[" forgets the first
        {"[只有名字]", "[只有名字]", 1},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        Json::Value s;
        s["Desc"] = c.desc;
        const auto step = parseStep(s);
        EXPECT_EQ(step->desc, c.shown) << c.desc;
        EXPECT_EQ(step->tags.size(), c.tags) << c.desc;
    }

    Json::Value s;
    s["desc"] = "进入[收费站,1,100.0,200.0,5.5]高速";
    const auto tag = parseStep(s)->tags.at(0);
    EXPECT_EQ(tag->caption, "收费站");
    EXPECT_EQ(tag->type, 1);
    ASSERT_TRUE(tag->coord);
    EXPECT_EQ(*tag->coord, Coord(100, 200));
    EXPECT_FLOAT_EQ(tag->price, 5.5f);
    EXPECT_EQ(tag->chargeCount, 1u);

    s["desc"] = "[路,2,9]";
    const auto three = parseStep(s)->tags.at(0);
    EXPECT_EQ(three->type, 2);
    EXPECT_FALSE(three->coord) << "three parts give caption and type only";
    EXPECT_EQ(three->chargeCount, 0u);
    EXPECT_TRUE(parseStep(Json::Value(Json::objectValue))->desc.empty());
}

TEST(RouteReplyParsers, ListsMayBeOneObjectAndStepsFallBackToLowerCase) {
    const Json::Value one = json(R"({"Steps":{"Step":{"id":"4","Desc":"x"}}})");
    ASSERT_EQ(parseSteps(one)->size(), 1u);
    EXPECT_EQ(parseSteps(one)->at(0)->index, 4);
    EXPECT_EQ(parseSteps(json(R"({"steps":[{"desc":"a"},{"desc":"b"}]})"))->size(), 2u);
    EXPECT_FALSE(parseSteps(json(R"({"steps":null})")));
    EXPECT_FALSE(parseSegments(json("{}")));
    EXPECT_FALSE(parseSegment(nullptr));
}

TEST(RouteReplyParsers, FinalRouteWithTollsRoundedAtEveryTag) {
    const auto body = QMGetJSONString(tools::replies::finalRoute(8));
    ASSERT_TRUE(body);
    const auto result = parseDriveNavResult(json(*body));
    ASSERT_EQ(result->type, 2);
    const auto& info = *result->navInfo;
    // Two tolls of 5.5: the sum is cut to a whole number after each, so 10, not 11; the
    // tag of 9.0 on the step that has sub-steps does not count.
    EXPECT_EQ(info.charge, 10);
    EXPECT_EQ(info.chargeCount, 2);

    // A price no charge can hold (a fuzzer's find) is no toll; the others still count.
    std::string priced = *body;
    priced.replace(priced.find(",5.5,"), 5, ",1.295e15,");
    const auto huge = parseDriveNavResult(json(priced));
    EXPECT_EQ(huge->navInfo->charge, 5);
    EXPECT_EQ(huge->navInfo->chargeCount, 1);
    EXPECT_EQ(info.start, "北京站");
    EXPECT_EQ(info.startUID, "123456");
    EXPECT_EQ(*info.startCoord, Coord(12958736.5, 4825923.25));
    EXPECT_EQ(info.end, "首都机场");
    EXPECT_EQ(info.tactic, 4);
    EXPECT_EQ(info.taxiFee, 48);
    EXPECT_DOUBLE_EQ(info.distance, 12850.5);
    EXPECT_EQ(info.time, "25分钟");
    EXPECT_EQ(info.steps.size(), 8u);
    EXPECT_EQ(info.steps[0]->steps.size(), 2u);
    EXPECT_EQ(info.waypoints.size(), 4u);
    ASSERT_TRUE(info.route);
    EXPECT_DOUBLE_EQ(info.route->distance, 850.0);
    EXPECT_EQ(info.route->time, 1500);
    ASSERT_EQ(info.route->segments.size(), 3u);
    const auto& seg = *info.route->segments[0];
    EXPECT_EQ(seg.wayName, "京通快速路");
    EXPECT_EQ(seg.points->count, 2) << "a count of 0 falls back to the index";
    EXPECT_EQ(seg.points->precision, 1);
    EXPECT_EQ(seg.segments.size(), 1u);
    EXPECT_EQ(seg.bound->maxY(), 4);
    ASSERT_EQ(info.naviPoints.size(), 1u);
    EXPECT_EQ(info.naviPoints[0]->turnning, 5);
    EXPECT_EQ(info.naviPoints[0]->forkRoadCount, 3);
    EXPECT_EQ(info.naviPoints[0]->forkRoadIndex, 1);
    EXPECT_EQ(info.naviPoints[0]->nextRoad, "机场高速");
    ASSERT_EQ(info.cameras.size(), 1u);
    EXPECT_FLOAT_EQ(info.cameras[0]->speed, 80.5f);

    EXPECT_EQ(parseDriveNavResult(json(R"({"response":{"type":"final"}})"))->type, 2);
    EXPECT_EQ(parseDriveNavResult(json(R"({"response":{"type":"middle"}})"))->type, 0);
    const auto middle = parseDriveNavResult(json(
        R"({"response":{"type":"MIDDLE","recommends":{"resultset":[{"id":"2","result":[{"name":"甲"}]},)"
        R"({"id":"1","result":[{"name":"乙"},{"name":"丙"}]},{"id":"3"}]}}})"));
    ASSERT_EQ(middle->type, 1);
    ASSERT_TRUE(middle->startRec && middle->endRec);
    EXPECT_EQ(middle->startRec->results.size(), 2u);
    EXPECT_EQ(middle->endRec->results.at(0)->name, "甲");
}

TEST(RouteReplyParsers, StepWithSubStepsCountsOnlyItsSubStepsTags) {
    const auto info = parseNavInfo(json(
        R"({"Steps":{"Step":[{"Desc":"[a,1,0,0,3.7]","Steps":{"Step":[{"Desc":"[b,1,0,0,2.6]"},)"
        R"({"Desc":"[c,1,0,0,0]"}]}},{"Desc":"[d,1,0,0,-4]"}]}})"));
    EXPECT_EQ(info->charge, 2);
    EXPECT_EQ(info->chargeCount, 1);
}

TEST(DriveNavigationRecord, ArchiveKeepsEveryFieldUnderItsStoredKeys) {
    const auto body = QMGetJSONString(tools::replies::finalRoute(6));
    auto info = parseDriveNavResult(json(*body))->navInfo;
    ASSERT_TRUE(info);
    info->jsonResponse = json(*body);
    info->routeId = "r-1";
    info->requestURL = "http://x/route?a=1";
    info->time_ms = 1500000;
    info->isSavedInServer = true;
    info->startType = "coord";
    info->waypoints[1]->viaPoint = true;
    info->waypoints[2]->pct = 0.25f;
    auto link = std::make_shared<DriveNavigationRouteLink>();
    link->linkID = 4711;
    link->forward = 1;
    info->route->routeLinks.push_back(link);
    info->route->segments[0]->locationInRoute = 17;
    info->route->firstPoint = std::make_shared<Coord>(1.5, 2.5);
    auto request = std::make_shared<DriveNavigationRequest>();
    request->userId = "u9";
    request->deviation = true;
    request->useTraffic = true;
    request->templateVersion = 3;
    info->request = request;
    auto via = std::make_shared<DriveNavigationVia>();
    via->inited = true;
    via->lock = true;
    auto vi = std::make_shared<DriveNavigationViaInfo>();
    vi->x = 12958736;
    vi->name = "加油站";
    via->viaInfos.push_back(vi);
    auto extra = std::make_shared<DriveNavigationExtra>();
    extra->vias.push_back(via);
    extra->endName = "首都机场";
    info->extra = extra;
    auto vp = std::make_shared<DriveNavigationViaPoint>();
    vp->lat = 39.90872345678901;
    vp->lon = 116.39748123456789;
    info->viaPoints.push_back(vp);
    info->routes.append("kept");
    info->status = 7;
    info->error = "x";

    const Json::Value a = archived(*info);
    EXPECT_TRUE(a.isMember("jsonresponse"));
    EXPECT_TRUE(a["route"].isMember("routeLink"));
    EXPECT_EQ(a["route"]["segments"][0]["locationinroute"].asInt(), 17);
    EXPECT_TRUE(a["request"].isMember("userid"));
    EXPECT_TRUE(a["extra"]["vias"][0]["init"].asBool());
    EXPECT_FALSE(a.isMember("rawJSON"));

    const auto back = roundTrip(*info);
    ASSERT_TRUE(back);
    // Every archived field, nested parts included, writes back to the same archive.
    EXPECT_EQ(archived(*back), a);
    EXPECT_EQ(back->charge, 10);
    EXPECT_EQ(back->route->routeLinks.at(0)->linkID, 4711);
    EXPECT_EQ(back->route->routeLinks.at(0)->forward, 1);
    EXPECT_EQ(back->request->userId, "u9");
    EXPECT_TRUE(back->request->deviation && back->request->useTraffic);
    EXPECT_EQ(back->viaPoints.at(0)->lat, vp->lat);
    EXPECT_EQ(back->viaPoints.at(0)->lon, vp->lon);
    EXPECT_EQ(back->steps.at(1)->tags.at(0)->tollStartName, "东四环");
    EXPECT_TRUE(back->rawJSON.isNull());
    EXPECT_EQ(back->status, 0);
    EXPECT_TRUE(back->error.empty());
    EXPECT_EQ(back->jsonResponse, info->jsonResponse);
}

TEST(DriveNavigationRecord, DraggedPointsAndDecodedPointsKept) {
    DriveNavigationInfo info;
    for (int i = 0; i < 2; ++i)
        info.waypoints.push_back(DriveWayPoints::waypointsWithCaption("p", nullptr));
    EXPECT_FALSE(info.draggedPoints());
    for (int i = 0; i < 3; ++i)
        info.waypoints.push_back(DriveWayPoints::waypointsWithCaption(std::to_string(i), nullptr));
    info.waypoints[1]->caption = "second";
    info.waypoints[2]->viaPoint = true;
    info.waypoints[3]->caption = "fourth";
    const auto dragged = info.draggedPoints();
    ASSERT_TRUE(dragged);
    ASSERT_EQ(dragged->size(), 2u);
    EXPECT_EQ((*dragged)[0]->caption, "second");
    EXPECT_EQ((*dragged)[1]->caption, "fourth");

    DriveNavigationSegment seg;
    seg.points = std::make_shared<FeaturePoints>("@A", "C", "_p~iF~ps|U");
    const auto first = seg.getMapPoints();
    seg.points = std::make_shared<FeaturePoints>("", "", "");
    EXPECT_EQ(seg.getMapPoints(), first) << "kept even after the points are replaced";
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->empty());
}

TEST(DriveNavigationRecord, MissingKeysReadAsEmpty) {
    const auto back = ns::KeyedUnarchiver::unarchive<DriveNavigationInfo>(
        R"({"$class":"DriveNavigationInfo","charge":3})");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->charge, 3);
    EXPECT_FALSE(back->route);
    EXPECT_TRUE(back->steps.empty());
    EXPECT_FALSE(back->isSavedInServer);
}

TEST(RouteReplyParsers, CutAndFlippedRepliesNeverCrash) {
    const std::string route = *QMGetJSONString(tools::replies::finalRoute(5));
    const std::string place = tools::replies::placeSearch(3, 1, 2);
    size_t read = 0;
    for (const std::string& whole : {route, place}) {
        for (size_t cut = 0; cut < whole.size(); cut += 7) {
            std::string bytes = whole;
            bytes[cut] = char(bytes[cut] ^ 0x21);
            for (const std::string& text : {whole.substr(0, cut), bytes}) {
                const auto j = JSONObject(text);
                if (!j) continue;
                ++read;
                parseDriveNavResult(*j);
                if (auto page = PoiSearch().parseResultFromJson(j)) page->bound();
            }
        }
    }
    // Flipped bytes inside strings still parse: the models read them as they come.
    EXPECT_GT(read, 0u);
}
