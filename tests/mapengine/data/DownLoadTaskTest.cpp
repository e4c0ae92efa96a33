#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/layer/TilePackage.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapengine/data/model/Pyramid.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/io/Stream.h"
#include "tests/mapengine/data/HostileTiles.h"
#include "tools/fakes/FakeTileService.h"
#include "tools/mapwriter/MapDataWriters.h"
#include "tools/samplecity/SampleCity.h"

using namespace VodizIva;

namespace {

class CountingNotify : public mapengine::DataReceivedNotify {
  public:
    int notifyDataRecived() override { return ++calls; }
    std::atomic<int> calls{0};
};

class DownLoadTaskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int run = 0;
        // A fresh folder per test: the key/value cache keeps its database open by path.
        root = std::filesystem::temp_directory_path() /
               ("zuvo-download-" + std::to_string(::getpid()) + "-" + std::to_string(run++));
        std::filesystem::remove_all(root);
        city.writeStorage(root / "storage");
        city.writeTiles(root / "tiles");
        DBCache::setCachePath((root / "storage" / "cache").string());
        service = std::make_unique<tools::FakeTileService>(
            root / "tiles", [this](const std::string& c) { return city.styleEntry(c); });
        ASSERT_TRUE(service->start());
        UrlConvertor::getInstance().setDefaultLayer(service->base(), service->base(), "vector");
    }
    void TearDown() override {
        service.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // The vector tile of data level 18 holding the park.
    vodiziva::engine::model::Tile parkTile() const {
        const auto [x, y] = city.parkCentre();
        return pyramid.getLayer(17)->getTile(vodiziva::engine::model::Point(x, y, 0), 1);
    }

    // A tile the metro line crosses.
    vodiziva::engine::model::Tile metroTile() const {
        const auto [x, y] = city.metroPoint();
        return pyramid.getLayer(17)->getTile(vodiziva::engine::model::Point(x, y, 0), 1);
    }

    // Runs a vector task for `tile` on the calling thread; the result's final state.
    int runTask(const vodiziva::engine::model::Tile& tile, GeometryPackage& package,
                GeoDownLoadResult& result) {
        zedor::core::AutoPtr<DownLoadTask> task(
            DownLoadTaskFactory::getDownLoadTask(tile, &package, &notify, &result));
        task->run(nullptr);
        return result.state;
    }

    tools::SampleCity city;
    std::filesystem::path root;
    std::unique_ptr<tools::FakeTileService> service;
    vodiziva::engine::model::Pyramid pyramid;
    CountingNotify notify;
};

TEST_F(DownLoadTaskTest, DownloadsOnceThenServesFromTheCache) {
    GeometryPackage package;
    GeoDownLoadResult first, second;
    ASSERT_EQ(runTask(parkTile(), package, first), mapengine::TileResult::STATE_DONE);
    EXPECT_FALSE(first.layers.empty());
    const int served = service->geometryServed;
    EXPECT_EQ(runTask(parkTile(), package, second), mapengine::TileResult::STATE_DONE);
    EXPECT_EQ(service->geometryServed.load(), served);
    EXPECT_EQ(notify.calls.load(), 2);
    // Both versions are learned from their own replies.
    const NetLayerInfoEx info(parkTile());
    EXPECT_EQ(UrlConvertor::getInstance().getStyleVersion(info),
              tools::FakeTileService::kStyleVersion);
    EXPECT_NE(UrlConvertor::getInstance().getGeoSaveKey(info, 0).find(
                  tools::FakeTileService::kDataVersion),
              std::string::npos);
}

