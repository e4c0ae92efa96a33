// The English side against the fixture English package: text expansion, phones, and the
// grouping of phones into recorded units.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tts/TtsTestSupport.h"
#include "tts/english/EnglishFrontEnd.h"
#include "tts/jTTS.h"

using namespace tts;

namespace {

namespace fs = std::filesystem;

class English : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ttstest::havePackage())
            << "speech package not built: " << ttstest::packagePath();
        ASSERT_TRUE(fs::exists(ZUVO_TTS_ENGLISH_FIXTURE))
            << "fixture not built: " << ZUVO_TTS_ENGLISH_FIXTURE;
        ASSERT_EQ(
            jTTSInit(ttstest::packagePath(), ZUVO_TTS_ENGLISH_FIXTURE, nullptr, &h, block.data()),
            0);
        e = reinterpret_cast<JTTSGLOBALDATA*>(block.data())->engine;
        ASSERT_NE(e->english, nullptr);
        ASSERT_NE(e->speech->enSynth, nullptr);
        ASSERT_EQ(jTTSSetParam(h, PARAM_CODEPAGE, 65001), 0);
    }
    void TearDown() override {
        if (!h) return;
        jTTSSessionStop(h);
        jTTSEnd(h);
    }
    ENGFE* fe() const { return static_cast<ENGFE*>(e->english); }
    std::vector<uint8_t> block = std::vector<uint8_t>(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    TTSENGINE* e = nullptr;
};

TEST_F(English, TokensExpandIntoWords) {
    struct Case {
        const char* text;
        const char* words;
    } cases[] = {
        {"21st", "twenty first"},
        {"40th", "fortieth"},
        // twelve and five make twelfth and fifth
        {"12th", "twelfth"},
        {"5th", "fifth"},
        {"5kg", "five kilo grams"},
        {"1lb", "one pound"},
        {"2lb", "two pounds"},
        {"5 kg", "five kilo grams"},
        // a small m before a unit is milli, a capital M mega
        {"5mm", "five milli meters"},
        {"5Mm", "five mega meters"},
        {"10:30", "ten thirty"},
        {"10:00", "ten o'clock"},
        {"1:05:09", "one hour five minutes and nine seconds"},
        {"in 1998", "in nineteen ninety eight"},
        {"in 1900", "in nineteen hundred"},
        {"in 1905", "in nineteen o five"},
        {"1998", "one thousand nine hundred ninety eight"},
        {"1234567", "one two three four five six seven"},
        {"1,234,567", "one million two hundred thirty four thousand five hundred sixty seven"},
        {"XIV", "fourteen"},
        {"I", "i"},
        {"bcd", "b c d"},
        {"sky", "sky"},
        {"2020-12-25", "twenty twenty december twenty fifth"},
        // A part no int holds is no month nor day, never its wrapped low bits (1 and 5).
        {"2020-4294967297-5",
         "two thousand twenty - four two nine four nine six seven two nine seven - five"},
    };
    for (const Case& c : cases) EXPECT_EQ(EngFE_ExpandText(fe(), c.text), c.words) << c.text;
}

TEST_F(English, StreetGroupsIntoThreeRecordedUnits) {
    std::vector<uint16_t> text = {'s', 't', 'r', 'e', 'e', 't'};
    std::vector<ENGPHONE> phones;
    ASSERT_EQ(EngFE_GetPhoneList(fe(), text.data(), static_cast<int>(text.size()), &phones), 0);
    std::vector<std::string> names;
    for (const ENGPHONE& p : phones)
        if (p.phone >= 0) names.push_back(kEngOutputPhones[p.phone]);
    EXPECT_EQ(names, (std::vector<std::string>{"SIL", "S", "T", "R", "IY", "T", "SIL"}));
    // the phone records as the back end receives them
    std::vector<SYLINFO> units(7);
    for (size_t i = 0; i < 7; ++i) {
        units[i].code = static_cast<uint16_t>(4400 + phones[i].phone);
        units[i].stress = phones[i].stress;
        units[i].posInWord = static_cast<uint8_t>(i == 0 || i == 6 ? 0 : i - 1);
        units[i].wordLen = static_cast<uint8_t>(i == 0 || i == 6 ? 1 : 5);
    }
    auto* synth = static_cast<ENGEMB*>(e->speech->enSynth);
    ASSERT_EQ(EngEmb_Synth(synth, units.data(), 7), 0);
    EXPECT_EQ(EngEmb_LastUnits(synth), (std::vector<int>{0, 26, 254, 28, 0}));
    EXPECT_EQ(units[0].pause, 30);  // the leading silence
    EXPECT_EQ(units[1].dataLength, 40u);
    EXPECT_EQ(units[2].dataLength, 40u);  // T R IY from one recording
    EXPECT_EQ(units[3].dataLength, 0u);
    EXPECT_EQ(units[4].dataLength, 0u);
    EXPECT_EQ(units[5].dataLength, 40u);
}

