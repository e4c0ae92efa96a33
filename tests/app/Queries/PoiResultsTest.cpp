// Places and pages read from search replies, their archive, and the request builders of the
// name search and the older interface.
#include <gtest/gtest.h>

#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/DriveQuery.h"
#include "app/Queries/PoiSearch.h"
#include "platform/ns/Sandbox.h"
#include "tools/fakeapi/QueryReplies.h"

namespace {

Json::Value json(const std::string& text) {
    auto v = JSONObject(text);
    EXPECT_TRUE(v) << text;
    return v.value_or(Json::Value());
}

}  // namespace

TEST(PoiResults, PlaceTypesCoordinatesAndIds) {
    struct Case {
        const char* item;
        int type;
        std::optional<Coord> at;
        std::optional<std::string> fullId;
    } cases[] = {
        {R"({"type":"L","clustering":0})", 2, std::nullopt, std::nullopt},
        {R"({"type":"L","clustering":2,"dataid":7})", 1, std::nullopt, "1_7"},
        {R"({"type":"S","cpid":2,"dataid":"A1","bounds":{"minx":100,"miny":200,"maxx":100,"maxy":200}})",
         0, Coord(100, 200), "2_A1"},
        {R"({"type":"P","dataid":"3_A1","bounds":{"minx":0,"miny":0,"maxx":10,"maxy":20}})", 3,
         Coord(5, 10), "3_A1"},
    };
    for (const auto& c : cases) {
        const PoiFeature f(json(c.item));
        EXPECT_EQ(f.type(), c.type) << c.item;
        const auto at = f.coordinate();
        EXPECT_EQ(bool(at), bool(c.at)) << c.item;
        if (at && c.at) {
            EXPECT_EQ(*at, *c.at) << c.item;
        }
        EXPECT_EQ(f.fullDataId(), c.fullId) << c.item;
    }
    const PoiFeature line(json(R"({"type":"L","Points":{"type":"","txt":"1,2,3,4"},)"
                               R"("bounds":{"minx":0,"miny":0,"maxx":9,"maxy":9}})"));
    ASSERT_TRUE(line.points);
    ASSERT_TRUE(line.coordinate()) << "a line is shown at its first shape point";

    const PoiFeature stop(
        json(R"({"Detail":{"subcategory":"公交车站","poidesc":"1路:abc;2路:def;x"}})"));
    EXPECT_EQ(stop.passbyBuses, (std::vector<std::string>{"1路", "2路"}));
    EXPECT_TRUE(PoiFeature(json(R"({"detail":{"subcategory":"地铁线"}})")).isBusLine());
}

TEST(PoiResults, PlaceArchiveKeepsFieldsAndTheDerivedType) {
    const auto page = PoiSearch().parseResultFromJson(json(tools::replies::placeSearch(2, 1, 1)));
    ASSERT_TRUE(page);
    auto f = page->features.at(1);
    auto stop = std::make_shared<PoiBusStop>();
    stop->busName = "1路";
    f->busStops.push_back(stop);
    f->setType(3);
    const std::string data = ns::KeyedArchiver::archivedData(*f);
    const Json::Value a = json(data);
    for (const char* key : {"feature.uid", "feature.dataid", "feature.cpid", "feature.typestring",
                            "feature.type", "feature.caption", "feature.bound", "feature.bustops",
                            "feature.roadclustersection", "feature.coordinate"})
        EXPECT_TRUE(a.isMember(key)) << key;
    const auto back = ns::KeyedUnarchiver::unarchive<PoiFeature>(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(ns::KeyedArchiver::value(*back), ns::KeyedArchiver::value(*f));
    EXPECT_EQ(back->type(), 3);
    EXPECT_EQ(back->uid, 1001);
    EXPECT_EQ(back->phone, "010-51019999");
    EXPECT_TRUE(back->rawJSON.isNull());
    EXPECT_TRUE(back->passbyBuses.empty());
    EXPECT_EQ(back->busStops.at(0)->description(), "1路:,");
}

TEST(PoiResults, PageCountersCentresAndBound) {
    PoiSearch s;
    EXPECT_FALSE(s.parseResultFromJson(json(R"({"status":"ok"})")));
    const auto three = s.parseResultFromJson(json(tools::replies::placeSearch(3, 1, 4)));
    ASSERT_EQ(three->features.size(), 3u);
    EXPECT_EQ(s.parseResultFromJson(json(tools::replies::placeSearch(500, 1, 1)))->features.size(),
              kMaxPoiFeaturesPerPage);
    EXPECT_EQ(three->features[2]->caption, "北京站2");
    EXPECT_EQ(three->keyword, "北京站0") << "without a keyword the first caption stands in";
    EXPECT_EQ(three->pageCount, 4);
    EXPECT_EQ(three->resultCount, 12);
    EXPECT_EQ(three->pointInfo->count, 318);
    EXPECT_TRUE(three->pointInfo->smallPoint);
    EXPECT_TRUE(three->isCategoryOpt);
    EXPECT_EQ(*three->category_search_center, Coord(12958736.5, 4825923.25));
    const auto b = three->bound();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->minX(), 12958000);
    EXPECT_EQ(b->maxX(), 12958000 + 2 * 37 + 40);
    EXPECT_EQ(three->bound(), b);

    const auto centre = [&](const char* response) {
        return s.parseResultFromJson(json(std::string(R"({"response":)") + response + "}"));
    };
    EXPECT_EQ(
        *centre(R"({"centerpoint":{"point":{"txt":"100.5,200.25,0"}}})")->category_search_center,
        Coord(100.5, 200.25));
    EXPECT_FALSE(centre(R"({"centerpoint":{"point":{"txt":"1,2"}}})")->category_search_center);
    EXPECT_EQ(*centre(R"({"centerxy":{"x":1,"y":2},"centerpoint":{"point":{"txt":"5,6,7"}}})")
                   ->category_search_center,
              Coord(1, 2));

    const auto empty = centre(R"({"data":{"feature":"x"}})");
    EXPECT_EQ(empty->currentResult(), 0);
    EXPECT_FALSE(empty->bound());
    EXPECT_EQ(empty->type(), 1);
    const auto through = s.parseResultFromJson(json(
        R"({"status":"through_city","response":{"through":{"city":"天津","level":"9","centerxy":"1,2"}}})"));
    EXPECT_EQ(through->type(), 3);
    EXPECT_EQ(through->throughLevel, 9);
}

