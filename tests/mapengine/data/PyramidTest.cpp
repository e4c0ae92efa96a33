#include <gtest/gtest.h>

#include "mapengine/data/model/Pyramid.h"

using namespace vodiziva::engine::model;

TEST(Pyramid, LevelsAndTileSizes) {
    Pyramid p;
    EXPECT_EQ(p.getLayerCount(), 19);
    EXPECT_EQ(p.getLayer(19), nullptr);
    EXPECT_EQ(p.getLayer(-1), nullptr);
    EXPECT_EQ(p.getBottomLayer()->getLayerIndex(), 18);
    EXPECT_EQ(p.getTopLayer()->getLayerIndex(), 0);
    EXPECT_DOUBLE_EQ(p.getTileGeoWidth(18, 1), 125.0);
    EXPECT_DOUBLE_EQ(p.getTileGeoWidth(0, 1), 32768000.0);
    EXPECT_DOUBLE_EQ(p.getTileGeoWidth(18, 5), 256.0);
    EXPECT_DOUBLE_EQ(p.getTileGeoWidth(18, 7), 125.0);
    p.ecity = true;
    EXPECT_DOUBLE_EQ(p.getTileGeoWidth(18, 7), 256.0);
    p.ecity = false;
    const int types[] = {1, 2, 8, 9, -1};
    const int pixels[] = {512, 256, 512, 256, 256};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p.getTilePixelWidth(types[i]), pixels[i]) << types[i];
    EXPECT_DOUBLE_EQ(p.getPixelGeoWidth(18, 1), 0.244140625);
    EXPECT_EQ(p.getLayer(18)->getLayerId(), 792);
    EXPECT_EQ(p.getLayer(17)->getLayerId(), 711);
    EXPECT_EQ(p.getLayer(0)->getLayerId(), 728);
    EXPECT_EQ(p.getLayer(15)->getECityId(), 3);
    EXPECT_EQ(p.getLayer(0)->getUpper(), nullptr);
    EXPECT_EQ(p.getLayer(18)->getLower(), nullptr);
    EXPECT_TRUE(p.getLayer(18)->isBottomLayer());
}

TEST(Pyramid, TileOfPointAndLevels) {
    Pyramid p;
    Tile t = p.getLayer(18)->getTile(Point(-1.0, 250.5, 0), 1);
    EXPECT_EQ(t.getImageX(), -1);
    EXPECT_EQ(t.getImageY(), 2);
    Tile pic(p.getLayer(12), 0, 0, 2);
    EXPECT_EQ(pic.getDisplayLevel(), 11);
    Tile vec(p.getLayer(12), 0, 0, 1);
    EXPECT_EQ(vec.getDisplayLevel(), 12);
    EXPECT_EQ(vec.getDataLevel(), 13);
    Tile none;
    EXPECT_EQ(none.getLevel(), -1);
    EXPECT_FALSE(static_cast<bool>(none));
    EXPECT_FALSE(none < vec);
    vec.setLevel(25);
    EXPECT_FALSE(static_cast<bool>(vec));
}

TEST(Pyramid, PathsAndTexts) {
    Pyramid p;
    EXPECT_EQ(formatWithM(-5), "M5");
    EXPECT_EQ(formatWithM(7), "7");
    EXPECT_EQ(formatWithM(0), "0");
    EXPECT_EQ(Tile(p.getLayer(18), 12345, 678, 1).getPath(), "792/61/3/12345_678");
    EXPECT_EQ(Tile(p.getLayer(10), -5, 3, 1).getPath(), "718/M1/0/M5_3");
    EXPECT_EQ(Tile(p.getLayer(15), 100, 200, 5).getECityPath(), "3/100,M201");
    EXPECT_EQ(Tile(p.getLayer(15), 100, -1, 5).getECityPath(), "3/100,0");
    EXPECT_EQ(std::string(Tile(p.getLayer(3), 1, -2, 4).toString()),
              "{layer:3 imgx:1 imgy:-2 type:4}");
    EXPECT_EQ(Tile(p.getLayer(3), 1, -2, 4).getId(), "3_1_-2_4");
}

