#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "tests/tts/EngineFixture.h"
#include "tests/tts/TtsTestSupport.h"

using namespace tts;

namespace {

class BackEnd : public ttstest::EngineTest {
  protected:
    // Analysis records of a sentence given as GBK text.
    TTSSTRUCTARRAY analyse(const std::vector<uint16_t>& chars) {
        std::vector<uint16_t> s = {kSentenceBegin};
        s.insert(s.end(), chars.begin(), chars.end());
        s.push_back(kSentenceEnd);
        s.push_back(0);
        TTSSTRUCTARRAY out;
        TAGINFO tags[1] = {};
        AnalysisText(e.engine(), 0, s.data(), tags, &out, e.cfg(), e.cfg());
        return out;
    }
};

const uint16_t kNi = 0xE3C4, kHao = 0xC3BA, kPeriod = 0xA3A1;

TEST_F(BackEnd, OneTwoSyllableWordEndsItsPhrase) {
    auto records = analyse({kNi, kHao, kPeriod});
    ASSERT_EQ(records.size(), 4u);  // 你 好 。 and the terminating record
    EXPECT_EQ(records[0].wFlag & 0x3000, 0x3000);
    EXPECT_EQ(records.back().wFlag, 0x3000);
    EXPECT_EQ(records[2].wFlag & 0x0100, 0x0100);  // the full stop has no syllable of its own
    std::vector<SYLINFO> units(records.size());
    int count = 0;
    ASSERT_EQ(SelSyllable(e.engine(), 0, records.data(), -1, units.data(), &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(units[0].wordPos, 0);
    EXPECT_EQ(units[1].wordPos, 2);
    EXPECT_EQ(units[0].phrasePos, 2);
    EXPECT_EQ(units[1].phrasePos, 2);
    EXPECT_EQ(units[0].code / 5, units[1].prevSyl);
    // both syllables found recorded units
    EXPECT_GT(units[0].dataLength, 0u);
    EXPECT_GT(units[1].dataLength, 0u);
    EXPECT_EQ(units[0].cands, nullptr);  // candidates are released after the choice
}

TEST_F(BackEnd, LastSyllableSeesTheSentenceEnd) {
    TTSSTRUCT r[3] = {};
    r[0].CH = kNi;
    r[0].iCode = 1000;
    r[0].nPWLen = 2;
    r[1].CH = kHao;
    r[1].iCode = 500;
    r[1].nPosInPW = 1;
    r[1].nPWLen = 2;
    SYLINFO units[3] = {};
    int count = 0;
    TTS2Syl(r, 2, units, &count);
    EXPECT_EQ(units[1].nextSyl, 4302);
    EXPECT_EQ(units[1].nextTone, 255);
    EXPECT_EQ(units[0].prevSyl, -1);
    EXPECT_EQ(units[0].nextSyl, 100);
}

TEST_F(BackEnd, LetterRunsGetWordPositions) {
    TTSSTRUCT r[6] = {};
    const uint16_t codes[] = {4200, 4201, 4202, 1000, 4203};
    for (int i = 0; i < 5; ++i) {
        r[i].CH = 'a';
        r[i].iCode = codes[i];
        r[i].nPWLen = 1;
    }
    SYLINFO units[6] = {};
    int count = 0;
    TTS2Syl(r, 5, units, &count);
    EXPECT_EQ(units[0].wordPos, 0);
    EXPECT_EQ(units[1].wordPos, 1);
    EXPECT_EQ(units[2].wordPos, 2);
    EXPECT_EQ(units[4].wordPos, 2);
}

TEST_F(BackEnd, LettersAreSpokenFromTheirOwnUnits) {
    auto records = analyse({'G', 'p', 's'});
    ASSERT_EQ(records.size(), 4u);
    std::vector<SYLINFO> units(records.size());
    int count = 0;
    SelSyllable(e.engine(), 0, records.data(), -1, units.data(), &count);
    ASSERT_EQ(count, 3);
    const uint16_t expected[] = {4206, 4215, 4218};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(units[i].code, expected[i]) << i;  // not lowered to some syllable
        EXPECT_GT(units[i].dataLength, 0u) << i;
    }
}

TEST_F(BackEnd, AnEmptySentenceIsRefused) {
    TTSSTRUCT r[1] = {};
    SYLINFO units[1] = {};
    int count = 5;
    EXPECT_EQ(SelSyllable(e.engine(), 0, r, -1, units, &count), 7);
    EXPECT_EQ(count, 0);
}

// Long sentences are not limited to 100 analysis records.
TEST_F(BackEnd, SentencesBeyondAHundredRecordsAreKeptWhole) {
    std::vector<uint16_t> chars;
    for (int i = 0; i < 150; ++i) chars.push_back(i % 2 ? kNi : kHao);
    auto records = analyse(chars);
    EXPECT_EQ(records.size(), 151u);
    std::vector<SYLINFO> units(records.size());
    int count = 0;
    EXPECT_EQ(SelSyllable(e.engine(), 0, records.data(), -1, units.data(), &count), 0);
    EXPECT_EQ(count, 150);
}

// A code without units borrows a lower one; the search stops at code 0.
TEST_F(BackEnd, UnitSearchStopsAtTheFirstCode) {
    std::vector<uint8_t> bytes(4 + 4 * 11, 0);
    bytes[0] = 10;  // ten codes, none with units
    std::string path =
        (std::filesystem::temp_directory_path() / ("tts-empty-units-" + std::to_string(::getpid())))
            .string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    static SPEECHLIB lib;
    lib.units = UNITLIB{f, static_cast<uint32_t>(bytes.size()), 0};
    lib.unitCount = 10;
    lib.unitIndexOffset = 4;
    lib.unitDataOffset = 4 + 44;
    SYLINFO rec{};
    rec.code = 7;
    rec.chosen = -1;
    EXPECT_EQ(GetSylInfo(e.engine(), &lib, &rec, nullptr, 2), 0);
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(rec.candCount, 0);
    rec.code = 12;
    EXPECT_EQ(GetSylInfo(e.engine(), &lib, &rec, nullptr, 2), 1);  // beyond the database
    std::fclose(f);
    std::remove(path.c_str());
}

// A unit that falls is not mistaken for one that rises steeply.
TEST_F(BackEnd, PitchMovementIsComparedSigned) {
    SYLINFO list[2] = {};
    list[0].code = 1000;  // tone 1: its closing pitch is its low target
    list[0].lowPitch = 0;
    list[1].code = 1995;
    list[1].posInWord = 1;
    list[1].wordLen = 2;
    list[1].phraseLen = 1;
    UNITINFO falling{};
    falling.raw[9] = 40;   // high pitch
    falling.raw[10] = 20;  // start pitch below it
    EXPECT_EQ(CalDeltaPitchCost(list, 2, 1, falling), 0);
    UNITINFO rising = falling;
    rising.raw[10] = 60;  // starts 80 Hz above its reference while the context falls
    EXPECT_EQ(CalDeltaPitchCost(list, 2, 1, rising), 100);
}

using ttstest::Player;

TEST_F(BackEnd, AMarkEndsOnePullAndIsPassedByTheNext) {
    e.cfg().waveFormat = 0;
    SYLINFO units[3] = {};
    units[0].code = 50001;
    units[1].code = 0xFFFF;
    units[1].pause = 10;
    units[1].speed = 500;
    units[2].code = 50001;
    Player player(e, units, 3);
    ASSERT_TRUE(player.run(20));
    EXPECT_EQ(player.out.size(), 80u);
}

// A unit longer than the work buffer is read whole into a buffer sized for it.
TEST_F(BackEnd, AUnitLongerThanTheWorkBufferPlaysWhole) {
    e.cfg().waveFormat = 0;
    SYLINFO unit{};
    unit.code = 1995;
    unit.dataOffset = 0;
    unit.dataLength = 6000;
    unit.pitch = unit.speed = unit.volume = 500;
    unit.wordPos = 0;
    Player player(e, &unit, 1);
    ASSERT_TRUE(player.run());
    EXPECT_EQ(player.out.size(), 6000u / 10 * 80 * 2);
}

TEST_F(BackEnd, PhraseFinalSyllableIsFollowedByItsPause) {
    e.cfg().waveFormat = 0;
    auto records = analyse({kNi, kHao, kPeriod});
    std::vector<SYLINFO> units(records.size());
    int count = 0;
    SelSyllable(e.engine(), 0, records.data(), -1, units.data(), &count);
    size_t spoken = static_cast<size_t>(units[0].shapeMs + units[1].shapeMs) * 8;
    ASSERT_GT(spoken, 0u);
    Player player(e, units.data(), count);
    ASSERT_TRUE(player.run());
    // the two syllables keep their spoken lengths: the join's cross-fade lies inside the first
    EXPECT_EQ(player.out.size(), 2 * spoken + 3200 + 1600);
}

}  // namespace
