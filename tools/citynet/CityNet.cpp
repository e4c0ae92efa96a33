#include "tools/citynet/CityNet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <queue>
#include <set>
#include <unordered_map>

#include "tools/samplecity/SampleCity.h"

namespace tools {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCellMetres = 100;
// A ramp's end beside the road below joins that road when it is at most this far from it.
constexpr double kRampReachMetres = 80;
// Ends and crossings closer than this are one node.
constexpr double kNodeMergeMetres = 1.0;
// The expressway charges between its second and fourth interchange (city metres east).
constexpr double kTollFromX = 2300, kTollToX = 5300;
constexpr double kFastestKmh = 80;

double dist(NetPoint a, NetPoint b) {
    return std::hypot(a.first - b.first, a.second - b.second);
}

double polylineLength(const std::vector<NetPoint>& p) {
    double total = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) total += dist(p[i], p[i + 1]);
    return total;
}

// Nearest point of segment ab to p, as the fraction along ab.
double project(NetPoint p, NetPoint a, NetPoint b) {
    const double dx = b.first - a.first, dy = b.second - a.second;
    const double l2 = dx * dx + dy * dy;
    if (l2 <= 0) return 0;
    return std::clamp(((p.first - a.first) * dx + (p.second - a.second) * dy) / l2, 0.0, 1.0);
}

NetPoint lerp(NetPoint a, NetPoint b, double t) {
    return {a.first + (b.first - a.first) * t, a.second + (b.second - a.second) * t};
}

struct RawWay {
    std::vector<NetPoint> points;
    int way = 0;
    int level = 0;  // 1 for the expressway and its ramps, which cross the streets below freely
    bool oneWay = false;
};

struct Split {
    size_t segment;
    double t;
    bool operator<(const Split& o) const {
        return segment != o.segment ? segment < o.segment : t < o.t;
    }
};

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

double NetHeading(NetPoint a, NetPoint b) {
    return std::atan2(b.second - a.second, b.first - a.first) * 180 / kPi;
}

double NetTurnAngle(double in, double out) {
    double d = out - in;
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    return d;
}

std::vector<NetPoint> EdgeShapePart(const NetEdge& edge, double a, double b) {
    std::vector<NetPoint> out;
    double walked = 0;
    const auto& s = edge.shape;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        const double len = dist(s[i], s[i + 1]);
        const double from = walked, to = walked + len;
        if (to >= a && from <= b && len > 0) {
            const NetPoint p = lerp(s[i], s[i + 1], std::clamp((a - from) / len, 0.0, 1.0));
            const NetPoint q = lerp(s[i], s[i + 1], std::clamp((b - from) / len, 0.0, 1.0));
            if (out.empty() || dist(out.back(), p) > 1e-6) out.push_back(p);
            if (dist(out.back(), q) > 1e-6) out.push_back(q);
        }
        walked = to;
    }
    if (out.empty() && !s.empty()) out.push_back(s.front());
    if (out.size() == 1) out.push_back(out.front());
    return out;
}

CityNet::CityNet(const CityOutline& city, uint64_t trafficSeed)
    : seed_(trafficSeed), incident_(std::make_shared<Incident>()) {
    build(city);
    index();
}

CityNet::CityNet(const SampleCity& city, uint64_t trafficSeed)
    : CityNet(city.outline(), trafficSeed) {}