TEST(NameSearch, AddressAndReplies) {
    platform::test::Sandbox sandbox;
    DriveQueryNameParams p;
    p.endName = "北京站";
    p.uvid = "u1";
    p.moblog = false;
    const std::string url = p.makeUrl();
    const std::string query = url.substr(url.find('?') + 1);
    EXPECT_EQ(query,
              "&endname=%25u5317%25u4eac%25u7ad9&uvid=u1&bound=0.000000,0.000000,0.000000,"
              "0.000000&choicely=1");
    p.moblog = true;
    p.endName.reset();
    const std::string withLog = p.makeUrl();
    EXPECT_EQ(withLog.substr(withLog.find('?') + 1, 6), "&uvid=");
    EXPECT_NE(withLog.find("&choicely=1&moblog=d:"), std::string::npos) << withLog;

    const auto two = parseDriveNavNameResult(json(
        R"({"status":"OK","result":{"endPoiList":{"items":[{"caption":"甲","dataid":"d1","x":1,"y":2},)"
        R"({"caption":"乙"}]},"startPoiList":{"items":[]}}})"));
    ASSERT_TRUE(two->endResultArray);
    ASSERT_EQ(two->endResultArray->size(), 2u);
    EXPECT_EQ((*two->endResultArray)[0]->name, "甲");
    EXPECT_EQ((*two->endResultArray)[0]->dataid, "d1");
    EXPECT_FALSE(two->startResultArray) << "an empty list is no list";
    const auto failed =
        parseDriveNavNameResult(json(R"({"status":"ERR","error":{"id":308,"msg":"无法识别"}})"));
    EXPECT_EQ(failed->error_id, 308);
    EXPECT_EQ(failed->error_msg, "无法识别");
    EXPECT_FALSE(failed->endResultArray);
}

TEST(OlderQueries, RequestAddressesAndFares) {
    platform::test::Sandbox sandbox;
    DriveQueryParams d;
    EXPECT_NE(d.makeUrl().find("!!ExactRoute==1!!"), std::string::npos);
    EXPECT_EQ(d.makeUrl().substr(d.makeUrl().size() - 8), "!!from==");
    d.navigate = true;
    EXPECT_EQ(d.makeUrl().substr(d.makeUrl().size() - 15), "from==navigator");

    EXPECT_EQ(PoiQueryParams::escapedBound(Bound(1, 2, 3, 4)),
              "1.000000%202.000000,3.000000%204.000000:MC");
    auto category = PoiQueryParams::queryParamsOfCategoryWithKeyword("加油站", nullptr, 0);
    EXPECT_EQ(category->pageNum(), 1u);
    category->setPageSize(0);
    EXPECT_EQ(category->pageSize(), 10u);
    category->setBound(std::make_shared<Bound>(1, 2, 3, 4));
    EXPECT_EQ(category->featureDesc, "1.000000%202.000000,3.000000%204.000000:MC");

    EXPECT_FALSE(QMTaxiFeeQuery::parseTaxiFee(json(R"({"response":{}})")));
    const auto fee = QMTaxiFeeQuery::parseTaxiFee(json(
        R"({"response":{"remark":"夜间加收","taxi":[{"price":"32.5","cityname":"北京","kmprice":2.3,"desc":"日间"}]}})"));
    ASSERT_TRUE(fee);
    EXPECT_EQ(fee->remark, "夜间加收");
    ASSERT_EQ(fee->details.size(), 1u);
    const auto back =
        ns::KeyedUnarchiver::unarchive<TaxiFee>(ns::KeyedArchiver::archivedData(*fee));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->details.at(0)->price, 32.5);
    EXPECT_EQ(back->details.at(0)->city, "北京");
    EXPECT_FLOAT_EQ(back->details.at(0)->kmprice, 2.3f);
}
