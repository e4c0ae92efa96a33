#include "tools/citynet/CityRouteService.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "naviengine/src/guidance/CoordSysConvertor.h"
#include "platform/ns/Clock.h"
#include "tools/citynet/CityJunctionPictures.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/routewriter/RouteFixtures.h"
#include "tools/routewriter/TripTracks.h"
#include "tools/samplecity/SampleCity.h"

namespace tools {

namespace {

namespace pb = com::norvi::proto;
namespace rf = routefixtures;

constexpr double kShapeStep = rf::kShapeStepMetres;
// Template ids of the set this service sends: 1 to 4 are the shared ones ("前方*d", "*a",
// "进入*a", "到达目的地"), 5 sets off, 100 and 101 announce cameras.
constexpr int kSetOffTemplate = 5;
constexpr int kTextTemplate = 2;  // "*a": the text as given
// A jam-avoiding offer: only for a way that saves this much, announced this far before the
// point where it leaves the route.
constexpr int kLeastSavedSeconds = 60;
constexpr int kForkPromptMetres = 300;
constexpr const char* kFasterRouteText = "前方道路拥堵，已为您选择更快的路线";
constexpr double kStraightDegrees = 30, kBearDegrees = 60, kUTurnDegrees = 150;
constexpr double kTollYuanPerKm = 0.5, kTollMinimumYuan = 5;

// The toll stations at the ramps of the expressway's paid stretch (city metres east), west to
// east.
struct TollStation {
    double x;
    const char* name;
};
constexpr TollStation kTollStations[] = {
    {2300, "迎宾西收费站"}, {3900, "迎宾中收费站"}, {5300, "迎宾东收费站"}};
// A ramp meets the expressway at its station's x; a run that starts or ends this close to it
// came on or went off there.
constexpr double kAtStationMetres = 60;

// What a run along the paid stretch is charged, as a closed toll road charges: from the last
// station the car passed where it came on (the ramp it took, or the one behind it when it came
// on between ramps) to the first one at or past where it left, the distance between the two.
// Both stations always differ: a run never pays for nothing.
struct TollCharge {
    const TollStation* from;
    const TollStation* to;
    double metres;
};
TollCharge tollCharge(double onMapX, double offMapX) {
    // Positions along the way the car goes: east, or west read backwards.
    const double sense = offMapX >= onMapX ? 1 : -1;
    const double on = sense * (onMapX - SampleCity::kOriginX);
    const double off = sense * (offMapX - SampleCity::kOriginX);
    std::vector<const TollStation*> met;
    for (const TollStation& s : kTollStations) met.push_back(&s);
    if (sense < 0) std::reverse(met.begin(), met.end());
    size_t from = 0, to = met.size() - 1;
    for (size_t i = 0; i < met.size(); ++i)
        if (sense * met[i]->x <= on + kAtStationMetres) from = i;
    for (size_t i = met.size(); i-- > 0;)
        if (sense * met[i]->x >= off - kAtStationMetres) to = i;
    if (to <= from) {
        if (from + 1 < met.size())
            to = from + 1;
        else
            from = to - 1;
    }
    return {met[from], met[to], std::fabs(met[to]->x - met[from]->x)};
}

// The city's own turn kinds (they also name the junction pictures), with their spoken constant.
enum Turn { kStraight = 1, kLeft = 2, kRight = 3, kBearLeft = 4, kBearRight = 5, kUTurn = 6 };
// A turn as the reply's "turn_to" says it: positive to the left, negative to the right, 1 slight,
// 2 a turn, 4 a U-turn (drivers keep right, so they turn back to the left).
int wireTurn(int turn) {
    switch (turn) {
        case kLeft:
            return 2;
        case kRight:
            return -2;
        case kBearLeft:
            return 1;
        case kBearRight:
            return -1;
        case kUTurn:
            return 4;
        default:
            return 0;
    }
}
// Kinds of navi point in the reply.
constexpr int kPointJunction = 0, kPointFork = 1, kPointDestination = 7;
const char* turnText(int turn) {
    switch (turn) {
        case kLeft:
            return "左转";
        case kRight:
            return "右转";
        case kBearLeft:
            return "向左前方行驶";
        case kBearRight:
            return "向右前方行驶";
        case kUTurn:
            return "掉头";
        default:
            return "直行";
    }
}
// Constant ids in the template set: 1 左转 and 2 右转 as the shared set has them.
int turnConstant(int turn) {
    switch (turn) {
        case kLeft:
            return 1;
        case kRight:
            return 2;
        case kBearLeft:
            return 3;
        case kBearRight:
            return 4;
        case kUTurn:
            return 5;
        default:
            return 6;
    }
}

int turnOf(double angle) {
    const double a = std::abs(angle);
    if (a < kStraightDegrees) return kStraight;
    if (a > kUTurnDegrees) return kUTurn;
    if (a < kBearDegrees) return angle > 0 ? kBearLeft : kBearRight;
    return angle > 0 ? kLeft : kRight;
}

// The heading of an edge leaving its first node, and of one arriving at its last.
double leaving(const NetEdge& e) {
    return NetHeading(e.shape[0], e.shape[1]);
}
double arriving(const NetEdge& e) {
    return NetHeading(e.shape[e.shape.size() - 2], e.shape.back());
}

// The branches and the one taken (counted from the left, 1 the leftmost) where edge `in` meets
// edge `out` at a split of the road; none at a crossing, or where a way goes straight on.
std::optional<std::pair<int, int>> forkAt(const CityNet& net, int in, int out) {
    const NetEdge& a = net.edges()[size_t(in)];
    const double heading = arriving(a);
    std::vector<double> angles;  // of every way on, positive to the left
    double taken = 0;
    for (int e : net.outgoing(a.to)) {
        if (e == a.reverse) continue;
        const double angle = NetTurnAngle(heading, leaving(net.edges()[size_t(e)]));
        if (std::abs(angle) < kStraightDegrees || std::abs(angle) >= kBearDegrees)
            return std::nullopt;
        angles.push_back(angle);
        if (e == out) taken = angle;
    }
    if (angles.size() < 2) return std::nullopt;
    const int leftOfTaken =
        int(std::count_if(angles.begin(), angles.end(), [&](double x) { return x > taken; }));
    return std::pair{int(angles.size()), leftOfTaken + 1};
}

rf::Coord coord(NetPoint p) {
    return {int32_t(std::lround(p.first)), int32_t(std::lround(p.second))};
}

void setLL(pb::LonLat* ll, NetPoint p) {
    const rf::Coord c = coord(p);
    ll->set_x(c.first);
    ll->set_y(c.second);
}

// A route's shape as its reply draws it: a point every 15 m, keeping each piece's ends; pieces
// shorter than a metre fold into their neighbours.
struct RouteShape {
    std::vector<rf::Coord> shape;
    std::vector<double> along;  // ground metres from the start
    std::vector<int> pieceStart, pieceEnd;
    std::vector<size_t> kept;  // the pieces drawn, by their index in the route
    double total = 0;
};

RouteShape shapeOf(const CityNet& net, const NetRoute& route) {
    namespace ne = norvi::map::naviengine;
    RouteShape r;
    for (size_t k = 0; k < route.pieces.size(); ++k)
        if (route.pieces[k].metres >= 1 || route.pieces.size() == 1) r.kept.push_back(k);
    for (size_t k : r.kept) {
        const RoutePiece& piece = route.pieces[k];
        const auto pts =
            EdgeShapePart(net.edges()[size_t(piece.edge)], piece.fromOffset, piece.toOffset);
        if (r.shape.empty()) {
            r.shape.push_back(coord(pts.front()));
            r.along.push_back(0);
        }
        r.pieceStart.push_back(int(r.shape.size()) - 1);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const double len =
                std::hypot(pts[i + 1].first - pts[i].first, pts[i + 1].second - pts[i].second);
            const int n = std::max(1, int(std::round(len / kShapeStep)));
            for (int j = 1; j <= n; ++j) {
                const double t = double(j) / n;
                const rf::Coord c =
                    coord({pts[i].first + (pts[i + 1].first - pts[i].first) * t,
                           pts[i].second + (pts[i + 1].second - pts[i].second) * t});
                if (c == r.shape.back()) continue;
                r.total += ne::CoordSysConvertor::distanceMer(
                    r.shape.back().first, r.shape.back().second, c.first, c.second);
                r.shape.push_back(c);
                r.along.push_back(r.total);
            }
        }
        r.pieceEnd.push_back(int(r.shape.size()) - 1);
    }
    if (r.shape.size() < 2) {
        r.shape.push_back(r.shape.back());
        r.along.push_back(r.total);
        r.pieceEnd.back() = 1;
    }
    return r;
}

void addPrompt(pb::NaviPoint* np, int triger, int minDist, int templateId, pb::VarType type,
               const std::string& text, int constantId, bool withDistance = true) {
    pb::Guidance* g = np->add_guidances();
    g->set_triger_dist(triger);
    g->set_min_dist(minDist);
    if (withDistance) g->add_elements()->set_template_id(1);
    pb::GuidanceElement* e = g->add_elements();
    e->set_template_id(templateId);
    e->set_var_type(type);
    if (type == pb::VAR_TYPE_TEXT) e->set_text(text);
    if (type == pb::VAR_TYPE_CONSTANT) e->set_constant_id(constantId);
}

pb::GuidanceTemplate templateSet() {
    pb::GuidanceTemplate t = rf::MakeGuidanceTemplate();
    const std::pair<int, const char*> more[] = {
        {kSetOffTemplate, "出发，沿*a行驶"}, {100, "前方*d有*c,限速*s公里"}, {101, "前方*d有*c"}};
    for (const auto& [id, text] : more) {
        pb::Template* x = t.add_templates();
        x->set_id(id);
        x->set_text(text);
    }
    for (int turn : {kBearLeft, kBearRight, kUTurn, kStraight}) {
        pb::VariableConstant* c = t.add_constants();
        c->set_id(turnConstant(turn));
        c->set_text(turnText(turn));
    }
    return t;
}

int roadLevel(RoadKind kind) {
    switch (kind) {
        case RoadKind::kExpressway:
        case RoadKind::kRamp:
            return 0;
        case RoadKind::kRing:
        case RoadKind::kMain:
            return 1;
        default:
            return 2;
    }
}

// The query of a target, decoded.
std::map<std::string, std::string> queryOf(const std::string& target, std::string& path) {
    std::map<std::string, std::string> q;
    const size_t mark = target.find('?');
    path = target.substr(0, mark);
    if (mark == std::string::npos) return q;
    const std::string query = target.substr(mark + 1);
    for (size_t start = 0; start <= query.size();) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1), plain;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '%' && i + 2 < value.size() && std::isxdigit(value[i + 1]) &&
                std::isxdigit(value[i + 2])) {
                plain += char(std::strtol(value.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                plain += value[i];
            }
        }
        q[pair.substr(0, eq)] = plain;
        start = end + 1;
    }
    return q;
}

