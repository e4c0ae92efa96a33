#include <gtest/gtest.h>

#include "mapengine/framework/geometry/Clip.h"

using namespace VodizIva;

namespace {
PointArraySequence* ring(std::initializer_list<std::pair<double, double>> pts) {
    auto* s = new PointArraySequence();
    for (auto [x, y] : pts) s->add(x, y);
    return s;
}
std::vector<double> values(const PointSequence& s) {
    return s.getArrayDouble();
}
}  // namespace

TEST(PolygonClip, SegmentIntersection) {
    struct Case {
        double c[8];
        bool meet;
    } cases[] = {
        {{0, 0, 2, 2, 0, 2, 2, 0}, true},
        {{0, 0, 1, 1, 2, 0, 3, 0}, false},
        {{0, 0, 1, 0, 1, 0, 2, 5}, true},
        // Collinear but apart: they do not meet.
        {{0, 0, 1, 1, 2, 2, 3, 3}, false},
        {{0, 0, 2, 2, 1, 1, 3, 3}, true},
        {{0, 0, 1, 1, 1, 1, 3, 3}, true},
        {{0, 0, 0, 1, 0, 3, 0, 2}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(
            PolygonClip::intersect(k.c[0], k.c[1], k.c[2], k.c[3], k.c[4], k.c[5], k.c[6], k.c[7]),
            k.meet)
            << k.c[0] << "," << k.c[1] << " " << k.c[4] << "," << k.c[5];
}

TEST(PolygonClip, PointInRingAndClipping) {
    std::unique_ptr<PointArraySequence> square(ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    EXPECT_TRUE(PolygonClip::intersetsRing(*square, GeoPoint(5, 5)));
    EXPECT_FALSE(PolygonClip::intersetsRing(*square, GeoPoint(15, 5)));
    EXPECT_TRUE(PolygonClip::intersetsRing(*square, GeoPoint(5, 0)));
    EXPECT_FALSE(PolygonClip::intersetsRing(*square, GeoPoint(5, 10)));
    PolygonClip::clipPointSequence(*square, Bound(5, 20, -5, 5), true);
    EXPECT_EQ(values(*square), (std::vector<double>{5, 0, 10, 0, 10, 5, 5, 5, 5, 0}));
    std::unique_ptr<PointArraySequence> far(ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    PolygonClip::clipPointSequence(*far, Bound(100, 200, 100, 200), true);
    EXPECT_EQ(far->size(), 0u);
}

TEST(PolygonClip, LinesPolygonsAndBounds) {
    GeoLine miss(ring({{0, 0}, {1, 1}, {2, 0}}));
    EXPECT_EQ(PolygonClip::clipGeometry(miss, Bound(50, 60, 50, 60)), 0);
    EXPECT_EQ(miss.getPointSequence()->size(), 0u);
    GeoLine cut(ring({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}));
    EXPECT_EQ(PolygonClip::clipGeometry(cut, Bound(12, 18, -1, 1)), 1);
    EXPECT_EQ(values(*cut.getPointSequence()), (std::vector<double>{10, 0, 20, 0}));
    GeoPolygon poly(ring({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}));
    poly.addHole(ring({{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}}));
    // A rectangle wholly inside meets the polygon though no edge crosses it.
    EXPECT_TRUE(PolygonClip::polygonIntersect(poly, Bound(10, 20, 10, 20)));
    EXPECT_FALSE(PolygonClip::polygonIntersect(poly, Bound(200, 300, 10, 20)));
    EXPECT_TRUE(PolygonClip::polygonContains(poly, GeoPoint(10, 10)));
    EXPECT_FALSE(PolygonClip::polygonContains(poly, GeoPoint(50, 50)));
    std::unique_ptr<PointArraySequence> triangle(ring({{0, 0}, {100, 0}, {0, 100}, {0, 0}}));
    EXPECT_FALSE(PolygonClip::intersectPointSequence(*triangle, Bound(80, 90, 80, 90), true));
    EXPECT_TRUE(
        PolygonClip::segmentIntersectsBound(Bound(0, 10, 0, 10), GeoPoint(-5, 5), GeoPoint(15, 5)));
    EXPECT_TRUE(
        PolygonClip::segmentIntersectsBound(Bound(0, 10, 0, 10), GeoPoint(-2, 5), GeoPoint(5, 15)));
    EXPECT_FALSE(
        PolygonClip::segmentIntersectsBound(Bound(0, 10, 0, 10), GeoPoint(-5, 9), GeoPoint(1, 20)));
}

TEST(GeoQuad, CornersAndTests) {
    GeoQuad q;
    q.setPointXY(0, 1, 2);
    EXPECT_EQ(q.getPointX(4), 1);
    EXPECT_EQ(q.getPointY(4), 2);
    q.setPointXY(4, 9, 9);  // refused: only corners 0 to 3
    EXPECT_EQ(q.getPointX(4), 1);
    q.setPointXY(0, 0, 10);
    q.setPointXY(1, 10, 20);
    q.setPointXY(2, 20, 10);
    q.setPointXY(3, 10, 0);
    EXPECT_EQ(q.getRightTop().x, 10);
    EXPECT_EQ(q.getLeftBottom().y, 0);
    // The corner box of the diamond meets its bounding box but not the diamond itself.
    EXPECT_TRUE(q.intersect(Bound(0, 2, 0, 2), true));
    EXPECT_FALSE(q.intersect(Bound(0, 2, 0, 2), false));
    GeoQuad copy;
    copy = q;
    EXPECT_TRUE(copy.intersect(Bound(9, 11, 9, 11), false));
    EXPECT_EQ(GeoQuad().toString(),
              "{Poly GeoPoint(0,0),GeoPoint(0,0),GeoPoint(0,0),GeoPoint(0,0),GeoPoint(0,0),}");
}

TEST(PolygonClip, GeometryVirtualsClipAndHitTestLinesAndPolygons) {
    std::unique_ptr<Geometry> line(new GeoLine(ring({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}})));
    EXPECT_EQ(line->clip(Bound(12, 18, -1, 1)), 1);
    EXPECT_EQ(line->getPointNum(), 2);

    auto* shell = ring({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    auto* polygon = new GeoPolygon(shell);
    polygon->addHole(ring({{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}}));
    std::unique_ptr<Geometry> area(polygon);
    EXPECT_TRUE(area->Intersect(Bound(10, 20, 10, 20)));
    EXPECT_FALSE(area->Intersect(Bound(200, 300, 10, 20)));
    EXPECT_TRUE(area->intersets(GeoPoint(10, 10)));
    EXPECT_FALSE(area->intersets(GeoPoint(50, 50)));  // inside the hole
    EXPECT_EQ(area->clip(Bound(-10, 50, -10, 50)), 1);
    EXPECT_FALSE(area->intersets(GeoPoint(80, 80)));
}
