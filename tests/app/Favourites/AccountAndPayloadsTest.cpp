// The stored account, and the payloads archived into every favourite under their fixed keys.
#include <gtest/gtest.h>

#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "platform/ns/Json.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/UserDefaults.h"

namespace {

TEST(AccountCenter, TheAccountLivesInTheUserDefaultsAndLogoutKeepsAllButTheToken) {
    platform::test::Sandbox sandbox;
    auto& centre = ZVAccountCenter::sharedInstance();
    EXPECT_FALSE(centre.isLogin());
    EXPECT_EQ(centre.account()->accountType(), -1);

    centre.setAccount({.ID = "u@x.y", .name = "小明", .token = "tok", .key = "k", .type = "email"});
    sandbox.restart();
    EXPECT_TRUE(centre.isLogin());
    EXPECT_EQ(centre.account()->name, "小明");
    EXPECT_EQ(centre.account()->accountType(), 1);
    EXPECT_TRUE(ns::UserDefaults::standard().object("account.email").isNull());

    centre.logout();
    EXPECT_FALSE(centre.isLogin());
    EXPECT_EQ(centre.account()->ID, "u@x.y");
    EXPECT_EQ(centre.account()->key, "k");

    const std::pair<const char*, int> types[] = {
        {"mobile", 0}, {"email", 1}, {"thirdplatform", 2}, {"Mobile", -1}, {"", -1}};
    for (const auto& [type, expected] : types)
        EXPECT_EQ(ZVAccount{.type = type}.accountType(), expected) << type;
}

template <typename T>
std::shared_ptr<T> roundTrip(const T& payload, const std::vector<std::string>& keys) {
    const std::string data = ns::KeyedArchiver::archivedData(payload);
    const Json::Value json = ns::json::parse(data).value_or(Json::Value());
    for (const auto& key : keys) EXPECT_TRUE(json.isMember(key)) << key << " in " << data;
    return ns::KeyedUnarchiver::unarchive<T>(data);
}

TEST(FavouritePayloads, EveryPayloadComesBackUnderItsKeys) {
    ZVFavouritePoi poi;
    poi.dataId = "1_2";
    poi.caption = "故宫";
    poi.telephone = "010";
    poi.address = "景山前街";
    poi.city = "北京";
    poi.stationId = "s";
    poi.longitude = 12.5;
    poi.latitude = -3.25;
    auto p = roundTrip(
        poi, {"FavorPoi.dataId", "FavorPoi.caption", "FavorPoi.telephone", "FavorPoi.address",
              "FavorPoi.city", "FavorPoi.stationId", "FavorPoi.longitude", "FavorPoi.latitude"});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->telephone, "010");
    EXPECT_EQ(p->mid, "") << "never set, still none";
    EXPECT_EQ(p->latitude, -3.25);

    ZVFavouriteMarker marker;
    marker.dataId = "m";
    marker.caption = "标记";
    marker.remarker = "r";
    marker.longitude = 1;
    auto m = roundTrip(marker, {"FavorMarker.dataId", "FavorMarker.caption", "FavorMarker.remarker",
                                "FavorMarker.longitude"});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->remarker, "r");

    ZVFavouriteMyPlace work;
    work.setDataId("w");
    work.setPlaceType(1);
    work.setLatitude(9);
    auto w = roundTrip(work, {"FavorMyPlace.dataId", "FavorMyPlace.type", "FavorMyPlace.latitude"});
    ASSERT_TRUE(w);
    EXPECT_EQ(w->placeType(), 1);

    ZVFavouriteNavi navi;
    navi.name = "上班";
    navi.requestURL = "http://127.0.0.1/r";
    navi.driveNaviInfo = std::make_shared<DriveNavigationInfo>();
    auto n = roundTrip(
        navi, {"FavouriteNavi.name", "FavouriteNavi.requestURL", "FavouriteNavi.driveNaviInfo"});
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->driveNaviInfo);
    EXPECT_EQ(n->extra, nullptr);
    navi.extra = std::make_shared<ZVNavigationExtra>();
    navi.extra->startName = "家";
    auto via = std::make_shared<ZVNaviViaInfo>();
    via->name = "途经";
    navi.extra->vias.push_back(via);
    n = roundTrip(navi, {"FavouriteNavi.extra"});
    ASSERT_TRUE(n && n->extra);
    EXPECT_EQ(n->extra->startName, "家");
    ASSERT_EQ(n->extra->vias.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<ZVNaviViaInfo>(n->extra->vias[0])->name, "途经");

    ZVFavouriteTravelBook book;
    book.name = "游记";
    book.detail = "d";
    book.tinyURL = "t";
    auto b = roundTrip(book, {"FavouriteTravelBook.name", "FavouriteTravelBook.detail",
                              "FavouriteTravelBook.tinyURL"});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->detail, "d");
}

TEST(FavouritePayloads, RecordsAnswerFromTheirPayload) {
    ZVFavouriteMyPlace place;
    place.setPlaceType(7);
    place.setAddress("西单");
    place.setLongitude(3);
    auto record = place.favourite();
    EXPECT_EQ(record->type, ZVFavourite::kHomeOrCompany);
    EXPECT_TRUE(favourite::isCompany(*record));
    EXPECT_FALSE(favourite::isHome(*record));
    EXPECT_EQ(favourite::placeType(*record), 7);
    EXPECT_EQ(favourite::address(*record), "西单");
    EXPECT_EQ(favourite::coordinate(*record)->x(), 3);

    ZVFavouriteMarker marker;
    marker.caption = "这里";
    EXPECT_EQ(favourite::address(*marker.favourite()), "这里");
    EXPECT_EQ(favourite::status("removed"), 5);
    EXPECT_EQ(favourite::status("versionUpdated"), 1);
    EXPECT_EQ(favourite::status(""), 6);
}