// Comma-separated finite numbers; nullopt when any is not one.
std::optional<std::vector<double>> numbers(const std::string& text) {
    std::vector<double> out;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        char* stop = nullptr;
        const double v = std::strtod(part.c_str(), &stop);
        if (part.empty() || *stop != '\0' || !std::isfinite(v)) return std::nullopt;
        out.push_back(v);
        start = end + 1;
    }
    return out;
}

std::string statusReply(int status, const std::string& error) {
    pb::PathResult r;
    r.set_status(status);
    r.set_error(error);
    return r.SerializeAsString();
}

std::vector<std::string> splitIds(const std::string& text) {
    std::vector<std::string> out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

std::vector<int> CityRouteService::linksAround(const std::vector<int>& nodes, double reach) const {
    // Every piece of street within `reach` metres of the nodes, by the network's ways out and
    // in, once each (a two-way piece by its lower edge).
    std::map<int, double> seen;
    std::vector<std::pair<double, int>> open;
    for (int n : nodes) open.push_back({0, n}), seen[n] = 0;
    std::set<int> pieces;
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), std::greater<>());
        const auto [d, n] = open.back();
        open.pop_back();
        if (d > seen[n]) continue;
        for (int e : net_.outgoing(n)) {
            const NetEdge& edge = net_.edges()[size_t(e)];
            pieces.insert(edge.reverse >= 0 ? std::min(e, edge.reverse) : e);
            const double next = d + edge.metres;
            if (next > reach) continue;
            const auto it = seen.find(edge.to);
            if (it != seen.end() && it->second <= next) continue;
            seen[edge.to] = next;
            open.push_back({next, edge.to});
            std::push_heap(open.begin(), open.end(), std::greater<>());
        }
    }
    // One-way pieces arriving at the nodes.
    for (size_t e = 0; e < net_.edges().size(); ++e) {
        const NetEdge& edge = net_.edges()[e];
        if (edge.reverse < 0 && seen.count(edge.to)) pieces.insert(int(e));
    }
    return {pieces.begin(), pieces.end()};
}