TEST(Pyramid, BoundsChildrenAndNeighbours) {
    Pyramid p;
    Tile t(p.getLayer(18), 2, -1, 1);
    VodizIva::Bound b = t.getGeoBound();
    EXPECT_FLOAT_EQ(b.minx, 250);
    EXPECT_FLOAT_EQ(b.maxx, 375);
    EXPECT_FLOAT_EQ(b.miny, -125);
    EXPECT_FLOAT_EQ(b.maxy, 0);
    auto n = Tile(p.getLayer(5), 3, 4, 1).getNeighborTiles();
    const int expected[4][2] = {{2, 4}, {3, 5}, {4, 4}, {3, 3}};
    ASSERT_EQ(n.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(n[i].getImageX(), expected[i][0]);
        EXPECT_EQ(n[i].getImageY(), expected[i][1]);
    }
    Tile up = Tile(p.getLayer(10), 7, -3, 1).getUpperTile();
    EXPECT_EQ(up.getLevel(), 9);
    EXPECT_EQ(up.getImageX(), 3);
    EXPECT_EQ(up.getImageY(), -2);
    EXPECT_FALSE(static_cast<bool>(Tile(p.getLayer(0), 0, 0, 1).getUpperTile()));
    EXPECT_FALSE(static_cast<bool>(Tile(p.getLayer(18), 0, 0, 1).getLowerTileLeftTop()));
}

TEST(Pyramid, DisplayTileToDataTiles) {
    Pyramid p;
    zedor::collection::Array<Tile> out;
    ASSERT_TRUE(mapengine::TileToolkit::convTileToSubTiles(Tile(p.getLayer(10), 3, 4, 0), 2, out));
    const int expected[4][2] = {{6, 8}, {7, 8}, {7, 9}, {6, 9}};
    ASSERT_EQ(out.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].getImageX(), expected[i][0]);
        EXPECT_EQ(out[i].getImageY(), expected[i][1]);
        EXPECT_EQ(out[i].getLevel(), 11);
        EXPECT_EQ(out[i].getType(), 2);
    }
    ASSERT_TRUE(mapengine::TileToolkit::convTileToSubTiles(Tile(p.getLayer(10), 3, 4, 0), 1, out));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].getType(), 1);
    EXPECT_EQ(out[0].getLevel(), 10);
    ASSERT_TRUE(mapengine::TileToolkit::convTileToSubTiles(Tile(p.getLayer(18), 3, 4, 0), 2, out));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].getLevel(), 18);
    EXPECT_EQ(out[0].getType(), 2);
}

TEST(Pyramid, OrderingAcrossPyramidsAndFields) {
    Pyramid a, b;
    Tile ta(a.getLayer(5), 1, 1, 1), tb(b.getLayer(5), 1, 1, 1);
    EXPECT_EQ(ta < tb, &a < &b);
    EXPECT_EQ(tb < ta, &b < &a);
    EXPECT_TRUE(Tile(a.getLayer(4), 9, 9, 9) < Tile(a.getLayer(5), 0, 0, 0));
    EXPECT_TRUE(Tile(a.getLayer(5), 9, 9, 0) < Tile(a.getLayer(5), 0, 0, 1));
    EXPECT_TRUE(Tile(a.getLayer(5), 0, 9, 1) < Tile(a.getLayer(5), 1, 0, 1));
    EXPECT_TRUE(Tile(a.getLayer(5), 1, 0, 1) < Tile(a.getLayer(5), 1, 1, 1));
    EXPECT_TRUE(ta.equals(Tile(a.getLayer(5), 1, 1, 1)));
    EXPECT_FALSE(ta.equals(tb));
}

TEST(Pyramid, TilesInRing) {
    Pyramid p;
    zedor::collection::Array<Tile> out;
    // Centre of tile (0, 0) at level 18; a ring reaching 100 units takes the 3 x 3 block.
    p.getLayer(18)->getTilesByRadius(Point(62.5, 62.5, 0), 0, 100, &out, 1);
    EXPECT_EQ(out.size(), 9);
    out.clear();
    // With an inner radius beyond the centre tile's far corner, the centre tile drops out.
    p.getLayer(18)->getTilesByRadius(Point(62.5, 62.5, 0), 90, 100, &out, 1);
    for (const Tile& t : out) EXPECT_FALSE(t.getImageX() == 0 && t.getImageY() == 0);
    p.getLayer(18)->getTilesByRadius(Point(0, 0, 0), 0, 10, nullptr, 1);
}
