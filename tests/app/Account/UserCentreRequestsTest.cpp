// The user centre's request model: encoding, the common parameters, the body and the header
// that names it, result codes, failures and a cancel during a background parse.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/dispatch/Queue.h"
#include "platform/ns/Json.h"
#include "tests/app/Account/AccountFixture.h"

namespace {

using namespace account_test;
using Reply = tools::FakeApi::Reply;

struct Recorder : ZVRequestModelObserver {
    std::vector<std::string> events;
    void modelDidStartLoad(ZVBaseJsonRequestModel&) override { events.push_back("start"); }
    void modelDidFinishLoad(ZVBaseJsonRequestModel&) override { events.push_back("finish"); }
    void modelDidFailLoadWithError(ZVBaseJsonRequestModel&, const ns::Error& e) override {
        events.push_back("fail " + std::to_string(e.code));
    }
    void modelDidCancelLoad(ZVBaseJsonRequestModel&) override { events.push_back("cancel"); }
    void modelAsynchronizeParseFinish(ZVBaseJsonRequestModel&) override {
        events.push_back("parsed");
    }
};

// A GET model of its own, to see the query.
struct Probe : ZVBaseJsonRequestModel {
    std::string url;
    explicit Probe(std::string u) : url(std::move(u)) {}
    std::string createURL() override { return url; }
    void generatePostParameters() override {
        setParameterValue("a b", "q");
        setParameterValue("", "empty");
    }
};

TEST(UserCentreEncoding, EscapesEveryReservedByteAndLeavesOutEmptyFormValues) {
    EXPECT_EQ(ZVBaseJsonRequestModel::urlEncode("a b/c-_.~"), "a%20b%2Fc-_.~");
    for (char c : std::string("!*'();:@&=+$,/?%#[] "))
        EXPECT_EQ(ZVBaseJsonRequestModel::urlEncode(std::string(1, c)).front(), '%') << c;
    EXPECT_EQ(ZVBaseJsonRequestModel::urlEncode("北"), "%E5%8C%97");
    EXPECT_EQ(ZVBaseJsonRequestModel::generatePostBody(
                  {{"a", "1"}, {"b", ""}, {"c", " \t"}, {"d", "x%20y"}}),
              "a=1&d=x%20y");
}

TEST(UserCentreReplies, OnlyAnExplicitZeroIsSuccess) {
    const std::pair<const char*, int> replies[] = {
        {R"({"ret":0})", 0},
        {R"({"ret":"0"})", 0},
        {R"({"ret":102})", 102},
        {R"({"msg":"ok"})", ZVBaseJsonRequestModel::kNoResultCode},
        {R"({"ret":"abc"})", ZVBaseJsonRequestModel::kNoResultCode},
        {R"({"ret":null})", ZVBaseJsonRequestModel::kNoResultCode},
        {R"([0])", ZVBaseJsonRequestModel::kNoResultCode},
    };
    for (const auto& [text, code] : replies) {
        auto model = ZVBaseJsonRequestModel::make<ZVLogoutRequestModel>("t");
        model->setJson(*ns::json::parse(text));
        EXPECT_EQ(model->errCode(), code) << text;
    }
    EXPECT_FALSE(replaceNSNull(Json::Value()));
    EXPECT_FALSE(replaceNSNull(Json::Value("<null>")));
    EXPECT_TRUE(replaceNSNull(Json::Value(0)));
}

class UserCentreRequests : public AccountTest {};

TEST_F(UserCentreRequests, AccountFormsCarryTheDeviceAndTheLastAccountUnderTheirOwnType) {
    auto first = ZVBaseJsonRequestModel::make<ZVLogoutRequestModel>("tok en/1");
    first->load();
    ASSERT_TRUE(waitFor([&] { return !first->isLoading(); }));
    auto seen = api_.seen("/usercenter/secure/logout").back();
    for (const char* key :
         {"deviceid", "uvid", "os", "manufacturer", "platform", "version", "product"})
        EXPECT_FALSE(seen.param(key).empty()) << key;
    EXPECT_EQ(seen.params.count("userid"), 0u) << "no account stored yet";
    EXPECT_EQ(seen.param("token"), "tok en/1");
    EXPECT_NE(seen.body.find("token=tok%20en%2F1"), std::string::npos);
    EXPECT_EQ(seen.headers.at("Content-Type").rfind("application/x-www-form-urlencoded", 0), 0u);

    logIn();
    const std::string id = ZVAccountCenter::sharedInstance().account()->ID;
    ZVAccountCenter::sharedInstance().logout();
    auto second = ZVBaseJsonRequestModel::make<ZVLogoutRequestModel>("t");
    second->load();
    ASSERT_TRUE(waitFor([&] { return !second->isLoading(); }));
    EXPECT_EQ(api_.seen("/usercenter/secure/logout").back().param("userid"), id)
        << "the last account's id is still sent";
}

TEST_F(UserCentreRequests, AGetPutsEmptyValuesInTheQueryAndASecondLoadWaits) {
    api_.script("/probe", Reply{200, R"({"ret":0})", "application/json", true});
    auto probe = ZVBaseJsonRequestModel::make<Probe>(api_.base() + "/probe?x=1");
    probe->setBPost(false);
    probe->load();
    ASSERT_TRUE(waitFor([&] { return api_.holding() == 1; }));
    probe->load();
    api_.release();
    ASSERT_TRUE(waitFor([&] { return !probe->isLoading(); }));
    runFor(1);
    const auto seen = api_.seen("/probe");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].target.find("?x=1&"), std::string::npos);
    EXPECT_NE(seen[0].target.find("q=a%20b"), std::string::npos);
    EXPECT_TRUE(seen[0].target.ends_with("&empty=")) << seen[0].target;
}

