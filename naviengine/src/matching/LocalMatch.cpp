#include "naviengine/src/matching/LocalMatch.h"

#include <cmath>
#include <deque>
#include <set>

#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/matching/RoadTopology.h"
#include "naviengine/src/model/Model.h"

namespace norvi::map::naviengine {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurnConstant = 6.283;  // the continuity test's own value of two pi
constexpr double kFirstFixBoxMetres = 30.0;
constexpr double kNoJump = 1e13;

double cosDeg(double deg) {
    return std::cos(deg * kPi / 180.0);
}

double fold(double x) {
    if (x <= 90) return x;
    if (x < 270) return 90;
    return 360 - x;
}

bool againstLink(double d) {
    return (d > 90.1 && d < 269.9) || (d > -269.9 && d < -90.1);
}

bool onRoute(const Model* model, const LineKey& key) {
    return model != nullptr && model->routeLinkIndex.count(key) != 0;
}

// The segment (s', s'+1) of a point index s: the last point index stands for its segment.
struct LinkSegment {
    _Point_t a;
    _Point_t b;
    int first = 0;
};
LinkSegment segmentAt(const NaviLink& link, int s) {
    const int first = (s == link.iPntNum - 1) ? s - 1 : s;
    return {link.pPoints[first], link.pPoints[first + 1], first};
}

void noteBearings(NaviRoadNet& net, double linkAz, double bearing) {
    net.m_lastLinkAz = static_cast<int>(linkAz);
    net.m_lastBearing = static_cast<int>(bearing);
}

}  // namespace

