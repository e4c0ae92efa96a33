// A cross-city route reply of the sample city (the route and its alternatives) turned into the
// application's route model with its reply dictionary, against protobuf's own parse of the same
// bytes.
#include <benchmark/benchmark.h>

#include "app/Route/ZVParseDriveInfo.h"
#include "naviengine/src/pb/route.pb.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/samplecity/SampleCity.h"

namespace {

namespace pb = com::norvi::proto;

const std::string& Reply() {
    static const std::string bytes = [] {
        const tools::SampleCity city;
        const tools::CityNet net(city);
        const tools::CityPlaces places(city, net);
        const tools::CityRouteService service(net, places);
        constexpr double x0 = tools::SampleCity::kOriginX, y0 = tools::SampleCity::kOriginY;
        constexpr double kNoonSeconds = 12 * 3600;
        const auto routes = net.routes({x0 + 900, y0 + 700}, {x0 + 5300, y0 + 5200}, 0,
                                       tools::CityNet::kMaxAlternatives, kNoonSeconds);
        return service.reply(routes, "bench-route", kNoonSeconds, false).SerializeAsString();
    }();
    return bytes;
}

void BM_ProtobufParse(benchmark::State& state) {
    const std::string& bytes = Reply();
    for (auto _ : state) {
        pb::PathResult reply;
        benchmark::DoNotOptimize(reply.ParseFromString(bytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ProtobufParse)->Unit(benchmark::kMicrosecond);

void BM_ReplyToRouteModel(benchmark::State& state) {
    const std::string& bytes = Reply();
    size_t keys = 0;
    for (auto _ : state) {
        pb::PathResult reply;
        reply.ParseFromString(bytes);
        DriveNavigationInfoPtr info = ZVParseDriveInfo::setDriveResultFromPBEngine(&reply);
        keys = info ? info->jsonResponse["response"].size() : 0;
        benchmark::DoNotOptimize(info);
    }
    state.counters["reply_keys"] = static_cast<double>(keys);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReplyToRouteModel)->Unit(benchmark::kMicrosecond);

}  // namespace
