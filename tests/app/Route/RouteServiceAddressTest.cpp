// The route service address is read from the endpoint table at launch, once: route searches go
// where the override file said at that moment, whatever the file says later in the run.
#include <gtest/gtest.h>

#include "app/Queries/ZVConfigURL.h"
#include "app/Route/ZVRouteSearcher.h"
#include "naviengine/src/DataFetcher.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/citynet/CityRouteServer.h"

namespace {

constexpr double x0 = tools::SampleCity::kOriginX, y0 = tools::SampleCity::kOriginY;

struct Answers : ZVRouteSearcherDelegate {
    void successWithRouteSearcher(ZVRouteSearcher&, const DriveNavigationInfoPtr&,
                                  const DriveNavigationTrafficSegments&,
                                  const ZVRouteSummaries&) override {
        ++routes;
    }
    void failWithRouteSearcher(ZVRouteSearcher&) override { ++failures; }
    int routes = 0, failures = 0;
};

void writeRouteEndpoint(const std::string& url) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>RouteSearch</key><string>" +
        url + "</string></dict></plist>";
    ASSERT_TRUE(ns::files::writeAtomically(ns::paths::documents() + "/ServerUrlConfig.plist", xml));
}

class RouteServiceAddress : public ::testing::Test {
  protected:
    RouteServiceAddress() {
        ns::ManualClock::install();
        ns::paths::ensureSandbox();
        norvi::map::naviengine::DataFetcher::SetCurlCancelFlag(false);
        ZVRouteSearcher::setEnvironment({});
    }
    ~RouteServiceAddress() override { EXPECT_TRUE(dispatch::test::waitIdle(30)); }

    // Plans once and answers whether a route came back.
    bool plans() {
        auto answers = std::make_shared<Answers>();
        auto searcher = std::make_shared<ZVHomePageRouteSearcher>();
        searcher->setDelegate(answers);
        searcher->searchRouteFromOrigin(Coord{x0 + 900, y0 + 700}, Coord{x0 + 5300, y0 + 5200}, 4,
                                        15);
        EXPECT_TRUE(ns::RunLoop::main().runUntil(
            [&] { return answers->routes + answers->failures > 0; }, 30));
        return answers->routes == 1;
    }

    platform::test::Sandbox sandbox_;
    tools::CityRouteServer city_;
    routefixtures::FakeRouteService& service_ = city_.service;
};

TEST_F(RouteServiceAddress, TheOverrideReadAtLaunchHoldsForTheWholeRun) {
    EXPECT_TRUE(NAVSERVER().empty()) << "nothing is read before the launch";
    writeRouteEndpoint(service_.baseUrl());
    loadRouteServiceAddress();
    EXPECT_EQ(NAVSERVER(), service_.baseUrl());
    ASSERT_TRUE(plans());
    EXPECT_EQ(service_.targets().size(), 1u);

    // The file now names a dead address; this run keeps the one it started with.
    writeRouteEndpoint("http://127.0.0.1:9/navi/");
    loadRouteServiceAddress();
    EXPECT_EQ(ZVConfigURL::sharedConfigUrl().routeSearchServerUrl(), "http://127.0.0.1:9/navi/");
    EXPECT_EQ(NAVSERVER(), service_.baseUrl());
    EXPECT_TRUE(plans());
    EXPECT_EQ(service_.targets().size(), 2u);

    // The next start reads the file again.
    sandbox_.restart();
    ns::paths::ensureSandbox();
    writeRouteEndpoint("http://127.0.0.1:9/navi/");
    loadRouteServiceAddress();
    EXPECT_EQ(NAVSERVER(), "http://127.0.0.1:9/navi/");
}

}  // namespace
