// The guided route's traffic refresh on the manual clock, with the engine's traffic request
// replaced by a table of replies: back-off, intervals, point ranges, stale replies and the
// drift between the route's traffic and the map layer's.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "app/Guidance/ZVNavTrafficRefresh.h"
#include "app/Queries/ZVRouteServiceAddress.h"
#include "mapsdk/QMMapViewDelegate.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace {

namespace ne = norvi::map::naviengine;

struct Session : ZVNavTrafficRefreshDelegate {
    std::optional<ZVNavTrafficRoute> navTrafficRoute() override { return route; }
    bool navTrafficIsNavigation() override { return navigating; }
    size_t navTrafficRoutePointsCount() override { return points; }
    void navTrafficDismissJamNotice() override { ++jamNoticesDismissed; }
    void navTrafficDidUpdate(const DriveNavigationTrafficSegments& s,
                             const std::string& routeId) override {
        updates.push_back(s);
        updatedRoutes.push_back(routeId);
    }
    bool navTrafficMapShowsTraffic() override { return mapShowsTraffic; }
    bool navTrafficPrefersShowTraffic() override { return prefersTraffic; }
    void navTrafficRefreshMapTraffic() override { ++mapRefreshes; }

    ZVNavTrafficRoute route{"r1", false, "", 600, NVMMapPoint{10, 20}, false};
    bool navigating = true;
    size_t points = 150;
    bool mapShowsTraffic = false;
    bool prefersTraffic = false;
    int jamNoticesDismissed = 0;
    int mapRefreshes = 0;
    std::vector<DriveNavigationTrafficSegments> updates;
    std::vector<std::string> updatedRoutes;
};

// Replies in order; an exhausted table answers with no traffic.
struct ReplyTable {
    std::mutex mutex;
    std::deque<ZVNavTrafficRefresh::TrafficList> replies;
    std::vector<ZVNavTrafficQuery> queries;

    ZVNavTrafficRefresh::Fetcher fetcher() {
        return [this](const ZVNavTrafficQuery& q, bool&) {
            std::lock_guard lock(mutex);
            queries.push_back(q);
            if (replies.empty()) return ZVNavTrafficRefresh::TrafficList{};
            auto r = std::move(replies.front());
            replies.pop_front();
            return r;
        };
    }
    void add(ZVNavTrafficRefresh::TrafficList r) {
        std::lock_guard lock(mutex);
        replies.push_back(std::move(r));
    }
    size_t asked() {
        std::lock_guard lock(mutex);
        return queries.size();
    }
};

// Traffic of one route: a segment per start point, each of its own jam level.
ZVNavTrafficRefresh::TrafficList traffic(std::vector<int> starts, int intervalSec,
                                         int64_t timestampMs) {
    ne::_Traffic_info_t t;
    t.routeId = "r1-0";
    t.timestamp = timestampMs;
    t.updateInterval = intervalSec;
    int level = 1;
    for (int start : starts) {
        ne::_Traffic_segment_t s;
        s.startIdx = start;
        s.jamLevel = level++;
        s.length = 100;
        s.linkId = 7000 + start;
        t.segments.push_back(s);
    }
    return {t};
}

class NavTrafficRefresh : public ::testing::Test {
  protected:
    NavTrafficRefresh() {
        ns::ManualClock::install();
        dispatch::test::setGlobalInline(true);
        NAVSERVER() = "http://127.0.0.1:9/navi/";
        refresh_ = ZVNavTrafficRefresh::create(session_, table_.fetcher());
    }
    ~NavTrafficRefresh() override {
        refresh_->stop();
        dispatch::test::setGlobalInline(false);
    }

    // Seconds until the refresh timer fires; -1 without one.
    double due() const {
        auto at = refresh_->queryTrafficFireDate();
        return at ? *at - ns::Clock::now() : -1;
    }
    // Lets the timer fire and the reply come back.
    void wait(double seconds) {
        ns::RunLoop::main().runFor(seconds);
        ns::RunLoop::main().runOnce();
    }
    void deliver() { ns::RunLoop::main().runOnce(); }

    platform::test::Sandbox sandbox_;
    std::shared_ptr<Session> session_ = std::make_shared<Session>();
    ReplyTable table_;
    std::shared_ptr<ZVNavTrafficRefresh> refresh_;
};

