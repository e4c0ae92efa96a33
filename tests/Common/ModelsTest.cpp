// Coordinates, rectangles, feature geometry and the place models, with their archive forms.
#include <gtest/gtest.h>

#include "Common/Model/Bound.h"
#include "Common/Model/Coord.h"
#include "Common/Model/FeaturePoints.h"
#include "Common/Model/Poi.h"
#include "Common/Model/QMMarkedPlace.h"
#include "platform/ns/Json.h"
#include "platform/ns/Sandbox.h"

namespace {

template <typename T>
Json::Value archiveJson(const T& object) {
    return *ns::json::parse(ns::KeyedArchiver::archivedData(object));
}

template <typename T>
std::shared_ptr<T> roundTrip(const T& object) {
    return ns::KeyedUnarchiver::unarchive<T>(ns::KeyedArchiver::archivedData(object));
}

std::vector<std::pair<double, double>> xy(const std::vector<Coord>& points) {
    std::vector<std::pair<double, double>> out;
    for (const auto& c : points) out.emplace_back(c.x(), c.y());
    return out;
}

}  // namespace

TEST(CoordTest, EqualWithinOneBillionthAndTextForms) {
    Coord a(1, 2), zero(0, 0), near(5e-10, 0), apart(1e-9, 0);
    EXPECT_TRUE(zero.isEqual(&near));
    EXPECT_FALSE(zero.isEqual(&apart)) << "exactly 1e-9 apart is not equal";
    EXPECT_FALSE(a.isEqual(nullptr));
    EXPECT_EQ(Coord(0.0, 5).hash(), Coord(-0.0, 5).hash()) << "equal numbers hash alike";
    EXPECT_EQ(a.description(), "<1.000000, 2.000000>");
    EXPECT_EQ(Bound(1, 2, 3, 4).description(), "1.000000,2.000000,3.000000,4.000000");

    Coord exact(12958736.123456789, 4825923.987654321);
    auto back = roundTrip(exact);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->x(), exact.x());
    EXPECT_EQ(back->y(), exact.y());
    EXPECT_TRUE(archiveJson(exact).isMember("x"));
}

TEST(BoundTest, HoldsItsPointsAndSurvivesConversions) {
    std::vector<CoordPtr> points = {Coord::coordWithX(12958736.37, 4825923.81),
                                    Coord::coordWithX(12958701.93, 4825990.02),
                                    Coord::coordWithX(12958790.55, 4825900.49)};
    auto b = Bound::boundByPoints(points);
    for (const auto& p : points) EXPECT_TRUE(b->containsCoordinate(*p));
    auto single = Bound::boundByPoints({Coord::coordWithX(5, 6)});
    EXPECT_EQ(single->width(), 0);
    EXPECT_EQ(single->height(), 0);
    EXPECT_TRUE(single->containsCoordinate(Coord(5, 6)));

    Bound again(b->mapRect());
    EXPECT_NEAR(again.maxX(), b->maxX(), 1e-6);
    EXPECT_NEAR(again.maxY(), b->maxY(), 1e-6);
    EXPECT_EQ(again.minX(), b->minX());

    Bound inverted(4, 3, 2, 1);  // kept as given
    const Json::Value j = archiveJson(inverted);
    EXPECT_EQ(j["minx"].asDouble(), 4);
    EXPECT_EQ(j["maxy"].asDouble(), 1);
    EXPECT_EQ(roundTrip(inverted)->minY(), 3);
}

TEST(FeaturePointsTest, CompactTextDecodes) {
    EXPECT_EQ(xy(QMDecodeCoordinates("CBCB")),
              (std::vector<std::pair<double, double>>{{2, -2}, {4, -4}}));
    EXPECT_EQ(xy(QMDecodeCoordinates("??")), (std::vector<std::pair<double, double>>{{0, 0}}));
    EXPECT_EQ(xy(QMDecodeCoordinates("_A?")), (std::vector<std::pair<double, double>>{{32, 0}}));
    EXPECT_TRUE(QMDecodeCoordinates("").empty());
    // Text cut inside a pair or inside a number stops there instead of reading past its end.
    EXPECT_EQ(xy(QMDecodeCoordinates("CBC")), (std::vector<std::pair<double, double>>{{2, -2}}));
    EXPECT_EQ(xy(QMDecodeCoordinates("CB_")), (std::vector<std::pair<double, double>>{{2, -2}}));
    // Seven continuation groups overflow 32 bits: the high bits drop, nothing breaks.
    EXPECT_EQ(QMDecodeCoordinates("~~~~~~~?~~~~~~~?").size(), 1u);

    EXPECT_EQ(QMDecodeLevels("ABR"), (std::vector<int>{1, 2, 18}));
    EXPECT_FALSE(QMDecodeLevels(""));
}

TEST(FeaturePointsTest, PartsTypesTrimmingAndCache) {
    FeaturePoints plain("1,2#3,4,5", "P", "  1,2#3,4,5,6\t");
    EXPECT_EQ(*plain.rawPoints(), "1,2#3,4,5,6");
    EXPECT_EQ(plain.pointsType(), 1);
    auto points = plain.decodedPoints();
    ASSERT_EQ(points->size(), 2u);
    EXPECT_EQ(xy((*points)[0]), (std::vector<std::pair<double, double>>{{1, 2}}));
    EXPECT_EQ(xy((*points)[1]), (std::vector<std::pair<double, double>>{{3, 4}, {5, 6}}));
    EXPECT_EQ(*plain.decodedLevels(), (FeaturePoints::Levels{{1, 2}, {3, 4, 5}}));

    plain.setRawPoints("9,9");
    EXPECT_EQ(plain.decodedPoints(), points) << "decoded once, the cache is not refreshed";

    FeaturePoints compact("AB", "C", "1,2");
    EXPECT_EQ(compact.pointsType(), 0);
    ASSERT_EQ(compact.decodedPoints()->size(), 1u);
    EXPECT_EQ(compact.decodedPoints()->front().size(), 1u) << "\"1,2\" read as characters";
    EXPECT_EQ(*compact.decodedLevels(), (FeaturePoints::Levels{{1, 2}}));

    // Levels no int holds (a fuzzer's find) read as 0 instead of overflowing.
    FeaturePoints huge("1111111111111,-3e12,7", "P", "1,2,3,4,5,6");
    EXPECT_EQ(*huge.decodedLevels(), (FeaturePoints::Levels{{0, 0, 7}}));

    FeaturePoints odd("", "P", "1,2,3");
    EXPECT_EQ(odd.decodedPoints()->front().size(), 1u) << "the unpaired number is dropped";
    EXPECT_FALSE(odd.decodedLevels());
    EXPECT_FALSE(FeaturePoints().decodedPoints());
}