void CityNet::build(const CityOutline& city) {
    std::vector<RawWay> raw;
    const std::map<std::string, std::pair<RoadKind, double>> kinds = {
        {"elevated", {RoadKind::kExpressway, 80}}, {"highway", {RoadKind::kRing, 60}},
        {"road", {RoadKind::kMain, 50}},           {"road_minor", {RoadKind::kMinor, 30}},
        {"road_oneway", {RoadKind::kOneWay, 30}},  {"lane", {RoadKind::kLane, 15}}};
    const std::vector<NetPoint>* expressway = nullptr;
    for (const CityStreet& s : city.streets) {
        const auto k = kinds.find(s.code);
        if (k == kinds.end() || s.points.size() < 2) continue;
        ways_.push_back({s.name, k->second.first, k->second.second});
        const bool elevated = k->second.first == RoadKind::kExpressway;
        raw.push_back({s.points, int(ways_.size()) - 1, elevated ? 1 : 0,
                       k->second.first == RoadKind::kOneWay});
        if (elevated) expressway = &s.points;
    }
    const size_t groundWays = raw.size();
    // Ramps: the end nearer the expressway stays on it; the other is carried on to the road
    // below, where the driver joins the streets.
    for (const auto& drawn : city.ramps) {
        if (expressway == nullptr || drawn.size() < 2) break;
        std::vector<NetPoint> ramp = drawn;
        const auto gap = [&](NetPoint p) {
            double best = 1e18;
            for (size_t i = 0; i + 1 < expressway->size(); ++i) {
                const auto& e = *expressway;
                best = std::min(best, dist(p, lerp(e[i], e[i + 1], project(p, e[i], e[i + 1]))));
            }
            return best;
        };
        if (gap(ramp.front()) > gap(ramp.back())) std::reverse(ramp.begin(), ramp.end());
        NetPoint nearest{0, 0};
        double best = kRampReachMetres;
        for (size_t w = 0; w < groundWays; ++w) {
            if (raw[w].level != 0) continue;
            const auto& p = raw[w].points;
            for (size_t i = 0; i + 1 < p.size(); ++i) {
                const NetPoint q = lerp(p[i], p[i + 1], project(ramp.back(), p[i], p[i + 1]));
                if (dist(q, ramp.back()) < best) best = dist(q, ramp.back()), nearest = q;
            }
        }
        if (best >= kRampReachMetres) continue;
        ramp.push_back(nearest);
        ways_.push_back({"匝道", RoadKind::kRamp, 40});
        raw.push_back({ramp, int(ways_.size()) - 1, 1, false});
    }

    // Crossings: every pair of segments of two ways on one level (a ramp meets the road below
    // only at its end, which lies on that road).
    struct SegRef {
        size_t way, segment;
    };
    std::unordered_map<int64_t, std::vector<SegRef>> grid;
    const auto cellKey = [](int cx, int cy) { return (int64_t(cx) << 32) ^ uint32_t(cy); };
    const auto cellOf = [](double v) { return int(std::floor(v / kCellMetres)); };
    for (size_t w = 0; w < raw.size(); ++w) {
        const auto& p = raw[w].points;
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            const double m = kNodeMergeMetres;
            const int x0 = cellOf(std::min(p[i].first, p[i + 1].first) - m);
            const int x1 = cellOf(std::max(p[i].first, p[i + 1].first) + m);
            const int y0 = cellOf(std::min(p[i].second, p[i + 1].second) - m);
            const int y1 = cellOf(std::max(p[i].second, p[i + 1].second) + m);
            for (int cx = x0; cx <= x1; ++cx)
                for (int cy = y0; cy <= y1; ++cy) grid[cellKey(cx, cy)].push_back({w, i});
        }
    }
    std::vector<std::vector<Split>> splits(raw.size());
    for (size_t w = 0; w < raw.size(); ++w) {
        splits[w].push_back({0, 0});
        splits[w].push_back({raw[w].points.size() - 2, 1});
    }
    const auto rampMeetsGround = [&](const RawWay& a, const RawWay& b) {
        return ways_[size_t(a.way)].kind == RoadKind::kRamp && b.level == 0;
    };
    for (const auto& [key, refs] : grid) {
        for (size_t i = 0; i < refs.size(); ++i)
            for (size_t j = 0; j < refs.size(); ++j) {
                const SegRef a = refs[i], b = refs[j];
                if (a.way >= b.way) continue;
                const RawWay &wa = raw[a.way], &wb = raw[b.way];
                const bool rampEnd = rampMeetsGround(wa, wb) || rampMeetsGround(wb, wa);
                if (wa.level != wb.level && !rampEnd) continue;
                const NetPoint p = wa.points[a.segment], p2 = wa.points[a.segment + 1];
                const NetPoint q = wb.points[b.segment], q2 = wb.points[b.segment + 1];
                const double rx = p2.first - p.first, ry = p2.second - p.second;
                const double sx = q2.first - q.first, sy = q2.second - q.second;
                const double den = rx * sy - ry * sx;
                const double lr = std::hypot(rx, ry), ls = std::hypot(sx, sy);
                if (std::abs(den) < 1e-9 || lr <= 0 || ls <= 0) continue;
                const double t = ((q.first - p.first) * sy - (q.second - p.second) * sx) / den;
                const double u = ((q.first - p.first) * ry - (q.second - p.second) * rx) / den;
                const double et = kNodeMergeMetres / lr, eu = kNodeMergeMetres / ls;
                if (t < -et || t > 1 + et || u < -eu || u > 1 + eu) continue;
                // A pair shares several cells: only the cell holding the crossing counts it.
                const NetPoint at = lerp(p, p2, std::clamp(t, 0.0, 1.0));
                if (cellKey(cellOf(at.first), cellOf(at.second)) != key) continue;
                if (rampEnd) {
                    // Only the ramp's last point counts.
                    const bool aRamp = wa.level == 1;
                    const double rt = aRamp ? t : u;
                    const size_t rs = aRamp ? a.segment : b.segment;
                    const size_t last = (aRamp ? wa : wb).points.size() - 2;
                    if (rs != last || rt < 1 - (aRamp ? et : eu)) continue;
                }
                splits[a.way].push_back({a.segment, std::clamp(t, 0.0, 1.0)});
                splits[b.way].push_back({b.segment, std::clamp(u, 0.0, 1.0)});
            }
    }

    // Nodes, merged when closer than kNodeMergeMetres.
    std::unordered_map<int64_t, std::vector<int>> nodeGrid;
    const auto nodeAt = [&](NetPoint p) {
        const int cx = int(std::floor(p.first / 4)), cy = int(std::floor(p.second / 4));
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                auto it = nodeGrid.find(cellKey(cx + dx, cy + dy));
                if (it == nodeGrid.end()) continue;
                for (int n : it->second)
                    if (dist(nodes_[size_t(n)], p) < kNodeMergeMetres) return n;
            }
        nodes_.push_back(p);
        nodeGrid[cellKey(cx, cy)].push_back(int(nodes_.size()) - 1);
        return int(nodes_.size()) - 1;
    };
    for (size_t w = 0; w < raw.size(); ++w) {
        const auto& p = raw[w].points;
        auto& sp = splits[w];
        std::sort(sp.begin(), sp.end());
        std::vector<NetPoint> piece;
        int fromNode = -1;
        size_t at = 0;  // next split
        for (size_t seg = 0; seg + 1 < p.size(); ++seg) {
            for (; at < sp.size() && sp[at].segment == seg; ++at) {
                const NetPoint q = lerp(p[seg], p[seg + 1], sp[at].t);
                if (fromNode < 0) {
                    fromNode = nodeAt(q);
                    piece = {q};
                    continue;
                }
                if (dist(piece.back(), q) > 1e-9) piece.push_back(q);
                const int toNode = nodeAt(q);
                const double len = polylineLength(piece);
                if (toNode == fromNode || len < kNodeMergeMetres) continue;
                NetEdge e;
                e.from = fromNode, e.to = toNode, e.way = raw[w].way, e.metres = len;
                e.shape = piece;
                const double midX = piece[piece.size() / 2].first - SampleCity::kOriginX;
                e.toll = ways_[size_t(e.way)].kind == RoadKind::kExpressway && midX > kTollFromX &&
                         midX < kTollToX;
                edges_.push_back(e);
                if (!raw[w].oneWay) {
                    NetEdge r = e;
                    std::swap(r.from, r.to);
                    std::reverse(r.shape.begin(), r.shape.end());
                    r.reverse = int(edges_.size()) - 1;
                    edges_.push_back(std::move(r));
                    edges_[edges_.size() - 2].reverse = int(edges_.size()) - 1;
                }
                fromNode = toNode;
                piece = {q};
            }
            if (fromNode >= 0 && dist(piece.back(), p[seg + 1]) > 1e-9 && seg + 2 < p.size())
                piece.push_back(p[seg + 1]);
        }
    }
    out_.assign(nodes_.size(), {});
    for (size_t e = 0; e < edges_.size(); ++e) out_[size_t(edges_[e].from)].push_back(int(e));

    // Cameras at every third crossing of two main roads or a main road and the ring.
    int mainCrossings = 0;
    for (size_t n = 0; n < nodes_.size(); ++n) {
        std::set<int> mains;
        for (int e : out_[n]) {
            const RoadKind k = wayOf(e).kind;
            if (k == RoadKind::kMain || k == RoadKind::kRing) mains.insert(edges_[size_t(e)].way);
        }
        if (mains.size() >= 2 && mainCrossings++ % 3 == 0) cameras_.push_back(nodes_[n]);
    }
}

