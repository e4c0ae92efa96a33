// Whole guidance sessions on the manual clock for the prompts the application switches: traffic
// ahead, the fork of a jam-avoiding alternative and the switch to it; and arrival after a
// positioning drop-out.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/pb/route.pb.h"
#include "tests/naviengine/SessionHarness.h"

namespace sessiontest {
namespace {

namespace pb = com::norvi::proto;

// Traffic prompts keep their gap on the session's clock, not on the wall clock.
class TrafficClockOnSession {
  public:
    explicit TrafficClockOnSession(SessionHarness& h) : saved_(ne::Model::trafficClock) {
        ne::Model::lastTrafficPromptTime = 0;
        ne::Model::trafficClock = [&h] { return h.manager->session()->now(); };
    }
    ~TrafficClockOnSession() {
        ne::Model::trafficClock = saved_;
        ne::Model::lastTrafficPromptTime = 0;
    }

  private:
    std::function<long()> saved_;
};

std::vector<std::string> Containing(const std::vector<std::string>& all, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& s : all) {
        if (s.find(part) != std::string::npos) out.push_back(s);
    }
    return out;
}

int CountLines(const std::string& text, const std::string& start) {
    int n = 0;
    for (std::size_t at = text.find(start); at != std::string::npos;
         at = text.find(start, at + 1)) {
        ++n;
    }
    return n;
}

// A trip long enough for a jam more than a minute ahead: about 2.3 km on the ground.
std::vector<rf::Street> LongStreets() {
    const int32_t x0 = rf::kOriginX, y0 = rf::kOriginY;
    return {{{x0, y0}, {x0 + 1200, y0}},
            {{x0 + 1200, y0}, {x0 + 1200, y0 + 1000}},
            {{x0 + 1200, y0 + 1000}, {x0 + 2000, y0 + 1000}}};
}

// Slow traffic along that trip with a 300 m jam at 12 km/h from 1500 m on.
std::vector<rf::TrafficPiece> JamOnTheTrip() {
    std::vector<rf::TrafficPiece> p(15, {2, 100, 50});
    p.push_back({3, 300, 12});
    p.push_back({2, 500, 50});
    return p;
}

TEST(GuidanceSessionTraffic, AJamAheadIsAnnouncedOnceWithTheOptionAndNeverWithout) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "option on" : "option off");
        SessionHarness h(LongStreets());
        TrafficClockOnSession clock(h);
        ASSERT_EQ(h.plan(), 0);
        h.service.setReply("traffic/",
                           rf::Bytes(rf::MakeRouteTraffic("demo-trip", JamOnTheTrip(), true)));
        std::vector<ne::_Traffic_info_t> traffic;
        ASSERT_EQ(h.manager->FetchTrafficDetail({"demo-trip"}, traffic, "1"), 0);
        h.manager->SetTrafficGuidanceOption(on);
        ASSERT_EQ(h.manager->Start(), 0);
        for (const auto& fix : rf::DemoTripTrack(h.trip)) ASSERT_TRUE(h.feed(fix));
        h.drain(30);

        const std::vector<std::string> jams = Containing(h.voices(), "发生拥堵");
        if (!on) {
            EXPECT_TRUE(jams.empty()) << testing::PrintToString(jams);
            continue;
        }
        ASSERT_EQ(jams.size(), 1u) << testing::PrintToString(h.voices());
        EXPECT_EQ(jams[0], "前方800米,街道2路口2路口附近发生拥堵\n");
        // Said where it is true: 800 to 900 m before the jam's start at 1500 m.
        double spokenAt = -1;
        for (const Event& e : h.recorder.of("voice")) {
            if (e.text == jams[0]) spokenAt = e.clock;
        }
        int distToEnd = -1;
        for (const Event& e : h.recorder.of("info")) {
            if (e.clock <= spokenAt) distToEnd = e.distToEnd;
        }
        const double travelled = h.trip.trip.paths(0).distance() - distToEnd;
        EXPECT_GE(1500 - travelled, 800.0);
        EXPECT_LT(1500 - travelled, 900.0);
        EXPECT_EQ(h.recorder.count("arrival"), 1);
    }
}

// Notes the fix carries to the application: what the fork watch decided.
struct Notes {
    std::mutex mutex;
    std::vector<std::string> notes;
    int switches = 0;
};
Notes* TheNotes() {
    static Notes notes;
    return &notes;
}

// The alternative around a jam: the same streets under another route id, leaving the trip at
// its second corner, whose first prompt is due 800 m ahead.
pb::TrafficResult OfferAtTheSecondCorner(const rf::DemoTrip& trip) {
    pb::TrafficResult t;
    t.set_status(1);
    t.set_log_id("LOG-OFFER");
    t.set_time_saved(120);
    pb::NaviPoint* fork = t.mutable_fork_point();
    *fork = trip.trip.paths(0).navi_points(2);
    fork->set_fork_idx(fork->idx());
    fork->mutable_guidances(0)->set_triger_dist(800);
    pb::PathResult* alt = t.mutable_opt_route();
    *alt = rf::MakeStreetRouteReply(trip.streets, "demo-trip-alt", "LOG-DEMO-ALT");
    return t;
}