pb::ToplogyLink CityRouteService::topologyLink(int e) const {
    const NetEdge& edge = net_.edges()[size_t(e)];
    pb::ToplogyLink l;
    l.set_from_node_id(edge.from);
    l.set_to_node_id(edge.to);
    // Both ways, or only from its first node to its last.
    l.set_direction(edge.reverse >= 0 ? pb::LINK_DIR_1 : pb::LINK_DIR_2);
    std::vector<rf::Coord> pts;
    for (const NetPoint& p : edge.shape)
        if (pts.empty() || coord(p) != pts.back()) pts.push_back(coord(p));
    l.set_shape(rf::EncodeCoordinates(pts, true));
    l.add_type(pb::LINK_TYPE_1);
    l.set_link_class(pb::LINK_CLASS_1);
    l.set_road_class(roadLevel(net_.wayOf(e).kind));
    return l;
}

namespace {

// The process's clock, not the wall's: on a manual clock the city's traffic, and so every route
// time, is the same whatever the hour a journey runs at.
long processNow() {
    return long(ns::Clock::now());
}

// The end of the year 9999: no request names a moment later than that.
constexpr int64_t kLatestMs = 253402300799999;

// A moment a request names: a whole positive number no later than `latest`, else none (the
// request then means now).
std::optional<int64_t> momentOf(const std::string& text, int64_t latest) {
    int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || stop != end || v <= 0 || v > latest) return std::nullopt;
    return v;
}

}  // namespace

double CitySecondsOfDay(long epoch) {
    const long local = epoch + CityRouteService::kCityUtcOffsetSeconds;
    return double(((local % 86400) + 86400) % 86400);
}

double CitySecondsOfDayAtMs(int64_t ms) {
    // Whole seconds, rounded down also before 1970.
    return CitySecondsOfDay(long(ms / 1000 - (ms % 1000 < 0 ? 1 : 0)));
}

CityTollCharge CityTollChargeFor(double onMapX, double offMapX) {
    const TollCharge c = tollCharge(onMapX, offMapX);
    return {c.from->name, c.to->name, c.metres};
}

CityRouteService::CityRouteService(const CityNet& net, const CityPlaces& places)
    : net_(net), places_(places) {}

void CityRouteService::attach(rf::FakeRouteService& service) {
    const auto make = [this](const std::string& target) { return answer(target); };
    picturesUrl_ = service.baseUrl() + "junction/";
    for (const char* prefix :
         {"route/", "favorites/", "routerestore/", "traffic/", "link/", "mapmatch/"})
        service.setReplyMaker(prefix, make);
    service.setReplyMaker("junction/", [](const std::string& target) {
        const size_t slash = target.find_last_of('/');
        return CityJunctionPicture(slash == std::string::npos ? target : target.substr(slash + 1));
    });
}

void CityRouteService::setOnPlanned(PlannedHook hook) {
    std::lock_guard lock(hookMutex_);
    onPlanned_ = std::move(hook);
}

std::vector<std::string> CityRouteService::routeIds() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [id, p] : planned_) out.push_back(id);
    return out;
}

