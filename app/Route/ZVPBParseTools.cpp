#include "app/Route/ZVPBParseTools.h"

#include <cstdio>

#include "Common/Util/QMStringExtensions.h"
#include "naviengine/src/pb/route.pb.h"

namespace pb = com::norvi::proto;

namespace {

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
    d["caption"] = p.caption();
    d["city"] = p.city();
    d["x"] = p.coord().x();
    d["y"] = p.coord().y();
    if (p.has_uid()) d["uid"] = p.uid();
    if (p.has_type()) d["type"] = p.type();
    return d;
}

Json::Value placeDict(const std::string& caption, const std::string& city, const std::string& uid,
                      const std::string& type, const CoordPtr& coord) {
    Json::Value d(Json::objectValue);
    d["caption"] = caption;
    d["city"] = city;
    d["x"] = static_cast<float>(coord ? coord->x() : 0);
    d["y"] = static_cast<float>(coord ? coord->y() : 0);
    if (!uid.empty()) d["uid"] = uid;
    if (!type.empty()) d["type"] = type;
    return d;
}

Json::Value stepDict(int id, const std::string& desc) {
    Json::Value d(Json::objectValue);
    d["id"] = id;
    d["Desc"] = desc;
    return d;
}

template <typename Steps, typename Read>
Json::Value stepList(const Steps& steps, const Json::Value& time, const Json::Value& distance,
                     Read read) {
    Json::Value list(Json::objectValue);
    Json::Value& array = list["Step"] = Json::Value(Json::arrayValue);
    const int n = static_cast<int>(steps.size());
    for (int i = 0; i < n; ++i) {
        Json::Value d = read(steps[i]);
        if (i == n - 1) {
            d["time"] = time;
            d["distance"] = distance;
        }
        array.append(std::move(d));
    }
    return list;
}

Json::Value pointsDict(const pb::FeatureShapPoint& p) {
    Json::Value d(Json::objectValue);
    if (p.has_precision()) d["precision"] = p.precision();
    if (p.has_pointcount()) d["count"] = p.pointcount();
    if (p.has_levels()) d["levels"] = p.levels();
    if (p.has_type()) d["type"] = p.type();
    if (p.has_txt()) d["txt"] = p.txt();
    if (p.has_eidx()) d["eidx"] = p.eidx();
    if (p.has_index()) d["index"] = p.index();
    return d;
}

Json::Value featureDict(const pb::Feature& f) {
    Json::Value d(Json::objectValue);
    d["id"] = f.id();
    d["caption"] = f.caption();
    d["type"] = f.ext4();
    Json::Value& b = d["Bounds"] = Json::Value(Json::objectValue);
    b["maxx"] = f.bounds().max_point().x();
    b["maxy"] = f.bounds().max_point().y();
    b["minx"] = f.bounds().min_point().x();
    b["miny"] = f.bounds().min_point().y();
    d["Points"] = pointsDict(f.points());
    return d;
}

Json::Value wayDict(int level, const std::string& name) {
    Json::Value d(Json::objectValue);
    d["level"] = level;
    d["name"] = name;
    return d;
}

Json::Value segmentDict(const pb::Segment& s, bool withSubSegments) {
    Json::Value d(Json::objectValue);
    d["id"] = s.id();
    d["distance"] = s.distance();
    d["Way"] = wayDict(s.way().level(), s.way().name());
    d["Feature"] = featureDict(s.feature());
    if (withSubSegments && s.segments_size() > 0) {
        Json::Value& sub = d["Segments"] = Json::Value(Json::objectValue);
        sub["count"] = s.segments_size();
        Json::Value& array = sub["Segment"] = Json::Value(Json::arrayValue);
        for (const auto& child : s.segments()) array.append(segmentDict(child, false));
    }
    return d;
}

Json::Value routeDict(const pb::Route& r) {
    Json::Value d(Json::objectValue);
    d["id"] = r.id();
    d["time"] = r.time();
    d["distance"] = r.distance();
    Json::Value& segs = d["Segments"] = Json::Value(Json::objectValue);
    Json::Value& array = segs["Segment"] = Json::Value(Json::arrayValue);
    for (const auto& s : r.segments()) array.append(segmentDict(s, true));
    return d;
}

Json::Value modelFeatureDict(const DriveNavigationSegment& s) {
    Json::Value d(Json::objectValue);
    d["id"] = s.index;
    d["caption"] = s.points ? s.points->caption : std::string();
    d["type"] = s.type;
    Json::Value& b = d["Bounds"] = Json::Value(Json::objectValue);
    b["maxx"] = static_cast<float>(s.bound ? s.bound->maxX() : 0);
    b["maxy"] = static_cast<float>(s.bound ? s.bound->maxY() : 0);
    b["minx"] = static_cast<float>(s.bound ? s.bound->minX() : 0);
    b["miny"] = static_cast<float>(s.bound ? s.bound->minY() : 0);
    Json::Value& p = d["Points"] = Json::Value(Json::objectValue);
    const FeaturePoints* fp = s.points.get();
    p["precision"] = fp ? fp->precision : 0;
    p["count"] = fp ? fp->count : 0;
    p["levels"] = fp ? fp->rawLevels().value_or("") : "";
    p["type"] = fp ? fp->type().value_or("") : "";
    p["txt"] = fp ? fp->rawPoints().value_or("") : "";
    return d;
}

