#include "mapengine/utility/collection/HashMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VodizIva {
namespace {

struct HashCase {
    std::string bytes;
    uint32_t seed;
    uint32_t expected;
};

TEST(HashFunctionTest, MatchesPublishedMurmur3Vectors) {
    const HashCase cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xffffffff, 0x81F16F39},
        {std::string("\0\0\0\0", 4), 0, 0x2362F9DE},
        {"\xff\xff\xff\xff", 0, 0x76293B50},
        {"\x21\x43\x65\x87", 0, 0xF55B516B},
        {"\x21\x43\x65\x87", 0x5082EDEE, 0x2362F9DE},
        {"\x21\x43\x65", 0, 0x7E4A8634},
        {"\x21\x43", 0, 0xA0F7B07A},
        {"\x21", 0, 0x72661CF4},
        {"aaaa", 0x9747b28c, 0x5A97808A},
        {"aaa", 0x9747b28c, 0x283E0130},
        {"aa", 0x9747b28c, 0x5D211726},
        {"a", 0x9747b28c, 0x7FA09EA6},
        {"Hello, world!", 0x9747b28c, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747b28c, 0x2FA826CD},
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(murmur3_32(c.bytes.data(), static_cast<int>(c.bytes.size()), c.seed), c.expected)
            << c.bytes.size() << " bytes, seed " << c.seed;
    }
    for (int length = 0; length <= 5; ++length)
        EXPECT_EQ(hash_function("abcde", length), murmur3_32("abcde", length, 0x5F3759DF));
}

TEST(HashMapTest, DoublesWhenMoreThanTwoEntriesPerBucket) {
    HashMap<int, int> map;
    for (int i = 0; i < 64; ++i) map.put(i, i * 10);
    EXPECT_EQ(map.bucketCount(), 32u);
    map.put(64, 640);
    EXPECT_EQ(map.bucketCount(), 64u);
    for (int i = 65; i < 129; ++i) map.put(i, i * 10);
    EXPECT_EQ(map.bucketCount(), 128u);
    int fallback = -1;
    for (int i = 0; i < 129; ++i) ASSERT_EQ(map.get(i, fallback), i * 10);
    map.release();
}

TEST(HashMapTest, PutReplacesGetFallsBackRemoveAndValues) {
    HashMap<std::string, int> map;
    map.put("a", 1);
    map.put("a", 2);
    EXPECT_EQ(map.size(), 1);
    int fallback = 7;
    EXPECT_EQ(map.get("a", fallback), 2);
    EXPECT_EQ(&map.get("b", fallback), &fallback);
    EXPECT_EQ(map.remove("b"), 1);
    EXPECT_EQ(map.size(), 1);
    map.put("b", 3);
    std::vector<int> values = {99};
    map.getAllValue(values);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int>{2, 3}));
    EXPECT_EQ(map.remove("a"), 1);
    EXPECT_EQ(&map.get("a", fallback), &fallback);
    map.release();
}

TEST(HashMapTest, ClearAndEmptyMaps) {
    HashMap<std::string, std::string> map(64);
    std::vector<std::string> values = {"old"};
    map.getAllValue(values);
    EXPECT_TRUE(values.empty());
    map.clear();
    EXPECT_EQ(map.bucketCount(), 64u);  // empty: unchanged
    map.put("k", "v");
    map.clear();
    EXPECT_EQ(map.bucketCount(), 32u);
    EXPECT_EQ(map.size(), 0);
    map.release();
}

TEST(HashMapTest, BulkLoadFromThePoolStopsAtItsBound) {
    HashMap<int, int> anchors(65536);
    ASSERT_TRUE(anchors.initNodes(3));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(anchors.put2(i, i + 100), 1);
    EXPECT_EQ(anchors.put2(3, 103), 0);  // beyond the reserve: refused, nothing overwritten
    int fallback = -1;
    EXPECT_EQ(anchors.get(2, fallback), 102);
    EXPECT_EQ(anchors.get(3, fallback), -1);
    EXPECT_EQ(anchors.size(), 3);
    anchors.release();
}

}  // namespace
}  // namespace VodizIva
