// A 50 MB pack downloaded from the loopback pack server by the city pack service, against
// curl fetching the same file in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "app/CityPack/NVMCityPackService.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/packserver/FakePackServer.h"

namespace {

constexpr size_t kPackBytes = size_t(50) << 20;

tools::FakePackServer& server() {
    static auto* s = [] {
        auto* server = new tools::FakePackServer;
        tools::FakePackServer::Pack pack;
        pack.name = "大城";
        pack.version = "1";
        pack.file = "big.vec";
        pack.bytes.resize(kPackBytes);
        std::mt19937 random(7);
        for (auto& c : pack.bytes) c = char(random());
        server->addPack(pack);
        server->start();
        return server;
    }();
    return *s;
}

void ServiceDownload(benchmark::State& state) {
    auto& s = server();
    for (auto _ : state) {
        platform::test::Sandbox sandbox;
        net::test::set(net::kReachableViaWiFi);
        ns::paths::ensureSandbox();
        NVMCityPackService service(ns::paths::documents(), ns::paths::library() + "/Meta",
                                   ns::paths::library() + "/Cities", 5);
        auto pack = std::make_shared<NVMCityPack>(&service);
        pack->setName("大城");
        pack->setVersion("1");
        pack->setDownloadUrl(s.base() + "/packs/big.vec");
        service.downloadCityPack(pack);
        service.waitUntilDownloadsFinished();
        ns::RunLoop::main().runOnce();
        if (pack->progress() != int32_t(kPackBytes)) state.SkipWithError("download incomplete");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kPackBytes));
}
BENCHMARK(ServiceDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void CurlDownload(benchmark::State& state) {
    const std::string command = "curl -s -o /dev/null " + server().base() + "/packs/big.vec";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    state.SetBytesProcessed(int64_t(state.iterations() * kPackBytes));
}
BENCHMARK(CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
