#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/tts/EngineFixture.h"
#include "tests/tts/TtsTestSupport.h"
#include "tts/text/Syllables.h"

using namespace tts;

namespace {

class Text : public ttstest::EngineTest {
  protected:
    std::vector<uint16_t> read(int codePage, const std::string& bytes) {
        std::vector<uint16_t> out;
        int32_t pos = 0, end = static_cast<int32_t>(bytes.size());
        const auto* t = reinterpret_cast<const uint8_t*>(bytes.data());
        while (pos < end) {
            int32_t before = pos;
            out.push_back(GetNextChar(e.engine(), codePage, t, &pos, end));
            if (pos == before) break;
        }
        return out;
    }
    // Sentences of a text, each without its begin and end codes.
    std::vector<std::vector<uint16_t>> sentences(const std::string& text, int codePage = 65001,
                                                 int tagMode = 0) {
        TTSCFG cfg = e.cfg();
        cfg.codePage = static_cast<uint16_t>(codePage);
        cfg.tagMode = static_cast<uint16_t>(tagMode);
        TEXTSEGMENT* seg = nullptr;
        EXPECT_EQ(ConvertTextToSegment(text.c_str(), cfg, &seg), 0);
        std::vector<std::vector<uint16_t>> out;
        int32_t pos = 0;
        TAGNODE* cursor = seg->tags;
        uint16_t s[kSentenceUnits + 2];
        TAGINFO tags[kSentenceUnits];
        int n;
        while (GetSentence(e.engine(), seg, &pos, &cursor, s, tags, &n)) {
            std::vector<uint16_t> v;
            for (int i = 1; s[i] && s[i] != kSentenceEnd; ++i) v.push_back(s[i]);
            out.push_back(v);
        }
        FreeTextSegments(seg);
        return out;
    }
};

TEST_F(Text, Utf8ReadsIntoInternalCodes) {
    auto zhong = read(65001, "\xE4\xB8\xAD");  // 中, GBK D6 D0
    ASSERT_EQ(zhong.size(), 1u);
    EXPECT_EQ(zhong[0], 0xD0D6);
    auto emoji = read(65001,
                      "\xF0\x9F\x98\x80"
                      "a");
    ASSERT_EQ(emoji.size(), 2u);
    EXPECT_EQ(emoji[0], 0xFFF2);
    EXPECT_EQ(emoji[1], 'a');
}

TEST_F(Text, GbkLeadWithoutTrailIsASpace) {
    auto v = read(936, std::string("\x81\x30", 2));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], 32);
    EXPECT_EQ(v[1], '0');
}

TEST_F(Text, TraditionalCharactersMapToTheirSimplifiedForm) {
    auto v = read(65001, "\xE5\x9C\x8B");  // 國 -> 国 (B9 FA)
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], 0xFAB9);
}

TEST_F(Text, Big5ReadsAsSimplifiedCharacters) {
    auto v = read(950, "\xB0\xEA\xAE\x61");  // 國家 -> 国家
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], 0xFAB9);
    EXPECT_EQ(v[1], 0xD2BC);  // 家, GBK BC D2
}

// A surrogate pair is one character, not two unconvertible halves.
TEST_F(Text, Utf16SurrogatePairsAreCombined) {
    std::string le("\x3D\xD8\x00\xDE\x60\x4F", 6);  // U+1F600 then 你
    auto v = read(1200, le);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], 0xFFFF);
    EXPECT_EQ(v[1], 0xE3C4);  // 你, GBK C4 E3
    std::string be("\xD8\x3D\xDE\x00\x4F\x60", 6);
    EXPECT_EQ(read(1201, be), v);
}

TEST(Syllables, SpellingsWithToneDigits) {
    EXPECT_EQ(WhichPinYin("zhong1"), 1995);
    EXPECT_EQ(WhichPinYin("ZHONG1"), 1995);
    EXPECT_EQ(WhichPinYin("ma0"), WhichPinYin("ma5"));
    EXPECT_EQ(WhichPinYin("xyz1"), -1);
    EXPECT_EQ(WhichPinYin("zhong"), -1);
    int syl, tone;
    EXPECT_EQ(GetSylAndToneByCode(1998, &syl, &tone), 3);
    EXPECT_EQ(syl, 399);
    EXPECT_EQ(GetSylAndToneByCode(4205, &syl, &tone), 255);
    EXPECT_EQ(syl, 4205);
}