TEST_F(DownLoadTaskTest, AnEmptyTileIsCachedForA404) {
    vodiziva::engine::model::Tile outside =
        pyramid.getLayer(17)->getTile(vodiziva::engine::model::Point(10, 10, 0), 1);
    GeometryPackage package;
    GeoDownLoadResult a, b;
    EXPECT_EQ(runTask(outside, package, a), mapengine::TileResult::STATE_DONE);
    EXPECT_TRUE(a.isEmpty());
    const int asked = service->geometryNotFound;
    EXPECT_EQ(runTask(outside, package, b), mapengine::TileResult::STATE_DONE);
    EXPECT_EQ(service->geometryNotFound.load(), asked);
}

TEST_F(DownLoadTaskTest, APayloadThatDoesNotDecodeIsFetchedAgain) {
    const NetLayerInfoEx info(parkTile());
    const std::string key = UrlConvertor::getInstance().getGeoSaveKey(info, 0);
    const std::string junk = "not a tile payload at all";
    DBCache::getInstance()->put(key, junk.data(), int(junk.size()));
    GeometryPackage package;
    GeoDownLoadResult broken, fixed;
    EXPECT_EQ(runTask(parkTile(), package, broken), mapengine::TileResult::STATE_CANCELLED);
    EXPECT_FALSE(DBCache::getInstance()->exists(key));
    EXPECT_EQ(runTask(parkTile(), package, fixed), mapengine::TileResult::STATE_DONE);
    EXPECT_FALSE(fixed.layers.empty());
}

TEST_F(DownLoadTaskTest, ATaskThatFindsTheDataAfterWaitingReleasesTheUrl) {
    GeometryPackage package;
    const NetLayerInfoEx info(parkTile());
    const std::string url = UrlConvertor::getInstance().getGeoUrl(info, 0);
    const std::string key = UrlConvertor::getInstance().getGeoSaveKey(info, 0);
    // Another download holds the URL; the task waits for it, then finds the data stored.
    package.prepareDownLoad(url);
    GeoDownLoadResult waiting;
    auto first =
        std::async(std::launch::async, [&] { return runTask(parkTile(), package, waiting); });
    const double size = BoundUtil::tileSize(tools::SampleCity::serviceLevel(18));
    const std::string payload = city.tilePayload(18, int(city.parkCentre().first / size),
                                                 int(city.parkCentre().second / size));
    DBCache::getInstance()->put(key, payload.data(), int(payload.size()));
    package.releaseDownLoad(url);
    ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(first.get(), mapengine::TileResult::STATE_DONE);
    // A later task for the same URL must not find it claimed for ever.
    DBCache::getInstance()->remove(key.data(), int(key.size()));
    GeoDownLoadResult later;
    auto second =
        std::async(std::launch::async, [&] { return runTask(parkTile(), package, later); });
    const bool finished = second.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) package.releaseDownLoad(url);
    ASSERT_TRUE(finished);
    EXPECT_EQ(second.get(), mapengine::TileResult::STATE_DONE);
}

// What a tile's layers hold, feature by feature, as the drawing reads them.
std::string described(const std::vector<GeometryLayer*>& layers) {
    std::string out;
    for (const GeometryLayer* layer : layers) {
        out += "layer " + layer->layerCode + "\n";
        for (Feature* f : layer->features) {
            VectorStream geometry;
            f->geometry->write(geometry);
            const Bound& b = f->geometry->getBound();
            const Attribute& a = *f->attribute;
            out += f->getUID() + " " + a.name + " " + a.labelText + " " +
                   std::to_string(a.textFlag) + " " + std::to_string(a.floats[0]) + " " +
                   std::to_string(b.minx) + " " + std::to_string(b.maxx) + " " +
                   std::to_string(b.miny) + " " + std::to_string(b.maxy) + " " +
                   std::to_string(f->textMark != nullptr) + " " + geometry.data() + "\n";
        }
    }
    return out;
}

