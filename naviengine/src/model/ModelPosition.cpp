#include <climits>

#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/NaviResult.h"
#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/model/Model.h"

namespace norvi::map::naviengine {

namespace {

// Shared by every model: the distance answered when a camera's distance comes out as nothing.
double g_lastCameraDist = 0;

struct Placement {
    bool ok = false;
    int s = -1;    // nearest segment or vertex, relative to the stretch
    int next = 0;  // the next point, relative to the stretch
    _Point_t q;    // the position placed on the stretch
};

// Places p on points[first..last] (both included).
Placement Place(const std::vector<_Point_t>& pts, int first, int last, const _Point_t& p) {
    Placement r;
    const int n = last - first + 1;
    if (first < 0 || n < 1 || last >= static_cast<int>(pts.size())) return r;
    const _Point_t* P = pts.data() + first;
    if (n == 1) {
        r.ok = true;
        r.s = 0;
        r.next = 0;
        r.q = P[0];
        return r;
    }
    int s = -1;
    NaviUtil::Distance(p, P, n, s);
    if (s < 0 || s >= n) return r;
    _Point_t a, b;
    if (s == n - 1) {
        a = P[s - 1];
        b = P[s];
        r.next = s;
    } else {
        a = P[s];
        b = P[s + 1];
        r.next = s + 1;
    }
    r.q = NaviUtil::IsProjectOnLineSegment(p, a, b) ? NaviUtil::ProjectPoint(p, a, b) : P[s];
    r.s = s;
    r.ok = true;
    return r;
}

bool HasManoeuvre(const NaviPoint& p) {
    return p.type != 0 || p.turnTo != 0;
}

bool Eligible(const GuidanceGenerator& g, double dist, int margin) {
    if (g.minDist == INT_MAX) return true;
    return dist <= margin + g.trigerDist && dist <= g.maxDist && dist > g.minDist && !g.played;
}

// Whole metres along the shape from the placed position to shape point `to`.
int MetresTo(const std::vector<_Point_t>& pts, int nextGlobal, const _Point_t& q, int to) {
    const int count = to - nextGlobal + 1;
    const int along = count >= 1 ? static_cast<int>(NaviUtil::Length(pts, nextGlobal, count)) : 0;
    return along + static_cast<int>(NaviUtil::Distance(q, pts[nextGlobal]));
}

}  // namespace

int Model::FindCurNaviPoint(_Point_t pos, LineKey key, NaviPoint& out, std::string& text,
                            std::string& plainText, double& dist, double speed, bool force) {
    const int count = static_cast<int>(naviPoints.size());
    if (nextManoeuvre == 0) {
        if (count == 0 || naviPoints[0].generators.empty()) return 1;
        GuidanceGenerator& g = naviPoints[0].generators[0];
        g.GenerateEx(0, text, plainText);
        g.played = true;
        out = naviPoints[0];
        nextManoeuvre = nextNaviPoint = 1;
        return 0;
    }
    RouteLink link;
    int linkIdx = 0;
    if (FindLinkInRoute(key, link, linkIdx) == 0) return 1;
    if (count == 0) return 1;

    int i = nextNaviPoint;
    while (i < count - 1 && naviPoints[i].idx < link.lastPoint) ++i;
    if (i >= count) i = count - 1;
    nextNaviPoint = i;
    int j = i;
    while (j < count - 1 && !HasManoeuvre(naviPoints[j])) ++j;
    nextManoeuvre = j;
    int k = i - 1;
    while (k > 0 && !HasManoeuvre(naviPoints[k])) --k;
    prevManoeuvre = k < 0 ? 0 : k;
    if (nextNaviPoint >= count || nextManoeuvre >= count || prevManoeuvre >= count) return 1;

    out = naviPoints[nextManoeuvre];
    NaviPoint& scan = naviPoints[nextNaviPoint];
    const Placement at = Place(routePoints, link.firstPoint, scan.idx, pos);
    if (!at.ok) return kNaviNotOnRoute;
    const int nextGlobal = link.firstPoint + at.next;
    dist = NaviUtil::Distance(at.q, routePoints[nextGlobal]) +
           NaviUtil::Length(routePoints, nextGlobal, scan.idx - nextGlobal + 1);

    if (scan.generators.empty()) {
        text.clear();
        return 0;
    }
    const bool longRange = scan.roadLevel == 1 || scan.roadLevel == 4;
    const int t0 = scan.generators[0].trigerDist;
    int margin = longRange ? (t0 < 1001 ? t0 / 4 : 200) : (t0 < 404 ? t0 / 4 : 100);

    // The destination follows closely: its prompt goes with this point's.
    if (nextNaviPoint == count - 2 && !naviPoints[count - 1].generators.empty()) {
        NaviPoint& last = naviPoints[count - 1];
        GuidanceGenerator& G = last.generators.back();
        const int E = G.trigerDist;
        const bool lastLong = last.roadLevel == 1 || last.roadLevel == 4;
        const int l = (lastLong && E >= 1001) ? 200 : E / 4;
        if (dist + scan.distanceToTail < E + l && (!G.played || force)) {
            std::string q;
            for (GuidanceGenerator& g : scan.generators) {
                if (!Eligible(g, dist, margin)) continue;
                g.played = true;
                g.GenerateEx(g.trigerDist, q, plainText);
                break;
            }
            G.played = true;
            text = q + text;
            out = last;
            return 0;
        }
    }

    if (dist <= margin + t0 || dist <= 0.0001 || force) {
        const int n = static_cast<int>(scan.generators.size());
        bool suffix = false;
        int taken = -1;
        for (int g = 0; g < n; ++g) {
            GuidanceGenerator& gen = scan.generators[g];
            if (g == n - 1 && HasManoeuvre(scan)) {
                margin = margin < 91 ? margin / 3 : 30;
                if (!roadEntered) suffix = true;
            }
            if (Eligible(gen, dist, margin)) {
                if (gen.trigerDist == 2000 && speed < 27.8 && dist > margin + 1000) {
                    gen.trigerDist = 1000;
                    NaviConsoleLine(NaviConsoleLevel::kDebug,
                                    "^^^^^^^^^^^^^^^^^^^^ High way feature activated");
                    continue;
                }
                if (gen.trigerDist == 2000) {
                    NaviConsoleLine(NaviConsoleLevel::kDebug,
                                    "^^^^^^^^^^^^^^^^^^^ Got a 2000 triger distance");
                }
                taken = g;
                break;
            }
            if (dist > margin + gen.trigerDist) break;
        }
        if (taken >= 0) {
            GuidanceGenerator& gen = scan.generators[taken];
            int g = static_cast<int>(std::min(static_cast<double>(gen.trigerDist), dist));
            if (g > 100) g = (g + 49) / 100 * 100;
            std::string rendered;
            if (!gen.played) {
                gen.GenerateEx(g, rendered, plainText);
                if (suffix && !scan.gotoRoad.empty()) rendered += "进入" + scan.gotoRoad;
            }
            text = rendered;
            roadEntered = true;
            for (int m = 0; m <= taken; ++m) scan.generators[m].played = true;
            return 0;
        }
    }

    if (force && !naviPoints[nextManoeuvre].generators.empty()) {
        double q = dist;
        for (int m = nextNaviPoint; m < nextManoeuvre; ++m) q += naviPoints[m].distanceToNext;
        std::vector<GuidanceGenerator>& gens = naviPoints[nextManoeuvre].generators;
        int pick = -1;
        for (int m = 0; m < static_cast<int>(gens.size()); ++m) {
            if (gens[m].played) continue;
            if (pick < 0 || gens[m].trigerDist > gens[pick].trigerDist) pick = m;
        }
        if (pick < 0) pick = static_cast<int>(gens.size()) - 1;
        GuidanceGenerator& gen = gens[pick];
        gen.GenerateEx(static_cast<int>(q), text, plainText);
        if (q < 2.0 * gen.trigerDist) {
            gen.played = true;
        } else if (gen.text == "前方到达终点,导航结束") {
            text.clear();
        }
    }
    return 0;
}

int Model::FindCurCamera(_Point_t pos, const NaviPoint& naviPoint, LineKey key, Camera& out,
                         std::string& text, double& dist) {
    dist = 0;
    RouteLink link;
    int linkIdx = 0;
    if (FindLinkInRoute(key, link, linkIdx) == 0) return 1;
    const int n = static_cast<int>(cameras.size());
    auto passBehind = [&](int limit, bool& answered) {
        while (curCamera < n && cameras[curCamera].pointIndex <= limit) {
            Camera& c = cameras[curCamera++];
            if (c.announced != 2) {
                c.announced = 2;
                out.announced = 2;
                answered = true;
                return;
            }
        }
    };
    bool answered = false;
    passBehind(link.firstPoint, answered);
    if (answered) return 0;
    if (curCamera >= n) return 1;

    const Placement at = Place(routePoints, link.firstPoint, link.lastPoint, pos);
    if (!at.ok) return 1;
    passBehind(link.firstPoint + at.s, answered);
    if (answered) return 0;
    if (curCamera >= n) return 1;

    Camera& cam = cameras[curCamera];
    const int A = MetresTo(routePoints, link.firstPoint + at.next, at.q, cam.pointIndex);
    if (A <= 0) {
        dist = g_lastCameraDist;
    } else {
        dist = A;
        if (A <= 9) cam.announced = 2;
    }
    g_lastCameraDist = dist;

    const int reach = (naviPoint.roadLevel == 1 || naviPoint.roadLevel == 4) ? 600 : 250;
    if (dist > reach || cam.announced != 0) {
        out = cam;
        return 0;
    }
    GuidanceGenerator gen(serverTemplates[cam.speedLimit > 0 ? 100 : 101]);
    gen.GenerateCam(static_cast<int>(dist), cam.kind, cam.speedLimit, text);
    cam.announced = 1;
    out = cam;
    return 0;
}

bool Model::isNearForkPoint(_Point_t pos, const NaviPoint& /*naviPoint*/, LineKey key,
                            std::string& text, double& dist) {
    if (forkIdx < 0 || forkIdx >= static_cast<int>(routePoints.size())) return false;
    RouteLink link;
    int linkIdx = 0;
    if (FindLinkInRoute(key, link, linkIdx) == 0) return false;
    const Placement at = Place(routePoints, link.firstPoint, link.lastPoint, pos);
    if (!at.ok || forkIdx < link.firstPoint + at.s) return false;
    const int nextGlobal = std::min(link.firstPoint + at.next, forkIdx);
    const int t = MetresTo(routePoints, nextGlobal, at.q, forkIdx);
    dist = t;
    if (forkNaviPoint.generators.empty()) return false;
    const GuidanceGenerator& F = forkNaviPoint.generators[0];
    if (t > F.trigerDist) return false;
    if (t >= 500) {
        text = F.text;
        return true;
    }
    hasOpt = false;
    clearOpt();
    return false;
}

int Model::FindCurWayPoint(_Point_t pos, LineKey key, WayPoint& /*out*/, double& /*dist*/) {
    RouteLink link;
    int linkIdx = 0;
    if (FindLinkInRoute(key, link, linkIdx) == 0) return 0;
    const int last = static_cast<int>(vecWayPoints.size()) - 1;
    // A via point is passed once the vehicle's link starts at it or beyond, or the vehicle has
    // gone past its shape point on the link that holds it. The destination is never passed.
    while (curWayPoint < last) {
        const int at = vecWayPoints[curWayPoint].pointIdx;
        bool passed = at >= 0 && link.firstPoint >= at;
        if (!passed && at > link.firstPoint && at <= link.lastPoint) {
            const Placement p = Place(routePoints, link.firstPoint, link.lastPoint, pos);
            passed = p.ok && link.firstPoint + p.s >= at;
        }
        if (!passed) break;
        ++curWayPoint;
    }
    return 0;
}

int Model::NearEnd(const Location_info_t& fix) const {
    if (naviPoints.empty()) return 0;
    const int idx = naviPoints.back().idx;
    if (idx < 0 || idx >= static_cast<int>(routePoints.size())) return 0;
    const _Point_t here = fix.locStatus != 0 ? fix.matchedPoint : _Point_t{fix.x, fix.y};
    return NaviUtil::Distance(here, routePoints[idx]) <= 100 ? 1 : 0;
}

}  // namespace norvi::map::naviengine
