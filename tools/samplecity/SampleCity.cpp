#include "tools/samplecity/SampleCity.h"

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/io/Stream.h"
#include "tools/mapwriter/OfflinePackageWriter.h"
#include "tools/mapwriter/SampleStyle.h"
#include "tools/mapwriter/StyleCompiler.h"
#include "tools/mapwriter/TrafficWriters.h"

namespace tools {

namespace {

using fixtures::XY;

constexpr double X0 = SampleCity::kOriginX, Y0 = SampleCity::kOriginY, S = SampleCity::kSide;

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string compiledStyle() {
#ifdef ZUVO_SOURCE_DIR
    const std::string json =
        readFile(std::filesystem::path(ZUVO_SOURCE_DIR) / "resources/styles/city.json");
    std::string sym, error;
    if (!json.empty() && fixtures::compileStyle(json, sym, error)) return sym;
#endif
    return fixtures::sampleStyleFile();
}

void setBound(const std::vector<XY>& points, CityFeature& f) {
    f.minx = f.miny = 1e18;
    f.maxx = f.maxy = -1e18;
    for (const XY& p : points) {
        f.minx = std::min(f.minx, p.first), f.maxx = std::max(f.maxx, p.first);
        f.miny = std::min(f.miny, p.second), f.maxy = std::max(f.maxy, p.second);
    }
}

const char* const kStreetNames[] = {"长安街", "建国路", "朝阳路", "和平里大街", "幸福大道",
                                    "光明路", "人民路", "解放路", "中山路",     "东风路"};

}  // namespace

int SampleCity::serviceLevel(int dataLevel) {
    return dataLevel <= 15 ? dataLevel : (dataLevel <= 17 ? 15 : 16);
}

void SampleCity::addPolygon(const std::string& code, const std::vector<XY>& ring, int minLevel) {
    CityFeature f;
    f.code = code;
    f.spec.uid = code + "_" + std::to_string(features_.size());
    f.spec.name = code;
    f.spec.geometry = fixtures::polygonGeometry(ring);
    setBound(ring, f);
    f.minDataLevel = minLevel;
    features_.push_back(std::move(f));
}

void SampleCity::addLine(const std::string& code, const std::vector<XY>& points,
                         const std::string& name, int minLevel) {
    CityFeature f;
    f.code = code;
    f.spec.uid = code + "_" + std::to_string(features_.size());
    f.spec.name = code;
    f.spec.geometry = fixtures::lineGeometry(points);
    if (!name.empty()) {
        f.spec.withText = true;
        f.spec.label = name;
    }
    setBound(points, f);
    f.minDataLevel = minLevel;
    features_.push_back(std::move(f));
}

void SampleCity::addBuilding(double x, double y, double w, double h, unsigned height) {
    CityFeature f;
    f.code = "_LB_";
    f.spec.uid = "building_" + std::to_string(features_.size());
    f.spec.building = true;
    f.spec.height = height;
    // Counter-clockwise, closed, so that the roof triangulates.
    f.spec.geometry =
        fixtures::polygonGeometry({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}});
    f.minx = x, f.miny = y, f.maxx = x + w, f.maxy = y + h;
    f.minDataLevel = 17;
    features_.push_back(std::move(f));
}

