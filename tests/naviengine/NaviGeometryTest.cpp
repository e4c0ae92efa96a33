#include <gtest/gtest.h>

#include <cmath>

#include "naviengine/src/guidance/CoordSysConvertor.h"
#include "naviengine/src/guidance/NaviUtil.h"

using namespace norvi::map::naviengine;

TEST(CoordSysConvertor, RoundTripsAndKeepsSigns) {
    double x, y, lon, lat;
    CoordSysConvertor::convertCoord(116.39, 39.91, 0, x, y);
    EXPECT_NEAR(x, 12956597.0, 200.0);
    EXPECT_GT(y, 4.8e6);
    EXPECT_LT(y, 4.9e6);
    CoordSysConvertor::convertCoord(x, y, 1, lon, lat);
    EXPECT_NEAR(lon, 116.39, 1e-5);
    EXPECT_NEAR(lat, 39.91, 1e-5);
    double nx, ny;
    CoordSysConvertor::convertCoord(-x, -y, 1, nx, ny);
    EXPECT_DOUBLE_EQ(nx, -lon);
    EXPECT_DOUBLE_EQ(ny, -lat);
}

TEST(CoordSysConvertor, BandBoundsAreInclusive) {
    // At exactly 75 degrees band 0 applies; just below, band 1. Both give the same x scale, so
    // compare y against the band polynomial's constant term instead.
    double x75, y75, x74, y74;
    CoordSysConvertor::convertCoord(0, 75, 0, x75, y75);
    CoordSysConvertor::convertCoord(0, 74.99, 0, x74, y74);
    EXPECT_GT(y75, y74);
    EXPECT_NEAR(x75, -0.0015702102444, 1e-12);       // c0 of band 0
    EXPECT_NEAR(x74, 0.0008277824516172526, 1e-12);  // c0 of band 1
}

TEST(CoordSysConvertor, DistancesAndClampedCosine) {
    EXPECT_EQ(CoordSysConvertor::distanceMer(12950000, 4850000, 12950000, 4850000), 0);
    // One degree of longitude on the equator.
    EXPECT_NEAR(CoordSysConvertor::distanceLL(0, 0, 1, 0), 111195.0, 10.0);
    // Antipodes: half the circumference, never 0 (the cosine rounds below -1).
    const double half = CoordSysConvertor::kEarthRadiusMetres * M_PI;
    EXPECT_NEAR(CoordSysConvertor::distanceLL(0, 0, 180, 0), half, 1.0);
    EXPECT_NEAR(CoordSysConvertor::distanceLL(10, 20, -170, -20), half, 1.0);
    // Nearly equal points never give NaN.
    const double d = CoordSysConvertor::distanceLL(116.3, 39.9, 116.3 + 1e-12, 39.9);
    EXPECT_FALSE(std::isnan(d));
}

TEST(CoordSysConvertor, BoundsAroundAPoint) {
    double out[4];
    CoordSysConvertor::getBoundLL(116.0, 40.0, 1000.0, out);
    EXPECT_LT(out[0], 116.0);
    EXPECT_GT(out[2], 116.0);
    EXPECT_NEAR(CoordSysConvertor::distanceLL(116.0, 40.0, 116.0, out[3]), 1000.0, 1.0);
    EXPECT_NEAR(CoordSysConvertor::distanceLL(116.0, 40.0, out[2], 40.0), 1000.0, 5.0);
    double mer[4];
    CoordSysConvertor::getBoundMer(12950000, 4850000, 15.0, mer);
    EXPECT_LT(mer[0], 12950000);
    EXPECT_GT(mer[2], 12950000);
    EXPECT_NEAR(CoordSysConvertor::distanceMer(mer[0], 4850000, mer[2], 4850000), 30.0, 0.5);
}

TEST(NaviUtil, AzimuthByQuadrant) {
    const struct {
        double x, y, deg;
    } cases[] = {
        {0, 10, 0}, {10, 0, 90}, {0, -10, 180}, {-10, 0, 270}, {0, 0, 90},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(NaviUtil::Azimuth({0, 0}, {c.x, c.y}), c.deg, 1e-9) << c.x << "," << c.y;
    }
}

TEST(NaviUtil, ProjectionOnSegments) {
    EXPECT_TRUE(NaviUtil::IsProjectOnLineSegment({100, 100}, {5, 5}, {5, 5}));
    EXPECT_FALSE(NaviUtil::IsProjectOnLineSegment({20, 0}, {0, 0}, {10, 0}));
    EXPECT_TRUE(NaviUtil::IsProjectOnLineSegment({5, 7}, {0, 0}, {10, 0}));
    const _Point_t foot = NaviUtil::ProjectPoint({5, 5}, {0, 0}, {10, 0});
    EXPECT_EQ(foot.x, 5);
    EXPECT_EQ(foot.y, 0);
    const _Point_t same = NaviUtil::ProjectPoint({5, 5}, {3, 4}, {3, 4});
    EXPECT_EQ(same.x, 3);
    EXPECT_EQ(same.y, 4);
}

TEST(NaviUtil, DistanceToPolylineReportsSegmentOrVertex) {
    const double X = 12950000, Y = 4850000;
    const _Point_t line[] = {{X, Y}, {X + 1000, Y}, {X + 1000, Y + 1000}};
    int index = -2;
    const double beside = NaviUtil::Distance({X + 500, Y + 10}, line, 3, index);
    EXPECT_EQ(index, 0);
    EXPECT_NEAR(beside, NaviUtil::Distance({X + 500, Y + 10}, {X + 500, Y}), 1e-6);
    // Outside the corner: no perpendicular foot is nearer than the shared vertex.
    NaviUtil::Distance({X + 1010, Y - 10}, line, 3, index);
    EXPECT_EQ(index, 1);
}

TEST(NaviUtil, LengthsAndBounds) {
    const std::vector<_Point_t> pts = {
        {12950000, 4850000}, {12950100, 4850000}, {12950100, 4850100}};
    const double seg = NaviUtil::Distance(pts[0], pts[1]);
    EXPECT_NEAR(NaviUtil::Length(pts, 0, 3), NaviUtil::Length(pts.data(), 3), 1e-9);
    EXPECT_NEAR(NaviUtil::Length(pts, 0, 2), seg, 1e-9);
    EXPECT_EQ(NaviUtil::Length(pts, 1, 1), 0.0);
    EXPECT_NEAR(NaviUtil::Length(pts, 1, 10), NaviUtil::Distance(pts[1], pts[2]), 1e-9);
    EXPECT_EQ(NaviUtil::Length(pts.data(), 1), 0.0);
    const _Bound_t b = NaviUtil::Bounds(pts.data(), 3);
    EXPECT_EQ(b.minX, 12950000);
    EXPECT_EQ(b.maxY, 4850100);
    const _Bound_t m = NaviUtil::Makebound(pts[0], 15.0);
    EXPECT_LT(m.minX, pts[0].x);
    EXPECT_GT(m.maxY, pts[0].y);
}
