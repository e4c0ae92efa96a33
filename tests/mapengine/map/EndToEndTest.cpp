#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/layer/TilePackage.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapengine/data/style/StylePackage.h"
#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/map/camera/Camera.h"
#include "tests/mapengine/data/FakeVersionServer.h"
#include "tools/mapwriter/MapDataWriters.h"
#include "tools/mapwriter/SampleStyle.h"

using namespace VodizIva;
using namespace fixtures;

namespace {

class Host : public mapengine::CameraHost {
  public:
    Host() : camera(this) {}
    void notifyViewportChanged() override {}
    void mercatorToEngine(mapengine::Point&) const override {}
    void engineToMercator(mapengine::Point&) const override {}
    const vodiziva::engine::model::Pyramid* getPyramid() const override { return &pyramid; }
    const mapengine::Camera* getCamera() const override { return &camera; }
    vodiziva::engine::model::Pyramid pyramid;
    mapengine::Camera camera;
};

// Tile (700, 300) at data level 18 covers x 175000..175250, y 75000..75250.
Bytes cityTile() {
    FeatureSpec park;
    park.uid = "park_1";
    park.geometry = polygonGeometry(
        {{175020, 75020}, {175400, 75020}, {175400, 75100}, {175020, 75100}, {175020, 75020}});
    park.name = "park";
    FeatureSpec road;
    road.uid = "road_2";
    road.geometry =
        lineGeometry({{174900, 75200}, {175100, 75200}, {175300, 75210}, {175600, 75210}});
    road.name = "road";
    road.withText = true;
    road.label = "Main Street";
    road.withMarks = true;
    road.marks[0] = 0x2F;
    FeatureSpec building;
    building.uid = "b_3";
    building.geometry = polygonGeometry(
        {{175150, 75150}, {175170, 75150}, {175170, 75170}, {175150, 75170}, {175150, 75150}});
    building.building = true;
    building.height = 12;
    return payload({geometrySegment({{"area", {park, building}}, {"line", {road}}}, 1)});
}

}  // namespace

TEST(EndToEnd, PayloadStyleUrlAndCamera) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("zuvo-e2e-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // 1. The resource container with the city list and the style file.
    ASSERT_TRUE(writeFile(
        (folder / "libDataPkg.so").string(),
        container({{"city.bnd", cityList({{"sample", 174000, 176000, 74000, 76000, 10, 18}})},
                   {"style_h.sym", sampleStyleFile()}})));
    DataManager& dm = DataManager::getInstance();
    ASSERT_EQ(dm.setResourcePath(folder.string()), 1);

    // 2. Decode, clip to the tile and style.
    VectorStream block;
    block.setData(cityTile());
    TilePackage package;
    std::vector<GeometryLayer*> layers;
    std::string image;
    ASSERT_EQ(package.loadData(block, layers, image), 1);
    Bound tile;
    BoundUtil::calcBound(tile, 700, 300, 18);
    EXPECT_FLOAT_EQ(tile.minx, 175000);
    EXPECT_FLOAT_EQ(tile.maxy, 75250);
    StylePackage style;
    ASSERT_EQ(style.Open(dm.getResource("style_h.sym", true)), 1);
    SymbolizerCache cache;
    std::vector<Feature*> clipped;
    for (GeometryLayer* layer : layers) {
        std::vector<Feature*> part;
        layer->getBoundFeatures(part, tile);
        for (Feature* f : part) {
            f->geometryStyle = style.getSymbolizer(cache, f->attribute->name, 18, 0);
            f->labelStyle = style.getSymbolizer(cache, f->attribute->name, 18, 1);
            clipped.push_back(f);
        }
    }
    ASSERT_EQ(clipped.size(), 3u);
    Feature* park = clipped[0];
    Feature* building = clipped[1];
    Feature* road = clipped[2];
    auto* fill = dynamic_cast<RegionSymbolizer*>(park->geometryStyle);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->fillColor, 0xFFC8FACCu);
    ASSERT_TRUE(park->geometry->boundComputed);
    EXPECT_LE(park->geometry->bound.maxx, 175250);  // clipped to the tile
    auto* line = dynamic_cast<LineSymbolizer*>(road->geometryStyle);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->cascades.size(), 2u);
    EXPECT_NE(road->labelStyle, nullptr);
    EXPECT_EQ(road->getAnchor(0, 0), 2);
    EXPECT_EQ(road->geometry->getPointNum(), 3);
    EXPECT_TRUE(building->isBuilding());
    EXPECT_EQ(building->geometryStyle, nullptr);
    EXPECT_EQ(building->attribute->floats[0], 12.0f);
    for (Feature* f : clipped) delete f;
    for (GeometryLayer* l : layers) delete l;
    for (auto& [k, v] : cache) delete v;

    // 3. The URL and save key of the tile at a fake version server.
    {
        mapdata_test::FakeVersionServer server("v42");
        DBCache::setCachePath((folder / "cache").string());
        AppInfo& app = AppInfo::getInstance();
        app.platform = "ios";
        app.device = "phone";
        app.appName = "demo";
        dm.setDensity(1);
        ServiceBases bases;
        bases.mapData = server.base();
        UrlConvertor registry(bases);
        vodiziva::engine::model::Pyramid pyramid;
        NetLayerInfoEx info(vodiziva::engine::model::Tile(pyramid.getLayer(17), 700, 300, 1));
        EXPECT_EQ(registry.getGeoUrl(info, 0),
                  server.base() + "/geometry/data/0/ios-phone/demo/high/0/0/18/175/75");
        const std::string key = registry.getGeoSaveKey(info, 0);
        EXPECT_EQ(key.substr(key.size() - 4), "_v42");
        app = AppInfo();
    }

    // 4. The camera.
    Host host;
    host.camera.setup(320, 480);
    EXPECT_DOUBLE_EQ(host.camera.frustumRight, 0.5);
    EXPECT_DOUBLE_EQ(host.camera.frustumTop, 0.75);
    host.camera.setCurrentLayer(host.pyramid.getLayer(16));
    host.camera.updateCameraHeightBaseOnDIP();
    host.camera.setRotateX(40);
    const mapengine::Point pixel(100, 333, 0);
    const mapengine::Point back = host.camera.rayScreen(host.camera.rayGround(pixel));
    EXPECT_NEAR(back.x, pixel.x, 1e-6);
    EXPECT_NEAR(back.y, pixel.y, 1e-6);
    std::filesystem::remove_all(folder);
}
