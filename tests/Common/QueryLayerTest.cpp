// The query base, its JSON layer, engine errors, the signed API address and the reverse
// geocoder, against the loopback fake of the API hosts.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Common/Query/CMAPIService.h"
#include "Common/Query/CMEngineQuery.h"
#include "Common/Query/NetworkActivity.h"
#include "Common/Query/QMEngineRequest.h"
#include "Common/Query/QMGeoLocator.h"
#include "Common/Util/QMDataExtensions.h"
#include "platform/net/Error.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

using Reply = tools::FakeApi::Reply;

// Records every outcome a JSON query reports to itself.
class RecordingQuery : public CMEngineJsonQuery {
  public:
    using CMEngineJsonQuery::CMEngineJsonQuery;
    std::vector<std::string> events;
    std::optional<Json::Value> json;
    std::optional<ns::Error> error;

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                         const std::optional<Json::Value>& j) override {
        events.push_back("json");
        json = j;
    }
    void engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& e) override {
        events.push_back("error " + e.domain + " " + std::to_string(e.code));
        error = e;
    }
};

class Locations : public QMGeoLocatorDelegate {
  public:
    std::vector<std::optional<QMGeoLocation>> got;
    void geoLocator(QMGeoLocator&, const std::optional<QMGeoLocation>& l) override {
        got.push_back(l);
    }
};

class QueryLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_.setOnChange([] { ns::RunLoop::main().post([] {}); });
        ASSERT_TRUE(fake_.start());
        ASSERT_TRUE(fake_.writeOverrideFile(ns::paths::documents()));
    }
    bool runUntil(const std::function<bool()>& done) {
        return ns::RunLoop::main().runUntil(done, 20);
    }
    // Runs whatever is already posted, so that a test can say no report came.
    void drain() {
        while (ns::RunLoop::main().runOnce() > 0) {
        }
    }
    std::shared_ptr<RecordingQuery> query(const std::string& path) {
        return std::make_shared<RecordingQuery>(fake_.base() + path);
    }

    platform::test::Sandbox sandbox_;
    tools::FakeApi fake_;
};

}  // namespace

TEST(JsonLayerTest, CallbackWrapperAndEngineErrors) {
    EXPECT_FALSE(QMGetJSONString(std::string("no braces")));
    EXPECT_FALSE(QMGetJSONString(std::string("} backwards {")));
    EXPECT_FALSE(QMGetJSONString(std::nullopt));
    EXPECT_EQ(QMGetJSONString(std::string("_({\"a\":{\"b\":1}})")), "{\"a\":{\"b\":1}}");
    EXPECT_EQ(QMGetJSONString(std::string("[{\"a\":1},{\"b\":2}]")), "{\"a\":1},{\"b\":2}");

    auto parse = [](const char* text) { return ns::json::parse(text); };
    auto inner =
        engineErrorFromJSON(parse(R"({"response":{"error":{"id":105,"msg":"北京,咖啡"}}})"));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->errorId(), 105);
    EXPECT_FALSE(inner->fatal());
    auto both = engineErrorFromJSON(
        parse(R"({"Error":{"id":"7"},"response":{"Error":{"id":105,"msg":"x"}}})"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->errorId(), 7);
    EXPECT_TRUE(both->fatal());
    EXPECT_FALSE(both->msg());
    EXPECT_FALSE(engineErrorFromJSON(parse(R"({"response":{"results":[]}})")));
    EXPECT_FALSE(engineErrorFromJSON(std::nullopt));
}

