#include "mapsdk/NVMGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/loc/Location.h"

namespace {

NVMMapRect rect(double x, double y, double w, double h) {
    return {{x, y}, {w, h}};
}

TEST(NVMGeometry, RectanglesMeetOnlyWhenTheyOverlapButContainTheirEdges) {
    const NVMMapRect a = rect(0, 0, 10, 10);
    struct Case {
        NVMMapRect b;
        bool intersects;
    };
    const Case cases[] = {
        {rect(10, 0, 5, 5), false},   // shares the east edge
        {rect(0, -5, 10, 5), false},  // shares the south edge
        {rect(9, 9, 5, 5), true},    {rect(2, 2, 1, 1), true}, {NVMMapRectNull, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NVMMapRectIntersectsRect(a, c.b), c.intersects) << c.b.origin.x;
        EXPECT_EQ(NVMMapRectIsNull(NVMMapRectIntersection(a, c.b)), !c.intersects);
    }
    const NVMMapRect i = NVMMapRectIntersection(a, rect(5, -5, 10, 10));
    EXPECT_DOUBLE_EQ(i.origin.x, 5);
    EXPECT_DOUBLE_EQ(i.origin.y, 0);
    EXPECT_DOUBLE_EQ(i.size.width, 5);
    EXPECT_DOUBLE_EQ(i.size.height, 5);

    for (NVMMapPoint p : {NVMMapPoint{0, 0}, NVMMapPoint{10, 10}, NVMMapPoint{10, 3}})
        EXPECT_TRUE(NVMMapRectContainsPoint(a, p));
    EXPECT_FALSE(NVMMapRectContainsPoint(a, {10.001, 3}));

    EXPECT_TRUE(NVMMapRectContainsRect(a, NVMMapRectNull));
    EXPECT_TRUE(NVMMapRectContainsRect(a, a));
    EXPECT_FALSE(NVMMapRectContainsRect(a, rect(0.5, 0, 10, 10)));

    const NVMMapRect u = NVMMapRectUnion(a, rect(-5, 20, 1, 1));
    EXPECT_DOUBLE_EQ(u.origin.x, -5);
    EXPECT_DOUBLE_EQ(u.origin.y, 0);
    EXPECT_DOUBLE_EQ(u.size.width, 15);
    EXPECT_DOUBLE_EQ(u.size.height, 21);
}

TEST(NVMGeometry, BoundingBoxesOfNoneOneAndManyPoints) {
    const NVMMapRect none = NVMMapRectWithPoints(nullptr, 0);
    EXPECT_EQ(none.origin.x, std::numeric_limits<double>::max());
    EXPECT_EQ(none.size.width, -std::numeric_limits<double>::infinity());
    const NVMMapPoint one{3, 4};
    const NVMMapRect single = NVMMapRectWithPoints(&one, 1);
    EXPECT_EQ(single.origin.x, 3);
    EXPECT_EQ(single.size.width, 0);
    const NVMMapPoint many[] = {{3, 4}, {-1, 9}, {7, -2}};
    const NVMMapRect box = NVMMapRectWithPoints(many, 3);
    EXPECT_EQ(box.origin.x, -1);
    EXPECT_EQ(box.origin.y, -2);
    EXPECT_EQ(box.size.width, 8);
    EXPECT_EQ(box.size.height, 11);
}

TEST(NVMGeometry, ZoomScalesAndLevels) {
    EXPECT_EQ(NVMMapZoomScaleForScale(1.0f).level, 18);
    EXPECT_EQ(NVMMapZoomScaleForScale(0.5f).level, 17);
    EXPECT_EQ(NVMMapZoomScaleForScale(0.4f).level, 16);
    EXPECT_EQ(NVMMapZoomScaleForScale(3.0f).level, 19);
    EXPECT_EQ(NVMMapZoomScaleForScale(0.4f).scale, 0.4f);
}

TEST(NVMGeometry, CoordinatesRoundTripAndLongitudeIsTheFirstArgument) {
    const NVMCoordinate beijing{39.9, 116.4};
    const NVMMapPoint p = NVMMapPointForCoordinate(beijing);
    EXPECT_NEAR(p.x, 116.4 * 111320.70, 1);
    EXPECT_GT(p.y, 4e6);
    const NVMCoordinate back = NVMCoordinateForMapPoint(p);
    EXPECT_NEAR(back.latitude, beijing.latitude, 1e-4);
    EXPECT_NEAR(back.longitude, beijing.longitude, 1e-6);
    // A kilometre east along the parallel.
    const NVMMapPoint east = NVMMapPointForCoordinate({39.9, 116.4 + 1000 / 85300.0});
    EXPECT_NEAR(NVMMetersBetweenMapPoints(p, east), 1000, 5);
    EXPECT_EQ(NVMDistanceBetweenPoints(p, east), NVMMetersBetweenMapPoints(p, east));
    EXPECT_TRUE(std::isnan(NVMMapPointForCoordinate({NAN, 116}).x));
    EXPECT_TRUE(std::isnan(NVMCoordinateForMapPoint({1, NAN}).latitude));
}

TEST(NVMGeometry, PointsPerMeterIsAFiniteNumberAtTheEquatorToo) {
    const double atEquator = NVMMapPointsPerMeterAtLatitude(0);
    ASSERT_TRUE(std::isfinite(atEquator));
    EXPECT_NEAR(atEquator, 1.0, 0.01);
    EXPECT_NEAR(NVMMapPointsPerMeterAtLatitude(0.001), atEquator, 1e-3);
    EXPECT_NEAR(NVMMapPointsPerMeterAtLatitude(-0.001), atEquator, 1e-3);
    // Mercator-like: units per metre grow towards the poles.
    EXPECT_GT(NVMMapPointsPerMeterAtLatitude(40), atEquator * 1.05);
}

TEST(NVMGeometry, ARectangleThroughARegionComesBackTheSameSize) {
    const NVMMapPoint sw = NVMMapPointForCoordinate({39.9, 116.4});
    const NVMMapRect r = rect(sw.x, sw.y, 2000, 1000);
    const NVMCoordinateRegion region = NVMCoordinateRegionForMapRect(r);
    EXPECT_GT(region.span.latitudeDelta, 0);
    EXPECT_GT(region.span.longitudeDelta, 0);
    const NVMMapRect back = NVMMapRectForCoordinateRegion(region);
    EXPECT_NEAR(back.size.width, 2000, 2);
    EXPECT_NEAR(back.size.height, 1000, 2);
    EXPECT_NEAR(back.origin.x + back.size.width / 2, sw.x + 1000, 2);
    EXPECT_NEAR(back.origin.y + back.size.height / 2, sw.y + 500, 2);
}

TEST(NVMGeometry, RegionsFromDistancesAndLocationValues) {
    const NVMCoordinateRegion r = NVMCoordinateRegionMakeWithDistance({60, 10}, 11111, 5000);
    EXPECT_DOUBLE_EQ(r.span.latitudeDelta, 0.1);
    // Half a degree of longitude's worth at 60.05 degrees north.
    const double metersPerDegree = 6371004 * std::cos(60.05 * M_PI / 180) * M_PI / 180;
    EXPECT_NEAR(r.span.longitudeDelta, 5000 / metersPerDegree, 1e-9);

    loc::Location fix;
    fix.latitude = 39.9;
    fix.longitude = 116.4;
    fix.horizontalAccuracy = 30;
    const NVMMapPoint p = NVMMapPointForLocation(fix);
    const NVMMapRect square = NVMMapRectWithAccuracy(fix);
    EXPECT_DOUBLE_EQ(square.origin.x, p.x - 30);
    EXPECT_DOUBLE_EQ(square.size.height, 60);
    loc::Heading h;
    h.trueHeading = 0;
    h.magneticHeading = 12;
    EXPECT_EQ(NVMHeadingDirection(h), 12);
    h.trueHeading = 45;
    EXPECT_EQ(NVMHeadingDirection(h), 45);
}

}  // namespace
