// The drive intent query on the loopback API fake: what the intent service answers decides
// whether, and with which text, places are searched by name.
#include <gtest/gtest.h>

#include "Common/Query/QMEngineError.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Search/QMDriveIntentQuery.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

constexpr const char* kIntent = "/enginev2/intent";
constexpr const char* kByName = "/engine/api/navpoisearch/json";

struct Caller : QMDriveIntentQueryDelegate {
    bool done = false;
    std::optional<std::vector<QueryRecommendDetailPtr>> places;
    bool failed = false;
    std::optional<ns::Error> error;
    void intentQueryDidFinishWithRecommendations(
        QMDriveIntentQuery&,
        const std::optional<std::vector<QueryRecommendDetailPtr>>& p) override {
        done = true;
        places = p;
    }
    void intentQueryDidFinishWithError(QMDriveIntentQuery&,
                                       const std::optional<ns::Error>& e) override {
        done = true;
        failed = true;
        error = e;
    }
};

std::string places(std::initializer_list<const char*> names) {
    std::string items;
    for (const char* name : names)
        items += std::string(items.empty() ? "" : ",") + "{\"caption\":\"" + name + "\"}";
    return "{\"status\":\"OK\",\"result\":{\"endPoiList\":{\"items\":[" + items + "]}}}";
}

class IntentQuery : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(api_.start());
        ASSERT_TRUE(api_.writeOverrideFile(ns::paths::documents()));
        // A held request wakes the main loop, so that a test waiting on it looks again.
        api_.setOnChange([] { dispatch::mainQueue().async([] {}); });
    }

    std::shared_ptr<QMDriveIntentQuery> ask(const std::string& text) {
        auto query = std::make_shared<QMDriveIntentQuery>();
        query->text = text;
        query->bound = std::make_shared<Bound>(1, 2, 3, 4);
        query->delegate = caller_;
        query->executeAsynchronous();
        EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return caller_->done; }, 20)) << text;
        return query;
    }

    platform::test::Sandbox sandbox_;
    tools::FakeApi api_;
    std::shared_ptr<Caller> caller_ = std::make_shared<Caller>();
};

TEST_F(IntentQuery, ANavigationTargetOrTheSentenceItselfIsSearchedByName) {
    const struct {
        const char* intentReply;
        const char* searched;  // nullptr: no search, a failure without an error
    } cases[] = {
        {R"({"ret":101,"msg":"search it"})", "带我去人民公园吧"},
        {R"({"ret":0,"response":{"intent":"nav","params":{"targetpos":"人民公园"}}})", "人民公园"},
        {R"({"ret":"0","response":{"intent":"nav","params":{"targetpos":"滨江站"}}})", "滨江站"},
        {R"({"ret":0,"response":{"intent":"nav","params":{}}})", nullptr},
        {R"({"ret":0,"response":{"intent":"weather","params":{"targetpos":"北京"}}})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intentReply);
        *caller_ = Caller();
        api_.clearScripts();
        api_.clearSeen();
        api_.script(kIntent, {.body = c.intentReply});
        api_.script(kByName, {.body = places({"人民公园东门", "人民公园西门"})});
        auto query = ask("带我去人民公园吧");
        ASSERT_EQ(api_.seen(kIntent).size(), 1u);
        EXPECT_EQ(api_.seen(kIntent)[0].param("text"), "带我去人民公园吧");
        if (!c.searched) {
            EXPECT_TRUE(caller_->failed);
            EXPECT_EQ(caller_->error, std::nullopt);
            EXPECT_TRUE(api_.seen(kByName).empty());
            continue;
        }
        ASSERT_FALSE(caller_->failed);
        ASSERT_EQ(api_.seen(kByName).size(), 1u);
        EXPECT_EQ(api_.seen(kByName)[0].param("endname"), escape(c.searched));
        EXPECT_EQ(api_.seen(kByName)[0].param("bound"), "1.000000,2.000000,3.000000,4.000000");
        ASSERT_TRUE(caller_->places);
        EXPECT_EQ(caller_->places->size(), 2u);
        EXPECT_EQ(query->navPos(), c.searched) << "two places leave the target";
    }
}

TEST_F(IntentQuery, OnePlaceNamesTheTargetAndFailuresReachTheDelegate) {
    api_.script(kIntent,
                {.body = R"({"ret":0,"response":{"intent":"nav","params":{"targetpos":"站"}}})"});
    api_.script(kByName, {.body = places({"滨江站"})});
    EXPECT_EQ(ask("去站")->navPos(), "滨江站");

    // Nothing found still answers, with no places.
    *caller_ = Caller();
    api_.clearScripts();
    api_.script(kIntent, {.body = R"({"ret":101})"});
    api_.script(kByName, {.body = places({})});
    auto query = ask("无名之地");
    EXPECT_FALSE(caller_->failed);
    EXPECT_EQ(caller_->places, std::nullopt);
    EXPECT_EQ(query->navPos(), "无名之地");

    const struct {
        tools::FakeApi::Reply reply;
        const char* domain;
        int64_t code;
    } failures[] = {
        {{.body = R"({"ret":7,"msg":"服务忙"})"}, QMEngineErrorDomain, 7},
        {{.body = "not json"}, kCMQueryErrorDomain, kCMQueryErrorUnreadableReply},
        {{.body = R"({"msg":"no ret"})"}, kCMQueryErrorDomain, kCMQueryErrorUnreadableReply},
        {{.status = 500, .body = "down"}, kCMHttpErrorDomain, 500},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.reply.body);
        *caller_ = Caller();
        api_.clearScripts();
        api_.script(kIntent, f.reply);
        ask("去站");
        ASSERT_TRUE(caller_->failed);
        ASSERT_TRUE(caller_->error);
        EXPECT_EQ(caller_->error->domain, f.domain);
        EXPECT_EQ(caller_->error->code, f.code);
    }
    EXPECT_EQ(QMEngineError(*caller_->error).msg(), std::nullopt);
}

TEST_F(IntentQuery, CancelDropsTheSearchByNameAndNothingIsHeard) {
    api_.script(kIntent, {.body = R"({"ret":101})"});
    api_.script(kByName, {.body = places({"滨江站"}), .hold = true});
    auto query = std::make_shared<QMDriveIntentQuery>();
    query->text = "去 & 回";
    query->delegate = caller_;
    EXPECT_NE(query->url().find("/enginev2/intent?text=%E5%8E%BB%20%26%20%E5%9B%9E"),
              std::string::npos)
        << query->url();
    EXPECT_EQ(query->requestTimeOut(), 15);
    query->executeAsynchronous();
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return api_.holding() == 1; }, 20));
    ASSERT_TRUE(query->naviQuery());
    query->cancel();
    EXPECT_EQ(query->naviQuery(), nullptr);
    api_.release();
    ns::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(caller_->done);
}

}  // namespace
