// A drive through the sample city along its named streets, for the demo's guided trip.
#include <algorithm>
#include <cmath>
#include <optional>

#include "tools/samplecity/SampleCity.h"

namespace tools {

namespace {

using fixtures::XY;

double length(const std::vector<XY>& line) {
    double total = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        total += std::hypot(line[i + 1].first - line[i].first, line[i + 1].second - line[i].second);
    return total;
}

// Distance along `line` of its point nearest to `p`.
double along(const std::vector<XY>& line, XY p) {
    double best = 1e18, at = 0, walked = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double dx = line[i + 1].first - line[i].first,
                     dy = line[i + 1].second - line[i].second;
        const double len = std::hypot(dx, dy);
        double t = len > 0 ? ((p.first - line[i].first) * dx + (p.second - line[i].second) * dy) /
                                 (len * len)
                           : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double d =
            std::hypot(line[i].first + t * dx - p.first, line[i].second + t * dy - p.second);
        if (d < best) best = d, at = walked + t * len;
        walked += len;
    }
    return at;
}

// The first crossing of a and b, as distances along each.
std::optional<std::pair<double, double>> crossing(const std::vector<XY>& a,
                                                  const std::vector<XY>& b) {
    double walkedA = 0;
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        const XY p = a[i], r{a[i + 1].first - p.first, a[i + 1].second - p.second};
        double walkedB = 0;
        for (size_t j = 0; j + 1 < b.size(); ++j) {
            const XY q = b[j], s{b[j + 1].first - q.first, b[j + 1].second - q.second};
            const double den = r.first * s.second - r.second * s.first;
            if (std::abs(den) > 1e-9) {
                const double t =
                    ((q.first - p.first) * s.second - (q.second - p.second) * s.first) / den;
                const double u =
                    ((q.first - p.first) * r.second - (q.second - p.second) * r.first) / den;
                if (t >= 0 && t <= 1 && u >= 0 && u <= 1)
                    return std::make_pair(walkedA + t * std::hypot(r.first, r.second),
                                          walkedB + u * std::hypot(s.first, s.second));
            }
            walkedB += std::hypot(s.first, s.second);
        }
        walkedA += std::hypot(r.first, r.second);
    }
    return std::nullopt;
}

XY pointAt(const std::vector<XY>& line, double at) {
    double walked = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double len =
            std::hypot(line[i + 1].first - line[i].first, line[i + 1].second - line[i].second);
        if (walked + len >= at && len > 0) {
            const double t = (at - walked) / len;
            return {line[i].first + t * (line[i + 1].first - line[i].first),
                    line[i].second + t * (line[i + 1].second - line[i].second)};
        }
        walked += len;
    }
    return line.back();
}

// The part of `line` from distance `from` to distance `to` (backwards when to < from).
std::vector<XY> cut(const std::vector<XY>& line, double from, double to) {
    std::vector<XY> out = {pointAt(line, std::min(from, to))};
    double walked = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        walked +=
            std::hypot(line[i + 1].first - line[i].first, line[i + 1].second - line[i].second);
        if (walked > std::min(from, to) && walked < std::max(from, to)) out.push_back(line[i + 1]);
    }
    out.push_back(pointAt(line, std::max(from, to)));
    if (to < from) std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

