// The favourites screen synchronising against the loopback user centre: the sync button logged
// out and logged in, the progress dialog, the bubble, the badge and the once-a-day prompt, and a
// cancel in the middle of the download.
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesScreens.h"
#include "app/Favourites/ZVFavouritesSyncRequests.h"
#include "app/Favourites/ZVUserCenterRequest.h"
#include "app/Kit/ZVProgressBar.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/Button.h"
#include "tests/app/Favourites/FavouritesFixture.h"
#include "tools/fakeapi/FakeUserCentre.h"

namespace favourites_test {
namespace {

using Reply = tools::FakeApi::Reply;
constexpr const char* kPhone = "13812345678";
constexpr const char* kPassword = "secret";
constexpr const char* kCheck = "/usercenter/bmsync/checkupdate";
constexpr const char* kUpload = "/usercenter/bmsync/upload";
constexpr const char* kDownload = "/usercenter/bmsync/download";
constexpr const char* kUpdateAvailable = R"({"ret":0,"response":true})";

class FavouritesSyncScreen : public FavouritesTest {
  protected:
    FavouritesSyncScreen() {
        centre.addAccount(kPhone, kPassword);
        ui::Navigator::shared().map("Zuvo://login", [](const ui::URLMatch& m) {
            return std::make_shared<ZVLoginViewController>(m.url, m.query);
        });
    }
    ~FavouritesSyncScreen() override {
        if (favourites) favourites->sync().cancelRequests();
        api.release();
    }

    // Logs in as the login screen does, without showing it.
    void logInToCentre() {
        auto model = ZVBaseJsonRequestModel::make<ZVLoginRequestModel>(
            kPhone, ZVUserCenterDigest(kPassword));
        model->load();
        ASSERT_TRUE(waitFor([&] { return !model->isLoading(); }));
        ASSERT_EQ(model->errCode(), 0);
        ns::NotificationCenter::defaultCenter().post(kNotifyUserLogin);
    }
    // The loop and the clock run on, a little at a time, until `done`: replies come over
    // loopback and writes on the sync's queue, so each round also waits briefly for them.
    static bool until(const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            ns::RunLoop::main().runUntil(done, 0.05);
            dispatch::test::waitIdle(30);
            pump(0.05);
        }
        return done();
    }
    void pressSync() { favourites->tabBarButtonTouched(favourites->favouriteTabBar(), button, 0); }
    // Until the run, its writing and its dialog have gone.
    bool runEnded() {
        return until([&] {
            return !favourites->sync().isRunning() && !favourites->sync().progressView() &&
                   !favourites->syncInProgress();
        });
    }
    ZVFavorSynPopView* bubble() { return favourites->sync().popView().get(); }
    bool promptShown() {
        auto* b = bubble();
        return b && b->popuped() && b->first() == "收藏夹内容有更新哦！";
    }

    std::string seen() {
        std::string out;
        for (const auto& s : api.seen()) out += s.target + " -> " + std::to_string(s.status) + "\n";
        return out + toastText();
    }

