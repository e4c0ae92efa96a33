// Decoding a dense tile payload and clipping its features to the tile: the cost every vector
// tile pays between the cache and the rasteriser.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/layer/TilePackage.h"
#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/io/Stream.h"
#include "tools/mapwriter/MapDataWriters.h"

using namespace VodizIva;
using namespace fixtures;

namespace {

constexpr double kTileSize = 4000;  // map units of the tile the features are clipped to
constexpr int kFeatures = 5000;

// Half polygons (blocks and parks), half polylines (roads), spread a little past the tile so
// the clipper has work at every edge.
std::vector<LayerSpec> denseLayers(int count, int seed) {
    LayerSpec areas{"area" + std::to_string(seed), {}}, lines{"line" + std::to_string(seed), {}};
    for (int i = 0; i < count; ++i) {
        const double x = std::fmod((i * 7919 + seed) * 0.61803, kTileSize + 400) - 200;
        const double y = std::fmod((i * 104729 + seed) * 0.41421, kTileSize + 400) - 200;
        FeatureSpec f;
        f.uid = std::to_string(seed) + "_" + std::to_string(i);
        if (i % 2 == 0) {
            f.geometry = polygonGeometry(
                {{x, y}, {x + 60, y}, {x + 60, y + 45}, {x + 20, y + 70}, {x, y + 45}, {x, y}});
            f.name = "building";
            areas.features.push_back(std::move(f));
        } else {
            std::vector<XY> road;
            for (int k = 0; k < 8; ++k) road.emplace_back(x + k * 90, y + 25 * std::sin(k + i));
            f.geometry = lineGeometry(road);
            f.name = "road";
            lines.features.push_back(std::move(f));
        }
    }
    return {areas, lines};
}

// A later geometry segment replaces the layers of an earlier one, so each tile is one segment;
// the benchmark runs once per compression the tile services use.
std::string densePayload(int compression) {
    return payload({geometrySegment(denseLayers(kFeatures, compression), compression)});
}

void BM_DecodeAndClipTile(benchmark::State& state) {
    const std::string block = densePayload(static_cast<int>(state.range(0)));
    const Bound tile(0, kTileSize, 0, kTileSize);
    TilePackage package;
    size_t features = 0;
    for (auto _ : state) {
        VectorStream stream;
        stream.setData(block);
        std::vector<GeometryLayer*> layers;
        std::string image;
        if (package.loadData(stream, layers, image) != 1)
            state.SkipWithError("payload did not decode");
        std::vector<Feature*> clipped;
        for (GeometryLayer* layer : layers) {
            features += layer->features.size();
            layer->getBoundFeatures(clipped, tile);
        }
        benchmark::DoNotOptimize(clipped.data());
        for (Feature* f : clipped) delete f;
        for (GeometryLayer* l : layers) delete l;
    }
    state.counters["features/s"] =
        benchmark::Counter(static_cast<double>(features), benchmark::Counter::kIsRate);
    state.counters["features_per_tile"] =
        static_cast<double>(features) / static_cast<double>(state.iterations());
    state.counters["payload_bytes"] = static_cast<double>(block.size());
}
BENCHMARK(BM_DecodeAndClipTile)
    ->ArgName("compression")
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