TEST_F(NavTrafficRefresh, EmptyRepliesRetryAfter30And60ThenEvery120Seconds) {
    refresh_->start();  // nothing due yet: asks at once
    deliver();
    for (double expected : {30.0, 60.0, 120.0, 120.0}) {
        ASSERT_NEAR(due(), expected, 1e-6);
        table_.add(table_.asked() == 4 ? traffic({0}, 200, 1000)
                                       : ZVNavTrafficRefresh::TrafficList{});
        wait(expected);
    }
    // Traffic came: the next refresh follows its interval and the back-off starts over.
    EXPECT_EQ(table_.asked(), 5u);
    EXPECT_EQ(session_->updates.size(), 1u);
    EXPECT_NEAR(due(), 200, 1e-6);
    EXPECT_EQ(refresh_->reUpdateTime(), 30);
    wait(200);
    EXPECT_NEAR(due(), 30, 1e-6);
}

TEST_F(NavTrafficRefresh, AnIntervalOfZeroWaitsOneSecond) {
    table_.add(traffic({0}, 0, 1000));
    refresh_->start();
    deliver();
    EXPECT_NEAR(due(), 1, 1e-6);
    EXPECT_NEAR(*refresh_->nextUpdateRouteTrafficTime(), ns::Clock::now(), 1e-6);
}

TEST_F(NavTrafficRefresh, StartWaitsForTheTimeLeftUntilTrafficIsDue) {
    refresh_->setNextUpdateRouteTrafficTime(ns::Clock::now() + 45);
    refresh_->setUpdateRouteTrafficTime(1370044700.5);  // the route screen's traffic
    refresh_->start();
    deliver();
    EXPECT_EQ(table_.asked(), 0u);
    EXPECT_NEAR(due(), 45, 1e-6);
    wait(45);
    ASSERT_EQ(table_.asked(), 1u);
    EXPECT_EQ(table_.queries[0].ts, "1370044700500");
}

TEST_F(NavTrafficRefresh, SegmentsRunOnToTheNextOneAndTheLastToTheRouteEnd) {
    table_.add(traffic({0, 40, 90}, 120, 1370044700000));
    refresh_->start();
    deliver();
    ASSERT_EQ(session_->updates.size(), 1u);
    const auto& s = session_->updates[0];
    ASSERT_EQ(s.size(), 3u);
    const std::vector<std::pair<uint32_t, uint32_t>> ranges = {{0, 41}, {40, 51}, {90, 60}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s[i]->pointIndexRange.location, ranges[i].first) << i;
        EXPECT_EQ(s[i]->pointIndexRange.length, ranges[i].second) << i;
    }
    EXPECT_EQ(session_->updatedRoutes[0], "r1");
    EXPECT_EQ(session_->jamNoticesDismissed, 1);
    EXPECT_EQ(refresh_->trafficInfo(), s);
    EXPECT_NEAR(*refresh_->updateRouteTrafficTime(), 1370044700.0, 1e-6);

    // The next request carries what the screen now holds.
    wait(120);
    ASSERT_EQ(table_.asked(), 2u);
    const ZVNavTrafficQuery& q = table_.queries[1];
    EXPECT_EQ(q.ts, "1370044700000");
    EXPECT_EQ(q.linkId, 7000);
    EXPECT_EQ(q.routeId, "r1");
    EXPECT_EQ(q.timeLeftSeconds, 600);
    EXPECT_EQ(q.start.x, 10);
    EXPECT_EQ(q.url, "http://127.0.0.1:9/navi/");
}

TEST_F(NavTrafficRefresh, RepliesForAnOlderRouteOrAfterGuidanceAreDropped) {
    // A reroute while the request is out: even a later request for the new route does not
    // make the old route's reply count.
    table_.add(traffic({0}, 120, 1000));
    table_.add(traffic({0, 10}, 90, 2000));
    refresh_->start();  // asks for r1; the reply waits on the main queue
    session_->route.routeId = "r2";
    refresh_->updateTraffic();
    deliver();
    ASSERT_EQ(session_->updates.size(), 1u);
    EXPECT_EQ(session_->updatedRoutes[0], "r2");
    EXPECT_EQ(session_->updates[0].size(), 2u);
    EXPECT_NEAR(due(), 90, 1e-6);

    // Guidance ended: nothing is applied, not even a retry.
    table_.add(traffic({0}, 120, 3000));
    refresh_->updateTraffic();
    session_->navigating = false;
    refresh_->startTrafficQueryTime(500);
    deliver();
    EXPECT_EQ(session_->updates.size(), 1u);
    EXPECT_NEAR(due(), 500, 1e-6);
}