TEST_F(English, UnitLookupPrefersThePositionAndStress) {
    auto* synth = static_cast<ENGEMB*>(e->speech->enSynth);
    int d = -1;
    EXPECT_NE(EngEmb_GetCurrentSample(synth, 26, 0, 0, &d), 0u);
    EXPECT_EQ(d, 0);
    EXPECT_NE(EngEmb_GetCurrentSample(synth, 26, 0, 3, &d), 0u);
    EXPECT_EQ(d, 1);
    // recorded only word-initially, wanted word-finally: two classes away
    EXPECT_NE(EngEmb_GetCurrentSample(synth, 26, 2, 0, &d), 0u);
    EXPECT_EQ(d, 4);
    EXPECT_EQ(EngEmb_GetCurrentSample(synth, 27, 0, 0, &d), 0u);
    EXPECT_EQ(d, 6);
    EXPECT_EQ(EngEmb_PhoneID2SylID({29}), 26);
    EXPECT_EQ(EngEmb_PhoneID2SylID({46, 18}), 254);
}

TEST_F(English, CapitalsAreSpelledAndWordsGoToTheEnglishSide) {
    std::string dump = jtDumpAnalysis(h, "我用IBM看sky");
    // IBM stays letters for the Chinese voice; sky becomes English phones (S K AY)
    EXPECT_NE(dump.find("I<4208>B<4201>M<4212>"), std::string::npos) << dump;
    EXPECT_NE(dump.find("~<4429>~<4420>~<4406>"), std::string::npos) << dump;
    ttstest::Spoken spoken = ttstest::speak(h, "我用IBM看sky");
    EXPECT_EQ(spoken.last, 0);
    EXPECT_GT(spoken.bytes.size(), 1000u);
}

TEST_F(English, FixedExpressionsAreMergedBeforeTheRunDecision) {
    std::string dump = jtDumpAnalysis(h, "E-Mail");
    EXPECT_EQ(dump.find("-"), std::string::npos) << dump;
}

// A run's records: its leading silence opens the word with the third join mark, its second
// phone carries the run's words for the back end, and every phone the emphasis around it.
TEST_F(English, PhoneRecordsCarryTheRunTextAndTheEmphasis) {
    auto phonesOf = [&](const std::string& text) {
        TTSCFG cfg = e->handle.cfg;
        cfg.tagMode = 0;
        TEXTSEGMENT* seg = nullptr;
        EXPECT_EQ(ConvertTextToSegment(text.c_str(), cfg, &seg), 0);
        std::vector<TTSSTRUCT> phones;
        int32_t pos = 0;
        TAGNODE* cursor = seg ? seg->tags : nullptr;
        uint16_t s[kSentenceUnits + 2];
        TAGINFO tags[kSentenceUnits];
        int n = 0;
        while (seg && GetSentence(e, seg, &pos, &cursor, s, tags, &n)) {
            TTSSTRUCTARRAY out;
            AnalysisText(e, 0, s, tags, &out, seg->def, seg->run);
            for (const TTSSTRUCT& r : out)
                if (r.CH == 256) phones.push_back(r);
        }
        FreeTextSegments(seg);
        return phones;
    };
    std::vector<TTSSTRUCT> plain = phonesOf("我看sky");
    ASSERT_GE(plain.size(), 3u);
    EXPECT_EQ(plain[0].iCode, 4400);
    EXPECT_EQ(plain[0].wFlag & 0x1004, 0x1004);
    ASSERT_NE(plain[1].pszPhrase, nullptr);
    EXPECT_STREQ(static_cast<const char*>(plain[1].pszPhrase), "sky");
    for (const TTSSTRUCT& r : plain) EXPECT_EQ(r.nRunFlag, 10);
    std::vector<TTSSTRUCT> strong = phonesOf("我看<emphasis level=\"strong\">sky</emphasis>");
    ASSERT_EQ(strong.size(), plain.size());
    for (const TTSSTRUCT& r : strong) EXPECT_EQ(r.nRunFlag, 0);
}

