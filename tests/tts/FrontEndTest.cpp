#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/tts/EngineFixture.h"
#include "tests/tts/TtsTestSupport.h"
#include "tts/text/Syllables.h"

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
    void TearDown() override {
        for (TEXTSEGMENT* seg : segments_) FreeTextSegments(seg);
    }
    // The analysis records (terminators left out) of every sentence of a marked-up text, by the
    // fixture's engine or another; the texts they point to live as long as the test.
    std::vector<TTSSTRUCT> recordsOf(const std::string& utf8) { return recordsOf(utf8, e); }
    std::vector<TTSSTRUCT> recordsOf(const std::string& utf8, const ttstest::Engine& by) {
        TTSCFG cfg = by.cfg();
        cfg.codePage = 65001;
        cfg.tagMode = 0;
        TEXTSEGMENT* seg = nullptr;
        EXPECT_EQ(ConvertTextToSegment(utf8.c_str(), cfg, &seg), 0);
        std::vector<TTSSTRUCT> records;
        int32_t pos = 0;
        TAGNODE* cursor = seg ? seg->tags : nullptr;
        uint16_t s[kSentenceUnits + 2];
        TAGINFO tags[kSentenceUnits];
        int n = 0;
        while (seg && GetSentence(by.engine(), seg, &pos, &cursor, s, tags, &n)) {
            TTSSTRUCTARRAY out;
            AnalysisText(by.engine(), 0, s, tags, &out, seg->def, seg->run);
            for (const TTSSTRUCT& r : out)
                if (r.CH) records.push_back(r);
        }
        segments_.push_back(seg);
        return records;
    }
    std::string dump(const std::string& utf8) {
        EXPECT_EQ(jTTSSetParam(e.handle, PARAM_CODEPAGE, 65001), 0);
        return jtDumpAnalysis(e.handle, utf8);
    }
    std::vector<TEXTSEGMENT*> segments_;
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

// Small, vertical and compatibility forms of the marks are read as the ordinary marks.
TEST_F(FrontEnd, VariantMarksAreReadAsTheirOrdinaryForms) {
    const struct {
        const char *variant, *ordinary;
    } rows[] = {
        {"10∶05", "10：05"},
        {"前方︵右转︶", "前方（右转）"},
        {"前方﹐右转", "前方，右转"},
        {"前方﹒", "前方。"},
        {"≦5公里", "≤5公里"},
        {"︽前方︾", "《前方》"},
        // a ＇ closes a ｀ quotation; without one it stays an apostrophe
        {"｀右转＇", "‘右转’"},
        {"右转＇", "右转'"},
    };
    for (const auto& r : rows) EXPECT_EQ(dump(r.variant), dump(r.ordinary)) << r.variant;
    EXPECT_EQ(ttstest::syllablesOf(dump("10∶05")),
              (std::vector<std::string>{"shi2", "dian3", "ling2", "wu3", "fen1"}));
}

