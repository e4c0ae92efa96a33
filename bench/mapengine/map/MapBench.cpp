// Speed of the map's main road.
//
// BM_RasteriseDensestTileMeshBuildings: one 512-pixel vector tile's polygons and lines drawn into
// its 565 texture, and its buildings made into the 3-D meshes GL draws later: none of the
// buildings' pixels is drawn here (GL draws them at the frame, not timed). By default the sample
// city's densest tile at level 16; to compare with another renderer on the same features, give a
// payload file and its tile:
//   ZUVO_BENCH_TILE=<payload file> ZUVO_BENCH_TILE_AT=<display level>,<x>,<y> map_bench
// BM_Draw{Densest,Sparse}Tile{Footprints,NoBuildings}: the tile drawn flat, as the peer
// renderer draws it, for the densest tile and the sparsest one with anything on it;
// BM_DrawDensestTileFootprintsFirstSeen: the densest one with no house outline kept from the
// tile before (every shape stroked by Cairo once).
// The style is the sample city's. With ZUVO_BENCH_PEER_EXPORT=<folder> the flat benchmarks
// also write their tile's styled features there (densest-tile.geojson, sparse-tile.geojson),
// in draw order with their pixel positions and styles, for the peer renderer comparison in
// bench/peers/, and our own picture of each (ours-<tile>-<footprints|nobuildings>.png).
//
// BM_CompleteFrameFromWarmCache: a 640 x 960 view over the city centre at level 16 whose tiles
// are all in the key/value cache, labels included: time from setZoom to onTilesInScreenRenderd.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "mapengine/annot/AnnotResolverZ.h"
#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/layer/TilePackage.h"
#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/PointSequence.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/map/render/RenderNode.h"
#include "mapengine/map/render/TileRender.h"
#include "mapengine/map/view/MapView.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gl/Context.h"
#include "tools/fakes/FakeTileService.h"
#include "tools/samplecity/SampleCity.h"

