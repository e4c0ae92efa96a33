// A whole guided trip across the sample city: the real engine on the city's route service on
// loopback, a drive with GPS noise played a fix a second on the manual clock, a wrong turn and
// its reroute, prompts synthesised by our speech engine, to arrival.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "app/Guidance/QMNavigationProgressView.h"
#include "app/Guidance/ZVNaviInfo.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "geo/MapGeometry.h"
#include "mapsdk/NVMUserLocation.h"
#include "naviengine/src/guidance/Player.h"
#include "naviengine/src/model/GarminGenerator.h"
#include "naviengine/src/pb/route.pb.h"
#include "naviengine/src/session/NaviSession.h"
#include "platform/ui/Label.h"
#include "tests/app/Guidance/GuidanceFixture.h"
#include "tests/app/Guidance/SpeechSupport.h"
#include "tools/citynet/CityDrive.h"

using guidance_test::GuidanceTest;

namespace {

constexpr double kNoiseMetres = 4;
constexpr int kMaxSeconds = 3600;
// The voice's markup for its slowest speed.
constexpr const char* kSlowest = "\\speed=0\\";

// The drive ahead: replaced by a drive along each route the service plans after the first.
// Until the car has left its route, a new route gets the wrong turn again: the engine may plan
// one from the first fix it cannot match on its own road network, which on a loaded machine
// comes before that network has arrived.
struct Road {
    std::mutex mutex;
    std::deque<tools::DriveFix> ahead;
    int plans = 0;
    bool offRoute = false;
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
    // Whether the speech queue gets through what it was given within `seconds`.
    static bool speechQueueDrains(double seconds) {
        struct Drained {
            std::mutex mutex;
            std::condition_variable cv;
            bool done = false;
        };
        auto d = std::make_shared<Drained>();
        ZVNavViewController::speechQueue().async([d] {
            std::lock_guard lock(d->mutex);
            d->done = true;
            d->cv.notify_all();
        });
        std::unique_lock lock(d->mutex);
        return d->cv.wait_for(lock, std::chrono::duration<double>(seconds),
                              [&] { return d->done; });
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
        if (road->plans++ == 0) first = r;
        if (!road->offRoute) {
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
        kNotifyStateCallback, nullptr, [&, road](const ns::Notification& n) {
            sawLoadingBar =
                sawLoadingBar || (screen->loadingBar() && !screen->loadingBar()->isHidden());
            if (n.userInfo[kNavCallBackState].asInt() == norvi::map::naviengine::kStatusRerouting) {
                std::lock_guard lock(road->mutex);
                road->offRoute = true;
            }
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
            const auto queued = [&]() -> size_t {
                auto* player = engine->manager().engineBlock()->player.get();
                return player ? player->queued() : 0;
            };
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (queued() > 0 && std::chrono::steady_clock::now() < bound)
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

namespace {

// Which way a manoeuvre goes, as the panel's icon, the junction picture and the voice each
// say it: "left", "right", "back" (a U-turn) or "" when the thing says no way.
std::string iconWay(const std::string& icon) {
    if (icon.find("U-turn") != std::string::npos) return "back";
    if (icon.find("left") != std::string::npos) return "left";
    if (icon.find("right") != std::string::npos) return "right";
    return "";
}
std::string pictureWay(const std::string& garmin) {
    if (garmin.find("left") != std::string::npos) return "left";
    if (garmin.find("right") != std::string::npos) return "right";
    return "";
}
// The first turn a prompt names (a prompt may go on to the manoeuvre after it).
std::string promptWay(const std::string& text) {
    const std::pair<const char*, const char*> words[] = {
        {"掉头", "back"}, {"左", "left"}, {"右", "right"}};
    size_t first = std::string::npos;
    std::string way;
    for (const auto& [word, name] : words) {
        const size_t at = text.find(word);
        if (at < first) first = at, way = name;
    }
    return way;
}

struct Planned2 : guidance_test::Planned {
    ZVRouteSummaries summaries;
    void successWithRouteSearcher(ZVRouteSearcher& s, const DriveNavigationInfoPtr& r,
                                  const DriveNavigationTrafficSegments& t,
                                  const ZVRouteSummaries& all) override {
        Planned::successWithRouteSearcher(s, r, t, all);
        summaries = all;
    }
};

}  // namespace

// The route service's texts carry the voice's markup as they come, the slowest speed included:
// every prompt built from them is spoken to its end, and guidance goes on to arrival.
TEST_F(GuidanceScreenEndToEnd, PromptsTheRepliesMarkSlowestAreSpokenAndGuidanceArrives) {
    cityRoutes = std::make_unique<guidance_test::CityRoutes>();
    tools::CityRouteService* routes = &cityRoutes->routes;
    cityRoutes->service.setReplyMaker("route/", [routes](const std::string& target) {
        const std::string body = routes->answer(target);
        com::norvi::proto::PathResult reply;
        if (!reply.ParseFromString(body) || !reply.has_guidance_template()) return body;
        const std::string chime = ZVNavViewController::kChimePrefix;
        for (auto& t : *reply.mutable_guidance_template()->mutable_templates()) {
            const size_t at = t.text().rfind(chime, 0) == 0 ? chime.size() : 0;
            t.set_text(t.text().substr(0, at) + kSlowest + t.text().substr(at));
        }
        return reply.SerializeAsString();
    });
    auto road = std::make_shared<Road>();
    const tools::CityNet* net = &cityRoutes->net;
    cityRoutes->routes.setOnPlanned([road, net](const tools::NetRoute& r, double secondsOfDay) {
        std::lock_guard lock(road->mutex);
        if (road->plans++ > 0) return;
        const auto fixes = tools::DriveAlong(*net, r, secondsOfDay, 0);
        road->ahead.assign(fixes.begin(), fixes.end());
    });
    ASSERT_TRUE(plan({x0 + 900, y0 + 700}, {x0 + 2300, y0 + 1900}));
    // Kept by the observer too: a failed assertion leaves it registered until the teardown.
    auto prompts = std::make_shared<std::vector<std::string>>();
    auto promptRecorder = ns::NotificationCenter::defaultCenter().addObserver(
        kNotifyPlayTTS, nullptr, [prompts](const ns::Notification& n) {
            prompts->push_back(n.userInfo[kNavCallBackTTSText].asString());
        });
    audio::test::clearPlayLog();
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen->sessionRunning());
    auto* session = engine->manager().session();
    ASSERT_NE(session, nullptr);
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
        // A synthesis that never ends holds the speech queue, and every prompt after it.
        ASSERT_TRUE(speechQueueDrains(20))
            << "the speech queue never came back from \"" << screen->ttsText() << "\"";
        dispatch::test::waitIdle(30);
        runFor(1.0);
    }
    ns::NotificationCenter::defaultCenter().remove(promptRecorder);
    EXPECT_EQ(routeScreen->exits, 1);
    EXPECT_TRUE(routeScreen->arrival);
    EXPECT_FALSE(isTTSPlaying());
    // Each prompt so marked was played whole, as our engine speaks its text.
    std::set<std::string> played;
    for (const auto& p : plays())
        if (p.ended == "finished") played.insert(p.hash);
    screen->stopNavigation();
    size_t slow = 0;
    for (std::string p : *prompts) {
        if (p.rfind(ZVNavViewController::kChimePrefix, 0) == 0)
            p = p.substr(std::string(ZVNavViewController::kChimePrefix).size());
        if (p.find(kSlowest) == std::string::npos) continue;
        ++slow;
        EXPECT_EQ(played.count(guidance_test::promptWavHash(p)), 1u) << p;
    }
    EXPECT_GE(slow, 2u) << ::testing::PrintToString(*prompts);
}

// The typed journey: from the minor road where the application stands to the railway station,
// on the second of the routes offered, driven to arrival. At every manoeuvre the panel's turn
// icon, the junction picture and the voice agree on the way to go.
TEST_F(GuidanceScreenEndToEnd, EveryManoeuvreOfTheTypedJourneyShowsTheIconOfItsTurn) {
    cityRoutes = std::make_unique<guidance_test::CityRoutes>();
    const auto home = cityRoutes->city.outline().anchor("minorRoad");
    ASSERT_TRUE(home);
    const auto stations = cityRoutes->places.byName("滨江站");
    ASSERT_FALSE(stations.empty());
    const tools::NetPoint station = stations.front()->at;
    // The routes offered, then the second as the route screen asks for it, by its id.
    const auto wait = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            dispatch::test::waitIdle(30);
            if (ns::RunLoop::main().runOnce() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    auto offered = std::make_shared<Planned2>();
    auto first = std::make_shared<ZVHomePageRouteSearcher>();
    first->setDelegate(offered);
    first->searchRouteFromOrigin(Coord(home->first, home->second),
                                 Coord(station.first, station.second), 4, 10);
    ASSERT_TRUE(wait([&] { return offered->route || offered->failures > 0; }));
    ASSERT_GE(offered->summaries.size(), 2u) << "the typed journey chooses the second route";
    const std::string secondId = offered->summaries[1]->routeId;
    auto chosen = std::make_shared<Planned2>();
    searcher = std::make_shared<ZVHomePageRouteSearcher>();
    searcher->setDelegate(chosen);
    searcher->searchRouteWithFavoriteRouteID(secondId, std::make_shared<Coord>(0, 0), 10);
    ASSERT_TRUE(wait([&] { return chosen->route || chosen->failures > 0; }));
    ASSERT_NE(chosen->route, nullptr);
    engine = searcher->naviEngine();
    routeInfo = chosen->route;
    traffic = chosen->traffic;
    const auto planned = cityRoutes->routes.plannedRoute(secondId);
    ASSERT_TRUE(planned);
    const std::deque<tools::DriveFix> fixes = [&] {
        const auto f = tools::DriveAlong(cityRoutes->net, *planned,
                                         tools::CitySecondsOfDay(long(ns::Clock::now())), 0);
        return std::deque<tools::DriveFix>(f.begin(), f.end());
    }();
    ASSERT_FALSE(fixes.empty());

    // What the driver meets at each manoeuvre (by its shape point): the icon on the panel,
    // the junction picture and the prompts spoken while it is the next one.
    struct Seen {
        std::set<std::string> icons, pictures, prompts;
    };
    std::map<int, Seen> seen;
    std::set<std::string> lastStretch;
    int next = -1;
    // Each prompt counts under the manoeuvre the panel shows as it is spoken: a pass reports
    // its record before the player may speak what the pass queued.
    auto prompts = ns::NotificationCenter::defaultCenter().addObserver(
        kNotifyPlayTTS, nullptr, [&](const ns::Notification& n) {
            if (next > 0) seen[next].prompts.insert(n.userInfo[kNavCallBackTTSText].asString());
        });
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen->sessionRunning());
    // Registered after the screen's own observer: the screen has handled each record first.
    auto info = ns::NotificationCenter::defaultCenter().addObserver(
        kNotifyNaviInfoCallback, nullptr, [&](const ns::Notification& n) {
            const ZVNaviInfo r = ZVNaviInfo::fromUserInfo(n.userInfo[kNavCallBackNavinfo]);
            // The last stretch, with the destination next: the panel names the road driven.
            if (r.type == 7 && screen->navigationProgressBar() &&
                !screen->navigationProgressBar()->isHidden())
                lastStretch.insert(screen->navigationProgressBar()->enteringRoad());
            if (r.type == 7 || r.iIdxNaviPoint <= 0) return;
            next = r.iIdxNaviPoint;
            const std::string garmin = r.garmin.value_or("");
            if (!garmin.empty()) seen[next].pictures.insert(garmin);
            // The screen has handled the record: the panel shows its icon.
            else if (!screen->driveHintName().empty())
                seen[next].icons.insert(screen->driveHintName());
        });
    auto* session = engine->manager().session();
    const auto queued = [&]() -> size_t {
        auto* player = engine->manager().engineBlock()->player.get();
        return player ? player->queued() : 0;
    };
    // The player hands prompts over on a thread of its own, at its polls on the application's
    // clock, and keeps them while speech plays: a fix's prompts are all handed over before the
    // next fix comes, or a prompt late on a loaded machine would be spoken under a manoeuvre
    // that came after it.
    const auto handOver = [&] {
        for (int round = 0; round < 600 && queued() > 0; ++round) {
            const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            while (queued() > 0 && !isTTSPlaying() && std::chrono::steady_clock::now() < bound)
                std::this_thread::yield();
            // Speech playing, or the player asleep until a time still ahead (or late: the clock
            // moving on then changes nothing of the order).
            dispatch::test::waitIdle(30);
            if (queued() > 0) runFor(0.1);
        }
        dispatch::test::waitIdle(30);
        while (ns::RunLoop::main().runOnce() > 0) {
        }
    };
    double t = ns::Clock::now();
    tools::DriveFix last = fixes.front();
    for (size_t i = 0; i < fixes.size() + 120 && routeScreen->exits == 0; ++i) {
        if (i < fixes.size()) last = fixes[i];
        const unsigned long passes = session->passes();
        drive(last, t += 1);
        session->waitForPasses(passes + 1, 30.0);
        // A junction picture the pass asked for comes in on real time, as the drive would
        // give it time to: in before the next fix, or a loaded machine drives past its turn
        // before the picture is there to be shown.
        EXPECT_TRUE(norvi::map::naviengine::GarminGenerator::WaitForDownloads(30));
        dispatch::test::waitIdle(30);
        runFor(1.0);
        handOver();
    }
    EXPECT_EQ(queued(), 0u) << "prompts still queued at the end";
    ns::NotificationCenter::defaultCenter().remove(info);
    ns::NotificationCenter::defaultCenter().remove(prompts);
    EXPECT_EQ(routeScreen->exits, 1) << "the trip did not arrive";

    ASSERT_GE(seen.size(), 2u) << "a route across the city has manoeuvres";
    int pictured = 0, spoken = 0;
    for (const auto& [at, s] : seen) {
        SCOPED_TRACE("the manoeuvre at shape point " + std::to_string(at));
        ASSERT_EQ(s.icons.size(), 1u) << "one icon, shown on the panel";
        const std::string way = iconWay(*s.icons.begin());
        EXPECT_NE(way, "") << *s.icons.begin();
        for (const std::string& p : s.pictures) {
            EXPECT_EQ(pictureWay(p), way) << p << " under " << *s.icons.begin();
            ++pictured;
        }
        // A turn right after setting off goes with the first prompt, which names no turn.
        bool named = false;
        for (const std::string& p : s.prompts) {
            const std::string said = promptWay(p);
            if (said.empty()) continue;
            named = true;
            EXPECT_EQ(said, way) << p << " under " << *s.icons.begin();
        }
        if (named) ++spoken;
    }
    EXPECT_GE(pictured, 1);
    EXPECT_GE(spoken, int(seen.size()) - 1) << "turns went unannounced";
    // Every street of the city has a name: the last stretch shows the one the destination
    // stands on, the road of the route's last segment.
    ASSERT_TRUE(routeInfo->route && !routeInfo->route->segments.empty());
    const std::string destinationRoad = routeInfo->route->segments.back()->wayName;
    EXPECT_FALSE(destinationRoad.empty());
    EXPECT_EQ(lastStretch, std::set<std::string>{destinationRoad});
    screen->stopNavigation();
}

// With congestion avoidance on, an incident jamming the road ahead: the traffic refresh asks
// the route service on the engine that guides, the service offers a faster way round, the
// engine switches to it, and the screen adopts it with event 1406 and the time it saves.
TEST_F(GuidanceScreenEndToEnd, AJamAheadBringsAFasterRouteAndGuidanceSwitchesToIt) {
    ns::UserDefaults::standard().setBool(kAvoidTrafficJamKey, true);
    cityRoutes = std::make_unique<guidance_test::CityRoutes>();
    std::mutex mutex;
    std::optional<tools::NetRoute> first;
    cityRoutes->routes.setOnPlanned([&](const tools::NetRoute& r, double) {
        std::lock_guard lock(mutex);
        if (!first) first = r;
    });
    ASSERT_TRUE(plan({x0 + 900, y0 + 700}, {x0 + 5300, y0 + 5200}));
    tools::NetRoute route;
    {
        std::lock_guard lock(mutex);
        ASSERT_TRUE(first);
        route = *first;
    }
    const std::string firstId = routeInfo->routeId;
    const auto fixes = tools::DriveAlong(cityRoutes->net, route,
                                         tools::CitySecondsOfDay(long(ns::Clock::now())), 0);
    ASSERT_GT(fixes.size(), 200u);
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen->sessionRunning());
    WebLogger::ZuvoLogger().reset();
    auto* session = engine->manager().session();
    double t = ns::Clock::now();
    size_t next = 0;
    const auto driveOn = [&] {
        const unsigned long passes = session->passes();
        drive(fixes[std::min(next++, fixes.size() - 1)], t += 1);
        session->waitForPasses(passes + 1, 5.0);
        dispatch::test::waitIdle(30);
        runFor(1.0);
    };
    for (int i = 0; i < 10; ++i) driveOn();
    // The incident: the middle of the route ahead, far enough for a way round to leave first.
    std::vector<int> jammed;
    double along = 0;
    for (const tools::RoutePiece& p : route.pieces) {
        if (along >= route.metres * 0.5 && along <= route.metres * 0.8) jammed.push_back(p.edge);
        along += p.metres;
    }
    ASSERT_FALSE(jammed.empty());
    cityRoutes->net.setIncident(jammed);
    // The refresh comes due a minute after the start; the switch follows on the next fix.
    for (int i = 0; i < 240 && screen->savedTime() == 0 && routeScreen->exits == 0; ++i) driveOn();
    cityRoutes->net.setIncident({});
    EXPECT_NE(screen->routeInfo->routeId, firstId) << "no switch to a way round the jam";
    const auto events = WebLogger::ZuvoLogger().events();
    EXPECT_NE(std::find(events.begin(), events.end(), 1406), events.end());
    EXPECT_GE(routeScreen->yaws, 1);
    EXPECT_TRUE(cityRoutes->routes.plannedRoute(screen->routeInfo->routeId))
        << "the way round is the one the service offered";
    screen->stopNavigation();
    EXPECT_GE(routeScreen->saveTime, 60) << "the time the way round saves";
}
