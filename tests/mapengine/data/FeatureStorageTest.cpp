#include <gtest/gtest.h>

#include "mapengine/data/index/DPSTRtree.h"
#include "mapengine/data/storage/FeatureStorage.h"
#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/io/Stream.h"
#include "tools/mapwriter/OfflinePackageWriter.h"

using namespace VodizIva;
using fixtures::Bytes;

namespace {

struct Reader {
    explicit Reader(const Bytes& b) {
        s.setData(b);
        s.setPosition(0);
    }
    VectorStream s;
};

// Label with a text dictionary, name with values, ints 2..5, floats 6 and 7.
std::vector<fixtures::FieldSpec> fields() {
    auto f = fixtures::standardFields({"road", "park", "river"});
    f[0].texts = {{1, "东"}, {2, "长安"}, {3, "路"}, {4, "街"}};
    f[2].intValues = {{1, 11}, {2, 22}, {3, 33}};
    f[5].mask = 0;  // carried by every record
    return f;
}

std::unique_ptr<FeatureCompressInfo> info() {
    Reader r(fixtures::compressInfo(fields(), true));
    auto ci = std::make_unique<FeatureCompressInfo>();
    EXPECT_TRUE(ci->read(r.s));
    EXPECT_EQ(r.s.remaining(), 0u);
    return ci;
}

const Bound kAll(0, 10000, 0, 10000);

}  // namespace

TEST(LayerHeader, FlagsZeroMeanNoDictionaryAndNoIndex) {
    Reader r(fixtures::layerHeader("水系", "", ""));
    LayerHeader h;
    ASSERT_TRUE(h.read(r.s));
    EXPECT_EQ(h.getName(), "水系");
    EXPECT_EQ(h.getRtree(), nullptr);
    EXPECT_EQ(h.getCompressInfo(), nullptr);

    Reader full(fixtures::layerHeader("road", fixtures::compressInfo(fields()),
                                      fixtures::storedTree({{0, 10, 0, 10, 12, 14, 99}})));
    LayerHeader h2;
    ASSERT_TRUE(h2.read(full.s));
    ASSERT_NE(h2.getRtree(), nullptr);
    std::vector<int> keys;
    h2.getRtree()->query(keys, Bound(5, 6, 5, 6), 13);
    EXPECT_EQ(keys, std::vector<int>{99});
    ASSERT_NE(h2.getCompressInfo(), nullptr);
    EXPECT_EQ(h2.getCompressInfo()->fieldInfos.getFieldInfoCounts(), 8u);
}

TEST(FeatureStorage, ValueCodesOfEveryKind) {
    auto ci = info();
    struct Case {
        const char* what;
        unsigned short presence;
        Bytes values;
        std::string label, name;
        int int0, int3;
        size_t left;
    } cases[] = {
        // zigzag 2, 2, -1: texts[2] + texts[4] + texts[3]
        {"text dictionary", 1 | 2,
         fixtures::valueStrDict({2, 2, -1}) + fixtures::valueDict(2) + fixtures::valueInt(5),
         "长安街路", "park", -1, 5, 0},
        {"int with code 1 reads plainly", 4,
         Bytes("\x01\x00\x00\x00\x07", 5) + fixtures::valueInt(8), "", "", 7, 8, 0},
        {"dictionary int -3 takes only the code", 4, fixtures::valueDict(3) + fixtures::valueInt(1),
         "", "", 33, 1, 0},
        {"presence 0: no length byte, defaults, mask-0 field still read", 0, fixtures::valueInt(42),
         "", "", -1, 42, 0},
    };
    for (const Case& c : cases) {
        Reader r(fixtures::attributeRecord(c.presence, c.values));
        std::unique_ptr<Attribute> a(FeatureStorage::read(r.s, ci->fieldInfos, ci->compressions));
        ASSERT_TRUE(a) << c.what;
        EXPECT_EQ(a->labelText, c.label) << c.what;
        EXPECT_EQ(a->name, c.name) << c.what;
        EXPECT_EQ(a->ints[0], c.int0) << c.what;
        EXPECT_EQ(a->ints[3], c.int3) << c.what;
        EXPECT_EQ(a->id, 0u) << c.what;
        EXPECT_EQ(r.s.remaining(), c.left) << c.what;
    }
}

