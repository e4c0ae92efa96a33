#pragma once

// The guidance screen on a window of its own, opened by URL over a first screen, with the
// environment the shell would install and the manual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/Log/WebLogger.h"
#include "app/Guidance/ZVNavBridge.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Route/ZVNaviClock.h"
#include "app/Route/ZVRouteSearcher.h"
#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/audio/Player.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "tests/app/Kit/StubScreen.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/samplecity/SampleCity.h"

namespace guidance_test {

// The text of the first label in a view's tree (a toast's, say); empty when there is none.
inline std::string toastText(const ui::View& v) {
    for (const auto& sub : v.subviews()) {
        if (auto* l = dynamic_cast<const ui::Label*>(sub.get())) return l->text();
        if (auto t = toastText(*sub); !t.empty()) return t;
    }
    return {};
}

// A stretch of a route's traffic: its jam level, length and points.
inline std::shared_ptr<DriveNavigationTrafficSegment> segment(int level, double length,
                                                              uint32_t from, uint32_t points) {
    auto s = std::make_shared<DriveNavigationTrafficSegment>();
    s->jamLevel = level;
    s->length = length;
    s->pointIndexRange = {from, points};
    return s;
}

// The sample city's route service on loopback, planning with the real engine.
struct CityRoutes {
    CityRoutes() : net(city), places(city, net), routes(net, places) {
        routes.attach(service);
        norvi::map::naviengine::DataFetcher::SetCurlCancelFlag(false);
        NAVSERVER() = service.baseUrl();
        ZVRouteSearcher::setEnvironment({});
    }
    const tools::SampleCity city;
    tools::CityNet net;  // a test may put an incident on it
    const tools::CityPlaces places;
    tools::CityRouteService routes;
    routefixtures::FakeRouteService service;
};

struct Planned : ZVRouteSearcherDelegate {
    DriveNavigationInfoPtr route;
    DriveNavigationTrafficSegments traffic;
    int failures = 0;
    void successWithRouteSearcher(ZVRouteSearcher&, const DriveNavigationInfoPtr& r,
                                  const DriveNavigationTrafficSegments& t,
                                  const ZVRouteSummaries&) override {
        route = r;
        traffic = t;
    }
    void failWithRouteSearcher(ZVRouteSearcher&) override { ++failures; }
};

// What the route screen hears back.
struct RouteScreen : ZVNavViewControllerDelegate {
    int yaws = 0, moreThan100m = 0, exits = 0;
    bool arrival = false;
    int distance = -1;
    int32_t saveTime = -1;
    DriveNavigationInfoPtr route;
    void navYawRoute() override { ++yaws; }
    void navMoreThan100m() override { ++moreThan100m; }
    void exitNavigationWithRouteInfo(const DriveNavigationInfoPtr& r,
                                     const DriveNavigationTrafficSegments&, int d, int32_t s,
                                     const ZVPlace&, bool isArrival,
                                     const std::shared_ptr<ZVRouteOverlayView>&,
                                     const std::shared_ptr<QMAnnotationView>&,
                                     const std::shared_ptr<QMAnnotationView>&) override {
        ++exits;
        arrival = isArrival;
        distance = d;
        saveTime = s;
        route = r;
    }
};

class GuidanceTest : public ::testing::Test {
  protected:
    GuidanceTest() {
        ns::ManualClock::install();
        ns::Device d;
        d.screen = {320, 480};
        d.scale = 1;
        ns::test::setDevice(d);
        ns::paths::ensureSandbox();
        forgetProcess();
        // The track loggers the session starts upload to the collector fake.
        EXPECT_TRUE(api.start());
        api.installCannedReplies();
        api.writeOverrideFile(ns::paths::documents());
        setIsTTSPlaying(false);
        auto& nav = ui::Navigator::shared();
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        nav.setWindow(window);
        nav.map("Zuvo://route",
                [](const ui::URLMatch&) { return std::make_shared<StubScreen>("route"); });
        nav.map("Zuvo://nav", [](const ui::URLMatch& m) {
            return std::make_shared<ZVNavViewController>(m.url, m.query);
        });
        nav.open("Zuvo://route");
        window->makeKeyAndVisible();
        if (nav.rootViewController())
            window->setRootViewController(nav.rootViewController()->shared_from_this());
        installEnvironment();
    }
    ~GuidanceTest() override {
        if (screen && screen->sessionRunning()) screen->stopNavigation();
        screen.reset();
        if (engine) {
            engine->setIsRealStopNavi(true);
            engine->stopNavi();
        }
        searcher.reset();
        engine.reset();
        ns::RunLoop::main().runFor(0.5);
        EXPECT_TRUE(dispatch::test::waitIdle(60));
        forgetProcess();
        api.stop();
        ns::ManualClock::uninstall();
    }

