// The query layer end to end against the loopback fake of the API hosts: a signed suggestion
// request and its reply, weather, failures reaching the delegates, and the device identity.
#include <gtest/gtest.h>

#include <cctype>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Query/CMAPIService.h"
#include "app/Queries/ZVWeather.h"
#include "platform/net/Error.h"
#include "platform/ns/Digest.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

using Reply = tools::FakeApi::Reply;
constexpr const char* kTestKey = "zuvo-test-key-0123456789";

struct Tips : CMTipsQueryDelegate {
    std::vector<std::optional<std::vector<CMTip>>> replies;
    std::vector<ns::Error> errors;
    size_t count() const { return replies.size() + errors.size(); }
    void tipsQueryDidResonseWithTips(CMTipsQuery&,
                                     const std::optional<std::vector<CMTip>>& t) override {
        replies.push_back(t);
    }
    void tipsQueryDidResonseWithError(CMTipsQuery&, const ns::Error& e) override {
        errors.push_back(e);
    }
};

struct Weather : ZVWeatherQueryDelegate {
    std::vector<std::shared_ptr<ZVWeather>> records;
    std::vector<ns::Error> errors;
    size_t count() const { return records.size() + errors.size(); }
    void weatherQueryDidFinishWithWeather(ZVWeatherQuery&, std::shared_ptr<ZVWeather> w) override {
        records.push_back(w);
    }
    void weatherQueryDidFinishWithError(ZVWeatherQuery&, const ns::Error& e) override {
        errors.push_back(e);
    }
};

std::string upperMd5(const std::string& text) {
    std::string hex = ns::digest::md5Hex(text);
    for (char& c : hex) c = char(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

class QueryEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_.setOnChange([] { ns::RunLoop::main().post([] {}); });
        ASSERT_TRUE(fake_.start());
        ASSERT_TRUE(fake_.writeOverrideFile(ns::paths::documents()));
        fake_.requireSignature(kTestKey);
        CMAPIService::setAppID("nvnav_iphone", kTestKey);
        Json::Value common;
        common["devid"] = "dv_1";
        common["prd"] = "4";
        common["pvr"] = "5.3.0";
        common["bsns"] = "1001";
        CMAPIService::setAPIServiceCommonParams(common);
    }
    bool runUntil(const std::function<bool()>& done) {
        return ns::RunLoop::main().runUntil(done, 20);
    }
    std::shared_ptr<CMTipsQuery> tips(const std::string& key) {
        auto q = std::make_shared<CMTipsQuery>();
        q->key = key;
        q->tipsDelegate = tipsDelegate_;
        return q;
    }
    std::shared_ptr<ZVWeatherQuery> weather() {
        auto q = std::make_shared<ZVWeatherQuery>();
        q->coordinate = Coord::coordWithX(12958736.5, 4825923.25);
        q->delegate = weatherDelegate_;
        return q;
    }

    platform::test::Sandbox sandbox_;
    tools::FakeApi fake_;
    std::shared_ptr<Tips> tipsDelegate_ = std::make_shared<Tips>();
    std::shared_ptr<Weather> weatherDelegate_ = std::make_shared<Weather>();
};

}  // namespace

TEST_F(QueryEndToEnd, SignedTipsRequestAndItsReply) {
    fake_.script("/tips/tip",
                 {200, R"({"code":0,"response":{"results":["t,天安门","x,北京站,北京,东城"]}})"});
    auto q = tips("北京");
    q->bound = std::make_shared<Bound>(1, 2, 3, 4);
    q->extensions = {1, 2};
    q->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return tipsDelegate_->count() == 1; }));

    // The servers' rule, written out by hand: the path, then every parameter sorted by key as
    // key and value with no separators, then the key.
    const std::string bound = "1.000000,2.000000,3.000000,4.000000";
    const std::string signText = std::string("/tips/tip") + "appidnvnav_iphone" + "bound" + bound +
                                 "bsns1001" + "csutf-8" + "devid" + "dv_1" + "key北京" + "mod1" +
                                 "page1,10" + "poiextcity,county" + "prd4" + "pvr5.3.0" + kTestKey;
    const std::string expected = "/tips/tip?bound=" + bound +
                                 "&bsns=1001&cs=utf-8&devid=dv_1&key=%E5%8C%97%E4%BA%AC&mod=1"
                                 "&page=1,10&poiext=city,county&prd=4&pvr=5.3.0"
                                 "&appid=nvnav_iphone&sign=" +
                                 upperMd5(signText);
    const auto seen = fake_.seen("/tips/tip");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, expected);
    EXPECT_EQ(q->url(), fake_.base() + expected);

    ASSERT_TRUE(tipsDelegate_->errors.empty());
    const auto& got = tipsDelegate_->replies.at(0);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0].type, 1);
    EXPECT_EQ((*got)[0].caption, "天安门");
    EXPECT_TRUE((*got)[0].extensions.empty());
    EXPECT_EQ((*got)[1].type, 0);
    EXPECT_EQ((*got)[1].caption, "北京站");
    EXPECT_EQ((*got)[1].extensions, (std::map<int, std::string>{{1, "北京"}, {2, "东城"}}));

    // The same words again within this run come from memory, not from the server.
    auto again = tips("北京");
    again->bound = q->bound;
    again->extensions = {1, 2};
    again->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return tipsDelegate_->count() == 2; }));
    EXPECT_EQ(fake_.seen("/tips/tip").size(), 1u);
}

