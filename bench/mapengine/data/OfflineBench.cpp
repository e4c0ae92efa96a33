// A level-16 tile answered from the sample city's offline package: decompressing the feature
// pages, decoding the records and clipping them, with a cold and with a warm page cache.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/data/layer/DataPackageFile.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "tools/samplecity/SampleCity.h"

using namespace VodizIva;

namespace {

constexpr int kLevel = 16;

const std::string& packagePath() {
    static const std::string path = [] {
        const auto p = std::filesystem::temp_directory_path() /
                       ("zuvo-offline-bench-" + std::to_string(::getpid()) + ".vec");
        tools::SampleCity city;
        fixtures::writeFile(p.string(), city.offlinePackage());
        return p.string();
    }();
    return path;
}

// The level-16 tile holding the park: land, water, parks, roads, rail and the metro line.
Bound parkTile() {
    const auto [x, y] = tools::SampleCity().parkCentre();
    int tx = 0, ty = 0;
    BoundUtil::bound2Point(Bound(float(x), float(x), float(y), float(y)), kLevel, tx, ty);
    Bound b;
    BoundUtil::calcBound(b, tx, ty, kLevel);
    return b;
}

size_t query(DataPackageFile& pkg, const Bound& tile, SymbolizerCache& symbols) {
    std::vector<GeometryLayer*> out;
    pkg.queryGeometry(out, tile, kLevel, -1, nullptr, symbols, nullptr);
    size_t n = 0;
    for (GeometryLayer* l : out) n += l->features.size(), delete l;
    return n;
}

void freeSymbols(SymbolizerCache& symbols) {
    for (auto& [k, s] : symbols) delete s;
    symbols.clear();
}

// Every tile starts from a freshly opened package: no page of its feature data is resident.
void BM_OfflineTileColdPageCache(benchmark::State& state) {
    const Bound tile = parkTile();
    SymbolizerCache symbols;
    size_t features = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DataPackageFile pkg;
        pkg.open(packagePath());
        state.ResumeTiming();
        features = query(pkg, tile, symbols);
        benchmark::DoNotOptimize(features);
        state.PauseTiming();
        pkg.close();
        state.ResumeTiming();
    }
    state.counters["features"] = double(features);
    freeSymbols(symbols);
}
BENCHMARK(BM_OfflineTileColdPageCache)->Unit(benchmark::kMicrosecond);

// The same tile again on an open package: its pages were decoded before (the package keeps one
// resident page per store, so only the page last read is still there).
void BM_OfflineTileWarmPageCache(benchmark::State& state) {
    const Bound tile = parkTile();
    SymbolizerCache symbols;
    DataPackageFile pkg;
    pkg.open(packagePath());
    size_t features = query(pkg, tile, symbols);
    const long long before = pkg.getFeatureCache()->decodes;
    for (auto _ : state) {
        features = query(pkg, tile, symbols);
        benchmark::DoNotOptimize(features);
    }
    state.counters["features"] = double(features);
    state.counters["pages/tile"] = double(pkg.getFeatureCache()->decodes - before) /
                                   double(std::max<long long>(1, state.iterations()));
    pkg.close();
    freeSymbols(symbols);
}
BENCHMARK(BM_OfflineTileWarmPageCache)->Unit(benchmark::kMicrosecond);

}  // namespace
