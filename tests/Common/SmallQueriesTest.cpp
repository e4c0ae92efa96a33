// City info, short links, keyword clues and the older helpers against the loopback fake.
#include <gtest/gtest.h>

#include "Common/Query/EngineJSONQuery.h"
#include "Common/Query/Http.h"
#include "Common/Query/QMCityInfoQuery.h"
#include "Common/Query/QMImageLoader.h"
#include "Common/Query/QMTipsQuery.h"
#include "Common/Query/QMTrafficStatusQuery.h"
#include "Common/Query/QMURLShortener.h"
#include "Common/Util/QMStringExtensions.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

using Reply = tools::FakeApi::Reply;

struct City : QMCityInfoQueryDelegate {
    std::vector<std::shared_ptr<QMCityInfo>> got;
    void cityInfoQuery(QMCityInfoQuery&, std::shared_ptr<QMCityInfo> info) override {
        got.push_back(std::move(info));
    }
};

struct Tiny : QMURLShortenerDelegate {
    std::vector<std::optional<std::string>> links;
    void URLShortenerDidShortenURL(QMURLShortener&, const std::optional<std::string>& l) override {
        links.push_back(l);
    }
};

struct Images : QMImageLoaderDelegate {
    std::vector<std::pair<bool, int>> got;  // (image decoded, context)
    void imageLoaderDidFinishLoadImage(QMImageLoader&, std::shared_ptr<gfx::Bitmap> image,
                                       const std::string&, const std::any& ctx) override {
        got.emplace_back(image != nullptr, std::any_cast<int>(ctx));
    }
};

struct Traffic : QMTrafficStatusQueryDelegate {
    std::vector<bool> got;
    void trafficStatusQueryTrafficStatusAvailable(QMTrafficStatusQuery&, bool on) override {
        got.push_back(on);
    }
};

struct Hooked : EngineJSONQuery {
    using EngineJSONQuery::EngineJSONQuery;
    std::vector<std::string> seen;
    void handleError(const ns::Error& e) override {
        seen.push_back("error " + std::to_string(e.code));
    }
    void handleJSON(const std::optional<Json::Value>& j) override {
        seen.push_back(j ? "json" : "none");
    }
};

Json::Value json(const std::string& text) {
    return JSONObject(text).value_or(Json::Value());
}

class SmallQueries : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_.setOnChange([] { ns::RunLoop::main().post([] {}); });
        ASSERT_TRUE(fake_.start());
        ASSERT_TRUE(fake_.writeOverrideFile(ns::paths::documents()));
    }
    bool runUntil(const std::function<bool()>& done) {
        return ns::RunLoop::main().runUntil(done, 20);
    }
    void drain() {
        while (ns::RunLoop::main().runOnce() > 0) {
        }
    }

    platform::test::Sandbox sandbox_;
    tools::FakeApi fake_;
};

}  // namespace

