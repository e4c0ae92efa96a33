#include <google/protobuf/arena.h>
#include <json/json.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <string_view>

#include "naviengine/src/MD5.h"
#include "naviengine/src/NaviResult.h"
#include "naviengine/src/NaviUtils.h"
#include "naviengine/src/PbParse.h"
#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/guidance/NaviPointProcessor.h"
#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/model/CheckedNumber.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/model/ModelSupport.h"
#include "naviengine/src/pb/route.pb.h"

namespace norvi::map::naviengine {

namespace pb = com::norvi::proto;
using namespace model_support;

namespace {

// "count,index" of a fork: each a whole number within an int, read as far as they are (a reply
// may name the count alone); a number that is not one ends the reading there.
void ReadFork(std::string_view text, int& count, int& index) {
    const size_t comma = text.find(',');
    const auto c = TextIntegerOf<int>(text.substr(0, comma));
    if (!c || *c < 0) return;
    count = *c;
    if (comma == std::string_view::npos) return;
    const auto i = TextIntegerOf<int>(text.substr(comma + 1));
    if (i && *i >= 0) index = *i;
}

LineKey KeyOf(double x1, double y1, double x2, double y2) {
    return {{static_cast<int>(x1), static_cast<int>(y1)},
            {static_cast<int>(x2), static_cast<int>(y2)}};
}

int CameraKind(int type) {
    return type <= 11 ? type : 20;
}

void TakeCameras(const pb::Path& path, std::vector<Camera>& out) {
    // A camera on the shape point next to the reply's previous one is that camera again and
    // would be announced twice, a few metres apart; every camera is still looked at, so a
    // far one after a pair is kept.
    const auto& cams = path.cameras();
    for (int i = 0; i < cams.size(); ++i) {
        const pb::Camera& c = cams[i];
        if (i > 0 && int64_t{c.idx()} - cams[i - 1].idx() <= 1) continue;
        out.push_back({c.idx(), c.speed(), CameraKind(c.type()), 0});
    }
}

void TakeWayPoints(const pb::Path& path, std::vector<WayPoint>& out) {
    for (const pb::WayPoint& w : path.waypoints()) {
        WayPoint wp;
        wp.x = w.coord().x();
        wp.y = w.coord().y();
        out.push_back(wp);
    }
}

// A route the position queries can walk: every link spans points of the shape, every navi
// point and camera lies on it.
bool RouteIsSound(const std::vector<_Point_t>& points, const std::vector<RouteLink>& links,
                  const std::vector<NaviPoint>& navi, const std::vector<Camera>& cams) {
    const int n = static_cast<int>(points.size());
    if (n < 2 || links.empty()) return false;
    for (const RouteLink& l : links) {
        if (l.firstPoint < 0 || l.lastPoint >= n || l.firstPoint >= l.lastPoint) return false;
    }
    for (const NaviPoint& p : navi) {
        if (p.idx < 0 || p.idx >= n) return false;
    }
    for (const Camera& c : cams) {
        if (c.pointIndex < 0 || c.pointIndex >= n) return false;
    }
    return true;
}

}  // namespace

// ---- requests ----

int Model::RunRouteRequest(const RouteFetch& fetch, pthread_mutex_t* mutex, int pathIndex,
                           bool forcePb) {
    std::stringstream stream;
    DownloadInfo info;
    info.logID = "no_logid";
    const int code = fetch(stream, info);
    int result = code;
    if (code == 0) {
        const int type = forcePb ? DATA_TYPE_PB : DataFetcher::GetDataType();
        if (type == DATA_TYPE_JSON) {
            result = ParseRouteData(stream, pathIndex);
        } else if (type == DATA_TYPE_PB) {
            MutexGuard lock(mutex);
            result = ParseRouteDataPB(stream, pathIndex, info, false);
        } else {
            result = 0;
        }
    }
    Logger::NaviLog(Logger::kDownload, &info);
    return result;
}

void Model::BeginPlainRoute(int tac, bool withTraffic, bool re) {
    retime = re;
    traffic = withTraffic;
    tactic = tac;
    favoriteRouteId.clear();
}

// The summaries are kept until a reply has been taken: a request that fails leaves the
// current route and its summaries as they were.
int Model::DoRoute(_Point_t start, int range, _Point_t end, int tac, int mode,
                   std::vector<_Point_t> vias, bool withTraffic, pthread_mutex_t* mutex, int level,
                   int pathIndex, bool re) {
    BeginPlainRoute(tac, withTraffic, re);
    return RunRouteRequest(
        [&](std::iostream& stream, DownloadInfo& info) {
            return DataFetcher::GetRouteData(start, range, end, tac, mode, vias, level, false,
                                             withTraffic, &stream, requestUrl, info, "", re, -1);
        },
        mutex, pathIndex, false);
}

int Model::DoRoute(std::string startUid, std::string endUid, int tac, int mode,
                   std::vector<_Point_t> vias, bool withTraffic, pthread_mutex_t* mutex, int level,
                   int pathIndex, bool re) {
    BeginPlainRoute(tac, withTraffic, re);
    return RunRouteRequest(
        [&](std::iostream& stream, DownloadInfo& info) {
            return DataFetcher::GetRouteData(startUid, endUid, tac, mode, vias, level, false,
                                             withTraffic, &stream, requestUrl, info, re);
        },
        mutex, pathIndex, false);
}

int Model::DoRoute(std::string startUid, _Point_t end, int tac, int mode,
                   std::vector<_Point_t> vias, bool withTraffic, pthread_mutex_t* mutex, int level,
                   int pathIndex, bool re) {
    BeginPlainRoute(tac, withTraffic, re);
    return RunRouteRequest(
        [&](std::iostream& stream, DownloadInfo& info) {
            return DataFetcher::GetRouteData(startUid, end, tac, mode, vias, level, false,
                                             withTraffic, &stream, requestUrl, info, re);
        },
        mutex, pathIndex, false);
}

int Model::DoRoute(_Point_t start, int range, std::string endUid, int tac, int mode,
                   std::vector<_Point_t> vias, bool withTraffic, pthread_mutex_t* mutex, int level,
                   int pathIndex, bool re) {
    BeginPlainRoute(tac, withTraffic, re);
    return RunRouteRequest(
        [&](std::iostream& stream, DownloadInfo& info) {
            return DataFetcher::GetRouteData(start, range, endUid, tac, mode, vias, level, false,
                                             withTraffic, &stream, requestUrl, info, re);
        },
        mutex, pathIndex, false);
}

int Model::DoRoute(std::string favoriteId, _Point_t start, int range, bool withTraffic,
                   pthread_mutex_t* mutex, int pathIndex, bool re) {
    retime = re;
    traffic = withTraffic;
    favoriteRouteId = favoriteId;
    return RunRouteRequest(
        [&](std::iostream& stream, DownloadInfo& info) {
            return DataFetcher::GetFavorites(favoriteId, start, range, withTraffic, &stream, info,
                                             requestUrl, false, re, -1);
        },
        mutex, pathIndex, false);
}

int Model::DoRoute(std::string sharedId, bool withTraffic, pthread_mutex_t* mutex, int pathIndex,
                   bool re) {
    retime = re;
    traffic = withTraffic;
    favoriteRouteId.clear();
    return RunRouteRequest(
        [&](std::iostream& stream, DownloadInfo& info) {
            return DataFetcher::GetSharedRoute(sharedId, &stream, info, withTraffic, re);
        },
        mutex, pathIndex, true);
}

int Model::DoReRoute(_Point_t position, pthread_mutex_t* mutex, double bearing) {
    // Without a destination there is nothing to reroute to.
    if (vecRouteServiceInfo.empty() || vecWayPoints.empty()) return 1;
    std::vector<_Point_t> vias;
    for (int i = curWayPoint; i + 1 < static_cast<int>(vecWayPoints.size()); ++i) {
        vias.push_back({vecWayPoints[i].x, vecWayPoints[i].y});
    }
    pthread_testcancel();
    std::stringstream stream;
    DownloadInfo info;
    info.logID = "no_logid";
    std::string scratchUrl;
    int code;
    if (favoriteRouteId.empty()) {
        const _RouteService_info_t& first = vecRouteServiceInfo.front();
        code = DataFetcher::GetRouteData(position, 0, _Point_t{first.endX, first.endY}, tactic, 0,
                                         vias, 0, true, traffic, &stream, scratchUrl, info, "",
                                         retime, bearing);
    } else {
        code = DataFetcher::GetFavorites(favoriteRouteId, position, 0, traffic, &stream, info,
                                         scratchUrl, true, retime, bearing);
    }
    if (code != 0) {
        Logger::NaviLog(Logger::kDownload, &info);
        return code;
    }
    pthread_testcancel();
    int result;
    {
        MutexGuard lock(mutex);
        if (DataFetcher::GetDataType() == DATA_TYPE_JSON) {
            result = ParseRouteData(stream, 0);
        } else {
            result = ParseRouteDataPB(stream, 0, info, true);
        }
        // A reply that could not be taken leaves the route, its traffic and the alternative.
        if (result == 0) {
            pthread_mutex_lock(&trafficMutex);
            trafficValid = true;
            travelled = jamStartDist = jamLength = 0;
            trafficRefresh = true;
            if (!vecRouteServiceInfo.empty()) summaryTraffic = vecRouteServiceInfo.back().traffic;
            pthread_mutex_unlock(&trafficMutex);
            clearOpt();
            promptPrefix = "叮~";
        }
    }
    Logger::NaviLog(Logger::kDownload, &info);
    return result;
}

// ---- protocol-buffer replies ----

void Model::BuildRoute(const PbRoutes& routes, std::vector<_Point_t>& points,
                       std::vector<Segment>& segs, std::vector<RouteLink>& links, bool main) {
    for (const pb::Route& route : routes) {
        const int segCount = route.segments_size();
        for (int si = 0; si < segCount; ++si) {
            const std::vector<_Point_t> decoded =
                QMDecodeCoordinates(route.segments(si).feature().points().txt());
            const int n = static_cast<int>(decoded.size());
            if (n == 0) continue;  // nothing to draw: no stretch of the route
            Segment seg;
            seg.name = route.segments(si).way().name();
            seg.level = route.segments(si).way().level();
            seg.startIdx = static_cast<int>(points.size());
            seg.endIdx = seg.startIdx + n - 1;
            segs.push_back(seg);
            const bool lastSeg = si == segCount - 1;
            points.insert(points.end(), decoded.begin(), decoded.end() - (lastSeg ? 0 : 1));
        }
        const int k = route.links_size();
        const int lastIndex = static_cast<int>(points.size()) - 1;
        int prevEnd = 0;
        for (int i = 0; i < k; ++i) {
            const pb::RouteLink& l = route.links(i);
            RouteLink link;
            link.firstPoint = i == 0 ? 0 : prevEnd;
            _Point_t startPt{}, endPt{};
            if (i < k - 1) {
                link.lastPoint = route.links(i + 1).pnt_idx();
                if (link.lastPoint >= 0 && link.lastPoint <= lastIndex)
                    endPt = points[link.lastPoint];
            } else {
                link.lastPoint = lastIndex;
                endPt = {static_cast<double>(route.last_point().x()),
                         static_cast<double>(route.last_point().y())};
            }
            if (i == 0) {
                startPt = {static_cast<double>(route.first_point().x()),
                           static_cast<double>(route.first_point().y())};
            } else if (link.firstPoint >= 0 && link.firstPoint <= lastIndex) {
                startPt = points[link.firstPoint];
            }
            prevEnd = link.lastPoint;
            link.key = KeyOf(startPt.x, startPt.y, endPt.x, endPt.y);
            link.startNodeId = l.from_node_id();
            link.endNodeId = l.to_node_id();
            link.travelTime = l.travel_time();
            link.speedLimit = l.ext5();
            if (main) {
                link.unnamed = l.unnamed();
                link.roadName = l.road_name();
                link.crossName = l.cross_name();
                link.fixedSecs = l.extra_time();
            }
            links.push_back(link);
        }
    }
}

void Model::BuildGenerators(const google::protobuf::RepeatedPtrField<pb::Guidance>& guidances,
                            std::vector<GuidanceGenerator>& out) {
    for (const pb::Guidance& g : guidances) {
        GuidanceGenerator gen;
        gen.trigerDist = g.triger_dist();
        gen.minDist = g.min_dist();  // the largest int keeps meaning "always eligible"
        for (const pb::GuidanceElement& e : g.elements()) {
            gen.elementIds.push_back(e.template_id());
            gen.text += serverTemplates[e.template_id()];
            if (e.var_type() == pb::VAR_TYPE_CONSTANT) {
                findReplace(gen.text, "*a", constants[e.constant_id()]);
            } else if (e.var_type() == pb::VAR_TYPE_TEXT) {
                findReplace(gen.text, "*a", e.text());
            }
        }
        out.push_back(std::move(gen));
    }
}

void Model::BuildNaviPoints(const PbNaviPoints& src, const std::vector<Segment>& segs,
                            std::vector<NaviPoint>& out, bool main) {
    const int n = src.size();
    for (int k = 0; k < n; ++k) {
        const pb::NaviPoint& p = src.Get(k);
        NaviPoint np;
        int s = static_cast<int>(segs.size()) - 1;
        for (size_t i = 0; i < segs.size(); ++i) {
            if (segs[i].endIdx >= p.idx()) {
                s = static_cast<int>(i);
                break;
            }
        }
        if (s >= 0) {
            np.roadName = k < n - 1 ? segs[s].name : "终点";
            np.offsetInSegment = p.idx() - segs[s].startIdx;
            np.segmentIndex = s;
        } else if (k == n - 1) {
            np.roadName = "终点";
        }
        CopyNaviPointFields(p, np);
        if (main) {
            np.picSource = p.pic_source();
            np.picType = p.has_pic_type() ? p.pic_type() : 0;
        }
        if (!p.fork_road().empty()) {
            ReadFork(p.fork_road(), np.forkCount, np.forkIndex);
        }
        BuildGenerators(p.guidances(), np.generators);
        out.push_back(std::move(np));
    }
}

void Model::SetWayPointIndices(std::vector<WayPoint>& wps, const std::vector<_Point_t>& points) {
    // Each way point is tied to its nearest shape point, searching onwards from the previous
    // one, so via points on a route that passes a place twice keep their order.
    int from = 0;
    const int n = static_cast<int>(points.size());
    for (WayPoint& w : wps) {
        if (n == 0) break;
        double best = -1;
        int bestIdx = from;
        for (int i = from; i < n; ++i) {
            const double dx = points[i].x - w.x, dy = points[i].y - w.y;
            const double d = dx * dx + dy * dy;
            if (best < 0 || d < best) {
                best = d;
                bestIdx = i;
            }
        }
        w.pointIdx = bestIdx;
        from = bestIdx;
    }
}

int Model::ProcessRoute(const PbRoutes& routes) {
    BuildRoute(routes, routePoints, segments, routeLinks, true);
    for (size_t i = 0; i < routeLinks.size(); ++i) {
        routeLinkIndex.emplace(routeLinks[i].key, static_cast<int>(i));
    }
    return 0;
}

int Model::ProcessNaviPoints(const PbNaviPoints& points) {
    BuildNaviPoints(points, segments, naviPoints, true);
    return 0;
}

int Model::ParseRouteDataPB(std::iostream& stream, int pathIndex, DownloadInfo& info,
                            bool reroute) {
    // The fetcher hands over a string stream: its bytes are read in place rather than copied.
    std::string copied;
    std::string_view bytes;
    if (auto* text = dynamic_cast<std::stringstream*>(&stream)) {
        bytes = text->view();
    } else {
        copied = ReadAllBytes(stream);
        bytes = copied;
    }
    if (bytes.empty()) return kNaviBadReply;
    replySize = static_cast<int>(bytes.size());
    // The digest goes only to the transfer log, and a long reply costs half as much to digest
    // as to parse.
    replyMd5 = Logger::DownloadsLogged() ? Md5Hex(bytes) : std::string();
    info.md5 = replyMd5;

    // A 30 km reply is thousands of small messages: an arena frees them in one go.
    google::protobuf::Arena arena;
    pb::PathResult& reply = *google::protobuf::Arena::CreateMessage<pb::PathResult>(&arena);
    if (!ParseReply(reply, bytes.data(), bytes.size())) return kNaviBadReply;
    if (reply.status() != 1) return reply.status();
    // An alternative the reply does not have cannot become the route.
    if (pathIndex < 0 || pathIndex >= reply.paths_size()) return kNaviBadReply;
    const pb::Path& path = reply.paths(pathIndex);

    // Built aside first: a reply whose route cannot be walked changes nothing.
    std::vector<_Point_t> points;
    std::vector<Segment> segs;
    std::vector<RouteLink> links;
    BuildRoute(path.routes(), points, segs, links, true);
    std::vector<Camera> cams;
    TakeCameras(path, cams);
    for (const pb::NaviPoint& p : path.navi_points()) {
        if (p.idx() < 0 || p.idx() >= static_cast<int>(points.size())) return kNaviBadReply;
    }
    if (!RouteIsSound(points, links, {}, cams)) return kNaviBadReply;

    Clear();
    routeChanged = true;
    picVersion = reply.has_pic_version() ? reply.pic_version() : "-1";
    info.logID = reply.has_log_id() ? reply.log_id() : "NO_LOGID";
    logId = reply.log_id();
    if (reroute) {
        if (vecRouteServiceInfo.size() > 1) vecRouteServiceInfo.resize(1);
    } else {
        vecRouteServiceInfo.clear();
        roadEntered = false;
    }
    ProcessRouteDataForApp(reply);
    if (!vecRouteServiceInfo.empty()) {
        vecRouteServiceInfo.back().requestTime = static_cast<int>(info.starttime);
    }
    serverGuidance = true;
    if (reply.has_guidance_template()) ReplaceTemplates(reply.guidance_template());

    tactic = path.tactic();
    extraLink = path.has_start_link();
    if (extraLink) {
        const pb::ToplogyLink& sl = path.start_link();
        switch (sl.direction()) {
            case 3:
                extraNaviLink.iDir = 1;
                break;
            case 2:
                extraNaviLink.iDir = 0;
                break;
            case 1:
                extraNaviLink.iDir = 2;
                break;
            default:
                break;
        }
        extraNaviLink.cAttr = static_cast<unsigned char>(sl.road_class());
        extraNaviLink.bTopo = false;
        const std::vector<_Point_t> shape = QMDecodeCoordinatesOfRoadNetwork(sl.shape());
        delete[] extraNaviLink.pPoints;
        extraNaviLink.pPoints = nullptr;
        extraNaviLink.iPntNum = static_cast<int>(shape.size());
        if (!shape.empty()) {
            extraNaviLink.pPoints = new _Point_t[shape.size()];
            std::copy(shape.begin(), shape.end(), extraNaviLink.pPoints);
        }
        extraLinkFirstNodeId = sl.from_node_id();
        extraLinkLastNodeId = sl.to_node_id();
    }
    TakeWayPoints(path, vecWayPoints);
    cameras = std::move(cams);
    routePoints = std::move(points);
    segments = std::move(segs);
    routeLinks = std::move(links);
    for (size_t i = 0; i < routeLinks.size(); ++i) {
        routeLinkIndex.emplace(routeLinks[i].key, static_cast<int>(i));
    }
    SetWayPointIndices(vecWayPoints, routePoints);
    if (!path.routes().empty()) {
        const pb::Route& first = path.routes(0);
        const pb::Route& last = path.routes(path.routes_size() - 1);
        startPoint = {first.first_point().x(), first.first_point().y()};
        endPoint = {last.last_point().x(), last.last_point().y()};
        lastLinkKey = routeLinks.back().key;
        if (extraLink && first.links_size() > 0 && extraNaviLink.iPntNum >= 2) {
            const _Point_t& a = extraNaviLink.pPoints[0];
            const _Point_t& b = extraNaviLink.pPoints[extraNaviLink.iPntNum - 1];
            if (!first.links(0).forward()) {
                startLinkReversed = 1;
                startLinkKey = KeyOf(b.x, b.y, a.x, a.y);
            } else {
                startLinkReversed = 0;
                startLinkKey = KeyOf(a.x, a.y, b.x, b.y);
            }
        }
    }
    ProcessNaviPoints(path.navi_points());
    netLinkCursor = 0;
    netQueuedLength = 0;
    etaLogPending = true;

    if (routeInfoCallback != nullptr) routeInfoCallback(callbackContext, &reply);
    checkStartDirection = true;
    return 0;
}

int Model::processOptRouteData(const pb::PathResult& reply) {
    processOptRouteDataForApp(reply);
    serverGuidance = true;
    if (reply.paths_size() == 0) return 0;
    const pb::Path& path = reply.paths(0);
    TakeWayPoints(path, optWayPoints);
    TakeCameras(path, optCameras);
    BuildRoute(path.routes(), optPoints, optSegments, optRouteLinks, false);
    SetWayPointIndices(optWayPoints, optPoints);
    BuildNaviPoints(path.navi_points(), optSegments, optNaviPoints, false);
    return 0;
}

// ---- JSON replies ----

namespace {

// An array, or a single object taken as a one-element list.
std::vector<Json::Value> Items(const Json::Value& v) {
    std::vector<Json::Value> out;
    if (v.isArray()) {
        for (const Json::Value& e : v) out.push_back(e);
    } else if (v.isObject()) {
        out.push_back(v);
    }
    return out;
}

int IntOf(const Json::Value& v, const char* key, int def) {
    return JsonIntegerOf<int>(JsonMember(v, key)).value_or(def);
}

std::string TextOf(const Json::Value& v, const char* key) {
    const Json::Value& x = JsonMember(v, key);
    return x.isString() ? x.asString() : std::string();
}

}  // namespace

int Model::ParseNaviPoints(const Json::Value& alternative, std::vector<NaviPoint>& out,
                           const std::vector<_Point_t>& points, size_t wayPoints) {
    const Json::Value& list =
        JsonMember(JsonMember(JsonMember(alternative, "response"), "NaviPoints"), "NaviPoint");
    if (list.isNull()) return 1;
    if (out.empty()) out.push_back(NaviPoint{});
    for (const Json::Value& e : list) {
        NaviPoint p;
        p.idx = IntOf(e, "idx", -1);
        p.roadLevel = IntOf(e, "roadLevel", -1);
        p.type = IntOf(e, "type", -1);
        p.turnTo = IntOf(e, "turnTo", -1);
        p.gotoRoadType = IntOf(e, "gotoRoadType", -1);
        p.distanceToTail = IntOf(e, "distanceToTail", -1);
        p.distanceToNext = IntOf(e, "distanceToNext", -1);
        p.name = TextOf(e, "name");
        p.direction = TextOf(e, "direction");
        p.gotoRoad = TextOf(e, "gotoRoad");
        p.garmin = TextOf(e, "garmin");
        const std::string fork = TextOf(e, "forkRoad");
        if (!fork.empty()) ReadFork(fork, p.forkCount, p.forkIndex);
        out.push_back(std::move(p));
    }
    if (wayPoints > 0) {
        out.back().distanceToNext = out.back().distanceToTail;
        NaviPoint end;
        end.idx = static_cast<int>(points.size()) - 1;
        out.push_back(std::move(end));
    }
    if (wayPoints >= 2 && out.size() >= 2) {
        out.front().distanceToNext = static_cast<int>(NaviUtil::Length(points, 0, out[1].idx));
    }
    return 0;
}

int Model::ParseRouteData(std::iostream& stream, int pathIndex) {
    const std::string text = ReadAllBytes(stream);
    Json::Value root;
    Json::Reader reader(Json::Features::all());
    // The reader throws, rather than failing, when nesting passes its stack limit.
    try {
        if (!reader.parse(text, root) || !root.isObject()) return kNaviBadReply;
    } catch (const std::exception&) {
        return kNaviBadReply;
    }
    if (const Json::Value& status = JsonMember(root, "status");
        status.isString() && status.asString() == "EXCEPTION") {
        return kNaviBadReply;
    }
    const Json::Value& results = JsonMember(root, "routeResult");
    if (!results.isArray() || pathIndex < 0 || pathIndex >= static_cast<int>(results.size())) {
        return kNaviBadReply;
    }
    const Json::Value& alt = results[pathIndex];
    const Json::Value& response = JsonMember(alt, "response");

    // Built aside, then taken in place of the current route as a whole.
    std::vector<Camera> cams;
    for (const Json::Value& c : Items(JsonMember(JsonMember(response, "Cameras"), "Camera"))) {
        cams.push_back({IntOf(c, "idx", 0), IntOf(c, "speed", 0), 0, 0});
    }
    std::vector<WayPoint> wps;
    for (const Json::Value& w : Items(JsonMember(JsonMember(response, "Waypoints"), "Waypoint"))) {
        WayPoint wp;
        wp.x = IntOf(w, "x", 0);
        wp.y = IntOf(w, "y", 0);
        wps.push_back(wp);
    }
    std::vector<_Point_t> points;
    std::vector<RouteLink> links;
    const Json::Value& legs = JsonMember(JsonMember(response, "Routes"), "Route");
    if (!legs.isArray()) return kNaviBadReply;
    for (const Json::Value& leg : legs) {
        const int legStart = static_cast<int>(points.size());
        for (const Json::Value& seg : Items(JsonMember(JsonMember(leg, "Segments"), "Segment"))) {
            const std::vector<_Point_t> decoded = QMDecodeCoordinates(
                TextOf(JsonMember(JsonMember(seg, "Feature"), "Points"), "txt"));
            points.insert(points.end(), decoded.begin(), decoded.end());
        }
        const std::vector<Json::Value> legLinks =
            Items(JsonMember(JsonMember(leg, "Links"), "Link"));
        if (legLinks.empty()) return kNaviBadReply;
        const int legLast = static_cast<int>(points.size()) - 1;
        int b = legStart;
        for (size_t k = 0; k < legLinks.size(); ++k) {
            // The leg's last link runs to the leg's last point.
            const int e = k + 1 < legLinks.size() ? legStart + IntOf(legLinks[k + 1], "pnt_idx", -1)
                                                  : legLast;
            RouteLink link;
            link.startNodeId = IntOf(legLinks[k], "fromNodeID", -1);
            link.endNodeId = IntOf(legLinks[k], "toNodeID", -1);
            link.travelTime = IntOf(legLinks[k], "travelTime", -1);
            link.firstPoint = b;
            link.lastPoint = e;
            if (b >= 0 && e >= 0 && b <= legLast && e <= legLast) {
                link.key = KeyOf(points[b].x, points[b].y, points[e].x, points[e].y);
            }
            links.push_back(link);
            b = e;
        }
    }
    if (!RouteIsSound(points, links, {}, cams)) return kNaviBadReply;
    std::vector<NaviPoint> navi;
    ParseNaviPoints(alt, navi, points, wps.size());
    for (const NaviPoint& p : navi) {
        if (p.idx < 0 || p.idx >= static_cast<int>(points.size())) return kNaviBadReply;
    }

    Clear();
    routeChanged = true;
    cameras = std::move(cams);
    vecWayPoints = std::move(wps);
    routePoints = std::move(points);
    routeLinks = std::move(links);
    for (size_t i = 0; i < routeLinks.size(); ++i) {
        routeLinkIndex.emplace(routeLinks[i].key, static_cast<int>(i));
    }
    SetWayPointIndices(vecWayPoints, routePoints);
    naviPoints = std::move(navi);
    std::vector<_Point_t> positions;
    for (const WayPoint& w : vecWayPoints) positions.push_back({w.x, w.y});
    NaviPointProcessor processor(naviPoints, positions);
    processor.ProcessNaviPoints();
    netLinkCursor = 0;
    netQueuedLength = 0;
    etaLogPending = true;
    return 0;
}

}  // namespace norvi::map::naviengine
