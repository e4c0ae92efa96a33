// The synchronisation requests on their own: bodies the upload sends, what answers do to the
// records, what the download reads, and the addresses with their cursors and signatures.
#include <gtest/gtest.h>

#include <functional>

#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "platform/ns/Digest.h"
#include "platform/ns/Json.h"
#include "tests/app/Account/AccountFixture.h"

namespace {

using namespace account_test;

Json::Value parse(const std::string& text) {
    auto v = ns::json::parse(text);
    EXPECT_TRUE(v) << text;
    return v.value_or(Json::Value());
}

std::shared_ptr<ZVFavourite> myPlace(int placeType) {
    ZVFavouriteMyPlace p;
    p.setDataId(placeType ? "company" : "home");
    p.setAddress("长安街1号");
    p.setCaption(placeType ? "我的公司" : "我的家");
    p.setLongitude(12950000.25);
    p.setLatitude(4830000.5);
    p.setPlaceType(placeType);
    return p.favourite();
}

std::shared_ptr<ZVFavourite> route(const std::string& time) {
    auto info = std::make_shared<DriveNavigationInfo>();
    info->time = time;
    info->start = "家";
    info->end = "公司";
    info->waypoints = {DriveWayPoints::waypointsWithCaption("a", Coord::coordWithX(1, 2)),
                       DriveWayPoints::waypointsWithCaption("b", Coord::coordWithX(3, 4))};
    info->route = std::make_shared<DriveNavigationRoute>();
    auto segment = std::make_shared<DriveNavigationSegment>();
    segment->index = 7;
    info->route->segments = {segment};
    auto f = ZVFavouriteOf(info, "上班", "http://route.example");
    auto navi = std::dynamic_pointer_cast<ZVFavouriteNavi>(favourite::origin(*f));
    navi->fromURL.clear();
    f->data = ns::KeyedArchiver::archivedData(*navi);
    f->originDecoded = false;
    return f;
}

class SyncRequests : public AccountTest {
  protected:
    void SetUp() override {
        AccountTest::SetUp();
        store_ = openStore();
        logIn();
    }
    std::unique_ptr<ZVFavouritesManager> store_;
};

TEST_F(SyncRequests, UploadBodiesCarryEachKindInItsWireForm) {
    auto upload = ZVBaseJsonRequestModel::make<ZVFavorSynUploadRequestModel>();
    auto gone = myPlace(0);
    gone->cloudId = "c-gone";
    auto neverSent = myPlace(1);
    upload->uploadingDeletes = {gone, neverSent};
    upload->generatePostParameters();
    EXPECT_EQ(upload->generatePostBody(), R"({"delBookmarks":["c-gone"]})");
    upload->uploadingDeletes = {neverSent};
    upload->generatePostParameters();
    EXPECT_EQ(upload->generatePostBody(), "{}");

    const auto home = ZVFavorSynUploadRequestModel::dictionaryWithFavourite(*myPlace(0));
    EXPECT_EQ(home["data"]["caption"].asString(), "长安街1号");
    EXPECT_EQ(home["data"]["x"].asString(), "12950000.250000");
    EXPECT_EQ(home["data"]["type"].asString(), "MY_HOME");
    EXPECT_EQ(ZVFavorSynUploadRequestModel::dictionaryWithFavourite(*myPlace(1))["data"]["type"]
                  .asString(),
              "MY_WORK");

    const std::pair<const char*, int> times[] = {{"25分钟", 25}, {"25", 0}};
    for (const auto& [time, minutes] : times) {
        auto f = route(time);
        const auto item = ZVFavorSynUploadRequestModel::dictionaryWithFavourite(*f);
        const auto& path = item["data"]["detail"]["paths"][0];
        EXPECT_EQ(path["time"].asInt(), minutes) << time;
        EXPECT_EQ(path["time_ms"].asInt64(), int64_t(minutes) * 60000) << time;
        EXPECT_EQ(path["wayPoints"][1]["id"].asInt(), 2);
        const auto& segment = path["routes"][0]["segments"][0];
        EXPECT_EQ(segment["id"].asString(), "7");
        EXPECT_EQ(segment["feature"]["id"].asInt(), 7);
        EXPECT_NE(item["data"]["fromUrl"].asString().find("#c="), std::string::npos);
        auto stored = ns::KeyedUnarchiver::unarchive<ZVFavouriteNavi>(f->data);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->fromURL.empty()) << "the link is made for the body only";
    }
}

