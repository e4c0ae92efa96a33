#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/data/index/DPSTRtree.h"
#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/data/layer/DataPackageFile.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/model/Pyramid.h"
#include "mapengine/data/storage/FeatureStorage.h"
#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/utility/utils/Logger.h"
#include "tests/fixtures/FifoRelease.h"
#include "tools/mapwriter/OfflinePackageWriter.h"
#include "tools/mapwriter/SampleStyle.h"

using namespace VodizIva;
using fixtures::Bytes;

namespace {

fixtures::OfflineFeature polygon(const std::string& name, double x0, double y0, double x1,
                                 double y1, int minLevel = 0, float height = 0) {
    fixtures::OfflineFeature f;
    f.geometry = fixtures::dpPolygon({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}});
    f.minx = x0, f.miny = y0, f.maxx = x1, f.maxy = y1;
    f.minLevel = minLevel;
    f.name = name;
    f.height = height;
    return f;
}

// A 4000-unit square city at (400000, 300000): land, a park, a road and a building.
fixtures::OfflinePackageSpec citySpec() {
    fixtures::OfflinePackageSpec spec;
    spec.uniqueName = "testcity";
    spec.minx = 400000, spec.miny = 300000, spec.maxx = 404000, spec.maxy = 304000;
    spec.style = fixtures::sampleStyleFile();
    spec.pageSize = 512;
    fixtures::OfflineLayer area{"area",
                                {polygon("land", 400000, 300000, 404000, 304000),
                                 polygon("park", 401800, 302400, 402250, 302850)}};
    fixtures::OfflineFeature road;
    road.geometry = fixtures::dpLine({{400000, 301500}, {404000, 301500}});
    road.minx = 400000, road.maxx = 404000, road.miny = road.maxy = 301500;
    road.name = "road";
    road.label = "长安街";
    fixtures::OfflineLayer roads{"roads", {road}};
    fixtures::OfflineLayer buildings{"buildings",
                                     {polygon("_LB_", 401000, 301000, 401070, 301070, 17, 30)}};
    spec.layers = {area, roads, buildings};
    return spec;
}

class DataPackageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int run = 0;
        root = std::filesystem::temp_directory_path() /
               ("zuvo-pkg-" + std::to_string(::getpid()) + "-" + std::to_string(run++));
        std::filesystem::create_directories(root);
    }
    void TearDown() override {
        for (auto& [k, s] : symbols) delete s;
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string p = (root / name).string();
        EXPECT_TRUE(fixtures::writeFile(p, bytes));
        return p;
    }
    static void freeLayers(std::vector<GeometryLayer*>& v) {
        for (GeometryLayer* l : v) delete l;
        v.clear();
    }
    static Bound tile(int level, double x, double y) {
        int tx = 0, ty = 0;
        BoundUtil::bound2Point(Bound(float(x), float(x), float(y), float(y)), level, tx, ty);
        Bound b;
        BoundUtil::calcBound(b, tx, ty, level);
        return b;
    }
    std::filesystem::path root;
    SymbolizerCache symbols;
};

}  // namespace

TEST_F(DataPackageTest, AnswersALevel16TileFromItsIndexWithStylesAndIdentifiers) {
    DataPackageFile pkg;
    const std::string path = write("testcity.vec", fixtures::offlinePackage(citySpec()));
    ASSERT_EQ(pkg.open(path), 1);
    ASSERT_EQ(pkg.open(path), 1);  // same path again: nothing read
    std::vector<std::string> names;
    pkg.getLayerNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"area", "roads", "buildings"}));

    std::vector<GeometryLayer*> out;
    const Bound b = tile(16, 402025, 302625);
    ASSERT_TRUE(pkg.queryGeometry(out, b, 16, -1, nullptr, symbols, nullptr));
    ASSERT_EQ(out.size(), 1u);  // the park tile holds no road and no building at level 16
    EXPECT_EQ(out[0]->layerCode, "area");
    ASSERT_EQ(out[0]->features.size(), 2u);
    for (Feature* f : out[0]->features) {
        ASSERT_NE(f->attribute, nullptr);
        EXPECT_NE(f->geometryStyle, nullptr) << f->attribute->name;
        EXPECT_EQ(f->getUID(), "area_" + std::to_string(f->attribute->id));
        EXPECT_TRUE(f->geometry->getBound().intersect(b));
    }
    EXPECT_EQ(out[0]->features[1]->attribute->name, "park");
    EXPECT_EQ(out[0]->fieldInfos->getFieldInfoCounts(), 8u);
    freeLayers(out);

    // The road's label comes through the field dictionary.
    ASSERT_TRUE(
        pkg.queryGeometry(out, tile(16, 402500, 301500), 16, -1, nullptr, symbols, nullptr));
    bool sawRoad = false;
    for (GeometryLayer* l : out)
        for (Feature* f : l->features)
            if (f->attribute->name == "road") {
                sawRoad = true;
                EXPECT_EQ(f->attribute->labelText, "长安街");
            }
    EXPECT_TRUE(sawRoad);
    freeLayers(out);
    EXPECT_EQ(pkg.containBound(tile(16, 402025, 302625), 16, false), 1);
    EXPECT_EQ(pkg.containBound(tile(16, 500000, 302625), 16, false), 0);
}

