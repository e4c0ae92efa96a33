#pragma once

// A guidance session driven from a test: the fake route service, a manual clock, the
// application's control block whose callbacks record every event in order, and helpers that
// feed fixes one pass at a time and let the prompt player drain.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/guidance/NaviClock.h"
#include "naviengine/src/guidance/NaviControl.h"
#include "naviengine/src/session/NaviManager.h"
#include "naviengine/src/session/NaviSession.h"
#include "tests/naviengine/TestFolder.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/routewriter/ModelFixtures.h"
#include "tools/routewriter/RouteFixtures.h"
#include "tools/routewriter/TripTracks.h"

namespace sessiontest {

namespace ne = norvi::map::naviengine;
namespace rf = routefixtures;

struct Event {
    std::string kind;  // route, state, voice, info, arrival, yaw, match
    int code = 0;
    std::string text{};
    int distToEnd = 0;
    double clock = 0;
};

class Recorder {
  public:
    explicit Recorder(std::shared_ptr<ne::ManualNaviClock> clock) : clock_(std::move(clock)) {}
    void add(Event e) {
        e.clock = clock_->now();
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
    }
    std::vector<Event> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<Event> of(const std::string& kind) {
        std::vector<Event> out;
        for (const Event& e : events()) {
            if (e.kind == kind) out.push_back(e);
        }
        return out;
    }
    int count(const std::string& kind) { return static_cast<int>(of(kind).size()); }

  private:
    std::shared_ptr<ne::ManualNaviClock> clock_;
    std::mutex mutex_;
    std::vector<Event> events_;
};

inline Recorder* R(void* ctx) {
    return static_cast<Recorder*>(ctx);
}

inline void InstallRecordingCallbacks(ne::NaviControl_t& app) {
    app.routeCallback = [](void* ctx, int* result) {
        R(ctx)->add({"route", *result});
        return 0;
    };
    app.stateCallback = [](void* ctx, int state, const char* text) {
        R(ctx)->add({"state", state, text});
        return 0;
    };
    app.ttsCallback = [](void* ctx, int type, const char* text) {
        if (type == 0) R(ctx)->add({"voice", 0, text});
        return 0;  // never busy
    };
    app.naviInfoCallback = [](void* ctx, ne::Location_info_t*, ne::_Nav_info_t* info) {
        R(ctx)->add({"info", info->bYawed ? 1 : 0, info->curRoadName, info->distToEnd});
        return 0;
    };
    app.arrivalCallback = [](void* ctx, void*) {
        R(ctx)->add({"arrival"});
        return 0;
    };
    app.yawCallback = [](void* ctx, int* result) {
        R(ctx)->add({"yaw", *result});
        return 0;
    };
}

// The prompt timing the guidance decision keeps for the process, as a process starts.
inline void ForgetPromptTiming() {
    ne::NaviInfoGenerator::promptTimeStarted = false;
    ne::NaviInfoGenerator::lastPromptTime = 0;
    ne::NaviInfoGenerator::lastPromptLen = 0;
    ne::NaviInfoGenerator::lastNaviIdx = 0;
}

class SessionHarness {
  public:
    // The demo trip through `streets` (the default streets when empty). A harness starts as a
    // new process would, unless `sameProcess`: then the engine finds what the last one left.
    explicit SessionHarness(const std::vector<rf::Street>& streets = {}, bool sameProcess = false)
        : clock(std::make_shared<ne::ManualNaviClock>()),
          recorder(clock),
          trip(rf::MakeDemoTrip(streets)) {
        rf::AddSessionTemplates(trip.trip);
        // Each harness's clock starts at the same epoch: its session begins as in a fresh
        // process, without the prompt timing another harness left.
        if (!sameProcess) ForgetPromptTiming();
        dir = navitest::FreshTestFolder("session");
        // The engine writes its logs (and the transfer trace) in the working directory.
        home = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        ne::DataFetcher::setUrlService(service.baseUrl());
        ne::DataFetcher::SetDataType(ne::DATA_TYPE_PB);
        ne::DataFetcher::SetCurlCancelFlag(false);
        ne::DataFetcher::failurePauseMs = 0;
        service.setReply("route/", rf::Bytes(trip.trip));
        app.dataPath = dir.string() + "/";
        app.context = &recorder;
        app.options = 63;
        InstallRecordingCallbacks(app);
        manager = std::make_unique<ne::NaviManager>(clock);
        manager->session()->setEpochBase(kEpoch);
        manager->init(app);
        manager->SetDataType(ne::DATA_TYPE_PB);
    }
    ~SessionHarness() {
        manager.reset();
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }

    int plan() {
        const auto& s = trip.streets;
        return manager->SetRouteEx(
            ne::_Point_t{double(s.front().front().first), double(s.front().front().second)}, 0,
            ne::_Point_t{double(s.back().back().first), double(s.back().back().second)}, {}, true,
            0, 1, 0, false);
    }

    // Voice texts in the order spoken.
    std::vector<std::string> voices() {
        std::vector<std::string> out;
        for (const Event& e : recorder.of("voice")) out.push_back(e.text);
        return out;
    }
    // Route requests the service saw, in order.
    std::vector<std::string> routeRequests() {
        std::vector<std::string> out;
        for (const std::string& t : service.targets()) {
            if (t.find("/route/") != std::string::npos) out.push_back(t);
        }
        return out;
    }

    // Hands one fix over, waits for its pass and for the session's sleepers to settle, then
    // lets one second pass.
    bool feed(const ne::Location_info_t& fix) {
        const unsigned long before = manager->session()->passes();
        if (manager->locationChanged(&fix) != 0) return false;
        if (!manager->session()->waitForPasses(before + 1)) return false;
        tick(1.0);
        return true;
    }
    // Waits until the player (and a reroute attempt waiting out its interval) sleep towards a
    // time still ahead, that is, have done what was due; then advances the clock.
    // A reroute attempt that ends meanwhile sleeps no more, so whether to wait for it is asked
    // again as the wait goes on.
    void tick(double seconds) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < bound) {
            const int sleepers = manager->session()->reroute.running() ? 2 : 1;
            if (clock->waitForSleepers(sleepers, 0.01)) break;
        }
        clock->advance(seconds);
    }
    // Lets the player drain and report arrival: at most `seconds` of clock time.
    void drain(int seconds) {
        for (int i = 0; i < seconds && recorder.count("arrival") == 0; ++i) tick(1.0);
        clock->waitForSleepers(1, 1.0);
    }

    static constexpr long kEpoch = 1700000000;  // 2023-11-14 22:13:20 UTC

    rf::FakeRouteService service;
    std::shared_ptr<ne::ManualNaviClock> clock;
    Recorder recorder;
    rf::DemoTrip trip;
    std::filesystem::path dir;
    std::filesystem::path home;
    ne::NaviControl_t app;
    std::unique_ptr<ne::NaviManager> manager;
};

}  // namespace sessiontest
