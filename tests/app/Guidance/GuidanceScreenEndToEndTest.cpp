// A whole guided trip across the sample city: the real engine on the city's route service on
// loopback, a drive with GPS noise played a fix a second on the manual clock, a wrong turn and
// its reroute, prompts synthesised by our speech engine, to arrival.
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>

#include "app/Guidance/QMNavigationProgressView.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "geo/MapGeometry.h"
#include "mapsdk/NVMUserLocation.h"
#include "naviengine/src/guidance/Player.h"
#include "naviengine/src/session/NaviSession.h"
#include "platform/ui/Label.h"
#include "tests/app/Guidance/GuidanceFixture.h"
#include "tests/app/Guidance/SpeechSupport.h"
#include "tools/citynet/CityDrive.h"

using guidance_test::GuidanceTest;

namespace {

constexpr double kNoiseMetres = 4;
constexpr int kMaxSeconds = 3600;

// The drive ahead: replaced by a drive along each route the service plans after the first.
struct Road {
    std::mutex mutex;
    std::deque<tools::DriveFix> ahead;
    int plans = 0;
};

class GuidanceScreenEndToEnd : public GuidanceTest {
  protected:
    // Posts the fix as the application delegate does before each user-location update.
    void drive(const tools::DriveFix& f, double t) {
        const NVMCoordinate c = NVMCoordinateForMapPoint({f.at.first, f.at.second});
        loc::Location l;
        l.latitude = c.latitude;
        l.longitude = c.longitude;
        l.horizontalAccuracy = 10;
        l.course = f.course;
        l.speed = f.speed;
        l.timestamp = t;
        auto user = std::make_shared<NVMUserLocation>();
        user->setLocation(l);
        post("VodizIvaNotificationDidReceiveUserLocation", user.get());
    }
    static void post(const char* name, const void* object) {
        ns::NotificationCenter::defaultCenter().post(name, object);
    }
};

}  // namespace

