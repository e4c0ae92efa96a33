// The guidance screen's main-thread work per fix (the engine's guidance update and matched fix
// through the callback bridge, the panel and the map's location marker, and the fix fed back to
// the engine and the loggers), and the time from the engine handing over a prompt to the first
// audio sample leaving for the sound card. Median and 99th percentile in the counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/Guidance/ZVNavBridge.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Route/ZVRouteSearcher.h"
#include "geo/MapGeometry.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/audio/Output.h"
#include "platform/dispatch/Queue.h"
#include "platform/loc/Feed.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "tests/app/Kit/StubScreen.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/samplecity/SampleCity.h"

namespace {

namespace ne = norvi::map::naviengine;
using Clock = std::chrono::steady_clock;
constexpr double x0 = tools::SampleCity::kOriginX, y0 = tools::SampleCity::kOriginY;

struct Planned : ZVRouteSearcherDelegate {
    DriveNavigationInfoPtr route;
    void successWithRouteSearcher(ZVRouteSearcher&, const DriveNavigationInfoPtr& r,
                                  const DriveNavigationTrafficSegments&,
                                  const ZVRouteSummaries&) override {
        route = r;
    }
    void failWithRouteSearcher(ZVRouteSearcher&) override {}
};

// A guidance session on the sample city, set up once, its engine paused so that only the bench
// drives it. Without a map view: the location marker's move is not in the figures.
struct Guidance {
    platform::test::Sandbox sandbox;
    tools::FakeApi api;
    const tools::SampleCity city;
    const tools::CityNet net{city};
    const tools::CityPlaces places{city, net};
    tools::CityRouteService routes{net, places};
    routefixtures::FakeRouteService service;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ZVHomePageRouteSearcher> searcher;
    std::shared_ptr<ZVNavViewController> screen;
    bool ready = false;

