#include "app/Guidance/ZVNavTrafficRefresh.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "app/Queries/ZVRouteServiceAddress.h"
#include "mapsdk/QMMapViewDelegate.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Notification.h"
#include "platform/ns/ThreadCheck.h"
#include "platform/ns/Timer.h"

namespace ne = norvi::map::naviengine;

namespace {

constexpr double kShortestTimerSeconds = 1;
constexpr double kTimerEpsilon = 1e-7;
// Map traffic drift, in seconds between the route's traffic and the map layer's.
constexpr double kRouteTrafficTooOldSeconds = 540;
constexpr double kRouteTrafficCloseSeconds = 240;
// A map traffic date must be this old to count, and younger than the second to be kept.
constexpr double kMapTrafficSettledSeconds = 2;
constexpr double kMapTrafficStaleSeconds = 900;
constexpr double kMapTrafficNewerSeconds = 240;

}  // namespace

ZVNavTrafficRefresh::Fetcher ZVNavTrafficRefresh::engineFetcher(
    std::shared_ptr<ne::NaviEngine> engine) {
    // Every request goes to the engine that guides: a way around a jam it is offered is one it
    // can switch to.
    return [engine](const ZVNavTrafficQuery& q, bool& gotNewRouteAvoidJam) {
        TrafficList out;
        if (!engine) return out;
        if (!q.avoidTrafficJam) {
            engine->getRouteTrafficDetail({q.routeId}, out, q.url, q.ts);
            return out;
        }
        const ne::_Point_t start{q.start.x, q.start.y};
        if (q.isFavRoute) {
            engine->requestRouteFromJamWithRef(q.routeId, start, q.linkId, q.favRouteId, 0, q.url,
                                               q.timeLeftSeconds, out, gotNewRouteAvoidJam, q.ts);
        } else {
            engine->requestRouteFromJam(q.routeId, start, 0, q.url, q.timeLeftSeconds, out,
                                        gotNewRouteAvoidJam, q.ts);
        }
        return out;
    };
}

std::shared_ptr<ZVNavTrafficRefresh> ZVNavTrafficRefresh::create(
    std::weak_ptr<ZVNavTrafficRefreshDelegate> delegate, Fetcher fetcher) {
    return std::shared_ptr<ZVNavTrafficRefresh>(
        new ZVNavTrafficRefresh(std::move(delegate), std::move(fetcher)));
}

ZVNavTrafficRefresh::ZVNavTrafficRefresh(std::weak_ptr<ZVNavTrafficRefreshDelegate> delegate,
                                         Fetcher fetcher)
    : delegate_(std::move(delegate)), fetcher_(std::move(fetcher)) {}

ZVNavTrafficRefresh::~ZVNavTrafficRefresh() {
    if (queryTrafficTimer_) queryTrafficTimer_->invalidate();
    if (mapObserver_) ns::NotificationCenter::defaultCenter().remove(mapObserver_);
}

void ZVNavTrafficRefresh::setTrafficInfo(DriveNavigationTrafficSegments segments) {
    trafficInfo_ = std::move(segments);
}

void ZVNavTrafficRefresh::setUpdateRouteTrafficTime(std::optional<double> wallSeconds) {
    updateRouteTrafficTime_ = wallSeconds;
    trafficTimestampMs_ = wallSeconds ? std::llround(*wallSeconds * 1000.0) : 0;
}

void ZVNavTrafficRefresh::start() {
    ZUVO_ASSERT_MAIN_THREAD();
    running_ = true;
    if (!mapObserver_) {
        std::weak_ptr<ZVNavTrafficRefresh> weak = weak_from_this();
        mapObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
            kQMMapViewWillRefreshTraffic, nullptr, [weak](const ns::Notification& n) {
                auto self = weak.lock();
                const Json::Value& date = n.userInfo[kQMMapViewRefreshTrafficDate];
                if (self && date.isNumeric()) self->mapTrafficWillUpdate(date.asDouble());
            });
    }
    const double now = ns::Clock::now();
    if (nextUpdateRouteTrafficTime_ && *nextUpdateRouteTrafficTime_ > now)
        startTrafficQueryTime(*nextUpdateRouteTrafficTime_ - now);
    else
        updateTraffic();
}

