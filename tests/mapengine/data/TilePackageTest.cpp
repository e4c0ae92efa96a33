#include <gtest/gtest.h>

#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/layer/TilePackage.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "tools/mapwriter/MapDataWriters.h"

using namespace VodizIva;
using namespace fixtures;

namespace {

std::vector<LayerSpec> cityLayers() {
    FeatureSpec park;
    park.uid = "park_1";
    park.geometry = polygonGeometry({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    park.name = "park";
    FeatureSpec road;
    road.uid = "road_7";
    road.geometry = lineGeometry({{-50, 50}, {50, 50}, {150, 60}});
    road.name = "road";
    road.withText = true;
    road.label = "Main St";
    road.withMarks = true;
    road.marks[0] = 0x3F;
    road.marks[1] = 0x1F;
    FeatureSpec building;
    building.uid = "b_3";
    building.geometry = polygonGeometry({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}});
    building.building = true;
    building.height = 12;
    return {{"area", {park, building}}, {"line", {road}}};
}

struct Decoded {
    int result = -1;
    std::vector<GeometryLayer*> layers;
    std::string image = "untouched";
    ~Decoded() {
        for (GeometryLayer* l : layers) delete l;
    }
};

void decode(const Bytes& block, Decoded& out) {
    VectorStream s;
    s.setData(block);
    TilePackage package;
    out.result = package.loadData(s, out.layers, out.image);
}

}  // namespace

TEST(TilePackage, EveryCompressionDecodesTheSameLayers) {
    for (int code = 0; code <= 3; ++code) {
        Decoded d;
        decode(payload({geometrySegment(cityLayers(), code)}), d);
        ASSERT_EQ(d.result, 1) << code;
        ASSERT_EQ(d.layers.size(), 2u) << code;
        EXPECT_EQ(d.layers[0]->layerCode, "area");
        ASSERT_EQ(d.layers[0]->features.size(), 2u);
        EXPECT_EQ(d.layers[0]->features[0]->attribute->name, "park");
        EXPECT_TRUE(d.layers[0]->features[1]->isBuilding());
        EXPECT_EQ(d.layers[0]->features[1]->attribute->floats[0], 12.0f);
        EXPECT_EQ(d.layers[1]->features[0]->attribute->labelText, "Main St");
        EXPECT_EQ(d.layers[1]->features[0]->getAnchor(0, 2), 1);
        EXPECT_EQ(d.image, "untouched");
    }
}

TEST(TilePackage, HeaderCases) {
    Decoded empty;
    const Bytes block = emptyTile();
    EXPECT_EQ(block, Bytes("\xC5\xA6\xAD\xD9\0\0\0\x01\0\0\0\0\0\0\0\0", 16));
    decode(block, empty);
    EXPECT_EQ(empty.result, 1);
    EXPECT_TRUE(empty.layers.empty());
    EXPECT_EQ(empty.image, "untouched");

    Bytes wrong = payload({geometrySegment(cityLayers(), 0)});
    wrong[0] = 0;
    Decoded bad;
    bad.layers.push_back(new GeometryLayer());
    decode(wrong, bad);
    EXPECT_EQ(bad.result, 0);
    EXPECT_EQ(bad.layers.size(), 1u);
    EXPECT_EQ(bad.image, "untouched");

    Decoded v7;
    decode(payload({geometrySegment(cityLayers(), 1)}, 7), v7);
    EXPECT_EQ(v7.result, 1);
    EXPECT_EQ(v7.layers.size(), 2u);
}

TEST(TilePackage, SegmentsReplaceMixAndSkip) {
    Decoded none;
    none.layers.push_back(new GeometryLayer());
    decode(payload({geometrySegment({}, 0)}), none);
    EXPECT_EQ(none.result, 1);
    EXPECT_TRUE(none.layers.empty());

    Decoded second;
    decode(payload({geometrySegment(cityLayers(), 1), geometrySegment({{"only", {}}}, 3)}), second);
    ASSERT_EQ(second.layers.size(), 1u);
    EXPECT_EQ(second.layers[0]->layerCode, "only");

    Segment image = imageSegment("\x89PNG-bytes");
    image.compression = 1;  // never decompressed whatever it says
    Segment unknown = imageSegment("opaque body of an unknown kind");
    unknown.kind = 9;
    Decoded both;
    decode(payload({image, unknown, geometrySegment(cityLayers(), 2)}), both);
    EXPECT_EQ(both.result, 1);
    EXPECT_EQ(both.image, "\x89PNG-bytes");
    EXPECT_EQ(both.layers.size(), 2u);
}

TEST(TilePackage, CorruptCompressedDataIsAFailure) {
    for (int code = 1; code <= 3; ++code) {
        Segment seg = geometrySegment(cityLayers(), code);
        Bytes block = payload({seg});
        // Damage the middle of the compressed body.
        block[16 + 24 + 6] ^= 0x5A;
        block[16 + 24 + 7] ^= 0xA5;
        Decoded d;
        decode(block, d);
        EXPECT_EQ(d.result, 0) << code;
    }
    Segment lying = geometrySegment(cityLayers(), 1);
    lying.uncompressedOverride = 100000;
    Decoded d;
    decode(payload({lying}), d);
    EXPECT_EQ(d.result, 0);
    Segment badCode = geometrySegment(cityLayers(), 0);
    badCode.compression = 4;
    Decoded c;
    decode(payload({badCode}), c);
    EXPECT_EQ(c.result, 0);
}

TEST(TilePackage, RepetitiveBodiesDecodeAndOnlyHugeSizesAreRefused) {
    // A long run of identical road pieces: LZMA packs it by more than 2,000 to one.
    FeatureSpec piece;
    piece.uid = "r";
    piece.geometry = lineGeometry({{0, 0}, {8, 8}});
    piece.name = "road";
    const size_t count = 150000;
    Segment repetitive = geometrySegment({{"line", std::vector<FeatureSpec>(count, piece)}}, 2);
    ASSERT_GE(repetitive.raw.size(), 2000 * compress(repetitive.raw, 2).size());
    Decoded d;
    decode(payload({repetitive}), d);
    ASSERT_EQ(d.result, 1);
    ASSERT_EQ(d.layers.size(), 1u);
    EXPECT_EQ(d.layers[0]->features.size(), count);

    // Above 64 MiB announced is a corrupt descriptor, refused before anything is allocated.
    Segment huge = geometrySegment(cityLayers(), 2);
    huge.uncompressedOverride = (64 << 20) + 1;
    Decoded refused;
    decode(payload({huge}), refused);
    EXPECT_EQ(refused.result, 0);
}

TEST(TilePackage, TruncatedAndBitFlippedBlocksNeverCrash) {
    const Bytes block = payload(
        {imageSegment("img"), geometrySegment(cityLayers(), 1), geometrySegment(cityLayers(), 0)});
    for (size_t n = 0; n < block.size(); ++n) {
        Decoded d;
        decode(block.substr(0, n), d);
        EXPECT_EQ(d.result, 0) << "cut at " << n;
    }
    for (size_t i = 0; i < block.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes flipped = block;
            flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
            Decoded d;
            decode(flipped, d);  // any result, no crash, no hang
        }
    }
}

