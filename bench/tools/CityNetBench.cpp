// The road network of the sample city: built from its streets, and a cross-city route with
// three alternatives as the loopback route service plans it.
#include <benchmark/benchmark.h>

#include "tools/citynet/CityNet.h"
#include "tools/samplecity/SampleCity.h"

namespace {

const tools::SampleCity& city() {
    static const tools::SampleCity c;
    return c;
}

void BM_BuildNetwork(benchmark::State& state) {
    for (auto _ : state) {
        tools::CityNet net(city());
        benchmark::DoNotOptimize(net.edges().size());
        state.counters["nodes"] = double(net.nodes().size());
        state.counters["edges"] = double(net.edges().size());
    }
}
BENCHMARK(BM_BuildNetwork)->Unit(benchmark::kMillisecond);

void BM_CrossCityRouteWithAlternatives(benchmark::State& state) {
    const tools::CityNet net(city());
    constexpr double x0 = tools::SampleCity::kOriginX, y0 = tools::SampleCity::kOriginY;
    // South-west corner to north-east corner, across the river, at the morning rush.
    for (auto _ : state) {
        auto routes = net.routes({x0 + 400, y0 + 500}, {x0 + 6000, y0 + 5900},
                                 tools::kTacticFastest, 3, 8 * 3600);
        if (routes.size() != 3) state.SkipWithError("fewer than three routes");
        benchmark::DoNotOptimize(routes.size());
    }
}
BENCHMARK(BM_CrossCityRouteWithAlternatives)->Unit(benchmark::kMillisecond);

}  // namespace