TEST_F(DataPackageTest, HighLevelsReadTheLevel16AreaOnceAndCutFromTheCache) {
    DataPackageFile pkg;
    ASSERT_EQ(pkg.open(write("testcity.vec", fixtures::offlinePackage(citySpec()))), 1);
    std::vector<GeometryLayer*> out;
    ASSERT_TRUE(
        pkg.queryGeometry(out, tile(18, 401035, 301035), 18, -1, nullptr, symbols, nullptr));
    ASSERT_EQ(pkg.getAreaCache().size(), 1u);
    // Area of block (401, 301): (401000, 301000) to (402000, 302000) widened by 100.
    EXPECT_EQ(pkg.getAreaCache().entry(0)->getBound(), Bound(400900, 402100, 300900, 302100));
    bool building = false;
    for (GeometryLayer* l : out)
        for (Feature* f : l->features)
            if (f->isBuilding()) {
                building = true;
                EXPECT_EQ(f->geometryStyle, nullptr);  // buildings get no styles or identifiers
                EXPECT_TRUE(f->getUID().empty());
                EXPECT_EQ(f->geometry->getBound(),
                          Bound(401000, 401070, 301000, 301070));  // not clipped
            }
    EXPECT_TRUE(building);
    freeLayers(out);
    const long long decodes = pkg.getFeatureCache()->decodes;
    ASSERT_TRUE(
        pkg.queryGeometry(out, tile(18, 401300, 301300), 18, -1, nullptr, symbols, nullptr));
    EXPECT_EQ(pkg.getFeatureCache()->decodes, decodes);  // cut from memory
    EXPECT_EQ(pkg.getAreaCache().size(), 1u);
    freeLayers(out);
    // Cached areas refer to the layers' field descriptors: they go when the package closes.
    pkg.close();
    EXPECT_EQ(pkg.getAreaCache().size(), 0u);
}

TEST_F(DataPackageTest, StoredPayloadAnswersFirstEvenWhenEmpty) {
    auto spec = citySpec();
    double px = 0, py = 0;
    BoundUtil::geo2Img(402025, 302625, 15, px, py);
    const std::string name =
        "15_" + std::to_string(int(px)) + "_" + std::to_string(int(py)) + ".dat";
    spec.extra = {{name, fixtures::emptyTile()}, {"15_1_2.png", "PNGDATA"}};
    DataPackageFile pkg;
    ASSERT_EQ(pkg.open(write("testcity.vec", fixtures::offlinePackage(spec))), 1);
    std::vector<GeometryLayer*> out;
    EXPECT_TRUE(
        pkg.queryGeometry(out, tile(15, 402025, 302625), 15, -1, nullptr, symbols, nullptr));
    EXPECT_TRUE(out.empty());
    std::string image;
    EXPECT_EQ(pkg.getImage(image, 15, 1, 2), 1);
    EXPECT_EQ(image, "PNGDATA");
    EXPECT_EQ(pkg.getImage(image, 15, 1, 3), 0);
}

