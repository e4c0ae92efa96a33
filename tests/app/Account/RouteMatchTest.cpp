// The route of a saved route favourite: by its id, after matching a cloud id to a route id,
// or planned afresh; every way the match can fail reports once.
#include <gtest/gtest.h>
#include <algorithm>

#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "app/Route/ZVNavFromFav.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Timer.h"
#include "tests/app/Account/AccountFixture.h"

namespace {

using namespace account_test;
using Reply = tools::FakeApi::Reply;
constexpr const char* kMatch = "/usercenter/bmsync/routematch";

// Records the searches instead of asking the route service.
struct RecordingNavFromFav : ZVNavFromFav {
    std::vector<std::string> savedSearches;
    int newSearches = 0;
    void searchSavedRoute(const std::string& routeId, const Coord& origin, double) override {
        savedSearches.push_back(routeId + "@" + std::to_string(int(origin.x())));
    }
    void searchRoute(const Coord&, const Coord&, double) override { ++newSearches; }
};

struct Failures : ZVNavFromFavDelegate {
    std::vector<int> codes;
    bool offMain = false;
    void completeWithFavTraffic(const DriveNavigationTrafficSegments&,
                                const DriveNavigationInfoPtr&, bool, const std::string&,
                                ZVRouteSearcher&) override {}
    void failedNavFav(int code) override {
        codes.push_back(code);
        offMain = offMain || !ns::isMainThread();
    }
};

class RouteMatch : public AccountTest {
  protected:
    void SetUp() override {
        AccountTest::SetUp();
        store_ = openStore();
        logIn();
        nav_ = std::make_shared<RecordingNavFromFav>();
        nav_->setManager(store_.get());
        nav_->setDelegate(failures_);
    }
    std::unique_ptr<ZVFavouritesManager> store_;
    std::shared_ptr<RecordingNavFromFav> nav_;
    std::shared_ptr<Failures> failures_ = std::make_shared<Failures>();
};

TEST_F(RouteMatch, ASavedRouteWithoutIdIsMatchedAndTheFavouriteTakesTheRouteId) {
    const std::string cloudId = centre_.seedFavourite(kPhone, "navs", "回家", Json::Value());
    auto route = std::make_shared<DriveNavigationInfo>();
    auto favourite = ZVFavouriteOf(route, "回家", "");
    favourite->dataId = "local-id";
    favourite->cloudId = cloudId;
    ASSERT_TRUE(store_->addFavourite(*favourite, false));

    nav_->getRouteFromFavStart({1, 2}, {3, 4}, "", true, cloudId, 1, 10);
    ASSERT_TRUE(waitFor([&] { return !nav_->savedSearches.empty(); }));
    const auto seen = api_.seen(kMatch);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].param("bmid"), cloudId);
    EXPECT_EQ(seen[0].param("format"), "json");
    EXPECT_EQ(seen[0].param("token"), ZVAccountCenter::sharedInstance().account()->token);
    const std::string matched = "R" + cloudId;
    EXPECT_EQ(nav_->savedSearches, std::vector<std::string>{matched + "@0"});
    auto stored = store_->favouriteWithCloudId(cloudId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->dataId, matched);
    EXPECT_FALSE(store_->favouriteWithDataId("local-id"));
    EXPECT_TRUE(failures_->codes.empty());
}

TEST_F(RouteMatch, KnownRoutesAndUnsavedRoutesNeedNoMatch) {
    nav_->getRouteFromFavStart({1, 2}, {3, 4}, "R9", true, "c9", 1, 10);
    nav_->requestNewFavRoute({5, 6}, 10);
    nav_->getRouteFromFavStart({1, 2}, {3, 4}, "", false, "c9", 1, 10);
    nav_->requestNewFavRoute({5, 6}, 10);  // no route id: nothing
    runFor(1);
    EXPECT_EQ(nav_->savedSearches, (std::vector<std::string>{"R9@0", "R9@5"}));
    EXPECT_EQ(nav_->newSearches, 1);
    EXPECT_TRUE(api_.seen(kMatch).empty());
    EXPECT_TRUE(failures_->codes.empty());
}

TEST_F(RouteMatch, EachFailedMatchIsReportedOnce) {
    struct Case {
        Reply reply;
        int code;
    };
    Reply cut{200, R"({"ret":0,"response":"R1"})"};
    cut.cutAt = 5;
    const Case cases[] = {
        {{500, "{}"}, ZVNavFromFav::kMatchTransportFailed},
        {cut, ZVNavFromFav::kMatchTransportFailed},
        {{200, "not json"}, ZVNavFromFav::kMatchTransportFailed},
        {{200, R"({"ret":3,"response":"R1"})"}, 3},
        {{200, R"({"response":"R1"})"}, ZVBaseJsonRequestModel::kNoResultCode},
    };
    for (const auto& c : cases) {
        api_.unscript(kMatch);
        api_.script(kMatch, c.reply);
        failures_->codes.clear();
        nav_->getRouteFromFavStart({1, 2}, {3, 4}, "", true, "c1", 1, 10);
        ASSERT_TRUE(waitFor([&] { return !failures_->codes.empty(); })) << c.reply.body;
        runFor(1);
        EXPECT_EQ(failures_->codes, std::vector<int>{c.code}) << c.reply.body;
    }
    EXPECT_TRUE(nav_->savedSearches.empty());
}

// The match is made and started on the background queue: the main thread goes on while the
// server holds it, a cancel (even before it has started) drops its answer, and the answer of
// the one that counts comes back on the main thread.
TEST_F(RouteMatch, TheMatchRunsOffTheMainThreadAndACancelDropsItsAnswer) {
    api_.script(kMatch, Reply{200, R"({"ret":5,"response":""})", "application/json", true});
    nav_->getRouteFromFavStart({1, 2}, {3, 4}, "", true, "c1", 1, 10);
    nav_->cancelRequest();
    nav_->setDelegate(failures_);
    nav_->getRouteFromFavStart({1, 2}, {3, 4}, "", true, "c2", 1, 10);
    int ticks = 0;
    auto timer = ns::Timer::scheduled(0.1, true, [&] { ++ticks; });
    auto secondHeld = [&] {
        for (const auto& s : api_.seen(kMatch))
            if (s.param("bmid") == "c2") return api_.holding() >= 1;
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return secondHeld() && ticks >= 3; }));
    api_.release();
    ASSERT_TRUE(waitFor([&] { return !failures_->codes.empty(); }));
    ASSERT_TRUE(dispatch::test::waitIdle());
    runFor(1);
    timer->invalidate();
    EXPECT_EQ(failures_->codes, std::vector<int>{5}) << "only the second match answers";
    EXPECT_FALSE(failures_->offMain);
    // The cancelled match may have left before its cancel: on a connection of its own it can
    // even arrive after the second. What counts is that the second was sent and only it answers.
    const auto seen = api_.seen(kMatch);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                            [](const auto& s) { return s.param("bmid") == "c2"; }));
}

}  // namespace