std::vector<CityStreet> SampleCity::demoDrive() const {
    // North up the main road through mainRoadPoint(), right onto the first main street that
    // crosses it 400 m on, then left onto the first minor street half a kilometre along that.
    const CityStreet* first = nullptr;
    double nearest = 1e18;
    for (const CityStreet& s : streets_) {
        if (s.code != "road" || s.points.size() < 2) continue;
        const XY p = pointAt(s.points, along(s.points, mainRoad_));
        const double d = std::hypot(p.first - mainRoad_.first, p.second - mainRoad_.second);
        if (d < nearest) nearest = d, first = &s;
    }
    if (first == nullptr) return {};
    const double start = along(first->points, mainRoad_);
    const auto next = [&](const CityStreet& on, double from, double ahead, const char* code)
        -> std::optional<std::pair<const CityStreet*, std::pair<double, double>>> {
        std::optional<std::pair<const CityStreet*, std::pair<double, double>>> best;
        for (const CityStreet& s : streets_) {
            if (&s == &on || s.code != code) continue;
            const auto c = crossing(on.points, s.points);
            if (!c || c->first < from + ahead) continue;
            if (!best || c->first < best->second.first) best = std::make_pair(&s, *c);
        }
        return best;
    };
    const auto second = next(*first, start, 400, "road");
    if (!second) return {};
    const CityStreet& b = *second->first;
    const double turnB = second->second.second;
    const auto third = next(b, turnB, 500, "road_minor");
    if (!third) return {};
    const CityStreet& c = *third->first;
    const double turnC = third->second.second;
    const double endC = turnC + 400 <= length(c.points) ? turnC + 400 : std::max(0.0, turnC - 400);
    return {{first->code, first->name, cut(first->points, start, second->second.first)},
            {b.code, b.name, cut(b.points, turnB, third->second.first)},
            {c.code, c.name, cut(c.points, turnC, endC)}};
}

std::vector<CityStreet> SampleCity::longDrive(double metres) const {
    // From the main road nearest the south-west of the city, each time on to the first main
    // road crossing the current one at least 600 m on, the way along it that leaves more to
    // drive, until the drive is long enough or no main road crosses ahead.
    const XY from{kOriginX + 700, kOriginY + 500};
    const CityStreet* on = nullptr;
    double nearest = 1e18;
    for (const CityStreet& s : streets_) {
        if (s.code != "road" || s.points.size() < 2) continue;
        const XY p = pointAt(s.points, along(s.points, from));
        const double d = std::hypot(p.first - from.first, p.second - from.second);
        if (d < nearest) nearest = d, on = &s;
    }
    std::vector<CityStreet> out;
    if (on == nullptr) return out;
    double at = along(on->points, from), driven = 0;
    bool forwards = true;
    std::vector<const CityStreet*> used = {on};
    while (driven < metres) {
        const CityStreet* best = nullptr;
        std::pair<double, double> where{0, 0};
        bool bestForwards = true;
        double bestGap = 1e18;
        for (const CityStreet& s : streets_) {
            if ((s.code != "road" && s.code != "highway") ||
                std::find(used.end() - std::min<long>(3, long(used.size())), used.end(), &s) !=
                    used.end())
                continue;
            const auto c = crossing(on->points, s.points);
            if (!c) continue;
            const double gap = forwards ? c->first - at : at - c->first;
            if (gap < 600 || gap >= bestGap) continue;
            // On along the next street towards the middle of the city, with room to drive.
            const double ahead = length(s.points) - c->second, behind = c->second;
            const XY there = pointAt(s.points, c->second);
            const XY onwards = pointAt(s.points, std::min(length(s.points), c->second + 300));
            const XY middle{kOriginX + kSide / 2, kOriginY + kSide / 2};
            const bool inwards =
                std::hypot(onwards.first - middle.first, onwards.second - middle.second) <
                std::hypot(there.first - middle.first, there.second - middle.second);
            if ((inwards ? ahead : behind) < 700) continue;
            best = &s, where = *c, bestGap = gap, bestForwards = inwards;
        }
        if (best == nullptr) {
            // The city ends ahead: drive the rest of this street and stop.
            out.push_back(
                {on->code, on->name, cut(on->points, at, forwards ? length(on->points) : 0)});
            break;
        }
        out.push_back({on->code, on->name, cut(on->points, at, where.first)});
        driven += bestGap;
        on = best;
        at = where.second;
        forwards = bestForwards;
        used.push_back(on);
    }
    return out;
}

}  // namespace tools
