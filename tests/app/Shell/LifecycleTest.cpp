// Background and foreground, activation, push tokens and remote notifications.
#include "app/Search/ZVPoi.h"
#include "app/Shell/QMMapState.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/ns/Json.h"
#include "platform/ns/UserDefaults.h"
#include "tests/app/Shell/ShellFixture.h"

using shell_test::ShellTest;

namespace {

class Lifecycle : public ShellTest {
  protected:
    Lifecycle() { launch(); }
    static std::string historyPath() { return ns::paths::documents() + "/history.txt"; }
};

}  // namespace

TEST_F(Lifecycle, BackgroundSavesTheMapAndHistoryAndTheForegroundRestoresTheMap) {
    auto place = std::make_shared<ZVPoi>();
    place->setName("人民公园");
    delegate->preference().addKeywordToHistory(place);
    ns::files::removeAll(historyPath());
    auto map = delegate->mapView();
    map->setMapType(1);
    map->setShowsTraffic(true);

    ui::test::enterBackground();
    EXPECT_EQ(map->mapType(), -1);
    EXPECT_TRUE(ns::files::exists(historyPath()));
    // The saved state is on disk, not only in memory.
    const auto file = ns::files::readAll(ns::UserDefaults::filePath());
    ASSERT_TRUE(file);
    EXPECT_NE(file->find("state.map"), std::string::npos);
    auto saved = delegate->preference().mapState();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->type, 1);
    EXPECT_TRUE(saved->showsTraffic);

    ui::test::becomeActive();
    EXPECT_EQ(map->mapType(), 1);
    EXPECT_TRUE(map->showsTraffic());
    EXPECT_EQ(WebLogger::ZuvoLogger().events().back(), 56);
    const auto visits = WebLogger::ZuvoLogger().logsWithEvent(2800);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_TRUE(visits[0].fields.isMember("dur"));
    EXPECT_EQ(WebLogger::ZuvoLogger().logsWithEvent(59).size(), 1u);
}

TEST_F(Lifecycle, LocationStopsInTheBackgroundOnlyOutsideGuidance) {
    for (const bool guiding : {false, true}) {
        delegate->setIsNavigation(guiding);
        delegate->setCanLocateUserPosition(true);
        ui::test::enterBackground();
        EXPECT_EQ(delegate->locationUpdatesOn(), guiding);
        EXPECT_EQ(delegate->canLocateUserPosition(), guiding);
        delegate->setIsFirstUpdateLocation(false);
        ui::test::becomeActive();
        EXPECT_TRUE(delegate->locationUpdatesOn());
        // A return during guidance logs no first fix.
        EXPECT_EQ(delegate->isFirstUpdateLocation(), !guiding);
    }
}

TEST_F(Lifecycle, TheForegroundRenewsTheCityListAndAccountObservations) {
    ui::test::enterBackground();
    ns::NotificationCenter::defaultCenter().post(kNVMCityPackListRefreshedNotification);
    EXPECT_FALSE(delegate->refreshCities());
    ui::test::becomeActive();
    ns::NotificationCenter::defaultCenter().post(kNVMCityPackListRefreshedNotification);
    EXPECT_TRUE(delegate->refreshCities());
    ZVAccountCenter::sharedInstance().login({.ID = "u7", .name = "name", .token = "token"});
    EXPECT_EQ(WebLogger::ZuvoLogger().userid(), std::optional<std::string>("u7"));
    ZVAccountCenter::sharedInstance().logout();
    ns::NotificationCenter::defaultCenter().post(kNotifyLogout);
    EXPECT_EQ(WebLogger::ZuvoLogger().userid(), std::nullopt);
}

TEST_F(Lifecycle, TheIdleCheckKeepsTheScreenOnOnlyAwayFromTheHomePage) {
    NVMCityPackService::sharedInstance().setDownloading({std::make_shared<NVMCityPack>("北京")});
    runFor(45);
    EXPECT_FALSE(ui::Application::shared().idleTimerDisabled());
    delegate->setIsHomePageForeground(false);
    runFor(45);
    EXPECT_TRUE(ui::Application::shared().idleTimerDisabled());
    NVMCityPackService::sharedInstance().setDownloading({});
    runFor(45);
    EXPECT_FALSE(ui::Application::shared().idleTimerDisabled());
}

TEST_F(Lifecycle, PushTokensAndRemoteNotificationsAreLoggedOnce) {
    ui::Application::shared().deliverRemoteToken(std::string("\x01\xab", 2));
    ui::Application::shared().deliverRemoteToken(std::string("\x01\xab", 2));
    const auto tokens = WebLogger::ZuvoLogger().sent();
    int pushLogs = 0;
    for (const auto& e : tokens) pushLogs += e.kind == WebLogger::Entry::kRegisterPush;
    EXPECT_EQ(pushLogs, 1);
    EXPECT_EQ(delegate->preference().pushToken(), std::optional<std::string>("01AB"));

    Json::Value payload(Json::objectValue);
    payload["id"] = 9;
    ui::Application::shared().deliverRemoteNotification(payload);
    payload.removeMember("id");
    ui::Application::shared().deliverRemoteNotification(payload);
    ASSERT_EQ(WebLogger::ZuvoLogger().logsWithEvent(2603).size(), 1u);
    EXPECT_EQ(WebLogger::ZuvoLogger().logsWithEvent(2603)[0].fields["nid"].asString(), "9");
}
