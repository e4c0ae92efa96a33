// The place value: marks of home and company ids, what each kind of source gives, and the
// archive, old and new.
#include <gtest/gtest.h>

#include "Common/Model/QMMarkedPlace.h"
#include "app/Queries/PoiFeature.h"
#include "app/Search/ZVPoi.h"
#include "platform/ns/KeyedArchive.h"

namespace {

std::shared_ptr<QueryRecommendDetail> detail(const std::string& id) {
    auto d = std::make_shared<QueryRecommendDetail>();
    d->dataid = id;
    d->name = "人民公园";
    d->address = "人民路1号";
    d->coord = Coord::coordWithX(10, 20);
    return d;
}

TEST(PlaceValue, TypesMarkTheDataIdOnceAndOnlySearchedPlacesKeepTheAddress) {
    struct Case {
        int32_t type;
        const char* id;
        const char* address;
    };
    const Case cases[] = {
        {0, "123home", ""}, {1, "123company", ""}, {2, "123", "人民路1号"}, {3, "123", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto poi = ZVPoi::initWithPoi(*detail("123"), c.type);
        ASSERT_TRUE(poi);
        EXPECT_EQ(poi->type(), c.type);
        EXPECT_EQ(poi->dataID(), c.id);
        EXPECT_EQ(poi->address(), c.address);
        EXPECT_EQ(poi->name(), "人民公园");
        ASSERT_TRUE(poi->coordinate());
        EXPECT_EQ(poi->coordinate()->x(), 10);
    }

    // Setting the type again (the home page does on each refresh) marks once; moving between
    // home and company trades the mark; an empty id stays empty.
    auto home = ZVPoi::initWithPoi(*detail("123"), 0);
    home->setType(0);
    home->setType(0);
    EXPECT_EQ(home->dataID(), "123home");
    home->setType(1);
    EXPECT_EQ(home->dataID(), "123company");
    ZVPoi bare;
    bare.setType(1);
    EXPECT_EQ(bare.dataID(), "");
    bare.setDataID("9");
    EXPECT_EQ(bare.dataID(), "9");

    EXPECT_FALSE(ZVPoi::initWithPoi(std::shared_ptr<const ns::Archivable>(), 2));
    EXPECT_FALSE(ZVPoi::initWithPoi(std::make_shared<Coord>(1, 2), 2));
}

TEST(PlaceValue, EveryKindOfPlaceGivesItsOwnIdNameAndAddress) {
    PoiFeature feature;
    feature.cpid = 7;
    feature.dataId = "abc";
    feature.caption = "火车站";
    feature.address = "站前路";
    auto fromFeature = ZVPoi::initWithPoi(std::make_shared<PoiFeature>(feature), ZVPoi::kOther);
    ASSERT_TRUE(fromFeature);
    EXPECT_EQ(fromFeature->dataID(), "7_abc");
    EXPECT_EQ(fromFeature->description(), "id: 7_abc 名称: 火车站, 地址: 站前路");

    QMMarkedPlace marked;
    marked.dataId = "m1";
    marked.setCaption(std::string("路口"));
    auto fromMarked = ZVPoi::initWithPoi(marked, ZVPoi::kOther);
    EXPECT_EQ(fromMarked->dataID(), "m1");
    EXPECT_EQ(fromMarked->address(), "路口");

    auto noAddress = detail("5");
    noAddress->address.clear();
    noAddress->province = "北京市";
    noAddress->city = "北京";
    EXPECT_EQ(ZVPoi::initWithPoi(*noAddress, ZVPoi::kOther)->address(), "北京市北京");

    // The copy of a place keeps its station.
    ZVPoi station;
    station.setDataID("s");
    station.setStationId(std::string("st9"));
    EXPECT_EQ(ZVPoi::initWithPoi(station, ZVPoi::kOther)->stationId(), "st9");

    ZVPoi me;
    const std::string first = me.createNewDataIdwithprefix(ZVPoi::kUserLocationPrefix);
    const std::string second = me.createNewDataIdwithprefix(ZVPoi::kUserLocationPrefix);
    EXPECT_NE(first, second);
    EXPECT_TRUE(second.starts_with("usrlocation"));
    EXPECT_TRUE(ZVPoi::createNewDataId().starts_with("usrlocation"));
}

TEST(PlaceValue, ArchiveKeepsTheMarkedIdAndReadsEarlierPlaces) {
    auto home = ZVPoi::initWithPoi(*detail("123"), ZVPoi::kHome);
    home->setStationId(std::string("st"));
    const std::string data = ns::KeyedArchiver::archivedData(*home);
    const Json::Value stored = ns::KeyedArchiver::value(*home);
    EXPECT_EQ(stored["id"].asString(), "123home");
    EXPECT_EQ(stored["poitype"].asInt(), 0);
    EXPECT_EQ(stored["stationId"].asString(), "st");
    auto back = ns::KeyedUnarchiver::unarchive<ZVPoi>(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dataID(), "123home");
    EXPECT_EQ(back->type(), ZVPoi::kHome);
    EXPECT_EQ(back->stationId(), "st");
    ASSERT_TRUE(back->coordinate());
    EXPECT_EQ(back->coordinate()->y(), 20);

    // Written by an earlier build: "dataID" and "type", no station.
    Json::Value old(Json::objectValue);
    old["$class"] = "ZVPoi";
    old["name"] = "旧";
    old["dataID"] = "7company";
    old["type"] = 1;
    auto read = ns::KeyedUnarchiver::unarchive<ZVPoi>(old.toStyledString());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->dataID(), "7company");
    EXPECT_EQ(read->type(), ZVPoi::kCompany);
    EXPECT_FALSE(read->stationId());
}

}  // namespace
