// The route searcher that stands in until route planning exists: answers on the main queue,
// and only the current searcher's answer is delivered.
#include <gtest/gtest.h>

#include "app/Route/ZVRouteSearcher.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace {

struct Answers : ZVRouteSearcherDelegate {
    void successWithRouteSearcher(
        ZVRouteSearcher& s, const DriveNavigationInfoPtr& route,
        const std::vector<std::shared_ptr<DriveNavigationTrafficSegment>>&,
        const std::vector<Json::Value>& summaries) override {
        from.push_back(&s);
        routes.push_back(route);
        summaryCount += summaries.size();
    }
    std::vector<ZVRouteSearcher*> from;
    std::vector<DriveNavigationInfoPtr> routes;
    size_t summaryCount = 0;
};

}  // namespace

TEST(RouteSearcherStandIn, OnlyTheCurrentSearcherIsAnsweredOnTheMainQueue) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install();
    auto answers = std::make_shared<Answers>();
    auto first = std::make_shared<ZVHomePageRouteSearcher>();
    auto second = std::make_shared<ZVHomePageRouteSearcher>();
    first->setDelegate(answers);
    second->setDelegate(answers);
    EXPECT_EQ(first->searchType(), 4);
    ASSERT_NE(first->naviEngine(), nullptr);
    EXPECT_NE(first->naviEngine()->naviCtrl(), nullptr);

    first->searchRouteFromOrigin(Coord(0, 0), Coord(3000, 4000), 100);
    second->searchRouteFromOrigin(Coord(0, 0), Coord(600, 800), 2, 100);
    EXPECT_TRUE(answers->from.empty());
    ns::RunLoop::main().runFor(0.1);
    ASSERT_EQ(answers->from.size(), 1u);
    EXPECT_EQ(answers->from[0], second.get());
    EXPECT_DOUBLE_EQ(answers->routes[0]->distance, 1000);
    EXPECT_EQ(answers->routes[0]->tactic, 2);
    EXPECT_EQ(answers->summaryCount, 1u);
    EXPECT_EQ(first->requests().size(), 1u);
    EXPECT_EQ(first->requests()[0].tactic, ZVRouteSearcher::kDefaultTactic);
}
