// A favourites download through the user centre's request model against the loopback user
// centre, as the sync runs it: the reply's bytes, and the peak memory the process grew by
// from sending the request to holding the parsed records (the reply itself included), for 20,000
// and 60,000 places (about 5 and 15 MB, the latter near the bound of a reply). One iteration each:
//   app_sync_download_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Favourites/ZVFavouritesSyncRequests.h"
#include "app/Favourites/ZVUserCenterRequest.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakeapi/FakeUserCentre.h"

namespace {

constexpr const char* kPhone = "13812345678";

// The process's peak resident memory in bytes (VmHWM); writing 5 to clear_refs starts a new
// peak from what is resident now.
double peakBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    return 0;
}
void restartPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

Json::Value place(int i) {
    Json::Value data;
    data["dataid"] = "d-" + std::to_string(i);
    data["caption"] = "地点" + std::to_string(i);
    data["address"] = "某路" + std::to_string(i) + "号";
    data["x"] = "12950000.000000";
    data["y"] = "4830000.000000";
    return data;
}

void BM_DownloadPlaces(benchmark::State& state) {
    platform::test::Sandbox sandbox;
    tools::FakeApi api;
    api.setOnChange([] { ns::RunLoop::main().post([] {}); });
    if (!api.start() || !api.writeOverrideFile(ns::paths::documents())) {
        state.SkipWithError("no loopback user centre");
        return;
    }
    tools::FakeUserCentre centre(api);
    centre.addAccount(kPhone, "secret");
    auto login =
        ZVBaseJsonRequestModel::make<ZVLoginRequestModel>(kPhone, ZVUserCenterDigest("secret"));
    login->load();
    ns::RunLoop::main().runUntil([&] { return !login->isLoading(); }, 20);
    for (int i = 0; i < state.range(0); ++i)
        centre.seedFavourite(kPhone, "pois", "地点" + std::to_string(i), place(i));
    ZVFavouritesManager store(ns::paths::documents() + "/favourites.sqlite3");
    // The fake works its reply out in this process too: one download makes it, and the
    // measured ones are answered with the same bytes as they stand.
    const char* kPath = "/usercenter/bmsync/download";
    {
        auto first = ZVBaseJsonRequestModel::make<ZVFavorSynDownloadRequestModel>(&store);
        first->load();
        ns::RunLoop::main().runUntil([&] { return first->parseFinish.load(); }, 600);
        dispatch::test::waitIdle(600);
    }
    const std::string reply = centre.lastReply(kPath);
    api.script(kPath, tools::FakeApi::Reply{200, reply});
    for (auto _ : state) {
        restartPeak();
        const double before = peakBytes();
        auto download = ZVBaseJsonRequestModel::make<ZVFavorSynDownloadRequestModel>(&store);
        download->load();
        ns::RunLoop::main().runUntil([&] { return download->parseFinish.load(); }, 600);
        dispatch::test::waitIdle(600);
        ns::RunLoop::main().runFor(0.1);
        state.counters["places"] = double(download->poiFavors.size());
        state.counters["reply_MB"] = double(reply.size()) / (1 << 20);
        state.counters["peak_growth_MB"] = (peakBytes() - before) / (1 << 20);
    }
}
BENCHMARK(BM_DownloadPlaces)
    ->Arg(20000)
    ->Arg(60000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
