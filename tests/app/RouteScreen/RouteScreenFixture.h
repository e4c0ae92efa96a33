#pragma once

// The route screen on a window of its own over a first screen, on the manual clock: the shared
// map view, the sample city's route service with the real engine on loopback, the service fake
// for geocoding and the user centre, and the environment the shell would install.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Log/WebLogger.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/phone/Composers.h"
#include "platform/ui/Application.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "tests/app/Kit/StubScreen.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/samplecity/SampleCity.h"

namespace route_screen_test {

constexpr double x0 = tools::SampleCity::kOriginX, y0 = tools::SampleCity::kOriginY;
// From the station square's south-west across the river to the east of the lake.
const Coord kFrom{x0 + 900, y0 + 700}, kTo{x0 + 5300, y0 + 5200};

struct CityRoutes {
    CityRoutes() : net(city), places(city, net), routes(net, places) {
        routes.attach(service);
        norvi::map::naviengine::DataFetcher::SetCurlCancelFlag(false);
        NAVSERVER() = service.baseUrl();
    }
    const tools::SampleCity city;
    const tools::CityNet net;
    const tools::CityPlaces places;
    tools::CityRouteService routes;
    routefixtures::FakeRouteService service;
};

// Keeps what a route searcher of the test's own answered.
struct CaughtRoute : ZVRouteSearcherDelegate {
    DriveNavigationInfoPtr route;
    DriveNavigationTrafficSegments traffic;
    void successWithRouteSearcher(ZVRouteSearcher&, const DriveNavigationInfoPtr& r,
                                  const DriveNavigationTrafficSegments& t,
                                  const ZVRouteSummaries&) override {
        route = r;
        traffic = t;
    }
    void failWithRouteSearcher(ZVRouteSearcher&) override {}
};

class RouteScreenTest : public ::testing::Test {
  protected:
    RouteScreenTest() {
        ns::ManualClock::install();
        ns::ManualClock::set(1797000000);
        ns::Device d;
        d.screen = {320, 480};
        d.scale = 1;
        ns::test::setDevice(d);
        forgetProcess();
        net::test::set(net::kReachableViaWiFi);
        EXPECT_TRUE(api.start());
        api.installCannedReplies();
        api.writeOverrideFile(ns::paths::documents());
        ZVFavouritesManager::sharedInstance().reset();
        ZVAccountCenter::sharedInstance().reset();
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        auto& nav = ui::Navigator::shared();
        nav.setWindow(window);
        nav.map("Zuvo://home",
                [](const ui::URLMatch&) { return std::make_shared<StubScreen>("home"); });
        nav.map("Zuvo://NavMap", [](const ui::URLMatch& m) {
            return std::make_shared<ZVRouteViewController>(m.url, m.query);
        });
        nav.map("Zuvo://nav", [](const ui::URLMatch& m) {
            return std::make_shared<ZVNavViewController>(m.url, m.query);
        });
        nav.open("Zuvo://home");
        window->makeKeyAndVisible();
        if (nav.rootViewController())
            window->setRootViewController(nav.rootViewController()->shared_from_this());
        map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
        appEngine = std::make_shared<norvi::map::naviengine::NaviEngine>();
        installEnvironment();
    }
    ~RouteScreenTest() override {
        if (auto nav = guidance()) nav->stopNavigation();
        screen.reset();
        pump(0.5);
        EXPECT_TRUE(dispatch::test::waitIdle(60));
        forgetProcess();
        map.reset();
        api.stop();
        net::test::reset();
        ns::ManualClock::uninstall();
    }

    static void forgetProcess() {
        ui::Application::shared().reset();
        ui::Navigator::shared().reset();
        ns::RunLoop::main().reset();
        ns::NotificationCenter::defaultCenter().reset();
        WebLogger::sharedInstance().reset();
        ZVNavEnvironment::install({});
        ZVRouteScreenEnvironment::install({});
        ZVRouteSearcher::setEnvironment({});
        platform::compose::test::reset();
    }

