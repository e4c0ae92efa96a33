#include <gtest/gtest.h>

#include "mapengine/interface/ios/mapsdk/QMTile.h"
#include "mapengine/interface/ios/mapsdk/QMTileMetaData.h"

namespace {

constexpr NVMMapSize kTile{256, 256};

TEST(TileMetaData, ColumnsRowsFoldersAndPathAcrossTheOrigin) {
    struct Case {
        double x, y;
        int imageX, imageY, pathX, pathY;
        const char* path;
    } cases[] = {
        {10, 10, 0, 0, 0, 0, "711/0/0/0_0"},
        {-1, -0.5, -1, -1, -1, -1, "711/M1/M1/M1_M1"},
        {199 * 256 + 5, 200 * 256, 199, 200, 0, 1, "711/0/1/199_200"},
        {-201 * 256, -200 * 256 - 1, -201, -201, -2, -2, "711/M2/M2/M201_M201"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QMTileMetaData m({c.x, c.y}, kTile, 17, 711);
        EXPECT_EQ(m.imageX(), c.imageX);
        EXPECT_EQ(m.imageY(), c.imageY);
        EXPECT_EQ(m.pathX(), c.pathX);
        EXPECT_EQ(m.pathY(), c.pathY);
        EXPECT_EQ(m.path(), c.path);
        EXPECT_EQ(m.mapRect().origin.x, 256.0 * c.imageX);
        EXPECT_EQ(m.mapRect().origin.y, 256.0 * c.imageY);
    }
    const QMTileMetaData m({-1, 300}, kTile, 3, 725);
    EXPECT_EQ(m.description(), "level: 3, image:(-1, 1), path:(-1, 0)");
}

TEST(TileMetaData, LayerIdsPerLevel) {
    EXPECT_EQ(QMTileMetaData::layerIdForLevel(18), 792);
    EXPECT_EQ(QMTileMetaData::layerIdForLevel(17), 711);
    EXPECT_EQ(QMTileMetaData::layerIdForLevel(3), 725);
    EXPECT_EQ(QMTileMetaData::layerIdForLevel(0), 728);
}

TEST(TileMetaData, PointsOfOneTileMakeEqualDescriptorsAndSettersLeaveThePath) {
    QMTileMetaData a({1, 2}, kTile, 12, 716), b({255, 200}, kTile, 12, 716);
    EXPECT_TRUE(a.isEqualToTileMetaData(&b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a.isEqualToTileMetaData(nullptr));
    EXPECT_FALSE(a == QMTileMetaData({257, 2}, kTile, 12, 716));
    EXPECT_FALSE(a == QMTileMetaData({1, 2}, kTile, 12, 715));
    a.setImageX(-5);
    EXPECT_EQ(a.imageX(), -5);
    EXPECT_EQ(a.pathX(), 0);
    EXPECT_EQ(a.path(), "716/0/0/0_0");
    EXPECT_EQ(a.copy().imageX(), 0);  // a copy works from the rectangle again
}

TEST(TileMetaData, ArchiveKeepsNumbersAndPathAndRoundsTheRectToFloats) {
    QMTileMetaData m({123456789.123, -98765.4321}, {1000.3, 1000.3}, 9, 719);
    m.setPoint({3.5, 4.25});
    const std::string data = ns::KeyedArchiver::archivedData(m);
    ns::ArchiveClasses::add<QMTileMetaData>("QMTileMetaData");
    auto back = ns::KeyedUnarchiver::unarchive<QMTileMetaData>(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path(), m.path());
    EXPECT_EQ(back->level(), 9);
    EXPECT_EQ(back->layerId(), 719);
    EXPECT_EQ(back->imageX(), m.imageX());
    EXPECT_EQ(back->imageY(), m.imageY());
    EXPECT_EQ(back->pathX(), m.pathX());
    EXPECT_EQ(back->pathY(), m.pathY());
    EXPECT_EQ(back->mapRect().origin.x, double(float(m.mapRect().origin.x)));
    EXPECT_NE(back->mapRect().origin.x, m.mapRect().origin.x);
    EXPECT_EQ(back->mapRect().size.height, double(float(1000.3)));
    EXPECT_EQ(back->point(), (ns::Point{3.5, 4.25}));
}

TEST(TileMetaData, CoveringARectangle) {
    auto cover = [](NVMMapRect r) { return QMTileMetaDatasInMapRect(r, 18, kTile); };
    auto one = cover({{10, 10}, {100, 100}});
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ(one->begin()->layerId(), 792);
    // The right edge on a border takes no tile beyond it; the left edge on one takes that tile.
    auto edge = cover({{256, -256}, {512, 256}});
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->size(), 2u);
    EXPECT_TRUE(edge->count(QMTileMetaData({256, -256}, kTile, 18, 792)));
    EXPECT_TRUE(edge->count(QMTileMetaData({512, -1}, kTile, 18, 792)));
    EXPECT_EQ(cover({{-300, -300}, {600, 600}})->size(), 16u);
    EXPECT_FALSE(cover({{10, 10}, {0, 100}}));
    EXPECT_FALSE(cover({{10, 10}, {100, 0}}));
    EXPECT_FALSE(QMTileMetaDatasInMapRect({{0, 0}, {10, 10}}, 5, {0, 0}));
}

class ValidTile : public QMTile {
  public:
    using QMTile::QMTile;
    bool isValid() const override { return tileData().size() == 2; }
};

TEST(Tile, CopiesShareTheDescriptorDropTheUrlAndCompareByClass) {
    auto meta = std::make_shared<QMTileMetaData>(NVMMapPoint{5, 5}, kTile, 10, 718);
    QMTile tile(meta, 2);
    tile.setTileData({1, 2, 3});
    tile.setTileURL("http://tiles/718/0/0/0_0");
    auto copy = tile.copy();
    EXPECT_EQ(copy->metaData(), meta);
    EXPECT_EQ(copy->type(), 2);
    EXPECT_EQ(copy->tileData(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(copy->tileURL(), "");
    EXPECT_TRUE(tile.isEqual(copy.get()));
    EXPECT_EQ(tile.hash(), copy->hash());
    EXPECT_EQ(tile.hash(), 31u * (31u * 7u + 2u) + meta->hash());
    EXPECT_FALSE(tile.cacheable());
    EXPECT_TRUE(QMTile(meta, 1).cacheable());

    ValidTile sub(meta, 2);
    EXPECT_TRUE(tile.isEqualToTile(&sub));
    EXPECT_FALSE(tile.isEqual(&sub));
    EXPECT_FALSE(tile.isEqual(nullptr));
    EXPECT_FALSE(QMTile().isEqualToTile(&tile));
}

TEST(Tile, DataIsKeptOnlyWhenTheTileIsValidWithIt) {
    QMTile base;
    EXPECT_FALSE(base.setTileDataIfValid({1, 2}));
    EXPECT_TRUE(base.tileData().empty());
    ValidTile tile(nullptr, 0);
    EXPECT_FALSE(tile.setTileDataIfValid({1, 2, 3}));
    EXPECT_TRUE(tile.tileData().empty());
    EXPECT_TRUE(tile.setTileDataIfValid({1, 2}));
    EXPECT_EQ(tile.tileData().size(), 2u);
}

}  // namespace
