// Parsing a route reply as large as a real 30 km route with three alternatives: the yardstick
// the route model's own processing is measured against.
#include <benchmark/benchmark.h>

#include "naviengine/src/NaviUtils.h"
#include "naviengine/src/PbParse.h"
#include "tools/routewriter/RouteFixtures.h"

namespace {

const std::string& Reply() {
    static const std::string bytes =
        routefixtures::Bytes(routefixtures::MakePathResult({3, 30000}));
    return bytes;
}

void BM_ParsePathResult(benchmark::State& state) {
    const std::string& bytes = Reply();
    for (auto _ : state) {
        com::norvi::proto::PathResult reply;
        const bool ok = norvi::map::naviengine::ParseReply(reply, bytes);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(reply.paths_size());
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParsePathResult)->Unit(benchmark::kMicrosecond);

// Decoding every drawn segment's shape of the three alternatives.
void BM_DecodeShapes(benchmark::State& state) {
    com::norvi::proto::PathResult reply;
    norvi::map::naviengine::ParseReply(reply, Reply());
    size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (const auto& path : reply.paths())
            for (const auto& route : path.routes())
                for (const auto& seg : route.segments())
                    points +=
                        norvi::map::naviengine::QMDecodeCoordinates(seg.feature().points().txt())
                            .size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_DecodeShapes)->Unit(benchmark::kMicrosecond);

}  // namespace