TEST(GuidanceSessionFork, TheForkWatchRunsOnlyWithItsOptionAndTheSwitchSpeaksTheForkPrompt) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "option on" : "option off");
        SessionHarness h;
        Notes* notes = TheNotes();
        notes->notes.clear();
        notes->switches = 0;
        ne::NaviControl_t* c = h.manager->engineBlock();
        if (!on) c->options &= ~ne::kOptForkPrompts;
        c->naviInfoCallback = [](void* ctx, ne::Location_info_t* fix, ne::_Nav_info_t* info) {
            {
                std::lock_guard lock(TheNotes()->mutex);
                TheNotes()->notes.push_back(fix->note);
            }
            R(ctx)->add({"info", info->bYawed ? 1 : 0, info->curRoadName, info->distToEnd});
            return 0;
        };
        c->trafficJamSwitchCallback = [](void*, int* offered) {
            if (*offered == 0) ++TheNotes()->switches;
            return 0;
        };
        ASSERT_EQ(h.plan(), 0);
        ASSERT_EQ(h.manager->Start(), 0);
        const std::vector<ne::Location_info_t> fixes = rf::DemoTripTrack(h.trip, {.dwellFixes = 3});
        size_t i = 0;
        for (; i < 10; ++i) ASSERT_TRUE(h.feed(fixes[i]));

        h.service.setReply("traffic/", rf::Bytes(OfferAtTheSecondCorner(h.trip)));
        std::vector<ne::_Traffic_info_t> traffic;
        bool offered = false;
        ASSERT_EQ(h.manager->SetRouteEx("demo-trip", ne::_Point_t{fixes[i].x, fixes[i].y}, 100,
                                        traffic, 0, offered, "1"),
                  0);
        ASSERT_TRUE(offered);
        const size_t before = notes->notes.size();
        for (; i < fixes.size(); ++i) ASSERT_TRUE(h.feed(fixes[i]));
        h.drain(30);

        ASSERT_GT(notes->notes.size(), before);
        const std::string& atOffer = notes->notes[before];
        if (on) {
            EXPECT_TRUE(atOffer.starts_with("OPT_ST=Y dist=")) << atOffer;
            EXPECT_NE(atOffer.find("trigDist=800 logID="), std::string::npos) << atOffer;
        } else {
            EXPECT_EQ(atOffer, "NO_OPT");
        }
        EXPECT_EQ(notes->switches, 1);
        EXPECT_EQ(Containing(h.voices(), "前方800米").size(), 1u)
            << "the fork's prompt goes with the switch: " << testing::PrintToString(h.voices());
        EXPECT_EQ(h.recorder.count("arrival"), 1) << "guided on along the alternative";
        const std::string log = navitest::ReadWholeFile(h.dir / ne::Logger::strNaviLog);
        EXPECT_EQ(CountLines(log, "ETA_LOG: curTime="), 2) << "the planned route and the switch";
    }
}

// Fixes stop for 25 s before the destination and resume standing on it: the destination's
// prompt was never due while fixes came, yet arrival follows.
TEST(GuidanceSessionArrival, ArrivalFollowsADropOutThatEndsAtTheDestination) {
    SessionHarness h;
    ASSERT_EQ(h.plan(), 0);
    ASSERT_EQ(h.manager->Start(), 0);
    const int dwell = 3;
    const std::vector<ne::Location_info_t> fixes = rf::DemoTripTrack(h.trip, {.dwellFixes = dwell});
    const size_t lastDriven = fixes.size() - dwell - 1;
    for (size_t i = 0; i < fixes.size(); ++i) {
        if (i + 25 > lastDriven && i <= lastDriven) {
            h.tick(1.0);  // no fix this second
            continue;
        }
        ASSERT_TRUE(h.feed(fixes[i]));
    }
    h.drain(30);

    const std::vector<Event> info = h.recorder.of("info");
    ASSERT_FALSE(info.empty());
    EXPECT_LT(info.back().distToEnd, 20);
    EXPECT_EQ(h.recorder.count("arrival"), 1);
}

// A side street leaving the destination northwards, as the road network around it is served.
pb::MatchedLinks SideStreetAt(const rf::Coord& at) {
    pb::MatchedLinks m;
    m.set_status(1);
    m.set_log_id("LOG-SIDE-STREET");
    pb::ToplogyLink* l = m.add_links();
    l->set_from_node_id(9001);
    l->set_to_node_id(9002);
    l->set_direction(pb::LINK_DIR_1);
    l->set_shape(rf::EncodeCoordinates({at, {at.first, at.second + 120}}, true));
    l->add_type(pb::LINK_TYPE_1);
    l->set_road_class(4);
    return m;
}

