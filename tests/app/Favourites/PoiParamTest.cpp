// The same questions asked of every kind of place, and a bus plan saved whole.
#include <gtest/gtest.h>

#include "Common/Model/Poi.h"
#include "Common/Model/QMMarkedPlace.h"
#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVPoiParam.h"
#include "app/Queries/BusModels.h"
#include "app/Queries/PoiFeature.h"
#include "platform/ns/Log.h"

namespace {

struct Answers {
    std::optional<std::string> dataId, uid, name, address;
    std::optional<double> x;
};

Answers ask(const std::any& object) {
    auto coord = PoiParam::getPoiCoord(object);
    return {PoiParam::getPoiDataid(object), PoiParam::getPoiuid(object),
            PoiParam::getPoiName(object), PoiParam::getPoiAddress(object),
            coord ? std::optional<double>(coord->x()) : std::nullopt};
}

TEST(PoiParam, EveryPlaceAnswersByItsOwnRules) {
    auto feature = std::make_shared<PoiFeature>();
    feature->cpid = 3;
    feature->dataId = "abc";
    feature->uid = 9007199254740993;
    feature->caption = "天坛";
    feature->address = "天坛路";

    auto detail = std::make_shared<QueryRecommendDetail>();
    detail->dataid = "d1";
    detail->uid = "u1";
    detail->name = "西站";
    detail->province = "河北省";
    detail->city = "石家庄市";
    detail->coord = Coord::coordWithX(4, 5);

    auto marked = std::make_shared<QMMarkedPlace>(Json::Value(Json::objectValue));
    marked->dataId = "m1";
    marked->setCaption(std::string("这里"));
    marked->coordinate = Coord::coordWithX(7, 8);

    ZVFavouritePoi poi;
    poi.dataId = "f1";
    poi.caption = "鼓楼";
    poi.address = "地安门外";
    poi.longitude = 11;
    std::shared_ptr<ZVFavourite> record = poi.favourite();

    auto home = std::make_shared<ZVFavouriteMyPlace>();
    home->setDataId("h1");
    home->setCaption("我的家");
    home->setAddress("家的地址");
    home->setLongitude(12);

    ns::test::LogCapture log;
    const struct {
        const char* what;
        std::any object;
        Answers expected;
    } cases[] = {
        {"feature", feature, {"3_abc", "9007199254740993", "天坛", "天坛路", std::nullopt}},
        {"suggestion", detail, {"d1", "u1", "西站", "河北省石家庄市", 4.0}},
        {"marked", marked, {"m1", std::nullopt, "这里", "这里", 7.0}},
        {"favourite", record, {"f1", std::nullopt, "鼓楼", "地安门外", 11.0}},
        {"home", home, {"h1", std::nullopt, "我的家", "家的地址", 12.0}},
        {"other", std::make_shared<Poi>(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Answers a = ask(c.object);
        EXPECT_EQ(a.dataId, c.expected.dataId);
        EXPECT_EQ(a.uid, c.expected.uid);
        EXPECT_EQ(a.name, c.expected.name);
        EXPECT_EQ(a.address, c.expected.address);
        EXPECT_EQ(a.x, c.expected.x);
    }
    EXPECT_TRUE(log.contains("new data type"));
    EXPECT_TRUE(log.contains("no uid"));
    // A suggestion saved takes its uid as data id, while the question answers its data id.
    EXPECT_EQ(ZVFavouriteOf(*detail)->dataId, "u1");
}

TEST(PoiParam, ABusPlanIsSavedWholeUnderANewId) {
    BusTransferDetail plan;
    plan.start = "东站";
    plan.end = "西站";
    plan.fare = 2;
    const auto first = ZVFavouriteOf(plan, "上班", "http://127.0.0.1/bus");
    const auto second = ZVFavouriteOf(plan, "上班", "http://127.0.0.1/bus");
    EXPECT_EQ(first->type, ZVFavourite::kBusPlan);
    EXPECT_EQ(first->caption, "上班");
    EXPECT_EQ(first->dataId.size(), 36u);
    EXPECT_NE(first->dataId, second->dataId);
    auto back = ns::KeyedUnarchiver::unarchive<BusTransferDetail>(first->data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->end, "西站");
    EXPECT_EQ(back->fare, 2);
    // Bus lines cannot be saved.
    EXPECT_EQ(BusLine().favourite(), nullptr);
    EXPECT_EQ(BusLineFeature().favourite(), nullptr);
}

}  // namespace
