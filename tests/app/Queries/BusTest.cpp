// Bus replies, the bus models that old favourites hold, and a transfer detail over the wire.
#include <gtest/gtest.h>

#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/BusQueries.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

Json::Value json(const std::string& text) {
    auto v = JSONObject(text);
    EXPECT_TRUE(v) << text;
    return v.value_or(Json::Value());
}

const char* kDetailReply =
    R"({"lineInfo":"快速公交1线","searchStart":"北京站","searchEnd":"首都机场","response":{)"
    R"("fare":"2.5","start":{"name":"北京站","x":1,"y":2,"walkdist":"120"},"end":{"name":"机场",)"
    R"("x":3,"y":4,"walkdist":80},"transferinfo":[{"uniqueid":"u1","linename":"特8(北京站-机场）",)"
    R"("linetype":"1","passstopnum":"9","upname":"北京站","downname":"机场","upx":1,"upy":2,)"
    R"("downx":3,"downy":4,"time":"40","dist":"12.5","points":{"levels":"","type":"","txt":"1,2,3,4"}}],)"
    R"("walkdets":{"line":"1,2,3,4,5","dist":"70","vias":[{"type":"2","x":"1.5","y":"2.5"}]}}})";

struct Detail : QMBusTransferDetailQueryDelegate {
    std::vector<std::shared_ptr<BusTransferDetail>> got;
    void busTransferDetailQueryDidFinishWithResult(QMBusTransferDetailQuery&,
                                                   std::shared_ptr<BusTransferDetail> d) override {
        got.push_back(std::move(d));
    }
};

}  // namespace

TEST(BusModels, TransferDetailFavouriteReadsBackWithEveryKey) {
    auto detail = parseBusTransferDetail(json(kDetailReply));
    ASSERT_EQ(detail->transferInfos.size(), 1u);
    ASSERT_EQ(detail->walkDets.size(), 1u);
    EXPECT_EQ(detail->walkDets[0]->coords.size(), 2u) << "a number without its pair is dropped";
    EXPECT_EQ(detail->startWalkDist, 120);
    EXPECT_EQ(detail->searchStartName, "北京站");
    detail->setSummaryRequestURL(
        "http://x/EngineV6/bus/json?from=coord:1.5,2.5&to=name:%E6%9C%BA%E5%9C%BA&tactic=8&avoid=1&"
        "city=bj&maxdist=3000");
    detail->setLineInfo("新线", "甲", "乙");
    detail->otherLineNames.append("快1");
    detail->routeIndex = 2;

    const std::string data = ns::KeyedArchiver::archivedData(*detail);
    const Json::Value a = json(data);
    for (const char* key : {"start",
                            "startCoord",
                            "startWalkDist",
                            "end",
                            "endCoord",
                            "endWalkDist",
                            "fare",
                            "transferInfos",
                            "rawJSON",
                            "lineInfo",
                            "searchStartName",
                            "searchEndName",
                            "walkdist",
                            "walkDets",
                            "requestURL",
                            "summaryRequestParams",
                            "routeIndex",
                            "totalTime",
                            "totalDistance",
                            "otherLineNames",
                            "fromURL"})
        EXPECT_TRUE(a.isMember(key)) << key;
    const auto back = ns::KeyedUnarchiver::unarchive<BusTransferDetail>(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(ns::KeyedArchiver::value(*back), ns::KeyedArchiver::value(*detail));
    EXPECT_EQ(back->transferInfos[0]->simpleLineName(), "特8");
    EXPECT_EQ(back->walkDets[0]->vias.at(0)->x, 1.5);
    EXPECT_EQ(back->rawJSON["lineInfo"].asString(), "新线");
    const Json::Value& p = back->summaryRequestParams;
    EXPECT_EQ(p["fromType"].asString(), "COORD");
    EXPECT_EQ(p["fromCoord"]["y"].asDouble(), 2.5);
    EXPECT_EQ(p["toType"].asString(), "NAME");
    EXPECT_EQ(p["toName"].asString(), "机场");
    EXPECT_EQ(p["swLimit"].asString(), "1");
    EXPECT_EQ(p["maxdist"].asString(), "3000");
}

TEST(BusModels, LineNamesSummaryAndStations) {
    struct Case {
        const char* name;
        const char* shortName;
    } names[] = {{"944(北京站-机场)", "944"}, {"快1（东线）", "快1"}, {"地铁1号线", "地铁1号线"}};
    for (const auto& c : names) {
        BusTransferDetailInfo info;
        info.lineName = c.name;
        EXPECT_EQ(info.simpleLineName(), c.shortName);
    }

    auto line = parseBusLine(json(
        R"({"response":{"resultset":{"city":"北京市","busline":{"id":"9007199254740993","name":"1路"},)"
        R"("data":{"feature":[{"id":"5","caption":"1路","Points":{"txt":"1,2"}},{"caption":"站一"},)"
        R"({"caption":"站二"}]},"DetailInfo":{"linelength":{"name":"全长","value":"20公里"},)"
        R"("isunitarycarfare":{"name":"票制","value":"单一"},"carfare":{"value":"1元"},)"
        R"("starttime":{"value":"5:00"},"endtime":{"value":"23:00"}}}}})"));
    EXPECT_EQ(line->uid, 9007199254740993);
    ASSERT_TRUE(line->lineInfo);
    EXPECT_EQ(line->lineInfo->ID, 5);
    ASSERT_EQ(line->stations.size(), 2u);
    EXPECT_EQ(line->stations[1]->caption, "站二");
    EXPECT_EQ(line->summary(), "总长20公里\n单一票制，全程1元，刷卡优惠\n首车5:00，末车23:00");
    line->name = "机场线";
    EXPECT_EQ(line->summary().find("刷卡优惠"), std::string::npos);
    const auto back =
        ns::KeyedUnarchiver::unarchive<BusLine>(ns::KeyedArchiver::archivedData(*line));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->detailInfos.at("carfare")->value, "1元");
    EXPECT_EQ(back->stations.size(), 2u);
    EXPECT_EQ(back->uid, line->uid);

    EXPECT_FALSE(parseAroundBusStations(json(R"({"busPosition":"  ","busStation":"1路"})")));
    const auto stations = parseAroundBusStations(json(
        R"({"busPosition":"{stopName=北京站, busStopId1=a, busStopId2=b, xy=1.5,2};{stopName=x};",)"
        R"("busStation":"1路,,9路"})"));
    ASSERT_TRUE(stations);
    ASSERT_EQ(stations->size(), 1u) << "pairs with a missing piece are skipped";
    EXPECT_EQ((*stations)[0]->name, "北京站");
    EXPECT_EQ((*stations)[0]->downId, "b");
    EXPECT_EQ(*(*stations)[0]->coord, Coord(1.5, 2));
}

