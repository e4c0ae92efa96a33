#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/framework/io/VarintEncoder.h"
#include "tests/mapengine/framework/TestSupport.h"

using namespace VodizIva;
using framework_test::hex;

namespace {

PointSequence* seq(std::initializer_list<double> values) {
    auto* s = new PointArraySequence();
    s->setArrayDouble(std::vector<double>(values));
    return s;
}

std::unique_ptr<Geometry> roundTrip(Geometry& g) {
    VectorStream s;
    g.write(s);
    s.setPosition(0);
    std::unique_ptr<Geometry> back(GeoFactory::readGeometry(s));
    EXPECT_FALSE(s.hasError());
    EXPECT_EQ(s.position(), s.size());
    return back;
}

}  // namespace

TEST(Bound, MergeIntersectAndCompare) {
    Bound b;
    EXPECT_FALSE(b.isValid());
    Bound invalid;
    b.merge(invalid);
    EXPECT_FALSE(b.isValid());
    b.merge(3, 4);
    EXPECT_TRUE(b.isValid());
    EXPECT_EQ(b.minx, 3);
    EXPECT_EQ(b.maxx, 3);
    EXPECT_EQ(b.miny, 4);
    EXPECT_EQ(b.maxy, 4);
    b.merge(invalid);
    EXPECT_EQ(b.maxx, 3);

    Bound left(0, 1, 0, 1), right(1, 2, 0, 1), far(1.5f, 2, 0, 1);
    EXPECT_TRUE(left.intersect(right));  // a shared edge counts
    EXPECT_FALSE(left.intersect(far));
    Bound near(0.000001f, 1.000001f, 0.000001f, 1.000001f), off(0.0001f, 1.0001f, 0.0001f, 1.0001f);
    EXPECT_TRUE(left == near);
    EXPECT_FALSE(left == off);
    EXPECT_TRUE(left < right);
    EXPECT_TRUE(Bound(0, 4, 0, 4).contain(left));

    int code = 0;
    left.posCode(GeoPoint(-1, 2), code);
    EXPECT_EQ(code, 1 | 8);
    double dmin = 0, dmax = 0;
    Bound(0, 2, 0, 2).getMaxDistance(GeoPoint(5, 1), dmin, dmax);
    EXPECT_DOUBLE_EQ(dmin, 3);
    EXPECT_DOUBLE_EQ(dmax, std::hypot(5, 1));
    EXPECT_EQ(Bound(1, 2, 3, 4).toString(),
              "{Bound minx:1.000000 miny:3.000000 maxx:2.000000 maxy:4.000000}");
}

TEST(Geometry, LineWritesDocumentedBytes) {
    GeoLine line(seq({10, 20, 13, 18}));
    VectorStream s;
    line.write(s);
    EXPECT_EQ(hex(s.data()), "02 00 01 00 00 04 14 28 06 03");
    auto back = roundTrip(line);
    ASSERT_NE(back, nullptr);
    auto* l = dynamic_cast<GeoLine*>(back.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getPointSequence()->getArrayDouble(), (std::vector<double>{10, 20, 13, 18}));
    EXPECT_EQ(l->getEndIdx(), 1);
}

TEST(Geometry, EveryTypeRoundTrips) {
    GeoPoint point(1.5f, -2.5f);
    framework::Point3D<double> p3(1, 2, 3);
    GeoPolygon polygon(seq({0, 0, 10, 0, 10, 10}));
    polygon.addHole(seq({1, 1, 2, 1, 2, 2}));
    MultiGeometry collection;
    collection.addGeometry(new GeoPoint(7, 8));
    collection.addGeometry(polygon.clone());
    MultiLine lines;
    lines.addGeometry(new GeoLine(seq({-5, -5, 100000, -100000})));

    std::vector<Geometry*> all = {&point, &polygon, &collection, &lines};
    for (Geometry* g : all) {
        auto back = roundTrip(*g);
        ASSERT_NE(back, nullptr) << g->getType();
        EXPECT_EQ(back->getType(), g->getType());
        EXPECT_EQ(back->getPointNum(), g->getPointNum());
        // Writing the copy gives the same bytes.
        VectorStream a, b;
        g->write(a);
        back->write(b);
        EXPECT_EQ(a.data(), b.data()) << g->getType();
    }
    // The factory makes types 1 to 7 only; a 3-D point is read by its owner.
    VectorStream s;
    p3.write(s);
    s.setPosition(1);
    framework::Point3D<double> p3back;
    EXPECT_EQ(p3back.read(s), 1);
    EXPECT_EQ(p3back, p3);
}