void CityNet::index() {
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    for (const NetPoint& p : nodes_) {
        minX = std::min(minX, p.first), minY = std::min(minY, p.second);
        maxX = std::max(maxX, p.first), maxY = std::max(maxY, p.second);
    }
    if (nodes_.empty()) return;
    cellX0_ = minX, cellY0_ = minY;
    cellsX_ = int((maxX - minX) / kCellMetres) + 1;
    cellsY_ = int((maxY - minY) / kCellMetres) + 1;
    cells_.assign(size_t(cellsX_) * size_t(cellsY_), {});
    for (size_t e = 0; e < edges_.size(); ++e) {
        if (edges_[e].reverse >= 0 && edges_[e].reverse < int(e)) continue;  // one of a pair
        double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
        for (const NetPoint& p : edges_[e].shape) {
            x0 = std::min(x0, p.first), y0 = std::min(y0, p.second);
            x1 = std::max(x1, p.first), y1 = std::max(y1, p.second);
        }
        for (int cx = int((x0 - cellX0_) / kCellMetres); cx <= int((x1 - cellX0_) / kCellMetres);
             ++cx)
            for (int cy = int((y0 - cellY0_) / kCellMetres);
                 cy <= int((y1 - cellY0_) / kCellMetres); ++cy)
                cells_[size_t(cy) * size_t(cellsX_) + size_t(cx)].push_back(int(e));
    }
}

