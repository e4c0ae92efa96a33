// The endpoint table, the weather record and the upgrade record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/Queries/VersionInfo.h"
#include "app/Queries/ZVConfigURL.h"
#include "app/Queries/ZVWeather.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Date.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tests/fixtures/SampleVersionInfo.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

void writePlist(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    for (const auto& [k, v] : entries) xml += "<key>" + k + "</key><string>" + v + "</string>";
    xml += "</dict></plist>";
    ASSERT_TRUE(ns::files::writeAtomically(ns::paths::documents() + "/ServerUrlConfig.plist", xml));
}

std::optional<Json::Value> json(const char* text) {
    return ns::json::parse(text);
}

class Beijing : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("TZ", "Asia/Shanghai", 1);
        ::tzset();
        ns::ManualClock::install();  // Saturday 2013-06-01 08:00
    }
    platform::test::Sandbox sandbox_;
};

}  // namespace

TEST(ZVConfigURLTest, BuiltInsOverridesAndAFileReplacedWhileRunning) {
    platform::test::Sandbox sandbox;
    const ZVConfigURL& c = ZVConfigURL::sharedInstance();
    const std::string tile = c.mapTileServerUrl();
    EXPECT_EQ(tile.substr(tile.size() - 9), "/geometry");
    EXPECT_EQ(c.routeSearchServerUrl().substr(c.routeSearchServerUrl().size() - 6), "/navi/");
    EXPECT_FALSE(c.citypackServerUrl());
    EXPECT_FALSE(c.cityListServerUrl());
    EXPECT_FALSE(c.simunavLog());
    EXPECT_FALSE(c.readUrlType(9));

    writePlist({{"MapTile", ""}, {"NaviLog", "trip.gpx"}});
    EXPECT_EQ(c.mapTileServerUrl(), tile) << "an empty entry keeps the built-in value";
    EXPECT_FALSE(c.readUrlType(ZVConfigURL::kMapTile));
    EXPECT_EQ(c.simunavLog(), "trip.gpx");
    EXPECT_FALSE(c.citypackServerUrl());
    EXPECT_EQ(c.rateServerUrl(), *ZVConfigURL::builtInValue(ZVConfigURL::kRate));

    writePlist({{"CityPack", "http://packs/"}, {"APIEngineHost", "http://127.0.0.1:9/"}});
    EXPECT_EQ(c.citypackServerUrl(), "http://packs/");
    EXPECT_FALSE(c.simunavLog()) << "the replaced file counts at the next read";
    EXPECT_EQ(c.routeSearchServerUrl(), "http://127.0.0.1:9/navi/");

    ns::files::writeAtomically(ns::paths::documents() + "/ServerUrlConfig.plist", "not a plist");
    EXPECT_EQ(c.mapTileServerUrl(), tile);
    EXPECT_FALSE(c.simunavLog());
}

