#include <gtest/gtest.h>

#include <cstring>

#include "tests/tts/TtsTestSupport.h"

using namespace tts;

namespace {

TEST(Planning, SpellingsSplitIntoInitialAndFinal) {
    struct Case {
        const char *spelling, *initial, *final;
    };
    const Case cases[] = {{"jiong1", "j", "iong"}, {"xiong2", "x", "iong"},   {"yong3", "", "iong"},
                          {"weng1", "", "ueng"},   {"you3", "", "iu"},        {"yo1", "", "iu"},
                          {"yuan2", "", "van"},    {"yun2", "", "vn"},        {"yue4", "", "ve"},
                          {"yu2", "", "v"},        {"wu3", "", "u"},          {"yi1", "", "i"},
                          {"ying2", "", "ing"},    {"zhuang1", "zh", "uang"}, {"que4", "q", "ve"},
                          {"ju1", "j", "v"},       {"gui4", "g", "ui"},       {"ng2", "n", "g"}};
    for (const Case& c : cases) {
        char ini[8], fin[16];
        GetShengYun(c.spelling, ini, fin);
        EXPECT_STREQ(ini, c.initial) << c.spelling;
        EXPECT_STREQ(fin, c.final) << c.spelling;
    }
    EXPECT_EQ(WhichShengmu("zh"), 0);
    EXPECT_EQ(WhichShengmu("r"), 20);
    EXPECT_EQ(WhichShengmu(""), -1);
    EXPECT_EQ(WhichYunmu("van"), 0);
    EXPECT_EQ(WhichYunmu("v"), 35);
    EXPECT_EQ(WhichYunmu("g"), 0);
}

TEST(Planning, PitchModelClampsItsTargets) {
    SYLINFO r{};
    r.finalDur = 200;
    const int32_t flat[6] = {0, 0, 30523455, 0, 0, 0};  // a level tone near 305 Hz
    CalPitch(&r, flat, 50);
    EXPECT_EQ(r.lowPitch, 305);
    EXPECT_EQ(r.highPitch, 305);
    const int32_t extreme[6] = {0, 0, 900000000, 0, 0, 900000000};
    CalPitch(&r, extreme, 50);
    EXPECT_EQ(r.lowPitch, 400);
    EXPECT_EQ(r.highPitch, 900);
    const int32_t negative[6] = {0, 0, -900000000, 0, 0, -900000000};
    CalPitch(&r, negative, 50);
    EXPECT_EQ(r.lowPitch, 0);
    EXPECT_EQ(r.highPitch, 0);
}

TEST(Planning, PhrasesSeeNoContextAcrossTheirEdges) {
    SYLINFO u[4] = {};
    const uint16_t codes[] = {1000, 500, 700, 900};
    for (int i = 0; i < 4; ++i) {
        u[i].code = codes[i];
        u[i].prevSyl = 1;
        u[i].prevTone = 1;
        u[i].nextSyl = 1;
        u[i].nextTone = 1;
        u[i].wordPos = i % 2 ? 2 : 0;
    }
    u[1].phrasePos = 2;  // the first phrase ends with the second syllable
    u[3].phrasePos = 2;
    NewPlanPitch(nullptr, u, 4);
    EXPECT_EQ(u[0].prevTone, 255);
    EXPECT_EQ(u[1].nextTone, 255);
    EXPECT_EQ(u[1].nextSyl, -1);
    EXPECT_EQ(u[2].prevTone, 255);
    EXPECT_EQ(u[0].nextTone, 1);
    EXPECT_EQ(u[3].nextTone, 255);
}

}  // namespace