TEST_F(GuidanceScreenEndToEnd, GuidesAcrossTheCityThroughAWrongTurnToArrival) {
    ASSERT_TRUE(std::filesystem::exists(std::string(ZUVO_TTS_RESOURCES) + "/CNPackage.dat"))
        << "the speech package is not built";
    auto road = std::make_shared<Road>();
    std::optional<tools::NetRoute> first;
    cityRoutes = std::make_unique<guidance_test::CityRoutes>();
    const tools::CityNet* net = &cityRoutes->net;
    cityRoutes->routes.setOnPlanned([&, road, net](const tools::NetRoute& r, double secondsOfDay) {
        std::lock_guard lock(road->mutex);
        if (road->plans++ == 0) {
            first = r;
            const auto wrong =
                tools::DriveWrongTurn(*net, r, 0.35, 300, secondsOfDay, kNoiseMetres);
            if (wrong) road->ahead.assign(wrong->begin(), wrong->end());
            return;
        }
        const auto fixes = tools::DriveAlong(*net, r, secondsOfDay, kNoiseMetres);
        road->ahead.assign(fixes.begin(), fixes.end());
    });
    // From the station square's south-west across the river to the east of the lake.
    ASSERT_TRUE(plan({x0 + 900, y0 + 700}, {x0 + 5300, y0 + 5200}));
    {
        std::lock_guard lock(road->mutex);
        ASSERT_FALSE(road->ahead.empty()) << "no crossing to turn wrong at";
        // The planner's first answer also gave the alternatives: only the first route counts.
        road->plans = 1;
    }
    const std::string firstRouteId = routeInfo->routeId;
    ns::test::NotificationRecorder recorder;
    ns::UserDefaults::standard().setBool(kAvoidTrafficJamKey, true);
    std::vector<std::string> prompts;
    auto promptRecorder = ns::NotificationCenter::defaultCenter().addObserver(
        kNotifyPlayTTS, nullptr, [&](const ns::Notification& n) {
            prompts.push_back(n.userInfo[kNavCallBackTTSText].asString());
        });
    audio::test::clearPlayLog();
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen->sessionRunning());
    auto* session = engine->manager().session();
    ASSERT_NE(session, nullptr);

    bool sawLoadingBar = false;
    // Looked at as each engine state is handled (the screen observes first): under load the
    // next guidance update may hide the bar again before the loop below looks.
    auto stateWatcher = ns::NotificationCenter::defaultCenter().addObserver(
        kNotifyStateCallback, nullptr, [&](const ns::Notification&) {
            sawLoadingBar =
                sawLoadingBar || (screen->loadingBar() && !screen->loadingBar()->isHidden());
        });
    int busyAfterPromptEnds = 0;
    double t = ns::Clock::now();
    tools::DriveFix last;
    for (int second = 0; second < kMaxSeconds && routeScreen->exits == 0; ++second) {
        {
            std::lock_guard lock(road->mutex);
            if (!road->ahead.empty()) {
                last = road->ahead.front();
                road->ahead.pop_front();
            }
        }
        const unsigned long passes = session->passes();
        drive(last, t += 1);
        session->waitForPasses(passes + 1, 5.0);
        // The engine's threads (reroute download, prompt player) and the speech queue settle
        // before the clock moves on.
        dispatch::test::waitIdle(30);
        runFor(1.0);
        sawLoadingBar =
            sawLoadingBar || (screen->loadingBar() && !screen->loadingBar()->isHidden());
        // Busy with nothing playing and nothing being synthesised: a prompt that never ended.
        // (A prompt just handed over is busy before the main thread has seen it: one more turn.)
        // A prompt being handed over is busy before its notification is posted: the player's
        // queue empties once it is.
        const auto stuck = [&] { return isTTSPlaying() && !screen->audioPlayer()->isPlaying(); };
        if (stuck()) {
            auto* player = engine->manager().engineBlock()->player.get();
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (player->queued() > 0 && std::chrono::steady_clock::now() < bound)
                std::this_thread::yield();
        }
        for (int round = 0; round < 5 && stuck(); ++round) {
            dispatch::test::waitIdle(30);
            ns::RunLoop::main().runOnce();
        }
        if (stuck()) {
            ++busyAfterPromptEnds;
            ADD_FAILURE() << "busy with nothing playing after \"" << screen->ttsText() << "\", "
                          << plays().size() << " sounds played";
        }
    }
    ns::NotificationCenter::defaultCenter().remove(promptRecorder);
    ns::NotificationCenter::defaultCenter().remove(stateWatcher);

    // Arrival: the route screen hears it with the arrival flag, and the engine was not paused.
    EXPECT_EQ(routeScreen->exits, 1);
    EXPECT_TRUE(routeScreen->arrival);
    EXPECT_EQ(engine->getNaviStatus(), norvi::map::naviengine::kSessionRunning);
    EXPECT_FALSE(isNavigation);
    EXPECT_GT(routeScreen->distance, 4000);

    // The wrong turn: the loading bar, a reroute, the new route line with its traffic.
    EXPECT_TRUE(sawLoadingBar);
    EXPECT_GE(routeScreen->yaws, 1);
    ASSERT_NE(routeScreen->route, nullptr);
    EXPECT_NE(routeScreen->route->routeId, firstRouteId);
    EXPECT_NE(screen->driveRouteOverlayView, nullptr);
    EXPECT_FALSE(screen->trafficInfo.empty());
    EXPECT_GE(ns::UserDefaults::standard().integer(kUnpostNavRecordDistanceKey), 3500);

    // The notifications came in the bridge's order.
    std::vector<std::string> names;
    for (const auto& s : recorder.seen())
        if (s.name.rfind("notify.nav.", 0) == 0) names.push_back(s.name);
    ASSERT_FALSE(names.empty());
    EXPECT_NE(std::find(names.begin(), names.end(), kNotifyArrivalCallback), names.end());
    const auto lastOf = [&](const char* n) {
        return names.rend() - std::find(names.rbegin(), names.rend(), n) - 1;
    };
    const auto firstOf = [&](const char* n) {
        return std::find(names.begin(), names.end(), n) - names.begin();
    };
    // The wrong turn's reroute: its state message, then the yaw, then guidance on to arrival.
    EXPECT_LT(firstOf(kNotifyStateCallback), lastOf(kNotifyYawCallback));
    EXPECT_LT(lastOf(kNotifyYawCallback), lastOf(kNotifyNaviInfoCallback));
    EXPECT_LT(lastOf(kNotifyYawCallback), lastOf(kNotifyArrivalCallback));
    for (const auto& s : recorder.seen()) EXPECT_NE(s.thread, std::thread::id()) << s.name;

    // Every prompt: the chime first when it has one, then our WAV of the rest of its text.
    EXPECT_EQ(busyAfterPromptEnds, 0) << "the busy flag outlived a prompt";
    EXPECT_FALSE(isTTSPlaying());
    ASSERT_GE(prompts.size(), 3u);
    const auto log = plays();
    size_t at = 0, chimes = 0;
    std::vector<std::pair<std::string, size_t>> expected;  // text spoken, index in the log
    for (const std::string& p : prompts) {
        std::string rest = p;
        if (rest.rfind(ZVNavViewController::kChimePrefix, 0) == 0) {
            while (at < log.size() && log[at].file.find("/ding.wav") == std::string::npos) ++at;
            ASSERT_LT(at, log.size()) << "no chime for " << p;
            ++at;
            ++chimes;
            rest = rest.substr(std::string(ZVNavViewController::kChimePrefix).size());
        }
        if (rest == ZVNavViewController::kContinueText) continue;
        while (at < log.size() && log[at].file.find("/ding.wav") != std::string::npos) ++at;
        ASSERT_LT(at, log.size()) << "no WAV for " << p;
        expected.emplace_back(rest, at++);
    }
    EXPECT_GE(chimes, 1u) << "the route's first prompt opens with the chime";
    screen->stopNavigation();
    for (const auto& [text, index] : expected)
        EXPECT_EQ(log[index].hash, guidance_test::promptWavHash(text)) << text;
}

TEST_F(GuidanceScreenEndToEnd, OddFixesReachTheEngineWithoutHarm) {
    ASSERT_TRUE(plan({x0 + 900, y0 + 700}, {x0 + 2300, y0 + 1900}));
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen->sessionRunning());
    const auto fix = [&](double lat, double lon, double t) {
        loc::Location l;
        l.latitude = lat;
        l.longitude = lon;
        l.horizontalAccuracy = 10;
        l.timestamp = t;
        auto user = std::make_shared<NVMUserLocation>();
        user->setLocation(l);
        post("VodizIvaNotificationDidReceiveUserLocation", user.get());
        runFor(1);
    };
    const NVMCoordinate start = NVMCoordinateForMapPoint({x0 + 900, y0 + 700});
    const double now = ns::Clock::now();
    fix(std::nan(""), start.longitude, now);                // not a number
    fix(start.latitude + 5, start.longitude + 5, now + 1);  // far off the network
    fix(start.latitude, start.longitude, now + 2);
    fix(start.latitude, start.longitude, now - 60);  // time going backwards
    fix(start.latitude, start.longitude, now + 3);
    EXPECT_TRUE(screen->sessionRunning());
    EXPECT_EQ(engine->getNaviStatus(), norvi::map::naviengine::kSessionRunning);
    screen->stopNavigation();
}
