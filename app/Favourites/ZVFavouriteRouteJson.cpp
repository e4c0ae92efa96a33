#include "app/Favourites/ZVFavouriteRouteJson.h"

#include <cmath>
#include <limits>

#include "Common/Util/JsonAccess.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Queries/DriveNavParser.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "platform/ns/Json.h"
#include "platform/ns/KeyedArchive.h"

namespace route_json {
namespace {

const Json::Value& at(const Json::Value& o, const char* key) {
    return QMJsonMember(o, key);
}

bool has(const Json::Value& o, const char* key) {
    return !at(o, key).isNull();
}

Json::Value orNull(const std::string& s) {
    return s.empty() ? Json::Value() : Json::Value(s);
}

Json::Value lonLat(const CoordPtr& c) {
    Json::Value v(Json::objectValue);
    v["lon"] = c ? c->x() : 0.0;
    v["lat"] = c ? c->y() : 0.0;
    return v;
}

CoordPtr readLonLat(const Json::Value& v) {
    return Coord::coordWithX(QMJsonDouble(at(v, "lon")), QMJsonDouble(at(v, "lat")));
}

// A number the reply sends for a 32-bit field, clamped rather than wrapped.
int32_t int32(const Json::Value& v) {
    const int64_t n = QMJsonInt(v);
    if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (n < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(n);
}

double number(const Json::Value& v) {
    const double d = QMJsonDouble(v);
    return std::isfinite(d) ? d : 0;
}

Json::Value endpoint(const std::string& uid, const std::string& caption, const std::string& type,
                     const std::string& city, const CoordPtr& c) {
    Json::Value v(Json::objectValue);
    v["uid"] = orNull(uid);
    v["caption"] = orNull(caption);
    v["type"] = orNull(type);
    v["city"] = orNull(city);
    v["lonlat"] = lonLat(c);
    return v;
}

Json::Value stepsArray(const std::vector<DriveNavigationStepPtr>& steps) {
    if (steps.empty()) return Json::Value();
    Json::Value list(Json::arrayValue);
    for (const auto& s : steps) {
        Json::Value v(Json::objectValue);
        v["id"] = s->index;
        v["desc"] = orNull(s->desc);
        v["steps"] = stepsArray(s->steps);
        list.append(v);
    }
    return list;
}

Json::Value segmentsArray(const std::vector<DriveNavigationSegmentPtr>& segments) {
    if (segments.empty()) return Json::Value();
    Json::Value list(Json::arrayValue);
    for (const auto& s : segments) {
        Json::Value v(Json::objectValue);
        v["id"] = std::to_string(s->index);
        v["distance"] = s->distance;
        Json::Value way(Json::objectValue);
        way["name"] = orNull(s->wayName);
        way["level"] = s->wayLevel;
        v["way"] = way;
        Json::Value feature(Json::objectValue);
        feature["id"] = s->index;
        feature["caption"] = orNull(s->caption);
        Json::Value bound(Json::objectValue);
        const auto b = s->bound ? *s->bound : Bound();
        bound["minPoint"] = lonLat(Coord::coordWithX(b.minX(), b.minY()));
        bound["maxPoint"] = lonLat(Coord::coordWithX(b.maxX(), b.maxY()));
        feature["bound"] = bound;
        feature["type"] = orNull(s->type);
        if (s->points) {
            Json::Value shape(Json::objectValue);
            shape["precision"] = std::to_string(s->points->precision);
            shape["pointCount"] = s->points->count;
            shape["level"] =
                s->points->rawLevels() ? Json::Value(*s->points->rawLevels()) : Json::Value();
            shape["type"] = s->points->type() ? Json::Value(*s->points->type()) : Json::Value();
            shape["compressedPoints"] =
                s->points->rawPoints() ? Json::Value(*s->points->rawPoints()) : Json::Value();
            shape["index"] = s->points->index;
            feature["shapPoint"] = shape;
        } else {
            feature["shapPoint"] = Json::Value();
        }
        v["feature"] = feature;
        v["segments"] = segmentsArray(s->segments);
        list.append(v);
    }
    return list;
}

int minutesOf(const std::string& time) {
    const auto at = time.find("分钟");
    if (at == std::string::npos) return 0;
    return ns::json::textIntegerOf<int>(std::string_view(time).substr(0, at)).value_or(0);
}

void archiveInto(ZVFavourite& f, const std::shared_ptr<ns::Archivable>& payload) {
    f.data = ns::KeyedArchiver::archivedData(*payload);
    f.originCache = payload;
    f.originDecoded = true;
}

void readWaypoints(const Json::Value& list, DriveNavigationInfo& info, bool download) {
    info.waypoints.clear();
    for (const auto& w : list) {
        if (!w.isObject()) continue;
        auto p = std::make_shared<DriveWayPoints>();
        p->caption = text(at(w, "caption"));
        p->index = int32(at(w, "id"));
        p->viaPoint = QMJsonBool(at(w, download ? "viaPoint" : "isViaPoint"));
        p->pct = float(number(at(w, "pct")));
        if (has(w, "matchedPoint")) p->coord = readLonLat(at(w, "matchedPoint"));
        info.waypoints.push_back(p);
    }
}

std::shared_ptr<DriveNavigationExtra> readExtra(const Json::Value& e) {
    auto extra = std::make_shared<DriveNavigationExtra>();
    extra->startName = text(at(e, "startName"));
    extra->endName = text(at(e, "endName"));
    for (const auto& g : at(e, "vias")) {
        if (!g.isObject()) continue;
        auto via = std::make_shared<DriveNavigationVia>();
        via->type = int32(at(g, "type"));
        via->city = QMJsonBool(at(g, "city"));
        via->name = text(at(g, "name"));
        via->style = text(at(g, "style"));
        via->count = int32(at(g, "count"));
        via->show = QMJsonBool(at(g, "isShow"));
        via->lock = QMJsonBool(at(g, "lock"));
        via->inited = QMJsonBool(at(g, "init"));
        via->requestURL = text(at(g, "request"));
        via->key = text(at(g, "key"));
        for (const auto& item : at(g, "items")) {
            if (!item.isObject()) continue;
            auto place = std::make_shared<ZVNaviViaInfo>();
            place->ID = text(at(item, "id"));
            place->name = text(at(item, "name"));
            place->address = text(at(item, "address"));
            place->longitude = number(at(item, "x"));
            place->latitude = number(at(item, "y"));
            via->viaInfos.push_back(place);
        }
        extra->vias.push_back(via);
    }
    return extra;
}

}  // namespace

std::string text(const Json::Value& v) {
    return QMJsonText(v).value_or("");
}

std::string int64Text(const Json::Value& v) {
    // Out of range reads as a missing value: the next exchange starts over from 0.
    return std::to_string(
        ns::json::integerOf<int64_t>(v, ns::json::IntegerForm::kNumberOrText).value_or(0));
}

Json::Value extraObject(const ns::Archivable* archivable) {
    Json::Value v(Json::objectValue);
    std::vector<std::shared_ptr<DriveNavigationVia>> vias;
    if (auto* e = dynamic_cast<const ZVNavigationExtra*>(archivable)) {
        v["startName"] = orNull(e->startName);
        v["endName"] = orNull(e->endName);
        for (const auto& g : e->vias)
            if (auto via = std::dynamic_pointer_cast<DriveNavigationVia>(g)) vias.push_back(via);
    } else if (auto* d = dynamic_cast<const DriveNavigationExtra*>(archivable)) {
        v["startName"] = orNull(d->startName);
        v["endName"] = orNull(d->endName);
        vias = d->vias;
    } else {
        return Json::Value();
    }
    if (vias.empty()) {
        v["vias"] = Json::Value();
        return v;
    }
    Json::Value groups(Json::arrayValue);
    for (const auto& via : vias) {
        Json::Value g(Json::objectValue);
        g["type"] = via->type;
        g["name"] = orNull(via->name);
        g["request"] = orNull(via->requestURL);
        g["key"] = orNull(via->key);
        Json::Value items(Json::arrayValue);
        for (const auto& a : via->viaInfos) {
            auto place = std::dynamic_pointer_cast<ZVNaviViaInfo>(a);
            if (!place) continue;
            Json::Value item(Json::objectValue);
            item["id"] = Json::Int64(std::strtoll(place->ID.c_str(), nullptr, 10));
            item["name"] = orNull(place->name);
            item["address"] = orNull(place->address);
            item["x"] = place->longitude;
            item["y"] = place->latitude;
            items.append(item);
        }
        g["items"] = items;
        groups.append(g);
    }
    v["vias"] = groups;
    return v;
}

Json::Value detailObject(const DriveNavigationInfo& info) {
    Json::Value d(Json::objectValue);
    d["routeId"] = orNull(info.routeId);
    d["dataVersion"] = orNull(info.dataVersion);
    d["start"] =
        endpoint(info.startUID, info.start, info.startType, info.startCity, info.startCoord);
    d["end"] = endpoint(info.endUID, info.end, info.endType, info.endCity, info.endCoord);
    Json::Value request(Json::objectValue);
    request["start"] = orNull(info.start);
    request["end"] = orNull(info.end);
    request["tactic"] = info.tactic;
    const auto& r = info.request;
    request["mode"] = r ? r->mode : 0;
    request["viaPoints"] = r ? orNull(r->viaPoints) : Json::Value();
    request["dragPoint"] = r ? orNull(r->dragPoints) : Json::Value();
    request["bound"] = r ? orNull(r->bound) : Json::Value();
    request["mapLevel"] = r ? r->mapLevel : 0;
    request["templateVersion"] = r ? r->templateVersion : 0;
    request["userid"] = r ? orNull(r->userId) : Json::Value();
    request["isDeviation"] = r ? r->deviation : false;
    request["useTraffic"] = r ? r->useTraffic : false;
    d["request"] = request;
    Json::Value path(Json::objectValue);
    const int minutes = minutesOf(info.time);
    path["distance"] = info.distance;
    path["time"] = minutes;
    path["time_ms"] = Json::Int64(int64_t(minutes) * 60000);
    path["cost"] = info.cost;
    path["price"] = info.taxiFee;
    if (info.waypoints.empty()) {
        path["wayPoints"] = Json::Value();
    } else {
        Json::Value list(Json::arrayValue);
        int n = 0;
        for (const auto& w : info.waypoints) {
            Json::Value v(Json::objectValue);
            v["id"] = ++n;
            v["matchedPoint"] = lonLat(w->coord);
            v["caption"] = orNull(w->caption);
            list.append(v);
        }
        path["wayPoints"] = list;
    }
    path["steps"] = stepsArray(info.steps);
    if (info.route) {
        Json::Value route(Json::objectValue);
        route["id"] = info.route->index;
        route["distance"] = info.route->distance;
        route["time"] = info.route->time;
        route["lastPoint"] = lonLat(info.route->lastPoint);
        route["firstPoint"] = lonLat(info.route->firstPoint);
        route["segments"] = segmentsArray(info.route->segments);
        Json::Value routes(Json::arrayValue);
        routes.append(route);
        path["routes"] = routes;
    } else {
        path["routes"] = Json::Value();
    }
    Json::Value paths(Json::arrayValue);
    paths.append(path);
    d["paths"] = paths;
    return d;
}

void readSegments(const Json::Value& list, std::vector<DriveNavigationSegmentPtr>& out,
                  bool download) {
    for (const auto& e : list) {
        if (!e.isObject()) continue;
        auto s = std::make_shared<DriveNavigationSegment>();
        s->index = int32(at(e, "id"));
        s->distance = int32(Json::Value(Json::Int64(number(at(e, "distance")))));
        if (const auto& way = at(e, "way"); way.isObject()) {
            s->wayName = text(at(way, "name"));
            s->wayLevel = int32(at(way, "level"));
        }
        if (const auto& f = at(e, "feature"); f.isObject()) {
            if (!download) s->index = int32(at(f, "id"));
            if (const auto& b = at(f, "bound"); b.isObject()) {
                auto bound = std::make_shared<Bound>();
                if (const auto& p = at(b, "minPoint"); p.isObject()) {
                    bound->setMinX(number(at(p, "lon")));
                    bound->setMinY(number(at(p, "lat")));
                }
                if (const auto& p = at(b, "maxPoint"); p.isObject()) {
                    bound->setMaxX(number(at(p, "lon")));
                    bound->setMaxY(number(at(p, "lat")));
                }
                s->bound = bound;
            }
            s->caption = text(at(f, "caption"));
            s->type = text(at(f, "type"));
            if (const auto& p = at(f, "shapPoint"); p.isObject()) {
                auto points = std::make_shared<FeaturePoints>();
                points->precision = int32(at(p, "precision"));
                points->count = int32(at(p, "pointCount"));
                if (points->count == 0) points->count = int32(at(p, "index"));
                if (has(p, "level")) points->setRawLevels(text(at(p, "level")));
                if (has(p, "type")) points->setType(text(at(p, "type")));
                if (has(p, "compressedPoints"))
                    points->setRawPoints(text(at(p, "compressedPoints")));
                points->index = int32(at(p, "index"));
                s->points = points;
            }
        }
        if (const auto& sub = at(e, "segments"); sub.isArray() && !sub.empty())
            readSegments(sub, s->segments, download);
        out.push_back(s);
    }
}

void readDetail(const Json::Value& detail, DriveNavigationInfo& info, bool download) {
    std::string routeId = text(at(detail, "routeId"));
    if (download) {
        const auto first = routeId.find_first_not_of(" \t\r\n");
        const auto last = routeId.find_last_not_of(" \t\r\n");
        routeId = first == std::string::npos ? "" : routeId.substr(first, last - first + 1);
        info.isSavedInServer = true;
    }
    info.routeId = routeId;
    info.dataVersion = text(at(detail, "dataVersion"));
    auto readEnd = [&](const char* key, std::string& name, std::string& uid, std::string& city,
                       std::string& type, CoordPtr& coord) {
        const Json::Value& e = at(detail, key);
        if (!e.isObject()) return;
        name = text(at(e, "caption"));
        uid = text(at(e, "uid"));
        city = text(at(e, "city"));
        type = text(at(e, "type"));
        if (has(e, "lonlat")) coord = readLonLat(at(e, "lonlat"));
    };
    readEnd("start", info.start, info.startUID, info.startCity, info.startType, info.startCoord);
    readEnd("end", info.end, info.endUID, info.endCity, info.endType, info.endCoord);
    if (download) {
        info.viaPoints.clear();
        for (const auto& v : at(detail, "via")) {
            if (!v.isObject()) continue;
            auto via = std::make_shared<DriveNavigationViaPoint>();
            via->uid = text(at(v, "uid"));
            via->caption = text(at(v, "caption"));
            via->type = text(at(v, "type"));
            via->city = text(at(v, "city"));
            if (has(v, "lonlat")) {
                via->lon = number(at(at(v, "lonlat"), "lon"));
                via->lat = number(at(at(v, "lonlat"), "lat"));
            }
            info.viaPoints.push_back(via);
        }
        if (const auto& request = at(detail, "request"); request.isObject()) {
            const int tactic = int32(at(request, "tactic"));
            info.tactic = tactic == 1 ? 4 : tactic;
        }
    }
    const Json::Value& paths = at(detail, "paths");
    if (!paths.isArray() || paths.empty()) return;
    const Json::Value& path = paths[paths.size() - 1];
    if (!path.isObject()) return;
    info.distance = number(at(path, "distance"));
    int64_t minutes = QMJsonInt(at(path, "time"));
    if (minutes == 0) minutes = QMJsonInt(at(path, "time_ms")) / 60000;
    info.time = std::to_string(minutes);
    info.time_ms = int32(at(path, "time_ms"));
    info.cost = int32(at(path, "cost"));
    info.taxiFee = int32(at(path, "price"));
    readWaypoints(at(path, "wayPoints"), info, download);
    if (auto steps = parseSteps(path)) info.steps = *steps;
    const Json::Value& routes = at(path, "routes");
    if (routes.isArray() && !routes.empty()) {
        auto route = std::make_shared<DriveNavigationRoute>();
        route->index = 0;
        for (const auto& r : routes) {
            route->distance += number(at(r, "distance"));
            route->time += int32(at(r, "time"));
            readSegments(at(r, "segments"), route->segments, download);
        }
        route->firstPoint = readLonLat(at(routes[0], "firstPoint"));
        route->lastPoint = readLonLat(at(routes[routes.size() - 1], "lastPoint"));
        info.route = route;
    }
}

namespace {

void readNaviData(ZVFavourite& f, ZVFavouriteNavi& navi, const Json::Value& data, bool download) {
    navi.requestURL = text(at(data, "request"));
    navi.fromURL = text(at(data, "fromUrl"));
    if (const auto& extra = at(data, "extra"); extra.isObject()) {
        auto e = std::make_shared<ZVNavigationExtra>();
        auto read = readExtra(extra);
        e->startName = read->startName;
        e->endName = read->endName;
        for (const auto& v : read->vias) e->vias.push_back(v);
        navi.extra = e;
    }
    if (const auto& detail = at(data, "detail"); detail.isObject()) {
        if (download || !navi.driveNaviInfo)
            navi.driveNaviInfo = std::make_shared<DriveNavigationInfo>();
        readDetail(detail, *navi.driveNaviInfo, download);
        if (!navi.driveNaviInfo->routeId.empty()) f.dataId = navi.driveNaviInfo->routeId;
    }
}

}  // namespace

void applyAnswer(ZVFavourite& f, const Json::Value& item, int code, bool download,
                 std::vector<std::string>& replacedDataIds) {
    const std::string id = text(at(item, "id"));
    const Json::Value& data = at(item, "data");
    auto payload = favourite::origin(f);
    auto versionAndIds = [&](bool alsoDataId) {
        f.cloudId = id;
        if (alsoDataId) f.dataId = id;
        f.version = int64Text(at(item, "version"));
    };
    auto summary = [&] {
        f.rId = text(at(item, "rid"));
        f.createTime = int64Text(at(item, "createTime"));
    };
    // An answer that names nothing keeps the row's name: a row without one cannot be stored.
    auto rename = [&](std::string& payloadName) {
        const std::string name = text(at(item, "name"));
        if (name.empty()) return;
        f.caption = name;
        payloadName = name;
    };
    std::string scratch;
    switch (f.type) {
        case ZVFavourite::kPlace: {
            if (!download) replacedDataIds.push_back(f.dataId);
            auto poi = std::dynamic_pointer_cast<ZVFavouritePoi>(payload);
            versionAndIds(false);
            if (code >= 2) {
                summary();
                if (has(item, "name")) rename(poi ? poi->caption : scratch);
            }
            if (code == 3) {
                if (download) f.flag = ZVFavourite::kSynchronised;
                if (data.isObject()) {
                    auto fresh = std::make_shared<ZVFavouritePoi>();
                    if (has(data, "caption")) f.caption = text(at(data, "caption"));
                    fresh->caption = f.caption;
                    fresh->address = text(at(data, "address"));
                    fresh->dataId = text(at(data, "dataid"));
                    if (fresh->dataId.empty()) fresh->dataId = id;
                    f.dataId = fresh->dataId;
                    fresh->telephone = text(at(data, "phone"));
                    fresh->city = text(at(data, "city"));
                    fresh->stationId = text(at(data, "stationid"));
                    fresh->mid = text(at(data, "mid"));
                    fresh->longitude = number(at(data, "x"));
                    fresh->latitude = number(at(data, "y"));
                    archiveInto(f, fresh);
                }
            }
            break;
        }
        case ZVFavourite::kMarker: {
            if (!download) replacedDataIds.push_back(f.dataId);
            auto marker = std::dynamic_pointer_cast<ZVFavouriteMarker>(payload);
            versionAndIds(true);
            if (code >= 2) {
                summary();
                if (has(item, "name")) rename(marker ? marker->caption : scratch);
            }
            if (code == 3 && data.isObject()) {
                auto fresh = std::make_shared<ZVFavouriteMarker>();
                if (has(data, "caption")) f.caption = text(at(data, "caption"));
                fresh->dataId = f.dataId;
                fresh->caption = f.caption;
                fresh->city = text(at(data, "city"));
                fresh->remarker = text(at(data, "remark"));
                fresh->longitude = number(at(data, "x"));
                fresh->latitude = number(at(data, "y"));
                archiveInto(f, fresh);
            }
            break;
        }
        case ZVFavourite::kHomeOrCompany: {
            if (!download) replacedDataIds.push_back(f.dataId);
            auto place = std::dynamic_pointer_cast<ZVFavouriteMyPlace>(payload);
            versionAndIds(true);
            if (code >= 2) {
                summary();
                if (place && has(item, "name")) place->setAddress(text(at(item, "name")));
            }
            if (code == 3 && data.isObject()) {
                auto fresh = std::make_shared<ZVFavouriteMyPlace>();
                if (place) *fresh = *place;
                if (download) fresh->setAddress(text(at(data, "caption")));
                fresh->setDataId(f.dataId);
                fresh->setLongitude(number(at(data, "x")));
                fresh->setLatitude(number(at(data, "y")));
                const bool work = text(at(data, "type")) == "MY_WORK";
                fresh->setPlaceType(work ? 1 : 0);
                fresh->setCaption(work ? "我的公司" : "我的家");
                f.caption = fresh->caption();
                f.placeType = fresh->placeType();
                f.address = fresh->address();
                archiveInto(f, fresh);
            }
            break;
        }
        case ZVFavourite::kDriveRoute: {
            auto navi = std::dynamic_pointer_cast<ZVFavouriteNavi>(payload);
            if (code == 3 && download) navi = std::make_shared<ZVFavouriteNavi>();
            versionAndIds(false);
            if (code >= 2) {
                summary();
                rename(navi ? navi->name : scratch);
                if (navi) navi->tinyURL = text(at(item, "tinyurl"));
            }
            if (code == 3) {
                if (!navi) navi = std::make_shared<ZVFavouriteNavi>();
                if (f.dataId.empty()) f.dataId = id;
                if (data.isObject()) readNaviData(f, *navi, data, download);
                archiveInto(f, navi);
            }
            break;
        }
        case ZVFavourite::kTravelBook: {
            auto book = std::dynamic_pointer_cast<ZVFavouriteTravelBook>(payload);
            if (code == 3) book = std::make_shared<ZVFavouriteTravelBook>();
            versionAndIds(true);
            if (code >= 2) {
                summary();
                rename(book ? book->name : scratch);
                if (book) book->tinyURL = text(at(item, "tinyurl"));
            }
            if (code == 3) {
                if (data.isObject()) {
                    book->requestURL = text(at(data, "request"));
                    book->fromURL = text(at(data, "fromUrl"));
                    book->detail = text(at(data, "detail"));
                }
                archiveInto(f, book);
            }
            break;
        }
        default:
            versionAndIds(false);
            break;
    }
}

}  // namespace route_json
