#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/Queries/DriveNavigationInfo.h"
#include "app/Route/ZVRouteSearcher.h"
#include "platform/ui/Window.h"

namespace routepanel::testing {

inline ZVRouteSummaryInfoPtr summary(const std::string& id, unsigned long seconds,
                                     unsigned long metres, int charge = 0) {
    auto s = std::make_shared<ZVRouteSummaryInfo>();
    s->routeId = id;
    s->time = seconds * 1000;
    s->distance = metres;
    s->charge = charge;
    return s;
}

inline DriveNavigationStepPtr step(int index, const std::string& desc,
                                   std::vector<DriveNavigationStepPtr> subs = {}) {
    auto s = std::make_shared<DriveNavigationStep>();
    s->index = index;
    s->desc = desc;
    s->steps = std::move(subs);
    return s;
}

inline DriveNavigationSegmentPtr segment(int index, std::vector<int> subIndexes = {}) {
    auto s = std::make_shared<DriveNavigationSegment>();
    s->index = index;
    for (int i : subIndexes) {
        auto sub = std::make_shared<DriveNavigationSegment>();
        sub->index = i;
        s->segments.push_back(sub);
    }
    return s;
}

// Two plain steps, then one of three sub-steps: five numbered texts over four segments, the
// third split in three.
inline DriveNavigationInfoPtr cityRoute(const std::string& id = "route-a") {
    auto r = std::make_shared<DriveNavigationInfo>();
    r->routeId = id;
    r->start = "我的位置";
    r->end = "北京南站";
    r->tactic = 4;
    r->steps = {step(1, "从起点向[正东方向]出发，沿[长安街]行驶800米"),
                step(2, "右转进入[东三环中路]，行驶2.1公里"),
                step(3, "",
                     {step(1, "靠左进入[京沈高速]"), step(2, "沿[京沈高速]行驶12公里"),
                      step(3, "到达[北京南站]")})};
    r->route = std::make_shared<DriveNavigationRoute>();
    r->route->segments = {segment(1), segment(2), segment(3, {1, 2, 3}), segment(4)};
    return r;
}

// One finger from `from` moving by `dy` in steps of 0.01 s at `speed` points per second, then
// lifted where it stopped; returns the time after it.
inline double drag(ui::Window& w, ui::Point from, double dy, double speed, double t = 0) {
    const double step = (dy < 0 ? -speed : speed) * 0.01;
    const int steps = static_cast<int>(std::abs(dy / step) + 0.5);
    w.touch(ui::TouchPhase::kBegan, {from}, t);
    ui::Point p = from;
    for (int i = 1; i <= steps; ++i) {
        p.y += step;
        w.touch(ui::TouchPhase::kMoved, {p}, t + 0.01 * i);
    }
    w.touch(ui::TouchPhase::kEnded, {p}, t + 0.01 * steps);
    return t + 0.01 * steps + 0.5;
}

}  // namespace routepanel::testing