SampleCity::SampleCity() : style_(compiledStyle()) {
    addPolygon("land", {{X0, Y0}, {X0 + S, Y0}, {X0 + S, Y0 + S}, {X0, Y0 + S}, {X0, Y0}});
    // The river runs west to east through the lower third, bending twice.
    std::vector<XY> river;
    const double ys[] = {1150, 1250, 1400, 1300, 1200};
    for (int i = 0; i < 5; ++i) river.push_back({X0 + i * S / 4, Y0 + ys[i]});
    for (int i = 4; i >= 0; --i) river.push_back({X0 + i * S / 4, Y0 + ys[i] + 160});
    river.push_back(river.front());
    addPolygon("water", river);
    addPolygon("park", {{X0 + 1800, Y0 + 2400},
                        {X0 + 2250, Y0 + 2400},
                        {X0 + 2250, Y0 + 2850},
                        {X0 + 1800, Y0 + 2850},
                        {X0 + 1800, Y0 + 2400}});
    addPolygon("park", {{X0 + 500, Y0 + 3100},
                        {X0 + 900, Y0 + 3100},
                        {X0 + 900, Y0 + 3500},
                        {X0 + 500, Y0 + 3500},
                        {X0 + 500, Y0 + 3100}});
    addPolygon("park", {{X0 + 3000, Y0 + 600},
                        {X0 + 3300, Y0 + 600},
                        {X0 + 3300, Y0 + 950},
                        {X0 + 3000, Y0 + 950},
                        {X0 + 3000, Y0 + 600}});
    // Blocks of buildings between the minor roads, heights varying by block.
    for (int bx = 0; bx < 16; ++bx)
        for (int by = 0; by < 16; ++by) {
            const double cx = X0 + bx * 250, cy = Y0 + by * 250;
            const bool inPark =
                cx + 250 > X0 + 1800 && cx < X0 + 2250 && cy + 250 > Y0 + 2400 && cy < Y0 + 2850;
            const bool inRiver = cy >= Y0 + 1000 && cy < Y0 + 1600;
            if (inPark || inRiver || (bx + by) % 5 == 0) continue;
            const unsigned h = 10 + unsigned((bx * 7 + by * 13) % 40);
            addBuilding(cx + 40, cy + 40, 70, 70, h);
            addBuilding(cx + 140, cy + 40, 70, 70, h + 5);
            addBuilding(cx + 40, cy + 140, 70, 70, h + 10);
            addBuilding(cx + 140, cy + 140, 70, 70, h / 2 + 5);
        }
    for (int i = 1; i < 16; ++i) {
        if (i % 4 == 0) continue;
        addLine("road_minor", {{X0 + i * 250, Y0}, {X0 + i * 250, Y0 + S}},
                std::string(kStreetNames[i % 10]) + "胡同", 15);
        addLine("road_minor", {{X0, Y0 + i * 250}, {X0 + S, Y0 + i * 250}},
                std::string(kStreetNames[(i + 3) % 10]) + "巷", 15);
    }
    for (int i = 1; i < 4; ++i) {
        addLine("road", {{X0 + i * 1000, Y0}, {X0 + i * 1000, Y0 + S}},
                std::string(kStreetNames[i]) + "北路");
        addLine("road", {{X0, Y0 + i * 1000}, {X0 + S, Y0 + i * 1000}},
                std::string(kStreetNames[i + 4]) + "东路");
    }
    addLine("highway",
            {{X0 + 600, Y0 + 300},
             {X0 + 3400, Y0 + 300},
             {X0 + 3700, Y0 + 600},
             {X0 + 3700, Y0 + 3400},
             {X0 + 3400, Y0 + 3700},
             {X0 + 600, Y0 + 3700},
             {X0 + 300, Y0 + 3400},
             {X0 + 300, Y0 + 600},
             {X0 + 600, Y0 + 300}},
            "二环路");
    addLine("rail", {{X0, Y0 + 1900}, {X0 + S, Y0 + 2100}}, "京沪铁路");
    addLine("metro", {{X0 + 100, Y0 + 3900}, {X0 + 2000, Y0 + 2000}, {X0 + 3900, Y0 + 100}},
            "地铁一号线", 13);
}

std::pair<double, double> SampleCity::parkCentre() const {
    return {X0 + 2025, Y0 + 2625};
}
std::pair<double, double> SampleCity::mainRoadPoint() const {
    return {X0 + 2000, Y0 + 2500};
}
std::pair<double, double> SampleCity::buildingBlock() const {
    return {X0 + 1375, Y0 + 3125};
}

std::string SampleCity::tilePayload(int dataLevel, int netX, int netY) const {
    const double size = VodizIva::BoundUtil::tileSize(serviceLevel(dataLevel));
    const double minx = netX * size, miny = netY * size, maxx = minx + size, maxy = miny + size;
    std::map<std::string, fixtures::LayerSpec> layers;
    std::vector<std::string> order;
    for (const CityFeature& f : features_) {
        if (dataLevel < f.minDataLevel) continue;
        if (f.maxx < minx || f.minx > maxx || f.maxy < miny || f.miny > maxy) continue;
        const std::string layerCode = f.code == "_LB_" ? "building" : f.code;
        auto [it, added] = layers.try_emplace(layerCode);
        if (added) {
            it->second.code = layerCode;
            order.push_back(layerCode);
        }
        it->second.features.push_back(f.spec);
    }
    if (layers.empty()) return "";
    std::vector<fixtures::LayerSpec> list;
    for (const std::string& code : order) list.push_back(std::move(layers[code]));
    return fixtures::payload({fixtures::geometrySegment(list, 1)});
}

