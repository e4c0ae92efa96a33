// Breath groups and tone changes on hand-made analysis records.
#include <gtest/gtest.h>

#include <vector>

#include "tts/frontend/Rules.h"
#include "tts/text/Words.h"

using namespace tts;

namespace {

// n syllables of 天 (tone 1), each its own word from its own block unless `words` is false.
TTSSTRUCTARRAY syllables(int n, bool words = true) {
    TTSSTRUCTARRAY r;
    for (int i = 0; i < n; ++i) {
        TTSSTRUCT s{};
        s.CH = GbkChar("天");
        s.iCode = 5 * 300;
        s.wFlag = (words || i == 0) ? 0x1000 : 0;
        s.nCiXin = 'x';
        s.nIndex = static_cast<uint16_t>(words ? i : 0);
        r.push_back(s);
    }
    r[0].wFlag |= 0x3000;
    TTSSTRUCT end{};
    end.wFlag = 0x3000;
    r.push_back(end);
    return r;
}

std::vector<size_t> phraseStarts(const TTSSTRUCTARRAY& r) {
    std::vector<size_t> out;
    for (size_t i = 1; i + 1 < r.size(); ++i)
        if (r[i].wFlag & 0x2000) out.push_back(i);
    return out;
}

TEST(BreathGroups, ShortRunsAreNotCut) {
    auto r = syllables(9);
    SepBreathGroup(r);
    EXPECT_TRUE(phraseStarts(r).empty());
}

TEST(BreathGroups, EvenScoresBreakAfterSevenSyllables) {
    auto r = syllables(15);
    SepBreathGroup(r);
    ASSERT_FALSE(phraseStarts(r).empty());
    EXPECT_EQ(phraseStarts(r)[0], 7u);
}

TEST(BreathGroups, AStopMarkWinsInsideTheWindow) {
    auto r = syllables(15);
    r[5].wFlag |= 0x8000;
    SepBreathGroup(r);
    ASSERT_FALSE(phraseStarts(r).empty());
    EXPECT_EQ(phraseStarts(r)[0], 5u);
}

TEST(BreathGroups, WithoutWordBoundariesTheBreakComesAfterFour) {
    auto r = syllables(15, false);
    SepBreathGroup(r);
    ASSERT_FALSE(phraseStarts(r).empty());
    EXPECT_EQ(phraseStarts(r)[0], 4u);
}

TEST(BreathGroups, AShortQuotedRunIsReadWithoutPauses) {
    auto r = syllables(3);
    TTSSTRUCT open{}, close{};
    open.CH = GbkChar("“");
    open.wFlag = 0x0100;
    open.nPause = 100;
    close.CH = GbkChar("”");
    close.wFlag = 0x0100;
    close.nPause = 100;
    r.insert(r.begin(), open);
    r.insert(r.begin() + 4, close);
    SepBreathGroup(r);
    EXPECT_TRUE(r[0].wFlag & 0x0200);
    EXPECT_TRUE(r[4].wFlag & 0x0200);
    EXPECT_EQ(r[0].nPause, 0);
    for (const auto& x : r) EXPECT_FALSE(x.wFlag & 0x8000);
}

TEST(ToneChanges, ThirdToneSandhiStaysInsideItsPhrase) {
    auto r = syllables(2);
    const int ni3 = 5 * 0 + 2;  // any syllable, tone 3
    r[0].iCode = static_cast<uint16_t>(ni3 + 5 * 200);
    r[1].iCode = static_cast<uint16_t>(ni3 + 5 * 100);
    r[0].nPPIndex = 0;
    r[1].nPPIndex = 1;
    Check33(r.data(), 2);
    EXPECT_EQ(r[0].iCode % 5, 2);
    r[1].nPPIndex = 0;
    Check33(r.data(), 2);
    EXPECT_EQ(r[0].iCode % 5, 1);
    EXPECT_EQ(r[1].iCode % 5, 2);
}

}  // namespace
