// Label placement of the densest sample-city tile at level 16: placement plus atlas
// composition, per tile, with the glyph caches warm as on a running map.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "mapengine/annot/AnnotResolverZ.h"
#include "mapengine/annot/LabelCache.h"
#include "mapengine/annot/font/FontHandler.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/style/StylePackage.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/map/annot/PackedTexture.h"
#include "tools/samplecity/SampleCity.h"

namespace {

constexpr int kTileLevel = 16;
constexpr int kDataLevel = kTileLevel + 1;

struct DenseTile {
    vodiziva::engine::model::Pyramid pyramid;
    VodizIva::StylePackage styles;
    VodizIva::SymbolizerCache symbolizers;
    std::vector<VodizIva::GeometryLayer*> layers;
    vodiziva::engine::model::Tile tile;
    int candidates = 0;

    DenseTile() {
        tools::SampleCity city;
        auto* stream = new VodizIva::VectorStream();
        stream->setData(city.styleFile());
        styles.Open(stream);
        std::vector<VodizIva::Feature*> named;
        for (const tools::CityFeature& cf : city.features()) {
            if (!cf.spec.withText) continue;
            VodizIva::VectorStream record;
            record.setData(fixtures::featureRecord(cf.spec));
            auto* f = new VodizIva::Feature();
            if (!f->read(record) || f->attribute == nullptr) {
                delete f;
                continue;
            }
            f->attribute->ints[0] = f->attribute->ints[1] = kDataLevel;
            f->labelStyle = styles.getSymbolizer(symbolizers, f->attribute->name, kDataLevel, 1);
            f->geometryStyle = styles.getSymbolizer(symbolizers, f->attribute->name, kDataLevel, 0);
            if (f->labelStyle == nullptr) {
                delete f;
                continue;
            }
            named.push_back(f);
        }
        // The tile that most named features pass through.
        const auto* layer = pyramid.getLayer(kTileLevel);
        const double w = layer->getTileGeoWidth(1);
        std::map<std::pair<int, int>, int> counts;
        for (VodizIva::Feature* f : named) {
            const VodizIva::Bound& b = f->geometry->getBound();
            for (int x = int(b.minx / w); x <= int(b.maxx / w); ++x)
                for (int y = int(b.miny / w); y <= int(b.maxy / w); ++y) ++counts[{x, y}];
        }
        std::pair<int, int> best{0, 0};
        for (auto& [key, n] : counts)
            if (n > candidates) candidates = n, best = key;
        tile = vodiziva::engine::model::Tile(layer, best.first, best.second, 1);
        auto* geometry = new VodizIva::GeometryLayer();
        for (VodizIva::Feature* f : named) {
            if (f->geometry->getBound().intersect(tile.getGeoBound())) {
                geometry->features.push_back(f);
            } else {
                delete f;
            }
        }
        layers.push_back(geometry);
    }
    ~DenseTile() {
        for (auto* l : layers) delete l;
    }
};

// `coldGlyphs`: every glyph is drawn again, as after the glyph cache has turned over.
void labelDensestTile(benchmark::State& state, bool coldGlyphs) {
    static DenseTile dense;
    size_t labels = 0, atlases = 0;
    for (auto _ : state) {
        vodiziva::engine::annot::LabelCache::instance().clear();
        if (coldGlyphs)
            vodiziva::engine::annot::FontHandlerFreeType::getInstance()->clearImgCache();
        mapengine::AnnotResult result;
        result.tile = dense.tile;
        std::vector<mapengine::AnnotInfo> infos(1);
        infos[0] = {dense.tile, &dense.layers, nullptr, &result};
        mapengine::AnnotParam param;
        param.tiles = {dense.tile};
        mapengine::AnnotResolverZ resolver(nullptr);
        resolver.resolve(param, infos);
        atlases = result.nodes.size();
        labels = vodiziva::engine::annot::LabelCache::instance().get(dense.tile)->labels.size();
    }
    state.counters["candidates"] = dense.candidates;
    state.counters["labels"] = double(labels);
    state.counters["atlases"] = double(atlases);
}
void BM_LabelDensestTile(benchmark::State& state) {
    labelDensestTile(state, false);
}
void BM_LabelDensestTileColdGlyphs(benchmark::State& state) {
    labelDensestTile(state, true);
}
BENCHMARK(BM_LabelDensestTile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelDensestTileColdGlyphs)->Unit(benchmark::kMicrosecond);

}  // namespace
