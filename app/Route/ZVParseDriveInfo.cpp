#include "app/Route/ZVParseDriveInfo.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/Route/ZVPBParseTools.h"
#include "naviengine/src/pb/route.pb.h"
#include "platform/ns/Log.h"

namespace pb = com::norvi::proto;
namespace ne = norvi::map::naviengine;

namespace {

std::atomic<int64_t> gTrafficTimestamp{0};
std::atomic<int> gTrafficInterval{0};
std::atomic<ZVRouteLogSink::Upload> gUpload{nullptr};
std::atomic<ZVRouteLogSink::LogID> gLogID{nullptr};

// Tolls above this are no toll any road charges; they would not fit the model's yuan either.
constexpr double kMaxTollYuan = 1e6;

bool isFiniteNumber(double v) {
    return std::isfinite(v);
}

CoordPtr coord(double x, double y) {
    return Coord::coordWithX(x, y);
}

void reportEmptyStep(const char* where, const std::string& logID, const std::string& routeID) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Exception!! Empty step found in [ZVParseDriveInfo %s], logID %s, routeID %s\n",
                  where, logID.c_str(), routeID.c_str());
    ZVRouteLogSink::uploadLog(text, logID, routeID);
}

// A point that is not a finite number is no point: the tag keeps no place rather than one
// nobody can draw or store.
CoordPtr coordOrNone(double x, double y) {
    return isFiniteNumber(x) && isFiniteNumber(y) ? coord(x, y) : nullptr;
}

// A value a tag cannot count with is dropped, and the tag and its route stay: a toll that is
// not a finite amount, or more than any road charges, is no toll.
DriveNavigationTagPtr tagOf(const ne::_Tag_t& t) {
    auto tag = std::make_shared<DriveNavigationTag>();
    tag->caption = t.caption;
    tag->type = t.type;
    tag->coord = coordOrNone(t.x, t.y);
    tag->price = std::isfinite(t.price) && t.price <= kMaxTollYuan ? t.price : 0;
    tag->chargeCount = static_cast<uint32_t>(std::max(0, t.chargeCount));
    tag->distance = std::isfinite(t.distance) ? t.distance : 0;
    tag->tollStartName = t.tollStartName;
    tag->tollStartGeo = coordOrNone(t.tollStartX, t.tollStartY);
    return tag;
}

DriveNavigationStepPtr stepOf(const ne::_Step_t& s) {
    auto step = std::make_shared<DriveNavigationStep>();
    step->index = s.index;
    step->desc = s.desc;
    for (const ne::_Tag_t& t : s.tags) step->tags.push_back(tagOf(t));
    return step;
}

}  // namespace

void ZVRouteLogSink::install(Upload upload) {
    gUpload = upload;
}

void ZVRouteLogSink::installLogID(LogID source) {
    gLogID = source;
}

std::string ZVRouteLogSink::currentRouteLogID() {
    LogID source = gLogID.load();
    return source ? source() : std::string();
}

void ZVRouteLogSink::uploadLog(const std::string& log, const std::string& logID,
                               const std::string& routeID) {
    if (Upload upload = gUpload.load()) upload(log, logID, routeID);
}