TEST(CityInfoReplies, RecordsCountryAndFailures) {
    const auto country = QMCityInfoQuery::cityInfoFromReply(json(R"({"error":0})"));
    ASSERT_TRUE(country);
    EXPECT_EQ(country->province, "全国");
    EXPECT_EQ(country->provinceLevel, 4u);
    EXPECT_EQ(*country->provinceCenter, Coord(11944000, 4152000));
    EXPECT_FALSE(country->city);
    EXPECT_EQ(QMCityInfoQuery::cityInfoFromReply(std::nullopt)->province, "全国");
    EXPECT_EQ(QMCityInfoQuery::cityInfoFromReply(json("{}"))->province, "全国");

    // The service failed and named nothing: a failure, not a record of nowhere.
    EXPECT_FALSE(QMCityInfoQuery::cityInfoFromReply(json(R"({"error":3})")));

    const auto both = QMCityInfoQuery::cityInfoFromReply(json(
        R"({"error":3,"prov":{"name":"河北","c":[1,2]},"city":{"name":"廊坊","c":["5.5",6,11]}})"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->province, "河北");
    EXPECT_FALSE(both->provinceCenter) << "a centre needs exactly three entries";
    EXPECT_EQ(both->provinceLevel, QMCityInfo::kNoLevel);
    EXPECT_EQ(*both->cityCenter, Coord(5.5, 6));
    EXPECT_EQ(both->cityLevel, 11u);
    EXPECT_EQ(both->name(), "廊坊");
    const auto nameless = QMCityInfoQuery::cityInfoFromReply(json(R"({"city":{"name":""}})"));
    EXPECT_FALSE(nameless->city);
    EXPECT_FALSE(nameless->name());
}

TEST_F(SmallQueries, CityInfoOverTheWire) {
    fake_.scriptAll("/EngineV5/CityInfo",
                    {{200, R"(_({"prov":{"name":"北京","c":[1,2,3]}}))"}, {200, "busy"}});
    auto d = std::make_shared<City>();
    QMCityInfoQuery q;
    q.delegate = d;
    q.bound = std::make_shared<Bound>(1, 2, 3, 4);
    q.query();
    ASSERT_TRUE(runUntil([&] { return d->got.size() == 1; }));
    EXPECT_EQ(fake_.seen("/EngineV5/CityInfo")[0].target,
              "/EngineV5/CityInfo?bounds=1.000000,2.000000,3.000000,4.000000&cb=_");
    ASSERT_TRUE(d->got[0]);
    EXPECT_EQ(d->got[0]->province, "北京");
    q.query();
    ASSERT_TRUE(runUntil([&] { return d->got.size() == 2; }));
    EXPECT_EQ(d->got[1]->province, "全国") << "an unreadable reply is the country";

    fake_.stop();
    q.query();
    ASSERT_TRUE(runUntil([&] { return d->got.size() == 3; }));
    EXPECT_FALSE(d->got[2]) << "no connection gives nothing";
}

TEST_F(SmallQueries, TinyLinksAndKeywordClues) {
    EXPECT_EQ(QMURLShortener::shortenedURLFromResponse(R"(cb({"tinyurl":"a%b"}))"),
              fake_.base() + "/u/a%b");
    EXPECT_FALSE(QMURLShortener::shortenedURLFromResponse(R"(cb({"x":1}))"));
    EXPECT_EQ(ZVURLShortener::shortenedURLFromResponse(R"({"tinyurl":"a%b"})"),
              fake_.base() + "/t/a%25b");

    fake_.script("/service/tinyurl/json", {200, R"(_({"tinyurl":"Xy7"}))"});
    auto d = std::make_shared<Tiny>();
    auto s = std::make_unique<QMURLShortener>("http://m.example/a b", d);
    s->shorten();
    ASSERT_TRUE(runUntil([&] { return d->links.size() == 1; }));
    EXPECT_EQ(d->links[0], fake_.base() + "/u/Xy7");
    EXPECT_EQ(fake_.seen("/service/tinyurl/json")[0].target,
              "/service/tinyurl/json?url=http%3a%2f%2fm%2eexample%2fa%20b&cb=_");

    QMTipsQuery tips;
    tips.city = "北京";
    tips.keyword = "a";
    tips.type = 3;
    EXPECT_EQ(tips.url(), fake_.base() +
                              "/KeyWord/KeyWordClew?city=%25u5317%25u4eac&keyword=a&apptype=3&"
                              "type=1&cityflag=1&cb=_");
    const Tips t = QMTipsQuery::parseTips(json(
        R"({"input":"bj","cities":["北京"],"keyword":["甲,北京,东城, \t","乙,上海","丙,a,b, d9 "]})"));
    EXPECT_EQ(t.input, "bj");
    ASSERT_EQ(t.keywords.size(), 3u);
    EXPECT_FALSE(t.keywords[0].dataId) << "a blank fourth part is no data id";
    EXPECT_EQ(t.keywords[1].city, "上海");
    EXPECT_FALSE(t.keywords[1].district);
    EXPECT_EQ(t.keywords[2].dataId, "d9");
    EXPECT_TRUE(QMTipsQuery::parseTips(std::nullopt).keywords.empty());
}

TEST_F(SmallQueries, OlderHelpers) {
    // A 206 script is cut to the asked range by the fake, as a server would.
    std::string whole;
    for (int i = 0; i < 200; ++i) whole += char('a' + i % 26);
    fake_.scriptAll("/range", {{206, whole, "application/octet-stream"}, {200, whole}});
    const auto part = Http::getDataFromUrl(fake_.base() + "/range", 100, 50);
    ASSERT_TRUE(part);
    EXPECT_EQ(std::string(part->begin(), part->end()), whole.substr(100, 50));
    EXPECT_EQ(fake_.seen("/range")[0].headers.at("Range"), "bytes=100-149");
    EXPECT_EQ(fake_.seen("/range")[0].headers.at("Accept-Encoding"), "gzip");
    EXPECT_FALSE(Http::getBytesFromUrl(fake_.base() + "/range", 0, 0)) << "only 206 counts";

    fake_.scriptAll("/old", {{200, R"(_({"response":{"error":{"id":7}}}))"}, {200, "{"}});
    Hooked q(fake_.base() + "/old");
    q.execute();
    ASSERT_TRUE(runUntil([&] { return q.seen.size() == 1; }));
    q.execute();
    ASSERT_TRUE(runUntil([&] { return q.seen.size() == 2; }));
    EXPECT_EQ(q.seen, (std::vector<std::string>{"error 7", "none"}));

    fake_.scriptAll("/engine/api/rcstatus/json",
                    {{200, R"({"response":{}})"}, {200, R"({"response":{"exist":"1"}})"}});
    auto td = std::make_shared<Traffic>();
    auto t = std::make_shared<QMTrafficStatusQuery>();
    t->trafficStatusDelegate = td;
    t->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return t->isFinished(); }));
    drain();
    EXPECT_TRUE(td->got.empty()) << "no \"exist\", no message";
    t->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return td->got.size() == 1; }));
    EXPECT_TRUE(td->got[0]);
}

