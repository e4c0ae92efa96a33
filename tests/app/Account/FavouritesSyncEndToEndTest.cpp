// Logging in and synchronising favourites against the loopback user centre: what the server
// sees, what the rows become, a second device, cancels, cut replies and hostile replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesSyncRequests.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Digest.h"
#include "platform/ns/HeldFile.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/TestActions.h"
#include "tests/app/Account/AccountFixture.h"

namespace {

using namespace account_test;
using Reply = tools::FakeApi::Reply;

constexpr const char* kUpload = "/usercenter/bmsync/upload";
constexpr const char* kDownload = "/usercenter/bmsync/download";
constexpr int64_t kServerTime = 1700000000000;

std::shared_ptr<ZVFavourite> place(const std::string& id, const std::string& caption) {
    ZVFavouritePoi poi;
    poi.dataId = id;
    poi.caption = caption;
    poi.address = caption + "路1号";
    poi.longitude = 12950000;
    poi.latitude = 4830000;
    return poi.favourite();
}

Json::Value routeData(const std::string& routeId) {
    Json::Value data;
    data["request"] = "http://route.example/plan";
    data["fromUrl"] = "http://map.example/#route";
    data["detail"]["routeId"] = routeId;
    data["detail"]["start"]["caption"] = "家";
    data["detail"]["end"]["caption"] = "公司";
    data["detail"]["paths"][0]["distance"] = 12000;
    data["detail"]["paths"][0]["time"] = 25;
    return data;
}

Json::Value poiData(const std::string& caption) {
    Json::Value data;
    data["dataid"] = "d-" + caption;
    data["caption"] = caption;
    data["address"] = "地址";
    data["x"] = "12950000.000000";
    data["y"] = "4830000.000000";
    return data;
}

struct RowState {
    std::string caption;
    std::string cloudId;
    int flag;
    bool operator<(const RowState& o) const {
        return std::tie(caption, cloudId, flag) < std::tie(o.caption, o.cloudId, o.flag);
    }
    bool operator==(const RowState& o) const {
        return caption == o.caption && cloudId == o.cloudId && flag == o.flag;
    }
};

std::vector<RowState> rowsOf(ZVFavouritesManager& m) {
    std::vector<RowState> out;
    for (const auto& f : m.favourites())
        out.push_back({f->caption, f->cloudId.value_or(""), f->flag});
    std::sort(out.begin(), out.end());
    return out;
}

class FavouritesSyncEndToEnd : public AccountTest {
  protected:
    void SetUp() override {
        AccountTest::SetUp();
        store_ = openStore();
        host_ = std::make_shared<SyncHost>();
        sync_ = std::make_shared<ZVFavouritesSync>(host_, store_.get());
    }
    void TearDown() override {
        sync_.reset();
        dispatch::test::waitIdle();
        AccountTest::TearDown();
    }
    // Presses the sync button and waits until the run, its writing included, has ended.
    void sync(ZVFavouritesSync* s = nullptr) {
        s = s ? s : sync_.get();
        s->synchronizeFavourites();
        // A long bound: a guard against hangs, slow under the sanitizers with 10,000 rows.
        ASSERT_TRUE(waitFor([&] { return !s->isRunning(); }, 120));
        ASSERT_TRUE(dispatch::test::waitIdle(120));
        runFor(1);
    }
    std::shared_ptr<ZVFavourite> routeRow() {
        for (const auto& f : store_->lineFavourites()) return f;
        return nullptr;
    }
    // Logged in with the server holding one saved route; the first sync brings it down.
    void loggedInWithRoute() {
        centre_.seedFavourite(kPhone, "navs", "上班路线", routeData("R1"));
        logIn();
        sync();
        ASSERT_TRUE(routeRow()) << seenPaths();
    }
    // The update check finds changes, so a sync with nothing pending downloads.
    void serverHasChanges() {
        api_.script("/usercenter/bmsync/checkupdate", Reply{200, R"({"ret":0,"response":true})"});
    }
    std::string seenPaths() const {
        std::string out;
        for (const auto& s : api_.seen())
            out += s.target + " -> " + std::to_string(s.status) + "\n";
        out += centre_.lastReply(kDownload) + "\n" + toast();
        return out;
    }