TEST_F(FrontEnd, WordMarkersMakeAShortRunOfCharactersOneBlock) {
    auto blocksOf = [&](const std::string& text) {
        std::vector<uint16_t> blocks;
        for (const TTSSTRUCT& r : recordsOf(text)) blocks.push_back(r.nIndex);
        return blocks;
    };
    // three one-character words become one block; five stay five
    EXPECT_EQ(blocksOf("猫桌云"), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(blocksOf("<word>猫桌云</word>"), (std::vector<uint16_t>{0, 0, 0}));
    EXPECT_EQ(blocksOf("<word>猫桌云伞鞋</word>"), (std::vector<uint16_t>{0, 1, 2, 3, 4}));
    // a marker without its partner is dropped and the words keep their blocks
    EXPECT_EQ(blocksOf("<word>猫桌云"), (std::vector<uint16_t>{0, 1, 2}));
}

TEST_F(FrontEnd, PinyinMarkupGivesTheReading) {
    const struct {
        const char* text;
        std::vector<std::string> read;
    } rows[] = {
        {"<phoneme alphabet=\"py\" ph=\"chong2\">重</phoneme>要", {"chong2", "yao4"}},
        {"重\\read=chong2\\要", {"chong2", "yao4"}},
        {"<say-as interpret-as=\"phoneme\" format=\"py\">chong2yao4</say-as>", {"chong2", "yao4"}},
        // the syllables decide: characters beyond them are dropped, missing ones stand in
        {"<phoneme alphabet=\"py\" ph=\"chong2\">重要</phoneme>", {"chong2"}},
        {"<phoneme alphabet=\"py\" ph=\"chong2 yao4\">重</phoneme>", {"chong2", "yao4"}},
        {"<say-as interpret-as=\"phoneme\" format=\"py\">xx2hao3</say-as>", {"hao3"}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ttstest::syllablesOf(dump(r.text)), r.read) << r.text;
        // the markup's readings are marked as given
        for (const TTSSTRUCT& rec : recordsOf(r.text))
            EXPECT_TRUE(rec.iCode != WhichPinYin("chong2") || (rec.wFlag & 0x0010)) << r.text;
    }
}

TEST_F(FrontEnd, AudioMarkupBecomesEvents) {
    struct Event {
        uint16_t code;
        std::string file;
        int16_t volume;
        bool operator==(const Event&) const = default;
    };
    auto eventsOf = [&](const std::string& text) {
        std::vector<Event> events;
        for (const TTSSTRUCT& r : recordsOf(text)) {
            if (r.iCode < 50002 || r.iCode > 50005) continue;
            EXPECT_TRUE(r.wFlag & 0x1000);
            const char* file = static_cast<const char*>(r.pszPhrase);
            events.push_back(
                {r.iCode, file ? file : "", r.iCode == 50004 ? r.nVolume : int16_t(0)});
        }
        return events;
    };
    EXPECT_EQ(eventsOf("<audio src=\"ding.wav\">前方</audio>右转"),
              (std::vector<Event>{{50002, "ding.wav", 0}, {50003, "", 0}}));
    EXPECT_EQ(eventsOf("\\audio=ding.wav\\前方右转"),
              (std::vector<Event>{{50002, "ding.wav", 0}, {50003, "", 0}}));
    EXPECT_EQ(eventsOf("<backaudio repeat=\"no\" volume=\"30\" src=\"bg.wav\">前方</backaudio>"),
              (std::vector<Event>{{50004, "bg.wav", 30}, {50005, "", 0}}));
    EXPECT_EQ(eventsOf("<backaudio src=\"bg.wav\">前方</backaudio>"),
              (std::vector<Event>{{50004, "bg.wav", 1050}, {50005, "", 0}}));
    // Emphasis is no event of its own: the text inside is read as before, and its level rides
    // on the run flag of the English phones inside it (10 outside any emphasis).
    const ttstest::Engine english(ZUVO_TTS_ENGLISH_FIXTURE);
    ASSERT_EQ(english.init, 0);
    const std::vector<TTSSTRUCT> plain = recordsOf("前方sky右转sky", english);
    const std::vector<TTSSTRUCT> strong =
        recordsOf("<emphasis level=\"strong\">前方sky</emphasis>右转sky", english);
    auto reading = [](const TTSSTRUCT& r) {
        const char* text = r.CH == 256 ? static_cast<const char*>(r.pszPhrase) : nullptr;
        return std::make_tuple(r.CH, r.iCode, r.wFlag, r.nScore, r.nPosInPW, r.nPWLen, r.nPWIndex,
                               r.nPWCount, r.nPPIndex, r.nPPCount, r.nPitch, r.nSpeed, r.nVolume,
                               r.nPause, r.nCiXin, r.nStress, std::string(text ? text : ""));
    };
    ASSERT_EQ(strong.size(), plain.size());
    const uint16_t you = codes("右")[0];
    bool inside = true;
    size_t phonesInside = 0, phonesAfter = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(reading(strong[i]), reading(plain[i])) << "record " << i;
        if (plain[i].CH == you) inside = false;
        if (plain[i].CH != 256) {
            EXPECT_EQ(strong[i].nRunFlag, plain[i].nRunFlag) << "record " << i;
            continue;
        }
        ++(inside ? phonesInside : phonesAfter);
        EXPECT_EQ(plain[i].nRunFlag, 10) << "record " << i;
        EXPECT_EQ(strong[i].nRunFlag, inside ? 0 : 10) << "record " << i;
    }
    EXPECT_GT(phonesInside, 0u);
    EXPECT_GT(phonesAfter, 0u);
}

TEST_F(FrontEnd, ASpelledSpanMarksItsSentenceAndReadsDiAsANoun) {
    // The sentence's first record tells that a letters or words span lies somewhere in it.
    const struct {
        const char* text;
        bool spelled;
    } cases[] = {
        {"前方<say-as interpret-as=\"letters\">ABC</say-as>出口", true},
        {"前方<say-as interpret-as=\"spell-out\">ABC</say-as>出口", true},
        {"前方<say-as interpret-as=\"words\">慢慢地</say-as>走", true},
        {"前方<say-as type=\"acronym\">ABC</say-as>出口", true},
        {"前方ABC出口", false},
        {"前方<say-as interpret-as=\"number\" format=\"cardinal\">12</say-as>出口", false},
    };
    for (const auto& c : cases) {
        const std::vector<TTSSTRUCT> records = recordsOf(c.text);
        ASSERT_FALSE(records.empty()) << c.text;
        EXPECT_EQ(records.front().CH, codes("前")[0]) << c.text;
        EXPECT_EQ(records.front().wFlag & 0x0400, c.spelled ? 0x0400 : 0) << c.text;
        for (size_t i = 1; i < records.size(); ++i)
            EXPECT_EQ(records[i].wFlag & 0x0400, 0) << c.text << " record " << i;
    }
    // 地 after an adverb is the particle; in a words span it is the noun
    const uint16_t di = codes("地")[0], noun = 'n';
    auto diOf = [&](const std::vector<TTSSTRUCT>& records) {
        for (const TTSSTRUCT& r : records)
            if (r.CH == di) return r.nCiXin;
        ADD_FAILURE() << "no 地";
        return uint16_t(0);
    };
    EXPECT_NE(diOf(recordsOf("前方慢慢地走")), noun);
    EXPECT_EQ(diOf(recordsOf("前方<say-as interpret-as=\"words\">慢慢地</say-as>走")), noun);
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
