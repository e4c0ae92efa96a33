#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "mapengine/data/manager/DataManager.h"
#include "mapengine/data/style/StylePackageNet.h"
#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/utility/utils/Logger.h"
#include "tools/mapwriter/MapDataWriters.h"

using namespace VodizIva;
using namespace fixtures;

namespace {

// A boundary record: one big-endian WKB square per level.
Bytes boundaryRecord(const std::vector<int>& levels, double size) {
    VectorStream s;
    s.writeByte(static_cast<unsigned char>(levels.size()));
    for (int level : levels) {
        s.writeByte(static_cast<unsigned char>(level));
        s.writeByte(0);
        s.writeInt(3);
        s.writeInt(1);
        s.writeInt(5);
        for (auto [x, y] :
             {std::pair{0.0, 0.0}, {size, 0.0}, {size, size}, {0.0, size}, {0.0, 0.0}}) {
            s.writeDouble(x);
            s.writeDouble(y);
        }
    }
    return s.data();
}

class CatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("zuvo-cat-" + std::to_string(::getpid()) +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "res");
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "cache");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::filesystem::path root;
};

}  // namespace

TEST_F(CatalogueTest, ScansListedAndUnlistedPackages) {
    DataManager& dm = DataManager::getInstance();
    EXPECT_EQ(dm.refresh("", ""), 0);
    EXPECT_EQ(dm.setResourcePath((root / "nothing").string()), 0);
    ASSERT_TRUE(
        writeFile((root / "res/libDataPkg.so").string(),
                  container({{"city.bnd", cityList({{"beijing", 0, 1000, 0, 1000, 3, 12}})}})));
    ASSERT_EQ(dm.setResourcePath((root / "res").string()), 1);
    writeFile((root / "data/beijing.vec").string(), "not even a container");
    writeFile((root / "data/beijing.VEC").string(), "ignored");
    const Bytes meta = "x,p,ps,pp,n,ns,nn,1,2,10,1,s\n";
    writeFile((root / "data/x.idx").string(),
              container({{"city.bnd", boundaryRecord({10, 11}, 500)}, {"city.meta", meta}}));
    writeFile((root / "data/y.idx").string(),
              container({{"city.bnd", boundaryRecord({3, 4, 5, 6, 7, 8, 9}, 500)},
                         {"city.meta", "y" + meta.substr(1)}}));
    const auto before = std::filesystem::last_write_time(root / "data/x.idx");
    ASSERT_EQ(dm.refresh((root / "data").string(), ""), 1);
    EXPECT_EQ(dm.getPaths()->dataPath, (root / "data").string() + "/");
    EXPECT_TRUE(dm.refreshed);
    EXPECT_EQ(dm.supportedFiles, (std::vector<std::string>{"beijing.vec", "x.idx", "y.idx"}));
    ASSERT_EQ(dm.packages.size(), 3u);
    EXPECT_EQ(dm.packages[0].minLevel, 3);
    EXPECT_EQ(dm.packages[1].minLevel, 10);
    EXPECT_EQ(dm.packages[1].maxLevel, 19);
    EXPECT_EQ(dm.packages[2].minLevel, 1);
    EXPECT_EQ(dm.packages[2].maxLevel, 9);
    EXPECT_EQ(std::filesystem::last_write_time(root / "data/x.idx"), before);
    std::vector<std::string> files;
    EXPECT_EQ(dm.queryFile(files, Bound(10, 20, 10, 20), 11), 1);
    EXPECT_EQ(files, (std::vector<std::string>{"beijing.vec", "x.idx"}));
    EXPECT_EQ(dm.queryFile(files, Bound(10, 20, 10, 20), 25), 0);
    EXPECT_TRUE(files.empty());
    dm.setDensity(7);
    EXPECT_EQ(dm.getDensity(), 7);
    EXPECT_EQ(dm.getPaths()->densityName, "high");
    dm.setDensity(0);
    EXPECT_EQ(dm.getPaths()->densityName, "shigh");
    dm.setDensity(1);
    dm.clear();
    dm.clearResourcePath();
}

TEST_F(CatalogueTest, CityBoundaryTests) {
    VectorStream s;
    s.setData(boundaryRecord({10, 11, 12}, 1000));
    CityGeos geos;
    ASSERT_EQ(geos.read(s), 1);
    EXPECT_EQ(geos.minLevel, 10);
    EXPECT_EQ(geos.maxLevel, 12);
    EXPECT_FLOAT_EQ(geos.bound.maxx, 1000);
    EXPECT_EQ(geos.isInCity(Bound(10, 20, 10, 20), 15, true),
              1);  // above maxLevel: the last geometry
    EXPECT_EQ(geos.isInCity(Bound(2000, 2100, 10, 20), 11, false), 0);
    EXPECT_EQ(geos.isInCity(Bound(-10, 2000, -10, 2000), 11, false), 1);
    EXPECT_EQ(geos.isInCity(Bound(900, 1100, 10, 20), 11, true), 0);
    const Bytes good = boundaryRecord({10, 11}, 1000);
    for (size_t n = 0; n + 1 < good.size(); ++n) {
        VectorStream cut;
        cut.setData(good.substr(0, n));
        CityGeos g;
        EXPECT_EQ(g.read(cut), 0) << n;
        g.isInCity(Bound(0, 1, 0, 1), 10, false);
    }
}

