// Whole guidance sessions on the manual clock against the fake route service serving the demo
// trip: planned, started, fed one fix a second, until the arrival callback.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/FetcherWaits.h"
#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/guidance/Player.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/roadnet/NaviRoadNet.h"
#include "tests/naviengine/SessionHarness.h"

namespace sessiontest {
namespace {

// Index of the first event at or after `from` matching kind (and code and text when given).
int Find(const std::vector<Event>& ev, size_t from, const std::string& kind, int code = -1,
         const std::string& text = "\x01") {
    for (size_t i = from; i < ev.size(); ++i) {
        if (ev[i].kind != kind) continue;
        if (code != -1 && ev[i].code != code) continue;
        if (text != "\x01" && ev[i].text != text) continue;
        return static_cast<int>(i);
    }
    return -1;
}

// True when `wanted` appear in `all` in this order (others may come between).
bool InOrder(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
    size_t k = 0;
    for (const std::string& s : all) {
        if (k < wanted.size() && s == wanted[k]) ++k;
    }
    return k == wanted.size();
}

TEST(GuidanceSession, DemoTripIsGuidedWithItsTurnPromptsToOneArrival) {
    SessionHarness h;
    ASSERT_EQ(h.plan(), 0);
    ASSERT_EQ(h.manager->Start(), 0);
    for (const auto& fix : rf::DemoTripTrack(h.trip, {.dwellFixes = 3})) ASSERT_TRUE(h.feed(fix));
    h.drain(30);

    const std::vector<Event> ev = h.recorder.events();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev[0].kind, "route");
    EXPECT_EQ(ev[0].code, 0);
    const int started = Find(ev, 1, "state", 3, rf::SessionTemplate(111));
    EXPECT_EQ(started, 1) << "the state report of Start comes right after the route";

    EXPECT_TRUE(InOrder(
        h.voices(), {"前方400米左转", "前方100米左转进入街道2", "前方300米右转", "前方100米右转"}));
    EXPECT_EQ(h.voices().at(0).find("全程"), std::string::npos) << "the first instruction leads";
    const std::vector<std::string> voices = h.voices();
    EXPECT_TRUE(std::any_of(voices.begin(), voices.end(), [](const std::string& v) {
        return v.starts_with("全程1.1公里");
    })) << testing::PrintToString(voices);

    const std::vector<Event> info = h.recorder.of("info");
    ASSERT_GT(info.size(), 100u);
    EXPECT_GT(info.front().distToEnd, 1000);
    EXPECT_LT(info.back().distToEnd, 20);
    for (size_t i = 10; i < info.size(); i += 10) {
        EXPECT_LT(info[i].distToEnd, info[i - 10].distToEnd) << "at info " << i;
    }