TEST_F(SyncRequests, UploadAnswersChangeOnlyTheRecordsTheServerTook) {
    ZVFavouriteMarker m;
    m.dataId = "m-old";
    m.caption = "标记";
    auto marker = m.favourite();
    marker->flag = ZVFavourite::kAdded;
    auto poi = ZVFavouritePoi{}.favourite();
    poi->dataId = "p1";
    poi->caption = "故宫";
    poi->cloudId = "c-poi";
    poi->flag = ZVFavourite::kChanged;
    auto refused = ZVFavouritePoi{}.favourite();
    refused->dataId = "p2";
    refused->caption = "景山";
    refused->flag = ZVFavourite::kAdded;
    auto line = route("30分钟");
    line->cloudId = "c-line";
    line->flag = ZVFavourite::kChanged;

    auto upload = ZVBaseJsonRequestModel::make<ZVFavorSynUploadRequestModel>();
    upload->uploadingMarkers = {marker};
    upload->uploadingPois = {poi, refused};
    upload->uploadingNavis = {line};
    upload->setJson(parse(R"({"ret":0,"response":{"from":42,
        "markers":[{"status":"versionUpdated","id":"c1","version":3}],
        "pois":[{"status":"removed","id":"c-poi"},{"status":"error"}],
        "navs":[{"status":"detailUpdated","id":"c-line","data":{"detail":{"routeId":"R5",
            "paths":[{"time":0,"time_ms":1800000}]}}}]}})"));
    upload->parserJSONData();
    EXPECT_EQ(marker->cloudId.value_or(""), "c1");
    EXPECT_EQ(marker->dataId, "c1");
    EXPECT_EQ(marker->version, "3");
    EXPECT_EQ(marker->flag, ZVFavourite::kSynchronised);
    EXPECT_EQ(marker->status, 1);
    EXPECT_EQ(poi->status, 5);
    EXPECT_EQ(upload->removedCloudIds, std::vector<std::string>{"c-poi"});
    EXPECT_EQ(refused->status, 6);
    EXPECT_EQ(refused->flag, ZVFavourite::kAdded) << "an item not taken stays pending";
    EXPECT_EQ(line->caption, "上班") << "an answer without a name keeps the row's name";
    auto navi = ns::KeyedUnarchiver::unarchive<ZVFavouriteNavi>(line->data);
    ASSERT_TRUE(navi && navi->driveNaviInfo);
    EXPECT_EQ(navi->driveNaviInfo->time, "30");
    EXPECT_EQ(line->dataId, "R5");
    EXPECT_EQ(upload->from, "42");
    EXPECT_EQ(upload->uploadedFavors().size(), 4u);
    EXPECT_EQ(upload->uploadedAddresses(), 3u);
    EXPECT_EQ(upload->uploadedLines(), 1u);
}