TEST_F(UserCentreRequests, BadStatusesAndBodiesFailAndAccountsAreStoredOnlyOnSuccess) {
    auto recorder = std::make_shared<Recorder>();
    const std::pair<Reply, std::string> cases[] = {
        {{500, R"({"ret":0})"}, "fail 500"},
        {{200, "<html>"}, "fail -1016"},
        {{200, R"({"ret":101,"response":{"token":"x"}})"}, "finish"},
        {{200, R"({"response":{"token":"x","userId":"u"}})"}, "finish"},
    };
    for (const auto& [reply, event] : cases) {
        api_.unscript("/usercenter/secure/login");
        api_.script("/usercenter/secure/login", reply);
        auto model = ZVBaseJsonRequestModel::make<ZVLoginRequestModel>(kPhone, "d");
        recorder->events.clear();
        model->addObserver(recorder);
        model->load();
        ASSERT_TRUE(waitFor([&] { return !model->isLoading(); }));
        EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", event})) << reply.body;
        EXPECT_FALSE(ZVAccountCenter::sharedInstance().isLogin()) << reply.body;
    }
}

// The token and the key that signs every sync are stored in the defaults: owner-only, also
// where an older run left the file readable to all.
TEST_F(UserCentreRequests, TheStoredTokenAndKeyAreTheOwnersAlone) {
    const std::string path = ns::UserDefaults::filePath();
    ASSERT_TRUE(ns::files::writeAtomically(path, "{}", 0644));
    ns::UserDefaults::standard().reset();
    logIn();
    ASSERT_NE(ns::files::readAll(path).value_or("").find(
                  ZVAccountCenter::sharedInstance().account()->token),
              std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A reply is bounded by what a user's favourites can need (16 MB), and by its count of values:
// a reply far denser than favourites are would cost the tree a hundred times its bytes.
TEST_F(UserCentreRequests, RepliesBeyondWhatFavouritesNeedAreRefusedBeforeParsing) {
    const std::string item =
        R"({"status":"detailUpdated","id":"c1","version":3,"createTime":1700000000000,)"
        R"("data":{"dataid":"d1","caption":"故宫","address":"景山前街4号","x":"12950000.5",)"
        R"("y":"4830000.25"}})";
    auto listOf = [&](size_t bytes, const std::string& element) {
        std::string body = R"({"ret":0,"response":{"pois":[)";
        while (body.size() < bytes) body += element + ",";
        return body + element + "]}}";
    };
    const std::pair<std::string, bool> cases[] = {
        {listOf(size_t(15) << 20, item), true},   // some 70,000 places: taken
        {listOf(size_t(17) << 20, item), false},  // beyond the bound
        {listOf(size_t(2) << 20, "0"), false},    // a million bare values in 2 MB
        {listOf(size_t(2) << 20, "{}"), false},
    };
    auto recorder = std::make_shared<Recorder>();
    for (const auto& [body, taken] : cases) {
        api_.unscript("/usercenter/secure/logout");
        api_.script("/usercenter/secure/logout", Reply{200, body});
        auto model = ZVBaseJsonRequestModel::make<ZVLogoutRequestModel>("t");
        recorder->events.clear();
        model->addObserver(recorder);
        model->load();
        ASSERT_TRUE(waitFor([&] { return !model->isLoading(); }, 60)) << body.size();
        ASSERT_EQ(recorder->events.size(), 2u) << body.size();
        EXPECT_EQ(recorder->events[1] == "finish", taken)
            << body.size() << " " << recorder->events[1];
    }
}

TEST_F(UserCentreRequests, ACancelDuringABackgroundParseStillEndsWithTheFinish) {
    logIn();
    dispatch::test::setGlobalInline(false);
    auto recorder = std::make_shared<Recorder>();
    auto check = ZVBaseJsonRequestModel::make<ZVFavorSynDownloadRequestModel>();
    check->addObserver(recorder);
    check->load();
    ASSERT_TRUE(waitFor([&] { return !check->isLoading(); }));
    check->cancel();  // the reply is in: only the parse is told to stop
    ASSERT_TRUE(waitFor([&] { return recorder->events.size() >= 3; }));
    EXPECT_TRUE(check->parseCanceled());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "parsed", "finish"}));
}

}  // namespace