    std::unique_ptr<ZVFavouritesManager> store_;
    std::shared_ptr<SyncHost> host_;
    std::shared_ptr<ZVFavouritesSync> sync_;
};

// A centre that cannot keep the login (its file cannot be written) answers a failed request, and
// the screen says so: the network was fine.
TEST_F(FavouritesSyncEndToEnd, LoginScreenSendsTheDigestAndAnswersEachRefusal) {
    struct Case {
        const char* account;
        const char* password;
        const char* toast;
        bool accountKept, passwordKept, loggedIn;
        bool unkept = false;  // the centre's file cannot be written
    };
    const Case cases[] = {
        {"13899999999", "secret", "这个账号还没有注册过呦", false, false, false},
        {kPhone, "wrong1", "账号或密码出错啦", true, false, false},
        {"  ", "secret", "还没输入账号呦", true, true, false},
        {kPhone, " \t", "还没输入密码呦", true, true, false},
        {kPhone, "secret", "请求失败，请再试一次吧", true, true, false, true},
        {kPhone, " secret ", "", true, true, true},
    };
    bool unused = false;
    std::string why;
    const std::string kept = ns::paths::documents() + "/centre.json";
    const auto file = ns::files::HeldFile::hold(kept, &why, &unused);
    ASSERT_TRUE(file) << why;
    centre_.keepIn(*file);
    for (const auto& c : cases) {
        ZVAccountCenter::sharedInstance().logout();
        ZVToastView::hideToast();
        api_.clearSeen();
        // A folder where the file is replaced: no save can go through.
        ns::files::removeAll(kept);
        if (c.unkept) {
            ASSERT_TRUE(ns::files::makeDirectories(kept + "/in-the-way"));
        }
        auto login = open<ZVLoginViewController>("Zuvo://login");
        ASSERT_TRUE(login);
        login->accountField().setText(c.account);
        login->passwordField().setText(c.password);
        login->login();
        ASSERT_TRUE(waitFor([&] {
            return !toast().empty() || ZVAccountCenter::sharedInstance().isLogin();
        })) << c.account
            << "/" << c.password;
        EXPECT_EQ(ZVAccountCenter::sharedInstance().isLogin(), c.loggedIn);
        if (c.loggedIn) {
            runFor(1);
            EXPECT_NE(top(), login.get()) << "popped after the login";
            continue;
        }
        EXPECT_EQ(toast(), c.toast) << c.account << "/" << c.password;
        EXPECT_EQ(login->accountField().text().empty(), !c.accountKept) << c.account;
        EXPECT_EQ(login->passwordField().text().empty(), !c.passwordKept) << c.password;
        ui::Navigator::shared().rootViewController()->popViewController(false);
    }
    const auto seen = api_.seen("/usercenter/secure/login");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].param("passwd"), ns::digest::md5Hex("secret"));
    EXPECT_EQ(seen[0].param("uid"), kPhone);
    EXPECT_EQ(seen[0].headers.at("Content-Type").rfind("application/x-www-form-urlencoded", 0), 0u);
    EXPECT_FALSE(ns::UserDefaults::standard().string("account.token").empty());
    EXPECT_NE(ns::files::readAll(kept).value_or("").find("\"tokens\":[\"t+"), std::string::npos);
}

TEST_F(FavouritesSyncEndToEnd, TwoPlacesAndARenamedRouteGoUpSignedAndComeBackSynchronised) {
    loggedInWithRoute();
    const auto account = *ZVAccountCenter::sharedInstance().account();
    const std::string cursorKey = account.ID + "_synchronize.download.from";
    EXPECT_EQ(ns::UserDefaults::standard().string(cursorKey), std::to_string(kServerTime));

    ASSERT_TRUE(store_->addFavourite(*place("p1", "天坛")));
    ASSERT_TRUE(store_->addFavourite(*place("p2", "颐和园")));
    auto route = routeRow();
    route->caption = "上班的路";
    ASSERT_TRUE(store_->updateFavourite(*route));
    api_.clearSeen();
    sync();

    const auto uploads = api_.seen(kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    const auto& up = uploads[0];
    EXPECT_EQ(up.param("code"), ns::digest::md5Hex(account.token + up.param("now") + account.key));
    EXPECT_EQ(up.param("token"), account.token) << "the token's +/=& survive the query";
    EXPECT_EQ(up.headers.at("Content-Type").rfind("application/json", 0), 0u);
    const auto body = ns::json::parse(up.body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["pois"].size(), 2u);
    EXPECT_EQ((*body)["navs"].size(), 1u);
    EXPECT_EQ((*body)["navs"][0]["name"].asString(), "上班的路");

    const auto downloads = api_.seen(kDownload);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].param("from"), std::to_string(kServerTime));
    for (const auto& f : store_->favourites()) {
        EXPECT_EQ(f->flag, ZVFavourite::kSynchronised) << f->caption;
        EXPECT_TRUE(f->cloudId && !f->cloudId->empty()) << f->caption;
    }
    EXPECT_EQ(ns::UserDefaults::standard().string(cursorKey), std::to_string(kServerTime));
    EXPECT_EQ(sync_->progressHistory(), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.85f, 0.9f, 1}));
    ASSERT_TRUE(sync_->popView());
    EXPECT_EQ(sync_->popView()->first(), "同步完成，本次同步了");
    EXPECT_EQ(sync_->popView()->second(), "2个地点,1条线路");
    EXPECT_EQ(centre_.favourites(kPhone).size(), 3u);
    EXPECT_EQ(centre_.rejected(), 0);
}