TEST_F(SyncRequests, DownloadReadsEachListAndKeepsItsCursorForTheWriteBack) {
    auto known = ZVFavouritePoi{}.favourite();
    known->dataId = "known";
    known->caption = "北海";
    known->cloudId = "c-known";
    ASSERT_TRUE(store_->addFavourite(*known, false));
    auto download = ZVBaseJsonRequestModel::make<ZVFavorSynDownloadRequestModel>(store_.get());
    download->setJson(parse(R"({"ret":0,"response":{"from":77,
        "pois":[{"status":"summaryUpdated","id":"c-known","name":"北海公园"}],
        "rectifyPois":[{"status":"detailUpdated","id":"c-new","data":{"caption":"新","dataid":"d"}}],
        "markers":[{"status":"detailUpdated","id":"c-m","data":{"caption":"标"}},
                   {"status":"versionUpdated","id":"c-unknown"}],
        "navs":[{"status":"detailUpdated","id":"c-r","name":"路","data":{"detail":{
            "routeId":"  R7  ","request":{"tactic":1}}}}],
        "delBookmarks":["c-x",null]}})"));
    download->parserJSONData();
    ASSERT_EQ(download->poiFavors.size(), 2u);
    EXPECT_EQ(download->poiFavors[0]->caption, "北海公园");
    EXPECT_EQ(download->poiFavors[1]->dataId, "d");
    ASSERT_EQ(download->markerFavors.size(), 1u) << "versionUpdated for an unknown id is skipped";
    EXPECT_EQ(download->markerFavors[0]->dataId, "c-m");
    ASSERT_EQ(download->naviFavors.size(), 1u);
    EXPECT_EQ(download->naviFavors[0]->dataId, "R7");
    auto navi =
        std::dynamic_pointer_cast<ZVFavouriteNavi>(favourite::origin(*download->naviFavors[0]));
    ASSERT_TRUE(navi && navi->driveNaviInfo);
    EXPECT_EQ(navi->driveNaviInfo->tactic, 4);
    EXPECT_TRUE(navi->driveNaviInfo->isSavedInServer);
    EXPECT_EQ(download->deleteFavors, std::vector<std::string>{"c-x"});
    EXPECT_EQ(download->receivedFrom(), "77");
    EXPECT_EQ(favourite_sync::storedCursor(), "") << "stored only by the write-back";
    ASSERT_TRUE(favourite_sync::writeDownload(*store_, *download));
    EXPECT_EQ(favourite_sync::storedCursor(), "77");
    EXPECT_EQ(store_->favouriteWithCloudId("c-known")->caption, "北海公园");
}

// Changes without a cursor store the cursor 0; an unreadable cursor, or a reply with nothing in
// it, leaves the stored one.
TEST_F(SyncRequests, DownloadWithoutACursorStoresZero) {
    const auto storeCursor = [](const char* c) {
        ns::UserDefaults::standard().setString(
            favourite_sync::accountKey(favourite_sync::kCursorSuffix), c);
    };
    storeCursor("55");
    auto empty = ZVBaseJsonRequestModel::make<ZVFavorSynDownloadRequestModel>(store_.get());
    empty->setJson(parse(R"({"ret":0,"response":{"pois":[]}})"));
    empty->parserJSONData();
    ASSERT_TRUE(favourite_sync::writeDownload(*store_, *empty));
    EXPECT_EQ(favourite_sync::storedCursor(), "55");
    const std::pair<const char*, const char*> cases[] = {
        {"", "0"}, {R"("from":null,)", "0"}, {R"("from":"x",)", "55"}, {R"("from":-3,)", "55"}};
    for (const auto& [from, stored] : cases) {
        storeCursor("55");
        auto download = ZVBaseJsonRequestModel::make<ZVFavorSynDownloadRequestModel>(store_.get());
        download->setJson(parse(std::string(R"({"ret":0,"response":{)") + from +
                                R"("delBookmarks":["c-gone"]}})"));
        download->parserJSONData();
        ASSERT_TRUE(favourite_sync::writeDownload(*store_, *download)) << from;
        EXPECT_EQ(favourite_sync::storedCursor(), stored) << from;
    }
}