TEST(EngineErrorTest, SentencesByIdAndTheErrorForm) {
    struct Case {
        int id;
        std::optional<std::string> msg;
        const char* sentence;
    };
    const Case cases[] = {
        {104, "北京,咖啡", "抱歉，在 北京 没有找到与 咖啡 相关的结果。"},
        {104, ",咖啡", "抱歉，没有找到与 咖啡 相关的结果。"},
        {104, std::nullopt, "抱歉，没有找到相关结果。"},
        {204, "换乘太多", "换乘太多"},
        {204, std::nullopt, "抱歉，没有找到相关结果。"},
        {201, std::nullopt, "抱歉, 在起点附近没有找到公交车站，请尝试更换查询词。"},
        {210, "x", "抱歉，在起终点之间没有找到换乘线路。"},
        {307, std::nullopt, "抱歉，没有找到与您输入的起点相关的信息，请尝试更换查询词。"},
        {301, std::nullopt, "抱歉，起终点之间没有找到可通行的路线。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QMEngineError(c.id, c.msg).fullMessage(), c.sentence) << c.id;

    QMEngineError fatal(301, "内部错误");
    fatal.setFatal(true);
    EXPECT_EQ(fatal.fullMessage(), "发生未知错误。");
    const ns::Error form = fatal.error();
    EXPECT_EQ(form.domain, "QMEngineErrorDomain");
    EXPECT_EQ(form.code, 301);
    // One key, the one both the writer and the reader use.
    EXPECT_EQ(form.userInfo["QMEngineErrorUserInfoKeyMessage"].asString(), "内部错误");
    const QMEngineError back = QMEngineError::errorWithNSError(form);
    EXPECT_EQ(back.msg(), "内部错误");
    EXPECT_EQ(back.fullMessage(), "抱歉，起终点之间没有找到可通行的路线。");
    EXPECT_EQ(QMEngineError(3, std::nullopt).description(), "[id: 3, message: (null)]");
}

TEST_F(QueryLayerTest, PostFormsGetsStatusesAndEngineErrors) {
    fake_.script("/form", {200, R"(cb({"ok":1}))"});
    auto post = query("/form");
    post->addPostValue(std::string("北京"), std::string("city"));
    post->addPostValue(std::nullopt, std::string("usrid"));  // left out, not sent as "null"
    post->addPostValue(std::string("x"), std::nullopt);
    post->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return !post->events.empty(); }));
    EXPECT_EQ(post->events, std::vector<std::string>{"json"});
    EXPECT_EQ((*post->json)["ok"].asInt(), 1);
    ASSERT_EQ(fake_.seen("/form").size(), 1u);
    EXPECT_EQ(fake_.seen("/form")[0].method, "POST");
    EXPECT_EQ(fake_.seen("/form")[0].body, "city=%E5%8C%97%E4%BA%AC");

    fake_.script("/plain", {200, "not json"});
    auto get = query("/plain?k=a%20b&x=1,2");
    get->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return !get->events.empty(); }));
    EXPECT_EQ(get->events, std::vector<std::string>{"json"})
        << "the base leaves a bad body to its query";
    EXPECT_FALSE(get->json);
    EXPECT_EQ(fake_.seen("/plain")[0].method, "GET");
    EXPECT_EQ(fake_.seen("/plain")[0].target, "/plain?k=a%20b&x=1,2");

    fake_.script("/missing", {404, R"({"response":{"error":{"id":105}}})"});
    auto missing = query("/missing");
    missing->setNeedHandleEngineError(true);
    missing->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return !missing->events.empty(); }));
    EXPECT_EQ(missing->events, std::vector<std::string>{"error http 404"});

    const std::string engineReply = R"(_({"response":{"error":{"id":105,"msg":"北京,咖啡"}}}))";
    fake_.script("/engine", {200, engineReply});
    auto handled = query("/engine");
    handled->setNeedHandleEngineError(true);
    handled->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return !handled->events.empty(); }));
    EXPECT_EQ(handled->events, std::vector<std::string>{"error QMEngineErrorDomain 105"});
    EXPECT_EQ(QMEngineError::errorWithNSError(*handled->error).msg(), "北京,咖啡");
    auto passed = query("/engine");
    passed->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return !passed->events.empty(); }));
    EXPECT_EQ(passed->events, std::vector<std::string>{"json"});
    EXPECT_EQ(NetworkActivity::count(), 0);
}

