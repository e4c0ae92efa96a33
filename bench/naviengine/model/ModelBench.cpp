// A route reply of three 30 km paths turned into a ready route model, against protobuf's own
// parse of the same bytes.

#include <benchmark/benchmark.h>

#include <sstream>

#include "naviengine/src/PbParse.h"
#include "naviengine/src/model/Model.h"
#include "tools/routewriter/ModelFixtures.h"

namespace {

using namespace norvi::map::naviengine;

const std::string& Reply() {
    static const std::string bytes =
        routefixtures::Bytes(routefixtures::MakeModelPathResult(30000));
    return bytes;
}

void BM_ProtobufParse(benchmark::State& state) {
    const std::string& bytes = Reply();
    for (auto _ : state) {
        com::norvi::proto::PathResult reply;
        benchmark::DoNotOptimize(reply.ParseFromString(bytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ProtobufParse)->Unit(benchmark::kMicrosecond);

void BM_ModelParse(benchmark::State& state) {
    const std::string& bytes = Reply();
    Model model;  // no data folder: the template cache is kept in memory only
    for (auto _ : state) {
        std::stringstream stream(bytes);
        DownloadInfo info;
        benchmark::DoNotOptimize(model.ParseRouteDataPB(stream, 1, info, false));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ModelParse)->Unit(benchmark::kMicrosecond);

}  // namespace