    Guidance() {
        ns::ManualClock::install();
        ns::Device d;
        d.screen = {320, 480};
        d.scale = 1;
        ns::test::setDevice(d);
        ns::paths::ensureSandbox();
        api.start();
        api.installCannedReplies();
        api.writeOverrideFile(ns::paths::documents());
        routes.attach(service);
        ne::DataFetcher::SetCurlCancelFlag(false);
        NAVSERVER() = service.baseUrl();
        ZVRouteSearcher::setEnvironment({});
        auto& nav = ui::Navigator::shared();
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        nav.setWindow(window);
        nav.map("Zuvo://route",
                [](const ui::URLMatch&) { return std::make_shared<StubScreen>("route"); });
        nav.map("Zuvo://nav", [](const ui::URLMatch& m) {
            return std::make_shared<ZVNavViewController>(m.url, m.query);
        });
        // The window is not shown: the map's frames are drawn by their own display link, not
        // by the work of a fix, and would only slow the set-up.
        nav.open("Zuvo://route");
        auto answers = std::make_shared<Planned>();
        searcher = std::make_shared<ZVHomePageRouteSearcher>();
        searcher->setDelegate(answers);
        searcher->searchRouteFromOrigin(Coord{x0 + 900, y0 + 700}, Coord{x0 + 5300, y0 + 5200}, 4,
                                        10);
        for (int i = 0; i < 100 && !answers->route; ++i) {
            dispatch::test::waitIdle(30);
            ns::RunLoop::main().runOnce();
        }
        if (!answers->route) return;
        ZVNavEnvironment e;
        auto engine = searcher->naviEngine();
        e.naviEngine = [engine] { return engine; };
        e.speechResources = [] { return std::string(ZUVO_TTS_RESOURCES); };
        ZVNavEnvironment::install(std::move(e));
        screen = std::dynamic_pointer_cast<ZVNavViewController>(nav.open("Zuvo://nav"));
        screen->routeInfo = answers->route;
        ns::RunLoop::main().runFor(0.5);
        engine->pauseNavi();
        // The engine's own start prompts played out.
        for (int i = 0; i < 120 && (isTTSPlaying() || screen->audioPlayer()->isPlaying()); ++i) {
            dispatch::test::waitIdle(30);
            ns::RunLoop::main().runFor(0.5);
        }
        ready = screen->sessionRunning();
    }
};

Guidance& guidance() {
    static auto* g = new Guidance();
    return *g;
}

void percentiles(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_MainThreadPerFix(benchmark::State& state) {
    Guidance& g = guidance();
    if (!g.ready) {
        state.SkipWithError("no guidance session");
        return;
    }
    ne::_Nav_info_t record;
    record.nextRoadName = "Ｇ4京港澳高速";
    record.curRoadName = "长安街";
    record.type = 0;
    record.turnTo = -2;
    record.percent = 0.3f;
    record.timeToEnd = 420000;
    record.iCameraState = 1;
    record.iArrowState = 1;
    ne::Location_info_t matched;
    matched.locStatus = 1;
    std::vector<double> us;
    int i = 0;
    for (auto _ : state) {
        ++i;
        const double along = (i % 3000) * 1.0;
        record.distToEnd = 5000 - int(along) % 4000;
        record.distToNaviPoint = 300 - i % 300;
        matched.x = x0 + 900 + along * 0.1;
        matched.y = y0 + 700;
        matched.matchedPoint = {matched.x, matched.y + 2};
        const NVMCoordinate c = NVMCoordinateForMapPoint({matched.x, matched.y});
        loc::Location l;
        l.latitude = c.latitude;
        l.longitude = c.longitude;
        l.horizontalAccuracy = 8;
        l.course = 90;
        l.speed = 12;
        l.timestamp = i;
        auto user = std::make_shared<NVMUserLocation>();
        user->setLocation(l);
        // The engine's side (its own threads in a session): not the main thread's time.
        ne::_Nav_info_t copy = record;
        navbridge::driveNaviInfoCallback(nullptr, nullptr, &copy);
        navbridge::driveMapMatchCallback(nullptr, &matched);
        const auto t0 = Clock::now();
        ns::NotificationCenter::defaultCenter().post("VodizIvaNotificationDidReceiveUserLocation",
                                                     user.get());
        ns::RunLoop::main().runOnce();
        const auto t1 = Clock::now();
        const double spent = std::chrono::duration<double, std::micro>(t1 - t0).count();
        us.push_back(spent);
        state.SetIterationTime(spent / 1e6);
    }
    percentiles(state, us);
}
BENCHMARK(BM_MainThreadPerFix)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_PromptToFirstSample(benchmark::State& state) {
    Guidance& g = guidance();
    if (!g.ready) {
        state.SkipWithError("no guidance session");
        return;
    }
    const bool chime = state.range(0) != 0;
    auto started = std::make_shared<Clock::time_point>();
    audio::setOutputSink(
        {[started](const void*, const std::string&, double, float) { *started = Clock::now(); },
         {}});
    const char* texts[] = {"前方300米右转进入长安街", "前方100米左转",
                           "前方500米有限速摄像头,限速60公里", "前方路口直行"};
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        const std::string text = std::string(chime ? "叮~" : "") + texts[i++ % 4];
        *started = {};
        const auto t0 = Clock::now();
        navbridge::driveTTSCallback(nullptr, navbridge::kTTSSpeak, text.c_str());
        while (*started == Clock::time_point{}) {
            ns::RunLoop::main().runOnce();
            dispatch::test::waitIdle(0.001);
        }
        const double spent = std::chrono::duration<double, std::milli>(*started - t0).count();
        ms.push_back(spent);
        state.SetIterationTime(spent / 1e3);
        navbridge::driveTTSCallback(nullptr, navbridge::kTTSStop, "");
        ns::RunLoop::main().runOnce();
    }
    audio::setOutputSink({});
    percentiles(state, ms);
    state.counters["median_ms"] = state.counters["median_us"];
    state.counters["p99_ms"] = state.counters["p99_us"];
    state.counters.erase("median_us");
    state.counters.erase("p99_us");
}
BENCHMARK(BM_PromptToFirstSample)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

}  // namespace
