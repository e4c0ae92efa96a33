#include <gtest/gtest.h>

#include <memory>

#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/data/style/StylePackage.h"
#include "mapengine/framework/io/Stream.h"
#include "tools/mapwriter/MapDataWriters.h"

using namespace VodizIva;
using namespace fixtures;

namespace {

StyleInfo entry(const char* name, const char* kind, int lo, int hi) {
    StyleInfo e;
    e.styleName = name;
    e.styleKind = kind;
    e.minLevel = static_cast<unsigned char>(lo);
    e.maxLevel = static_cast<unsigned char>(hi);
    return e;
}

struct SampleStyle {
    SampleStyle() {
        park.index = 2;
        park.layerCode = "park";
        park.labelWeight = 0.25f;
        park.entries = {entry("park_fill", "region", 1, 19)};
        road.index = 9;
        road.layerCode = "road";
        road.entries = {entry("road_main", "line", 10, 19), entry("road_other", "line", 12, 19),
                        entry("road_label", "label", 12, 19)};
        fill.fillColor = 0xFF88CC88;
        auto* casing = new LineCascade();
        casing->color = 0xFF404040;
        casing->width = 8;
        auto* inner = new LineCascade();
        inner->color = 0xFFFFFFFF;
        inner->width = 6;
        line.cascades = {casing, inner};
    }
    Bytes bytes() const {
        StyleSpec spec;
        spec.layers = {&park, &road};
        spec.symbolizers = {{"park_fill", &fill}, {"road_main", &line}, {"road_label", &label}};
        spec.version = 3;
        return styleFile(spec);
    }
    StyleLayer park, road;
    RegionSymbolizer fill;
    LineSymbolizer line;
    LabelSymbolizer label;
};

int openBytes(StylePackage& p, const Bytes& b) {
    auto* s = new VectorStream();
    s->setData(b);
    return p.Open(s);
}

void clearCache(SymbolizerCache& cache) {
    for (auto& [k, v] : cache) delete v;
    cache.clear();
}

}  // namespace

TEST(StylePackage, LazyLookupByCodeLevelAndKind) {
    SampleStyle sample;
    StylePackage p;
    ASSERT_EQ(openBytes(p, sample.bytes()), 1);
    EXPECT_EQ(p.getVersion(), 3);
    EXPECT_EQ(p.containLayerCode("road"), 1);
    EXPECT_EQ(p.containLayerCode("rail"), 0);
    SymbolizerCache cache;
    Symbolizer* fill = p.getSymbolizer(cache, "park", 18, 0);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(static_cast<RegionSymbolizer*>(fill)->fillColor, 0xFF88CC88u);
    EXPECT_EQ(fill->index, 2);
    EXPECT_EQ(fill->labelWeight, 0.25f);
    EXPECT_EQ(fill->name, "park_fill");
    EXPECT_EQ(p.getSymbolizer(cache, "park", 18, 0), fill);  // read once
    Symbolizer* road = p.getSymbolizer(cache, "road", 18, 0);
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->name, "road_main");  // the first entry wins where ranges overlap
    EXPECT_EQ(static_cast<LineSymbolizer*>(road)->cascades.size(), 2u);
    EXPECT_NE(p.getSymbolizer(cache, "road", 18, 1), nullptr);
    EXPECT_EQ(p.getSymbolizer(cache, "road", 18, 2), nullptr);
    EXPECT_EQ(p.getSymbolizer(cache, "road", 11, 1), nullptr);
    EXPECT_EQ(p.getSymbolizer(cache, "road", 13, 0)->name, "road_main");
    clearCache(cache);

    Bytes wrong = sample.bytes();
    wrong[wrong.size() - 1] ^= 1;
    StylePackage refused;
    EXPECT_EQ(openBytes(refused, wrong), 0);
    EXPECT_EQ(refused.containLayerCode("road"), 0);
}

// A file cut anywhere loses the trailer that places its tables and is refused. A flipped bit
// is a crash and sanitizer check: the file is refused or read as far as it reads, and the
// readers behind the tables are reached by many of them.
TEST(StylePackage, ACutFileIsRefusedAndAFlippedBitNeverCrashes) {
    SampleStyle sample;
    const Bytes good = sample.bytes();
    // How many symbolizers the file gave; -1 when it was refused.
    auto probe = [](const Bytes& b) {
        StylePackage p;
        if (!openBytes(p, b)) return -1;
        SymbolizerCache cache;
        int read = 0;
        for (const char* code : {"park", "road"})
            for (int kind = 0; kind < 3; ++kind)
                read += p.getSymbolizer(cache, code, 15, kind) != nullptr;
        clearCache(cache);
        return read;
    };
    EXPECT_EQ(probe(good), 3);
    for (size_t n = 0; n < good.size(); ++n) EXPECT_EQ(probe(good.substr(0, n)), -1) << n;
    int reading = 0;
    for (size_t i = 0; i < good.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            Bytes flipped = good;
            flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
            reading += probe(flipped) > 0;
        }
    EXPECT_GT(reading, int(good.size()));
}

TEST(PkgMetaInfo, ReadsTheMetaLine) {
    PkgMetaInfo meta;
    VectorStream s;
    s.setData("a,b,c,d,e,f,g,1.5,2.5,10,1,s\n");
    ASSERT_EQ(meta.read(&s), 1);
    EXPECT_EQ(meta.uniqueName, "a");
    EXPECT_EQ(meta.nameShort, "g");
    EXPECT_EQ(meta.centerX, 1.5f);
    EXPECT_EQ(meta.zoom, 10);
    EXPECT_EQ(meta.version, 1);
    EXPECT_EQ(meta.subversion, "s");
    VectorStream eleven;
    eleven.setData("a,b,c,d,e,f,g,1.5,2.5,10,1");
    PkgMetaInfo other;
    EXPECT_EQ(other.read(&eleven), 0);
}

TEST(PkgMetaInfo, ALineWithANumberThatIsNoneOrOutOfRangeIsRefused) {
    // centre x, centre y, zoom, version: each hostile in turn.
    const char* numbers[] = {
        "1.5,2.5,99999999999,1", "1.5,2.5,-3,1",  "1.5,2.5,,1",     "1.5,2.5,10x,1",
        "1.5,2.5,10,4294967297", "1.5,2.5,10,-1", "1.5,2.5,10,",    "1.5,2.5,10,1junk",
        "1.5x,2.5,10,1",         ",2.5,10,1",     "1.5,1e999,10,1", "1.5,1e39,10,1",
    };
    for (const char* n : numbers) {
        VectorStream s;
        s.setData(std::string("a,b,c,d,e,f,g,") + n + ",s\n");
        PkgMetaInfo meta;
        EXPECT_EQ(meta.read(&s), 0) << n;
    }
}
