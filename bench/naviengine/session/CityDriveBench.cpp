// A guided half hour through the sample city: the route follows its main roads, turning at
// their crossings, and the replayed track is what a phone gives in a city: fixes 10 to 40 m off
// the road, a 45-second drop-out in a tunnel, and a wrong turn driven 150 m and back, whose
// reroute leads from where the car is back onto the drive. Reports fixes per second through
// the whole session (matching, guidance, prompts) and how many prompts were spoken, and
// repeated near where they were first spoken, on the way; ZUVO_BENCH_PROMPTS=1 lists them.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "naviengine/src/guidance/NaviClock.h"
#include "naviengine/src/session/NaviSession.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/routewriter/ModelFixtures.h"
#include "tools/routewriter/TripTracks.h"
#include "tools/samplecity/CityNames.h"
#include "tools/samplecity/SampleCity.h"

namespace {

namespace ne = norvi::map::naviengine;
namespace rf = routefixtures;

constexpr double kSpeed = 6.0;  // m/s: about 22 km/h through city traffic

struct Spoken {
    std::shared_ptr<ne::ManualNaviClock> clock;
    std::mutex mutex;
    int distToEnd = 0;
    // Prompt text and the distance left when it was spoken.
    std::vector<std::pair<std::string, int>> prompts;
};

rf::Coord serviceCoord(double x, double y) {
    return {static_cast<int32_t>(std::lround(rf::kOriginX + x - tools::SampleCity::kOriginX)),
            static_cast<int32_t>(std::lround(rf::kOriginY + y - tools::SampleCity::kOriginY))};
}

void BM_CityDriveSession(benchmark::State& state) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("city-drive-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    const tools::SampleCity city;
    std::vector<rf::Street> streets;
    std::vector<std::string> names;
    for (const tools::CityStreet& s : city.longDrive(36 * 60 * kSpeed)) {
        rf::Street street;
        for (const auto& [x, y] : s.points) street.push_back(serviceCoord(x, y));
        streets.push_back(std::move(street));
        names.push_back(s.name);
    }
    rf::DemoTrip trip = rf::MakeDemoTrip(streets, names);
    rf::AddSessionTemplates(trip.trip);
    rf::FakeRouteService service;
    // The plan is the drive; a reroute goes from where the car is back onto it.
    const std::string planned = rf::Bytes(trip.trip);
    service.setReplyMaker("route/", [&](const std::string& target) {
        rf::Coord from;
        if (target.find("deviation=true") == std::string::npos ||
            !rf::RouteRequestStart(target, from))
            return planned;
        return rf::Bytes(rf::MakeRerouteFrom(streets, from, names));
    });
    ne::DataFetcher::SetCurlCancelFlag(false);

    // The drive: at the third corner straight on for 150 m and back, then on as planned.
    std::vector<rf::Coord> path;
    for (size_t i = 0; i < streets.size(); ++i) {
        path.insert(path.end(), streets[i].begin() + (i == 0 ? 0 : 1), streets[i].end());
        if (i == 2 && streets[i].size() >= 2) {
            const rf::Coord a = streets[i][streets[i].size() - 2], b = streets[i].back();
            const double len =
                std::max(1.0, std::hypot(double(b.first - a.first), double(b.second - a.second)));
            path.push_back({static_cast<int32_t>(b.first + (b.first - a.first) * 150 / len),
                            static_cast<int32_t>(b.second + (b.second - a.second) * 150 / len)});
            path.push_back(b);
        }
    }
    std::vector<ne::Location_info_t> fixes =
        rf::TrackAlong(path, {.metresPerSecond = kSpeed, .dwellFixes = 3});
    // Fixes off the road by 10 to 40 m, as a phone between tall buildings gives them, and none
    // for 45 s in a tunnel two fifths of the way.
    tools::CityRandom random(7);
    for (ne::Location_info_t& f : fixes) {
        const double off = random.uniform(10, 40), angle = random.uniform(0, 2 * M_PI);
        f.x += off * std::cos(angle);
        f.y += off * std::sin(angle);
        f.accuracy = off;
    }
    const size_t tunnel = fixes.size() * 2 / 5;
    fixes.erase(fixes.begin() + long(tunnel), fixes.begin() + long(tunnel + 45));
    const std::filesystem::path track = dir / "city-drive-track.txt";
    std::ofstream(track) << rf::TrackFileText(fixes);

    double seconds = 0;
    size_t fed = 0, spoken = 0, repeated = 0;
    for (auto _ : state) {
        Spoken s;
        s.clock = std::make_shared<ne::ManualNaviClock>();
        auto control = std::make_unique<ne::NaviControl_t>();
        control->ttsCallback = [](void* ctx, int type, const char* text) {
            auto* s = static_cast<Spoken*>(ctx);
            std::lock_guard lock(s->mutex);
            if (type == 0) s->prompts.emplace_back(text, s->distToEnd);
            return 0;
        };
        control->naviInfoCallback = [](void* ctx, ne::Location_info_t*, ne::_Nav_info_t* info) {
            auto* s = static_cast<Spoken*>(ctx);
            std::lock_guard lock(s->mutex);
            s->distToEnd = info->distToEnd;
            return 0;
        };
        control->context = &s;
        control->dataPath = dir.string() + "/";
        control->options = 63;
        auto engine = ne::NaviEngine::initWithRouteFromRangeTo(
            {0, 0}, 0, {0, 0}, 0, 0, 1, service.baseUrl(), std::move(control), true, false,
            track.string(), s.clock);
        ne::NaviSession* session = engine->manager().session();
        engine->startNavi();
        const ne::Location_info_t ignored;
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < fixes.size(); ++i) {
            engine->locationChanged(&ignored);
            session->waitForPasses(i + 1);
            // A reroute is taken on the fix it was asked on, as a phone's second would allow.
            session->reroute.waitUntilIdle();
            s.clock->waitForSleepers(1, 1.0);
            s.clock->advance(fixes[i + 1 < fixes.size() ? i + 1 : i].time - fixes[i].time + 0.0);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        engine->stopNavi();
        fed += fixes.size();
        // The same words spoken again within 150 m of where they were first spoken.
        std::lock_guard lock(s.mutex);
        if (std::getenv("ZUVO_BENCH_PROMPTS") != nullptr)
            for (const auto& [text, left] : s.prompts)
                std::fprintf(stderr, "%6d m  %s\n", left, text.c_str());
        spoken = s.prompts.size();
        repeated = 0;
        for (size_t i = 0; i < s.prompts.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (s.prompts[j].first == s.prompts[i].first &&
                    std::abs(s.prompts[j].second - s.prompts[i].second) < 150) {
                    ++repeated;
                    break;
                }
    }
    state.counters["fixes"] = double(fixes.size());
    state.counters["fixes/s"] = seconds > 0 ? double(fed) / seconds : 0;
    state.counters["prompts"] = double(spoken);
    state.counters["repeated_prompts"] = double(repeated);
    state.counters["streets"] = double(streets.size());
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CityDriveSession)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
