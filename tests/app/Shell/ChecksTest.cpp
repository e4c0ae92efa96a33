// The upgrade and rating checks, the driving-record upload and the city pack checks, against
// the loopback fake of the API hosts.
#include <gtest/gtest.h>

#include "Common/Log/WebLogger.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Shell/ZuvoAppChecks.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Record.h"
#include "platform/phone/RatingPrompt.h"
#include "platform/ui/AlertView.h"
#include "tests/app/Kit/KitFixture.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

using Reply = tools::FakeApi::Reply;
constexpr const char* kUpgradePath = "/contentservice/appversion/iphone.json";
constexpr const char* kRatePath = "/mobilenotify/notify/rate";
constexpr const char* kNavSyncPath = "/usercenter/navsync";

class Checks : public kit::testing::KitTest {
  protected:
    Checks() {
        fake_.setOnChange([] { ns::RunLoop::main().post([] {}); });
        EXPECT_TRUE(fake_.start());
        EXPECT_TRUE(fake_.writeOverrideFile(ns::paths::documents()));
        WebLogger::sharedInstance().reset();
        ZVAccountCenter::sharedInstance().reset();
        NVMCityPackService::sharedInstance().reset();
        platform::rating::test::reset();
        net::test::set(net::kReachableViaWiFi);
    }
    ~Checks() override {
        checks_.reset();
        fake_.stop();
    }
    bool waitFor(const std::function<bool()>& done) {
        return ns::RunLoop::main().runUntil(done, 20);
    }
    // Lets replies already sent arrive.
    void settle() { ns::RunLoop::main().runFor(1); }
    ZuvoPreference& prefs() { return ZuvoPreference::sharedInstance(); }
    // The state the first launch of a version leaves.
    void firstLaunchRating() {
        prefs().setFirstRateFinished(false);
        prefs().setRateIntervals(5);
        prefs().setFirstRateIntervals(3);
        prefs().setShouldPromptForRate(true);
        prefs().setOpenTimesBeforeRate(0);
        prefs().setLastAppOpenTime(std::nullopt);
    }
    // One counted day of use with its configuration reply, a day after the last.
    void dayOfUse() {
        ns::ManualClock::advance(86401);
        const size_t before = fake_.seen(kRatePath).size();
        checks_->checkIfShouldPromptForRate();
        ASSERT_TRUE(waitFor([&] { return fake_.seen(kRatePath).size() == before + 1; }));
        ASSERT_TRUE(waitFor([&] { return !checks_->rateContentQuery(); }));
    }
    std::vector<int> events() { return WebLogger::sharedInstance().events(); }

    tools::FakeApi fake_;
    std::shared_ptr<ZuvoAppChecks> checks_ = ZuvoAppChecks::create();
};

}  // namespace

