// Truncated and bit-flipped input to the stream decoders: a cut-short record is reported as an
// error, a flipped one decodes to something or to an error, and nothing reads past the data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/framework/io/VarintEncoder.h"
#include "tests/mapengine/framework/TestSupport.h"

using namespace VodizIva;

namespace {

PointSequence* seq(std::vector<double> values) {
    auto* s = new PointArraySequence();
    s->setArrayDouble(values);
    return s;
}

std::vector<std::string> validGeometries() {
    std::vector<std::string> out;
    auto encode = [&](Geometry& g) {
        VectorStream s;
        g.write(s);
        out.push_back(s.data());
    };
    GeoPoint point(3, 4);
    encode(point);
    GeoLine line(seq({10, 20, 13, 18, -400, 90000}));
    encode(line);
    GeoPolygon polygon(seq({0, 0, 100, 0, 100, 100, 0, 100}));
    polygon.addHole(seq({10, 10, 20, 10, 20, 20}));
    encode(polygon);
    MultiGeometry collection;
    collection.addGeometry(new GeoPoint(1, 2));
    collection.addGeometry(polygon.clone());
    MultiLine lines;
    lines.addGeometry(line.clone());
    collection.addGeometry(lines.clone());
    encode(collection);
    return out;
}

// Decodes from an exact-size heap block, so the address sanitizer catches any over-read.
std::unique_ptr<Geometry> decodeExact(const std::string& bytes, bool& error) {
    auto* block = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
    std::memcpy(block, bytes.data(), bytes.size());
    BufferStream s;
    s.setBuffer(block, int(bytes.size()), true);
    std::unique_ptr<Geometry> g(GeoFactory::readGeometry(s));
    error = s.hasError();
    return g;
}

}  // namespace

TEST(Corruption, TruncatedGeometriesAreErrors) {
    framework_test::QuietChecks quiet;
    for (const std::string& full : validGeometries()) {
        bool error = false;
        ASSERT_NE(decodeExact(full, error), nullptr);
        EXPECT_FALSE(error);
        for (size_t cut = 0; cut < full.size(); ++cut) {
            auto g = decodeExact(full.substr(0, cut), error);
            EXPECT_TRUE(g == nullptr) << "type " << int(full[0]) << " cut at " << cut;
        }
    }
}

TEST(Corruption, BitFlippedGeometriesNeverCrash) {
    framework_test::QuietChecks quiet;
    for (const std::string& full : validGeometries()) {
        for (size_t bit = 0; bit < full.size() * 8; ++bit) {
            std::string flipped = full;
            flipped[bit / 8] = char(flipped[bit / 8] ^ (1 << (bit % 8)));
            bool error = false;
            auto g = decodeExact(flipped, error);
            // Either a geometry that writes back, or an error: never both a result and an error.
            if (g != nullptr) {
                EXPECT_FALSE(error);
                VectorStream out;
                g->write(out);
            }
        }
    }
}

TEST(Corruption, CoordinateBlocksAndStrings) {
    framework_test::QuietChecks quiet;
    // A levelled block: header summing to L0=0, M=1, count 2, indices 1, 0, N=2, box, two points.
    VectorStream block;
    VectorStream header;
    for (int v : {0, 1, 1, -1, -1}) VarintEncoder<int>::encodeVarint(header, v, true);
    VarintEncoder<int>::encodeVarint(block, int(header.size()), false);
    block.writeBytes(header.data().data(), unsigned(header.size()));
    VarintEncoder<int>::encodeVarint(block, 2, false);
    for (int v : {0, 0, 50, 50, -10, -10, -20, -20})
        VarintEncoder<int>::encodeVarint(block, v, true);
    const std::string full = block.data();

    for (size_t cut = 0; cut <= full.size(); ++cut) {
        VectorStream s;
        s.setData(full.substr(0, cut));
        Bound bound;
        std::vector<double> out;
        int ok = VarintEncoder<std::vector<double>>::decodeVarints(out, s, int(full.size()), bound,
                                                                   true, Bound(0, 100, 0, 100), 5);
        if (cut < full.size()) {
            EXPECT_EQ(ok, 0) << cut;  // the block is longer than what is there
        } else {
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(out, (std::vector<double>{20, 20, 40, 40}));
        }
    }
    for (size_t bit = 0; bit < full.size() * 8; ++bit) {
        std::string flipped = full;
        flipped[bit / 8] = char(flipped[bit / 8] ^ (1 << (bit % 8)));
        VectorStream s;
        s.setData(flipped);
        Bound bound;
        std::vector<double> out;
        VarintEncoder<std::vector<double>>::decodeVarints(out, s, int(flipped.size()), bound, true,
                                                          Bound(-1e9f, 1e9f, -1e9f, 1e9f), 5);
        EXPECT_LE(out.size(), 2 * flipped.size());
    }

    VectorStream text;
    text.writeStringUTF8("a tile name");
    for (size_t cut = 0; cut < text.size(); ++cut) {
        VectorStream s;
        s.setData(text.data().substr(0, cut));
        std::string value;
        EXPECT_EQ(s.readStringUTF8(value), 0) << cut;
        EXPECT_TRUE(s.hasError());
    }
}