std::optional<NetSnap> CityNet::snap(NetPoint p, double limit) const {
    if (!std::isfinite(p.first) || !std::isfinite(p.second) || cells_.empty()) return std::nullopt;
    const int reach = int(limit / kCellMetres) + 1;
    const int cx = int(std::floor((p.first - cellX0_) / kCellMetres));
    const int cy = int(std::floor((p.second - cellY0_) / kCellMetres));
    std::optional<NetSnap> best;
    double bestScore = limit;
    for (int x = std::max(0, cx - reach); x <= std::min(cellsX_ - 1, cx + reach); ++x)
        for (int y = std::max(0, cy - reach); y <= std::min(cellsY_ - 1, cy + reach); ++y)
            for (int e : cells_[size_t(y) * size_t(cellsX_) + size_t(x)]) {
                const NetEdge& edge = edges_[size_t(e)];
                // The road below wins a tie with the expressway above it.
                const RoadKind k = wayOf(e).kind;
                const double lift = k == RoadKind::kExpressway || k == RoadKind::kRamp ? 3 : 0;
                double walked = 0;
                for (size_t i = 0; i + 1 < edge.shape.size(); ++i) {
                    const NetPoint a = edge.shape[i], b = edge.shape[i + 1];
                    const double t = project(p, a, b);
                    const NetPoint q = lerp(a, b, t);
                    const double d = dist(p, q);
                    if (d + lift < bestScore || (!best && d <= limit)) {
                        bestScore = d + lift;
                        best = NetSnap{e, walked + t * dist(a, b), q, d};
                    }
                    walked += dist(a, b);
                }
            }
    if (best && best->distance > limit) return std::nullopt;
    return best;
}

// Read on every step of a route search: the flag spares the lock while there is none.
struct CityNet::Incident {
    std::atomic<bool> any{false};
    std::mutex mutex;
    std::set<int> edges;
};

void CityNet::setIncident(const std::vector<int>& edges) {
    std::lock_guard lock(incident_->mutex);
    incident_->edges.clear();
    for (int e : edges) {
        if (e < 0 || size_t(e) >= edges_.size()) continue;
        incident_->edges.insert(e);
        if (edges_[size_t(e)].reverse >= 0) incident_->edges.insert(edges_[size_t(e)].reverse);
    }
    incident_->any = !incident_->edges.empty();
}

Jam CityNet::jam(int edge, double secondsOfDay) const {
    if (incident_->any) {
        std::lock_guard lock(incident_->mutex);
        if (incident_->edges.count(edge)) return {3, 0.05};
    }
    const NetWay& w = wayOf(edge);
    const double hour = std::fmod(std::fmod(secondsOfDay, 86400) + 86400, 86400) / 3600;
    const bool rush = (hour >= 7 && hour < 9.5) || (hour >= 17 && hour < 19.5);
    const bool day = hour >= 6.5 && hour < 21;
    const uint64_t roll = mix(seed_ * 1000003 + uint64_t(edges_[size_t(edge)].way)) % 10;
    const bool mainRoad = w.kind == RoadKind::kMain || w.kind == RoadKind::kRing;
    if (rush && mainRoad) {
        if (roll < 4) return {3, 0.2};
        if (roll < 7) return {2, 0.5};
    } else if (rush && roll < 1) {
        return {2, 0.6};
    } else if (day && mainRoad && roll < 1) {
        return {2, 0.6};
    }
    return {};
}

