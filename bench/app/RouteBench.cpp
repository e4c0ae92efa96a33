// A cross-city route reply of the sample city (the route and its alternatives) turned into the
// application's route model, with and without its reply dictionary (read, or made into a jsoncpp
// tree), against protobuf's own parse of the same bytes.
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

// The message held on an arena (with the searcher's block size) as the route searcher holds its
// copy, and converted as the searcher converts it.
DriveNavigationInfoPtr ConvertReply(const std::string& bytes) {
    google::protobuf::ArenaOptions options;
    options.max_block_size = 64 * 1024;
    auto arena = std::make_shared<google::protobuf::Arena>(options);
    auto* reply = google::protobuf::Arena::CreateMessage<pb::PathResult>(arena.get());
    reply->ParseFromString(bytes);
    return ZVParseDriveInfo::setDriveResultFromPBEngine(
        std::shared_ptr<const pb::PathResult>(std::move(arena), reply));
}

// What every route costs: the reply dictionary is written only when the route is shared or
// saved.
void BM_ReplyToRouteModel(benchmark::State& state) {
    const std::string& bytes = Reply();
    for (auto _ : state) {
        DriveNavigationInfoPtr info = ConvertReply(bytes);
        benchmark::DoNotOptimize(info);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReplyToRouteModel)->Unit(benchmark::kMicrosecond);

// The dictionary read as well: written whole, and asked for a value.
void BM_ReplyToRouteModelWithDictionary(benchmark::State& state) {
    const std::string& bytes = Reply();
    size_t keys = 0;
    for (auto _ : state) {
        DriveNavigationInfoPtr info = ConvertReply(bytes);
        keys = info ? info->jsonResponse["response"].size() : 0;
        benchmark::DoNotOptimize(info);
    }
    state.counters["reply_keys"] = static_cast<double>(keys);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReplyToRouteModelWithDictionary)->Unit(benchmark::kMicrosecond);

// A route that is saved or shared: its dictionary made into the jsoncpp tree that archives and
// the shared reply's text are written from.
void BM_ReplyToRouteModelWithDictionaryTree(benchmark::State& state) {
    const std::string& bytes = Reply();
    size_t keys = 0;
    for (auto _ : state) {
        DriveNavigationInfoPtr info = ConvertReply(bytes);
        keys = info ? info->jsonResponse.value()["response"].size() : 0;
        benchmark::DoNotOptimize(info);
    }
    state.counters["reply_keys"] = static_cast<double>(keys);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReplyToRouteModelWithDictionaryTree)->Unit(benchmark::kMicrosecond);

}  // namespace