std::string CityRouteService::answer(const std::string& target) {
    std::string path;
    const auto q = queryOf(target, path);
    const size_t root = path.find("/naviservice/");
    if (root != std::string::npos) path = path.substr(root + 13);
    const auto param = [&](const char* key) {
        const auto it = q.find(key);
        return it == q.end() ? std::string() : it->second;
    };
    if (path.rfind("route/", 0) == 0) return planAnswer(q, path);
    if (path.rfind("favorites/navi/", 0) == 0) return storedAnswer(param("routeid"), q, true);
    if (path.rfind("routerestore/", 0) == 0) return storedAnswer(param("sharedid"), q, false);
    if (path.rfind("favorites/", 0) == 0) {
        pb::StatusResponse r;
        r.set_status(find(param("routeid")) ? 1 : pb::STATUS_ROUTE_NOT_MATCHED);
        return r.SerializeAsString();
    }
    if (path.rfind("link/topology/", 0) == 0 || path.rfind("mapmatch/", 0) == 0) {
        const double reach = std::clamp(std::atof(param("distance").c_str()), 0.0, 2000.0);
        std::vector<int> nodes;
        pb::MatchedLinks m;
        m.set_log_id("LOG-CITY-LINKS");
        if (path.rfind("mapmatch/", 0) == 0) {
            // Matched where the last of the points lies.
            const auto n = numbers(param("points"));
            const auto snapped = n && n->size() >= 2
                                     ? net_.snap({(*n)[n->size() - 2], (*n)[n->size() - 1]})
                                     : std::nullopt;
            if (!snapped) {
                m.set_status(pb::STATUS_ROUTE_NOT_MATCHED);
                return m.SerializeAsString();
            }
            const NetEdge& e = net_.edges()[size_t(snapped->edge)];
            nodes = {e.from, e.to};
            setLL(m.mutable_matched_point(), snapped->point);
            *m.mutable_matched_link() = topologyLink(snapped->edge);
        } else {
            for (const std::string& id : splitIds(param("nodeid"))) {
                const int node = std::atoi(id.c_str());
                if (node >= 0 && node < int(net_.nodes().size())) nodes.push_back(node);
            }
        }
        for (int e : linksAround(nodes, reach)) *m.add_links() = topologyLink(e);
        m.set_status(1);
        return m.SerializeAsString();
    }
    if (path.rfind("traffic/", 0) == 0) {
        const std::vector<std::string> ids = splitIds(param("routeids"));
        // The traffic and any way around it are of the moment the request names: `ts` is the
        // time stamp of the traffic the client holds (milliseconds since 1970), so each refresh
        // of a drive answers the hour its first answer was of.
        const int64_t atMs =
            momentOf(param("ts"), kLatestMs).value_or(int64_t(processNow()) * 1000);
        pb::TrafficResult t = traffic(ids, atMs);
        // A jam-avoiding request says where the car is and that it may leave its route.
        if (param("deviation") == "true" && !ids.empty() && t.status() == 1)
            offerAround(ids.front(), param("start"), atMs, t);
        return t.SerializeAsString();
    }
    return statusReply(pb::STATUS_CODE_400, "unknown request");
}

std::string CityRouteService::planAnswer(const std::map<std::string, std::string>& q,
                                         const std::string& path) {
    if (path.find("/json") != std::string::npos || path == "route/json")
        return R"({"status":"EXCEPTION","error":"this service answers protocol buffers"})";
    const auto param = [&](const char* key) {
        const auto it = q.find(key);
        return it == q.end() ? std::string() : it->second;
    };
    // start=xyr:x,y,range | gps:x,y,range,bearing | uid:ID; end=latlon:x,y | uid:ID
    std::optional<double> bearing;
    const auto end = [&](const std::string& value, bool start) -> std::optional<NetPoint> {
        const size_t colon = value.find(':');
        if (colon == std::string::npos) return std::nullopt;
        const std::string kind = value.substr(0, colon), rest = value.substr(colon + 1);
        if (kind == "uid") {
            const CityPlace* p = places_.byUid(rest);
            if (p == nullptr) return std::nullopt;
            return p->at;
        }
        const auto n = numbers(rest.substr(0, rest.find(",linkid=")));
        if (!n || n->size() < 2) return std::nullopt;
        if (start && kind == "gps" && n->size() >= 4) bearing = (*n)[3];
        return NetPoint{(*n)[0], (*n)[1]};
    };
    const std::string startText = param("start"), endText = param("end");
    if (startText.empty() || endText.empty()) return statusReply(pb::STATUS_CODE_400, "no ends");
    const auto from = end(startText, true);
    if (!from || !net_.snap(*from)) return statusReply(pb::STATUS_START_NOT_FOUND, "start");
    const auto to = end(endText, false);
    if (!to || !net_.snap(*to)) return statusReply(pb::STATUS_END_NOT_FOUND, "destination");
    const int tactic = std::atoi(param("tactic").c_str());
    const long now = long(momentOf(param("time"), kLatestMs / 1000).value_or(processNow()));
    const double seconds = CitySecondsOfDay(now);
    const bool reroute = param("deviation") == "true";
    // A reroute needs one way on; a new route offers the alternatives.
    Planned planned{
        *from, *to, tactic,
        net_.routes(*from, *to, tactic, reroute ? 1 : CityNet::kMaxAlternatives, seconds, bearing)};
    if (planned.routes.empty()) return statusReply(pb::STATUS_NO_ROUTE, "no route");
    const std::string id = remember(planned);
    {
        std::lock_guard lock(hookMutex_);
        if (onPlanned_) onPlanned_(planned.routes.front(), seconds);
    }
    return reply(planned.routes, id, int64_t(now) * 1000, !reroute).SerializeAsString();
}

