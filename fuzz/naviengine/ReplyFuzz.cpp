// Arbitrary bytes as each reply of the route service; what parses is walked and copied.
#include <cstddef>
#include <cstdint>
#include <string>

#include "naviengine/src/NaviUtils.h"
#include "naviengine/src/PbParse.h"
#include "naviengine/src/pb/common.pb.h"
#include "naviengine/src/pb/log.pb.h"
#include "naviengine/src/pb/query.pb.h"
#include "naviengine/src/pb/route.pb.h"
#include "naviengine/src/pb/toplogymatch.pb.h"
#include "naviengine/src/pb/traffic.pb.h"

namespace pb = com::norvi::proto;
using norvi::map::naviengine::ParseReply;
using norvi::map::naviengine::QMDecodeCoordinates;
using norvi::map::naviengine::QMDecodeCoordinatesOfRoadNetwork;

namespace {

size_t sink = 0;

void WalkLink(const pb::ToplogyLink& link) {
    sink += QMDecodeCoordinatesOfRoadNetwork(link.shape()).size();
}

void WalkStep(const pb::Step& step) {
    sink += step.desc().size();
    for (const auto& s : step.steps()) WalkStep(s);
}

void WalkSegment(const pb::Segment& seg) {
    sink += QMDecodeCoordinates(seg.feature().points().txt()).size() + seg.way().name().size();
    sink += static_cast<size_t>(seg.feature().bounds().max_point().x());
    for (const auto& s : seg.segments()) WalkSegment(s);
}

void WalkPathResult(const pb::PathResult& r) {
    sink +=
        r.start().coord().x() + r.end().caption().size() + r.guidance_template().templates_size();
    for (const auto& path : r.paths()) {
        for (const auto& np : path.navi_points()) {
            sink += np.coord().y() + np.guidances_size();
            for (const auto& g : np.guidances()) sink += g.elements_size();
        }
        for (const auto& s : path.steps()) WalkStep(s);
        for (const auto& route : path.routes()) {
            sink += route.links_size();
            for (const auto& seg : route.segments()) WalkSegment(seg);
        }
        WalkLink(path.start_link());
        sink += path.traffic().segments_size();
    }
    pb::PathResult copy(r);
    sink += copy.ByteSizeLong();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t which = data[0] % 6;
    ++data;
    --size;
    switch (which) {
        case 0: {
            pb::PathResult r;
            if (ParseReply(r, data, size)) WalkPathResult(r);
            break;
        }
        case 1: {
            pb::TrafficResult t;
            if (ParseReply(t, data, size)) {
                WalkPathResult(t.opt_route());
                sink += t.fork_point().fork_idx() + t.traffic_size();
            }
            break;
        }
        case 2: {
            pb::MatchedLinks m;
            if (ParseReply(m, data, size)) {
                for (const auto& l : m.links()) WalkLink(l);
                WalkLink(m.matched_link());
                sink += m.matched_point().x();
            }
            break;
        }
        case 3: {
            pb::StatusResponse s;
            if (ParseReply(s, data, size)) sink += s.status();
            break;
        }
        case 4: {
            pb::Log log;
            if (ParseReply(log, data, size)) sink += log.SerializeAsString().size();
            break;
        }
        default: {
            pb::TaxiResult t;
            if (ParseReply(t, data, size)) sink += t.prices_size();
            break;
        }
    }
    return 0;
}