// A number no int holds makes a reply malformed on every path of the user centre, and an
// out-of-range cursor or version in a good reply reads as missing.
TEST_F(SyncRequests, NumbersOutOfRangeAreMalformedRepliesOnEveryPath) {
    using Reply = tools::FakeApi::Reply;
    using Make = std::function<std::shared_ptr<ZVBaseJsonRequestModel>()>;
    const std::pair<const char*, Make> paths[] = {
        {"/usercenter/secure/login",
         [] { return ZVBaseJsonRequestModel::make<ZVLoginRequestModel>(kPhone, "d"); }},
        {"/usercenter/secure/reg_request",
         [] { return ZVBaseJsonRequestModel::make<ZVEnrollRequestModel>("13900000000", "d"); }},
        {"/usercenter/bmsync/download",
         [&] {
             return ZVBaseJsonRequestModel::make<ZVFavorSynDownloadRequestModel>(store_.get());
         }},
        {"/usercenter/bmsync/checkupdate",
         [] { return ZVBaseJsonRequestModel::make<ZVFavorSynCheckUpdateRequestModel>(); }},
        {"/usercenter/bmsync/upload",
         [] { return ZVBaseJsonRequestModel::make<ZVFavorSynUploadRequestModel>(); }},
    };
    const char* rets[] = {"4294967296",      "1e10",      "1e19", "-1e300", "18446744073709551616",
                          "\"99999999999\"", "2147483648"};
    for (const auto& [path, make] : paths) {
        for (const char* ret : rets) {
            const std::string body = std::string(R"({"ret":)") + ret + R"(,"response":{}})";
            api_.unscript(path);
            api_.script(path, Reply{200, body});
            auto model = make();
            model->load();
            ASSERT_TRUE(waitFor([&] { return !model->isLoading(); })) << path << body;
            EXPECT_EQ(model->errCode(), ZVBaseJsonRequestModel::kNoResultCode) << path << body;
        }
        api_.unscript(path);
    }

    auto marker = ZVFavouriteMarker{}.favourite();
    marker->dataId = "m";
    marker->caption = "标记";
    marker->flag = ZVFavourite::kAdded;
    api_.script("/usercenter/bmsync/upload",
                Reply{200, R"({"ret":0,"response":{"from":1e19,"markers":[{"status":)"
                           R"("versionUpdated","id":"c1","version":18446744073709551615,)"
                           R"("createTime":-1e300}]}})"});
    auto upload = ZVBaseJsonRequestModel::make<ZVFavorSynUploadRequestModel>();
    upload->uploadingMarkers = {marker};
    upload->load();
    ASSERT_TRUE(waitFor([&] { return upload->parseFinish.load(); }));
    EXPECT_EQ(upload->errCode(), 0);
    EXPECT_EQ(upload->from, "0");
    EXPECT_EQ(marker->version, "0");
    EXPECT_EQ(marker->cloudId.value_or(""), "c1");
}

TEST_F(SyncRequests, AddressesAreSignedWithTheCursorAndEscaped) {
    const auto account = *ZVAccountCenter::sharedInstance().account();
    auto first = ZVBaseJsonRequestModel::make<ZVFavorSynDownloadRequestModel>(store_.get());
    EXPECT_EQ(first->URL().find("&from="), std::string::npos);
    const auto at = first->URL().find("now=") + 4;
    const std::string now = first->URL().substr(at, first->URL().find('&', at) - at);
    EXPECT_NE(
        first->URL().find("code=" + ns::digest::md5Hex(account.token + now + "0" + account.key)),
        std::string::npos);
    EXPECT_NE(first->URL().find("token=" + ZVBaseJsonRequestModel::urlEncode(account.token)),
              std::string::npos);
    ns::UserDefaults::standard().setString(account.ID + "_synchronize.download.from", "");
    auto check = ZVBaseJsonRequestModel::make<ZVFavorSynCheckUpdateRequestModel>();
    EXPECT_NE(check->URL().find("&from=0&bmtype=poi,rectify,marker,myplace,nav"),
              std::string::npos);
    const std::pair<const char*, bool> answers[] = {
        {R"({"ret":0,"response":1})", true},
        {R"({"ret":0,"response":true})", true},
        {R"({"ret":0,"response":0})", false},
        {R"({"ret":0,"response":false})", false},
        {R"({"ret":0})", false},
        {R"({"ret":3,"response":true})", false},
    };
    for (const auto& [text, available] : answers) {
        check->setJson(parse(text));
        check->parserJSONData();
        EXPECT_EQ(check->available, available) << text;
    }
}

}  // namespace
