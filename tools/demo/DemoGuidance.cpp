#include "tools/demo/DemoGuidance.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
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
#include "tools/samplecity/SampleCity.h"

namespace {

namespace ne = norvi::map::naviengine;
namespace rf = routefixtures;

constexpr long kDemoEpoch = 1700000000;  // the clock of the replayed drive starts here (UTC)
constexpr int kDrainSeconds = 40;

struct Prompt {
    double clock = 0;
    int distToNaviPoint = 0;
    int distToEnd = 0;
    std::string text;
};

struct DemoState {
    std::shared_ptr<ne::ManualNaviClock> clock;
    std::mutex mutex;
    std::vector<Prompt> prompts;
    int distToNaviPoint = 0;
    int distToEnd = 0;
    int arrivals = 0;
    int route = -1;
};

DemoState* S(void* ctx) {
    return static_cast<DemoState*>(ctx);
}

void installCallbacks(ne::NaviControl_t& c) {
    c.routeCallback = [](void* ctx, int* result) {
        S(ctx)->route = *result;
        return 0;
    };
    c.ttsCallback = [](void* ctx, int type, const char* text) {
        if (type != 0) return 0;
        DemoState* s = S(ctx);
        std::lock_guard lock(s->mutex);
        s->prompts.push_back({s->clock->now(), s->distToNaviPoint, s->distToEnd, text});
        return 0;
    };
    c.naviInfoCallback = [](void* ctx, ne::Location_info_t*, ne::_Nav_info_t* info) {
        DemoState* s = S(ctx);
        std::lock_guard lock(s->mutex);
        s->distToNaviPoint = info->distToNaviPoint;
        s->distToEnd = info->distToEnd;
        return 0;
    };
    c.arrivalCallback = [](void* ctx, void*) {
        std::lock_guard lock(S(ctx)->mutex);
        ++S(ctx)->arrivals;
        return 0;
    };
}

// The sample city's drive as the route service states it: its streets in the service's
// coordinates (the city's metres laid at the service's sample origin) and their names.
rf::DemoTrip cityTrip() {
    const tools::SampleCity city;
    std::vector<rf::Street> streets;
    std::vector<std::string> names;
    for (const tools::CityStreet& s : city.demoDrive()) {
        rf::Street street;
        for (const auto& [x, y] : s.points)
            street.push_back(
                {static_cast<int32_t>(std::lround(rf::kOriginX + x - tools::SampleCity::kOriginX)),
                 static_cast<int32_t>(
                     std::lround(rf::kOriginY + y - tools::SampleCity::kOriginY))});
        streets.push_back(std::move(street));
        names.push_back(s.name);
    }
    return rf::MakeDemoTrip(streets, names);
}

std::string clockText(double seconds) {
    const std::time_t t = kDemoEpoch + static_cast<long>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace

void demoGuidance(const std::filesystem::path& outDir, std::ostream& log) {
    std::filesystem::create_directories(outDir);
    // The engine writes its session logs in the working directory: keep them beside the demo.
    const std::filesystem::path work = outDir / "guidance-engine";
    std::filesystem::create_directories(work);
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(work);

    rf::FakeRouteService service;
    rf::DemoTrip trip = cityTrip();
    rf::AddSessionTemplates(trip.trip);
    service.setReply("route/", rf::Bytes(trip.trip));
    ne::DataFetcher::SetCurlCancelFlag(false);

    const auto fixes = rf::DemoTripTrack(trip, {.dwellFixes = 3});
    const std::filesystem::path track = work / "demo-trip-track.txt";
    std::ofstream(track) << rf::TrackFileText(fixes);

    DemoState state;
    state.clock = std::make_shared<ne::ManualNaviClock>();
    auto control = std::make_unique<ne::NaviControl_t>();
    installCallbacks(*control);
    control->context = &state;
    control->dataPath = work.string() + "/";
    control->options = 63;
    {
        auto engine = ne::NaviEngine::initWithRouteFromRangeTo(
            {0, 0}, 0, {0, 0}, 0, 0, 1, service.baseUrl(), std::move(control), true, false,
            track.string(), state.clock);
        if (state.route != 0) {
            log << "guidance: planning the demo trip failed with " << state.route << "\n";
            std::filesystem::current_path(home);
            return;
        }
        ne::NaviSession* session = engine->manager().session();
        session->setEpochBase(kDemoEpoch);
        engine->startNavi();
        const ne::Location_info_t ignored;
        for (size_t i = 0; i < fixes.size(); ++i) {
            engine->locationChanged(&ignored);
            session->waitForPasses(i + 1);
            state.clock->waitForSleepers(1, 1.0);
            state.clock->advance(1.0);
        }
        for (int i = 0; i < kDrainSeconds; ++i) {
            {
                std::lock_guard lock(state.mutex);
                if (state.arrivals > 0) break;
            }
            state.clock->waitForSleepers(1, 1.0);
            state.clock->advance(1.0);
        }
        engine->stopNavi();
    }
    std::filesystem::current_path(home);

    std::ofstream out(outDir / "guidance.log");
    std::lock_guard lock(state.mutex);
    for (const Prompt& p : state.prompts) {
        out << clockText(p.clock) << "  next " << p.distToNaviPoint << " m  end " << p.distToEnd
            << " m  " << p.text << "\n";
    }
    out << clockText(state.clock->now()) << "  arrival reported " << state.arrivals << " time(s)\n";
    log << "guidance: " << state.prompts.size() << " prompts over " << fixes.size()
        << " fixes written to " << (outDir / "guidance.log").string() << "\n";
}