// The car reaches the destination and turns into a side street to park, so that fix after fix
// it stands near the destination off the route; with or without an arrival callback, and
// reaching the destination on the route or, after a drop-out, first seen on the side street.
TEST(GuidanceSessionArrival, ArrivalIsSpokenAndReportedOnceWhileStandingOffTheRoute) {
    for (const bool callback : {true, false}) {
        for (const bool dropOut : {false, true}) {
            SCOPED_TRACE(std::string(callback ? "with" : "without") + " arrival callback" +
                         (dropOut ? ", after a drop-out" : ""));
            SessionHarness h;
            if (!callback) h.manager->engineBlock()->arrivalCallback = nullptr;
            const rf::Coord end = h.trip.streets.back().back();
            h.service.setReply("link/topology/", rf::Bytes(SideStreetAt(end)));
            ASSERT_EQ(h.plan(), 0);
            ASSERT_EQ(h.manager->Start(), 0);
            std::vector<rf::Coord> path;
            for (const rf::Street& s : h.trip.streets) path.insert(path.end(), s.begin(), s.end());
            path.push_back({end.first, end.second + 80});
            const std::vector<ne::Location_info_t> fixes = rf::TrackAlong(path, {.dwellFixes = 10});
            // The destination's own prompt is due 150 m before it: a drop-out from 200 m before
            // the destination to 30 m into the side street.
            const size_t atEnd = rf::DemoTripTrack(h.trip).size() - 1;
            for (size_t i = 0; i < fixes.size(); ++i) {
                if (dropOut && i + 20 > atEnd && i < atEnd + 3) {
                    h.tick(1.0);
                    continue;
                }
                ASSERT_TRUE(h.feed(fixes[i]));
            }
            h.drain(30);

            const std::vector<std::string> voices = h.voices();
            std::vector<std::string> repeated;
            for (auto v = voices.begin(); v != voices.end(); ++v) {
                if (std::find(voices.begin(), v, *v) != v) repeated.push_back(*v);
            }
            EXPECT_TRUE(repeated.empty()) << testing::PrintToString(voices);
            // On the route the destination's own prompt says it; off the route the arrival text.
            EXPECT_EQ(std::count(voices.begin(), voices.end(), rf::SessionTemplate(120)),
                      dropOut ? 1 : 0);
            EXPECT_EQ(h.recorder.count("arrival"), callback ? 1 : 0);
        }
    }
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

// A long first street, so that the next turn is more than 3 km ahead for the first minutes.
std::vector<rf::Street> FarTurnStreets() {
    const int32_t x0 = rf::kOriginX, y0 = rf::kOriginY;
    return {{{x0, y0}, {x0 + 9000, y0}}, {{x0 + 9000, y0}, {x0 + 9000, y0 + 800}}};
}

std::vector<Event> Reminders(SessionHarness& h) {
    std::vector<Event> out;
    for (const Event& e : h.recorder.of("voice"))
        if (e.text.rfind("沿当前道路行驶", 0) == 0) out.push_back(e);
    return out;
}

// The prompt timing outlives an engine: a second route's first idle reminder counts from the
// last prompt the first route's engine queued, not from the second route's first fix. The
// second route's first turn has no instruction, so nothing else is said for minutes.
TEST(GuidanceSessionIdleReminder, CountsFromTheLastPromptOfAnyRoute) {
    double firstEnd = 0;
    {
        SessionHarness h(FarTurnStreets());
        ASSERT_EQ(h.plan(), 0);
        ASSERT_EQ(h.manager->Start(), 0);
        const auto track = rf::DemoTripTrack(h.trip);
        for (size_t i = 0; i < 20; ++i) ASSERT_TRUE(h.feed(track[i]));
        EXPECT_TRUE(Reminders(h).empty());
        EXPECT_EQ(h.manager->Stop(), 0);
        firstEnd = h.clock->now();
    }
    const long promptTime = ne::NaviInfoGenerator::lastPromptTime;
    ASSERT_GE(promptTime, SessionHarness::kEpoch);
    SessionHarness h(FarTurnStreets(), true);
    h.trip.trip.mutable_paths(0)->mutable_navi_points(1)->clear_guidances();
    h.service.setReply("route/", rf::Bytes(h.trip.trip));
    // The second route starts 100 s after the first stopped, on the same clock.
    h.clock->advance(firstEnd + 100);
    ASSERT_EQ(h.plan(), 0);
    ASSERT_EQ(h.manager->Start(), 0);
    const auto track = rf::DemoTripTrack(h.trip);
    for (size_t i = 0; i < 120; ++i) ASSERT_TRUE(h.feed(track[i]));
    const std::vector<Event> reminders = Reminders(h);
    ASSERT_EQ(reminders.size(), 1u) << testing::PrintToString(h.voices());
    const double due = double(promptTime - SessionHarness::kEpoch) + 180;
    EXPECT_GT(reminders[0].clock, due);
    EXPECT_LE(reminders[0].clock, due + 3);
}

}  // namespace
}  // namespace sessiontest