std::vector<std::pair<int, int>> SampleCity::tilesOfLevel(int dataLevel) const {
    const double size = VodizIva::BoundUtil::tileSize(serviceLevel(dataLevel));
    std::vector<std::pair<int, int>> out;
    for (int x = int(std::floor(X0 / size)); x <= int(std::floor((X0 + S) / size)); ++x)
        for (int y = int(std::floor(Y0 / size)); y <= int(std::floor((Y0 + S) / size)); ++y)
            out.emplace_back(x, y);
    return out;
}

uint32_t SampleCity::colourOf(const std::string& code) const {
    if (code == "metro") return 0xFF8040C0;
    return 0;
}

std::string SampleCity::styleEntry(const std::string& code) const {
    if (code != "metro") return "";
    return fixtures::lineStyleEntry("metro", 6, colourOf("metro"), 4);
}

int SampleCity::writeStorage(const std::filesystem::path& storage) const {
    std::filesystem::create_directories(storage);
    const std::vector<fixtures::CitySpec> cities = {
        {"samplecity", float(X0), float(X0 + S), float(Y0), float(Y0 + S), 10, 19}};
    const fixtures::Bytes container = fixtures::container({{"city.bnd", fixtures::cityList(cities)},
                                                           {"style_sh.sym", style_},
                                                           {"style_h.sym", style_},
                                                           {"style_m.sym", style_},
                                                           {"style_l.sym", style_}});
    return fixtures::writeFile((storage / "libDataPkg.so").string(), container) ? 1 : 0;
}

int SampleCity::writeTiles(const std::filesystem::path& tiles) const {
    int count = 0;
    for (int level = kMinDataLevel; level <= kMaxDataLevel; ++level) {
        std::filesystem::create_directories(tiles / std::to_string(level));
        for (auto [x, y] : tilesOfLevel(level)) {
            const std::string bytes = tilePayload(level, x, y);
            if (bytes.empty()) continue;
            const auto path = tiles / std::to_string(level) /
                              (std::to_string(x) + "_" + std::to_string(y) + ".dat");
            if (fixtures::writeFile(path.string(), bytes)) ++count;
        }
    }
    return count;
}

std::string SampleCity::offlinePackage() const {
    fixtures::OfflinePackageSpec spec;
    spec.uniqueName = "samplecity";
    spec.minx = X0, spec.miny = Y0, spec.maxx = X0 + S, spec.maxy = Y0 + S;
    spec.style = style_;
    std::map<std::string, size_t> layerOf;
    for (const CityFeature& f : features_) {
        VodizIva::VectorStream s;
        s.setData(f.spec.geometry);
        s.setPosition(0);
        std::unique_ptr<VodizIva::Geometry> g(VodizIva::GeoFactory::readGeometry(s));
        if (!g) continue;
        const std::string layerCode = f.code == "_LB_" ? "building" : f.code;
        auto [it, added] = layerOf.try_emplace(layerCode, spec.layers.size());
        if (added) spec.layers.push_back({layerCode, {}});
        fixtures::OfflineFeature o;
        o.geometry = fixtures::dpGeometry(*g);
        o.minx = f.minx, o.miny = f.miny, o.maxx = f.maxx, o.maxy = f.maxy;
        o.minLevel = std::max(f.minDataLevel, kMinDataLevel);
        o.maxLevel = kMaxDataLevel;
        o.name = f.code;
        o.label = f.spec.withText ? f.spec.label : "";
        o.height = f.spec.building ? float(f.spec.height) : 0;
        spec.layers[it->second].features.push_back(o);
    }
    return fixtures::offlinePackage(spec);
}

int SampleCity::writePackage(const std::filesystem::path& storage) const {
    std::filesystem::create_directories(storage);
    return fixtures::writeFile((storage / "samplecity.vec").string(), offlinePackage()) ? 1 : 0;
}

}  // namespace tools