TEST_F(QueryEndToEnd, TypedSeparatorsReachTheServerAsTypedAndSigned) {
    fake_.script("/tips/tip", {200, R"({"code":0,"response":{"results":["t,H&M"]}})"});
    const std::vector<std::string> keys = {"H&M", "3#楼", "a=b+c d", "100%"};
    for (size_t i = 0; i < keys.size(); ++i) {
        auto q = tips(keys[i]);
        q->city = "北京&上海";
        q->executeAsynchronous();
        ASSERT_TRUE(runUntil([&] { return tipsDelegate_->count() == i + 1; })) << keys[i];
        const auto seen = fake_.seen("/tips/tip");
        ASSERT_EQ(seen.size(), i + 1);
        EXPECT_EQ(seen[i].param("key"), keys[i]);
        EXPECT_EQ(seen[i].param("city"), "北京&上海");
        EXPECT_EQ(seen[i].params.count("M"), 0u) << "no stray parameter";
    }
    EXPECT_TRUE(tipsDelegate_->errors.empty()) << "every signature holds";
    EXPECT_EQ(tipsDelegate_->replies.size(), keys.size());
}

TEST_F(QueryEndToEnd, WeatherClassesAndTheRecordArchive) {
    fake_.scriptAll("/enginev2/weather",
                    {{200, R"(_({"ret":0,"response":{"weatherClass":"snow","city":"北京"}}))"},
                     {200, R"(_({"ret":0,"response":{"weatherClass":"Snow"}}))"}});
    auto q = weather();
    q->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return weatherDelegate_->count() == 1; }));
    q->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return weatherDelegate_->count() == 2; }));
    ASSERT_EQ(weatherDelegate_->records.size(), 2u);
    EXPECT_EQ(weatherDelegate_->records[0]->weatherType, 12);
    EXPECT_EQ(weatherDelegate_->records[1]->weatherType, 0);
    EXPECT_EQ(fake_.seen("/enginev2/weather")[0].target,
              "/enginev2/weather?format=json&x=12958736.500000&y=4825923.250000");

    const std::string path = ns::paths::documents() + "/weather.archive";
    ASSERT_TRUE(ns::KeyedArchiver::archiveToFile(*weatherDelegate_->records[0], path));
    auto back = ns::KeyedUnarchiver::unarchiveFile<ZVWeather>(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->weatherType, 12);
    EXPECT_EQ(back->city, "北京");
    EXPECT_EQ(back->week, weatherDelegate_->records[0]->week);
}

TEST_F(QueryEndToEnd, FailuresReachTheDelegatesAndARunAgainCancelsSilently) {
    fake_.script("/tips/tip", {404, R"({"code":0})"});
    tips("404")->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return tipsDelegate_->count() == 1; }));

    fake_.clearScripts();
    fake_.script("/tips/tip", {200, "<html>busy</html>"});
    tips("html")->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return tipsDelegate_->count() == 2; }));

    fake_.clearScripts();
    fake_.script("/tips/tip", Reply{200, "{}", "application/json", true});
    auto slow = tips("slow");
    slow->setTimeOutInterval(1);
    slow->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return tipsDelegate_->count() == 3; }));
    fake_.release();

    ASSERT_EQ(tipsDelegate_->errors.size(), 3u);
    EXPECT_TRUE(tipsDelegate_->replies.empty());
    EXPECT_TRUE(tipsDelegate_->errors[0].is("http", 404));
    EXPECT_TRUE(tipsDelegate_->errors[1].is(kCMQueryErrorDomain, kCMQueryErrorUnreadableReply))
        << "a body that is no JSON is not an empty list of suggestions";
    EXPECT_TRUE(tipsDelegate_->errors[2].is(net::kErrorDomain, net::kTimeout));

    fake_.scriptAll("/enginev2/weather", {{200, "Service Unavailable"}, {404, "{}"}});
    auto w = weather();
    w->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return weatherDelegate_->count() == 1; }));
    w->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return weatherDelegate_->count() == 2; }));
    EXPECT_TRUE(weatherDelegate_->records.empty()) << "no JSON is no weather";
    ASSERT_EQ(weatherDelegate_->errors.size(), 2u);
    EXPECT_TRUE(weatherDelegate_->errors[0].is(kCMQueryErrorDomain, kCMQueryErrorUnreadableReply));
    EXPECT_TRUE(weatherDelegate_->errors[1].is("http", 404));

    fake_.clearScripts();
    fake_.scriptAll("/tips/tip", {Reply{200, R"({"code":0,"response":{"results":["t,一"]}})",
                                        "application/json", true},
                                  {200, R"({"code":0,"response":{"results":["t,二"]}})"}});
    auto twice = tips("twice");
    // Counted by the total: the slow reply released above may still be leaving its hold.
    const int held = fake_.heldTotal();
    twice->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return fake_.heldTotal() == held + 1; }));
    twice->key = "twice again";
    twice->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return tipsDelegate_->count() == 4; }));
    fake_.release();
    while (ns::RunLoop::main().runOnce() > 0) {
    }
    ASSERT_EQ(tipsDelegate_->replies.size(), 1u);
    EXPECT_EQ(tipsDelegate_->replies[0]->at(0).caption, "二");
    EXPECT_EQ(tipsDelegate_->count(), 4u) << "the first run says nothing";
}

TEST_F(QueryEndToEnd, DeviceIdentitySurvivesRestartAndReinstall) {
    const std::string id = UIDeviceExtension::keychainUDID();
    EXPECT_EQ(id.size(), 40u);
    sandbox_.restart();
    EXPECT_EQ(UIDeviceExtension::keychainUDID(), id);
    sandbox_.reinstall();
    EXPECT_FALSE(ns::files::exists(ns::paths::documents() + "/ServerUrlConfig.plist"));
    EXPECT_EQ(UIDeviceExtension::keychainUDID(), id);
    EXPECT_EQ(UIDeviceExtension::prefixedUDID(), "dv_" + id);
    EXPECT_EQ(QMGenerateUUID().size(), 36u);
}