TEST_F(Beijing, WeatherRepliesBecomeRecords) {
    const std::pair<const char*, int> words[] = {
        {"fine", 0}, {"fine_rain", 6}, {"snow", 12}, {"Snow", 0}, {"hail", 0}};
    for (const auto& [word, type] : words)
        EXPECT_EQ(ZVWeather::weatherTypeForWord(std::string(word)), type) << word;
    EXPECT_EQ(ZVWeather::weatherTypeForWord(std::nullopt), 0);

    auto parsed = ZVWeatherQuery::parseReply(json(
        R"({"ret":"0","response":{"weather":"小雪","weatherClass":"snow","minTemperature":"-6.5",)"
        R"("maxTemperature":1,"wind":"北风","carWashIndex":"不宜","city":"北京","date":"2013-6-3"}})"));
    ASSERT_TRUE(parsed.weather);
    const ZVWeather& w = *parsed.weather;
    EXPECT_EQ(w.weatherType, 12);
    EXPECT_EQ(w.lowestTemperature, -6.5f);
    EXPECT_EQ(w.highestTemperature, 1.0f);
    EXPECT_EQ(w.washIndicator, "不宜");
    EXPECT_EQ(ns::DateFormatter("yyyy-MM-dd").format(w.date), "2013-06-03");
    EXPECT_EQ(w.calender, "06/01");
    EXPECT_EQ(w.week, "星期六");

    auto slashed =
        ZVWeatherQuery::parseReply(json(R"({"ret":0,"response":{"date":"2013/06/03"}})"));
    EXPECT_EQ(slashed.weather->date, ns::Clock::now()) << "not three parts: the current moment";

    auto refused = ZVWeatherQuery::parseReply(json(R"({"ret":1,"msg":"无此城市"})"));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->domain, "QMEngineErrorDomain");
    EXPECT_EQ(refused.error->code, 1);
    EXPECT_EQ(QMEngineError::errorWithNSError(*refused.error).msg(), "无此城市");

    // A body that is no JSON is a failure, not fine weather with no texts.
    auto unreadable = ZVWeatherQuery::parseReply(std::nullopt);
    EXPECT_FALSE(unreadable.weather);
    ASSERT_TRUE(unreadable.error);
    EXPECT_EQ(unreadable.error->domain, kCMQueryErrorDomain);

    // Wrong shapes and numbers no float holds are broken replies, not fine weather at 0°.
    const char* broken[] = {
        R"({"ret":0,"response":null})",
        R"({"ret":0,"response":[{"weather":"晴"}]})",
        R"({"ret":0,"response":{"weather":null,"city":"北京"}})",
        R"({"ret":0,"response":{"weather":["晴"]}})",
        R"({"ret":0,"response":{"city":{"name":"北京"}}})",
        R"({"ret":0,"response":{"minTemperature":1e308}})",
        R"({"ret":0,"response":{"maxTemperature":"-1e300"}})",
        R"({"ret":0,"response":{"maxTemperature":"暖"}})",
    };
    for (const char* body : broken) {
        auto b = ZVWeatherQuery::parseReply(json(body));
        EXPECT_FALSE(b.weather) << body;
        ASSERT_TRUE(b.error) << body;
        EXPECT_TRUE(b.error->is(kCMQueryErrorDomain, kCMQueryErrorUnreadableReply)) << body;
    }
    auto sparse = ZVWeatherQuery::parseReply(
        json(R"({"ret":0,"response":{"weather":"晴","minTemperature":""}})"));
    ASSERT_TRUE(sparse.weather) << "absent members are only unknown";
    EXPECT_EQ(sparse.weather->highestTemperature, 0.0f);

    // The record keeps the calendar texts of when it was made.
    ns::ManualClock::advance(86400 * 2);
    auto back = ns::KeyedUnarchiver::unarchive<ZVWeather>(ns::KeyedArchiver::archivedData(w));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->week, "星期六");
    EXPECT_EQ(back->calender, "06/01");
    EXPECT_EQ(back->date, w.date);
    EXPECT_EQ(back->city, "北京");
    EXPECT_EQ(ZVWeather().week, "星期一");
}

TEST_F(Beijing, UpgradeRecordFromReplyArchiveAndFailures) {
    auto info =
        VersionInfo::fromJSON(*json(R"({"versionName":"5.4","versionCode":"540","url":"u"})"));
    EXPECT_EQ(info->versionCode, 540u);
    EXPECT_FALSE(info->changeLogs);
    Json::Value longNote;
    for (int i = 0; i < 400000; ++i) longNote["changeLog"].append("修正");
    const auto cut = VersionInfo::fromJSON(longNote);
    ASSERT_TRUE(cut->changeLogs);
    EXPECT_EQ(cut->changeLogs->size(), 50u) << "a note longer than a screen is cut";
    auto full = fixtures::sampleVersionInfo();
    EXPECT_EQ(full->versionName, "1.1");
    auto back = VersionInfo::unarchive(full->archivedData());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *full);
    EXPECT_EQ(*VersionInfo::unarchive(info->archivedData()), *info);
    EXPECT_FALSE(VersionInfo::unarchive("{}"));

    struct Catcher : VersionInfoQueryDelegate {
        std::vector<std::shared_ptr<VersionInfo>> got;
        void versionInfoQuery(VersionInfoQuery&, std::shared_ptr<VersionInfo> i) override {
            got.push_back(i);
        }
    };
    tools::FakeApi fake;
    fake.setOnChange([] { ns::RunLoop::main().post([] {}); });
    ASSERT_TRUE(fake.start());
    fake.script("/gone.json", {404, R"({"versionName":"9"})"});
    fake.script("/bad.json", {200, "<html>"});
    fake.script("/ok.json", {200, R"({"versionName":"5.4","changeLog":["a","b"]})"});
    auto catcher = std::make_shared<Catcher>();
    for (const char* path : {"/gone.json", "/bad.json", "/ok.json"}) {
        auto q = std::make_shared<VersionInfoQuery>();
        q->setUrl(fake.base() + path);
        q->versionInfoQueryDelegate = catcher;
        const size_t before = catcher->got.size();
        q->executeAsynchronous();
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return catcher->got.size() > before; }, 20))
            << path;
    }
    EXPECT_FALSE(catcher->got[0]);
    EXPECT_FALSE(catcher->got[1]);
    ASSERT_TRUE(catcher->got[2]);
    EXPECT_EQ(*catcher->got[2]->changeLogs, (std::vector<std::string>{"a", "b"}));
}