// Above data level 15 a service tile holds many drawn tiles (at level 19, 8 by 8): the tiles
// drawn from one decode it once between them, and each keeps what clipping the whole would.
TEST_F(DownLoadTaskTest, TheTilesDrawnFromOneServiceTileDecodeItOnce) {
    constexpr int kDataLevel = 19, kSide = 4;
    const double drawn = BoundUtil::tileSize(kDataLevel);
    const double service = BoundUtil::tileSize(tools::SampleCity::serviceLevel(kDataLevel));
    const auto [bx, by] = city.buildingBlock();
    const double left = std::floor(bx / service) * service,
                 bottom = std::floor(by / service) * service;
    std::vector<vodiziva::engine::model::Tile> tiles;
    for (int i = 0; i < kSide * kSide; ++i)
        tiles.push_back(
            pyramid.getLayer(kDataLevel - 1)
                ->getTile(vodiziva::engine::model::Point(left + (i % kSide + 0.5) * drawn,
                                                         bottom + (i / kSide + 0.5) * drawn, 0),
                          1));
    const std::string url = UrlConvertor::getInstance().getGeoUrl(NetLayerInfoEx(tiles[0]), 0);
    const std::string key = UrlConvertor::getInstance().getGeoSaveKey(NetLayerInfoEx(tiles[0]), 0);
    for (const auto& tile : tiles)
        ASSERT_EQ(UrlConvertor::getInstance().getGeoUrl(NetLayerInfoEx(tile), 0), url);
    const std::string payload =
        city.tilePayload(kDataLevel, int(left / service), int(bottom / service));
    // Every task is queued before any goes on: the first two wait for the URL held here.
    GeometryPackage package;
    package.prepareDownLoad(url);
    std::vector<std::unique_ptr<GeoDownLoadResult>> results;
    for (const auto& tile : tiles) {
        results.push_back(std::make_unique<GeoDownLoadResult>());
        package.queryGeometryNet(tile, &notify, results.back().get());
    }
    const int decodes = TilePackage::loadsForTesting();
    DBCache::getInstance()->put(key, payload.data(), int(payload.size()));
    package.releaseDownLoad(url);
    for (int i = 0; i < 1000 && notify.calls.load() < int(tiles.size()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(notify.calls.load(), int(tiles.size()));
    // Once, or twice where the last tasks came after the view had all it waited for.
    EXPECT_LE(TilePackage::loadsForTesting() - decodes, 2);
    size_t features = 0;
    for (size_t i = 0; i < tiles.size(); ++i) {
        ASSERT_EQ(results[i]->state, mapengine::TileResult::STATE_DONE);
        std::vector<GeometryLayer*> whole;
        std::string image;
        VectorStream in;
        in.setData(payload);
        TilePackage decoder;
        ASSERT_EQ(decoder.loadData(in, whole, image), 1);
        Bound bound;
        BoundUtil::calcBound(bound, tiles[i].getImageX(), tiles[i].getImageY(), kDataLevel);
        package.clipFeatures(whole, bound);
        EXPECT_EQ(described(results[i]->layers), described(whole)) << "tile " << i;
        for (GeometryLayer* layer : whole) features += layer->features.size();
        deleteLayers(whole);
    }
    EXPECT_GT(features, tiles.size());
}

TEST_F(DownLoadTaskTest, StylesOnlyTheServiceKnowsArePostedUnencoded) {
    GeometryPackage::open((root / "storage").string(), "");
    // The downloaded styles are process-wide: forget what earlier tests fetched.
    GeometryPackage::netSpecialStylePkg.clear();
    GeometryPackage package;
    GeoDownLoadResult result;
    ASSERT_EQ(runTask(metroTile(), package, result), mapengine::TileResult::STATE_DONE);
    EXPECT_EQ(service->styleServed.load(), 1);
    EXPECT_EQ(service->lastStyleBody(), "layercode=metro|metro_b");
    bool styledMetro = false;
    for (GeometryLayer* l : result.layers)
        for (Feature* f : l->features)
            if (f->attribute != nullptr && f->attribute->name == "metro")
                styledMetro = f->geometryStyle != nullptr;
    EXPECT_TRUE(styledMetro);
}

TEST_F(DownLoadTaskTest, HostileTileRepliesFailWithinTheBoundAndLeaveNothingCached) {
    download_test::expectHostileTileRepliesFail(*service, parkTile(),
                                                [&](GeoDownLoadResult& result) {
                                                    GeometryPackage package;
                                                    return runTask(parkTile(), package, result);
                                                });
}

TEST(StyleReply, CountsAndLengthsAreChecked) {
    struct Case {
        const char* name;
        int count;
        std::vector<std::pair<int, std::string>> entries;
        int expected;
    } cases[] = {
        {"empty reply", 0, {}, 1},
        {"count past the body", 1000000, {}, 0},
        {"negative count", -1, {}, 0},
        {"length past the body", 1, {{4096, "abc"}}, 0},
        {"negative length", 1, {{-5, ""}}, 0},
    };
    for (const Case& c : cases) {
        VectorStream s;
        s.writeInt(c.count);
        for (auto& [length, bytes] : c.entries) {
            s.writeInt(length);
            s.writeBytes(bytes.data(), unsigned(bytes.size()));
        }
        s.setPosition(0);
        EXPECT_EQ(GeometryPackage::readStyleReply(s, "3"), c.expected) << c.name;
    }
}

}  // namespace

namespace {

TEST(GeometryPackage, PackageMetaCodes) {
    const auto root =
        std::filesystem::temp_directory_path() / ("zuvo-pkgmeta-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    const auto meta = [](const std::string& name, int version) {
        return fixtures::container(
            {{"city.meta", name + ",p,ps,pp,n,ns,nn,1,2,10," + std::to_string(version) + ",s\n"}});
    };
    fixtures::writeFile((root / "good.vec").string(), meta("good", 1));
    fixtures::writeFile((root / "other.vec").string(), meta("good", 1));
    fixtures::writeFile((root / "old.vec").string(), meta("old", 0));
    fixtures::writeFile((root / "new.vec").string(), meta("new", 2));
    fixtures::writeFile((root / "good.idx").string(), meta("good", 1));
    fixtures::writeFile((root / "junk.vec").string(), "not a container");
    const struct {
        const char* file;
        int code;
    } cases[] = {{"good.vec", 0},  {"missing.vec", 1}, {"good.idx", 7}, {"junk.vec", 2},
                 {"other.vec", 6}, {"old.vec", 3},     {"new.vec", 5}};
    for (const auto& c : cases) {
        PkgMetaInfo info;
        EXPECT_EQ(GeometryPackage::getPkgMeta((root / c.file).string(), info), c.code) << c.file;
    }
    std::filesystem::remove_all(root);
}

TEST(GeometryPackage, PackageMetaOnlyReadsThePackage) {
    const auto root =
        std::filesystem::temp_directory_path() / ("zuvo-pkgmeta-ro-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    const std::string path = (root / "city.vec").string();
    fixtures::writeFile(path,
                        fixtures::container({{"city.meta", "city,p,ps,pp,n,ns,nn,1,2,10,1,s\n"}}));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    // Root may write a read-only file, so the kernel's record of how the file was opened and
    // closed tells whether a write handle was asked for.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE),
              0);
    PkgMetaInfo info;
    EXPECT_EQ(GeometryPackage::getPkgMeta(path, info), 0);
    EXPECT_EQ(info.uniqueName, "city");
    alignas(inotify_event) char buffer[4096];
    const ssize_t n = ::read(watch, buffer, sizeof buffer);
    uint32_t seen = 0;
    for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        seen |= event->mask;
        at += ssize_t(sizeof(inotify_event) + event->len);
    }
    ::close(watch);
    EXPECT_NE(seen & IN_CLOSE_NOWRITE, 0u);
    EXPECT_EQ(seen & IN_CLOSE_WRITE, 0u);
    std::filesystem::remove_all(root);
}

}  // namespace