namespace {

int MatchNewest(NaviRoadNet& net, Location_info_t* fixes, int n, double r, Model* model) {
    if (n <= 0) return kMatchNoFix;
    Location_info_t& C = fixes[n - 1];
    const _Point_t P{C.x, C.y};
    const double h = C.cleanBearing;
    const double v = C.cleanSpeed;

    net.m_deviation = 0;
    const double accFactor = net.m_deviceModel == 5 ? 4.0 : net.m_deviceModel == 6 ? 3.0 : 1.0;
    net.m_accRadius = static_cast<float>(C.accuracy * accFactor);
    if (v > 5.0) net.m_turnAccum += h - net.m_lastBearing;

    _Point_t M = P;
    LineKey prevLink;
    int prevStatus = 0, prevSeg = 0;
    unsigned char prevAttr = 200;
    double prevDist = 0, prevSpeed = 0, prevCourse = h, moved = 0;
    _Point_t B = P;
    if (n >= 2) {
        const Location_info_t& V = fixes[n - 2];
        M = V.matchedPoint;
        prevLink = V.curLink;
        prevStatus = V.locStatus;
        prevSeg = V.segIndex;
        prevAttr = V.linkAttr;
        prevDist = V.matchDist;
        prevSpeed = V.cleanSpeed;
        prevCourse = V.cleanBearing;
        moved = NaviUtil::Distance(M, P);
        C.matchedPoint = P;
        B = M;
    } else if (C.bearing >= 0) {
        const double back = (h + 180.0) * kPi / 180.0;
        B = {P.x + v * std::sin(back), P.y + v * std::cos(back)};
        noteBearings(net, C.bearing, C.bearing);
    }

    if (n == 1 && C.bearing < 0) {
        std::vector<NaviLink> near;
        queryLinksTopo(net, near, NaviUtil::Makebound(P, kFirstFixBoxMetres));
        if (near.empty()) {
            C.locStatus = 0;
            C.matchedPoint = P;
            C.matchDist = 0;
            C.curLink = LineKey{};
            updateTopo(net);
            return kMatchNone;
        }
        net.m_topoMiss = 0;
        int best = -1, bestSeg = -1;
        double bestDist = 0;
        for (int i = 0; i < static_cast<int>(near.size()); ++i) {
            int s = -1;
            const double d = NaviUtil::Distance(P, near[i].pPoints, near[i].iPntNum, s);
            if (s < 0) continue;
            if (best < 0 || d < bestDist) {
                best = i;
                bestDist = d;
                bestSeg = s;
            }
        }
        if (best < 0) {
            C.locStatus = 0;
            C.curLink = LineKey{};
            updateTopo(net);
            return kMatchNone;
        }
        const NaviLink& L = near[best];
        const LinkSegment seg = segmentAt(L, bestSeg);
        const double z = NaviUtil::Azimuth(seg.a, seg.b);
        C.locStatus = 2;
        C.matchedPoint = NaviUtil::ProjectPoint(P, seg.a, seg.b);
        C.segIndex = bestSeg;
        C.curLink = NaviRoadNet::GetKey(L);
        C.cleanBearing = z;
        C.linkAttr = L.cAttr;
        C.matchDist = 0;
        noteBearings(net, z, z);
        updateTopo(net, C.curLink, 1.0);
        return 0;
    }

    const double c = std::cos((prevCourse - h) / 360.0 * kTurnConstant);
    const double d2 = (prevStatus == 1 && n >= 2) ? NaviUtil::Distance(P, M) : kNoJump;

    const bool jump = (C.speed > 0 && v - prevSpeed >= 50 && d2 < 100) ||
                      (C.speed <= 0 && v - prevSpeed >= 100 && d2 < 150) ||
                      (c < 0 && C.bearing < 0);
    if (jump) {
        C.locStatus = 1;
        C.matchedPoint = M;
        C.segIndex = prevSeg;
        C.cleanBearing = NaviUtil::Distance(P, M) < 100 ? prevCourse : h;
        C.curLink = prevLink;
        C.matchDist = prevDist;
        C.cleanSpeed = C.speed >= 0 ? C.speed : prevSpeed;
        net.m_lastBearing = static_cast<int>(C.bearing >= 0 ? C.bearing : prevCourse);
        return kMatchHeld;
    }

    if (n >= 2 && ((prevSpeed + v >= 0 && prevSpeed + v <= 1) || std::fabs(moved) < 1e-13)) {
        C.locStatus = prevStatus;
        C.matchedPoint = M;
        C.segIndex = prevSeg;
        C.cleanBearing = prevCourse;
        net.m_deviation = -1;
        if (prevStatus == 2) {
            C.curLink = prevLink;
            C.linkAttr = prevAttr;
            C.matchDist = prevDist;
            return 0;
        }
        if (prevStatus == 0) {
            C.matchDist = 0;
            C.curLink = LineKey{};
            return kMatchNone;
        }
        C.curLink = prevLink;
        C.matchDist = prevDist;
        C.cleanSpeed = prevSpeed;
        return 0;
    }

    std::vector<NaviLink> candidates;
    const bool fresh = prevStatus == 0 || (prevStatus == 1 && prevLink.isNone());
    const NaviLink* prev = nullptr;
    int succAtEnd = 2;
    if (fresh) {
        queryLinksTopo(net, candidates, NaviUtil::Makebound(P, net.m_radiusFactor * r));
    } else {
        auto it = net.m_links.find(prevLink);
        if (it == net.m_links.end()) return kMatchNone;
        prev = &it->second;
        int sl = -1;
        const double dl = NaviUtil::Distance(P, prev->pPoints, prev->iPntNum, sl);
        const _Point_t& last = prev->pPoints[prev->iPntNum - 1];
        const PointKey lastKey{static_cast<int>(std::floor(last.x)),
                               static_cast<int>(std::floor(last.y))};
        if (auto node = net.m_nodes.find(lastKey); node != net.m_nodes.end()) {
            succAtEnd = node->second.iSuccNum;
        }
        if (r < dl || sl < 0 || !onRoute(model, prevLink)) {
            queryLinksTopo(net, candidates, NaviUtil::Makebound(P, net.m_radiusFactor * r));
        } else {
            const double reach = std::fmax(r, NaviUtil::Distance(P, M)) * net.m_radiusFactor;
            searchLinksTopo(net, candidates, prevLink, reach);
        }
    }

    _Point_t Q;
    double z = 0;
    int s = -1;
    const int i = BestMatch(net, P, B, h, v, candidates, Q, z, s, model);
    if (i < 0) {
        C.locStatus = 0;
        C.matchedPoint = M;
        C.cleanBearing = prevCourse;
        C.matchDist = 0;
        if (fresh) C.curLink = LineKey{};
        noteBearings(net, prevCourse, C.bearing);
        updateTopo(net);
        return kMatchNone;
    }

    const NaviLink& L = candidates[i];
    const LineKey K = NaviRoadNet::GetKey(L);
    auto moveAgainstLink = [&](LinkSegment& seg) {
        seg = segmentAt(L, s);
        const _Point_t foot = NaviUtil::ProjectPoint(P, seg.a, seg.b);
        return againstLink(NaviUtil::Azimuth(M, foot) - NaviUtil::Azimuth(seg.a, seg.b));
    };
    auto hold = [&](int segIndex, const LineKey& link, double dist) {
        C.locStatus = 1;
        C.matchedPoint = M;
        C.segIndex = segIndex;
        C.cleanBearing = prevCourse;
        C.curLink = link;
        C.matchDist = dist;
        C.cleanSpeed = prevSpeed;
        noteBearings(net, prevCourse, C.bearing);
        return kMatchHeld;
    };
    LinkSegment seg;
    if (fresh) {
        if (n > 1 && moveAgainstLink(seg)) return hold(seg.first, LineKey{}, prevDist);
        C.matchDist = 0;
    } else if (K == prevLink) {
        if (moveAgainstLink(seg) && c > 0) return hold(seg.first, prevLink, 0);
        C.matchDist = prevDist + NaviUtil::Distance(Q, M);
    } else {
        const bool straightOn = succAtEnd == 1 && prev != nullptr && s == prev->iPntNum - 1;
        C.matchDist = straightOn ? prevDist + NaviUtil::Distance(Q, M) : 0;
    }

    C.locStatus = 2;
    C.matchedPoint = Q;
    C.segIndex = s;
    C.curLink = K;
    C.cleanBearing = z;
    C.linkAttr = L.cAttr;
    noteBearings(net, z, C.bearing);
    updateTopo(net, K, 1.0);
    return 0;
}

}  // namespace