TEST_F(QueryLayerTest, RunAgainCancelAndOwnerLettingGo) {
    fake_.scriptAll("/slow",
                    {Reply{200, R"({"n":1})", "application/json", true}, {200, R"({"n":2})"}});
    auto q = query("/slow");
    q->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return fake_.holding() == 1; }));
    EXPECT_TRUE(NetworkActivity::visible());
    q->executeAsynchronous();  // cancels the first, silently
    ASSERT_TRUE(runUntil([&] { return !q->events.empty(); }));
    fake_.release();
    drain();
    EXPECT_EQ(q->events, std::vector<std::string>{"json"});
    EXPECT_EQ((*q->json)["n"].asInt(), 2);
    EXPECT_EQ(NetworkActivity::count(), 0);

    // Cancelled: no hook, no indicator, and the query goes once its owner lets go.
    fake_.script("/held", Reply{200, "{}", "application/json", true});
    auto cancelled = query("/held");
    std::weak_ptr<RecordingQuery> watch = cancelled;
    // Counted by the total: the first reply released above may still be leaving its hold.
    const int held = fake_.heldTotal();
    cancelled->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return fake_.heldTotal() == held + 1; }));
    cancelled->cancel();
    EXPECT_EQ(NetworkActivity::count(), 0);
    cancelled.reset();
    EXPECT_TRUE(watch.expired());
    fake_.release();
    drain();

    // A running query lives on after its owner lets go, and still reports.
    bool reported = false;
    struct Reporting : RecordingQuery {
        using RecordingQuery::RecordingQuery;
        bool* flag = nullptr;
        void engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                             const std::optional<Json::Value>&) override {
            *flag = true;
        }
    };
    fake_.script("/orphan", {200, "{}"});
    auto orphan = std::make_shared<Reporting>(fake_.base() + "/orphan");
    orphan->flag = &reported;
    std::weak_ptr<Reporting> orphanWatch = orphan;
    orphan->executeAsynchronous();
    orphan.reset();
    EXPECT_FALSE(orphanWatch.expired());
    ASSERT_TRUE(runUntil([&] { return reported; }));
    EXPECT_TRUE(orphanWatch.expired());

    fake_.script("/sync", {200, R"({"s":1})"});
    auto sync = query("/sync");
    sync->executeSynchronous();
    EXPECT_EQ(sync->events, std::vector<std::string>{"json"}) << "hooks ran before it returned";
}

TEST_F(QueryLayerTest, SignedAddressesFollowTheServersRule) {
    const std::string key = "0123456789abcdefghijklmn";
    CMAPIService::setAppID("nvnav_iphone", key);
    CMAPIService bare;
    bare.setRequestURLPath("/tips/tip");
    const std::string sign =
        stringByGeneratingMD5HashUsingUpperCase("/tips/tipappidnvnav_iphone" + key, true);
    EXPECT_EQ(bare.url(), fake_.base() + "/tips/tip?appid=nvnav_iphone&sign=" + sign);

    Json::Value common;
    common["prd"] = "zuvo";
    common["key"] = "common";
    common["devid"] = 7;
    CMAPIService::setAPIServiceCommonParams(common);
    CMAPIService s;
    s.setRequestURLPath("/p");
    Json::Value query;
    query["key"] = "北京 西";
    s.setQueryParams(query);
    s.addPostValue(std::string("secret"), std::string("body"));
    EXPECT_EQ(s.signatureText(), "/pappidnvnav_iphonebodysecretdevid7key北京 西prdzuvo" + key);
    const std::string expected =
        fake_.base() +
        "/p?devid=7&key=%E5%8C%97%E4%BA%AC%20%E8%A5%BF&prd=zuvo&appid=nvnav_iphone&sign=" +
        stringByGeneratingMD5HashUsingUpperCase(s.signatureText(), true);
    EXPECT_EQ(s.url(), expected) << "the query value wins, the post field is signed only";
}

TEST_F(QueryLayerTest, ReverseGeocoderNamesAPointOrSaysNothing) {
    QMGeoLocator::setEngineAPIClientID("0123456789abcdef");
    auto delegate = std::make_shared<Locations>();
    QMGeoLocator locator;
    locator.delegate = delegate;
    locator.locate();  // no coordinate: nothing at all
    drain();
    EXPECT_TRUE(delegate->got.empty());
    EXPECT_TRUE(fake_.seen().empty());

    const char* path = "/engine/api/regeocoder/json";
    fake_.scriptAll(
        path,
        {Reply{200, R"({"status":"ok","response":{"data":[{"address":"first"}]}})",
               "application/json", true},
         {500,
          R"({"status":"ok","response":{"data":[{"address":"","province":"北京市","city":"海淀区"}]}})"}});
    locator.coordinate = Coord::coordWithX(12958736.5, 4825923.25);
    locator.locate();
    ASSERT_TRUE(runUntil([&] { return fake_.holding() == 1; }));
    locator.locate();
    ASSERT_TRUE(runUntil([&] { return !delegate->got.empty(); }));
    fake_.release();
    drain();
    ASSERT_EQ(delegate->got.size(), 1u) << "only the second request is reported";
    ASSERT_TRUE(delegate->got[0]);
    EXPECT_EQ(delegate->got[0]->locationDescription(), "北京市海淀区");
    const auto seen = fake_.seen(path);
    EXPECT_EQ(seen.back().param("points"), "12958736.500000,4825923.250000");
    EXPECT_EQ(seen.back().param("clientid"), "0123456789abcdef");

    const std::pair<const char*, const char*> failures[] = {
        {"empty data", R"({"status":"ok","response":{"data":[]}})"},
        {"status", R"({"status":"error","response":{"data":[{"address":"x"}]}})"},
        {"blank place", R"({"status":"ok","response":{"data":[{"address":""}]}})"},
        {"no JSON", "<html>"},
    };
    for (const auto& [name, body] : failures)
        EXPECT_FALSE(QMGeoLocator::parseReply(std::string(body))) << name;
}

