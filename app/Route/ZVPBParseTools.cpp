#include "app/Route/ZVPBParseTools.h"

#include <cstdio>

#include "Common/Util/QMStringExtensions.h"
#include "naviengine/src/pb/route.pb.h"
#include "platform/ns/Json.h"

namespace pb = com::norvi::proto;

namespace {

// Keys the reply writes by the thousand: held by address, never copied.
Json::StaticString K(const char* key) {
    return Json::StaticString(key);
}

// The reply knows tactic 4 (shortest time) by the old service's number.
int replyTactic(int tactic) {
    return tactic == 4 ? 1 : tactic;
}

std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string decimal(int value) {
    return std::to_string(value);
}

Json::Value placeDict(const pb::Point& p) {
    Json::Value d(Json::objectValue);
    d[K("caption")] = p.caption();
    d[K("city")] = p.city();
    d[K("x")] = p.coord().x();
    d[K("y")] = p.coord().y();
    if (p.has_uid()) d[K("uid")] = p.uid();
    if (p.has_type()) d[K("type")] = p.type();
    return d;
}

Json::Value placeDict(const std::string& caption, const std::string& city, const std::string& uid,
                      const std::string& type, const CoordPtr& coord) {
    Json::Value d(Json::objectValue);
    d[K("caption")] = caption;
    d[K("city")] = city;
    d[K("x")] = static_cast<float>(coord ? coord->x() : 0);
    d[K("y")] = static_cast<float>(coord ? coord->y() : 0);
    if (!uid.empty()) d[K("uid")] = uid;
    if (!type.empty()) d[K("type")] = type;
    return d;
}

Json::Value stepDict(int id, const std::string& desc) {
    Json::Value d(Json::objectValue);
    d[K("id")] = id;
    d[K("Desc")] = desc;
    return d;
}

template <typename Steps, typename Read>
Json::Value stepList(const Steps& steps, const Json::Value& time, const Json::Value& distance,
                     Read read) {
    Json::Value list(Json::objectValue);
    Json::Value& array = list[K("Step")] = Json::Value(Json::arrayValue);
    const int n = static_cast<int>(steps.size());
    for (int i = 0; i < n; ++i) {
        Json::Value d = read(steps[i]);
        if (i == n - 1) {
            d[K("time")] = time;
            d[K("distance")] = distance;
        }
        array.append(std::move(d));
    }
    return list;
}

Json::Value pointsDict(const pb::FeatureShapPoint& p) {
    Json::Value d(Json::objectValue);
    if (p.has_precision()) d[K("precision")] = p.precision();
    if (p.has_pointcount()) d[K("count")] = p.pointcount();
    if (p.has_levels()) d[K("levels")] = p.levels();
    if (p.has_type()) d[K("type")] = p.type();
    if (p.has_txt()) d[K("txt")] = p.txt();
    if (p.has_eidx()) d[K("eidx")] = p.eidx();
    if (p.has_index()) d[K("index")] = p.index();
    return d;
}

Json::Value featureDict(const pb::Feature& f) {
    Json::Value d(Json::objectValue);
    d[K("id")] = f.id();
    d[K("caption")] = f.caption();
    d[K("type")] = f.ext4();
    Json::Value& b = d[K("Bounds")] = Json::Value(Json::objectValue);
    b[K("maxx")] = f.bounds().max_point().x();
    b[K("maxy")] = f.bounds().max_point().y();
    b[K("minx")] = f.bounds().min_point().x();
    b[K("miny")] = f.bounds().min_point().y();
    d[K("Points")] = pointsDict(f.points());
    return d;
}

Json::Value wayDict(int level, const std::string& name) {
    Json::Value d(Json::objectValue);
    d[K("level")] = level;
    d[K("name")] = name;
    return d;
}

Json::Value segmentDict(const pb::Segment& s, bool withSubSegments) {
    Json::Value d(Json::objectValue);
    d[K("id")] = s.id();
    d[K("distance")] = s.distance();
    d[K("Way")] = wayDict(s.way().level(), s.way().name());
    d[K("Feature")] = featureDict(s.feature());
    if (withSubSegments && s.segments_size() > 0) {
        Json::Value& sub = d[K("Segments")] = Json::Value(Json::objectValue);
        sub[K("count")] = s.segments_size();
        Json::Value& array = sub[K("Segment")] = Json::Value(Json::arrayValue);
        for (const auto& child : s.segments()) array.append(segmentDict(child, false));
    }
    return d;
}

Json::Value routeDict(const pb::Route& r) {
    Json::Value d(Json::objectValue);
    d[K("id")] = r.id();
    d[K("time")] = r.time();
    d[K("distance")] = r.distance();
    Json::Value& segs = d[K("Segments")] = Json::Value(Json::objectValue);
    Json::Value& array = segs[K("Segment")] = Json::Value(Json::arrayValue);
    for (const auto& s : r.segments()) array.append(segmentDict(s, true));
    return d;
}

Json::Value modelFeatureDict(const DriveNavigationSegment& s) {
    Json::Value d(Json::objectValue);
    d[K("id")] = s.index;
    d[K("caption")] = s.points ? s.points->caption : std::string();
    d[K("type")] = s.type;
    Json::Value& b = d[K("Bounds")] = Json::Value(Json::objectValue);
    b[K("maxx")] = static_cast<float>(s.bound ? s.bound->maxX() : 0);
    b[K("maxy")] = static_cast<float>(s.bound ? s.bound->maxY() : 0);
    b[K("minx")] = static_cast<float>(s.bound ? s.bound->minX() : 0);
    b[K("miny")] = static_cast<float>(s.bound ? s.bound->minY() : 0);
    Json::Value& p = d[K("Points")] = Json::Value(Json::objectValue);
    const FeaturePoints* fp = s.points.get();
    p[K("precision")] = fp ? fp->precision : 0;
    p[K("count")] = fp ? fp->count : 0;
    p[K("levels")] = fp ? fp->rawLevels().value_or("") : "";
    p[K("type")] = fp ? fp->type().value_or("") : "";
    p[K("txt")] = fp ? fp->rawPoints().value_or("") : "";
    return d;
}

Json::Value modelSegmentDict(const DriveNavigationSegment& s, bool withSubSegments) {
    Json::Value d(Json::objectValue);
    d[K("id")] = s.index;
    d[K("distance")] = s.distance;
    d[K("Way")] = wayDict(s.wayLevel, s.wayName);
    d[K("Feature")] = modelFeatureDict(s);
    if (withSubSegments && !s.segments.empty()) {
        Json::Value& sub = d[K("Segments")] = Json::Value(Json::objectValue);
        sub[K("count")] = static_cast<int>(s.segments.size());
        Json::Value& array = sub[K("Segment")] = Json::Value(Json::arrayValue);
        for (const auto& child : s.segments)
            if (child) array.append(modelSegmentDict(*child, false));
    }
    return d;
}

Json::Value modelRouteDict(const DriveNavigationRoute& r) {
    Json::Value d(Json::objectValue);
    d[K("id")] = r.index;
    d[K("time")] = r.time;
    d[K("distance")] = r.distance;
    Json::Value& segs = d[K("Segments")] = Json::Value(Json::objectValue);
    Json::Value& array = segs[K("Segment")] = Json::Value(Json::arrayValue);
    for (const auto& s : r.segments)
        if (s) array.append(modelSegmentDict(*s, true));
    return d;
}

template <typename SubSteps, typename Read>
void addSubSteps(Json::Value& d, const SubSteps& steps, Read read) {
    if (steps.empty()) return;
    Json::Value& sub = d[K("Steps")] = Json::Value(Json::objectValue);
    Json::Value& array = sub[K("Step")] = Json::Value(Json::arrayValue);
    for (const auto& s : steps) array.append(read(s));
    sub[K("count")] = static_cast<int>(steps.size());
}

}  // namespace