TEST_F(FavouritesSyncEndToEnd, ASecondDeviceOfTheAccountGetsTheSameFavourites) {
    loggedInWithRoute();
    ASSERT_TRUE(store_->addFavourite(*place("p1", "天坛")));
    sync();
    const auto first = rowsOf(*store_);
    ASSERT_EQ(first.size(), 2u);
    {
        platform::test::Sandbox secondDevice;
        ns::paths::ensureSandbox();
        ASSERT_TRUE(api_.writeOverrideFile(ns::paths::documents()));
        auto store = openStore();
        auto host = std::make_shared<SyncHost>();
        auto other = std::make_shared<ZVFavouritesSync>(host, store.get());
        EXPECT_TRUE(store->favourites().empty());
        logIn();
        sync(other.get());
        EXPECT_EQ(rowsOf(*store), first);
        EXPECT_EQ(other->popView()->second(), "1个地点,1条线路");
        other.reset();
        dispatch::test::waitIdle();
    }
}

TEST_F(FavouritesSyncEndToEnd, CancelledDownloadRestoresTheCursorAndACutReplyChangesNoRow) {
    loggedInWithRoute();
    const std::string cursor = favourite_sync::storedCursor();
    centre_.setNow(kServerTime + 5);
    centre_.seedFavourite(kPhone, "pois", "北海", poiData("北海"));
    const auto before = rowsOf(*store_);

    // The download waits on the server until the user has cancelled.
    api_.script(kDownload, Reply{200,
                                 R"({"ret":0,"response":{"from":1800000000000,)"
                                 R"("pois":[{"status":"detailUpdated","id":"cz",)"
                                 R"("data":{"caption":"景山"}}]}})",
                                 "application/json", true});
    sync_->synchronizeFavourites();
    ASSERT_TRUE(waitFor([&] { return api_.holding() == 1; }));
    sync_->cancelProgress();
    api_.release();
    ASSERT_TRUE(waitFor([&] { return !sync_->isRunning(); }));
    dispatch::test::waitIdle();
    EXPECT_EQ(favourite_sync::storedCursor(), cursor);
    EXPECT_EQ(rowsOf(*store_), before);
    api_.unscript(kDownload);

    // The real reply, cut after its first bytes: a failure toast and the same rows.
    centre_.cutNext(kDownload, 60);
    sync();
    EXPECT_EQ(toast(), "网络不给力哦");
    EXPECT_EQ(favourite_sync::storedCursor(), cursor);
    EXPECT_EQ(rowsOf(*store_), before);
    sync();
    EXPECT_EQ(rowsOf(*store_).size(), before.size() + 1);
}