TEST_F(CatalogueTest, DownloadedStylesSurviveARestart) {
    DBCache::setCachePath((root / "cache").string());
    StyleLayer layer;
    layer.layerCode = "poi";
    layer.index = 4;
    StyleInfo e;
    e.styleName = "poi_fill";
    e.styleKind = "region";
    e.minLevel = 1;
    e.maxLevel = 19;
    layer.entries = {e};
    RegionSymbolizer fill;
    fill.fillColor = 0xFF010203;
    VectorStream entry;
    entry.writeInt(0);
    layer.write(entry);
    entry.writeByte(1);
    fill.write(entry);
    entry.setPosition(0);
    {
        StylePackageNet net;
        ASSERT_EQ(net.addSymbolizer(entry, "S1"), 1);
        EXPECT_NE(net.getSymbolizer("poi", 10, "S1", 0), nullptr);
    }
    StylePackageNet restarted;
    EXPECT_EQ(restarted.containLayerCode("poi", "S1"), 1);
    EXPECT_EQ(restarted.containLayerCode("poi", "S2"), 0);
    Symbolizer* sym = restarted.getSymbolizer("poi", 10, "S1", 0);
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(static_cast<RegionSymbolizer*>(sym)->fillColor, 0xFF010203u);
    EXPECT_EQ(sym->index, 4);
    EXPECT_EQ(sym->name, "poi_fill");
    // A cut entry is refused and stores nothing.
    VectorStream cut;
    cut.setData(entry.data().substr(0, entry.data().size() - 3));
    StylePackageNet other;
    EXPECT_EQ(other.addSymbolizer(cut, "S3"), 0);
    EXPECT_EQ(other.containLayerCode("poi", "S3"), 0);
}

TEST_F(CatalogueTest, AStoredStyleThatNoLongerReadsIsForgottenSoTheServiceIsAskedAgain) {
    DBCache::setCachePath((root / "cache").string());
    auto previous = framework::setCheckHandler([](const char*, const char*, const char*) {});
    const std::string key = StylePackageNet::entryKey("S4", "poi");
    const std::string garbage("\x00\x00\x00\x00\x00\x00\x00\x09p", 9);
    ASSERT_TRUE(DBCache::getInstance()->put(key, garbage.data(), int(garbage.size())));
    StylePackageNet net;
    EXPECT_EQ(net.containLayerCode("poi", "S4"), 1);
    EXPECT_EQ(net.getSymbolizer("poi", 10, "S4", 0), nullptr);
    EXPECT_EQ(net.containLayerCode("poi", "S4"), 0);
    framework::setCheckHandler(previous);
}

// A resource container that no longer reads (cut by a crash, or something else in its place):
// the scan keeps the catalogue it had, without waiting on a FIFO, and names the container once.
TEST_F(CatalogueTest, ACityListThatDoesNotReadKeepsTheCatalogueAndIsNamed) {
    static std::vector<std::string> lines;
    zedor::utils::logger::setWriter([](int, const std::string& l) { lines.push_back(l); });
    DataManager& dm = DataManager::getInstance();
    const std::string resources = (root / "res/libDataPkg.so").string();
    const Bytes whole =
        container({{"city.bnd", cityList({{"beijing", 0, 1000, 0, 1000, 3, 12},
                                          {"shanghai", 0, 1000, 0, 1000, 3, 12}})}});
    const struct {
        const char* kind;
        std::function<void()> make;
    } cases[] = {
        {"cut", [&] { writeFile(resources, whole.substr(0, whole.size() - 9)); }},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(resources.c_str(), 0600), 0); }},
        {"folder", [&] { std::filesystem::create_directories(resources); }},
    };
    writeFile((root / "data/beijing.vec").string(), "a package");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(writeFile(resources, whole));
        ASSERT_EQ(dm.setResourcePath((root / "res").string()), 1);
        ASSERT_EQ(dm.refresh((root / "data").string(), ""), 1);
        std::filesystem::remove_all(resources);
        c.make();
        lines.clear();
        EXPECT_EQ(dm.refresh((root / "data").string(), ""), 0);
        EXPECT_EQ(dm.supportedFiles, std::vector<std::string>{"beijing.vec"});
        EXPECT_EQ(std::count_if(
                      lines.begin(), lines.end(),
                      [&](const std::string& l) { return l.find(resources) != std::string::npos; }),
                  1);
        std::filesystem::remove_all(resources);
    }
    zedor::utils::logger::setWriter(nullptr);
    dm.clear();
    dm.clearResourcePath();
}