bool ZVParseDriveInfo::isEmptyStep(const std::string& desc) {
    for (char c : desc)
        if (c != '[' && c != ']' && !std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

DriveNavigationSegmentPtr ZVParseDriveInfo::parseSegment(const Segment* s) {
    if (s == nullptr) return nullptr;
    auto seg = std::make_shared<DriveNavigationSegment>();
    seg->index = s->index;
    // A length that is not a whole number of metres an int can hold is none: the segment
    // still draws and guides.
    seg->distance = isFiniteNumber(s->distance) && s->distance >= 0 &&
                            s->distance <= std::numeric_limits<int32_t>::max()
                        ? static_cast<int32_t>(s->distance)
                        : 0;
    seg->wayLevel = s->wayLevel;
    seg->wayName = s->wayName;
    seg->caption = s->caption;
    seg->type = s->type;
    seg->bound = std::make_shared<Bound>(s->minX, s->minY, s->maxX, s->maxY);
    seg->points = std::make_shared<FeaturePoints>(s->levels, s->pointsType, s->text);
    seg->points->count = s->pointCount;
    seg->points->precision = s->precision;
    if (seg->points->count == 0)
        seg->points->count = std::max(0, s->pointEndIndex - s->pointIndex + 1);
    seg->segments = parseSegments(s->segments);
    return seg;
}

std::vector<DriveNavigationSegmentPtr> ZVParseDriveInfo::parseSegments(
    const std::vector<Segment>& list) {
    std::vector<DriveNavigationSegmentPtr> out;
    out.reserve(list.size());
    for (const Segment& s : list) out.push_back(parseSegment(&s));
    return out;
}

DriveNavigationInfoPtr ZVParseDriveInfo::setDriveResultFromEngine(const RouteServiceInfo* r) {
    if (r == nullptr) return nullptr;
    if (!isFiniteNumber(r->distance) || !isFiniteNumber(r->startX) || !isFiniteNumber(r->startY) ||
        !isFiniteNumber(r->endX) || !isFiniteNumber(r->endY) || !isFiniteNumber(r->routeDistance))
        return nullptr;
    auto info = std::make_shared<DriveNavigationInfo>();
    info->distance = r->distance;
    info->level = r->level;
    info->time = r->time;
    info->taxiFee = r->taxiFee;
    info->tactic = r->tactic;
    info->start = r->start;
    info->startCity = r->startCity;
    info->startUID = r->startUID;
    info->startCoord = coord(r->startX, r->startY);
    info->end = r->end;
    info->endCity = r->endCity;
    info->endUID = r->endUID;
    info->endCoord = coord(r->endX, r->endY);
    info->routeId = r->routeId;
    // A way point that cannot be placed is left out; the route runs through it all the same.
    for (const auto& w : r->waypoints)
        if (isFiniteNumber(w.x) && isFiniteNumber(w.y))
            info->waypoints.push_back(
                DriveWayPoints::waypointsWithCaption(w.caption, coord(w.x, w.y)));
    for (const ne::_Step_t& s : r->steps) {
        DriveNavigationStepPtr step = stepOf(s);
        for (const ne::_Step_t& sub : s.steps) {
            step->steps.push_back(stepOf(sub));
            if (isEmptyStep(sub.desc))
                reportEmptyStep("setDriveResultFromEngine:", r->logId, r->routeId);
        }
        if (s.steps.empty() && isEmptyStep(s.desc))
            reportEmptyStep("setDriveResultFromEngine:", r->logId, r->routeId);
        info->steps.push_back(std::move(step));
    }
    // The tolls are added up exactly and the total rounded down once: a yuan lost per toll
    // station would show a long highway trip several yuan too cheap.
    double tolls = r->charge;
    int64_t stations = r->chargeCount;
    for (const auto& step : info->steps) {
        const auto& holders =
            step->steps.empty() ? std::vector<DriveNavigationStepPtr>{step} : step->steps;
        for (const auto& holder : holders)
            for (const auto& tag : holder->tags) {
                // A toll that would carry the totals past what they can hold is no toll.
                if (!isPaidToll(*tag) || tolls + tag->price > std::numeric_limits<int32_t>::max() ||
                    stations + tag->chargeCount > std::numeric_limits<int32_t>::max())
                    continue;
                tolls += tag->price;
                stations += tag->chargeCount;
            }
    }
    info->charge = static_cast<int32_t>(tolls + 1e-6);
    info->chargeCount = static_cast<int32_t>(stations);
    auto route = std::make_shared<DriveNavigationRoute>();
    route->time = r->routeTime;
    route->distance = r->routeDistance;
    route->segments = parseSegments(r->routeSegments);
    info->route = std::move(route);
    return info;
}

std::vector<DriveNavigationStepPtr> ZVParseDriveInfo::parseSteps(
    const google::protobuf::RepeatedPtrField<pb::Step>& steps) {
    std::vector<DriveNavigationStepPtr> out;
    out.reserve(static_cast<size_t>(steps.size()));
    for (const pb::Step& s : steps) {
        auto step = std::make_shared<DriveNavigationStep>();
        step->index = s.id();
        step->desc = s.desc();
        step->steps = parseSteps(s.steps());
        out.push_back(std::move(step));
    }
    return out;
}

std::vector<DriveNavigationSegmentPtr> ZVParseDriveInfo::parseSegements(
    const google::protobuf::RepeatedPtrField<pb::Segment>& segments) {
    std::vector<DriveNavigationSegmentPtr> out;
    out.reserve(static_cast<size_t>(segments.size()));
    for (const pb::Segment& s : segments) {
        auto seg = std::make_shared<DriveNavigationSegment>();
        seg->index = s.id();
        seg->distance = s.distance();
        seg->wayLevel = s.way().level();
        seg->wayName = s.way().name();
        seg->segments = parseSegements(s.segments());
        out.push_back(std::move(seg));
    }
    return out;
}

namespace {

bool convertible(const pb::PathResult* m) {
    return m != nullptr && m->paths_size() > 0 && m->paths(0).routes_size() > 0;
}

}  // namespace

DriveNavigationInfoPtr ZVParseDriveInfo::setDriveResultFromPBEngine(const pb::PathResult* m) {
    if (!convertible(m)) return nullptr;
    auto reply = ZVPBParseTools::sharedInstance().parseFromPathResult(m);
    if (!reply) return nullptr;
    return fromMessage(*m, std::move(*reply));
}

DriveNavigationInfoPtr ZVParseDriveInfo::setDriveResultFromPBEngine(
    std::shared_ptr<const pb::PathResult> m) {
    if (!convertible(m.get())) return nullptr;
    const pb::PathResult& message = *m;
    // A message with a path always has a dictionary.
    return fromMessage(
        message, DriveNavigationReply::deferred([m = std::move(m)] {
            return ZVPBParseTools::sharedInstance().writeFromPathResult(m.get()).value_or(
                FlatDictionary());
        }));
}

DriveNavigationInfoPtr ZVParseDriveInfo::fromMessage(const pb::PathResult& message,
                                                     DriveNavigationReply reply) {
    const pb::PathResult* m = &message;
    const pb::Path& path = m->paths(0);
    auto info = std::make_shared<DriveNavigationInfo>();
    info->jsonResponse = std::move(reply);
    info->status = m->status();
    info->error = m->error();
    info->routeId = m->route_id();
    info->dataVersion = m->data_version();
    info->start = m->start().caption();
    info->startCity = m->start().city();
    info->startUID = m->start().uid();
    info->startType = m->start().type();
    info->startCoord = coord(m->start().coord().x(), m->start().coord().y());
    info->end = m->end().caption();
    info->endCity = m->end().city();
    info->endUID = m->end().uid();
    info->endType = m->end().type();
    info->endCoord = coord(m->end().coord().x(), m->end().coord().y());
    const pb::Request& q = m->request();
    auto request = std::make_shared<DriveNavigationRequest>();
    request->start = q.start();
    request->end = q.end();
    request->tactic = q.tactic();
    request->mode = q.mode();
    request->viaPoints = q.via_points();
    request->dragPoints = q.drag_points();
    request->bound = q.bound();
    request->mapLevel = q.map_level();
    request->templateVersion = q.template_version();
    request->userId = q.user_id();
    request->deviation = q.deviation();
    request->useTraffic = q.use_traffic();
    info->request = std::move(request);
    info->distance = path.distance();
    info->cost = path.cost();
    info->taxiFee = path.price();
    info->time = std::to_string(path.time());
    for (const pb::WayPoint& w : path.waypoints()) {
        auto way = std::make_shared<DriveWayPoints>();
        way->index = w.id();
        way->caption = w.caption();
        way->coord = coord(w.coord().x(), w.coord().y());
        way->viaPoint = w.via();
        // A share of the route that is no number is none; the way point stays.
        way->pct = std::isfinite(w.pct()) ? w.pct() : 0;
        info->waypoints.push_back(std::move(way));
    }
    for (const pb::Camera& c : path.cameras()) {
        auto camera = std::make_shared<DriveNavigationCamera>();
        camera->index = c.idx();
        camera->type = c.type();
        camera->speed = static_cast<float>(c.speed());
        info->cameras.push_back(std::move(camera));
    }
    for (const pb::NaviPoint& n : path.navi_points()) {
        auto point = std::make_shared<DriveNavigationPoint>();
        point->index = n.idx();
        point->roadLevel = n.road_level();
        point->type = n.type();
        point->turnning = n.turn_to();
        point->name = n.name();
        point->directionName = n.direction();
        point->nextRoad = n.goto_road();
        point->nextRoadType = n.goto_road_type();
        info->naviPoints.push_back(std::move(point));
    }
    info->steps = parseSteps(path.steps());
    for (const auto& step : info->steps) {
        if (!step->steps.empty()) {
            for (const auto& sub : step->steps)
                if (isEmptyStep(sub->desc)) {
                    reportEmptyStep("setDriveResultFromPBEngine:", m->log_id(), m->route_id());
                    break;
                }
            continue;
        }
        if (isEmptyStep(step->desc)) {
            reportEmptyStep("setDriveResultFromPBEngine:", m->log_id(), m->route_id());
            break;
        }
    }
    const pb::Route& first = path.routes(0);
    auto route = std::make_shared<DriveNavigationRoute>();
    route->index = first.id();
    route->distance = first.distance();
    route->time = first.time();
    route->firstPoint = coord(first.first_point().x(), first.first_point().y());
    route->lastPoint = coord(first.last_point().x(), first.last_point().y());
    route->segments = parseSegements(first.segments());
    info->route = std::move(route);
    return info;
}

DriveNavigationTrafficSegments ZVParseDriveInfo::getTraffic(const TrafficInfo& traffic) {
    gTrafficTimestamp = traffic.timestamp;
    gTrafficInterval = traffic.updateInterval;
    DriveNavigationTrafficSegments out;
    std::shared_ptr<DriveNavigationTrafficSegment> run;
    float runLength = 0;
    for (const ne::_Traffic_segment_t& s : traffic.segments) {
        // A level below "no traffic known" is read as unknown rather than thrown away, so the
        // spans keep covering the route in order.
        const int level = std::max(0, s.jamLevel);
        if (run && run->jamLevel == level) {
            runLength += static_cast<float>(s.length);
            continue;
        }
        if (run) run->length = runLength;
        run = std::make_shared<DriveNavigationTrafficSegment>();
        run->jamLevel = level;
        run->color = static_cast<uint32_t>(s.color);
        run->linkId = s.linkId;
        run->pointIndexRange.location = static_cast<uint32_t>(std::max(0, s.startIdx));
        run->pointIndexRange.length = 0;
        runLength = static_cast<float>(s.length);
        out.push_back(run);
    }
    if (run) run->length = runLength;
    return out;
}

DriveNavigationTrafficSegments ZVParseDriveInfo::fitTrafficToRoute(
    DriveNavigationTrafficSegments traffic, size_t pointCount, double routeMetres) {
    DriveNavigationTrafficSegments kept;
    kept.reserve(traffic.size());
    double left = std::max(0.0, routeMetres);
    for (auto& s : traffic) {
        // A span that starts off the line colours nothing on it.
        if (!s || s->pointIndexRange.location >= pointCount) continue;
        // Lengths a service rounded may add up to a little more than the route: the spans are
        // cut where the route ends rather than the route refused.
        const double length = s->length >= 0 ? std::min(s->length, left) : 0;
        left -= length;
        s->length = length;
        kept.push_back(std::move(s));
    }
    return kept;
}

int64_t ZVParseDriveInfo::getTrafficTimestamp() {
    return gTrafficTimestamp;
}

int ZVParseDriveInfo::getTrafficUpdateIntervalSec() {
    return gTrafficInterval;
}