// A sentence whose English side fails to synthesise plays nothing: the unit list it reports
// is empty, not the records the failed run left half done.
TEST_F(English, FailedEnglishSynthesisReportsNoUnits) {
    std::vector<uint16_t> s = {kSentenceBegin};
    const std::string text = "我看sky";
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    int32_t pos = 0, end = static_cast<int32_t>(text.size());
    while (pos < end) s.push_back(GetNextChar(e, 65001, p, &pos, end));
    s.push_back(kSentenceEnd);
    s.push_back(0);
    TTSSTRUCTARRAY records;
    TAGINFO tags[1] = {};
    ASSERT_EQ(AnalysisText(e, 0, s.data(), tags, &records, e->handle.cfg, e->handle.cfg), 0);
    std::vector<SYLINFO> units(records.size() + 8);
    int count = -1;
    ASSERT_EQ(SelSyllable(e, 0, records.data(), -1, units.data(), &count), 0);
    ASSERT_GT(count, 2);
    // a synthesiser whose state is not one: its first check fails
    std::vector<uint64_t> broken(1 << 13, 0);
    void* own = e->speech->enSynth;
    e->speech->enSynth = broken.data();
    count = -1;
    int rc = SelSyllable(e, 0, records.data(), -1, units.data(), &count);
    e->speech->enSynth = own;
    EXPECT_EQ(rc, 9);
    EXPECT_EQ(count, 0);
}

// With an English package the engine starts only with its English front end; a voice that does
// not load is an error only when no English package is open, and the engine then stays usable.
TEST(EnglishInit, FrontEndFailureIsAnErrorAndAVoiceFailureOnlyWithoutEnglish) {
    ASSERT_TRUE(ttstest::havePackage()) << ttstest::packagePath();
    ASSERT_TRUE(fs::exists(ZUVO_TTS_ENGLISH_FIXTURE)) << ZUVO_TTS_ENGLISH_FIXTURE;
    std::vector<uint8_t> block(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    SetAllocationFailure(AllocSite::EnglishFrontEnd);
    int withoutFrontEnd =
        jTTSInit(ttstest::packagePath(), ZUVO_TTS_ENGLISH_FIXTURE, nullptr, &h, block.data());
    SetAllocationFailure(AllocSite::None);
    EXPECT_EQ(withoutFrontEnd, ERR_OPENLIB);
    EXPECT_EQ(h, nullptr);

    // the unit library's version word no longer matches: the Chinese voice does not load
    std::ifstream in(ttstest::packagePath(), std::ios::binary);
    std::vector<uint8_t> pkg((std::istreambuf_iterator<char>(in)), {});
    uint32_t units = tts::pkg::rd32(&pkg[8 + 8 * tts::pkg::kSlotUnits]);
    pkg[units + 12] ^= 0xFF;
    fs::path bad = fs::temp_directory_path() / ("tts-novoice-" + std::to_string(::getpid()));
    std::ofstream(bad, std::ios::binary)
        .write(reinterpret_cast<const char*>(pkg.data()), static_cast<long>(pkg.size()));
    EXPECT_EQ(jTTSInit(bad.c_str(), nullptr, nullptr, &h, block.data()), ERR_OPENLIB);
    ASSERT_EQ(jTTSInit(bad.c_str(), ZUVO_TTS_ENGLISH_FIXTURE, nullptr, &h, block.data()), 0);
    jTTSSetParam(h, PARAM_CODEPAGE, 65001);
    EXPECT_EQ(ttstest::speak(h, "我用IBM看sky").last, 0);
    EXPECT_EQ(jTTSSessionStop(h), 0);
    EXPECT_EQ(jTTSEnd(h), 0);
    fs::remove(bad);
}

}  // namespace