double CityNet::seconds(int edge, double metres, double secondsOfDay) const {
    const double ms = wayOf(edge).kmh / 3.6 * jam(edge, secondsOfDay).speedFactor;
    return metres / ms;
}

std::vector<std::string> CityNet::namesAt(int node) const {
    std::vector<std::string> names;
    for (int e : out_[size_t(node)]) {
        const NetWay& w = wayOf(e);
        if (w.kind == RoadKind::kRamp || w.name.empty()) continue;
        if (std::find(names.begin(), names.end(), w.name) == names.end()) names.push_back(w.name);
    }
    // A street arriving one-way at the crossing leaves no edge there: look at incoming too.
    for (size_t e = 0; e < edges_.size(); ++e) {
        if (edges_[e].to != node || edges_[e].reverse >= 0) continue;
        const NetWay& w = wayOf(int(e));
        if (std::find(names.begin(), names.end(), w.name) == names.end()) names.push_back(w.name);
    }
    return names;
}

std::optional<NetRoute> CityNet::search(const NetSnap& from, const NetSnap& to, int tactic,
                                        double secondsOfDay, const std::vector<double>& penalty,
                                        std::optional<double> bearing) const {
    const bool byDistance = tactic == kTacticShortest;
    const auto allowed = [&](int e) {
        const RoadKind k = wayOf(e).kind;
        if (tactic == kTacticNoExpressway && (k == RoadKind::kExpressway || k == RoadKind::kRamp))
            return false;
        if (tactic == kTacticNoToll && edges_[size_t(e)].toll) return false;
        return true;
    };
    const auto cost = [&](int e, double metres) {
        const double base = byDistance ? metres : seconds(e, metres, secondsOfDay);
        return base * penalty[size_t(e)];
    };
    const auto endHeading = [&](int e) {
        const auto& s = edges_[size_t(e)].shape;
        return NetHeading(s[s.size() - 2], s.back());
    };
    const auto startHeading = [&](int e) {
        const auto& s = edges_[size_t(e)].shape;
        return NetHeading(s[0], s[1]);
    };
    // Turning costs a little, so that of two equal ways the one with fewer turns wins.
    const auto turnCost = [&](int e, int f) {
        const double a = NetTurnAngle(endHeading(e), startHeading(f));
        if (std::abs(a) < 30) return 0.0;
        if (std::abs(a) > 150) return byDistance ? 50.0 : 60.0;
        if (byDistance) return 2.0;
        return a > 0 ? 12.0 : 5.0;  // left turns wait for oncoming traffic
    };
    const double unit = byDistance ? 1.0 : 1.0 / (kFastestKmh / 3.6);
    const auto h = [&](int node) { return dist(nodes_[size_t(node)], to.point) * unit; };

    // Targets: the snapped piece either way, with the part up to the end point.
    struct Target {
        int edge;
        double offset;
    };
    std::vector<Target> targets = {{to.edge, to.offset}};
    const NetEdge& te = edges_[size_t(to.edge)];
    if (te.reverse >= 0) targets.push_back({te.reverse, te.metres - to.offset});
    std::vector<Target> sources = {{from.edge, from.offset}};
    const NetEdge& se = edges_[size_t(from.edge)];
    if (se.reverse >= 0) sources.push_back({se.reverse, se.metres - from.offset});
    if (bearing && std::isfinite(*bearing) && sources.size() == 2) {
        // Keep the direction nearer the car's heading.
        const double along = 90 - *bearing;
        const auto off = [&](const Target& s) {
            const NetEdge& e = edges_[size_t(s.edge)];
            const auto part =
                EdgeShapePart(e, std::max(0.0, s.offset - 5), std::min(e.metres, s.offset + 5));
            return std::abs(NetTurnAngle(NetHeading(part.front(), part.back()), along));
        };
        sources.erase(sources.begin() + (off(sources[0]) <= off(sources[1]) ? 1 : 0));
    }

    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> best(edges_.size(), inf);
    std::vector<int> parent(edges_.size(), -1);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    double finish = inf;
    int finishEdge = -1;  // the edge before the target piece; -1 for a direct piece
    Target finishTarget{-1, 0};
    Target finishSource{-1, 0};
    for (const Target& s : sources) {
        if (!allowed(s.edge)) continue;
        const NetEdge& e = edges_[size_t(s.edge)];
        for (const Target& t : targets)
            if (t.edge == s.edge && t.offset >= s.offset) {
                const double c = cost(s.edge, t.offset - s.offset);
                if (c < finish) finish = c, finishEdge = -1, finishTarget = t, finishSource = s;
            }
        const double c = cost(s.edge, e.metres - s.offset);
        if (c < best[size_t(s.edge)]) {
            best[size_t(s.edge)] = c;
            open.push({c + h(e.to), s.edge});
        }
    }
    while (!open.empty()) {
        const auto [key, e] = open.top();
        open.pop();
        if (key >= finish) break;
        const double here = best[size_t(e)];
        if (key > here + h(edges_[size_t(e)].to) + 1e-9) continue;
        for (int f : out_[size_t(edges_[size_t(e)].to)]) {
            if (!allowed(f)) continue;
            const bool deadEnd = out_[size_t(edges_[size_t(e)].to)].size() == 1;
            if (f == edges_[size_t(e)].reverse && !deadEnd) continue;
            const double turn = turnCost(e, f);
            for (const Target& t : targets)
                if (t.edge == f) {
                    const double c = here + turn + cost(f, t.offset);
                    if (c < finish) finish = c, finishEdge = e, finishTarget = t;
                }
            const double c = here + turn + cost(f, edges_[size_t(f)].metres);
            if (c < best[size_t(f)]) {
                best[size_t(f)] = c;
                parent[size_t(f)] = e;
                open.push({c + h(edges_[size_t(f)].to), f});
            }
        }
    }
    if (finish == inf) return std::nullopt;

    NetRoute route;
    route.tactic = tactic;
    std::vector<RoutePiece> pieces;
    pieces.push_back({finishTarget.edge, 0, finishTarget.offset});
    if (finishEdge < 0) {
        pieces.back().fromOffset = finishSource.offset;
    } else {
        for (int e = finishEdge; e >= 0; e = parent[size_t(e)]) {
            pieces.push_back({e, 0, edges_[size_t(e)].metres});
            if (parent[size_t(e)] < 0) {
                for (const Target& s : sources)
                    if (s.edge == e) pieces.back().fromOffset = s.offset;
            }
        }
        std::reverse(pieces.begin(), pieces.end());
    }
    for (RoutePiece& p : pieces) {
        p.metres = std::max(0.0, p.toOffset - p.fromOffset);
        p.seconds = seconds(p.edge, p.metres, secondsOfDay);
        p.jam = jam(p.edge, secondsOfDay).level;
        route.metres += p.metres;
        route.seconds += p.seconds;
        for (const NetPoint& q : EdgeShapePart(edges_[size_t(p.edge)], p.fromOffset, p.toOffset))
            if (route.shape.empty() || dist(route.shape.back(), q) > 1e-6) route.shape.push_back(q);
    }
    if (route.shape.size() == 1) route.shape.push_back(route.shape.front());
    route.pieces = std::move(pieces);
    return route;
}