    void installEnvironment() {
        ZVRouteScreenEnvironment e;
        e.mapView = [this] { return map; };
        e.naviEngine = [this] { return appEngine; };
        e.setNaviEngine = [this](ZVRouteScreenEnvironment::Engine engine) {
            if (engine) appEngine = engine;
        };
        e.canLocateUserPosition = [this] { return canLocate; };
        e.locationServicesEnabled = [] { return true; };
        e.userFix = [this]() -> std::optional<ZVRouteScreenEnvironment::Fix> {
            if (!fixAt) return std::nullopt;
            return ZVRouteScreenEnvironment::Fix{fixAt->mapPoint(),
                                                 fixTime.value_or(ns::Clock::now()), 10};
        };
        e.userLocationSubtitle = [] { return std::optional<std::string>("站前路"); };
        e.currentCityName = [] { return std::optional<std::string>("滨江市"); };
        e.displayName = [] { return std::string("Zuvo"); };
        ZVRouteScreenEnvironment::install(std::move(e));
        ZVNavEnvironment n;
        n.naviEngine = [this] { return appEngine; };
        n.mapView = [this] { return map; };
        ZVNavEnvironment::install(std::move(n));
        ZVRouteSearcherEnvironment s;
        s.naviEngine = [this] { return appEngine; };
        s.setNaviEngine = [this](ZVRouteSearcherEnvironment::Engine engine) {
            if (engine) appEngine = engine;
        };
        s.isNavigation = [] { return false; };
        ZVRouteSearcher::setEnvironment(std::move(s));
    }

    std::shared_ptr<ZVRouteViewController> open(ui::URLQuery query = {}) {
        ui::URLAction action;
        action.path = "Zuvo://NavMap";
        action.query = std::move(query);
        screen =
            std::dynamic_pointer_cast<ZVRouteViewController>(ui::Navigator::shared().open(action));
        pump(0.1);
        return screen;
    }

    static std::shared_ptr<Poi> place(const Coord& c, const std::string& name) {
        auto p = std::make_shared<QueryRecommendDetail>();
        p->name = name;
        p->coord = std::make_shared<Coord>(c.x(), c.y());
        p->uid = "uid-" + name;
        return p;
    }

    // Runs the main loop a frame at a time, so that the map's frame driver never holds the
    // clock.
    static void pump(double seconds) {
        const long frames = std::lround(seconds * 20);
        for (long i = 0; i < frames; ++i) {
            ns::ManualClock::advance(0.05);
            ns::RunLoop::main().runOnce();
        }
    }
    // Runs the main loop until `done`, letting the route requests answer on their threads.
    static bool settle(const std::function<bool()>& done, int rounds = 200) {
        for (int i = 0; i < rounds && !done(); ++i) {
            dispatch::test::waitIdle(30);
            pump(0.05);
        }
        return done();
    }
    // For answers that come over the network: the loop is run without moving the clock
    // until `done` or a minute of real time, a guard against a hang that a loaded machine
    // stays well inside.
    static bool waitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) ns::RunLoop::main().runOnce();
        return done();
    }
    // Plans from the fix to `to` and waits for every route of the set.
    bool planThree(const Coord& to = kTo) {
        screen->ShowRouteFromCurrentPostoDest({place(to, "湖东")}, "湖东", {"湖东"});
        return settle([&] {
            return screen->routesSummaryArray().size() == 3 && screen->routesArray().size() == 3;
        });
    }

    std::string toastText() const {
        for (const auto& v : window->subviews())
            if (auto* t = dynamic_cast<ZVToastView*>(v.get())) return t->label().text();
        return {};
    }
    static bool logged(int event) {
        const auto e = WebLogger::sharedInstance().events();
        return std::find(e.begin(), e.end(), event) != e.end();
    }
    static std::shared_ptr<ZVNavViewController> guidance() {
        auto* top = ui::Navigator::shared().topViewController();
        return top ? std::dynamic_pointer_cast<ZVNavViewController>(top->shared_from_this())
                   : nullptr;
    }
    std::vector<std::string> routeTargets() const {
        std::vector<std::string> out;
        for (const auto& t : city->service.targets())
            if (t.find("/traffic/") == std::string::npos) out.push_back(t);
        return out;
    }

    platform::test::Sandbox sandbox;
    tools::FakeApi api;
    std::unique_ptr<CityRoutes> city = std::make_unique<CityRoutes>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<NVMMapViewInternal> map;
    std::shared_ptr<norvi::map::naviengine::NaviEngine> appEngine;
    std::shared_ptr<ZVRouteViewController> screen;
    std::optional<Coord> fixAt = kFrom;
    std::optional<double> fixTime;
    bool canLocate = true;
};

}  // namespace route_screen_test