    tools::FakeUserCentre centre{api};
    ui::Button button;
};

TEST_F(FavouritesSyncScreen, LoggedOutTheSyncButtonLeadsToLoginWhichSyncsOnReturn) {
    place("书店", kTo);
    ASSERT_TRUE(openFavourites());
    pressSync();
    pump(0.5);
    auto* login = dynamic_cast<ZVLoginViewController*>(ui::Navigator::shared().topViewController());
    ASSERT_TRUE(login) << "the login screen is on top";
    EXPECT_EQ(count(406), 1u);
    EXPECT_TRUE(api.seen(kUpload).empty());
    EXPECT_TRUE(api.seen(kCheck).empty());

    login->accountField().setText(kPhone);
    login->passwordField().setText(kPassword);
    login->login();
    ASSERT_TRUE(until([&] { return !api.seen(kDownload).empty(); }));
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(ui::Navigator::shared().topViewController(), favourites.get());
    EXPECT_EQ(api.seen(kUpload).size(), 1u) << "the login started the run by itself";
    ASSERT_EQ(manager().favourites().size(), 1u);
    EXPECT_EQ(manager().favourites()[0]->flag, ZVFavourite::kSynchronised);
    EXPECT_TRUE(manager().favourites()[0]->cloudId);
    ASSERT_EQ(centre.favourites(kPhone).size(), 1u);
    EXPECT_EQ(centre.favourites(kPhone)[0].name, "书店");
}

TEST_F(FavouritesSyncScreen, SyncShowsProgressTheBubbleAndSynchronisedRows) {
    logInToCentre();
    place("天坛", kTo);
    place("颐和园", kFrom);
    savedRoute("上班");
    ASSERT_TRUE(openFavourites());
    EXPECT_TRUE(favourites->syncBadge()) << "pending changes badge the sync button";
    EXPECT_TRUE(promptShown());
    EXPECT_EQ(count(409), 1u);
    EXPECT_TRUE(api.seen(kCheck).empty()) << "with changes pending the server is not asked";

    // While the upload is on its way the dialog is up and the rows do not react.
    pressSync();
    ASSERT_TRUE(favourites->sync().progressView());
    EXPECT_EQ(favourites->sync().progressView()->description(), "25%");
    EXPECT_TRUE(favourites->syncInProgress());
    EXPECT_FALSE(favourites->syncBadge()) << "the badge goes when the run starts";
    EXPECT_EQ(count(407), 1u);
    const size_t opened = count(419);
    favourites->didSelectRow(favourites->favouriteTableView(), {0, 2});
    EXPECT_EQ(count(419), opened) << "rows are held while the dialog is up";

    ASSERT_TRUE(runEnded());
    EXPECT_EQ(favourites->sync().progressHistory(),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 0.85f, 0.9f, 1}));
    ASSERT_TRUE(bubble());
    EXPECT_EQ(bubble()->first(), "同步完成，本次同步了");
    EXPECT_EQ(bubble()->second(), "2个地点,1条线路");
    EXPECT_FALSE(bubble()->interaction());
    for (const auto& f : manager().favourites()) {
        EXPECT_EQ(f->flag, ZVFavourite::kSynchronised) << f->caption;
        EXPECT_TRUE(f->cloudId && !f->cloudId->empty()) << f->caption;
    }
    EXPECT_EQ(centre.favourites(kPhone).size(), 3u);
    ASSERT_EQ(favourites->favorPois().size(), 2u);
    EXPECT_TRUE(favourites->favorPois()[0]->cloudId) << "the list was reloaded after the run";
    EXPECT_EQ(count(411), 1u);

    // Nothing left and nothing new on the server: the bubble says so, no run.
    api.clearSeen();
    pressSync();
    ASSERT_TRUE(until([&] { return bubble() && bubble()->first() == "没有可同步的内容哦"; }));
    EXPECT_TRUE(api.seen(kUpload).empty());
    EXPECT_FALSE(favourites->sync().progressView());
}

