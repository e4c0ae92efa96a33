#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/tts/TtsTestSupport.h"
#include "tts/text/TextUtil.h"

using namespace tts;

namespace {

std::vector<uint16_t> wide(const char* ascii) {
    std::vector<uint16_t> w;
    for (const char* p = ascii; *p; ++p) w.push_back(static_cast<uint8_t>(*p));
    w.push_back(0);
    return w;
}

TEST(TextUtil, CharacterClasses) {
    EXPECT_TRUE(IsAlphaChar(0xC1A3));    // Ａ
    EXPECT_FALSE(IsAlphaChar(0xADA3));   // －
    EXPECT_EQ(GetMatchPunc(0xA8A3), 1);  // （
    EXPECT_EQ(GetMatchPunc(0xA9A3), 2);  // ）
    EXPECT_EQ(GetMatchPunc('('), 1);
    EXPECT_EQ(GetMatchPunc(')'), 2);
    EXPECT_EQ(GetMatchPunc('"'), 1);
    EXPECT_EQ(GetMatchPunc('a'), 0);
    EXPECT_TRUE(IsDotChar(0x71A9));    // ﹒
    EXPECT_TRUE(IsCommaChar(0x6FA9));  // ﹐
    EXPECT_TRUE(IsPunctCode(4305));
    EXPECT_FALSE(IsNormalCode(4300));
    EXPECT_TRUE(IsNormalSylCode(4199));
}

TEST(TextUtil, DigitsToNumbers) {
    EXPECT_EQ(wctoin(wide("12a").data(), 3), -1);
    EXPECT_EQ(wctoin(wide("12").data(), 3), 12);
    EXPECT_EQ(wctoin(wide("123").data(), 2), 12);
}

TEST(TextUtil, WideStringsAgainstByteStrings) {
    auto w = wide("Hello");
    EXPECT_EQ(wccmpi2(w.data(), "hello"), 0);
    EXPECT_NE(wccmp2(w.data(), "hello"), 0);
    EXPECT_EQ(wccmpni2(w.data(), "HELxx", 3), 0);
    EXPECT_EQ(wclen(w.data()), 5);
    EXPECT_EQ(wclen2("\xC4\xE3"
                     "a"),
              2);
    uint16_t out[4];
    EXPECT_EQ(wcset2(out,
                     "\xC4\xE3"
                     "a"),
              2);
    EXPECT_EQ(out[0], 0xE3C4);
    EXPECT_EQ(wcsetn2(out,
                      "\xC4\xE3"
                      "a",
                      1),
              0);  // a double-byte character counts 2
    EXPECT_EQ(wcInListIndex(0xE3C4, "a\xC4\xE3"), 1);
    EXPECT_TRUE(wcInHZList(0xE3C4, "a\xC4\xE3"));
    EXPECT_FALSE(wcInHZList('a', "a\xC4\xE3"));
    EXPECT_EQ(wcHzStrstr2(w.data(), 5, "llo", 3), 2);
    const char* list[] = {"abc", "hello", ""};
    EXPECT_TRUE(InWordList(w.data(), list));
    auto text = wide("go Hello");
    EXPECT_TRUE(CheckNextWord(text.data(), 2, "hello"));
}

TEST(TextUtil, MemoryHelpers) {
    void* block = std::malloc(4);
    std::memcpy(block, "abcd", 4);
    EXPECT_EQ(jtrealloc(block, 4, 0), nullptr);  // the old block stays
    void* grown = jtrealloc(block, 4, 8);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "abcd", 4), 0);
    std::free(grown);
    EXPECT_EQ(jtsqrt(0), 0u);
    EXPECT_EQ(jtsqrt(15), 3u);
    EXPECT_EQ(jtsqrt(16), 4u);
    EXPECT_EQ(jtsqrt(0xFFFFFFFFu), 65535u);
    EXPECT_EQ(jtmemcmp("a\xFF", "a\x01", 2), 0xFE);
    EXPECT_EQ(jtmemcmp("a", "b", 0), 0);
    EXPECT_EQ(jtts_stricmp("ABC", "abd"), -1);
    EXPECT_EQ(jtts_strnicmp("ABC", "abd", 2), 0);
}

}  // namespace