void ZVNavTrafficRefresh::stop() {
    running_ = false;
    if (queryTrafficTimer_) queryTrafficTimer_->invalidate();
    queryTrafficTimer_.reset();
    if (mapObserver_) ns::NotificationCenter::defaultCenter().remove(mapObserver_);
    mapObserver_ = 0;
}

void ZVNavTrafficRefresh::updateTraffic() {
    ZUVO_ASSERT_MAIN_THREAD();
    auto delegate = delegate_.lock();
    if (!delegate || !fetcher_) return;
    const auto route = delegate->navTrafficRoute();
    if (!route) return;
    ZVNavTrafficQuery query;
    query.routeId = route->routeId;
    query.isFavRoute = route->isFavRoute;
    query.favRouteId = route->favRouteId;
    query.timeLeftSeconds = route->timeToEndSeconds;
    if (route->userLocation) query.start = *route->userLocation;
    if (!trafficInfo_.empty() && trafficInfo_.front()) query.linkId = trafficInfo_.front()->linkId;
    query.avoidTrafficJam = route->avoidTrafficJam;
    char ts[32];
    std::snprintf(ts, sizeof ts, "%" PRId64, trafficTimestampMs_);
    query.ts = ts;
    query.url = NAVSERVER();
    updateTrafficRouteId_ = query.routeId;

    std::weak_ptr<ZVNavTrafficRefresh> weak = weak_from_this();
    dispatch::globalQueue(dispatch::Priority::kBackground)
        .async([weak, fetch = fetcher_, query = std::move(query)] {
            Reply reply;
            reply.routeId = query.routeId;
            const TrafficList list = fetch(query, reply.gotNewRouteAvoidJam);
            if (!list.empty()) {
                // The record's own stamp and interval travel with the reply: the converter's
                // copies are shared with every other conversion of the process.
                reply.segments = ZVParseDriveInfo::getTraffic(list.front());
                reply.timestampMs = list.front().timestamp;
                reply.updateIntervalSec = list.front().updateInterval;
            }
            dispatch::mainQueue().async([weak, reply = std::move(reply)] {
                if (auto self = weak.lock()) self->updateTrafficSuccess(reply);
            });
        });
}

void ZVNavTrafficRefresh::updateTrafficSuccess(const Reply& reply) {
    ZUVO_ASSERT_MAIN_THREAD();
    gotNewRouteAvoidJam_ = gotNewRouteAvoidJam_ || reply.gotNewRouteAvoidJam;
    auto delegate = delegate_.lock();
    if (!running_ || !delegate || !delegate->navTrafficIsNavigation()) return;
    // A reply is for the route it asked about: after a reroute even a later request's id
    // matches the new route, so the reply's own id is what tells an old answer.
    const auto route = delegate->navTrafficRoute();
    if (!route || route->routeId != reply.routeId || updateTrafficRouteId_ != route->routeId)
        return;
    if (reply.segments.empty()) {
        startTrafficQueryTime(reUpdateTime_);
        if (reUpdateTime_ < kLongestRetrySeconds) reUpdateTime_ *= 2;
        return;
    }
    delegate->navTrafficDismissJamNotice();
    DriveNavigationTrafficSegments segments = reply.segments;
    joinPointRanges(segments, delegate->navTrafficRoutePointsCount());
    trafficInfo_ = segments;
    delegate->navTrafficDidUpdate(segments, route->routeId);
    reUpdateTime_ = kFirstRetrySeconds;

    const bool routeTimeWasKnown = updateRouteTrafficTime_.has_value();
    trafficTimestampMs_ = reply.timestampMs;
    updateRouteTrafficTime_ = static_cast<double>(reply.timestampMs) / 1000.0;
    nextUpdateRouteTrafficTime_ = ns::Clock::now() + reply.updateIntervalSec;
    startTrafficQueryTime(nextInterval(reply.updateIntervalSec, routeTimeWasKnown));
}