std::vector<NetRoute> CityNet::routes(NetPoint from, NetPoint to, int tactic, int count,
                                      double secondsOfDay, std::optional<double> bearing) const {
    std::vector<NetRoute> out;
    const auto a = snap(from), b = snap(to);
    if (!a || !b || dist(from, to) < 1) return out;
    count = std::clamp(count, 1, kMaxAlternatives);
    std::vector<double> penalty(edges_.size(), 1.0);
    const auto pieceKey = [&](int e) {
        const int r = edges_[size_t(e)].reverse;
        return r >= 0 ? std::min(e, r) : e;
    };
    for (int attempt = 0; attempt < 4 * count && int(out.size()) < count; ++attempt) {
        auto r = search(*a, *b, tactic, secondsOfDay, penalty, bearing);
        if (!r) break;
        bool differs = true;
        for (const NetRoute& better : out) {
            std::set<int> used;
            for (const RoutePiece& p : better.pieces) used.insert(pieceKey(p.edge));
            double shared = 0;
            for (const RoutePiece& p : r->pieces)
                if (used.count(pieceKey(p.edge))) shared += p.metres;
            if (shared > kMaxSharedShare * r->metres) differs = false;
        }
        for (const RoutePiece& p : r->pieces) {
            penalty[size_t(p.edge)] *= 1.5;
            if (edges_[size_t(p.edge)].reverse >= 0)
                penalty[size_t(edges_[size_t(p.edge)].reverse)] *= 1.5;
        }
        if (differs) out.push_back(std::move(*r));
    }
    return out;
}

}  // namespace tools
