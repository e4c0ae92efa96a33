#include <gtest/gtest.h>

#include "tests/tts/EngineFixture.h"
#include "tests/tts/TtsTestSupport.h"

using namespace tts;

namespace {

class FrontEnd : public ttstest::EngineTest {
  protected:
    // The characters of the analysis records of a UTF-8 sentence.
    std::vector<uint16_t> analysed(const std::string& utf8) {
        std::vector<uint16_t> s = {kSentenceBegin};
        const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
        int32_t pos = 0, end = static_cast<int32_t>(utf8.size());
        while (pos < end) s.push_back(GetNextChar(e.engine(), 65001, p, &pos, end));
        s.push_back(kSentenceEnd);
        s.push_back(0);
        TTSSTRUCTARRAY out;
        TAGINFO tags[1] = {};
        AnalysisText(e.engine(), 0, s.data(), tags, &out, e.cfg(), e.cfg());
        std::vector<uint16_t> chars;
        for (const auto& r : out)
            if (r.CH) chars.push_back(r.CH);
        return chars;
    }
    std::vector<uint16_t> codes(const std::string& utf8) {
        std::vector<uint16_t> v;
        const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
        int32_t pos = 0, end = static_cast<int32_t>(utf8.size());
        while (pos < end) v.push_back(GetNextChar(e.engine(), 65001, p, &pos, end));
        return v;
    }
};

TEST_F(FrontEnd, FaxIsOneWordAcrossItsSpace) {
    EXPECT_EQ(analysed("传 真"), codes("传真"));
}

TEST_F(FrontEnd, RunsOfSymbolsAreNotReadOneByOne) {
    // the space left between two Chinese words is then dropped as a pause of no use
    EXPECT_EQ(analysed("你....好"), codes("你好"));
    EXPECT_EQ(analysed("你.... 好"), codes("你好"));
    EXPECT_EQ(analysed("ab....cd"), codes("ab cd"));
    EXPECT_EQ(analysed("你——好"), codes("你—好"));
}

TEST_F(FrontEnd, LatinPhrasesAreReadAsChineseWords) {
    EXPECT_EQ(analysed("100RMB"), codes("一百人民币"));
    EXPECT_EQ(analysed("WII"), codes("WII"));
    EXPECT_EQ(analysed("google"), codes("谷歌"));
}

TEST_F(FrontEnd, EverySyllableHasAReadingFromTheDictionary) {
    std::vector<uint16_t> s = {kSentenceBegin};
    for (uint16_t c : codes("前方三百米右转")) s.push_back(c);
    s.push_back(kSentenceEnd);
    s.push_back(0);
    TTSSTRUCTARRAY out;
    TAGINFO tags[1] = {};
    AnalysisText(e.engine(), 0, s.data(), tags, &out, e.cfg(), e.cfg());
    ASSERT_EQ(out.size(), 8u);
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        EXPECT_LT(out[i].iCode, 2100) << i;
        EXPECT_TRUE(out[i].wFlag & 0x0008) << i;  // from the dictionary
    }
    EXPECT_EQ(out[0].iCode % 5, 1);  // qian2
    EXPECT_EQ(out[5].iCode % 5, 3);  // you4
}

// Spaces around operators do not end an expression; a space between two numbers (or letters)
// does, and what stands beyond it is read on its own.
TEST_F(FrontEnd, ArithmeticIsReadAcrossSpacesAroundItsOperators) {
    const struct {
        const char *text, *read;
    } rows[] = {
        {"3+4=7", "三加上四等于七"},
        {"3 + 4 = 7", "三加上四等于七"},
        {"3  +  4", "三加上四"},
        {"9 - 3 = 6", "九减去三等于六"},
        {"8 / 3 / 4", "八除以三除以四"},
        {"x = 3 4", "x等于三四"},
        {"3 + 4 = 7 人", "三加上四等于七人"},
        {"3 +", "三加"},
    };
    for (const auto& r : rows) {
        std::vector<uint16_t> got = analysed(r.text);
        std::erase(got, uint16_t(' '));
        EXPECT_EQ(got, codes(r.read)) << r.text;
    }
}

TEST(LongWords, AreCutIntoPiecesOfTwoOrThree) {
    const uint16_t withEr[] = {0xB0B0, 0xB0B1, 0xFBB6, 0xB0B2, 0xB0B3};  // third character 尔
    const uint16_t plain[] = {0xB0B0, 0xB0B1, 0xB0B4, 0xB0B2, 0xB0B3};
    EXPECT_EQ(SplitCiForTrans(withEr, 5), (std::vector<int>{3, 2}));
    EXPECT_EQ(SplitCiForTrans(plain, 5), (std::vector<int>{2, 3}));
    EXPECT_EQ(SplitCiForUnknow(5), (std::vector<int>{2, 3}));
    EXPECT_EQ(SplitCiForUnknow(8), (std::vector<int>{2, 2, 2, 2}));
}

}  // namespace