std::string CityRouteService::storedAnswer(const std::string& id,
                                           const std::map<std::string, std::string>& q,
                                           bool favourite) {
    const auto stored = find(id);
    if (!stored) return statusReply(pb::STATUS_ROUTE_NOT_MATCHED, "unknown route id");
    Planned planned = *stored;
    std::optional<double> bearing;
    bool fromCar = false;
    if (favourite) {
        // From the car when the request says where it is.
        const auto it = q.find("start");
        if (it != q.end()) {
            const size_t colon = it->second.find(':');
            const auto n = numbers(it->second.substr(colon + 1));
            if (colon == std::string::npos || !n || n->size() < 2)
                return statusReply(pb::STATUS_START_NOT_FOUND, "start");
            planned.from = {(*n)[0], (*n)[1]};
            if (it->second.rfind("gps:", 0) == 0 && n->size() >= 4) bearing = (*n)[3];
            fromCar = true;
        }
    }
    const long now = processNow();
    const double seconds = CitySecondsOfDay(now);
    // Planned again only from where the car now is: an alternative asked for by its own id is
    // that alternative, which planning again would replace with the best route.
    if (fromCar)
        planned.routes = net_.routes(planned.from, planned.to, planned.tactic,
                                     CityNet::kMaxAlternatives, seconds, bearing);
    if (planned.routes.empty()) return statusReply(pb::STATUS_NO_ROUTE, "no route");
    return reply(planned.routes, id, int64_t(now) * 1000, true).SerializeAsString();
}

void CityRouteService::offerAround(const std::string& id, const std::string& start, int64_t atMs,
                                   pb::TrafficResult& t) {
    const double secondsOfDay = CitySecondsOfDayAtMs(atMs);
    const auto planned = find(id);
    if (!planned || planned->routes.empty() || start.rfind("latlon:", 0) != 0) return;
    const NetRoute& now = planned->routes.front();
    const std::string at = start.substr(7);
    const auto n = numbers(at.substr(0, at.find(",linkid=")));
    if (!n || n->size() < 2) return;
    const NetPoint car{(*n)[0], (*n)[1]};
    const auto snapped = net_.snap(car);
    if (!snapped) return;
    // The piece of the route the car is on, and the time the rest of the route takes now.
    size_t k = 0;
    while (k < now.pieces.size() && !(now.pieces[k].edge == snapped->edge &&
                                      snapped->offset + 1 >= now.pieces[k].fromOffset &&
                                      snapped->offset <= now.pieces[k].toOffset + 1))
        ++k;
    if (k == now.pieces.size()) return;
    const NetEdge& edge = net_.edges()[size_t(snapped->edge)];
    double rest = net_.seconds(
        snapped->edge, std::max(0.0, now.pieces[k].toOffset - snapped->offset), secondsOfDay);
    for (size_t j = k + 1; j < now.pieces.size(); ++j)
        rest += net_.seconds(now.pieces[j].edge, now.pieces[j].metres, secondsOfDay);
    // On its way along the street: no way that turns back first.
    const auto ahead =
        EdgeShapePart(edge, snapped->offset, std::min(edge.metres, snapped->offset + 5));
    std::optional<double> bearing;
    if (ahead.size() >= 2) bearing = 90 - NetHeading(ahead.front(), ahead.back());
    const auto better = net_.routes(car, planned->to, planned->tactic, 1, secondsOfDay, bearing);
    if (better.empty()) return;
    const NetRoute& alt = better.front();
    const int saved = int(std::lround(rest - alt.seconds));
    if (saved < kLeastSavedSeconds) return;
    // It leaves the route where the two part: the end of the last piece they share.
    size_t shared = 0;
    while (k + shared < now.pieces.size() && shared < alt.pieces.size() &&
           alt.pieces[shared].edge == now.pieces[k + shared].edge)
        ++shared;
    if (shared == 0 || k + shared >= now.pieces.size()) return;
    const RouteShape drawn = shapeOf(net_, now);
    int forkIdx = -1;
    for (size_t i = 0; i < drawn.kept.size() && drawn.kept[i] < k + shared; ++i)
        forkIdx = drawn.pieceEnd[i];
    if (forkIdx < 0) return;
    const NetEdge& before = net_.edges()[size_t(now.pieces[k + shared - 1].edge)];
    const NetEdge& after = net_.edges()[size_t(alt.pieces[shared].edge)];
    const int turn = turnOf(NetTurnAngle(arriving(before), leaving(after)));

    const std::string altId = remember(Planned{car, planned->to, planned->tactic, {alt}});
    t.set_time_saved(saved);
    pb::NaviPoint* fork = t.mutable_fork_point();
    fork->set_idx(forkIdx);
    fork->set_fork_idx(forkIdx);
    fork->set_type(kPointJunction);
    fork->set_turn_to(wireTurn(turn));
    fork->set_goto_road(net_.wayOf(alt.pieces[shared].edge).name);
    fork->set_road_level(roadLevel(net_.wayOf(now.pieces[k + shared - 1].edge).kind));
    setLL(fork->mutable_coord(), {double(drawn.shape[size_t(forkIdx)].first),
                                  double(drawn.shape[size_t(forkIdx)].second)});
    addPrompt(fork, kForkPromptMetres, 0, kTextTemplate, pb::VAR_TYPE_TEXT, kFasterRouteText, 0,
              false);
    *t.mutable_opt_route() = reply({alt}, altId, atMs, false);
}