// The map layer's traffic is newer than the route's by G seconds at a refresh: past 540 s the
// route's traffic is asked for again after 10 s, at most twice in a row.
TEST_F(NavTrafficRefresh, RouteTrafficFarBehindTheMapLayerIsAskedForSooner) {
    session_->mapShowsTraffic = true;
    const double now = ns::Clock::now();
    refresh_->setUpdateRouteTrafficTime(now - 3600);
    refresh_->mapTrafficWillUpdate(now - 60);  // first date: only kept
    ASSERT_EQ(refresh_->updateMapTrafficTime(), now - 60);
    const int64_t oldMs = static_cast<int64_t>((now - 900) * 1000);
    for (int i = 0; i < 3; ++i) table_.add(traffic({0}, 120, oldMs));
    refresh_->start();
    deliver();
    EXPECT_NEAR(due(), 10, 1e-6);
    wait(10);
    EXPECT_NEAR(due(), 10, 1e-6);
    wait(10);
    EXPECT_NEAR(due(), 120, 1e-6);  // third in a row: back to the traffic's own interval
    EXPECT_EQ(refresh_->trafficDifTimes(), 0);

    // Close to the map (G < 240): the map layer is refreshed instead.
    table_.add(traffic({0}, 120, static_cast<int64_t>((now - 60) * 1000)));
    wait(120);
    EXPECT_EQ(session_->mapRefreshes, 1);
    EXPECT_NEAR(due(), 120, 1e-6);
}

// The map traffic date D counts only once it is at least 2 s old and more than 240 s newer
// than the last one kept.
TEST_F(NavTrafficRefresh, MapTrafficDatesCountOnlyOnceSettled) {
    session_->mapShowsTraffic = true;
    session_->prefersTraffic = true;
    struct Case {
        double ageOfD;  // seconds before now
        bool counts;
    };
    const Case cases[] = {{-5, false}, {1, false}, {2.5, true}, {1000, true}};
    for (const Case& c : cases) {
        refresh_->stop();
        refresh_ = ZVNavTrafficRefresh::create(session_, table_.fetcher());
        const double now = ns::Clock::now();
        refresh_->mapTrafficWillUpdate(now - 3000);
        refresh_->setUpdateRouteTrafficTime(now - 100);
        const int refreshesBefore = session_->mapRefreshes;
        refresh_->mapTrafficWillUpdate(now - c.ageOfD);
        EXPECT_EQ(session_->mapRefreshes - refreshesBefore, c.counts ? 1 : 0) << c.ageOfD;
        EXPECT_EQ(refresh_->trafficDifTimes(), c.counts ? 1 : 0) << c.ageOfD;
        // Dates 900 s old or more are not kept as the map's.
        const double kept = c.counts && c.ageOfD < 900 ? now - c.ageOfD : now - 3000;
        EXPECT_EQ(*refresh_->updateMapTrafficTime(), kept) << c.ageOfD;
    }
}

TEST_F(NavTrafficRefresh, RouteTrafficFarOlderThanANewMapDateRefreshesAtOnce) {
    session_->mapShowsTraffic = true;
    refresh_->start();
    deliver();
    const size_t asked = table_.asked();
    const double now = ns::Clock::now();
    refresh_->mapTrafficWillUpdate(now - 3000);
    refresh_->setUpdateRouteTrafficTime(now - 2000);
    // Through the map's own notification, as the map view posts it.
    ns::Dictionary info(Json::objectValue);
    info[kQMMapViewRefreshTrafficDate] = now - 10;
    ns::NotificationCenter::defaultCenter().post(kQMMapViewWillRefreshTraffic, nullptr, info);
    EXPECT_EQ(table_.asked(), asked + 1);
    EXPECT_EQ(refresh_->trafficDifTimes(), 1);
    EXPECT_EQ(session_->mapRefreshes, 0);
}

}  // namespace