ZVPBParseTools& ZVPBParseTools::sharedInstance() {
    static auto* tools = new ZVPBParseTools;  // never freed
    return *tools;
}

std::string ZVPBParseTools::timeFormatFromRawTime(int t) {
    const int days = t / 1440, hours = (t / 60) % 24, minutes = t % 60;
    char text[96];
    if (t >= 1440)
        std::snprintf(text, sizeof text, "%d天%d小时%d分钟", days, hours, minutes);
    else if (t >= 60)
        std::snprintf(text, sizeof text, "%d小时%d分钟", hours, minutes);
    else
        std::snprintf(text, sizeof text, "%d分钟", minutes);
    return text;
}

std::optional<Json::Value> ZVPBParseTools::parseFromPathResult(const pb::PathResult* result) {
    if (result == nullptr || result->paths_size() == 0) return std::nullopt;
    const pb::Path& path = result->paths(0);
    Json::Value reply(Json::objectValue);
    reply[K("status")] = result->status() == 1 ? "ok" : "error";
    Json::Value& r = reply[K("response")] = Json::Value(Json::objectValue);
    r[K("mapservice")] = "nav5.Navigation";
    r[K("Start")] = placeDict(result->start());
    r[K("End")] = placeDict(result->end());
    r[K("distance")] = path.distance();
    r[K("time")] = timeFormatFromRawTime(path.time());
    r[K("time-ms")] = path.time_ms();
    r[K("price")] = path.price();
    r[K("cost")] = decimal(path.cost());
    r[K("tactic")] = replyTactic(path.tactic());
    r[K("type")] = path.type() == 1 ? "final" : "middle";
    if (path.waypoints_size() > 0) {
        Json::Value& array = r[K("Waypoints")][K("Waypoint")] = Json::Value(Json::arrayValue);
        for (const auto& w : path.waypoints()) {
            Json::Value d(Json::objectValue);
            d[K("id")] = w.id();
            d[K("caption")] = w.caption();
            d[K("x")] = w.coord().x();
            d[K("y")] = w.coord().y();
            d[K("pct")] = printed("%f", w.pct());
            d[K("via")] = w.via();
            array.append(std::move(d));
        }
    }
    r[K("Steps")] = stepList(path.steps(), r[K("time")], r[K("distance")], [](const pb::Step& s) {
        Json::Value d = stepDict(s.id(), s.desc());
        addSubSteps(d, s.steps(), [](const pb::Step& c) { return stepDict(c.id(), c.desc()); });
        return d;
    });
    Json::Value& routes = r[K("Routes")][K("Route")] = Json::Value(Json::arrayValue);
    for (const auto& route : path.routes()) routes.append(routeDict(route));
    return reply;
}