TEST(FeatureStorage, MalformedValuesAreRefused) {
    auto ci = info();
    const Bytes cases[] = {
        fixtures::valueDict(9) + fixtures::valueInt(0),            // beyond the value dictionary
        Bytes("\x02\x00\x00\x00\x01", 5) + fixtures::valueInt(0),  // code 2 is not defined
    };
    for (const Bytes& v : cases) {
        Reader r(fixtures::attributeRecord(4, v));
        EXPECT_EQ(FeatureStorage::read(r.s, ci->fieldInfos, ci->compressions), nullptr);
    }
    Reader r(fixtures::attributeRecord(1, fixtures::valueStrDict({9}) + fixtures::valueInt(0)));
    EXPECT_EQ(FeatureStorage::read(r.s, ci->fieldInfos, ci->compressions), nullptr);
}

TEST(FeatureStorage, MultiLineSkipsTheRecordOfAPartOutside) {
    auto ci = info();
    const Bytes geometry = fixtures::dpMultiLine(
        {{{10, 10}, {20, 20}}, {{9000, 9000}, {9100, 9100}}, {{30, 30}, {40, 40}}}, 10);
    std::vector<Bytes> attributes;
    for (int i = 0; i < 3; ++i)
        attributes.push_back(
            fixtures::attributeRecord(4, fixtures::valueInt(100 + i) + fixtures::valueInt(0)));
    Reader r(fixtures::featureRecordDP(0, geometry, attributes) + "tail");
    std::unique_ptr<Feature> f(FeatureStorage::read(r.s, ci.get(), Bound(0, 1000, 0, 1000), 15));
    ASSERT_TRUE(f);
    auto* multi = dynamic_cast<MultiGeometry*>(f->geometry);
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->getSubGeometryCount(), 2u);
    EXPECT_EQ(multi->getSubGeometry(0)->partIndex, 0);
    EXPECT_EQ(multi->getSubGeometry(1)->partIndex, 2);
    ASSERT_EQ(f->subAttributes.size(), 2u);
    EXPECT_EQ(f->subAttributes[0]->ints[0], 100);
    EXPECT_EQ(f->subAttributes[1]->ints[0], 102);
    EXPECT_EQ(ci->geometryInfo.level, 15);
}

TEST(FeatureStorage, GeometriesOfEveryType) {
    auto ci = info();
    const Bound query(0, 100, 0, 100);
    struct Case {
        Bytes geometry;
        int type;  // 0: no feature
        unsigned points;
    } cases[] = {
        {fixtures::dpPoint(5, 5), 1, 1},
        {fixtures::dpPoint(500, 5), 0, 0},
        {fixtures::dpLine({{1, 1}, {2, 3}, {4, 4}}, 7, 9), 2, 3},
        {fixtures::dpPolygon(
             {{{0, 0}, {50, 0}, {50, 50}, {0, 0}}, {{1, 1}, {2, 1}, {2, 2}, {1, 1}}}),
         3, 8},
        {fixtures::dpMultiPoint({{1, 1}, {500, 500}, {3, 3}}), 4, 2},
        {fixtures::dpMultiPolygon({fixtures::dpPolygon({{{0, 0}, {5, 0}, {5, 5}, {0, 0}}})}), 6, 4},
        {Bytes("\x09", 1), 0, 0},
        {fixtures::dpPolygon({}), 0, 0},
    };
    for (const Case& c : cases) {
        Reader r(fixtures::featureRecordDP(0, c.geometry,
                                           {fixtures::attributeRecord(0, fixtures::valueInt(0))}));
        std::unique_ptr<Feature> f(FeatureStorage::read(r.s, ci.get(), query, 12));
        if (c.type == 0) {
            EXPECT_FALSE(f);
            continue;
        }
        ASSERT_TRUE(f) << c.type;
        EXPECT_EQ(f->geometry->getType(), c.type);
        EXPECT_EQ(unsigned(f->geometry->getPointNum()), c.points) << c.type;
        if (c.type == 2) {
            EXPECT_EQ(static_cast<GeoLine*>(f->geometry)->further2, 9);
        }
    }
    // Geometry code 3 selects the empty slot: no feature, nothing more read.
    Reader empty(fixtures::featureRecordDP(3, fixtures::dpPoint(1, 1), {}));
    EXPECT_FALSE(FeatureStorage::read(empty.s, ci.get(), query, 12));
    EXPECT_EQ(empty.s.position(), 1u);
}

