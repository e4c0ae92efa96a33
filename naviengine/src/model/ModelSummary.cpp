#include <cstdio>
#include <cstdlib>

#include "naviengine/src/NaviUtils.h"
#include "naviengine/src/model/CheckedNumber.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/pb/route.pb.h"

namespace norvi::map::naviengine {

namespace pb = com::norvi::proto;

std::string RouteTimeText(int seconds) {
    const int m = seconds / 60 + 1;
    const int h = m / 60;
    const int d = m / 1440;
    char buf[64];
    if (m < 60) {
        std::snprintf(buf, sizeof buf, "%d分钟", m);
    } else if (m < 1440) {
        if (m % 60 == 0) {
            std::snprintf(buf, sizeof buf, "%d小时", h);
        } else {
            std::snprintf(buf, sizeof buf, "%d小时%d分钟", h, m % 60);
        }
    } else if (h % 24 == 0) {
        std::snprintf(buf, sizeof buf, "%d天", d);
    } else {
        std::snprintf(buf, sizeof buf, "%d天%d小时", d, h % 24);
    }
    return buf;
}

int ProcessTags(_Step_t& step) {
    std::string text = step.desc;
    std::vector<_Tag_t> tags;
    long close = -1;
    for (long i = static_cast<long>(text.size()) - 1; i >= 0; --i) {
        if (text[i] == ']') {
            close = i;
            continue;
        }
        if (text[i] != '[' || close < 0) continue;
        const std::string content = text.substr(i + 1, close - i - 1);
        const std::vector<std::string> f = split(content, ',');
        _Tag_t tag;
        std::string display = content;
        if (f.size() >= 2) {
            display = f[0];
            tag.caption = f[0];
            tag.type = TextIntegerOf<int>(f[1]).value_or(0);
            if (f.size() >= 3) {
                tag.x = std::strtod(f[2].c_str(), nullptr);
                if (f.size() >= 4) tag.y = std::strtod(f[3].c_str(), nullptr);
            }
            if (f.size() >= 5) tag.price = std::strtof(f[4].c_str(), nullptr);
            if (f.size() >= 6) tag.distance = std::strtof(f[5].c_str(), nullptr);
            if (f.size() >= 9) {
                tag.tollStartName = f[6];
                tag.tollStartX = std::strtod(f[7].c_str(), nullptr);
                tag.tollStartY = std::strtod(f[8].c_str(), nullptr);
            }
        } else {
            tag.caption = content;
        }
        tag.chargeCount = tag.price > 0 ? 1 : 0;
        tags.insert(tags.begin(), tag);
        text.replace(static_cast<size_t>(i), static_cast<size_t>(close - i + 1),
                     "[" + display + "]");
        step.desc = text;
        close = -1;
    }
    if (!tags.empty()) step.tags = std::move(tags);
    return 0;
}

namespace {

void ProcessSteps(std::vector<_Step_t>& list,
                  const google::protobuf::RepeatedPtrField<pb::Step>& steps) {
    if (!list.empty() && !steps.empty()) list.clear();
    for (const pb::Step& s : steps) {
        _Step_t step;
        step.index = s.id();
        step.desc = s.desc();
        ProcessTags(step);
        ProcessSteps(step.steps, s.steps());
        list.push_back(std::move(step));
    }
}

void ProcessSegment(std::vector<_Segment_t>& list,
                    const google::protobuf::RepeatedPtrField<pb::Segment>& segments) {
    for (const pb::Segment& s : segments) {
        _Segment_t seg;
        seg.index = s.id();
        seg.distance = s.distance();
        seg.wayLevel = s.way().level();
        seg.wayName = s.way().name();
        const pb::Feature& f = s.feature();
        seg.maxX = f.bounds().max_point().x();
        seg.maxY = f.bounds().max_point().y();
        seg.minX = f.bounds().min_point().x();
        seg.minY = f.bounds().min_point().y();
        seg.caption = f.caption();
        seg.type = f.ext4();
        seg.pointIndex = f.points().index();
        seg.pointEndIndex = f.points().eidx();
        seg.levels = f.points().levels();
        seg.text = f.points().txt();
        seg.pointsType = f.points().type();
        seg.precision = f.points().precision();
        seg.pointCount = f.points().pointcount();
        ProcessSegment(seg.segments, s.segments());
        list.push_back(std::move(seg));
    }
}

void ProcessRouteBook(const pb::RoadBook& book, _roadBook_t& out) {
    out.caption = book.caption();
    out.desc = book.desc();
    out.detail = book.detail();
    out.scenicPoints.clear();
    for (const pb::ScenicPoint& sp : book.scenic_points()) {
        _scenicPoint_t p;
        p.caption = sp.caption();
        p.desc = sp.desc();
        p.detail = sp.detail();
        p.notes.assign(sp.notes().begin(), sp.notes().end());
        out.scenicPoints.push_back(std::move(p));
    }
}

void WayPoints(std::vector<_Way_Point_t>& out, const pb::Path& path) {
    out.clear();
    for (const pb::WayPoint& w : path.waypoints()) {
        out.push_back(
            {w.caption(), static_cast<double>(w.coord().x()), static_cast<double>(w.coord().y())});
    }
}

void Ends(_RouteService_info_t& s, const pb::PathResult& r) {
    s.start = r.start().caption();
    s.startCity = r.start().city();
    s.startUID = r.start().uid();
    s.startX = r.start().coord().x();
    s.startY = r.start().coord().y();
    s.end = r.end().caption();
    s.endCity = r.end().city();
    s.endUID = r.end().uid();
    s.endX = r.end().coord().x();
    s.endY = r.end().coord().y();
}

}  // namespace

void Model::FillSummary(_RouteService_info_t& s, const pb::PathResult& reply,
                        const pb::Path& path) {
    routeId = reply.route_id();
    WayPoints(s.waypoints, path);
    for (const pb::Point& v : reply.via_points()) {
        s.viaPoints.push_back(
            {static_cast<double>(v.coord().x()), static_cast<double>(v.coord().y()), v.caption()});
    }
    ProcessRouteBook(reply.road_book(), s.roadBook);
    if (path.has_traffic()) {
        useSummaryTraffic = false;
        ProcessTraffic(s.traffic, path.traffic());
    }
    ProcessSteps(s.steps, path.steps());
    for (const pb::Route& r : path.routes()) {
        s.routeDistance += r.distance();
        ProcessSegment(s.routeSegments, r.segments());
    }
    s.routeTime = path.time_ms() / 1000;
    s.taxiFee = path.price();
    s.cost = path.cost();
    s.distance = path.distance();
    s.time = RouteTimeText(s.routeTime);
    for (const pb::CandidatePath& c : reply.candidate_paths()) {
        s.candidatePaths.push_back({c.id(), c.distance(), c.time(), c.tactic(), c.ext5()});
    }
    Ends(s, reply);
    s.routeId = reply.route_id();
    s.logId = reply.log_id();
    s.tactic = path.tactic();
}

int Model::ProcessRouteDataForApp(const pb::PathResult& reply) {
    for (const pb::Path& path : reply.paths()) {
        _RouteService_info_t s;
        FillSummary(s, reply, path);
        vecRouteServiceInfo.push_back(std::move(s));
    }
    return 0;
}

int Model::processOptRouteDataForApp(const pb::PathResult& reply) {
    if (reply.paths_size() == 0) return 0;
    const pb::Path& path = reply.paths(0);
    _RouteService_info_t& s = optRouteInfo;
    WayPoints(s.waypoints, path);
    if (path.has_traffic()) {
        useSummaryTraffic = false;
        s.traffic.segments.clear();
        ProcessTraffic(s.traffic, path.traffic());
    }
    s.steps.clear();
    ProcessSteps(s.steps, path.steps());
    s.routeSegments.clear();
    // The record is reused from offer to offer: its sums start again each time.
    s.routeDistance = 0;
    s.routeTime = 0;
    for (const pb::Route& r : path.routes()) {
        s.routeDistance += r.distance();
        s.routeTime += r.time();
        ProcessSegment(s.routeSegments, r.segments());
    }
    s.taxiFee = path.price();
    s.time = std::to_string(path.time()) + "分钟";
    s.cost = path.cost();
    s.distance = path.distance();
    Ends(s, reply);
    s.logId = reply.log_id();
    s.routeId = reply.route_id();
    return 0;
}

}  // namespace norvi::map::naviengine