int MapMatch(NaviRoadNet& net, Location_info_t* fixes, int n, double r, Model* model) {
    const int result = MatchNewest(net, fixes, n, r, model);
    if (n >= 1) {
        // The course along the road the fix is placed on: the matched segment's azimuth, or the
        // course kept with a held position; an unplaced fix keeps its measured course.
        Location_info_t& C = fixes[n - 1];
        C.matchedBearing = C.locStatus != 0 ? C.cleanBearing : C.bearing;
    }
    return result;
}

int BestMatch(NaviRoadNet& net, const _Point_t& P, const _Point_t& B, double h, double v,
              const std::vector<NaviLink>& candidates, _Point_t& matched, double& azimuth,
              int& segIndex, Model* model) {
    if (candidates.empty()) return -1;
    const double w = v >= 7 ? 1.0 : v > 0 ? v / 7.0 : 0.0;
    double distWeight = 0.3, routeBonus = 0.05;
    if (v >= 3) {
        if (net.m_accRadius < 15) {
            routeBonus = 0.02;
        } else if (net.m_accRadius >= 40) {
            routeBonus = 0.08;
            if (v > 5) distWeight = 0.15;
        }
    }
    double best = -2.0;
    int bestIdx = -1;
    const double g = NaviUtil::Azimuth(B, P);
    bool haveCurDir = false, haveNextDir = false;
    double curDir = 0, nextDir = 0;

    for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
        const NaviLink& L = candidates[i];
        const int n = L.iPntNum;
        if (n < 2) continue;
        const LineKey K = NaviRoadNet::GetKey(L);
        int a = -1;
        NaviUtil::Distance(B, L.pPoints, n, a);
        if (a < 0) continue;
        const LinkSegment sb = segmentAt(L, a);
        const _Point_t Bp = NaviUtil::IsProjectOnLineSegment(B, sb.a, sb.b)
                                ? NaviUtil::ProjectPoint(B, sb.a, sb.b)
                                : L.pPoints[a];
        int b = -1;
        const double dP = NaviUtil::Distance(P, L.pPoints, n, b);
        if (b < 0) continue;
        const LinkSegment sp = segmentAt(L, b);
        const _Point_t Pp = NaviUtil::IsProjectOnLineSegment(P, sp.a, sp.b)
                                ? NaviUtil::ProjectPoint(P, sp.a, sp.b)
                                : L.pPoints[b];
        const double y = a == b  ? NaviUtil::Azimuth(sp.a, sp.b)
                         : a < b ? NaviUtil::Azimuth(Bp, Pp)
                                 : NaviUtil::Azimuth(Pp, Bp);
        if (K == net.m_curRouteLink) {
            haveCurDir = true;
            curDir = y;
        }
        if (K == net.m_nextRouteLink) {
            haveNextDir = true;
            nextDir = y;
        }
        const double e1 = fold(std::fabs(g - y));
        const double e2 = fold(std::fabs(h - y));
        double score = distWeight * (60 - dP) / 60 + 0.5 * w * cosDeg(1.5 * e2) +
                       0.2 * w * cosDeg(1.5 * e1) +
                       0.2 * w * cosDeg(net.m_turnAccum - (y - net.m_lastLinkAz));
        if (net.m_topoRoot != nullptr) score += topoRelationship(net, K) / 10.0 * 0.1;
        if (onRoute(model, K)) {
            score += routeBonus;
            if (v < 3 || (e1 < 10 && e2 < 10)) {
                score += 0.04;
            } else if (e1 < 20 && e2 < 20) {
                score += 0.02;
            }
        }
        if (score > best && score > 0.1) {
            best = score;
            bestIdx = i;
            segIndex = b;
            azimuth = NaviUtil::Azimuth(sp.a, sp.b);
            matched = Pp;
        }
    }

    if (best > 1.0) {
        net.m_radiusFactor = 2.0f;
    } else if (best >= 0.8) {
        net.m_radiusFactor = static_cast<float>(1.0 / best + 1.0);
    } else if (bestIdx >= 0 && v >= 7) {
        net.m_radiusFactor = 2.5f;
    }
    if (bestIdx < 0) {
        net.m_deviation = 0;
        return -1;
    }

    const LineKey K = NaviRoadNet::GetKey(candidates[bestIdx]);
    double t = 0;
    if (K == net.m_curRouteLink || K == net.m_nextRouteLink) {
        t = 0;
    } else if (K.from == net.m_curRouteLink.to) {
        t = haveNextDir ? std::fabs(h - nextDir) : 0;
    } else if (K.from == net.m_curRouteLink.from) {
        t = haveCurDir ? std::fabs(h - curDir) : 0;
    }
    if (t > 180) t = 360 - t;
    int level = 0;
    if (v >= 7) {
        level = t < 30 ? 0 : t < 50 ? 1 : t < 75 ? 2 : 3;
        if (v > 12) ++level;
    }
    net.m_deviation = level;

    if (K != net.m_curRouteLink && model != nullptr) {
        auto it = model->routeLinkIndex.find(K);
        if (it != model->routeLinkIndex.end()) {
            net.m_curRouteLink = K;
            const int p = it->second;
            const int last = static_cast<int>(model->routeLinks.size()) - 1;
            net.m_nextRouteLink = LineKey{};
            if (p < last) {
                const RouteLink& nl = model->routeLinks[p + 1];
                const int np = static_cast<int>(model->routePoints.size());
                if (nl.firstPoint >= 0 && nl.lastPoint < np) {
                    const _Point_t& f = model->routePoints[nl.firstPoint];
                    const _Point_t& l = model->routePoints[nl.lastPoint];
                    net.m_nextRouteLink = {{int(f.x), int(f.y)}, {int(l.x), int(l.y)}};
                }
            }
        }
    }
    return bestIdx;
}

