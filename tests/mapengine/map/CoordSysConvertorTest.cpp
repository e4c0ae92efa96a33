#include <gtest/gtest.h>

#include <cmath>

#include "mapengine/map/core/CoordSysConvertor.h"

using namespace vodiziva::engine::core;

TEST(CoordSysConvertor, BandsAndSigns) {
    double x = 1, y = 1;
    CoordSysConvertor::LL2Mer(0, 0, x, y);
    EXPECT_DOUBLE_EQ(x, -0.0003218135878613132);
    EXPECT_DOUBLE_EQ(y, 0.00369383431289);
    double px = 0, py = 0, nx = 0, ny = 0;
    CoordSysConvertor::LL2Mer(116.4, 39.9, px, py);
    CoordSysConvertor::LL2Mer(-116.4, 39.9, nx, ny);
    EXPECT_DOUBLE_EQ(nx, -px);
    EXPECT_DOUBLE_EQ(ny, py);
    // Beijing lies near (12958000, 4825000) in map units; and the round trip returns it.
    EXPECT_NEAR(px, 12957000, 5000);
    double lon = 0, lat = 0;
    CoordSysConvertor::Mer2LL(px, py, lon, lat);
    EXPECT_NEAR(lon, 116.4, 1e-4);
    EXPECT_NEAR(lat, 39.9, 1e-4);
    // Rows switch at the band bound: exactly at it takes row 0, just below takes row 1.
    double r0x = 0, r0y = 0, r1x = 0, r1y = 0;
    CoordSysConvertor::Mer2LL(0, 12890594.86, r0x, r0y);
    CoordSysConvertor::Mer2LL(0, 12890594.85, r1x, r1y);
    EXPECT_DOUBLE_EQ(r0x, 1.410526172116255e-08);
    EXPECT_DOUBLE_EQ(r1x, -7.435856389565537e-09);
    double ux = 7, uy = 8;
    CoordSysConvertor::LL2Mer(NAN, 1, ux, uy);
    EXPECT_EQ(ux, 7);
    EXPECT_EQ(uy, 8);
}

TEST(CoordSysConvertor, Distances) {
    EXPECT_EQ(CoordSysConvertor::distanceLL(116.4, 39.9, 116.4, 39.9), 0);
    // One degree of longitude on the equator.
    EXPECT_NEAR(CoordSysConvertor::distanceLL(0, 0, 1, 0), 111194.0, 5.0);
    // Antipodal points are half the globe apart, not 0 m.
    EXPECT_NEAR(CoordSysConvertor::distanceLL(0, 0, 180, 0), 3.141592653589793 * 6370996.81, 1.0);
    EXPECT_NEAR(CoordSysConvertor::distanceLL(10, 45, -170, -45), 3.141592653589793 * 6370996.81,
                1.0);
}

TEST(CoordSysConvertor, ECityConversionModes) {
    ECityConvertParam p;
    p.mode = 1;
    p.fromECity1 = {2, 0, 10};
    p.fromECity2 = {0, 3, -5};
    double x = 0, y = 0;
    CoordSysConvertor::ECity2Mer(p, 1, 2, x, y);
    EXPECT_DOUBLE_EQ(x, 12);
    EXPECT_DOUBLE_EQ(y, 1);
    p.mode = 2;
    x = y = 42;
    CoordSysConvertor::ECity2Mer(p, 1, 2, x, y);
    CoordSysConvertor::Mer2ECity(p, 1, 2, x, y);
    EXPECT_EQ(x, 42);
    EXPECT_EQ(y, 42);
    ECityConvertParam def;
    double ex = 0, ey = 0, mx = 0, my = 0;
    CoordSysConvertor::LL2Mer(116.39, 39.91, mx, my);
    CoordSysConvertor::Mer2ECity(def, mx, my, ex, ey);
    double bx = 0, by = 0;
    CoordSysConvertor::ECity2Mer(def, ex, ey, bx, by);
    EXPECT_NEAR(bx, mx, 50);
    EXPECT_NEAR(by, my, 50);
}

TEST(ECityInfo, ParsesCityText) {
    EXPECT_TRUE(ECityInfo().isValid());
    EXPECT_EQ(ECityInfo().getPinyin(), "beijing");
    std::string text = "[1,\"shanghai\",a,b,c,d";
    for (int i = 0; i < 12; ++i) text += "," + std::to_string(i + 1) + ".5";
    text += ",x,y,z,w]";
    ECityInfo info(text);
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.getPinyin(), "shanghai");
    const ECityConvertParam& p = info.getECityConvertParam();
    EXPECT_EQ(p.mode, 1);
    EXPECT_DOUBLE_EQ(p.fromECity1.offset, 1.5);
    EXPECT_DOUBLE_EQ(p.fromECity1.scaleU, 2.5);
    EXPECT_DOUBLE_EQ(p.fromECity1.scaleV, 3.5);
    EXPECT_DOUBLE_EQ(p.toECityY.scaleV, 12.5);
    EXPECT_FALSE(info == ECityInfo());
    EXPECT_TRUE(info == ECityInfo(text));
    std::string shorter = text.substr(0, text.rfind(',')) + "]";
    EXPECT_FALSE(ECityInfo(shorter).isValid());
    std::string badMode = "[2" + text.substr(2);
    EXPECT_FALSE(ECityInfo(badMode).isValid());
    EXPECT_EQ(extractValue("  \"abc\" "), "abc");
    EXPECT_EQ(parseInt(" \"12\""), 12);
    EXPECT_DOUBLE_EQ(parseDouble("x"), 0);
}