TEST_F(DataPackageTest, PackagesWithoutIndexOrWithHeaderlessLayersServeWhatTheyHave) {
    auto spec = citySpec();
    const auto parts = fixtures::offlinePackageParts(spec);
    // A layer without header between two real ones, as an index may hold.
    const Bytes headerless = fixtures::layerIndex({fixtures::layerHeader("bare", "", ""), ""});
    Bytes withGap = fixtures::container(
        {{"city.bnd", fixtures::boundaryRecord({10, 19}, 400000, 300000, 404000, 304000)},
         {"city.sym", spec.style},
         {"city.idx", fixtures::pagedStore(headerless, 256, 3)},
         {"city.dat", fixtures::pagedStore(parts.data, 256, 3)}});
    DataPackageFile pkg;
    ASSERT_EQ(pkg.open(write("gap.vec", withGap)), 1);
    std::vector<std::string> names;
    pkg.getLayerNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"bare"});
    std::vector<GeometryLayer*> out;
    EXPECT_FALSE(
        pkg.queryGeometry(out, tile(16, 402025, 302625), 16, -1, nullptr, symbols, nullptr));
    EXPECT_EQ(pkg.containBound(tile(16, 402025, 302625), 16, false), 0);

    const Bytes noIndex = fixtures::container(
        {{"city.bnd", fixtures::boundaryRecord({10, 19}, 400000, 300000, 404000, 304000)},
         {"city.sym_h", spec.style}});
    DataPackageFile bare;
    ASSERT_EQ(bare.open(write("bare.vec", noIndex)), 1);
    EXPECT_FALSE(
        bare.queryGeometry(out, tile(16, 402025, 302625), 16, -1, nullptr, symbols, nullptr));

    const Bytes noBoundary = fixtures::container({{"city.sym_h", spec.style}});
    DataPackageFile broken;
    EXPECT_EQ(broken.open(write("nobnd.vec", noBoundary)), 0);
    EXPECT_EQ(broken.open((root / "missing.vec").string()), 0);
}

TEST_F(DataPackageTest, OpensReadOnlyFilesAndAnswersContainmentStatically) {
    const std::string path = write("testcity.vec", fixtures::offlinePackage(citySpec()));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    DataPackageFile pkg;
    EXPECT_EQ(pkg.open(path), 1);
    // Also where permissions do not stop a writer (as root): the descriptor itself is read-only.
    int modes = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(fd.path(), ec) != std::filesystem::path(path)) continue;
        std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
        for (std::string line; std::getline(info, line);)
            if (line.rfind("flags:", 0) == 0) {
                EXPECT_EQ(std::stoi(line.substr(6), nullptr, 8) & O_ACCMODE, O_RDONLY);
                ++modes;
            }
    }
    EXPECT_EQ(modes, 1);
    EXPECT_EQ(DataPackageFile::containBound(path, tile(16, 402025, 302625), 16, true), 1);
    EXPECT_EQ(DataPackageFile::containBound(path, tile(16, 390000, 302625), 16, true), 0);
    EXPECT_EQ(DataPackageFile::containBound((root / "nothing.db").string(), Bound(), 3, true), 1);
    EXPECT_EQ(DataPackageFile::containBound((root / "nothing.vec").string(), Bound(), 3, true), 0);
}

TEST_F(DataPackageTest, StyleSubFileByDensityClass) {
    CompoundFile file;
    const std::string path =
        write("styles.vec", fixtures::container({{"city.sym_h", "x"}, {"city.sym", "y"}}));
    ASSERT_EQ(file.open(path, true), 1);
    EXPECT_EQ(DataPackageFile::symbolizerFile(file, 2), "city.sym_h");
    EXPECT_EQ(DataPackageFile::symbolizerFile(file, 0), "city.sym_h");
    EXPECT_EQ(DataPackageFile::symbolizerFile(file, 7), "city.sym");
}