Json::Value modelSegmentDict(const DriveNavigationSegment& s, bool withSubSegments) {
    Json::Value d(Json::objectValue);
    d["id"] = s.index;
    d["distance"] = s.distance;
    d["Way"] = wayDict(s.wayLevel, s.wayName);
    d["Feature"] = modelFeatureDict(s);
    if (withSubSegments && !s.segments.empty()) {
        Json::Value& sub = d["Segments"] = Json::Value(Json::objectValue);
        sub["count"] = static_cast<int>(s.segments.size());
        Json::Value& array = sub["Segment"] = Json::Value(Json::arrayValue);
        for (const auto& child : s.segments)
            if (child) array.append(modelSegmentDict(*child, false));
    }
    return d;
}

Json::Value modelRouteDict(const DriveNavigationRoute& r) {
    Json::Value d(Json::objectValue);
    d["id"] = r.index;
    d["time"] = r.time;
    d["distance"] = r.distance;
    Json::Value& segs = d["Segments"] = Json::Value(Json::objectValue);
    Json::Value& array = segs["Segment"] = Json::Value(Json::arrayValue);
    for (const auto& s : r.segments)
        if (s) array.append(modelSegmentDict(*s, true));
    return d;
}

template <typename SubSteps, typename Read>
void addSubSteps(Json::Value& d, const SubSteps& steps, Read read) {
    if (steps.empty()) return;
    Json::Value& sub = d["Steps"] = Json::Value(Json::objectValue);
    Json::Value& array = sub["Step"] = Json::Value(Json::arrayValue);
    for (const auto& s : steps) array.append(read(s));
    sub["count"] = static_cast<int>(steps.size());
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
    reply["status"] = result->status() == 1 ? "ok" : "error";
    Json::Value& r = reply["response"] = Json::Value(Json::objectValue);
    r["mapservice"] = "nav5.Navigation";
    r["Start"] = placeDict(result->start());
    r["End"] = placeDict(result->end());
    r["distance"] = path.distance();
    r["time"] = timeFormatFromRawTime(path.time());
    r["time-ms"] = path.time_ms();
    r["price"] = path.price();
    r["cost"] = decimal(path.cost());
    r["tactic"] = replyTactic(path.tactic());
    r["type"] = path.type() == 1 ? "final" : "middle";
    if (path.waypoints_size() > 0) {
        Json::Value& array = r["Waypoints"]["Waypoint"] = Json::Value(Json::arrayValue);
        for (const auto& w : path.waypoints()) {
            Json::Value d(Json::objectValue);
            d["id"] = w.id();
            d["caption"] = w.caption();
            d["x"] = w.coord().x();
            d["y"] = w.coord().y();
            d["pct"] = printed("%f", w.pct());
            d["via"] = w.via();
            array.append(std::move(d));
        }
    }
    r["Steps"] = stepList(path.steps(), r["time"], r["distance"], [](const pb::Step& s) {
        Json::Value d = stepDict(s.id(), s.desc());
        addSubSteps(d, s.steps(), [](const pb::Step& c) { return stepDict(c.id(), c.desc()); });
        return d;
    });
    Json::Value& routes = r["Routes"]["Route"] = Json::Value(Json::arrayValue);
    for (const auto& route : path.routes()) routes.append(routeDict(route));
    return reply;
}

Json::Value ZVPBParseTools::parseFromNaviInfo(const DriveNavigationInfo& info) {
    if (!info.jsonResponse.isNull()) return info.jsonResponse;
    Json::Value reply(Json::objectValue);
    reply["status"] = "ok";
    Json::Value& r = reply["response"] = Json::Value(Json::objectValue);
    r["mapservice"] = "nav5.Navigation";
    r["Start"] = placeDict(info.start, info.startCity, info.startUID, info.startType,
                           info.startCoord);
    r["End"] = placeDict(info.end, info.endCity, info.endUID, info.endType, info.endCoord);
    r["distance"] = info.distance;
    r["time"] = isPureInt(info.time) ? timeFormatFromRawTime(std::atoi(info.time.c_str()))
                                     : info.time;
    r["time-ms"] = info.time_ms;
    r["price"] = info.taxiFee;
    r["cost"] = decimal(info.cost);
    r["tactic"] = replyTactic(info.tactic);
    r["type"] = "final";
    Json::Value& array = r["Waypoints"]["Waypoint"] = Json::Value(Json::arrayValue);
    for (const auto& w : info.waypoints) {
        if (!w) continue;
        Json::Value d(Json::objectValue);
        d["id"] = w->index;
        d["x"] = static_cast<float>(w->coord ? w->coord->x() : 0);
        d["y"] = static_cast<float>(w->coord ? w->coord->y() : 0);
        d["pct"] = printed("%f", w->pct);
        d["via"] = w->viaPoint;
        array.append(std::move(d));
    }
    std::vector<DriveNavigationStepPtr> steps;
    for (const auto& s : info.steps)
        if (s) steps.push_back(s);
    r["Steps"] = stepList(steps, r["time"], r["distance"], [](const DriveNavigationStepPtr& s) {
        Json::Value d = stepDict(s->index, s->desc);
        addSubSteps(d, s->steps, [](const DriveNavigationStepPtr& c) {
            return c ? stepDict(c->index, c->desc) : stepDict(0, "");
        });
        return d;
    });
    r["Routes"]["Route"] = info.route ? modelRouteDict(*info.route) : Json::Value(Json::objectValue);
    return reply;
}

const Json::Value& getJsonResponse(DriveNavigationInfo& info) {
    if (info.jsonResponse.isNull())
        info.jsonResponse = ZVPBParseTools::sharedInstance().parseFromNaviInfo(info);
    return info.jsonResponse;
}
