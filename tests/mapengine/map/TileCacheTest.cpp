#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/map/annot/AnnotTypes.h"
#include "mapengine/map/annot/PackedTexture.h"
#include "mapengine/map/render/RenderNode.h"
#include "mapengine/map/render/RenderTask.h"
#include "mapengine/map/tile/TileCache.h"
#include "mapengine/map/view/MapView.h"
#include "mapengine/utility/core/System.h"
#include "tests/fixtures/FifoRelease.h"

using namespace mapengine;
using vodiziva::engine::model::Tile;

namespace {

std::atomic<int> liveResults{0};

// A result that counts how many of its kind are alive.
class CountedResult : public TileResult {
  public:
    CountedResult() { ++liveResults; }
    ~CountedResult() override { --liveResults; }
};

class Layers : public LayersDisplay {
  public:
    bool isLayerVisable(int t) override { return t == 1 || t == 7; }
    int getDisplayLevel() override { return 17; }
};

struct CacheFixture {
    vodiziva::engine::model::Pyramid pyramid;
    Layers layers;
    MemoryManager memory;
    Tile tile{pyramid.getLayer(17), 1000, 1000, 0};
    TileCache* make() {
        return new TileCache(nullptr, nullptr, nullptr, nullptr, &layers, tile, &memory);
    }
};

TEST(TileResultFactory, KindAndLayerTypeChooseTheResult) {
    vodiziva::engine::model::Pyramid pyramid;
    MemoryManager memory;
    struct Case {
        int kind, type;
        bool made;
        int state;
    } cases[] = {{0, 1, false, 0},          {4, 1, false, 0},          {RESULT_DATA, 1, true, 0},
                 {RESULT_DATA, 7, true, 2}, {RESULT_DATA, 3, true, 0}, {RESULT_RENDER, 1, true, 0},
                 {RESULT_ANNOT, 1, true, 0}};
    for (const Case& c : cases) {
        std::unique_ptr<TileResult> r(TileResultFactory::createTileResult(
            c.kind, Tile(pyramid.getLayer(16), 5, 5, c.type), nullptr, 16, &memory));
        EXPECT_EQ(r != nullptr, c.made) << c.kind << "/" << c.type;
        if (r) {
            EXPECT_EQ(r->state.load(), c.state) << c.kind << "/" << c.type;
        }
    }
}

TEST(TileCache, ReleasedResultsDieWithTheirCache) {
    CacheFixture f;
    TileCache* cache = f.make();
    cache->releasedResults.push_back(new CountedResult());
    cache->releasedResults.push_back(new CountedResult());
    EXPECT_EQ(liveResults.load(), 2);
    delete cache;
    EXPECT_EQ(liveResults.load(), 0);
}

TEST(TileCache, ACancelledResultGivesWayToItsNewerOne) {
    CacheFixture f;
    std::unique_ptr<TileCache> cache(f.make());
    Camera camera;
    camera.setCurrentLayer(f.pyramid.getLayer(17));
    std::map<Tile, TileCache*> need;
    cache->checkLayerResult(RESULT_DATA, 1, need, camera);
    ASSERT_EQ(need.size(), 1u);
    const Tile d = need.begin()->first;
    TileResult* old = cache->getLoadResult(d);
    old->state = TileResult::STATE_CANCELLED;
    old->updateFlag = true;
    auto* newer = new CountedResult();
    old->next = newer;
    cache->checkLayerResult(RESULT_DATA, 1, need, camera);
    EXPECT_EQ(cache->getLoadResult(d), newer);
    EXPECT_FALSE(newer->updateFlag);
    // A done result out of date gets a newer one chained while it stays current.
    newer->state = TileResult::STATE_DONE;
    cache->setResultUpdate(1);
    need.clear();
    cache->checkLayerResult(RESULT_DATA, 1, need, camera);
    EXPECT_EQ(cache->getLoadResult(d), newer);
    EXPECT_NE(newer->next, nullptr);
    EXPECT_EQ(need.size(), 1u);
}

TEST(LevelCache, ReleaseKeepsOneIdleCacheAndEveryBusyOne) {
    CacheFixture f;
    LevelCache level;
    for (int i = 0; i < 3; ++i) level.addTileToReUse(f.make());
    level.releaseCache();
    EXPECT_EQ(level.reuseTiles.size(), 1u);
    for (int i = 0; i < 2; ++i) {
        TileCache* busy = f.make();
        busy->inDisplay = true;
        level.addTileToReUse(busy);
    }
    level.releaseCache();
    // The idle one goes; the busy ones stay however many they are, and are not recycled.
    EXPECT_EQ(level.reuseTiles.size(), 2u);
    EXPECT_EQ(level.getReuseTile(), nullptr);
    TileCache* idle = f.make();
    level.addTileToReUse(idle);
    EXPECT_EQ(level.getReuseTile(), idle);
    delete idle;
    level.ensureVolume(12);
    level.ensureVolume(6);
    EXPECT_EQ(level.cache.getVolume(), 12);
}

// The debug dump writes only a regular file: a FIFO or a folder under its name is left alone, and
// the caller does not wait on a FIFO's reader.
TEST(TileCache, TheDumpWritesAFileAndNeverWaitsOnAFifo) {
    CacheFixture f;
    std::unique_ptr<TileCache> cache(f.make());
    const auto folder =
        std::filesystem::temp_directory_path() / ("zuvo-dump-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "file").string(), fifo = (folder / "fifo").string(),
                      dir = (folder / "dir").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(dir);
    std::ofstream(file) << "an older dump, longer than the new one\n";
    {
        fixtures::FifoRelease release(fifo, true);
        for (const std::string& p : {fifo, dir, file}) cache->dump(p.c_str());
        EXPECT_FALSE(release.fired()) << "waited on the FIFO";
    }
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "hello debug info\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    std::filesystem::remove_all(folder);
}

TEST(MapViewHandOver, AResultHeldAgainMovesItsUseCount) {
    CacheFixture f;
    MapView view;
    std::unique_ptr<TileCache> a(f.make()), b(f.make());
    auto* r = new CountedResult();
    r->tile = f.tile;
    r->state = TileResult::STATE_QUEUED;  // still worked on: kept
    a->releasedResults.push_back(r);
    std::set<TileCache*> onlyA{a.get()}, onlyB{b.get()};
    for (int i = 0; i < 3; ++i) view.swapGlUseCache(onlyA);
    EXPECT_EQ(a->glUseCount, 1);
    b->releasedResults.push_back(r);
    for (int i = 0; i < 3; ++i) view.swapGlUseCache(onlyB);
    EXPECT_EQ(a->glUseCount, 0);
    EXPECT_EQ(b->glUseCount, 1);
    r->state = TileResult::STATE_DONE;
    EXPECT_FALSE(view.swapGlUseCache(onlyB));
    EXPECT_EQ(b->glUseCount, 0);
    EXPECT_EQ(liveResults.load(), 0);
}

TEST(MapView, LayerRules) {
    struct Step {
        int id;
        bool visible, exclusive;
        std::vector<int> shown;
    } steps[] = {
        {0, true, false, {1, 7}},     {255, true, false, {1, 7}}, {2, true, false, {2, 7}},
        {3, true, false, {2, 3, 7}},  {1, true, false, {1, 7}},   {8, true, false, {1, 7, 8}},
        {7, false, false, {1, 7, 8}}, {1, false, false, {}},      {1, true, false, {1, 7}},
        {4, true, true, {4}},
    };
    MapView view;
    std::vector<int> shown;
    view.getDisplayLayers(shown);
    EXPECT_EQ(shown, (std::vector<int>{1, 7}));
    for (const Step& s : steps) {
        view.setLayerVisable(s.id, s.visible, s.exclusive);
        view.getDisplayLayers(shown);
        EXPECT_EQ(shown, s.shown) << s.id << " " << s.visible << " " << s.exclusive;
    }
    EXPECT_EQ(MapView::getVersion(), "1.0.1-beta6");
    framework::Point3D<double> p(1000, 2000, 5);
    view.mercatorToEngine(p);
    EXPECT_EQ(p.x, 1000);
    EXPECT_EQ(p.y, 2000);
}

TEST(MapView, ZoomIsClampedToTheCameraRangeAndThePyramid) {
    MapView view;
    view.getCamera()->setZoomMin(3);
    view.getCamera()->setZoomMax(20);
    view.setZoom(25);
    EXPECT_EQ(view.getCamera()->getLevel(), 18);
    view.setZoom(-2);
    EXPECT_EQ(view.getCamera()->getLevel(), 3);
}

TEST(MapView, OrdersRequestsFinerAndNearerFirstAndDrawsTexturesBeforeBuildingsBeforeLabels) {
    vodiziva::engine::model::Pyramid pyramid;
    screenCoord = framework::Point3D<double>(0, 0, 0);
    const Tile near(pyramid.getLayer(15), 0, 0, 1), far(pyramid.getLayer(15), 9, 9, 1),
        coarse(pyramid.getLayer(14), 0, 0, 1);
    EXPECT_LT(compareTile(near, far), 0);
    EXPECT_LT(compareTile(far, coarse), 0);
    MemoryManager memory;
    Texture vector(16, &memory), traffic(16, &memory), display(17, &memory);
    vector.setLayerType(1), traffic.setLayerType(4), display.setLayerType(1);
    BuildingNode building(17);
    PackedTexture labels(17);
    lastRefreshLevel = 17;
    EXPECT_LT(renderNodeLessThan(&vector, &traffic), 0);
    EXPECT_LT(renderNodeLessThan(&vector, &display), 0);
    EXPECT_GT(renderNodeLessThan(&display, &vector), 0);
    EXPECT_LT(renderNodeLessThan(&traffic, &building), 0);
    EXPECT_LT(renderNodeLessThan(&building, &labels), 0);
}

TEST(Timer, OneShotWakeUpsAreUniqueAndInTheFuture) {
    struct Counter : TimerEvent {
        int doTimeEvent(void*) override { return ++fired; }
        int fired = 0;
    } event;
    Timer timer(180000, &event);
    const long long now = zedor::core::System::currentTimeMillis();
    EXPECT_EQ(timer.addEvent(now + 60000, &event), 1);
    EXPECT_EQ(timer.addEvent(now + 60000, &event), 0);
    EXPECT_EQ(timer.addEvent(now - 1, &event), 0);
    EXPECT_EQ(timer.addEvent(now + 70000, nullptr), 0);
    EXPECT_EQ(timer.addEvent(now + 10, &event), 1);
    EXPECT_EQ(timer.scan(now + 20), now + 60000);
    EXPECT_EQ(event.fired, 1);
    timer.scan(now + 60000);
    EXPECT_EQ(event.fired, 2);
    EXPECT_TRUE(timer.events.empty());
}

TEST(Timer, ThePeriodicEventFiresEveryHundredAndEightySecondsOfTheClock) {
    ManualMapClock clock;
    MapClock::install(&clock);
    struct Recorder : TimerEvent {
        int doTimeEvent(void*) override {
            std::lock_guard<std::mutex> g(lock);
            firedAt.push_back(MapClock::currentTimeMillis());
            changed.notify_all();
            return 1;
        }
        bool waitFor(size_t count) {
            std::unique_lock<std::mutex> g(lock);
            return changed.wait_for(g, std::chrono::seconds(5),
                                    [&] { return firedAt.size() >= count; });
        }
        std::mutex lock;
        std::condition_variable changed;
        std::vector<long long> firedAt;
    } event;
    const long long start = clock.now();
    Timer timer(180000, &event);
    timer.start();
    // A scan at `now` with nothing pending sets the next due time a day ahead; once the lock is
    // free after it, the timer waits for its period from `now`.
    const auto waitScannedAt = [&](long long now) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            zedor::core::LockGuard g(timer.lock);
            if (timer.nextDue == now + 86400000) return true;
        }
        return false;
    };
    ASSERT_TRUE(waitScannedAt(start));
    clock.advance(179999);
    clock.advance(1);
    ASSERT_TRUE(event.waitFor(1));
    ASSERT_TRUE(waitScannedAt(start + 180000));
    clock.advance(180000);
    ASSERT_TRUE(event.waitFor(2));
    timer.stop();
    MapClock::install(nullptr);
    std::lock_guard<std::mutex> g(event.lock);
    EXPECT_EQ(event.firedAt, (std::vector<long long>{start + 180000, start + 360000}));
}

}  // namespace

namespace {

TEST(TileCache, DumpsItsVectorData) {
    CacheFixture f;
    std::unique_ptr<TileCache> cache(f.make());
    Tile d = f.tile;
    d.setType(1);
    auto* data = new VodizIva::GeoDownLoadResult();
    data->tile = d;
    data->state = TileResult::STATE_DONE;
    auto* layer = new VodizIva::GeometryLayer();
    layer->layerCode = "road";
    auto* feature = new VodizIva::Feature();
    feature->setUID("r1");
    layer->features.push_back(feature);
    data->layers.push_back(layer);
    cache->loadResults[d] = data;
    const auto path =
        std::filesystem::temp_directory_path() / ("zuvo-dump-" + std::to_string(::getpid()));
    cache->dump(path.string().c_str());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("hello debug info\nTileData { tile:", 0), 0u) << text.str();
    EXPECT_NE(text.str().find("id:r1"), std::string::npos);
    std::filesystem::remove(path);
}

}  // namespace