// A cut package is refused or serves only features the whole one has. A flipped bit inside the
// decompressed streams is a crash and sanitizer check: refused or served as far as it reads, many
// of them reaching the index and record decoders.
TEST_F(DataPackageTest, TruncatedAndFlippedPackagesAreRefusedOrServedWithoutCrashing) {
    auto previous = framework::setCheckHandler([](const char*, const char*, const char*) {});
    const auto parts = fixtures::offlinePackageParts(citySpec());
    const Bytes bnd = fixtures::boundaryRecord({10, 19}, 400000, 300000, 404000, 304000);
    const Bytes style = fixtures::sampleStyleFile();
    const Bytes idx = fixtures::pagedStore(parts.index, 256, 3);
    const Bytes dat = fixtures::pagedStore(parts.data, 256, 3);
    // The names of the features served at three levels; nothing when the package is refused.
    auto attempt = [&](const Bytes& i, const Bytes& d) {
        DataPackageFile pkg;
        const std::string path =
            write("c.vec",
                  fixtures::container(
                      {{"city.bnd", bnd}, {"city.sym", style}, {"city.idx", i}, {"city.dat", d}}));
        std::set<std::string> names;
        if (pkg.open(path) != 1) return names;
        std::vector<GeometryLayer*> out;
        for (int level : {14, 16, 18}) {
            pkg.queryGeometry(out, tile(level, 402025, 302625), level, -1, nullptr, symbols,
                              nullptr);
            for (GeometryLayer* l : out)
                for (Feature* f : l->features)
                    if (f->attribute != nullptr) names.insert(f->attribute->name);
            freeLayers(out);
        }
        return names;
    };
    const std::set<std::string> whole = attempt(idx, dat);
    ASSERT_TRUE(whole.count("park")) << "the whole package serves the park";
    const auto onlyWhole = [&](const std::set<std::string>& names) {
        return std::includes(whole.begin(), whole.end(), names.begin(), names.end());
    };
    for (size_t cut = 0; cut < idx.size(); cut += 9)
        EXPECT_TRUE(onlyWhole(attempt(idx.substr(0, cut), dat))) << cut;
    for (size_t cut = 0; cut < dat.size(); cut += 23)
        EXPECT_TRUE(onlyWhole(attempt(idx, dat.substr(0, cut)))) << cut;
    int served = 0, tried = 0;
    for (size_t i = 0; i < parts.index.size() * 8; i += 13, ++tried) {
        Bytes bad = parts.index;
        bad[i / 8] = char(bad[i / 8] ^ (1 << (i % 8)));
        served += !attempt(fixtures::pagedStore(bad, 256, 3), dat).empty();
    }
    for (size_t i = 0; i < parts.data.size() * 8; i += 29, ++tried) {
        Bytes bad = parts.data;
        bad[i / 8] = char(bad[i / 8] ^ (1 << (i % 8)));
        served += !attempt(idx, fixtures::pagedStore(bad, 256, 3)).empty();
    }
    EXPECT_GT(served, tried / 4) << "of " << tried;
    framework::setCheckHandler(previous);
}

TEST(BoundUtilNetPoint, DividesByLevel) {
    int x = 0, y = 0;
    struct Case {
        int level, x;
    } cases[] = {{15, 64}, {16, 32}, {17, 16}, {18, 16}, {19, 8}};
    for (const Case& c : cases) {
        BoundUtil::calcNetPoint(64, 64, c.level, x, y);
        EXPECT_EQ(x, c.x) << c.level;
    }
}

namespace {
class CountingNotify : public mapengine::DataReceivedNotify {
  public:
    int notifyDataRecived() override { return ++calls; }
    int calls = 0;
};
}  // namespace

TEST_F(DataPackageTest, GeometryPackageReadsCoveredTilesFromTheStorageFolder) {
    const std::string style = fixtures::sampleStyleFile();
    write("libDataPkg.so",
          fixtures::container({{"city.bnd", fixtures::cityList({{"testcity", 400000, 404000, 300000,
                                                                 304000, 10, 19}})},
                               {"style_h.sym", style},
                               {"style_sh.sym", style},
                               {"style_m.sym", style},
                               {"style_l.sym", style}}));
    const std::string path = write("testcity.vec", fixtures::offlinePackage(citySpec()));
    ASSERT_EQ(GeometryPackage::open(root.string(), ""), 1);
    PkgMetaInfo meta;
    EXPECT_EQ(GeometryPackage::getPkgMeta(path, meta), 0);
    EXPECT_EQ(meta.uniqueName, "testcity");

    vodiziva::engine::model::Pyramid pyramid;
    GeometryPackage package;
    for (int level : {15, 17}) {
        const auto tile =
            pyramid.getLayer(level)->getTile(vodiziva::engine::model::Point(402025, 302625, 0), 1);
        GeoDownLoadResult result;
        CountingNotify notify;
        zedor::core::AutoPtr<DownLoadTask> task(
            DownLoadTaskFactory::getDownLoadTask(tile, &package, &notify, &result));
        ASSERT_EQ(task->beLocalTask(), 1) << level;
        task->run(nullptr);
        EXPECT_EQ(result.state, mapengine::TileResult::STATE_DONE) << level;
        EXPECT_EQ(notify.calls, 1);
        bool park = false;
        for (GeometryLayer* l : result.layers)
            for (Feature* f : l->features) park = park || f->attribute->name == "park";
        EXPECT_TRUE(park) << level;
    }
    // Outside the package the vector tile is downloaded.
    const auto outside =
        pyramid.getLayer(15)->getTile(vodiziva::engine::model::Point(300000, 302625, 0), 1);
    GeoDownLoadResult result;
    zedor::core::AutoPtr<DownLoadTask> task(
        DownLoadTaskFactory::getDownLoadTask(outside, &package, nullptr, &result));
    EXPECT_EQ(task->beLocalTask(), 0);
    DataManager::getInstance().clear();
}