    ASSERT_EQ(h.recorder.count("arrival"), 1);
    const Event arrival = h.recorder.of("arrival").front();
    EXPECT_GE(arrival.clock, h.recorder.of("voice").back().clock + ne::Player::kArrivalDelaySeconds)
        << "arrival is reported once the prompt queue has drained";
}

// What the application reports on guidance: a pass's record that is being handed over, and the
// prompts spoken meanwhile.
struct Reporting {
    SessionHarness* h = nullptr;
    std::atomic<bool> inRecord{false};
    std::atomic<int> recordsAfterPrompts{0};
    std::mutex mutex;
    std::vector<std::string> spokenInRecord;
};
Reporting* TheReporting() {
    static Reporting r;
    return &r;
}

// The player speaks on its own thread: when its poll comes round while a pass is still handing
// over its record, the prompts that pass queued wait, so that the application never hears of
// a manoeuvre before it has the record that shows it.
TEST(GuidanceSession, APassHandsOverItsRecordBeforeThePlayerSpeaksItsPrompts) {
    SessionHarness h;
    Reporting& r = *TheReporting();
    r.h = &h;
    r.recordsAfterPrompts = 0;
    r.spokenInRecord.clear();
    ne::NaviControl_t* block = h.manager->engineBlock();
    block->ttsCallback = [](void* ctx, int type, const char* text) {
        Reporting& r = *TheReporting();
        if (type == 0 && r.inRecord) {
            std::lock_guard lock(r.mutex);
            r.spokenInRecord.push_back(text);
        }
        if (type == 0) R(ctx)->add({"voice", 0, text});
        return 0;
    };
    block->naviInfoCallback = [](void* ctx, ne::Location_info_t*, ne::_Nav_info_t* info) {
        Reporting& r = *TheReporting();
        SessionHarness& h = *r.h;
        r.inRecord = true;
        if (h.manager->engineBlock()->player->queued() > 0) {
            // The pass has queued prompts: the player's poll comes round now, and the player
            // has done what it would before it sleeps again.
            ++r.recordsAfterPrompts;
            h.clock->advance(ne::Player::kPollSeconds);
            h.clock->waitForSleepers(1, 5.0);
        }
        r.inRecord = false;
        R(ctx)->add({"info", info->bYawed ? 1 : 0, info->curRoadName, info->distToEnd});
        return 0;
    };
    ASSERT_EQ(h.plan(), 0);
    ASSERT_EQ(h.manager->Start(), 0);
    // Whatever came before a pass is spoken before it: a record finds only its pass's prompts.
    h.tick(1.0);
    ASSERT_TRUE(h.clock->waitForSleepers(1));
    for (const auto& fix : rf::DemoTripTrack(h.trip)) {
        ASSERT_TRUE(h.feed(fix));
        ASSERT_TRUE(h.clock->waitForSleepers(1));
    }
    h.drain(30);

    EXPECT_GE(r.recordsAfterPrompts, 4) << "every turn's prompts come in a pass";
    EXPECT_TRUE(r.spokenInRecord.empty()) << testing::PrintToString(r.spokenInRecord);
    EXPECT_TRUE(InOrder(
        h.voices(), {"前方400米左转", "前方100米左转进入街道2", "前方300米右转", "前方100米右转"}));
    EXPECT_EQ(h.recorder.count("arrival"), 1);
}

TEST(GuidanceSession, WrongTurnReroutesOnceWithTheCourseAndGuidesOnTheNewRoute) {
    SessionHarness h;
    ASSERT_EQ(h.plan(), 0);
    ASSERT_EQ(h.manager->Start(), 0);
    h.service.setReply("route/", rf::Bytes(h.trip.reroute));
    for (const auto& fix : rf::DemoWrongTurnTrack(h.trip, {.dwellFixes = 3})) {
        ASSERT_TRUE(h.feed(fix));
        ASSERT_TRUE(h.manager->session()->reroute.waitUntilIdle());
    }
    h.drain(30);

    const std::vector<Event> ev = h.recorder.events();
    const int off = Find(ev, 0, "state", 4, rf::SessionTemplate(112));
    ASSERT_GE(off, 0);
    const int ok = Find(ev, off, "state", 5, rf::SessionTemplate(110));
    ASSERT_GT(ok, off);
    EXPECT_EQ(Find(ev, off, "yaw", 0), ok - 1) << "the attempt is reported before its outcome";

    const std::vector<std::string> routes = h.routeRequests();
    ASSERT_EQ(routes.size(), 2u) << "the plan and exactly one reroute";
    EXPECT_NE(routes[1].find("deviation=true"), std::string::npos);
    EXPECT_NE(routes[1].find(",90&"), std::string::npos) << "the measured course goes along";

    // Guidance goes on along the new route: its turn, then arrival.
    std::vector<std::string> after;
    for (size_t i = ok; i < ev.size(); ++i) {
        if (ev[i].kind == "voice") after.push_back(ev[i].text);
    }
    EXPECT_TRUE(InOrder(after, {"叮~前方300米右转", "前方100米右转"}));
    EXPECT_EQ(h.recorder.count("arrival"), 1);
    // Started, off the route, rerouted, still off (the first fix after the reroute is matched
    // on the old roads), back on a route.
    std::vector<std::pair<int, std::string>> states;
    for (const Event& e : h.recorder.of("state")) states.emplace_back(e.code, e.text);
    const std::vector<std::pair<int, std::string>> expected = {{3, rf::SessionTemplate(111)},
                                                               {4, rf::SessionTemplate(112)},
                                                               {5, rf::SessionTemplate(110)},
                                                               {5, rf::SessionTemplate(113)},
                                                               {1, rf::SessionTemplate(111)}};
    EXPECT_EQ(states, expected);
}

TEST(GuidanceSession, AFixWithoutAPositionIsRefusedAndTheWrongTurnStillReroutes) {
    SessionHarness h;
    ASSERT_EQ(h.plan(), 0);
    ASSERT_EQ(h.manager->Start(), 0);
    h.service.setReply("route/", rf::Bytes(h.trip.reroute));
    const std::vector<ne::Location_info_t> track = rf::DemoWrongTurnTrack(h.trip);
    // Two fixes into the wrong street, the receiver loses its position once; its course,
    // speed and accuracy after that are not numbers either.
    const auto turned = std::find_if(track.begin(), track.end(), [&](const auto& f) {
        return f.bearing != track.front().bearing;
    });
    ASSERT_NE(turned, track.end());
    const size_t odd = static_cast<size_t>(turned - track.begin()) + 2;
    for (size_t i = 0; i < track.size(); ++i) {
        if (i == odd) {
            ne::Location_info_t lost = track[i];
            lost.x = std::nan("");
            EXPECT_EQ(h.manager->locationChanged(&lost), ne::kNaviNoFix);
        }
        ne::Location_info_t fix = track[i];
        if (i > odd && i < odd + 4) fix.bearing = fix.speed = fix.accuracy = std::nan("");
        ASSERT_TRUE(h.feed(fix));
        ASSERT_TRUE(h.manager->session()->reroute.waitUntilIdle());
    }
    const std::vector<Event> ev = h.recorder.events();
    const int off = Find(ev, 0, "state", 4, rf::SessionTemplate(112));
    ASSERT_GE(off, 0) << "the wrong street is noticed";
    EXPECT_GT(Find(ev, off, "state", 5, rf::SessionTemplate(110)), off);
    EXPECT_EQ(h.routeRequests().size(), 2u);
    for (const Event& e : h.recorder.of("info")) EXPECT_GE(e.distToEnd, 0);
}

TEST(GuidanceSession, FailingRerouteAttemptsAreTenSecondsApartAndReportFailure) {
    SessionHarness h;
    ASSERT_EQ(h.plan(), 0);
    ASSERT_EQ(h.manager->Start(), 0);
    h.service.setReply("route/", "", 500);
    std::vector<ne::Location_info_t> track = rf::DemoWrongTurnTrack(h.trip);
    track.resize(std::min<size_t>(track.size(), 90));
    for (const auto& fix : track) ASSERT_TRUE(h.feed(fix));
    const std::vector<Event> yaws = h.recorder.of("yaw");
    ASSERT_GE(yaws.size(), 2u);
    for (size_t i = 1; i < yaws.size(); ++i) {
        EXPECT_EQ(yaws[i].code, 500);
        EXPECT_GE(yaws[i].clock - yaws[i - 1].clock, 10.0) << "attempt " << i;
    }
    const std::vector<Event> ev = h.recorder.events();
    EXPECT_GE(Find(ev, 0, "state", 6, rf::SessionTemplate(107)), 0);
    EXPECT_EQ(h.routeRequests().size(), yaws.size() + 1);
}

// A transfer that failed pauses before the engine tries again, so that a retry loop does not
// hammer the service; guidance that stops meanwhile does not wait the pause out.
TEST(GuidanceSession, StopDuringThePauseAfterAFailedTransferEndsAtOnce) {
    SessionHarness h;
    ASSERT_EQ(h.plan(), 0);
    ASSERT_EQ(h.manager->Start(), 0);
    struct Restore {
        ~Restore() {
            ne::DataFetcher::failurePauseMs = 0;
            ne::DataFetcher::transferDeadlineMs = 30000;
        }
    } restore;
    ne::DataFetcher::failurePauseMs = 60000;
    ne::DataFetcher::transferDeadlineMs = 200;
    h.service.setFault(rf::FakeRouteService::Fault::kStall);
    const size_t before = h.service.targets().size();
    for (const auto& fix : rf::DemoWrongTurnTrack(h.trip)) {
        ASSERT_TRUE(h.feed(fix));
        if (h.service.targets().size() > before) break;
    }
    ASSERT_TRUE(h.service.waitForRequests(before + 1, 5000)) << "no request left the engine";
    const uint64_t cutShort = ne::test::failurePausesCutShort();
    const uint64_t waitedOut = ne::test::failurePausesWaitedOut();
    EXPECT_EQ(h.manager->Stop(), 0);
    // Counted, not timed: the pause ended because the session did, not by its length.
    EXPECT_EQ(ne::test::failurePausesWaitedOut() - waitedOut, 0u)
        << "the stop waited out the minute's pause";
    EXPECT_GE(ne::test::failurePausesCutShort() - cutShort, 1u);
    h.service.releaseStalls();
}

TEST(GuidanceSession, StopWhileWorkersRunJoinsThemFreesTheSessionAndPacksTheLogs) {
    SessionHarness h;
    ASSERT_EQ(h.plan(), 0);
    ASSERT_EQ(h.manager->Start(), 0);
    h.service.setReply("route/", "", 500);
    for (const auto& fix : rf::DemoWrongTurnTrack(h.trip)) {
        ASSERT_TRUE(h.feed(fix));
        if (h.manager->session()->reroute.running()) break;
    }
    ASSERT_TRUE(h.manager->session()->reroute.running()) << "a failed attempt waits out its 10 s";
    EXPECT_EQ(h.manager->Stop(), 0);
    EXPECT_FALSE(h.manager->session()->core.running());
    EXPECT_FALSE(h.manager->session()->reroute.running());
    EXPECT_FALSE(h.manager->session()->network.running());
    ne::NaviControl_t* c = h.manager->engineBlock();
    EXPECT_EQ(c->model, nullptr);
    EXPECT_EQ(c->roadNet, nullptr);
    EXPECT_EQ(c->player, nullptr);
    EXPECT_EQ(h.manager->GetNaviStatus(), ne::kSessionStopped);

    // Nothing runs any more: a second stop says so and still leaves everything freed.
    EXPECT_EQ(h.manager->Stop(), ne::kNaviCoreNotRunning);
    EXPECT_EQ(c->model, nullptr);
}

TEST(GuidanceSession, StopWithoutThreadsAnswers1002AndFreesWhatPlanningMade) {
    SessionHarness h;
    ASSERT_EQ(h.plan(), 0);
    ASSERT_NE(h.manager->engineBlock()->model, nullptr);
    ASSERT_NE(h.manager->engineBlock()->roadNet, nullptr);
    EXPECT_EQ(h.manager->Stop(), ne::kNaviCoreNotRunning);
    EXPECT_EQ(h.manager->engineBlock()->model, nullptr);
    EXPECT_EQ(h.manager->engineBlock()->roadNet, nullptr);
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

TEST(GuidanceSessionWarnings, SpeedingOnALimitedLinkWarnsOnTheSixthFixAndThenOncePerMinute) {
    SessionHarness h;
    ASSERT_EQ(h.plan(), 0);
    for (ne::RouteLink& l : h.manager->engineBlock()->model->routeLinks) l.speedLimit = 30;
    ASSERT_EQ(h.manager->Start(), 0);
    for (const auto& fix : rf::DemoTripTrack(h.trip)) ASSERT_TRUE(h.feed(fix));  // 36 km/h
    std::vector<double> at;
    for (const Event& e : h.recorder.of("voice")) {
        if (e.text == rf::SessionTemplate(130)) at.push_back(e.clock);
    }
    ASSERT_GE(at.size(), 2u) << "a limit of 40 or less takes the short warning";
    EXPECT_LE(at[0], 8.0) << "the sixth matched fix above the limit";
    for (size_t i = 1; i < at.size(); ++i) EXPECT_GT(at[i] - at[i - 1], 60.0);
}

TEST(GuidanceSessionWarnings, FixesWithoutCourseAndSpeedForHalfAMinuteWarnOfAWeakSignal) {
    SessionHarness h;
    ASSERT_EQ(h.plan(), 0);
    ASSERT_EQ(h.manager->Start(), 0);
    std::vector<ne::Location_info_t> fixes = rf::DemoTripTrack(h.trip);
    for (size_t i = 5; i < 45; ++i) fixes[i].bearing = fixes[i].speed = -1;
    for (const auto& fix : fixes) ASSERT_TRUE(h.feed(fix));
    std::vector<double> at;
    for (const Event& e : h.recorder.of("voice")) {
        if (e.text == rf::SessionTemplate(115)) at.push_back(e.clock);
    }
    ASSERT_EQ(at.size(), 1u) << "more than 30 s of bad fixes, at most every 31 s";
    // Due 31 s after the last fix with a course (fix 4); the player may speak it on that pass's
    // clock second or, when it polls after the clock moved on, the next one.
    EXPECT_GE(at[0], 4 + 31.0);
    EXPECT_LE(at[0], 4 + 32.0);
}

// A route of 4.6 km at 10 m/s whose links are one shape step each, a little over a second of
// driving: the arrival-time prompt comes once, when five minutes (3 km) are left.
TEST(GuidanceSessionWarnings, TheArrivalTimePromptComesWhenFiveMinutesOfShortLinksAreLeft) {
    const int32_t x0 = rf::kOriginX, y0 = rf::kOriginY;
    SessionHarness h({{{x0, y0}, {x0 + 2500, y0}},
                      {{x0 + 2500, y0}, {x0 + 2500, y0 + 2000}},
                      {{x0 + 2500, y0 + 2000}, {x0 + 4000, y0 + 2000}}});
    h.trip.trip = rf::MakeStreetRouteReply(h.trip.streets, "demo-trip", "LOG-DEMO-TRIP", {}, 1);
    rf::AddSessionTemplates(h.trip.trip);
    h.service.setReply("route/", rf::Bytes(h.trip.trip));
    ASSERT_GT(h.trip.trip.paths(0).time(), 400);
    ASSERT_EQ(h.plan(), 0);
    ASSERT_EQ(h.manager->Start(), 0);
    for (const auto& fix : rf::DemoTripTrack(h.trip)) {
        ASSERT_TRUE(h.feed(fix));
        if (h.recorder.of("info").back().distToEnd < 2500) break;
    }
    std::vector<double> at;
    for (const Event& e : h.recorder.of("voice")) {
        if (e.text.starts_with("预计3分钟后到达目的地，到达时间")) at.push_back(e.clock);
    }
    ASSERT_EQ(at.size(), 1u) << testing::PrintToString(h.voices());
    int distToEnd = -1;
    for (const Event& e : h.recorder.of("info")) {
        if (e.clock <= at[0]) distToEnd = e.distToEnd;
    }
    EXPECT_GT(distToEnd, 2900);
    EXPECT_LE(distToEnd, 3050);
}

TEST(GuidanceSessionControl, PausedFixesMakeNoPassAndResumeGuidesOn) {
    SessionHarness h;
    ASSERT_EQ(h.plan(), 0);
    ASSERT_EQ(h.manager->Start(), 0);
    const std::vector<ne::Location_info_t> fixes = rf::DemoTripTrack(h.trip);
    size_t i = 0;
    for (; i < 10; ++i) ASSERT_TRUE(h.feed(fixes[i]));
    ASSERT_EQ(h.manager->Pause(), 0);
    EXPECT_EQ(h.manager->GetNaviStatus(), ne::kSessionPaused);
    const unsigned long passes = h.manager->session()->passes();
    for (; i < 13; ++i) ASSERT_EQ(h.manager->locationChanged(&fixes[i]), 0);
    ASSERT_EQ(h.manager->Resume(), 0);
    ASSERT_TRUE(h.manager->session()->waitForPasses(passes + 1));
    EXPECT_EQ(h.manager->session()->passes(), passes + 1) << "only the resume woke a pass";
    for (; i < fixes.size(); ++i) ASSERT_TRUE(h.feed(fixes[i]));
    h.drain(30);
    EXPECT_EQ(h.manager->GetNaviStatus(), ne::kSessionRunning);
    EXPECT_EQ(h.recorder.count("arrival"), 1);
    ASSERT_EQ(h.manager->SetBackgroundStatus(), 0);
    h.tick(1.0);
    h.tick(1.0);
    h.clock->waitForSleepers(1, 1.0);
    EXPECT_EQ(h.voices().back(), "导航将继续");
}

}  // namespace
}  // namespace sessiontest