TEST_F(Text, SentencesBreakAtPunctuationButNotInsideNumbers) {
    EXPECT_EQ(sentences("你好，世界").size(), 2u);
    EXPECT_EQ(sentences("1,000,000").size(), 1u);
    // the small comma is a comma
    EXPECT_EQ(sentences("前方﹐右转").size(), 2u);
    EXPECT_EQ(sentences("1﹐000﹐000").size(), 1u);
    EXPECT_EQ(sentences("Mr. Smith").size(), 1u);
    EXPECT_EQ(sentences("你好。前方右转！").size(), 2u);
}

TEST_F(Text, LongRunsAreCutAtFortySixUnits) {
    std::string sixty;
    for (int i = 0; i < 60; ++i) sixty += "中";
    auto s = sentences(sixty);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].size(), 46u);
    EXPECT_EQ(s[1].size(), 14u);
    std::string letters = "ab ";
    for (int i = 0; i < 60; ++i) letters += "x";
    auto l = sentences(letters);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0].size(), 3u);  // cut back at the space
}

TEST_F(Text, InlineTagsBecomeNodes) {
    TTSCFG cfg = e.cfg();
    cfg.codePage = 936;
    TEXTSEGMENT* seg = nullptr;
    ASSERT_EQ(ConvertTextToSegment("\\speed=5\\\xC4\xE3", cfg, &seg), 0);
    ASSERT_NE(seg->tags, nullptr);
    EXPECT_EQ(seg->tags->type, 8);
    EXPECT_EQ(seg->tags->value, 5);
    EXPECT_EQ(seg->tags->span, 9);
    FreeTextSegments(seg);
    ASSERT_EQ(ConvertTextToSegment("\\speed=12\\\xC4\xE3", cfg, &seg), 0);
    EXPECT_EQ(seg->tags, nullptr);
    FreeTextSegments(seg);
    // a sound opens and closes where it stands
    ASSERT_EQ(ConvertTextToSegment("\\sound=ding.wav\\\xC4\xE3", cfg, &seg), 0);
    ASSERT_NE(seg->tags, nullptr);
    ASSERT_NE(seg->tags->next, nullptr);
    EXPECT_EQ(seg->tags->type, 103);
    EXPECT_EQ(seg->tags->value, 0);
    EXPECT_EQ(seg->tags->span, 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(seg->base) + seg->tags->textOffset,
                          static_cast<size_t>(seg->tags->textLength)),
              "ding.wav");
    EXPECT_EQ(seg->tags->next->type, 103);
    EXPECT_EQ(seg->tags->next->value, 1);
    EXPECT_EQ(seg->tags->next->position, seg->tags->position + 16);
    FreeTextSegments(seg);
    ASSERT_EQ(ConvertTextToSegment("\\a=ding.wav\xC4\xE3", cfg, &seg), 0);
    EXPECT_EQ(seg->tags, nullptr);  // no closing backslash: text
    FreeTextSegments(seg);
}

TEST_F(Text, BreakElementTimes) {
    struct Case {
        const char* tag;
        int ms;
    };
    const Case cases[] = {{"<break time=\"3s\"/>", 3000},
                          {"<break time=\"500ms\"/>", 500},
                          {"<break time=\"70s\"/>", 0},
                          {"<break time=\"300\"/>", 0},
                          {"<break/>", 1000},
                          {"<break time=\"large\"/>", 2000}};
    TTSCFG cfg = e.cfg();
    for (const Case& c : cases) {
        TEXTSEGMENT* seg = nullptr;
        ASSERT_EQ(ConvertTextToSegment(c.tag, cfg, &seg), 0);
        ASSERT_NE(seg->tags, nullptr) << c.tag;
        EXPECT_EQ(seg->tags->type, 9);
        EXPECT_EQ(seg->tags->value, c.ms) << c.tag;
        FreeTextSegments(seg);
    }
}