TEST(GeometryLayer, BoundFeaturesAreClippedClones) {
    Decoded d;
    decode(payload({geometrySegment(cityLayers(), 0)}), d);
    std::vector<Feature*> out;
    d.layers[1]->getBoundFeatures(out, Bound(0, 40, 0, 100));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->geometry->getPointNum(), 2);  // the segment beyond x = 40 went
    EXPECT_EQ(d.layers[1]->features[0]->geometry->getPointNum(), 3);
    d.layers[0]->getBoundFeatures(out, Bound(15, 200, 15, 200));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1]->geometry->getPointNum(), 5);  // buildings stay whole
    for (Feature* f : out) delete f;
}

// A service tile holds far more than the tile drawn from it: clipping keeps the features that
// reach the tile (with its margin), in their order, and frees the rest.
TEST(TilePackage, ClippingToATileKeepsWhatReachesItInOrder) {
    std::vector<FeatureSpec> roads;
    for (int i = 0; i < 400; ++i) {
        FeatureSpec f;
        f.uid = "road_" + std::to_string(i);
        f.geometry = lineGeometry({{i * 10.0, 0}, {i * 10.0 + 5, 50}});
        f.name = "road";
        roads.push_back(f);
    }
    Decoded d;
    decode(payload({geometrySegment({{"line", roads}}, 0)}), d);
    ASSERT_EQ(d.result, 1);
    GeometryPackage package;
    // 1000 to 1200 across, grown by a tenth of its width on each side.
    ASSERT_EQ(package.clipFeatures(d.layers, Bound(1000, 1200, 0, 200)), 1);
    std::vector<std::string> kept;
    for (Feature* f : d.layers[0]->features) kept.push_back(f->getUID());
    std::vector<std::string> expected;
    for (int i = 98; i <= 122; ++i) expected.push_back("road_" + std::to_string(i));
    EXPECT_EQ(kept, expected);
}
