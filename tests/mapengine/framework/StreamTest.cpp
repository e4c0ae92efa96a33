#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/framework/io/VarintEncoder.h"
#include "tests/mapengine/framework/TestSupport.h"

using namespace VodizIva;
using framework_test::hex;

namespace {

// A buffer stream over a copy of `bytes` that lives as long as the holder.
struct Buffer {
    explicit Buffer(std::vector<unsigned char> b) : bytes(std::move(b)) {
        if (bytes.empty()) bytes.reserve(1);
        stream.setBuffer(bytes.data() ? bytes.data() : &dummy, int(bytes.size()), false);
    }
    std::vector<unsigned char> bytes;
    unsigned char dummy = 0;
    BufferStream stream;
};

}  // namespace

TEST(Stream, WritesFixedWidthBigEndianAndReadsBack) {
    VectorStream s;
    s.writeInt(1);
    s.writeDouble(1.0);
    s.writeLong(-2);
    s.writeFloat(2.5f);
    EXPECT_EQ(hex(s.data()),
              "00 00 00 01 3F F0 00 00 00 00 00 00 FF FF FF FF FF FF FF FE 40 20 00 00");
    s.setPosition(0);
    int i = 0;
    double d = 0;
    long long l = 0;
    float f = 0;
    EXPECT_EQ(s.readInt(i) & s.readDouble(d) & s.readLong(l) & s.readFloat(f), 1);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(f, 2.5f);
    EXPECT_FALSE(s.hasError());
}

TEST(Stream, ByteOrderFlagReadsNativeOrder) {
    Buffer b({1, 0, 0, 0, 0xFE, 0xFF});
    b.stream.byteOrder = false;
    int i = 0;
    unsigned short u = 0;
    b.stream.readInt(i);
    b.stream.readUnShort(u);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(u, 0xFFFE);
}

TEST(Stream, VarintTable) {
    struct Case {
        int value;
        bool zigzag;
        const char* bytes;
    };
    const Case cases[] = {
        {0, false, "00"},      {127, false, "7F"},  {128, false, "80 01"},
        {300, false, "AC 02"}, {-1, true, "01"},    {1, true, "02"},
        {-64, true, "7F"},     {64, true, "80 01"}, {-1, false, "FF FF FF FF 0F"}};
    for (const auto& c : cases) {
        VectorStream s;
        VarintEncoder<int>::encodeVarint(s, c.value, c.zigzag);
        EXPECT_EQ(hex(s.data()), c.bytes) << c.value;
        // Decode both through the memory fast path and through the per-byte path.
        s.setPosition(0);
        EXPECT_EQ(VarintEncoder<int>::decodeVarint(s, c.zigzag), c.value);
        std::vector<unsigned char> padded(s.data().begin(), s.data().end());
        padded.resize(padded.size() + 8, 0);
        Buffer b(padded);
        EXPECT_EQ(VarintEncoder<int>::decodeVarint(b.stream, c.zigzag), c.value);
        EXPECT_EQ(b.stream.position(), s.data().size());
    }
}

TEST(Stream, FifthVarintByteEndsTheValue) {
    // The fifth byte ends the varint whatever its top bit; its excess bits are lost.
    Buffer b({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05});
    int v = 0;
    EXPECT_EQ(b.stream.readVarInt(v), 1);
    EXPECT_EQ(uint32_t(v), 0xFFFFFFFFu);
    EXPECT_EQ(b.stream.position(), 5u);
}

TEST(Stream, Strings) {
    VectorStream s;
    s.writeStringUTF8("");
    EXPECT_EQ(hex(s.data()), "00");
    s.writeStringUTF8("héllo");
    s.setPosition(0);
    std::string a = "x", b;
    EXPECT_EQ(s.readStringUTF8(a), 1);
    EXPECT_EQ(a, "");
    EXPECT_EQ(s.readStringUTF8(b), 1);
    EXPECT_EQ(b, "héllo");

    std::string out = "keep";
    Buffer empty({0x00});
    empty.stream.readString(out);
    EXPECT_EQ(out, "keep");
    Buffer bom({0x02, 0xFE, 0xFF});
    bom.stream.readString(out);
    EXPECT_EQ(out, "");
    Buffer one({0x04, 0xFE, 0xFF, 0x00, 0x41});
    one.stream.readString(out);
    EXPECT_EQ(out, "A");
    // U+00E9 and U+4E2D become two- and three-byte UTF-8.
    Buffer wide({0x06, 0xFE, 0xFF, 0x00, 0xE9, 0x4E, 0x2D});
    wide.stream.readString(out);
    EXPECT_EQ(out, "\xC3\xA9\xE4\xB8\xAD");
}

TEST(Stream, ReadBoundConvertsAlways) {
    Buffer b({0, 0, 0, 0x0A, 0, 0, 0, 0x14, 0, 0, 0, 0x1E, 0, 0, 0, 0x28});
    b.stream.byteOrder = false;  // the bound is big-endian whatever the flag
    Bound bound;
    EXPECT_EQ(b.stream.readBound(bound), 1);
    EXPECT_EQ(bound.minx, 10);
    EXPECT_EQ(bound.maxx, 20);
    EXPECT_EQ(bound.miny, 30);
    EXPECT_EQ(bound.maxy, 40);
}

