#include <gtest/gtest.h>

#include <memory>

#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/geometry/TextMarkLayer.h"

using namespace VodizIva;

namespace {
void writeSquareLine(Stream& s) {
    GeoLine line(new PointArraySequence());
    line.getPointSequence()->add(0, 0);
    line.getPointSequence()->add(10, 10);
    line.write(s);
}

GeoPolygon* square(double x, double y) {
    auto* seq = new PointArraySequence();
    for (auto [px, py] : {std::pair{0.0, 0.0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})
        seq->add(x + px, y + py);
    return new GeoPolygon(seq);
}
}  // namespace

TEST(Feature, ReadsBuildingsAndLabelledFeatures) {
    VectorStream s;
    s.writeStringUTF8("b1");
    writeSquareLine(s);
    s.writeByte(1);
    s.writeVarInt(12);
    s.writeStringUTF8("r1");
    writeSquareLine(s);
    s.writeByte(0);
    s.writeStringUTF8("road");
    s.writeByte(1);
    s.writeStringUTF8("Main St");
    s.writeFloat(1.5f);
    s.writeFloat(2.5f);
    s.writeByte(1);
    s.writeByte(0x3F);
    s.writeByte(0x1F);
    s.writeStringUTF8("p1");
    writeSquareLine(s);
    s.writeByte(0);
    s.writeStringUTF8("park");
    s.writeByte(0);
    s.writeByte(0);
    s.setPosition(0);

    Feature building;
    ASSERT_EQ(building.read(s), 1);
    EXPECT_TRUE(building.isBuilding());
    EXPECT_EQ(building.attribute->floats[0], 12.0f);
    EXPECT_EQ(building.textMark, nullptr);
    EXPECT_EQ(building.getAnchor(0, 0), -1);

    Feature road;
    ASSERT_EQ(road.read(s), 1);
    EXPECT_EQ(road.getUID(), "r1");
    EXPECT_EQ(road.attribute->name, "road");
    EXPECT_EQ(road.attribute->labelText, "Main St");
    EXPECT_EQ(road.attribute->floats[1], 2.5f);
    const int anchors[4] = {3, -1, 1, -1};
    for (int zone = 0; zone < 4; ++zone) EXPECT_EQ(road.getAnchor(0, zone), anchors[zone]);

    Feature park;
    ASSERT_EQ(park.read(s), 1);
    EXPECT_TRUE(park.attribute->labelText.empty());
    EXPECT_EQ(park.attribute->floats[0], 0);
    EXPECT_EQ(park.getAnchor(0, 0), -1);
}

TEST(Feature, ShortRecordsFail) {
    VectorStream whole;
    whole.writeStringUTF8("r1");
    writeSquareLine(whole);
    whole.writeByte(0);
    whole.writeStringUTF8("road");
    whole.writeByte(1);
    whole.writeStringUTF8("Main St");
    whole.writeFloat(1.5f);
    whole.writeFloat(2.5f);
    whole.writeByte(1);
    whole.writeByte(0x3F);
    whole.writeByte(0x1F);
    const std::string bytes = whole.data();
    for (size_t n = 0; n < bytes.size(); ++n) {
        VectorStream cut;
        cut.setData(bytes.substr(0, n));
        Feature f;
        EXPECT_EQ(f.read(cut), 0) << n;
    }
}

TEST(Feature, SplitsCollectionsByTile) {
    Feature simple;
    simple.geometry = square(0, 0);
    simple.attribute = new Attribute();
    std::vector<Feature*> out;
    ASSERT_EQ(simple.getSubFeatures(out, Bound(0, 1, 0, 1)), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(simple.geometry, nullptr);
    EXPECT_EQ(simple.attribute, nullptr);
    EXPECT_NE(out[0]->geometry, nullptr);

    Feature multi;
    auto* polygons = new MultiPolygon();
    for (double x : {0.0, 100.0, 200.0}) polygons->addGeometry(square(x, 0));
    multi.geometry = polygons;
    for (int i = 0; i < 3; ++i) {
        auto* a = new Attribute();
        a->name = "part" + std::to_string(i);
        multi.addSubFeatureAttribute(a);
    }
    multi.getSubFeatures(out, Bound(95, 115, 0, 5));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->attribute->name, "part1");
    EXPECT_EQ(multi.geometry, nullptr);
    EXPECT_TRUE(multi.subAttributes.empty());
    for (Feature* f : out) delete f;
}

TEST(Feature, CloneOutlivesSource) {
    auto* source = new Feature();
    source->geometry = square(0, 0);
    source->attribute = new Attribute();
    source->attribute->name = "park";
    source->textMark = new TextMarkLayer();
    source->textMark->bytes[0] = 0x21;
    auto* style = reinterpret_cast<Symbolizer*>(0x1234);
    source->geometryStyle = style;
    source->setUID("p1");
    std::unique_ptr<Feature> copy(source->clone());
    delete source;
    EXPECT_EQ(copy->attribute->name, "park");
    EXPECT_EQ(copy->getAnchor(0, 0), 2);
    EXPECT_EQ(copy->geometry->getType(), 3);
    EXPECT_EQ(copy->geometryStyle, style);
    EXPECT_EQ(copy->getUID(), "p1");
}

TEST(TextMarkLayer, CodesAndMarks) {
    TextMarkLayer none;
    for (int zone = 0; zone < 4; ++zone) EXPECT_EQ(none.getAnchor(zone), -1);
    EXPECT_EQ(none.getAnchor(4), -1);
    const unsigned char body[] = {10, 12, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33};
    TextMark mark;
    ASSERT_EQ(mark.loadBytes(body, sizeof body), 1);
    EXPECT_EQ(TextMarkLayer(mark, 9).getAnchor(0), -1);
    EXPECT_EQ(TextMarkLayer(mark, 11).getAnchor(0), 2);
    EXPECT_EQ(TextMarkLayer(mark, 12).getAnchor(3), 3);
    EXPECT_EQ(TextMarkLayer(mark, 13).getAnchor(0), -1);
    // Refused without a word on the terminal: the file's reader names the file.
    testing::internal::CaptureStderr();
    const unsigned char inverted[] = {12, 10, 0, 0, 0, 0};
    EXPECT_EQ(mark.loadBytes(inverted, sizeof inverted), 0);
    EXPECT_EQ(mark.loadBytes(nullptr, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(mark.minLevel, 10);
}