TEST(TipsReplyTest, CodesEmptyListsAndShortLines) {
    auto refused = CMTipsQuery::parseReply(std::string(R"({"code":3})"), {});
    ASSERT_TRUE(refused.error);
    EXPECT_TRUE(refused.error->is(QMEngineErrorDomain, 3));
    EXPECT_EQ(QMEngineError::errorWithNSError(*refused.error).fullMessage(),
              "抱歉，没有找到相关结果。");

    auto empty =
        CMTipsQuery::parseReply(std::string(R"({"code":0,"response":{"results":[]}})"), {});
    EXPECT_FALSE(empty.error);
    EXPECT_FALSE(empty.tips) << "no suggestions is none, not an empty list";

    auto lines = CMTipsQuery::parseReply(
        std::string(
            R"({"code":"0","response":{"results":["lonely","b,公交站","c,分类","q,店,d9"]}})"),
        {0, 6});
    ASSERT_TRUE(lines.tips);
    ASSERT_EQ(lines.tips->size(), 3u) << "a line of one part is dropped";
    EXPECT_EQ((*lines.tips)[0].type, 3);
    EXPECT_EQ((*lines.tips)[1].type, 2);
    EXPECT_TRUE((*lines.tips)[1].extensions.empty()) << "only plain suggestions carry extensions";
    EXPECT_EQ((*lines.tips)[2].extensions, (std::map<int, std::string>{{0, "d9"}}))
        << "an extension beyond the line gets no entry";

    std::string crowd = R"({"code":0,"response":{"results":[)";
    for (int i = 0; i < 5000; ++i) crowd += (i ? "," : "") + std::string(R"("t,词")");
    const auto many = CMTipsQuery::parseReply(crowd + "]}}", {});
    ASSERT_TRUE(many.tips);
    EXPECT_EQ(many.tips->size(), kCMMaxTips) << "a list longer than the screen's is cut";

    // Fields come back in the order they were asked, whatever their numbers; a number that
    // names no field was never asked and takes no place.
    const std::string line = R"({"code":0,"response":{"results":["x,站,北京,东城,12.5"]}})";
    const std::pair<std::vector<int>, std::map<int, std::string>> asked[] = {
        {{1, 2}, {{1, "北京"}, {2, "东城"}}},
        {{2, 1}, {{2, "北京"}, {1, "东城"}}},
        {{1, 99, 2, 3}, {{1, "北京"}, {2, "东城"}, {3, "12.5"}}},
        {{6}, {{6, "北京"}}},
    };
    for (const auto& [numbers, expected] : asked) {
        auto parsed = CMTipsQuery::parseReply(line, numbers);
        ASSERT_TRUE(parsed.tips);
        EXPECT_EQ(parsed.tips->at(0).extensions, expected) << numbers.size();
    }
}

namespace {
// A message class as the protocol-buffer runtime shapes them: it parses itself from bytes.
struct DigitsMessage {
    std::string digits;
    bool ParseFromArray(const void* data, int size) {
        digits.assign(static_cast<const char*>(data), size_t(size));
        return digits.find_first_not_of("0123456789") == std::string::npos;
    }
};

class DigitsQuery : public CMEnginePBQuery {
  public:
    using CMEnginePBQuery::CMEnginePBQuery;
    std::vector<std::string> got;

  protected:
    void enginePBQueryDidFinishWithObject(CMEnginePBQuery&, std::shared_ptr<void> object) override {
        got.push_back(object ? static_cast<DigitsMessage*>(object.get())->digits : "none");
    }
    void enginePBQueryDidFinishWithError(CMEnginePBQuery&, const ns::Error& e) override {
        got.push_back("error " + std::to_string(e.code));
    }
};
}  // namespace