    static void forgetProcess() {
        ui::Application::shared().reset();
        ui::Navigator::shared().reset();
        ns::RunLoop::main().reset();
        ns::NotificationCenter::defaultCenter().reset();
        WebLogger::sharedInstance().reset();
        ZVNavEnvironment::install({});
    }

    void installEnvironment() {
        ZVNavEnvironment e;
        e.naviEngine = [this] { return engine; };
        e.setIsNavigation = [this](bool on) { isNavigation = on; };
        e.simunavLog = [this] { return simunavLog; };
        e.speechResources = [] { return std::string(ZUVO_TTS_RESOURCES); };
        ZVNavEnvironment::install(std::move(e));
    }

    // Plans from `from` to `to` (map units) on the city; the engine and route the route screen
    // would hand over.
    bool plan(const Coord& from, const Coord& to) {
        if (!cityRoutes) cityRoutes = std::make_unique<CityRoutes>();
        auto answers = std::make_shared<Planned>();
        searcher = std::make_shared<ZVHomePageRouteSearcher>();
        searcher->setDelegate(answers);
        searcher->searchRouteFromOrigin(from, to, 4, 10);
        // Bounded by wall time, not rounds: on a crowded machine the answer may take many.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!answers->route && answers->failures == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            dispatch::test::waitIdle(30);
            if (ns::RunLoop::main().runOnce() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!answers->route) return false;
        engine = searcher->naviEngine();
        routeInfo = answers->route;
        traffic = answers->traffic;
        return engine != nullptr;
    }
    static constexpr double x0 = tools::SampleCity::kOriginX, y0 = tools::SampleCity::kOriginY;

    // Opens the screen as the route screen does, then lets it appear.
    std::shared_ptr<ZVNavViewController> open() {
        screen = std::dynamic_pointer_cast<ZVNavViewController>(
            ui::Navigator::shared().open("Zuvo://nav"));
        if (!screen) return nullptr;
        screen->setDelegate(routeScreen);
        screen->routeInfo = routeInfo;
        screen->trafficInfo = traffic;
        screen->nextUpdateRouteTrafficTime = ns::Clock::now() + 60;
        ns::RunLoop::main().runFor(0.1);
        return screen;
    }

    // Posts a guidance notification as the bridge would, and lets the main loop handle it.
    static void post(const char* name, Json::Value info = Json::Value(Json::objectValue)) {
        ns::NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
    }
    static void runFor(double seconds) { ns::RunLoop::main().runFor(seconds); }
    // Runs the main loop until `done`, letting the speech queue work in between.
    static bool settle(const std::function<bool()>& done, int rounds = 400, double step = 0.05) {
        for (int i = 0; i < rounds && !done(); ++i) {
            dispatch::test::waitIdle(30);
            ns::RunLoop::main().runFor(step);
        }
        return done();
    }
    static std::vector<audio::PlayEntry> plays() { return audio::test::playLog(); }

    platform::test::Sandbox sandbox;
    tools::FakeApi api;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<norvi::map::naviengine::NaviEngine> engine;
    std::shared_ptr<RouteScreen> routeScreen = std::make_shared<RouteScreen>();
    std::shared_ptr<ZVNavViewController> screen;
    DriveNavigationInfoPtr routeInfo;
    DriveNavigationTrafficSegments traffic;
    std::unique_ptr<CityRoutes> cityRoutes;
    std::shared_ptr<ZVHomePageRouteSearcher> searcher;
    std::optional<std::string> simunavLog;
    bool isNavigation = false;
};

}  // namespace guidance_test