TEST_F(Checks, UpgradeOffersANewerVersionOnceInFourteenDays) {
    fake_.script(
        kUpgradePath,
        {200,
         R"({"versionName":"5.4.0","versionCode":"540","updatetime":"2013-06-01",)"
         R"("size":"18.2M","changeLog":["路况更新更快","修正已知问题"],"url":"http://dl/zuvo"})"});
    checks_->checkUpgrade();
    ASSERT_TRUE(waitFor([&] { return checks_->upgradeAlert() != nullptr; }));
    EXPECT_EQ(checks_->upgradeAlert()->title(), "V5.4.0版本更新");
    EXPECT_EQ(checks_->upgradeAlert()->message(),
              "路况更新更快\n修正已知问题。\n(2013-06-01，18.2M)");
    EXPECT_TRUE(checks_->upgradeAlert()->scrollable());
    EXPECT_TRUE(prefs().showApplicationUpgradeBadge());
    ASSERT_TRUE(prefs().upgradeVersionInfo());

    ns::ManualClock::advance(13 * 86400);
    checks_->checkUpgrade();
    settle();
    EXPECT_EQ(fake_.seen(kUpgradePath).size(), 1u);

    checks_->alertViewClickedButtonAtIndex(*checks_->upgradeAlert(), 1);
    EXPECT_EQ(events(), (std::vector<int>{1616}));
    const auto opened = platform::Record::entries("app.openURL");
    ASSERT_FALSE(opened.empty());
    EXPECT_NE(ns::json::compact(opened.back().data).find("http://dl/zuvo"), std::string::npos);
    EXPECT_FALSE(prefs().upgradeVersionInfo());
    EXPECT_FALSE(prefs().showApplicationUpgradeBadge());
}

TEST_F(Checks, UpgradeIgnoresTheSameVersionAndFailuresStillWait) {
    fake_.scriptAll(kUpgradePath,
                    {{200, R"({"versionName":"5.3.0","versionCode":"530"})"}, {500, ""}});
    checks_->checkUpgrade();
    ASSERT_TRUE(waitFor([&] { return !checks_->versionQuery(); }));
    EXPECT_EQ(fake_.seen(kUpgradePath).size(), 1u);
    EXPECT_FALSE(checks_->upgradeAlert());
    EXPECT_FALSE(prefs().showApplicationUpgradeBadge());
    ns::ManualClock::advance(1209601);
    checks_->checkUpgrade();
    ASSERT_TRUE(waitFor([&] { return !checks_->versionQuery(); }));
    EXPECT_EQ(fake_.seen(kUpgradePath).size(), 2u);
    EXPECT_FALSE(prefs().needCheckUpgrade());
}

TEST_F(Checks, RatingWaitsForTheThirdDayAndAScreenThatAllowsIt) {
    fake_.script(kRatePath,
                 {200, R"({"response":{"notifies":[{"rateIntervals":5,"message":"喜欢吗",)"
                       R"("messageTitle":"评分","cancel":"不","remind":"稍后","rate":"好"}]}})"});
    firstLaunchRating();
    dayOfUse();
    // The same day counts once.
    checks_->checkIfShouldPromptForRate();
    settle();
    EXPECT_EQ(fake_.seen(kRatePath).size(), 1u);
    dayOfUse();
    EXPECT_FALSE(checks_->needShowRate());
    dayOfUse();
    EXPECT_TRUE(checks_->needShowRate());

    checks_->setShowRate(false);
    EXPECT_TRUE(platform::Record::entries("rating.prompt").empty());
    checks_->setShowRate(true);
    const auto shown = platform::Record::entries("rating.prompt");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].data["title"].asString(), "评分");
    EXPECT_EQ(shown[0].data["remind"].asString(), "稍后");
    EXPECT_EQ(shown[0].data["appId"].asString(), ZuvoAppChecks::kAppStoreId);
    EXPECT_TRUE(prefs().firstRateFinished());
    EXPECT_FALSE(checks_->needShowRate());

    ASSERT_TRUE(platform::rating::test::answer(platform::rating::Answer::kRemindLater));
    EXPECT_EQ(prefs().openTimesBeforeRate(), 0);
    EXPECT_EQ(events(), (std::vector<int>{51, 53}));
}

TEST_F(Checks, RatingRepliesAndFailures) {
    // A reply that says no ends every later prompt.
    fake_.script(kRatePath, {200, R"({"response":{"notifies":[{"shouldRate":false}]}})"});
    firstLaunchRating();
    prefs().setOpenTimesBeforeRate(10);
    dayOfUse();
    EXPECT_FALSE(prefs().shouldPromptForRate());
    EXPECT_FALSE(checks_->needShowRate());
    checks_->checkIfShouldPromptForRate();
    settle();
    EXPECT_EQ(fake_.seen(kRatePath).size(), 1u);

    // A failed request uses the built-in texts once the threshold is reached.
    firstLaunchRating();
    prefs().setOpenTimesBeforeRate(2);
    fake_.stop();
    checks_->checkIfShouldPromptForRate();
    ASSERT_TRUE(waitFor([&] { return checks_->needShowRate(); }));
    checks_->setShowRate(true);
    const auto shown = platform::Record::entries("rating.prompt");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].data["title"].asString(), "应用还不错呢，给个好评吧");
    EXPECT_EQ(shown[0].data["rate"].asString(), "马上去打分");
    EXPECT_EQ(shown[0].data["message"].asString(), "");
    ASSERT_TRUE(platform::rating::test::answer(platform::rating::Answer::kDecline));
    EXPECT_FALSE(prefs().shouldPromptForRate());
}