TEST(FeatureStorage, LevelledOuterRingOutsideLeavesTheReaderAfterTheGeometry) {
    auto ci = info();
    const Bytes geometry =
        "\x03" + Bytes("\x00\x02", 2) +
        fixtures::dpLevelledBlock({{5000, 5000}, {5100, 5000}, {5100, 5100}, {5000, 5000}}, 10) +
        fixtures::dpPointBlock({{1, 1}, {2, 2}, {1, 1}});
    Reader r(fixtures::featureRecordDP(0, geometry,
                                       {fixtures::attributeRecord(0, fixtures::valueInt(0))}));
    EXPECT_FALSE(FeatureStorage::read(r.s, ci.get(), Bound(0, 100, 0, 100), 12));
    EXPECT_EQ(r.s.position(), 1 + geometry.size());
    // The same ring inside the query decodes, with its bound from the block.
    Reader in(fixtures::featureRecordDP(
        0,
        "\x03" + Bytes("\x00\x01", 2) +
            fixtures::dpLevelledBlock({{10, 10}, {60, 10}, {60, 60}, {10, 10}}, 10),
        {fixtures::attributeRecord(0, fixtures::valueInt(0))}));
    std::unique_ptr<Feature> f(FeatureStorage::read(in.s, ci.get(), Bound(0, 100, 0, 100), 12));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->geometry->getBound(), Bound(10, 60, 10, 60));
}

TEST(FeatureStorage, TruncatedAndFlippedRecordsAreReportedNotCrashed) {
    auto previous = framework::setCheckHandler([](const char*, const char*, const char*) {});
    auto ci = info();
    const Bytes geometry = fixtures::dpMultiLine({{{10, 10}, {20, 20}}, {{30, 30}, {40, 40}}});
    const Bytes good = fixtures::featureRecordDP(
        0, geometry,
        {fixtures::attributeRecord(1 | 4, fixtures::valueStrDict({1, 1}) + fixtures::valueDict(1) +
                                              fixtures::valueInt(1)),
         fixtures::attributeRecord(2, fixtures::valueText("路") + fixtures::valueInt(2))});
    for (size_t cut = 0; cut < good.size(); ++cut) {
        Reader r(good.substr(0, cut));
        delete FeatureStorage::read(r.s, ci.get(), kAll, 14);
    }
    for (size_t i = 0; i < good.size() * 8; ++i) {
        Bytes bad = good;
        bad[i / 8] = char(bad[i / 8] ^ (1 << (i % 8)));
        Reader r(bad);
        delete FeatureStorage::read(r.s, ci.get(), kAll, 14);
    }
    const Bytes header = fixtures::layerHeader(
        "road", fixtures::compressInfo(fields()),
        fixtures::storedTree({{0, 10, 0, 10, 12, 14, 1}, {5, 9, 5, 9, 10, 19, 2}}));
    for (size_t cut = 0; cut < header.size(); ++cut) {
        Reader r(header.substr(0, cut));
        LayerHeader h;
        EXPECT_FALSE(h.read(r.s)) << cut;
    }
    for (size_t i = 0; i < header.size() * 8; i += 3) {
        Bytes bad = header;
        bad[i / 8] = char(bad[i / 8] ^ (1 << (i % 8)));
        Reader r(bad);
        LayerHeader h;
        h.read(r.s);
    }
    framework::setCheckHandler(previous);
}