double ZVNavTrafficRefresh::nextInterval(int intervalSec, bool routeTimeWasKnown) {
    const double normal = intervalSec;
    auto delegate = delegate_.lock();
    if (!updateMapTrafficTime_ || !routeTimeWasKnown || !delegate ||
        !delegate->navTrafficMapShowsTraffic())
        return normal;
    const double gap = *updateMapTrafficTime_ - *updateRouteTrafficTime_;
    if (gap > kRouteTrafficTooOldSeconds) {
        if (trafficDifTimes_ < kMostDriftRefreshesInARow) {
            ++trafficDifTimes_;
            return kDriftRefreshSeconds;
        }
        trafficDifTimes_ = 0;
        return normal;
    }
    if (gap < kRouteTrafficCloseSeconds) {
        if (trafficDifTimes_ >= kMostDriftRefreshesInARow) {
            trafficDifTimes_ = 0;
            return normal;
        }
        ++trafficDifTimes_;
        delegate->navTrafficRefreshMapTraffic();
        return normal;
    }
    trafficDifTimes_ = 0;
    return normal;
}

void ZVNavTrafficRefresh::joinPointRanges(DriveNavigationTrafficSegments& segments,
                                          size_t pointsCount) {
    for (size_t i = 1; i < segments.size(); ++i) {
        auto& previous = segments[i - 1]->pointIndexRange;
        const uint32_t start = segments[i]->pointIndexRange.location;
        previous.length = start >= previous.location ? start - previous.location + 1 : 0;
    }
    if (segments.empty()) return;
    auto& last = segments.back()->pointIndexRange;
    last.length =
        pointsCount > last.location ? static_cast<uint32_t>(pointsCount - last.location) : 0;
}

void ZVNavTrafficRefresh::startTrafficQueryTime(double seconds) {
    ZUVO_ASSERT_MAIN_THREAD();
    if (queryTrafficTimer_) queryTrafficTimer_->invalidate();
    queryTrafficTimer_.reset();
    if (!running_) return;
    std::weak_ptr<ZVNavTrafficRefresh> weak = weak_from_this();
    queryTrafficTimer_ = ns::Timer::scheduled(
        seconds > kTimerEpsilon ? seconds : kShortestTimerSeconds, false, [weak] {
            if (auto self = weak.lock()) self->updateTraffic();
        });
}

void ZVNavTrafficRefresh::mapTrafficWillUpdate(double date) {
    ZUVO_ASSERT_MAIN_THREAD();
    auto delegate = delegate_.lock();
    if (!updateMapTrafficTime_ || !updateRouteTrafficTime_ || !delegate ||
        !delegate->navTrafficMapShowsTraffic()) {
        updateMapTrafficTime_ = date;
        return;
    }
    // The date is of data already served, so it lies behind the clock: its age is what counts.
    const double age = ns::Clock::now() - date;
    if (age < kMapTrafficSettledSeconds || date - *updateMapTrafficTime_ <= kMapTrafficNewerSeconds)
        return;
    if (age < kMapTrafficStaleSeconds) updateMapTrafficTime_ = date;
    const double lead = *updateRouteTrafficTime_ - *updateMapTrafficTime_;
    if (lead > -kRouteTrafficCloseSeconds && trafficDifTimes_ < kMostDriftRefreshesInARow) {
        ++trafficDifTimes_;
        if (delegate->navTrafficPrefersShowTraffic()) delegate->navTrafficRefreshMapTraffic();
    } else if (lead < -kRouteTrafficTooOldSeconds && trafficDifTimes_ < kMostDriftRefreshesInARow) {
        ++trafficDifTimes_;
        if (queryTrafficTimer_) queryTrafficTimer_->invalidate();
        queryTrafficTimer_.reset();
        updateTraffic();
    } else {
        trafficDifTimes_ = 0;
    }
}

std::optional<double> ZVNavTrafficRefresh::queryTrafficFireDate() const {
    if (!queryTrafficTimer_ || !queryTrafficTimer_->isValid()) return std::nullopt;
    return queryTrafficTimer_->fireDate();
}
