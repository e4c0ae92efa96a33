// Box queries on a road network of 20,000 links, and instruction texts rendered from templates.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "naviengine/src/guidance/GuidanceGenerator.h"
#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/roadnet/NaviRoadNet.h"

using namespace norvi::map::naviengine;

namespace {

constexpr double kX = 12950000, kY = 4850000;

// A 20,000-link grid of two-point streets, 100 map units per block.
struct Network {
    std::filesystem::path dir;
    std::unique_ptr<NaviRoadNet> net;
    Network() {
        dir =
            std::filesystem::temp_directory_path() / ("roadnet_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        net = std::make_unique<NaviRoadNet>(dir.string() + "/");
        int added = 0;
        for (int row = 0; added < 20000; ++row) {
            for (int col = 0; col < 100 && added < 20000; ++col) {
                const _Point_t a{kX + col * 100.0, kY + row * 100.0};
                const _Point_t b{a.x + 100.0, a.y};
                const _Point_t c{a.x, a.y + 100.0};
                for (const _Point_t& end : {b, c}) {
                    NaviLink link;
                    link.iPntNum = 2;
                    link.pPoints = new _Point_t[2]{a, end};
                    if (net->AddLink(link, added, added + 1) < 0) delete[] link.pPoints;
                    ++added;
                }
            }
        }
    }
    ~Network() {
        net.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_QueryLinks(benchmark::State& state) {
    static Network network;
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> x(kX, kX + 10000), y(kY, kY + 10000);
    std::vector<LineKey> keys;
    size_t found = 0;
    for (auto _ : state) {
        keys.clear();
        network.net->QueryLinks(keys, NaviUtil::Makebound({x(rng), y(rng)}, 15.0));
        found += keys.size();
    }
    state.counters["queries_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["links_per_query"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_QueryLinks);

void BM_GenerateEx10000(benchmark::State& state) {
    const GuidanceGenerator templates[] = {
        GuidanceGenerator("前方*d右转"), GuidanceGenerator("前方*d左转，进入京藏高速"),
        GuidanceGenerator("*d后靠右，前往机场方向"), GuidanceGenerator("前方*d到达终点")};
    std::string out;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            templates[i % 4].GenerateEx((i * 37) % 25000, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["prompts_per_s"] =
        benchmark::Counter(double(state.iterations()) * 10000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateEx10000);

}  // namespace
