// Guidance sessions: the core pass per fix (cleaning, local map matching, route matching and
// the guidance decision) over a replayed 20-minute drive, and the peak memory of a whole
// session on the demo trip.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/guidance/NaviControl.h"
#include "naviengine/src/matching/RoadTopology.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/roadnet/NaviRoadNet.h"
#include "naviengine/src/session/NaviCore.h"
#include "naviengine/src/session/NaviManager.h"
#include "naviengine/src/session/NaviSession.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/routewriter/ModelFixtures.h"
#include "tools/routewriter/TripTracks.h"

namespace {

namespace ne = norvi::map::naviengine;
namespace rf = routefixtures;

// A zigzag of streets, east then north, long enough for 20 minutes at 10 m/s.
std::vector<rf::Street> LongDrive() {
    std::vector<rf::Street> streets;
    int32_t x = rf::kOriginX, y = rf::kOriginY;
    for (int i = 0; i < 20; ++i) {
        const bool east = i % 2 == 0;
        const int32_t nx = east ? x + 1000 : x, ny = east ? y : y + 600;
        streets.push_back({{x, y}, {nx, ny}});
        x = nx;
        y = ny;
    }
    return streets;
}

long PeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

std::filesystem::path TempDir(const std::string& name) {
    auto d = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
}

struct Drive {
    std::unique_ptr<ne::NaviControl_t> ctrl;
    std::shared_ptr<ne::ManualNaviClock> clock;
    std::unique_ptr<ne::NaviSession> session;
};

Drive Prepare(const rf::DemoTrip& trip, const std::filesystem::path& dir) {
    Drive d;
    d.ctrl = ne::NaviControl_t::allocEngineBlock(0);
    ne::NaviControl_t* c = d.ctrl.get();
    c->naviMode = ne::kNaviModeForeground;
    c->status = ne::kStatusGuiding;
    c->options = 63;
    c->model = std::make_unique<ne::Model>();
    std::stringstream reply(rf::Bytes(trip.trip));
    ne::DownloadInfo info;
    c->model->ParseRouteDataPB(reply, 0, info, false);
    // Everything ahead counts as downloaded: the pass measured here never waits for the network.
    c->model->netQueuedLength = 1e9;
    c->roadNet = std::make_unique<ne::NaviRoadNet>(dir.string() + "/");
    ne::addRouteToNet(*c->roadNet, c->model.get(), false);
    d.clock = std::make_shared<ne::ManualNaviClock>();
    d.session = std::make_unique<ne::NaviSession>(c, d.clock);
    ne::InitNaviInfo(*d.session, c->navInfo, false);
    return d;
}

void BM_CorePassPerFix(benchmark::State& state) {
    const auto dir = TempDir("session-bench");
    rf::DemoTrip trip = rf::MakeDemoTrip(LongDrive());
    const auto fixes = rf::DemoTripTrack(trip);
    int64_t processed = 0;
    int64_t onRoute = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Drive d = Prepare(trip, dir);
        ne::NaviControl_t* c = d.ctrl.get();
        c->cmd = ne::kCmdProcessFix;
        state.ResumeTiming();
        for (const ne::Location_info_t& fix : fixes) {
            c->curFix = fix;
            c->curFix.matchedPoint = {fix.x, fix.y};
            c->curFix.locStatus = 0;
            ne::UpdatePosList(c);
            ne::NaviPass(*d.session);
            d.clock->advance(1.0);  // one fix a second, as driven
            onRoute += c->navInfo.bYawed ? 0 : 1;
        }
        processed += static_cast<int64_t>(fixes.size());
        state.PauseTiming();
        ne::dropTopo(*c->roadNet);
        d.session.reset();
        d.ctrl.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(processed);
    state.counters["fixes_per_drive"] = static_cast<double>(fixes.size());
    state.counters["on_route_share"] = processed > 0 ? double(onRoute) / double(processed) : 0.0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CorePassPerFix)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DemoTripSessionPeakMemory(benchmark::State& state) {
    const auto dir = TempDir("session-bench-mem");
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    rf::FakeRouteService service;
    rf::DemoTrip trip = rf::MakeDemoTrip();
    service.setReply("route/", rf::Bytes(trip.trip));
    ne::DataFetcher::setUrlService(service.baseUrl());
    ne::DataFetcher::SetDataType(ne::DATA_TYPE_PB);
    const long before = PeakKb();
    for (auto _ : state) {
        auto clock = std::make_shared<ne::ManualNaviClock>();
        ne::NaviManager m(clock);
        ne::NaviControl_t app;
        app.dataPath = dir.string() + "/";
        app.options = 63;
        m.init(app);
        m.SetRouteEx(ne::_Point_t{rf::kOriginX, rf::kOriginY}, 0,
                     ne::_Point_t{rf::kOriginX + 1000, rf::kOriginY + 500}, {}, true, 0, 1, 0,
                     false);
        m.Start();
        unsigned long n = 0;
        for (const auto& fix : rf::DemoTripTrack(trip)) {
            m.locationChanged(&fix);
            m.session()->waitForPasses(++n);
            clock->waitForSleepers(1, 1.0);
            clock->advance(1.0);
        }
        m.Stop();
    }
    state.counters["peak_rss_kb"] = static_cast<double>(PeakKb());
    state.counters["peak_growth_kb"] = static_cast<double>(PeakKb() - before);
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DemoTripSessionPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