TEST_F(Text, ElementTagsBecomeNodes) {
    struct Case {
        const char* text;
        int type, value;
    };
    const Case cases[] = {
        {"<prosody rate=\"fast\">a", 8, 700},
        {"<prosody volume=\"L3\">a", 6, 300},
        {"<emphasis>a", 102, 1},
        {"<emphasis level=\"strong\">a", 102, 0},
        {"<say-as interpret-as=\"date\" format=\"ymd\">a", 101, 21},
        {"<say-as type=\"net:email\">a", 101, 50},
        {"<say-as interpret-as=\"telephone\">a", 101, 20},
        {"<phoneme alphabet=\"py\" ph=\"zhong4\">a", 10, 1},
        {"<backaudio repeat=\"no\" volume=\"70\" src=\"x.wav\">a", 104, 70},
        // A volume no int holds is out of range, never its wrapped low bits.
        {"<backaudio repeat=\"no\" volume=\"4294967306\" src=\"x.wav\">a", 104, 50},
        {"<mark name=\"m1\"/>a", 1, 0},
        {"<sub alias=\"x\">a", 100, 0}};
    TTSCFG cfg = e.cfg();
    for (const Case& c : cases) {
        TEXTSEGMENT* seg = nullptr;
        ASSERT_EQ(ConvertTextToSegment(c.text, cfg, &seg), 0);
        ASSERT_NE(seg->tags, nullptr) << c.text;
        EXPECT_EQ(seg->tags->type, c.type) << c.text;
        EXPECT_EQ(seg->tags->value, c.value) << c.text;
        EXPECT_EQ(seg->markup, 1u);
        FreeTextSegments(seg);
    }
    for (const char* dropped :
         {"<emphasis level=\"extreme\">a", "<phoneme alphabet=\"x\" ph=\"a\">a", "<sub>a"}) {
        TEXTSEGMENT* seg = nullptr;
        ASSERT_EQ(ConvertTextToSegment(dropped, cfg, &seg), 0);
        EXPECT_EQ(seg->tags, nullptr) << dropped;
        FreeTextSegments(seg);
    }
}

TEST_F(Text, ProsodyClosingRestoresTheEnclosingValue) {
    TEXTSEGMENT* seg = nullptr;
    ASSERT_EQ(ConvertTextToSegment(
                  "<prosody rate=\"slow\">a<prosody rate=\"fast\">b</prosody>c</prosody>d", e.cfg(),
                  &seg),
              0);
    std::vector<int> values;
    for (TAGNODE* n = seg->tags; n; n = n->next) values.push_back(n->value);
    EXPECT_EQ(values, (std::vector<int>{300, 700, 300, 500}));
    FreeTextSegments(seg);
}

// Detection of marks and declarations reads no further than the text (found by fuzzing).
TEST_F(Text, ShortTextsAreReadWithinTheirEnd) {
    TTSCFG cfg = e.cfg();
    for (int codePage : {936, 65001}) {
        cfg.codePage = static_cast<uint16_t>(codePage);
        for (std::string text : {"", "<", "\xEF", "\xEF\xBB", "<?x", "\xFF"}) {
            std::vector<char> exact(text.begin(), text.end());
            exact.push_back(0);
            auto* heap = static_cast<char*>(std::malloc(exact.size()));
            std::memcpy(heap, exact.data(), exact.size());
            TEXTSEGMENT* seg = nullptr;
            EXPECT_EQ(ConvertTextToSegment(heap, cfg, &seg), 0);
            FreeTextSegments(seg);
            std::free(heap);
        }
    }
}

TEST_F(Text, UnknownElementsStayText) {
    auto s = sentences("a<x>b", 936);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].size(), 5u);
}

TEST_F(Text, ByteOrderMarkSelectsUtf16) {
    std::string text("\xFF\xFE\x60\x4F\x7D\x59\x00\x00", 8);  // 你好
    auto s = sentences(text, 936);
    ASSERT_EQ(s.size(), 1u);
    // the mark itself is read as an (unconvertible) character: no declaration follows it
    ASSERT_EQ(s[0].size(), 3u);
    EXPECT_EQ(s[0][1], 0xE3C4);
}

}  // namespace