Json::Value ZVPBParseTools::parseFromNaviInfo(const DriveNavigationInfo& info) {
    if (!info.jsonResponse.isNull()) return info.jsonResponse.value();
    Json::Value reply(Json::objectValue);
    reply[K("status")] = "ok";
    Json::Value& r = reply[K("response")] = Json::Value(Json::objectValue);
    r[K("mapservice")] = "nav5.Navigation";
    r[K("Start")] =
        placeDict(info.start, info.startCity, info.startUID, info.startType, info.startCoord);
    r[K("End")] = placeDict(info.end, info.endCity, info.endUID, info.endType, info.endCoord);
    r[K("distance")] = info.distance;
    r[K("time")] = isPureInt(info.time) && ns::json::textIntegerOf<int>(info.time)
                       ? timeFormatFromRawTime(*ns::json::textIntegerOf<int>(info.time))
                       : info.time;
    r[K("time-ms")] = info.time_ms;
    r[K("price")] = info.taxiFee;
    r[K("cost")] = decimal(info.cost);
    r[K("tactic")] = replyTactic(info.tactic);
    r[K("type")] = "final";
    Json::Value& array = r[K("Waypoints")][K("Waypoint")] = Json::Value(Json::arrayValue);
    for (const auto& w : info.waypoints) {
        if (!w) continue;
        Json::Value d(Json::objectValue);
        d[K("id")] = w->index;
        d[K("x")] = static_cast<float>(w->coord ? w->coord->x() : 0);
        d[K("y")] = static_cast<float>(w->coord ? w->coord->y() : 0);
        d[K("pct")] = printed("%f", w->pct);
        d[K("via")] = w->viaPoint;
        array.append(std::move(d));
    }
    std::vector<DriveNavigationStepPtr> steps;
    for (const auto& s : info.steps)
        if (s) steps.push_back(s);
    r[K("Steps")] =
        stepList(steps, r[K("time")], r[K("distance")], [](const DriveNavigationStepPtr& s) {
            Json::Value d = stepDict(s->index, s->desc);
            addSubSteps(d, s->steps, [](const DriveNavigationStepPtr& c) {
                return c ? stepDict(c->index, c->desc) : stepDict(0, "");
            });
            return d;
        });
    r[K("Routes")][K("Route")] =
        info.route ? modelRouteDict(*info.route) : Json::Value(Json::objectValue);
    return reply;
}

const Json::Value& getJsonResponse(DriveNavigationInfo& info) {
    if (info.jsonResponse.isNull())
        info.jsonResponse = ZVPBParseTools::sharedInstance().parseFromNaviInfo(info);
    return info.jsonResponse.value();
}
