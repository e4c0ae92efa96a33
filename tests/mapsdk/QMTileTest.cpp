#include <functional>

#include "mapsdk/QMTile.h"

#include "mapsdk/engine/NQECamera.h"
#include "platform/ns/Json.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

TEST(QMTileMetaData, ColumnsRowsFoldersAndPaths) {
    struct Case {
        double x;
        int imageX, pathX;
        std::string segment;
    };
    const Case cases[] = {
        {-1, -1, -1, "M1"},
        {199 * 125 + 3, 199, 0, "199"},
        {200 * 125, 200, 1, "200"},
        {-201 * 125, -201, -2, "M201"},
        {0, 0, 0, "0"},
    };
    for (const Case& c : cases) {
        QMTileMetaData m({c.x, 10}, {125, 125}, 18, 792);
        EXPECT_EQ(m.imageX(), c.imageX) << c.x;
        EXPECT_EQ(m.pathX(), c.pathX) << c.x;
        EXPECT_EQ(m.path(),
                  "792/" +
                      (c.pathX < 0 ? "M" + std::to_string(-c.pathX) : std::to_string(c.pathX)) +
                      "/0/" + c.segment + "_0")
            << c.x;
    }
    QMTileMetaData a({130, 260}, {125, 125}, 18, 792), b({249, 374}, {125, 125}, 18, 792);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.mapRect().origin.x, 125);
    EXPECT_EQ(a.mapRect().origin.y, 250);
    EXPECT_EQ(a.description(), "level: 18, image:(1, 2), path:(0, 0)");
    QMTileMetaData moved(a);
    moved.setImageX(9);
    EXPECT_EQ(moved.pathX(), 0);
    EXPECT_FALSE(moved == a);

    QMTileMetaData far({-123456.7, 98765.4}, {250, 250}, 17, 711);
    const std::string data = ns::KeyedArchiver::archivedData(far);
    ns::ArchiveClasses::add<QMTileMetaData>("QMTileMetaData");
    auto back = std::dynamic_pointer_cast<QMTileMetaData>(ns::KeyedUnarchiver::unarchive(data));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->path(), far.path());
    EXPECT_EQ(back->imageX(), far.imageX());
    EXPECT_EQ(back->pathY(), far.pathY());
    EXPECT_EQ(back->level(), 17);
    EXPECT_EQ(back->mapRect().origin.x, double(float(far.mapRect().origin.x)));
}

// A stored descriptor whose rectangle or point holds texts or objects: jsoncpp throws turning
// those into numbers, so they are left as they were and the rest is read.
TEST(QMTileMetaData, AStoredRectangleOrPointOfAnotherShapeIsLeftOut) {
    ns::ArchiveClasses::add<QMTileMetaData>("QMTileMetaData");
    QMTileMetaData stored({130, 260}, {125, 125}, 18, 792);
    Json::Value archive = ns::json::parse(ns::KeyedArchiver::archivedData(stored)).value();
    std::function<void(Json::Value&)> spoil = [&](Json::Value& v) {
        if (v.isObject()) {
            if (v.isMember("map rect")) v["map rect"] = ns::json::parse(R"(["a",{},1,2])").value();
            if (v.isMember("point")) v["point"] = ns::json::parse(R"([[1],"2"])").value();
            for (const auto& key : v.getMemberNames()) spoil(v[key]);
        }
    };
    spoil(archive);
    auto back = std::dynamic_pointer_cast<QMTileMetaData>(
        ns::KeyedUnarchiver::unarchive(ns::json::compact(archive)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->level(), 18);
    EXPECT_EQ(back->mapRect().size.width, 0);
    EXPECT_EQ(back->point().x, 0);
}

TEST(QMTile, CopiesShareTheDescriptorAndLeaveTheUrl) {
    auto meta = std::make_shared<QMTileMetaData>(NVMMapPoint{1, 1}, NVMMapSize{125, 125}, 18, 792);
    QMTile tile(meta, 2);
    tile.setTileURL("http://127.0.0.1/t");
    EXPECT_FALSE(tile.setTileDataIfValid({1, 2, 3}));  // the base tile accepts nothing
    EXPECT_TRUE(tile.tileData().empty());
    tile.setTileData({4});
    auto copy = tile.copy();
    EXPECT_EQ(copy->metaData(), meta);
    EXPECT_EQ(copy->tileData(), std::vector<uint8_t>{4});
    EXPECT_TRUE(copy->tileURL().empty());
    EXPECT_TRUE(copy->isEqualToTile(&tile));
    EXPECT_EQ(copy->hash(), tile.hash());
    EXPECT_FALSE(tile.cacheable());
    EXPECT_TRUE(QMTile(meta, 1).cacheable());
    EXPECT_FALSE(QMTile(meta, 1).isEqualToTile(&tile));
}

using TileCover = SdkTest;

TEST_F(TileCover, ARectangleIsCoveredByTheTilesItReaches) {
    makeHost();
    const NQEPyramid& pyramid = *host->pyramid();
    EXPECT_EQ(QMTileLayerIdForLevel(18), 792);
    EXPECT_EQ(QMTileLayerIdForLevel(17), 711);
    EXPECT_EQ(QMTileLayerIdForLevel(3), 725);
    auto one = QMTileMetaDatasInMapRect(pyramid, {{10, 10}, {50, 50}}, 18);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 1u);
    EXPECT_EQ(one->begin()->layerId(), 792);
    // The right edge on a tile border: the tile beyond is not included.
    auto two = QMTileMetaDatasInMapRect(pyramid, {{10, 10}, {240, 50}}, 18);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size(), 2u);
    auto grid = QMTileMetaDatasInMapRect(pyramid, {{-10, -10}, {260, 20}}, 17);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->size(), 4u);  // columns -1, 0, 1 would need 500 wide; 2 x 2 here
    EXPECT_FALSE(QMTileMetaDatasInMapRect(pyramid, {{10, 10}, {0, 50}}, 18));
}

}  // namespace