// Each of 20 cuts of the upload reply and then of the download reply ends, after one more
// sync, where the uncut run ends: no duplicates, no pending rows, the same cloud ids.
TEST_F(FavouritesSyncEndToEnd, CutRepliesAtTwentyOffsetsConvergeOnTheNextSync) {
    auto scenario = [&](int k, int64_t uploadCut, int64_t downloadCut) {
        const std::string phone = "1391234" + std::to_string(1000 + k);
        centre_.addAccount(phone, kPassword);
        centre_.seedFavourite(phone, "navs", "回家", routeData("R" + std::to_string(k)));
        centre_.seedFavourite(phone, "pois", "北海", poiData("北海"));
        auto model =
            ZVBaseJsonRequestModel::make<ZVLoginRequestModel>(phone, ZVUserCenterDigest(kPassword));
        model->load();
        EXPECT_TRUE(waitFor([&] { return !model->isLoading(); }));
        ns::NotificationCenter::defaultCenter().post(kNotifyUserLogin);
        store_->addFavourite(*place("a" + std::to_string(k), "天坛"));
        store_->addFavourite(*place("b" + std::to_string(k), "颐和园"));
        if (uploadCut >= 0) centre_.cutNext(kUpload, uploadCut);
        if (downloadCut >= 0) centre_.cutNext(kDownload, downloadCut);
        sync();
        sync();
        std::vector<std::pair<std::string, std::string>> server;
        for (const auto& item : centre_.favourites(phone))
            server.emplace_back(item.name, item.cloudId);
        std::sort(server.begin(), server.end());
        std::vector<std::pair<std::string, std::string>> local;
        for (const auto& f : store_->favourites()) {
            EXPECT_EQ(f->flag, ZVFavourite::kSynchronised) << k << " " << f->caption;
            local.emplace_back(f->caption, f->cloudId.value_or(""));
        }
        std::sort(local.begin(), local.end());
        EXPECT_EQ(local, server) << "cut " << k;
        return server.size();
    };
    const size_t whole = scenario(0, -1, -1);
    EXPECT_EQ(whole, 4u);
    const size_t uploadLength = centre_.lastReply(kUpload).size();
    const size_t downloadLength = centre_.lastReply(kDownload).size();
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(scenario(k + 1, int64_t(uploadLength * k / 20), -1), whole) << "upload " << k;
        EXPECT_EQ(scenario(k + 21, -1, int64_t(downloadLength * k / 20)), whole)
            << "download " << k;
    }
}

TEST_F(FavouritesSyncEndToEnd, RefusedAndMissingAnswersLeaveRowsPending) {
    loggedInWithRoute();
    ASSERT_TRUE(store_->addFavourite(*place("p1", "天坛")));
    ASSERT_TRUE(store_->addFavourite(*place("p2", "颐和园")));
    ASSERT_TRUE(store_->addFavourite(*place("p3", "景山")));
    // Three places sent; the first is taken, the second refused, the third not answered.
    api_.script(kUpload, Reply{200, R"({"ret":0,"response":{"from":1700000000000,"pois":[)"
                                    R"({"status":"versionUpdated","id":"c100","version":2},)"
                                    R"({"status":"error","id":"c101"}]}})"});
    sync();
    std::map<std::string, int> flags;
    for (const auto& f : store_->addressFavourites()) flags[f->caption] = f->flag;
    const auto pending = store_->updatingPoiFavourites();
    EXPECT_EQ(pending.size(), 2u) << "only the row the server took is synchronised";
    EXPECT_EQ(flags.size(), 3u);
    int synced = 0;
    for (const auto& [caption, flag] : flags) synced += flag == ZVFavourite::kSynchronised;
    EXPECT_EQ(synced, 1);

    // "ret" other than 0 writes nothing.
    api_.unscript(kUpload);
    api_.script(kUpload, Reply{200, R"({"ret":7,"response":{}})"});
    sync();
    EXPECT_EQ(toast(), "sorry，请求失败，请稍后重试");
    EXPECT_EQ(store_->updatingPoiFavourites().size(), 2u);
}

// Rows another build saved with payloads this build cannot read (a kind it does not know, none
// at all) are not sent, so neither the server's copy nor the row becomes a place at 0,0 without
// an address; each is named in a line and left as it was. The rest go up as always.
TEST_F(FavouritesSyncEndToEnd, RowsWhosePayloadDoesNotReadStayAsTheyWere) {
    loggedInWithRoute();
    ASSERT_TRUE(store_->addFavourite(*place("p1", "天坛")));
    auto later = place("p2", "颐和园");
    later->data = R"({"$class":"ZVFavouritePoiV9","FavorPoi.address":"新建宫门路19号"})";
    ASSERT_TRUE(store_->addFavourite(*later));
    auto empty = place("p3", "景山");
    empty->data.clear();
    ASSERT_TRUE(store_->addFavourite(*empty));
    api_.clearSeen();
    ns::test::LogCapture log;
    sync();

    const auto uploads = api_.seen(kUpload);
    ASSERT_EQ(uploads.size(), 1u) << seenPaths();
    const auto body = ns::json::parse(uploads[0].body);
    ASSERT_TRUE(body);
    ASSERT_EQ((*body)["pois"].size(), 1u) << uploads[0].body;
    EXPECT_EQ((*body)["pois"][0]["data"]["caption"].asString(), "天坛");
    for (const char* row : {"favourite p2 (颐和园)", "favourite p3 (景山)"})
        EXPECT_TRUE(log.contains(std::string(row) + ": its payload does not read")) << row;
    const auto kept = store_->favouriteWithDataId("p2");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->data, later->data);
    EXPECT_EQ(kept->flag, ZVFavourite::kAdded);
    EXPECT_EQ(centre_.favourites(kPhone).size(), 2u);  // the route and 天坛
}