int SearchEdgeNode(NaviRoadNet& net, std::vector<int>& out, const LineKey& start, double maxDist) {
    if (net.m_links.count(start) == 0) return 0;
    struct Item {
        LineKey key;
        double dist;
    };
    std::deque<Item> queue{{start, 0}};
    if (auto from = net.m_nodes.find(start.from); from != net.m_nodes.end()) {
        for (const PointKey& t : from->second.pSucc) queue.push_back({{start.from, t}, 0});
    }
    std::set<LineKey> visited;
    std::set<int> found;
    while (!queue.empty()) {
        const Item item = queue.front();
        queue.pop_front();
        visited.insert(item.key);
        if (item.dist > maxDist) continue;
        auto link = net.m_links.find(item.key);
        auto node = net.m_nodes.find(item.key.to);
        // A key whose link or end node the cache lacks leads nowhere: skip it.
        if (link == net.m_links.end() || node == net.m_nodes.end()) continue;
        const NaviNode& N = node->second;
        if (N.iSuccNum < 2) {
            found.insert(N.iNodeId);
            continue;
        }
        for (const PointKey& t : N.pSucc) {
            const LineKey next{item.key.to, t};
            if (visited.count(next) != 0) continue;
            queue.push_back({next, item.key == start ? 0.0 : item.dist + link->second.dLength});
        }
    }
    out.insert(out.end(), found.begin(), found.end());
    return static_cast<int>(out.size());
}

}  // namespace norvi::map::naviengine
