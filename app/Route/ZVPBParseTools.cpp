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

// The reply written from the message, flat (see FlatDictionary): the same keys and value types
// the tree of a model's reply below has.
using Writer = FlatDictionary::Writer;

void writePlace(Writer& w, const char* key, const pb::Point& p) {
    w.beginObject(key);
    w.add("caption", p.caption());
    w.add("city", p.city());
    w.add("x", p.coord().x());
    w.add("y", p.coord().y());
    if (p.has_uid()) w.add("uid", p.uid());
    if (p.has_type()) w.add("type", p.type());
    w.end();
}

void writeStep(Writer& w, const pb::Step& s) {
    w.beginObject();
    w.add("id", s.id());
    w.add("Desc", s.desc());
    if (s.steps_size() > 0) {
        w.beginObject("Steps");
        w.beginArray("Step");
        for (const pb::Step& c : s.steps()) {
            w.beginObject();
            w.add("id", c.id());
            w.add("Desc", c.desc());
            w.end();
        }
        w.end();
        w.add("count", s.steps_size());
        w.end();
    }
}

void writePoints(Writer& w, const pb::FeatureShapPoint& p) {
    w.beginObject("Points");
    if (p.has_precision()) w.add("precision", p.precision());
    if (p.has_pointcount()) w.add("count", p.pointcount());
    if (p.has_levels()) w.add("levels", p.levels());
    if (p.has_type()) w.add("type", p.type());
    if (p.has_txt()) w.add("txt", p.txt());
    if (p.has_eidx()) w.add("eidx", p.eidx());
    if (p.has_index()) w.add("index", p.index());
    w.end();
}

void writeFeature(Writer& w, const pb::Feature& f) {
    w.beginObject("Feature");
    w.add("id", f.id());
    w.add("caption", f.caption());
    w.add("type", f.ext4());
    w.beginObject("Bounds");
    w.add("maxx", f.bounds().max_point().x());
    w.add("maxy", f.bounds().max_point().y());
    w.add("minx", f.bounds().min_point().x());
    w.add("miny", f.bounds().min_point().y());
    w.end();
    writePoints(w, f.points());
    w.end();
}

void writeSegment(Writer& w, const pb::Segment& s, bool withSubSegments) {
    w.beginObject();
    w.add("id", s.id());
    w.add("distance", s.distance());
    w.beginObject("Way");
    w.add("level", s.way().level());
    w.add("name", s.way().name());
    w.end();
    writeFeature(w, s.feature());
    if (withSubSegments && s.segments_size() > 0) {
        w.beginObject("Segments");
        w.add("count", s.segments_size());
        w.beginArray("Segment");
        for (const auto& child : s.segments()) writeSegment(w, child, false);
        w.end();
        w.end();
    }
    w.end();
}

void writeRoute(Writer& w, const pb::Route& r) {
    w.beginObject();
    w.add("id", r.id());
    w.add("time", r.time());
    w.add("distance", r.distance());
    w.beginObject("Segments");
    w.beginArray("Segment");
    for (const auto& s : r.segments()) writeSegment(w, s, true);
    w.end();
    w.end();
    w.end();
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

Json::Value wayDict(int level, const std::string& name) {
    Json::Value d(Json::objectValue);
    d[K("level")] = level;
    d[K("name")] = name;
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

std::optional<FlatDictionary> ZVPBParseTools::writeFromPathResult(const pb::PathResult* result) {
    if (result == nullptr || result->paths_size() == 0) return std::nullopt;
    const pb::Path& path = result->paths(0);
    Writer w;
    w.beginObject();
    w.add("status", result->status() == 1 ? "ok" : "error");
    w.beginObject("response");
    w.add("mapservice", "nav5.Navigation");
    writePlace(w, "Start", result->start());
    writePlace(w, "End", result->end());
    const std::string time = timeFormatFromRawTime(path.time());
    w.add("distance", path.distance());
    w.add("time", time);
    w.add("time-ms", path.time_ms());
    w.add("price", path.price());
    w.add("cost", decimal(path.cost()));
    w.add("tactic", replyTactic(path.tactic()));
    w.add("type", path.type() == 1 ? "final" : "middle");
    if (path.waypoints_size() > 0) {
        w.beginObject("Waypoints");
        w.beginArray("Waypoint");
        for (const auto& p : path.waypoints()) {
            w.beginObject();
            w.add("id", p.id());
            w.add("caption", p.caption());
            w.add("x", p.coord().x());
            w.add("y", p.coord().y());
            w.add("pct", printed("%f", p.pct()));
            w.add("via", p.via());
            w.end();
        }
        w.end();
        w.end();
    }
    // The last step carries the whole path's time and distance.
    w.beginObject("Steps");
    w.beginArray("Step");
    for (int i = 0; i < path.steps_size(); ++i) {
        writeStep(w, path.steps(i));
        if (i == path.steps_size() - 1) {
            w.add("time", time);
            w.add("distance", path.distance());
        }
        w.end();
    }
    w.end();
    w.end();
    w.beginObject("Routes");
    w.beginArray("Route");
    for (const auto& route : path.routes()) writeRoute(w, route);
    w.end();
    w.end();
    w.end();
    w.end();
    return w.finish();
}

std::optional<Json::Value> ZVPBParseTools::parseFromPathResult(const pb::PathResult* result) {
    auto flat = writeFromPathResult(result);
    if (!flat) return std::nullopt;
    return flat->toJson();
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