TEST_F(FavouritesSyncEndToEnd, TwoScreensSyncingAtOnceWriteOneAfterTheOther) {
    loggedInWithRoute();
    ASSERT_TRUE(store_->addFavourite(*place("p1", "天坛")));
    ASSERT_TRUE(store_->addFavourite(*place("p2", "颐和园")));
    auto otherHost = std::make_shared<SyncHost>();
    auto other = std::make_shared<ZVFavouritesSync>(otherHost, store_.get());
    sync_->synchronizeFavourites();
    other->synchronizeFavourites();
    ASSERT_TRUE(waitFor([&] { return !sync_->isRunning() && !other->isRunning(); }));
    ASSERT_TRUE(dispatch::test::waitIdle());
    runFor(1);
    EXPECT_EQ(centre_.favourites(kPhone).size(), 3u) << "a place sent twice is one item";
    for (const auto& f : store_->favourites()) {
        EXPECT_EQ(f->flag, ZVFavourite::kSynchronised) << f->caption;
        EXPECT_TRUE(f->cloudId) << f->caption;
    }
    EXPECT_EQ(store_->favourites().size(), 3u);
    other.reset();
    dispatch::test::waitIdle();
}

TEST_F(FavouritesSyncEndToEnd, HostileDownloadRepliesKeepTheStoreReadable) {
    loggedInWithRoute();
    const std::string cursor = favourite_sync::storedCursor();
    const char* bodies[] = {
        R"({"ret":0,"response":{"pois":"x","markers":[1,null,{"id":5,"status":"detailUpdated",)"
        R"("data":"str"}],"from":"abc"}})",
        R"({"ret":0,"response":{"navs":{"id":"n1","status":"detailUpdated","name":"路",)"
        R"("data":{"detail":{"paths":"no","routeId":7}}},"myPlaces":{"id":"h"}}})",
        R"({"ret":0,"response":{"pois":[{"id":"dup","status":"detailUpdated","data":)"
        R"({"caption":"重复","dataid":"same"}},{"id":"dup","status":"detailUpdated","data":)"
        R"({"caption":"重复","dataid":"same"}}],"from":9.9e99}})",
        R"({"ret":0,"response":{"pois":[{"id":"z","status":"detailUpdated","data":{"caption":"无游标"}}]}})",
        R"({"response":{"pois":[{"id":"nr","status":"detailUpdated","data":{"caption":"无结果"}}]}})",
        R"([1,2,3])",
        R"({"ret":"0","response":null})",
    };
    serverHasChanges();
    for (const char* body : bodies) {
        api_.unscript(kDownload);
        api_.script(kDownload, Reply{200, body});
        sync();
        EXPECT_FALSE(store_->favourites().empty()) << body;
        // Only changes without any cursor move it, to 0.
        const bool noCursor = std::string(body).find("无游标") != std::string::npos;
        if (noCursor) {
            EXPECT_EQ(favourite_sync::storedCursor(), "0") << body;
            ns::UserDefaults::standard().setString(
                favourite_sync::accountKey(favourite_sync::kCursorSuffix), cursor);
        }
    }
    std::multiset<std::string> captions;
    for (const auto& f : store_->favourites()) captions.insert(f->caption);
    EXPECT_EQ(captions.count("重复"), 1u) << "duplicate cloud ids make one row";
    EXPECT_EQ(captions.count("无结果"), 0u) << "a reply without \"ret\" is not a success";
    EXPECT_EQ(captions.count("无游标"), 1u);
    EXPECT_EQ(favourite_sync::storedCursor(), cursor)
        << "a reply with an unreadable cursor keeps the stored one";
}

TEST_F(FavouritesSyncEndToEnd, TenThousandFavouritesComeDownInOneRun) {
    logIn();
    for (int i = 0; i < 10000; ++i)
        centre_.seedFavourite(kPhone, "pois", "地点" + std::to_string(i),
                              poiData("地点" + std::to_string(i)));
    sync();
    EXPECT_EQ(store_->favourites().size(), 10000u);
    ASSERT_TRUE(sync_->popView());
    EXPECT_EQ(sync_->popView()->second(), "10000个地点,0条线路");
    EXPECT_TRUE(store_->updatingPoiFavourites().empty());
}