namespace {

using vodiziva::engine::model::Tile;

// The run's own folder, gone again when the program ends: every run has a new one.
class BenchRoot {
  public:
    BenchRoot()
        : path_(std::filesystem::temp_directory_path() /
                ("zuvo-map-bench-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
    }
    ~BenchRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

std::filesystem::path benchRoot() {
    static const BenchRoot root;
    return root.path();
}

tools::SampleCity& city() {
    static tools::SampleCity c;
    return c;
}

// A decoded, clipped and styled vector tile.
struct StyledTile {
    vodiziva::engine::model::Pyramid pyramid;
    Tile tile;
    std::vector<VodizIva::GeometryLayer*> layers;
    VodizIva::GeometryPackage package;
    size_t features = 0;

    ~StyledTile() { clear(); }
    void clear() {
        for (auto* l : layers) delete l;
        layers.clear();
    }
    bool load(const std::string& payload, int level, int x, int y) {
        clear();
        tile = Tile(pyramid.getLayer(level), x, y, 1);
        VodizIva::VectorStream in;
        in.setData(payload);
        in.setPosition(0);
        std::string image;
        VodizIva::TilePackage decoder;
        if (decoder.loadData(in, layers, image) != 1) return false;
        VodizIva::Bound bound;
        VodizIva::BoundUtil::calcBound(bound, x, y, level + 1);
        package.clipFeatures(layers, bound);
        std::set<VodizIva::Feature*> missing;
        package.lock();
        package.getSymbolizerLocalEx(VodizIva::NetLayerInfoEx(tile), layers, missing, "");
        package.unLock();
        features = 0;
        for (auto* l : layers) features += l->features.size();
        return true;
    }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void openCityStyle() {
    static bool opened = [] {
        city().writeStorage(benchRoot() / "storage");
        VodizIva::GeometryPackage::open((benchRoot() / "storage").string(), "");
        return true;
    }();
    (void)opened;
}

// The densest display tile of level 16 in the city, or the sparsest one with anything on it.
enum class Pick { kDensest, kSparsest };

bool loadBenchTile(StyledTile& t, Pick pick = Pick::kDensest) {
    openCityStyle();
    const char* file = std::getenv("ZUVO_BENCH_TILE");
    const char* at = std::getenv("ZUVO_BENCH_TILE_AT");
    if (file != nullptr && at != nullptr) {
        int level = 0, x = 0, y = 0;
        if (std::sscanf(at, "%d,%d,%d", &level, &x, &y) != 3) return false;
        return t.load(readFile(file), level, x, y);
    }
    const double size = VodizIva::BoundUtil::tileSize(17);
    size_t best = 0;
    int bx = 0, by = 0;
    const int x0 = int(tools::SampleCity::kOriginX / size),
              y0 = int(tools::SampleCity::kOriginY / size);
    const int n = int(tools::SampleCity::kSide / size) + 1;
    const auto payloadOf = [](int x, int y) {
        int nx = 0, ny = 0;
        VodizIva::BoundUtil::calcNetPoint(x, y, 17, nx, ny);
        return city().tilePayload(17, nx, ny);
    };
    for (int x = x0; x < x0 + n; ++x)
        for (int y = y0; y < y0 + n; ++y) {
            if (!t.load(payloadOf(x, y), 16, x, y) || t.features == 0) continue;
            const bool better =
                best == 0 || (pick == Pick::kDensest ? t.features > best : t.features < best);
            if (better) best = t.features, bx = x, by = y;
        }
    return best > 0 && t.load(payloadOf(bx, by), 16, bx, by);
}

std::string hexColour(uint32_t argb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", argb & 0xFFFFFF);
    return text;
}

void writePoints(std::ostream& out, const VodizIva::PointSequence* seq, const Tile& tile) {
    const double sx = tile.getPixelWidth() / tile.getGeoWidth();
    const double sy = tile.getPixelHeight() / tile.getGeoHeight();
    out << "[";
    for (unsigned i = 0; seq != nullptr && i < seq->size(); ++i) {
        // Pixel positions as the rasteriser computes them; y grows upwards for the peer.
        const double x = std::trunc((seq->getPointX(i) - tile.getGeoLeft()) * sx);
        const double y = std::trunc((tile.getGeoTop() - seq->getPointY(i)) * sy);
        out << (i ? "," : "") << "[" << x << "," << tile.getPixelHeight() - y << "]";
    }
    out << "]";
}

void writeCascades(std::ostream& out, const std::vector<VodizIva::LineCascade*>& cascades) {
    out << "[";
    bool first = true;
    for (const VodizIva::LineCascade* c : cascades) {
        if (c == nullptr || (c->color >> 24) == 0) continue;
        out << (first ? "" : ",") << "{\"color\":\"" << hexColour(c->color)
            << "\",\"opacity\":" << double(c->color >> 24) / 255 << ",\"width\":" << c->width
            << ",\"cap\":" << int(c->cap) << ",\"join\":" << int(c->join) << ",\"dashes\":[";
        for (size_t i = 0; i < c->dashes.size(); ++i) out << (i ? "," : "") << c->dashes[i];
        out << "]}";
        first = false;
    }
    out << "]";
}

// The tile's styled features in draw order: polygons, then lines, each by style index;
// buildings (which the engine raises in 3-D instead of drawing flat) as plain footprints.
void exportForPeers(const StyledTile& t, const std::string& path) {
    std::ofstream out(path);
    out << "{\"type\":\"FeatureCollection\",\"size\":" << t.tile.getPixelWidth()
        << ",\"features\":[\n";
    bool first = true;
    const auto begin = [&](const char* type, int order) {
        out << (first ? "" : ",\n") << "{\"type\":\"Feature\",\"properties\":{\"order\":" << order;
        first = false;
        (void)type;
    };
    std::vector<mapengine::StyledFeature> polygons, lines;
    mapengine::TileRender::filter(t.layers, 3, polygons);
    mapengine::TileRender::filter(t.layers, 2, lines);
    for (const mapengine::StyledFeature& f : polygons) {
        auto* style = dynamic_cast<VodizIva::RegionSymbolizer*>(f.symbolizer);
        const bool building = f.symbolizer == nullptr && f.feature->isBuilding();
        if ((style == nullptr || (style->fillColor >> 24) == 0) && !building) continue;
        begin("Polygon", building ? 1000 : f.bucketKey);
        if (building) out << ",\"building\":true";
        out << ",\"fill\":\"" << hexColour(building ? 0xFFE6DFD6 : style->fillColor)
            << "\",\"cascades\":";
        if (building) {
            out << "[{\"color\":\"#D3C9BD\",\"opacity\":1,\"width\":1,\"cap\":2,\"join\":3,"
                   "\"dashes\":[]}]";
        } else {
            writeCascades(out, style->cascades);
        }
        auto* polygon = static_cast<VodizIva::GeoPolygon*>(f.geometry);
        out << "},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[";
        writePoints(out, polygon->getPointSequence(), t.tile);
        for (unsigned i = 0; i < polygon->getHoleCount(); ++i) {
            out << ",";
            writePoints(out, polygon->getHolePointSequence(i), t.tile);
        }
        out << "]}}";
    }
    for (const mapengine::StyledFeature& f : lines) {
        auto* style = dynamic_cast<VodizIva::LineSymbolizer*>(f.symbolizer);
        if (style == nullptr || style->cascades.empty()) continue;
        begin("LineString", 2000 + f.bucketKey);
        out << ",\"cascades\":";
        writeCascades(out, style->cascades);
        out << "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":";
        writePoints(out, static_cast<VodizIva::GeoLine*>(f.geometry)->getPointSequence(), t.tile);
        out << "}}";
    }
    out << "\n]}\n";
}

void BM_RasteriseDensestTileMeshBuildings(benchmark::State& state) {
    StyledTile t;
    if (!loadBenchTile(t)) {
        state.SkipWithError("no tile to rasterise");
        return;
    }
    mapengine::MemoryManager memory;
    for (auto _ : state) {
        mapengine::GLBitmapLoc bitmap(&memory);
        bitmap.allocPixels(1, 512, 512);
        std::vector<mapengine::RenderNode*> buildings;
        {
            mapengine::TileCanvas canvas(bitmap);
            mapengine::TileRender render;
            render.renderGeo(&canvas.canvas(), t.layers, t.tile);
            render.renderBuildings(t.layers, t.tile, buildings);
        }
        for (auto* b : buildings) delete b;
    }
    state.counters["features"] = double(t.features);
    state.counters["features/s"] =
        benchmark::Counter(double(t.features), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RasteriseDensestTileMeshBuildings)->Unit(benchmark::kMillisecond);

// The flat tile as the peer renderer draws it, whole: its texture taken from the pool, the
// canvas over it, polygons, then (with footprints) the buildings as plain fills with an
// outline in the exported style, then lines, packed into the 565 texture. Both the densest
// tile and the sparsest one with anything on it, whose time is mostly the fixed cost of a tile.
enum class Buildings { kFootprints, kNone };
// Whether the outlines' coverage kept from the previous tile is let go before each tile, as
// if every house shape were met for the first time.
enum class Outlines { kKept, kFirstSeen };

void drawFlat(benchmark::State& state, Pick pick, Buildings buildings,
              Outlines outlines = Outlines::kKept) {
    static StyledTile tiles[2];
    StyledTile& t = tiles[pick == Pick::kDensest ? 0 : 1];
    if (t.features == 0 && !loadBenchTile(t, pick)) {
        state.SkipWithError("no tile to draw");
        return;
    }
    if (const char* folder = std::getenv("ZUVO_BENCH_PEER_EXPORT"))
        exportForPeers(t, std::string(folder) + (pick == Pick::kDensest ? "/densest-tile.geojson"
                                                                        : "/sparse-tile.geojson"));
    VodizIva::LineCascade outline;
    outline.color = 0xFFD3C9BD;
    outline.width = 1;
    outline.cap = 2;
    outline.join = 3;
    VodizIva::RegionSymbolizer footprint;
    footprint.fillColor = 0xFFE6DFD6;
    footprint.cascades = {&outline};
    std::vector<mapengine::StyledFeature> blocks;
    if (buildings == Buildings::kFootprints) {
        std::vector<mapengine::StyledFeature> polygons;
        mapengine::TileRender::filter(t.layers, 3, polygons);
        for (mapengine::StyledFeature f : polygons)
            if (f.symbolizer == nullptr && f.feature->isBuilding()) {
                f.symbolizer = &footprint;
                blocks.push_back(f);
            }
    }
    mapengine::MemoryManager memory;
    const auto draw = [&](mapengine::GLBitmapLoc& bitmap) {
        mapengine::TileCanvas canvas(bitmap);
        mapengine::TileRender render;
        render.renderPolygons(&canvas.canvas(), t.layers, t.tile);
        render.renderPolygons(&canvas.canvas(), blocks, t.tile);
        render.renderLines(&canvas.canvas(), t.layers, t.tile);
    };
    for (auto _ : state) {
        if (outlines == Outlines::kFirstSeen) mapengine::TileRender::forgetKeptOutlines();
        mapengine::GLBitmapLoc bitmap(&memory);
        bitmap.allocPixels(1, 512, 512);
        draw(bitmap);
    }
    // Our picture beside the peer's, to compare them by eye.
    if (const char* folder = std::getenv("ZUVO_BENCH_PEER_EXPORT")) {
        mapengine::GLBitmapLoc bitmap(&memory);
        bitmap.allocPixels(1, 512, 512);
        draw(bitmap);
        gfx::Bitmap pixels;
        if (bitmap.wrapInto(pixels))
            gfx::writePng(pixels,
                          std::string(folder) + "/ours-" +
                              (pick == Pick::kDensest ? "densest" : "sparse") + "-" +
                              (buildings == Buildings::kFootprints ? "footprints" : "nobuildings") +
                              ".png");
    }
    footprint.cascades.clear();  // the outline is on the stack
    state.counters["features"] = double(t.features);
}

void BM_DrawDensestTileFootprints(benchmark::State& state) {
    drawFlat(state, Pick::kDensest, Buildings::kFootprints);
}
// The same, every house outline stroked by Cairo as if its shape were new.
void BM_DrawDensestTileFootprintsFirstSeen(benchmark::State& state) {
    drawFlat(state, Pick::kDensest, Buildings::kFootprints, Outlines::kFirstSeen);
}
void BM_DrawDensestTileNoBuildings(benchmark::State& state) {
    drawFlat(state, Pick::kDensest, Buildings::kNone);
}
void BM_DrawSparseTileFootprints(benchmark::State& state) {
    drawFlat(state, Pick::kSparsest, Buildings::kFootprints);
}
void BM_DrawSparseTileNoBuildings(benchmark::State& state) {
    drawFlat(state, Pick::kSparsest, Buildings::kNone);
}
BENCHMARK(BM_DrawDensestTileFootprints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawDensestTileFootprintsFirstSeen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawDensestTileNoBuildings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawSparseTileFootprints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawSparseTileNoBuildings)->Unit(benchmark::kMillisecond);

// The buildings' blocks alone made into their meshes, the part of the tile the peer renderer has
// no match for; their pixels are GL's, not drawn here.
void BM_MeshDensestTileBuildings(benchmark::State& state) {
    StyledTile t;
    if (!loadBenchTile(t)) {
        state.SkipWithError("no tile to rasterise");
        return;
    }
    for (auto _ : state) {
        std::vector<mapengine::RenderNode*> buildings;
        mapengine::TileRender render;
        render.renderBuildings(t.layers, t.tile, buildings);
        for (auto* b : buildings) delete b;
    }
}
BENCHMARK(BM_MeshDensestTileBuildings)->Unit(benchmark::kMillisecond);

class Rendered : public vodiziva::engine::core::MapViewListener {
  public:
    void onTilesInScreenRenderd(long long) override {
        std::lock_guard<std::mutex> g(lock);
        if (view == nullptr || view->getRefreshCount() <= passesBefore) return;
        done = true;
        changed.notify_all();
    }
    mapengine::MapView* view = nullptr;
    long long passesBefore = 0;
    bool done = false;
    std::mutex lock;
    std::condition_variable changed;
};

// One view drawn to completion; the time from setZoom to the report, or -1.
double completeFrame(gl::Context& gl, std::pair<double, double> center) {
    (void)gl;
    mapengine::MapView view;
    zedor::core::AutoPtr<Rendered> listener(new Rendered());
    view.setMapViewListener(
        zedor::core::AutoPtr<vodiziva::engine::core::MapViewListener>(listener.getPointer()));
    view.setSize(640, 960);
    view.init();
    const auto start = std::chrono::steady_clock::now();
    view.setZoom(16);
    view.getController()->moveTo(framework::Point3D<double>(center.first, center.second, 0),
                                 framework::Point3D<double>(320, 480, 0), false, 0);
    {
        std::lock_guard<std::mutex> g(listener->lock);
        listener->view = &view;
        listener->passesBefore = view.getRefreshCount();
    }
    const auto deadline = start + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        view.draw();
        std::unique_lock<std::mutex> g(listener->lock);
        if (listener->changed.wait_for(g, std::chrono::milliseconds(1),
                                       [&] { return listener->done; })) {
            const auto end = std::chrono::steady_clock::now();
            view.setMapViewListener(nullptr);
            return std::chrono::duration<double>(end - start).count();
        }
    }
    view.setMapViewListener(nullptr);
    return -1;
}

void BM_CompleteFrameFromWarmCache(benchmark::State& state) {
    std::string error;
    auto gl = gl::Context::create(640, 960, &error);
    if (!gl || !gl->makeCurrent()) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    mapengine::AnnotResolverZ::install();
    city().writeStorage(benchRoot() / "warm" / "storage");
    city().writeTiles(benchRoot() / "warm" / "tiles");
    tools::FakeTileService service(benchRoot() / "warm" / "tiles",
                                   [](const std::string& c) { return city().styleEntry(c); });
    service.start();
    mapengine::MapView::setStoragePath((benchRoot() / "warm" / "storage").string());
    mapengine::MapView::setDefaultLayer(service.base(), service.base(), "vector");
    // The old town, where the tiles are densest.
    const std::pair<double, double> center = city().centre();
    if (completeFrame(*gl, center) < 0) {
        state.SkipWithError("the view never completed");
        return;
    }
    service.stop();  // from here on every tile comes from the key/value cache
    for (auto _ : state) {
        const double seconds = completeFrame(*gl, center);
        if (seconds < 0) {
            state.SkipWithError("the view never completed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_CompleteFrameFromWarmCache)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