// The setters write the kept payload of the three kinds that have an address and a position,
// leave the archived data as it was, and leave other payloads alone.
TEST(FavouritePayloads, AddressAndCoordinateWriteTheKeptPayload) {
    ZVFavouritePoi poi;
    poi.address = "旧址";
    ZVFavouriteMarker marker;
    marker.caption = "这里";
    ZVFavouriteMyPlace home;
    home.setAddress("家");
    for (const auto& record : {poi.favourite(), marker.favourite(), home.favourite()}) {
        ASSERT_TRUE(record);
        const std::string data = record->data;
        favourite::setAddress(*record, "新址");
        const Coord c(12, 34);
        favourite::setCoordinate(*record, &c);
        favourite::setCoordinate(*record, nullptr);
        EXPECT_EQ(favourite::address(*record), "新址") << record->type;
        ASSERT_TRUE(favourite::coordinate(*record)) << record->type;
        EXPECT_EQ(favourite::coordinate(*record)->x(), 12) << record->type;
        EXPECT_EQ(favourite::coordinate(*record)->y(), 34) << record->type;
        EXPECT_EQ(record->data, data) << record->type;
    }
    ZVFavourite empty;  // no payload
    favourite::setAddress(empty, "x");
    const Coord c(1, 2);
    favourite::setCoordinate(empty, &c);
    EXPECT_EQ(favourite::address(empty), "");
    EXPECT_FALSE(favourite::coordinate(empty));
}

TEST(FavouritePayloads, ARecordArchivesWholeAndDecodesItsPayloadAnew) {
    ZVFavouritePoi poi;
    poi.dataId = "p";
    poi.caption = "鼓楼";
    poi.address = "地安门外";
    auto record = poi.favourite();
    record->cloudId = "";
    record->rId = "r";
    record->version = "v2";
    record->createTime = "1370044800000";
    record->flag = ZVFavourite::kChanged;
    record->status = 5;
    const std::string data = favourite::archive(*record);
    for (const char* key :
         {"Favor.dataId", "Favor.cloudId", "Favor.rId", "Favor.version", "Favor.createTime",
          "Favor.name", "Favor.type", "Favor.flag", "Favor.status", "Favor.data"})
        EXPECT_NE(data.find(std::string("\"") + key + "\""), std::string::npos) << key;
    auto copy = favourite::unarchive(data);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->cloudId, std::optional<std::string>(""));
    EXPECT_EQ(copy->createTime, "1370044800000");
    EXPECT_EQ(copy->flag, ZVFavourite::kChanged);
    EXPECT_EQ(copy->status, 5);
    EXPECT_EQ(copy->data, record->data);
    EXPECT_EQ(favourite::address(*copy), "地安门外");
    EXPECT_EQ(favourite::unarchive("not an archive"), nullptr);
}

// A favourite another build saved, its payload holding keys this build does not know: an edit
// here (a new address and point, a new name) writes the payload back with those keys as they
// were, and a field this build cleared stays cleared.
TEST(FavouritePayloads, AnEditKeepsTheKeysALaterBuildAdded) {
    const std::string later = R"("Later.rating":4.5,"Later.tags":{"停车":[1,"免费"]})";
    const struct {
        int32_t type;
        const char* payload;
    } rows[] = {
        {ZVFavourite::kPlace, R"({"$class":"ZVFavouritePoi","FavorPoi.caption":"鼓楼",)"
                              R"("FavorPoi.address":"旧址","FavorPoi.telephone":"010",)"},
        {ZVFavourite::kMarker, R"({"$class":"ZVFavouriteMarker","FavorMarker.caption":"旧址",)"},
        {ZVFavourite::kHomeOrCompany,
         R"({"$class":"ZVFavouriteMyPlace","FavorMyPlace.address":"旧址",)"},
    };
    for (const auto& row : rows) {
        ZVFavourite f;
        f.type = decltype(f.type)(row.type);
        f.data = std::string(row.payload) + later + "}";
        favourite::setAddress(f, "新址");
        const Coord point(12946000, 4838000);
        favourite::setCoordinate(f, &point);
        auto payload = favourite::origin(f);
        ASSERT_TRUE(payload) << row.type;
        if (auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(payload)) poi->telephone.clear();
        f.data = ns::KeyedArchiver::archivedData(*payload);

        const auto written = ns::json::parse(f.data);
        ASSERT_TRUE(written) << f.data;
        EXPECT_EQ((*written)["Later.rating"].asDouble(), 4.5) << f.data;
        EXPECT_EQ((*written)["Later.tags"]["停车"][1].asString(), "免费") << f.data;
        EXPECT_FALSE(written->isMember("FavorPoi.telephone")) << f.data;
        ZVFavourite back;
        back.type = f.type;
        back.data = f.data;
        EXPECT_EQ(favourite::address(back), "新址") << f.data;
        EXPECT_EQ(favourite::coordinate(back)->x(), 12946000) << f.data;
    }

    // A saved route renamed here: its payload is written back whole as well.
    ZVFavourite route;
    route.type = ZVFavourite::kDriveRoute;
    route.data = R"({"$class":"ZVFavouriteNavi","FavouriteNavi.name":"上班",)" + later + "}";
    auto navi = std::dynamic_pointer_cast<ZVFavouriteNavi>(favourite::origin(route));
    ASSERT_TRUE(navi);
    navi->name = "回家";
    const auto written = ns::json::parse(ns::KeyedArchiver::archivedData(*navi));
    ASSERT_TRUE(written);
    EXPECT_EQ((*written)["FavouriteNavi.name"].asString(), "回家");
    EXPECT_EQ((*written)["Later.rating"].asDouble(), 4.5);
}

}  // namespace