TEST(Stream, ReadLineKeepsCarriageReturn) {
    Buffer b({'a', 'b', '\r', '\n', 'c', 'd'});
    std::string line;
    EXPECT_EQ(b.stream.readLine(line), 1);
    EXPECT_EQ(line, "ab\r");
    EXPECT_EQ(b.stream.readLine(line), 1);
    EXPECT_EQ(line, "cd");
    EXPECT_EQ(b.stream.readLine(line), 0);
}

TEST(Stream, Seek) {
    Buffer b(std::vector<unsigned char>(10, 0));
    EXPECT_EQ(b.stream.seek(-4, 2), 1);
    EXPECT_EQ(b.stream.position(), 6u);
    EXPECT_EQ(b.stream.seek(2, 1), 1);
    EXPECT_EQ(b.stream.position(), 8u);
    EXPECT_EQ(b.stream.seek(0, 5), 0);
    EXPECT_EQ(b.stream.position(), 8u);
}

TEST(Stream, ShortReadsAreReportedAndYieldZeros) {
    framework_test::QuietChecks quiet;
    Buffer b({0x01, 0x02});
    int i = 7;
    EXPECT_EQ(b.stream.readInt(i), 0);
    EXPECT_TRUE(b.stream.hasError());
    EXPECT_EQ(i, 0x01020000);  // what was there, the rest zero
    EXPECT_GE(quiet.count(), 1);

    Buffer past({0x01});
    past.stream.setPosition(100);  // beyond the block: nothing may be read
    unsigned char c = 9;
    double d = 3;
    EXPECT_EQ(past.stream.readByte(c), 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(past.stream.readDouble(d), 0);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(past.stream.available(), 0u);

    // A length beyond the data is refused before anything is allocated.
    Buffer huge({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a'});
    std::string s = "x";
    EXPECT_EQ(huge.stream.readStringUTF8(s), 0);
    EXPECT_TRUE(huge.stream.hasError());
    EXPECT_EQ(s, "");
}

TEST(Stream, SetBufferReleasesOwnedBlock) {
    // Run under the address sanitizer, a leak of the first block fails this test.
    BufferStream s;
    s.setBuffer(std::malloc(16), 16, true);
    s.setBuffer(std::malloc(8), 8, true);
    EXPECT_EQ(s.capacity(), 8u);
    unsigned char local[4] = {1, 2, 3, 4};
    s.setBuffer(local, 4, false);
    unsigned char c = 0;
    s.readByte(c);
    EXPECT_EQ(c, 1);
}

TEST(Stream, VectorStreamGrowsAndOverwrites) {
    VectorStream s;
    s.setPosition(2);
    s.writeByte(7);
    EXPECT_EQ(hex(s.data()), "00 00 07");
    s.setPosition(0);
    s.writeByte(5);
    EXPECT_EQ(hex(s.data()), "05 00 07");
    s.resize(5);
    EXPECT_EQ(hex(s.data()), "05 00 07 00 00");
    EXPECT_EQ(s.capacity(), 4294967295u);
}

TEST(Stream, FileStreamSuspendAndResume) {
    framework_test::TempDir dir;
    std::string path = dir.path() + "/f.bin";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("hello", f);
        std::fclose(f);
    }
    FileStream s;
    EXPECT_EQ(s.openFile(dir.path() + "/missing", true), 0);
    EXPECT_EQ(s.path(), "");
    ASSERT_EQ(s.openFile(path, true), 1);
    EXPECT_EQ(s.size(), 5u);
    s.setPosition(3);
    EXPECT_EQ(s.suspend(), 1);
    EXPECT_TRUE(s.isSuspend());
    char buf[8] = {};
    EXPECT_EQ(s.readBytes(buf, 2), 0u);
    EXPECT_EQ(s.position(), 0u);
    EXPECT_EQ(s.resume(), 1);
    EXPECT_EQ(s.readBytes(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "he");
    int i = 0;
    s.setPosition(3);
    EXPECT_EQ(s.readInt(i), 0);  // two bytes left
    EXPECT_TRUE(s.hasError());

    // Writing and reading in turn on a read-write file.
    ASSERT_EQ(s.openFile(path, false), 1);
    EXPECT_EQ(s.writeBytes("HE", 2), 2u);
    EXPECT_EQ(s.readBytes(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "llo");
    s.setPosition(0);
    EXPECT_EQ(s.readBytes(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "HEllo");
    EXPECT_EQ(s.size(), 5u);
}

TEST(Stream, SubStreamRegistry) {
    VectorStream parent, a, b;
    EXPECT_FALSE(parent.hasSubStream(&a));
    parent.addSubStream(&a);
    parent.addSubStream(&a);
    EXPECT_TRUE(parent.hasSubStream(&b));  // any registered stream answers
    parent.removeSubStream(&b);
    parent.removeSubStream(&a);
    EXPECT_FALSE(parent.hasSubStream(&a));
}
