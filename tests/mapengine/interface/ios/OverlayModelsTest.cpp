#include <gtest/gtest.h>

#include <cmath>

#include "mapengine/interface/ios/mapsdk/NVMCircle.h"
#include "mapengine/interface/ios/mapsdk/NVMPolygon.h"
#include "mapengine/interface/ios/mapsdk/NVMPolyline.h"
#include "platform/ns/Error.h"

namespace {

void expectRect(const NVMMapRect& r, double x, double y, double w, double h) {
    EXPECT_DOUBLE_EQ(r.origin.x, x);
    EXPECT_DOUBLE_EQ(r.origin.y, y);
    EXPECT_DOUBLE_EQ(r.size.width, w);
    EXPECT_DOUBLE_EQ(r.size.height, h);
}

TEST(OverlayModels, PolylineBoxesItsPointsAndSitsInTheMiddle) {
    const NVMMapPoint pts[] = {{0, 0}, {10, 5}, {4, -3}};
    auto line = NVMPolyline::polylineWithPoints(pts, 3);
    expectRect(line->boundingMapRect(), 0, -3, 10, 8);
    const NVMCoordinate mid = NVMCoordinateForMapPoint({5, 1});
    line->setCoordinate({30, 100});
    EXPECT_DOUBLE_EQ(line->coordinate().latitude, mid.latitude);
    EXPECT_DOUBLE_EQ(line->coordinate().longitude, mid.longitude);
}

TEST(OverlayModels, ShapesMadeFromCoordinatesHoldTheirMapPoints) {
    const NVMCoordinate coords[] = {{39.9, 116.3}, {39.95, 116.4}, {39.8, 116.35}};
    auto line = NVMPolyline::polylineWithCoordinates(coords, 3);
    auto polygon = NVMPolygon::polygonWithCoordinates(coords, 3);
    for (size_t i = 0; i < 3; ++i) {
        const NVMMapPoint p = NVMMapPointForCoordinate(coords[i]);
        EXPECT_EQ(line->points()[i].x, p.x);
        EXPECT_EQ(polygon->points()[i].y, p.y);
    }
    const NVMMapRect box = NVMMapRectWithPoints(line->points(), 3);
    expectRect(polygon->boundingMapRect(), box.origin.x, box.origin.y, box.size.width,
               box.size.height);
}

TEST(OverlayModels, CoordinatesOfARangeAndARangePastTheEnd) {
    const NVMMapPoint pts[] = {{0, 0}, {1e5, 1e5}, {2e5, 3e5}, {4e5, 1e5}, {5e5, 6e5}};
    auto polygon = NVMPolygon::polygonWithPoints(pts, 5);
    ASSERT_EQ(polygon->pointCount(), 5u);
    NVMCoordinate out[4] = {};
    polygon->getCoordinates(out, 2, 3);
    for (size_t i = 0; i < 3; ++i) {
        const NVMCoordinate c = NVMCoordinateForMapPoint(pts[2 + i]);
        EXPECT_EQ(out[i].latitude, c.latitude);
        EXPECT_EQ(out[i].longitude, c.longitude);
    }
    EXPECT_EQ(out[3].latitude, 0);
    try {
        polygon->getCoordinates(out, 3, 3);
        FAIL() << "no assertion";
    } catch (const ns::Exception& e) {
        EXPECT_EQ(e.reason, "Out of range: {3, 3}");
    }
}

TEST(OverlayModels, ConvexMeansHolesInsideTheBox) {
    const NVMMapPoint outer[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const NVMMapPoint inside[] = {{2, 2}, {4, 2}, {4, 4}};
    const NVMMapPoint straying[] = {{8, 8}, {12, 8}, {8, 9}};
    auto plain = NVMPolygon::polygonWithPoints(outer, 4);
    EXPECT_TRUE(NVMPolygon::isConvex(*plain));
    auto holed =
        NVMPolygon::polygonWithPoints(outer, 4, {NVMPolygon::polygonWithPoints(inside, 3)});
    EXPECT_TRUE(NVMPolygon::isConvex(*holed));
    EXPECT_EQ(holed->interiorPolygons().size(), 1u);
    auto leaky = NVMPolygon::polygonWithPoints(
        outer, 4,
        {NVMPolygon::polygonWithPoints(inside, 3), NVMPolygon::polygonWithPoints(straying, 3)});
    EXPECT_FALSE(NVMPolygon::isConvex(*leaky));
}

TEST(OverlayModels, CircleBoxIsItsDiameterInMapUnitsEvenOnTheEquator) {
    for (double lat : {0.0, 30.0, -45.0}) {
        SCOPED_TRACE(lat);
        auto circle = NVMCircle::circleWithCenterCoordinate({lat, 116}, 100);
        const NVMMapRect r = circle->boundingMapRect();
        const double side = 200 * NVMMapPointsPerMeterAtLatitude(lat);
        ASSERT_TRUE(std::isfinite(side));
        EXPECT_GT(side, 150);
        EXPECT_DOUBLE_EQ(r.size.width, side);
        EXPECT_DOUBLE_EQ(r.size.height, side);
        const NVMMapPoint c = NVMMapPointForCoordinate({lat, 116});
        EXPECT_NEAR(r.origin.x + side / 2, c.x, 1e-6);
        EXPECT_NEAR(r.origin.y + side / 2, c.y, 1e-6);
        EXPECT_EQ(circle->radius(), 100);
    }
}

TEST(OverlayModels, CircleFromARectTakesHalfItsLongerSideInMetres) {
    const NVMMapPoint o = NVMMapPointForCoordinate({39.9, 116.4});
    const double unitsPerMetreX = 1000 / NVMDistanceBetweenPoints(o, {o.x + 1000, o.y});
    const double unitsPerMetreY = 1000 / NVMDistanceBetweenPoints(o, {o.x, o.y + 1000});
    auto circle = NVMCircle::circleWithMapRect({o, {300 * unitsPerMetreX, 200 * unitsPerMetreY}});
    EXPECT_NEAR(circle->radius(), 150, 0.01);
    const NVMMapPoint mid = NVMMapPointForCoordinate(circle->coordinate());
    EXPECT_NEAR(mid.x, o.x + 150 * unitsPerMetreX, 0.5);
    EXPECT_NEAR(mid.y, o.y + 100 * unitsPerMetreY, 0.5);
    circle->setRadius(5);
    EXPECT_NEAR(circle->boundingMapRect().size.width, circle->boundingMapRect().size.height, 1);
}

}  // namespace