TEST(Geometry, EmptinessAndCollections) {
    GeoLine onePoint(seq({1, 1}));
    EXPECT_TRUE(onePoint.isEmpty());
    EXPECT_FALSE(onePoint.computeBound());
    GeoPolygon onePointPolygon(seq({1, 1}));
    EXPECT_FALSE(onePointPolygon.isEmpty());

    MultiLine lines;
    auto* polygon = new GeoPolygon(seq({0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(lines.addGeometry(polygon), 0);
    delete polygon;
    MultiGeometry any;
    auto* empty = new GeoLine();
    EXPECT_EQ(any.addGeometry(empty), 0);
    delete empty;
    EXPECT_TRUE(any.isEmpty());
    EXPECT_FALSE(any.computeBound());

    any.addGeometry(new GeoLine(seq({0, 0, 4, 4})));
    any.addGeometry(new GeoPoint(-1, 9));
    Bound b = any.getBound();
    EXPECT_EQ(b, Bound(-1, 4, 0, 9));
    std::unique_ptr<Geometry> copy(any.clone());
    EXPECT_EQ(static_cast<MultiGeometry*>(copy.get())->getSubGeometryCount(), 2u);
}

TEST(Geometry, FactoryAndPoint3D) {
    framework_test::QuietChecks quiet;
    VectorStream s;
    s.writeByte(9);
    s.setPosition(0);
    EXPECT_EQ(GeoFactory::readGeometry(s), nullptr);
    EXPECT_EQ(s.position(), 1u);
    EXPECT_EQ(GeoFactory::createGeometry(0), nullptr);

    using P = framework::Point3D<double>;
    EXPECT_DOUBLE_EQ(P(1, 0, 0) * P(0, 1, 0), M_PI / 2);
    EXPECT_DOUBLE_EQ(P(0, 1, 0) * P(1, 0, 0), -M_PI / 2);
    EXPECT_EQ(P(0, 0, 0) * P(1, 0, 0), 0);
    EXPECT_EQ(P(1, 2, 3).crossProduct(P(4, 5, 6)), P(-3, 6, -3));
    EXPECT_EQ(P(1, 2, 3)[7], 3);
}

TEST(Geometry, PointSequenceRemovesAndChecks) {
    framework_test::QuietChecks quiet;
    PointArraySequence s(3);
    s.setPointX(1, 5);
    s.setPointX(99, 5);  // out of range: ignored
    EXPECT_EQ(s.getPointX(1), 5);
    s.removePoints(2, 1);
    EXPECT_EQ(s.size(), 3u);
    s.removePoints(0, 1);
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(s.getPointX(5), 0);
    EXPECT_EQ(s.setArrayDouble({1, 2, 3}), 0);
    EXPECT_GE(quiet.count(), 2);
}

// Coordinate blocks of the offline packages.
namespace {

void zz(VectorStream& s, int v) {
    VarintEncoder<int>::encodeVarint(s, v, true);
}

// Header list values before the running sum: L0=2, M=2, counts 2 and 1, indices 3,0,2.
std::string levelledBlock() {
    std::vector<int> summed = {2, 2, 2, 1, 3, 0, 2};
    VectorStream header;
    int prev = 0;
    for (int v : summed) {
        zz(header, v - prev);
        prev = v;
    }
    VectorStream s;
    VarintEncoder<int>::encodeVarint(s, int(header.size()), false);
    s.writeBytes(header.data().data(), header.size());
    VarintEncoder<int>::encodeVarint(s, 4, false);  // N
    zz(s, 0), zz(s, 0), zz(s, 100), zz(s, 100);     // box corners (0,0)-(100,100)
    // Stored points for indices 3, 0, 2; the running position starts at the far corner.
    zz(s, -10), zz(s, -10);  // (90, 90)  index 3
    zz(s, -80), zz(s, -80);  // (10, 10)  index 0
    zz(s, 40), zz(s, 40);    // (50, 50)  index 2
    return s.data();
}

}  // namespace

TEST(VarintBlock, PlainBlock) {
    VectorStream s;
    zz(s, 5), zz(s, 6), zz(s, -2), zz(s, 1);
    s.writeByte(0xAA);  // after the block
    s.setPosition(0);
    std::vector<double> out;
    EXPECT_EQ(VarintEncoder<std::vector<double>>::decodeVarints(out, s, 4), 1);
    EXPECT_EQ(out, (std::vector<double>{5, 6, 3, 7}));
    EXPECT_EQ(s.position(), 4u);
}

TEST(VarintBlock, LevelledBlockSelectsPointsInLineOrder) {
    std::string block = levelledBlock();
    struct Case {
        int level;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {1, {}},                         // below the first level
        {2, {10, 10, 90, 90}},           // first level: indices 3 and 0, in line order
        {3, {10, 10, 50, 50, 90, 90}},   // both levels
        {18, {10, 10, 50, 50, 90, 90}},  // capped at the level count
    };
    for (const auto& c : cases) {
        VectorStream s;
        s.setData(block);
        Bound bound;
        std::vector<double> out = {-1};
        EXPECT_EQ(VarintEncoder<std::vector<double>>::decodeVarints(
                      out, s, int(block.size()), bound, true, Bound(0, 1000, 0, 1000), c.level),
                  1);
        EXPECT_EQ(out, c.expected) << c.level;
        EXPECT_EQ(bound, Bound(0, 100, 0, 100));
        EXPECT_EQ(s.position(), block.size());
    }
    VectorStream s;
    s.setData(block);
    Bound bound;
    std::vector<double> out = {-1};
    EXPECT_EQ(VarintEncoder<std::vector<double>>::decodeVarints(out, s, int(block.size()), bound,
                                                                true, Bound(500, 600, 500, 600), 3),
              0);
    EXPECT_EQ(out, (std::vector<double>{-1}));
}

TEST(VarintBlock, IndexBeyondPointCountIsAnError) {
    std::string block = levelledBlock();
    // N is the byte after the header; make it 3 so that index 3 is out of range.
    size_t nAt = 1 + size_t(static_cast<unsigned char>(block[0]));
    block[nAt] = 3;
    VectorStream s;
    s.setData(block);
    Bound bound;
    std::vector<double> out;
    EXPECT_EQ(VarintEncoder<std::vector<double>>::decodeVarints(out, s, int(block.size()), bound,
                                                                true, Bound(0, 1000, 0, 1000), 3),
              0);
    EXPECT_TRUE(out.empty());
}