TEST(FeaturePointsTest, ArchiveKeepsFieldsUnderStoredKeys) {
    FeaturePoints f("AB", "C", "CBCB#??");
    f.precision = 5;
    f.count = 3;
    f.caption = "京藏高速";
    f.bound = std::make_shared<Bound>(1, 2, 3, 4);
    f.rawTypes = "1,1";
    f.index = 7;
    f.shapePointIndex = 9;
    f.decodedPoints();
    const Json::Value j = archiveJson(f);
    EXPECT_EQ(j["shapPointIndex"].asInt(), 9);
    EXPECT_EQ(j["pointsType"].asInt(), 1);
    EXPECT_EQ(j["bound"]["maxx"].asDouble(), 3);

    Json::Value edited = j;
    edited["pointsType"] = 0;  // ignored: recomputed from the point text
    edited["rawPoints"] = " CBCB#?? ";
    auto back = ns::KeyedUnarchiver::unarchive<FeaturePoints>(ns::json::compact(edited));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->rawPoints(), "CBCB#??");
    EXPECT_EQ(back->pointsType(), 1);
    EXPECT_EQ(back->shapePointIndex, 9);
    EXPECT_EQ(back->caption, "京藏高速");
    EXPECT_EQ(back->bound->maxY(), 4);
    EXPECT_EQ(back->decodedPoints()->size(), 2u);
}

TEST(PlaceModelsTest, RecommendationsFromJsonAndArchive) {
    Json::Value reply;
    reply["term"] = "北京站";
    reply["pagecount"] = "2";
    reply["curresult"] = 1;
    reply["resultcount"] = 12;
    reply["cityname"] = "北京";
    auto empty = QueryRecommends::fromJSON(reply);
    EXPECT_TRUE(empty->results.empty());
    EXPECT_EQ(empty->pageCount, 2);
    EXPECT_EQ(empty->totalResult, 12);
    EXPECT_EQ(empty->city, "北京");

    Json::Value item;
    item["name"] = "北京站";
    item["county"] = "东城区";
    item["subcategorytxt"] = "火车站";
    reply["result"].append(item);
    item["x"] = 12958736.5;
    item["y"] = "4825923.25";
    reply["result"].append(item);
    auto page = QueryRecommends::fromJSON(reply);
    ASSERT_EQ(page->results.size(), 2u);
    EXPECT_EQ(*page->results[0]->coord, Coord(0, 0));
    EXPECT_EQ(*page->results[1]->coord, Coord(12958736.5, 4825923.25));
    EXPECT_EQ(page->results[0]->subCategory, "火车站");

    QueryRecommendDetail& d = *page->results[1];
    d.cpid = 3;
    const Json::Value j = archiveJson(d);
    EXPECT_EQ(j["country"].asString(), "东城区") << "stored records keep the county here";
    EXPECT_FALSE(j.isMember("county"));
    auto back = roundTrip(d);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->county, "东城区");
    EXPECT_EQ(back->cpid, 3);
    EXPECT_EQ(*back->coord, *d.coord);
}

TEST(PlaceModelsTest, MarkedPlaceIdsJsonAndCaptionNotices) {
    platform::test::Sandbox sandbox;
    QMMarkedPlace made;
    ASSERT_TRUE(made.dataId);
    EXPECT_EQ(made.dataId->size(), 36u);
    EXPECT_NE(*QMMarkedPlace().dataId, *made.dataId);

    Json::Value in;
    in["caption"] = "公司";
    in["coordinate.x"] = 12958736.37;
    in["currentLocation"] = true;
    QMMarkedPlace fromJson(in);
    EXPECT_FALSE(fromJson.dataId) << "no id is made for a JSON place";
    EXPECT_TRUE(fromJson.currentLocation);
    EXPECT_EQ(fromJson.coordinate->y(), 0);

    const Json::Value out = fromJson.json();
    EXPECT_EQ(out["coordinate.x"].asDouble(), 12958736.0) << "32-bit floats keep no fraction here";
    EXPECT_EQ(out["coordinate.y"].asDouble(), 0);
    EXPECT_FALSE(out.isMember("dataId"));
    EXPECT_TRUE(out["currentLocation"].asBool());

    int notices = 0;
    fromJson.captionObservable().observe([&](auto&, auto&) { ++notices; });
    fromJson.setCaption(std::string("家"));
    fromJson.setCaption(std::string("家"));
    EXPECT_EQ(notices, 1);

    fromJson.type = 2;
    fromJson.address = "北京市海淀区";
    auto back = roundTrip(fromJson);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->caption(), "家");
    EXPECT_EQ(back->type, 2);
    EXPECT_EQ(back->address, "北京市海淀区");
    EXPECT_FALSE(back->dataId);
    EXPECT_EQ(*back->coordinate, *fromJson.coordinate);
}