TEST_F(SmallQueries, LoadingTheSameImageTwiceAnswersOnce) {
    gfx::Bitmap dot;
    ASSERT_TRUE(dot.allocPixels(gfx::PixelFormat::kARGB8888, 2, 2));
    std::vector<uint8_t> png;
    ASSERT_TRUE(gfx::encodePng(dot, png));
    fake_.scriptAll("/pic.png", {Reply{200, std::string(png.begin(), png.end()), "image/png", true},
                                 {200, std::string(png.begin(), png.end()), "image/png"}});
    fake_.script("/bad.png", {200, "not an image", "image/png"});
    auto d = std::make_shared<Images>();
    QMImageLoader loader("thumbs");
    EXPECT_EQ(loader.cacheDirectory(), pathForApplicationCacheFolder() + "/thumbs");
    loader.delegate = d;
    loader.loadImageWithURL(fake_.base() + "/pic.png", 1);
    ASSERT_TRUE(runUntil([&] { return fake_.holding() == 1; }));
    // The first request is cancelled, not orphaned: only the second answers.
    loader.loadImageWithURL(fake_.base() + "/pic.png", 2);
    ASSERT_TRUE(runUntil([&] { return d->got.size() == 1; }));
    fake_.release();
    loader.loadImageWithURL(fake_.base() + "/bad.png", 3);
    ASSERT_TRUE(runUntil([&] { return d->got.size() == 2; }));
    drain();
    EXPECT_EQ(d->got, (std::vector<std::pair<bool, int>>{{true, 2}, {false, 3}}));
    EXPECT_EQ(loader.loading(), 0u);

    loader.loadImageWithURL(fake_.base() + "/pic.png", 4);
    loader.cancelLoadingImageWithURL(fake_.base() + "/pic.png");
    EXPECT_EQ(loader.loading(), 0u);
}
