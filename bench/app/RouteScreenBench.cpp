// "Zuvo://NavMap" opened with one place to the first frame with three routes drawn: the screen
// made by URL, the route and its two alternatives planned by the real engine on the sample
// city's route service on loopback, the lines added to the shared map and the window drawn.
// The median over the iterations and the main thread's CPU time per opening are reported as
// counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "app/Route/ZVRouteViewController.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/samplecity/SampleCity.h"

namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_OpenToThreeRoutesDrawn(benchmark::State& state) {
    platform::test::Sandbox sandbox;
    ns::Device d;
    d.screen = {320, 480};
    d.scale = 1;
    ns::test::setDevice(d);
    static const tools::SampleCity city;
    static const tools::CityNet net(city);
    static const tools::CityPlaces places(city, net);
    tools::CityRouteService routes(net, places);
    routefixtures::FakeRouteService service;
    routes.attach(service);
    norvi::map::naviengine::DataFetcher::SetCurlCancelFlag(false);
    NAVSERVER() = service.baseUrl();
    const double x0 = tools::SampleCity::kOriginX, y0 = tools::SampleCity::kOriginY;
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    auto& navigator = ui::Navigator::shared();
    navigator.reset();
    navigator.setWindow(window);
    navigator.map("Zuvo://NavMap", [](const ui::URLMatch& m) {
        return std::make_shared<ZVRouteViewController>(m.url, m.query);
    });
    navigator.map("Zuvo://home",
                  [](const ui::URLMatch&) { return std::make_shared<ui::ViewController>(); });
    navigator.open("Zuvo://home");
    window->makeKeyAndVisible();
    auto map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
    auto engine = std::make_shared<norvi::map::naviengine::NaviEngine>();
    ZVRouteScreenEnvironment e;
    e.mapView = [map] { return map; };
    e.naviEngine = [engine] { return engine; };
    e.canLocateUserPosition = [] { return true; };
    e.userFix = [x0, y0] {
        return std::optional<ZVRouteScreenEnvironment::Fix>(
            ZVRouteScreenEnvironment::Fix{{x0 + 900, y0 + 700}, ns::Clock::now(), 10});
    };
    ZVRouteScreenEnvironment::install(std::move(e));
    auto place = std::make_shared<QueryRecommendDetail>();
    place->name = "湖东";
    place->coord = std::make_shared<Coord>(x0 + 5300, y0 + 5200);

    std::vector<double> times;
    double cpu = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = threadCpuSeconds();
        auto screen =
            std::dynamic_pointer_cast<ZVRouteViewController>(navigator.open("Zuvo://NavMap"));
        screen->ShowRouteFromCurrentPostoDest({place}, "湖东", {"湖东"});
        bool drawn = false;
        for (int i = 0; i < 2000 && !drawn; ++i) {
            dispatch::test::waitIdle(30);
            ns::RunLoop::main().runOnce();
            drawn = screen->driveRouteOverlayView() &&
                    screen->driveRouteOverlayView()->routeIds().size() == 3;
        }
        if (!drawn) {
            state.SkipWithError("three routes were not drawn");
            break;
        }
        benchmark::DoNotOptimize(window->snapshot());
        cpu += threadCpuSeconds() - cpu0;
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        navigator.rootViewController()->popViewController(false);
        ns::RunLoop::main().runOnce();
    }
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["main_cpu_ms"] = 1000 * cpu / double(times.size());
    navigator.reset();
    ZVRouteScreenEnvironment::install({});
}

}  // namespace

BENCHMARK(BM_OpenToThreeRoutesDrawn)->Iterations(10)->Unit(benchmark::kMillisecond);