TEST(BusModels, TransferSearchReplies) {
    const auto plans = parseBusTransfer(json(
        R"({"status":"ok","response":{"type":"FINAL","routing":{"st":"甲","city":"bj","sx":1,"sy":2,)"
        R"("count":"1","group":[{"gid":"3","subtime":"7","line":[{"dets":"a:1","linenames":"1路:2路:3路"},)"
        R"({"dets":"b:2","linenames":"5路"}]},{"gid":"4"}]}}})"));
    ASSERT_EQ(plans->type, 2);
    ASSERT_EQ(plans->route->groups.size(), 1u) << "only the first count groups";
    const auto& g = *plans->route->groups[0];
    EXPECT_EQ(g.dets, "a:1;b:2");
    EXPECT_EQ(g.linesname, "1路/2路/3路 →5路");
    EXPECT_TRUE(g.hasMoreTransfer);
    EXPECT_EQ(g.otherLineName, (std::vector<std::string>{"2路 3路", ""}));
    EXPECT_EQ(parseBusTransfer(json(R"({"status":"middle","response":{"resultset":[{"id":"2"}]}})"))
                  ->type,
              1);
    EXPECT_EQ(parseBusTransfer(json(R"({"status":"ok","response":{"type":"x"}})"))->type, 0);

    platform::test::Sandbox sandbox;
    BusTransferQueryParams params;
    EXPECT_EQ(params.tactic(), 8);
    params.startLineUids = {"u1", "u2"};
    EXPECT_NE(params.makeUrl().find("&tactic=0&"), std::string::npos);
    EXPECT_NE(params.makeUrl().find("&startlineuid=u1,u2&moblog=d:"), std::string::npos);
    EXPECT_EQ(params.makeUrl().find("endlineuid"), std::string::npos);
}

TEST(BusQueriesOverTheWire, DetailRemembersItsAddress) {
    platform::test::Sandbox sandbox;
    tools::FakeApi fake;
    fake.setOnChange([] { ns::RunLoop::main().post([] {}); });
    ASSERT_TRUE(fake.start());
    ASSERT_TRUE(fake.writeOverrideFile(ns::paths::documents()));
    fake.script("/EngineV6/busdetail/json", {200, std::string("_(") + kDetailReply + ")"});
    auto route = std::make_shared<BusTransferRoute>();
    route->city = "北京";
    auto group = std::make_shared<BusTransferRouteGroup>();
    group->gid = 3;
    group->dets = "a:1;b:2";
    route->groups.push_back(group);
    auto q = std::make_shared<QMBusTransferDetailQuery>(route, 0);
    auto d = std::make_shared<Detail>();
    q->delegate = d;
    q->executeAsynchronous();
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return d->got.size() == 1; }, 20));
    EXPECT_EQ(d->got[0]->requestURL, q->url());
    const std::string target = fake.seen("/EngineV6/busdetail/json").at(0).target;
    EXPECT_NE(target.find("groupid=3&dets=a:b&city=%25u5317%25u4eac&"), std::string::npos)
        << target;
    EXPECT_TRUE(QMBusTransferDetailQuery(route, 1).url().empty());
}