TEST_F(Checks, DrivingRecordStaysUntilTheServerTakesIt) {
    prefs().setUnpostNavRecordDistance(1500);
    prefs().setUnpostNavRecordSaveTime(60);
    checks_->postNavRecord();  // nobody logged in
    settle();
    EXPECT_TRUE(fake_.seen(kNavSyncPath).empty());

    ZVAccountCenter::sharedInstance().login({.ID = "7", .name = "路人", .token = "t&k=1#x"});
    fake_.scriptAll(kNavSyncPath,
                    {{200, R"({"ret":3,"msg":"busy"})"},
                     {200, R"({"ret":0,"response":{"totalDistance":91500,"totalSavedTime":700,)"
                           R"("totalDistanceRank":0.625}})"}});
    checks_->postNavRecord();
    ASSERT_TRUE(waitFor([&] { return fake_.seen(kNavSyncPath).size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return !checks_->navRecordRequest(); }));
    const auto first = fake_.seen(kNavSyncPath)[0];
    EXPECT_EQ(first.param("token"), "t&k=1#x");
    EXPECT_EQ(first.param("dist"), "1500");
    EXPECT_EQ(first.param("savetime"), "60");
    EXPECT_EQ(first.param("product"), "Zuvo");
    // Refused: nothing lost.
    EXPECT_EQ(prefs().unpostNavRecordDistance(), 1500);
    EXPECT_EQ(prefs().unpostNavRecordSaveTime(), 60);

    checks_->postNavRecord();
    ASSERT_TRUE(waitFor([&] { return prefs().navRecordDistance() == 91500; }));
    EXPECT_EQ(prefs().navRecordSaveTime(), 700);
    EXPECT_FLOAT_EQ(prefs().navRecordRank(), 0.625f);
    EXPECT_EQ(prefs().unpostNavRecordDistance(), 0);
    EXPECT_EQ(prefs().unpostNavRecordSaveTime(), 0);

    net::test::set(net::kNotReachable);
    prefs().setUnpostNavRecordDistance(10);
    checks_->postNavRecord();
    settle();
    EXPECT_EQ(fake_.seen(kNavSyncPath).size(), 2u);
}

// jsoncpp throws when a member of a text, list or number is asked for: a "response" of those
// shapes is read as no response, never an exception that ends the application.
TEST_F(Checks, AResponseThatIsNotAnObjectReadsAsAnEmptyReply) {
    ZVAccountCenter::sharedInstance().login({.ID = "7", .name = "路人", .token = "t"});
    prefs().setNavRecordDistance(91500);
    for (const char* shape : {"\"x\"", "[1]", "5"}) {
        SCOPED_TRACE(shape);
        const std::string reply = std::string(R"({"ret":0,"response":)") + shape + "}";
        fake_.script(kRatePath, {200, reply});
        firstLaunchRating();
        prefs().setOpenTimesBeforeRate(10);
        dayOfUse();
        // As a reply without notifies: the prompt is due, the intervals stay.
        EXPECT_TRUE(checks_->needShowRate());
        EXPECT_EQ(prefs().rateIntervals(), 5);
        EXPECT_EQ(prefs().firstRateIntervals(), 3);

        // Taken ("ret" 0) without totals: what was posted is off, the totals stay.
        fake_.script(kNavSyncPath, {200, reply});
        prefs().setUnpostNavRecordDistance(1500);
        prefs().setUnpostNavRecordSaveTime(60);
        const size_t before = fake_.seen(kNavSyncPath).size();
        checks_->postNavRecord();
        ASSERT_TRUE(waitFor([&] { return fake_.seen(kNavSyncPath).size() == before + 1; }));
        ASSERT_TRUE(waitFor([&] { return !checks_->navRecordRequest(); }));
        EXPECT_EQ(prefs().unpostNavRecordDistance(), 0);
        EXPECT_EQ(prefs().navRecordDistance(), 91500);
    }
}

TEST_F(Checks, CityPackSetUpAndImportReport) {
    const std::string cities = ns::paths::library() + "/cities";
    ASSERT_TRUE(ns::files::writeAtomically(cities, "not a folder"));
    checks_->setupCityPackService();
    EXPECT_TRUE(ns::files::isDirectory(cities));
    EXPECT_EQ(NVMCityPackService::mapVersion(), 5);
    const Json::Value& extra = NVMCityPackService::sharedInstance().extraParams();
    EXPECT_EQ(extra["os"].asString(), "iOS");
    EXPECT_EQ(extra["apptype"].asString(), "phone");
    EXPECT_EQ(extra["version"].asString(), "530");
    EXPECT_EQ(extra.size(), 8u);

    const struct {
        std::vector<std::string> names;
        int failed;
        const char* text;
    } cases[] = {
        {{"A"}, 0, "已成功导入A，无需联网即可浏览！"},
        {{"A", "B", "C"}, 0, "已成功导入A、B、C，无需联网即可浏览！"},
        {{"A", "B", "C", "D"}, 0, "已成功导入A、B、C等4个城市，无需联网即可浏览！"},
        {{}, 2, "离线包数据损坏，2个城市导入失败！"},
        {{"A"}, 1, "已成功导入A，无需联网即可浏览！\n离线包数据损坏，1个城市导入失败！"},
        {{}, 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ZuvoAppChecks::importMessage(c.names, c.failed), c.text);

    // Nothing imported: no alert.
    checks_->checkUnImportedCityPack();
    EXPECT_TRUE(ui::AlertView::visible().empty());
}