std::string CityRouteService::remember(const Planned& planned) {
    std::lock_guard lock(mutex_);
    const std::string id = "city-" + std::to_string(next_++);
    planned_[id] = planned;
    for (size_t i = 0; i < planned.routes.size(); ++i) {
        Planned one = planned;
        one.routes = {planned.routes[i]};
        planned_[id + "-" + std::to_string(i)] = one;
    }
    return id;
}

std::optional<NetRoute> CityRouteService::plannedRoute(const std::string& id) const {
    const auto planned = find(id);
    if (!planned || planned->routes.empty()) return std::nullopt;
    return planned->routes.front();
}

std::optional<CityRouteService::Planned> CityRouteService::find(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto it = planned_.find(id);
    if (it == planned_.end()) return std::nullopt;
    return it->second;
}

pb::TrafficResult CityRouteService::traffic(const std::vector<std::string>& ids, int64_t atMs) {
    pb::TrafficResult t;
    t.set_log_id("LOG-CITY-TRAFFIC");
    bool any = false;
    for (const std::string& id : ids) {
        const auto p = find(id);
        if (!p) continue;
        any = true;
        // A route's jams now, over the same shape the reply drew.
        const pb::PathResult r = reply({p->routes.front()}, id, atMs, false);
        *t.add_traffic() = r.paths(0).traffic();
    }
    t.set_status(any ? 1 : pb::STATUS_ROUTE_NOT_MATCHED);
    return t;
}