TEST_F(QueryLayerTest, MessageRepliesParseByTheirClass) {
    fake_.scriptAll("/pb", {{200, "12345"}, {200, "12a45"}, {503, "12345"}});
    auto q = std::make_shared<DigitsQuery>(fake_.base() + "/pb");
    q->setPBMessageClass(CMEnginePBQuery::messageClass<DigitsMessage>());
    for (size_t i = 1; i <= 3; ++i) {
        q->executeAsynchronous();
        ASSERT_TRUE(runUntil([&] { return q->got.size() == i; }));
    }
    EXPECT_EQ(q->got, (std::vector<std::string>{"12345", "none", "error 503"}));
    q->setPBMessageClass(nullptr);
    EXPECT_FALSE(q->PBObject()) << "no message class, no message";
}

TEST_F(QueryLayerTest, EngineRequestHelpersReadRepliesAndCacheOnlyWhenAsked) {
    fake_.scriptAll("/detail", {{200, R"(cb({"response":{"Error":{"id":"112","msg":"北京,无"}}}))",
                                 "application/json"}});
    auto run = [&](const std::shared_ptr<net::Request>& r) {
        bool done = false;
        r->setFinished([&](net::Request&) { done = true; });
        r->setFailed([&](net::Request&) { done = true; });
        r->start();
        return runUntil([&] { return done; });
    };
    auto plain = QMEngineRequest::requestWithEngineUrl(fake_.base() + "/detail?x=1,2");
    ASSERT_TRUE(run(plain));
    std::optional<QMEngineError> engineError;
    auto json = QMEngineRequest::responseJsonWithEngineError(*plain, &engineError);
    ASSERT_TRUE(json);
    ASSERT_TRUE(engineError);
    EXPECT_EQ(engineError->errorId(), 112);
    EXPECT_EQ(fake_.seen("/detail").back().target, "/detail?x=1,2") << "the address goes as given";

    auto cached = QMEngineRequest::initWithEngineUrl(fake_.base() + "/detail?x=1,2", true);
    ASSERT_TRUE(run(cached));
    auto again = QMEngineRequest::requestWithEngineUrl(fake_.base() + "/detail?x=1,2");
    ASSERT_TRUE(run(again));
    EXPECT_EQ(fake_.seen("/detail").size(), 3u)
        << "without the cache every request asks the server";
    EXPECT_FALSE(again->didUseCachedResponse());
}

TEST_F(QueryLayerTest, AReplyThatArrivedButWasNotDeliveredIsDroppedByCancel) {
    fake_.setOnChange(nullptr);  // only the replies may post to the main loop here
    while (ns::RunLoop::main().runOnce() > 0) {
    }
    // Spins (no sleep) until the reply has been handed to the main loop, which is not running.
    auto arrived = [] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ns::RunLoop::main().hasPending() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return ns::RunLoop::main().hasPending();
    };

    fake_.script("/quick", {200, "{}"});
    auto q = query("/quick");
    std::weak_ptr<RecordingQuery> watch = q;
    q->executeAsynchronous();
    ASSERT_TRUE(arrived());
    q->cancel();
    q.reset();
    EXPECT_TRUE(watch.expired());
    while (ns::RunLoop::main().runOnce() > 0) {
    }
    EXPECT_EQ(NetworkActivity::count(), 0);

    fake_.script("/engine/api/regeocoder/json",
                 {200, R"({"status":"ok","response":{"data":[{"address":"x"}]}})"});
    auto geo = std::make_shared<Locations>();
    auto locator = std::make_unique<QMGeoLocator>();
    locator->coordinate = Coord::coordZero();
    locator->delegate = geo;
    locator->locate();
    ASSERT_TRUE(arrived());
    locator.reset();
    while (ns::RunLoop::main().runOnce() > 0) {
    }
    EXPECT_TRUE(geo->got.empty());
}

TEST_F(QueryLayerTest, ACutReplyOrAnUnknownPathIsAFailureNotAnAnswer) {
    fake_.script("/cut", Reply{200, R"({"response":{"results":["t,天安门","t,故宫"]}})",
                               "application/json", false, 0, true});
    auto cut = query("/cut");
    cut->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return !cut->events.empty(); }));
    ASSERT_TRUE(cut->error);
    EXPECT_EQ(cut->error->domain, net::kErrorDomain) << "a body cut short is a transport failure";

    auto unknown = query("/nowhere");
    unknown->executeAsynchronous();
    ASSERT_TRUE(runUntil([&] { return !unknown->events.empty(); }));
    EXPECT_EQ(unknown->events, std::vector<std::string>{"error http 404"});
}