TEST_F(FavouritesSyncScreen, ServerChangesBadgeThePromptOnceADayAndTheBubbleSyncs) {
    logInToCentre();
    centre.seedFavourite(kPhone, "pois", "北海", Json::Value());
    api.script(kCheck, Reply{200, kUpdateAvailable});
    ASSERT_TRUE(openFavourites());
    ASSERT_TRUE(until([&] { return favourites->syncBadge() != nullptr; }));
    EXPECT_TRUE(promptShown());
    EXPECT_TRUE(bubble()->interaction());

    // Again within the day: the badge, not the prompt.
    favourites->navigationBack();
    pump(0.5);
    ns::ManualClock::advance(8 * 3600);
    ASSERT_TRUE(openFavourites());
    ASSERT_TRUE(until([&] { return favourites->syncBadge() != nullptr; }));
    EXPECT_FALSE(promptShown());
    // Back from the history with the badge on and the prompt shown: the server is not asked.
    const size_t checks = api.seen(kCheck).size();
    favourites->switchButtonSwitchOn(favourites->switchButton(), false);
    favourites->switchButtonSwitchOn(favourites->switchButton(), true);
    pump(0.5);
    EXPECT_EQ(api.seen(kCheck).size(), checks);
    // The next day the prompt comes back.
    favourites->navigationBack();
    pump(0.5);
    ns::ManualClock::advance(24 * 3600);
    ASSERT_TRUE(openFavourites());
    ASSERT_TRUE(until([&] { return promptShown(); }));
    // With the clock set back a year, before the prompt's stamp, the stamp is stale.
    favourites->navigationBack();
    pump(0.5);
    ns::ManualClock::set(ns::Clock::now() - 365 * 86400.0);
    ASSERT_TRUE(openFavourites());
    ASSERT_TRUE(until([&] { return promptShown(); }));

    // A tap on the prompt runs the sync: the server's place comes down.
    api.unscript(kCheck);
    bubble()->buttonTouched(button);
    ASSERT_TRUE(until([&] { return !api.seen(kDownload).empty(); }));
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(count(410), 1u);
    EXPECT_EQ(bubble()->second(), "1个地点,0条线路");
    ASSERT_EQ(favourites->favorPois().size(), 1u);
    EXPECT_EQ(favourites->favorPois()[0]->caption, "北海");
}

TEST_F(FavouritesSyncScreen, APressWhileTheOpeningCheckIsOutStillRuns) {
    logInToCentre();
    centre.seedFavourite(kPhone, "pois", "北海", Json::Value());
    api.script(kCheck, Reply{200, kUpdateAvailable, "application/json", true});
    ASSERT_TRUE(openFavourites());
    ASSERT_TRUE(until([&] { return api.holding() == 1; }));
    api.unscript(kCheck);
    pressSync();
    api.release();
    ASSERT_TRUE(until([&] { return !api.seen(kDownload).empty(); })) << seen();
    ASSERT_TRUE(runEnded());
    EXPECT_FALSE(favourite_sync::storedCursor().empty());
    ASSERT_EQ(favourites->favorPois().size(), 1u);
    EXPECT_EQ(favourites->favorPois()[0]->caption, "北海");
}

TEST_F(FavouritesSyncScreen, CancelDuringTheDownloadRestoresTheCursorAndKeepsTheRows) {
    logInToCentre();
    centre.seedFavourite(kPhone, "pois", "北海", Json::Value());
    ASSERT_TRUE(openFavourites());
    pressSync();
    ASSERT_TRUE(runEnded()) << seen();
    const std::string cursor = favourite_sync::storedCursor();
    ASSERT_FALSE(cursor.empty());
    const size_t rows = manager().favourites().size();

    place("景山", kTo);
    api.script(kDownload,
               Reply{200,
                     R"({"ret":0,"response":{"from":1800000000000,"pois":[)"
                     R"({"status":"detailUpdated","id":"cz","data":{"caption":"琼华岛"}}]}})",
                     "application/json", true});
    pressSync();
    ASSERT_TRUE(until([&] { return api.holding() == 1; }));
    ASSERT_TRUE(favourites->sync().progressView());
    favourites->sync().progressView()->cancel();
    api.release();
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(count(413), 1u);
    EXPECT_EQ(favourite_sync::storedCursor(), cursor);
    EXPECT_EQ(manager().favourites().size(), rows + 1) << "the cancelled download adds nothing";
    for (const auto& f : manager().favourites()) EXPECT_NE(f->caption, "琼华岛");
    EXPECT_TRUE(manager().updatingPoiFavourites().empty()) << "the answered upload is written";
}

}  // namespace
}  // namespace favourites_test