namespace {

std::mutex logLock;
std::vector<std::string> logLines;

void keepLine(int, const std::string& line) {
    std::lock_guard<std::mutex> g(logLock);
    logLines.push_back(line);
}

void clearLog() {
    std::lock_guard<std::mutex> g(logLock);
    logLines.clear();
}

// The sample city without label marks of its own, so that it reads the storage folder's shared
// ones.
Bytes packageWithoutMarks() {
    const auto spec = citySpec();
    const auto parts = fixtures::offlinePackageParts(spec);
    return fixtures::container(
        {{"city.bnd", fixtures::boundaryRecord(spec.boundaryLevels, spec.minx, spec.miny, spec.maxx,
                                               spec.maxy)},
         {"city.meta", fixtures::metaRecord(spec.uniqueName, spec.version)},
         {spec.styleName, spec.style},
         {"city.idx", fixtures::pagedStore(parts.index, spec.pageSize, 3)},
         {"city.dat", fixtures::pagedStore(parts.data, spec.pageSize, 3)}});
}

size_t linesNaming(const std::string& path) {
    std::lock_guard<std::mutex> g(logLock);
    return size_t(std::count_if(logLines.begin(), logLines.end(), [&](const std::string& l) {
        return l.find(path) != std::string::npos;
    }));
}

// Runs `work`; a FIFO among `paths` that it still waits on after the bound is released, and the
// case fails instead of the suite hanging.
void runBounded(const std::function<void()>& work, const std::vector<std::string>& paths) {
    std::vector<std::unique_ptr<fixtures::FifoRelease>> releases;
    for (const std::string& p : paths) {
        struct stat st;
        if (::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
            releases.push_back(std::make_unique<fixtures::FifoRelease>(p));
    }
    work();
    for (const auto& r : releases) EXPECT_FALSE(r->fired()) << "waited on a FIFO";
}

const struct HostileKind {
    const char* kind;
    std::function<void(const std::string& path, const Bytes& whole)> make;
    bool isFile;
} kHostileKinds[] = {
    {"fifo", [](const std::string& p, const Bytes&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     false},
    {"folder", [](const std::string& p, const Bytes&) { std::filesystem::create_directories(p); },
     false},
    {"cut",
     [](const std::string& p, const Bytes& whole) {
         fixtures::writeFile(p, whole.substr(0, whole.size() / 2));
     },
     true},
};

}  // namespace

// Something that is no sound file, named like a package beside a good city, under a name the city
// list gives (drawn over the good city) and under one it does not, and in the place of the label
// marks the good city shares: the storage scan and the tile reader never wait on it, name each
// such file once in the log, and the good city still draws.
TEST_F(DataPackageTest, AHostileFileNamedLikeAPackageIsNamedOnceAndTheGoodCityStillDraws) {
    const Bytes good = packageWithoutMarks();
    zedor::utils::logger::setWriter(keepLine);
    vodiziva::engine::model::Pyramid pyramid;
    for (const HostileKind& c : kHostileKinds) {
        SCOPED_TRACE(c.kind);
        const std::filesystem::path folder = root / c.kind;
        std::filesystem::create_directories(folder);
        const std::string style = fixtures::sampleStyleFile();
        ASSERT_TRUE(fixtures::writeFile(
            (folder / "libDataPkg.so").string(),
            fixtures::container(
                {{"city.bnd",
                  fixtures::cityList({{"testcity", 400000, 404000, 300000, 304000, 10, 19},
                                      {"neighbour", 400000, 404000, 300000, 304000, 10, 19}})},
                 {"style_h.sym", style}})));
        ASSERT_TRUE(fixtures::writeFile((folder / "testcity.vec").string(), good));
        const std::string listed = (folder / "neighbour.vec").string();
        const std::string stray = (folder / "stray.vec").string();
        const std::string marks = (folder / "anno.tmb").string();
        for (const std::string& p : {listed, stray, marks}) c.make(p, good);
        clearLog();

        int opened = 0, meta = -1, drawn = 0;
        runBounded(
            [&] {
                opened = GeometryPackage::open(folder.string(), "");
                PkgMetaInfo info;
                meta = GeometryPackage::getPkgMeta(stray, info);
                GeometryPackage package;
                const auto tile = pyramid.getLayer(15)->getTile(
                    vodiziva::engine::model::Point(402025, 302625, 0), 1);
                GeoDownLoadResult result;
                zedor::core::AutoPtr<DownLoadTask> task(
                    DownLoadTaskFactory::getDownLoadTask(tile, &package, nullptr, &result));
                task->run(nullptr);
                for (GeometryLayer* l : result.layers)
                    for (Feature* f : l->features) drawn += f->attribute->name == "park";
            },
            {listed, stray, marks});
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(meta, 2);
        EXPECT_EQ(drawn, 1);
        DataManager& dm = DataManager::getInstance();
        EXPECT_EQ(std::count(dm.supportedFiles.begin(), dm.supportedFiles.end(), "testcity.vec"),
                  1);
        // A listed file that is a file stays catalogued, as every listed one does; its tiles are
        // just not drawn from it.
        EXPECT_EQ(std::count(dm.supportedFiles.begin(), dm.supportedFiles.end(), "neighbour.vec"),
                  c.isFile ? 1 : 0);
        EXPECT_EQ(dm.unsupportedFiles, c.isFile ? std::vector<std::string>{}
                                                : std::vector<std::string>{"neighbour.vec"});
        EXPECT_EQ(linesNaming(listed), 1u);
        EXPECT_EQ(linesNaming(stray), 1u);
        EXPECT_EQ(linesNaming("anno.tmb"), 1u);
        EXPECT_EQ(linesNaming("testcity.vec"), 0u);
        dm.clear();
    }
    zedor::utils::logger::setWriter(nullptr);
}

// A package whose own label marks do not read serves without them, and the log names the
// package and its marks; nothing goes to the terminal.
TEST_F(DataPackageTest, APackagesOwnMarksThatDoNotReadAreNamed) {
    const auto spec = citySpec();
    const auto parts = fixtures::offlinePackageParts(spec);
    const std::string path = write(
        "marks.vec", fixtures::container(
                         {{"city.bnd", fixtures::boundaryRecord(spec.boundaryLevels, spec.minx,
                                                                spec.miny, spec.maxx, spec.maxy)},
                          {spec.styleName, spec.style},
                          {"city.tmb", "TMX\n"},
                          {"city.idx", fixtures::pagedStore(parts.index, spec.pageSize, 3)},
                          {"city.dat", fixtures::pagedStore(parts.data, spec.pageSize, 3)}}));
    zedor::utils::logger::setWriter(keepLine);
    clearLog();
    testing::internal::CaptureStderr();
    DataPackageFile pkg;
    EXPECT_EQ(pkg.open(path), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    zedor::utils::logger::setWriter(nullptr);
    std::lock_guard<std::mutex> g(logLock);
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [&](const std::string& l) {
                                return l.find("city.tmb of " + path) != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(logLines);
}

// A style file beside a package overrides the package's own; one that does not read refuses the
// package, without waiting on a FIFO, and is named in the log.
TEST_F(DataPackageTest, AStyleFileBesideAPackageThatDoesNotReadIsNamed) {
    const Bytes good = packageWithoutMarks();
    zedor::utils::logger::setWriter(keepLine);
    for (const HostileKind& c : kHostileKinds) {
        SCOPED_TRACE(c.kind);
        const std::filesystem::path folder = root / c.kind;
        std::filesystem::create_directories(folder);
        const std::string package = (folder / "testcity.vec").string();
        const std::string style = (folder / "testcity.sym").string();
        ASSERT_TRUE(fixtures::writeFile(package, good));
        c.make(style, fixtures::sampleStyleFile());
        clearLog();
        int opened = -1;
        runBounded(
            [&] {
                DataPackageFile pkg;
                opened = pkg.open(package);
            },
            {style});
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(linesNaming(style), 1u);
    }
    zedor::utils::logger::setWriter(nullptr);
}