pb::PathResult CityRouteService::reply(const std::vector<NetRoute>& routes,
                                       const std::string& routeId, int64_t atMs,
                                       bool withTemplates) const {
    const double secondsOfDay = CitySecondsOfDayAtMs(atMs);
    pb::PathResult r;
    r.set_status(1);
    r.set_route_id(routeId);
    r.set_log_id("LOG-" + routeId);
    r.set_data_version("samplecity");
    r.set_pic_version("1");
    if (withTemplates) {
        *r.mutable_guidance_template() = templateSet();
        rf::AddSessionTemplates(r);
    }
    const NetPoint start = routes.front().shape.front(), end = routes.front().shape.back();
    const auto placeName = [&](NetPoint p, const char* fallback) {
        const CityPlace* poi = places_.nearestPoi(p, 60);
        return poi ? poi->name : std::string(fallback);
    };
    pb::Point* s = r.mutable_start();
    s->set_caption(placeName(start, "出发地"));
    s->set_city("滨江市");
    setLL(s->mutable_coord(), start);
    pb::Point* e = r.mutable_end();
    e->set_caption(placeName(end, "目的地"));
    e->set_city("滨江市");
    setLL(e->mutable_coord(), end);

    // An alternative after the first is asked for again by its candidate's id.
    const auto alternativeId = [&](size_t ri) {
        return ri == 0 ? routeId : routeId + "-" + std::to_string(ri);
    };
    for (size_t ri = 0; ri < routes.size(); ++ri) {
        const NetRoute& route = routes[ri];
        pb::Path* path = r.add_paths();
        path->set_tactic(route.tactic);
        path->set_type(pb::ROUTE_RESULT_FINAL);
        pb::Route* pr = path->add_routes();
        pr->set_id(0);

        const RouteShape drawn = shapeOf(net_, route);
        const std::vector<rf::Coord>& shape = drawn.shape;
        const std::vector<double>& along = drawn.along;
        const std::vector<int>& pieceStart = drawn.pieceStart;
        const std::vector<int>& pieceEnd = drawn.pieceEnd;
        const std::vector<size_t>& kept = drawn.kept;
        const double total = drawn.total;
        const int n = int(shape.size());
        const auto wayOf = [&](size_t i) -> const NetWay& {
            return net_.wayOf(route.pieces[kept[i]].edge);
        };
        const auto nameOf = [&](size_t i) { return wayOf(i).name; };
        const auto crossName = [&](size_t i) {
            const int node = net_.edges()[size_t(route.pieces[kept[i]].edge)].to;
            std::vector<std::string> names = net_.namesAt(node);
            const std::string here = nameOf(i);
            std::stable_partition(names.begin(), names.end(),
                                  [&](const std::string& x) { return x == here; });
            if (i + 1 < kept.size()) {
                const std::string next = nameOf(i + 1);
                if (next != here) names = {here, next};
            }
            if (names.size() >= 2) return names[0] + "与" + names[1] + "交叉口";
            return names.empty() ? std::string("路口") : names[0];
        };

        double seconds = 0;
        for (size_t i = 0; i < kept.size(); ++i) {
            const RoutePiece& piece = route.pieces[kept[i]];
            pb::RouteLink* l = pr->add_links();
            l->set_pnt_idx(pieceStart[i]);
            const double metres =
                along[size_t(pieceEnd[i])] - along[size_t(std::max(0, pieceStart[i]))];
            const double secs = net_.seconds(piece.edge, metres, secondsOfDay);
            seconds += secs;
            l->set_travel_time(int(std::lround(secs * 1000)));
            const NetEdge& edge = net_.edges()[size_t(piece.edge)];
            l->set_from_node_id(edge.from);
            l->set_to_node_id(edge.to);
            l->set_road_name(nameOf(i));
            l->set_unnamed(nameOf(i).empty());
            l->set_cross_name(crossName(i));
            if (i == 0) l->set_forward(true);
        }
        path->set_distance(int(std::lround(total)));
        path->set_time(int(std::lround(seconds)));
        path->set_time_ms(int(std::lround(seconds * 1000)));
        path->set_cost(int(std::lround(route.tactic == kTacticShortest ? total : seconds)));
        pr->set_distance(path->distance());
        pr->set_time(path->time());
        setLL(pr->mutable_first_point(), route.shape.front());
        setLL(pr->mutable_last_point(), route.shape.back());

        // A segment per street driven.
        std::vector<size_t> groupStart;
        for (size_t i = 0; i < kept.size(); ++i)
            if (i == 0 || nameOf(i) != nameOf(i - 1)) groupStart.push_back(i);
        for (size_t g = 0; g < groupStart.size(); ++g) {
            const size_t first = groupStart[g];
            const size_t last = g + 1 < groupStart.size() ? groupStart[g + 1] - 1 : kept.size() - 1;
            const int a = pieceStart[first], b = pieceEnd[last];
            pb::Segment* seg = pr->add_segments();
            seg->set_id(int(g));
            seg->set_distance(int(std::lround(along[size_t(b)] - along[size_t(a)])));
            seg->mutable_way()->set_name(nameOf(first));
            seg->mutable_way()->set_level(roadLevel(wayOf(first).kind));
            std::vector<rf::Coord> part(shape.begin() + a, shape.begin() + b + 1);
            pb::Feature* f = seg->mutable_feature();
            f->set_id(int(g));
            int32_t minX = part[0].first, maxX = minX, minY = part[0].second, maxY = minY;
            for (const auto& c : part) {
                minX = std::min(minX, c.first), maxX = std::max(maxX, c.first);
                minY = std::min(minY, c.second), maxY = std::max(maxY, c.second);
            }
            setLL(f->mutable_bounds()->mutable_min_point(), {double(minX), double(minY)});
            setLL(f->mutable_bounds()->mutable_max_point(), {double(maxX), double(maxY)});
            pb::FeatureShapPoint* pts = f->mutable_points();
            pts->set_precision(1);
            pts->set_pointcount(int(part.size()));
            // The type word says the text is in the compact form: without it the application
            // reads it as comma-separated numbers.
            pts->set_type("C");
            pts->set_txt(rf::EncodeCoordinates(part));
            pts->set_index(a);
            pts->set_eidx(b);
            pb::Step* step = path->add_steps();
            step->set_id(int(g));
            step->set_desc("沿[" + nameOf(first) + "]行驶" + std::to_string(seg->distance()) +
                           "米");
        }

        for (int w = 0; w < 2; ++w) {
            pb::WayPoint* wp = path->add_waypoints();
            wp->set_id(w);
            setLL(wp->mutable_coord(), w == 0 ? route.shape.front() : route.shape.back());
            wp->set_caption(w == 0 ? s->caption() : e->caption());
            wp->set_via(false);
            wp->set_pct(w == 0 ? 0.0f : 100.0f);
        }

        // Setting off, a navi point at every real turn, and the destination.
        pb::NaviPoint* first = path->add_navi_points();
        first->set_idx(0);
        first->set_type(kPointJunction);
        first->set_turn_to(0);
        {
            const double dx = shape[1].first - shape[0].first,
                         dy = shape[1].second - shape[0].second;
            const char* way = std::fabs(dx) > std::fabs(dy) ? (dx > 0 ? "向东" : "向西")
                                                            : (dy > 0 ? "向北" : "向南");
            const std::string name = nameOf(0).empty() ? std::string("道路") : nameOf(0);
            addPrompt(first, 0, 2147483647, kSetOffTemplate, pb::VAR_TYPE_TEXT, name + way, 0,
                      false);
        }
        for (size_t i = 0; i + 1 < kept.size(); ++i) {
            const auto& ea = net_.edges()[size_t(route.pieces[kept[i]].edge)].shape;
            const auto& eb = net_.edges()[size_t(route.pieces[kept[i + 1]].edge)].shape;
            const int turn = turnOf(
                NetTurnAngle(NetHeading(ea[ea.size() - 2], ea.back()), NetHeading(eb[0], eb[1])));
            if (turn == kStraight) continue;
            pb::NaviPoint* np = path->add_navi_points();
            np->set_idx(pieceEnd[i]);
            np->set_road_level(roadLevel(wayOf(i).kind));
            np->set_turn_to(wireTurn(turn));
            // Where the road only splits (every way on bears off, none goes straight) the point
            // is a fork: its branches and the one taken, counted from the left.
            if (const auto fork =
                    forkAt(net_, route.pieces[kept[i]].edge, route.pieces[kept[i + 1]].edge)) {
                np->set_type(kPointFork);
                np->set_fork_road(std::to_string(fork->first) + "," + std::to_string(fork->second));
            } else {
                np->set_type(kPointJunction);
            }
            np->set_name(crossName(i));
            np->set_goto_road(nameOf(i + 1));
            np->set_goto_road_type(roadLevel(wayOf(i + 1).kind));
            np->set_direction(turnText(turn));
            if (const std::string picture = CityJunctionPictureName(turn);
                !picture.empty() && !picturesUrl_.empty()) {
                np->set_garmin(picturesUrl_ + picture);
                np->set_pic_source(pb::NaviPoint::PIC_SOURCE_1);
                np->set_pic_type(pb::NaviPoint::PIC_TYPE_1);
            }
            const bool fast = wayOf(i).kind == RoadKind::kExpressway;
            addPrompt(np, fast ? 1000 : 300, fast ? 500 : 120, 2, pb::VAR_TYPE_CONSTANT, "",
                      turnConstant(turn));
            addPrompt(np, fast ? 300 : 100, 0, 2, pb::VAR_TYPE_CONSTANT, "", turnConstant(turn));
        }
        pb::NaviPoint* dest = path->add_navi_points();
        dest->set_idx(n - 1);
        dest->set_type(kPointDestination);
        dest->set_name(e->caption());
        // The road the destination stands on, as for the road a turn enters: the last stretch
        // is shown with its road's name.
        dest->set_goto_road(nameOf(kept.size() - 1));
        addPrompt(dest, 150, 0, 4, pb::VAR_TYPE_TEMPLATE, "", 0);
        for (int i = 0; i < path->navi_points_size(); ++i) {
            pb::NaviPoint* p = path->mutable_navi_points(i);
            const double here = along[size_t(p->idx())];
            const double next = i + 1 < path->navi_points_size()
                                    ? along[size_t(path->navi_points(i + 1).idx())]
                                    : total;
            p->set_distance_to_next(int(std::lround(next - here)));
            p->set_distance_to_tail(int(std::lround(total - here)));
            setLL(p->mutable_coord(),
                  {double(shape[size_t(p->idx())].first), double(shape[size_t(p->idx())].second)});
        }

        // Cameras where the city has them along the way.
        for (const NetPoint& c : net_.cameras()) {
            for (int i = 1; i < n; ++i) {
                if (std::hypot(shape[size_t(i)].first - c.first,
                               shape[size_t(i)].second - c.second) > 3)
                    continue;
                pb::Camera* cam = path->add_cameras();
                cam->set_idx(i);
                cam->set_type(pb::CAMERA_TYPE_2);
                cam->set_speed(60);
                break;
            }
        }
        std::sort(path->mutable_cameras()->begin(), path->mutable_cameras()->end(),
                  [](const pb::Camera& a, const pb::Camera& b) { return a.idx() < b.idx(); });

        // Tolls: each run along the expressway's paid stretch is paid at the station where the
        // car leaves it, charged from the station where it came on (see tollCharge), as a
        // road's toll tag ("[paid at,1,x,y,yuan,km,charged from,x,y]") in a step of its own.
        int yuanInAll = 0;
        for (size_t i = 0; i < kept.size();) {
            if (!net_.edges()[size_t(route.pieces[kept[i]].edge)].toll) {
                ++i;
                continue;
            }
            const size_t first = i;
            while (i < kept.size() && net_.edges()[size_t(route.pieces[kept[i]].edge)].toll) ++i;
            const rf::Coord in = shape[size_t(pieceStart[first])],
                            out = shape[size_t(pieceEnd[i - 1])];
            const TollCharge charge = tollCharge(in.first, out.first);
            const char* from = charge.from->name;
            const char* to = charge.to->name;
            const int yuan =
                int(std::max(kTollMinimumYuan, std::ceil(charge.metres / 1000 * kTollYuanPerKm)));
            yuanInAll += yuan;
            char km[32];
            std::snprintf(km, sizeof km, "%.1f", charge.metres / 1000);
            pb::Step* toll = path->add_steps();
            toll->set_id(int(path->steps_size()));
            toll->set_desc("经[" + std::string(to) + ",1," + std::to_string(out.first) + "," +
                           std::to_string(out.second) + "," + std::to_string(yuan) + "," + km +
                           "," + from + "," + std::to_string(in.first) + "," +
                           std::to_string(in.second) + "]驶离迎宾高架路");
        }
        if (yuanInAll > 0) path->set_price(yuanInAll);

        // Traffic: one segment per link, in route order, as the client lines them up with the
        // route's links one to one. It goes under the id the alternative is asked for by (the
        // reply's own for the first, its candidate's for the others): the client takes only
        // traffic of its route's id as the route's, for the time estimate and the prompts.
        pb::TrafficInfo* traffic = path->mutable_traffic();
        traffic->set_status(1);
        traffic->set_route_id(alternativeId(ri));
        // The moment of the data, as the client reads it and sends it back with a refresh.
        traffic->set_timestamp(atMs);
        traffic->set_update_interval(120);
        for (size_t i = 0; i < kept.size(); ++i) {
            const int edge = route.pieces[kept[i]].edge;
            const Jam jam = net_.jam(edge, secondsOfDay);
            // Metres rounded where the links meet, so that the links add up to the route.
            const long from = std::lround(along[size_t(std::max(0, pieceStart[i]))]);
            const long to = std::lround(along[size_t(pieceEnd[i])]);
            pb::TrafficSegment* ts = traffic->add_segments();
            ts->set_jam_level(jam.level);
            ts->set_length(int(to - from));
            ts->set_color(jam.level == 3 ? 0xff0000 : jam.level == 2 ? 0xffff00 : 0x00ff00);
            ts->set_speed(int(std::lround(net_.wayOf(edge).kmh * jam.speedFactor)));
            ts->set_start_idx(pieceStart[i]);
            ts->set_link_id(int(i));
        }

        if (ri > 0) {
            pb::CandidatePath* c = r.add_candidate_paths();
            c->set_id(alternativeId(ri));
            c->set_distance(path->distance());
            // The application shows a candidate's time as milliseconds, beside the planned
            // route's seconds times 1000.
            c->set_time(path->time_ms());
            c->set_tactic(route.tactic);
            // The candidate's toll in yuan, which its route tab shows before it is fetched.
            c->set_ext5(yuanInAll);
        }
    }
    return r;
}

}  // namespace tools