TEST_F(FavouritesSyncEndToEnd, ADownloadRemovingARowBeingEditedKeepsTheEdit) {
    loggedInWithRoute();
    auto route = routeRow();
    const std::string cloudId = *route->cloudId;
    serverHasChanges();
    api_.script(kDownload, Reply{200,
                                 R"({"ret":0,"response":{"delBookmarks":[")" + cloudId +
                                     R"("],"from":1700000000009}})",
                                 "application/json", true});
    sync_->synchronizeFavourites();
    ASSERT_TRUE(waitFor([&] { return api_.holding() == 1; }));
    route->caption = "改过的路线";
    ASSERT_TRUE(store_->updateFavourite(*route));
    api_.release();
    ASSERT_TRUE(waitFor([&] { return !sync_->isRunning(); }));
    dispatch::test::waitIdle();
    auto kept = routeRow();
    ASSERT_TRUE(kept) << "the edited route stays";
    EXPECT_EQ(kept->caption, "改过的路线");
    EXPECT_FALSE(kept->cloudId) << "it goes up again as a new item";
    EXPECT_EQ(kept->flag, ZVFavourite::kAdded);
    EXPECT_EQ(favourite_sync::storedCursor(), "1700000000009");
}

TEST_F(FavouritesSyncEndToEnd, AnExpiredTokenLogsOutAndKeepsTheAccountsRows) {
    loggedInWithRoute();
    ASSERT_TRUE(store_->addFavourite(*place("p1", "天坛")));
    int logouts = 0;
    ns::NotificationCenter::defaultCenter().addObserver(kNotifyUserLogout, nullptr,
                                                        [&](const auto&) { ++logouts; });
    centre_.expireTokens(kPhone);
    sync();
    EXPECT_FALSE(ZVAccountCenter::sharedInstance().isLogin());
    EXPECT_EQ(logouts, 1);
    EXPECT_FALSE(sync_->progressView());
    logIn();
    EXPECT_EQ(store_->favourites().size(), 2u) << "the account's rows, pending one included";
    EXPECT_EQ(store_->updatingPoiFavourites().size(), 1u);
}

TEST_F(FavouritesSyncEndToEnd, LoggingOutHandsWhatWasNotUploadedToTheLoggedOutUser) {
    loggedInWithRoute();
    ASSERT_TRUE(store_->addFavourite(*place("p1", "天坛")));
    const std::string cloudId = routeRow()->cloudId.value_or("");
    ASSERT_FALSE(cloudId.empty());
    // As the settings screen logs out: the token goes, then the notification.
    ZVAccountCenter::sharedInstance().logout();
    ns::NotificationCenter::defaultCenter().post(kNotifyUserLogout);
    ASSERT_FALSE(ZVAccountCenter::sharedInstance().isLogin());
    EXPECT_EQ(rowsOf(*store_), (std::vector<RowState>{{"天坛", "", ZVFavourite::kAdded}}))
        << "the place saved and not uploaded stays with the person";
    // The account keeps its uploaded route, and takes the place back at its next login.
    logIn();
    EXPECT_EQ(rowsOf(*store_),
              (std::vector<RowState>{{"上班路线", cloudId, ZVFavourite::kSynchronised},
                                     {"天坛", "", ZVFavourite::kAdded}}));
}

TEST_F(FavouritesSyncEndToEnd, ACursorMovesOnlyWithRowsThatWereWritten) {
    loggedInWithRoute();
    const std::string cursor = favourite_sync::storedCursor();
    serverHasChanges();
    api_.script(kDownload,
                Reply{200,
                      R"({"ret":0,"response":{"from":1900000000000,"pois":[)"
                      R"({"id":"cq","status":"detailUpdated","data":{"caption":"琼华岛"}}]}})",
                      "application/json", true});
    sync_->synchronizeFavourites();
    ASSERT_TRUE(waitFor([&] { return api_.holding() == 1; }));
    // The store cannot take the rows: the table has gone.
    store_->database().excecuteSQL("DROP TABLE %@;");
    api_.release();
    ASSERT_TRUE(waitFor([&] { return !sync_->isRunning(); }));
    dispatch::test::waitIdle();
    EXPECT_EQ(favourite_sync::storedCursor(), cursor);
}

}  // namespace
