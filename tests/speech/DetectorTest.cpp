// The energy detector: its classifier's arithmetic, where speech starts and ends, and what it
// hands out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "speech/Detectwav.h"
#include "speech/NVMVad.h"
#include "speech/Vad.h"

namespace {

// A frame of 960 values whose measure is `db` (a constant signal of that mean square).
std::vector<int16_t> frameAt(double db) {
    const int16_t v = int16_t(std::lround(std::sqrt(std::pow(10.0, db / 10))));
    return std::vector<int16_t>(960, v);
}

TEST(VadTest, LevelClimbsAgainstASlowBackgroundAsWorked) {
    Vad vad(960, 320, 0.0025, 10.0, 0.0, 8);
    const auto quiet = frameAt(20), loud = frameAt(60);
    EXPECT_NEAR(vad.log_root_mean_square(quiet.data(), 0, 960), 20, 0.01);
    EXPECT_FALSE(vad.isspeech(quiet.data(), 0, 960));
    EXPECT_NEAR(vad.level(), 20, 0.01);
    EXPECT_NEAR(vad.background(), 20, 0.01);
    const double levels[] = {24.444, 28.395, 31.907};
    const double backgrounds[] = {20.1, 20.200, 20.299};
    const bool speech[] = {false, false, true};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vad.isspeech(loud.data(), 0, 960), speech[i]);
        EXPECT_NEAR(vad.level(), levels[i], 0.01);
        EXPECT_NEAR(vad.background(), backgrounds[i], 0.01);
    }
}

TEST(VadTest, SilenceMeasuresZeroAndMovesNothing) {
    Vad vad(960, 320, 0.0025, 10.0, 0.0, 8);
    const std::vector<int16_t> zeros(960, 0);
    EXPECT_EQ(vad.log_root_mean_square(zeros.data(), 0, 960), 0);
    EXPECT_FALSE(vad.isspeech(zeros.data(), 0, 960));
    EXPECT_EQ(vad.level(), 0);
    EXPECT_EQ(vad.background(), 300);
    EXPECT_TRUE(vad.initialised());
}

// Feeds the detector front buffers of `values` as capture would and collects what it says.
struct Listener : NVMVadDelegate {
    int ends = 0, unusable = 0, errors = 0;
    std::vector<uint8_t> speech;
    void voiceEndDelegate(bool) override { ++ends; }
    void unvaluealbeVoiceDelegate(bool) override { ++unusable; }
    void errorVADWork() override { ++errors; }
    void pin(const std::vector<uint8_t>& s) override {
        speech.insert(speech.end(), s.begin(), s.end());
    }
};

// Two channels at 16 kHz: `seconds` of a tone (amplitude `amp`, 0 for quiet noise).
std::vector<int16_t> stretch(double seconds, int amp) {
    std::vector<int16_t> v(size_t(seconds * 32000));
    uint32_t seed = 7;
    for (size_t i = 0; i < v.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = int((seed >> 8) % 121) - 60;
        v[i] = int16_t(noise + (amp ? amp * std::sin(double(i / 2) * 0.2) : 0));
    }
    return v;
}

// Hands the values over in capture's 8000-value buffers; the last buffer when `stopAtEnd`.
std::vector<size_t> feed(NVMVad& vad, const std::vector<int16_t>& values, Listener& l,
                         bool stopAtEnd = false) {
    std::vector<size_t> outs;
    for (size_t at = 0; at < values.size(); at += 8000) {
        const size_t n = std::min<size_t>(8000, values.size() - at);
        std::vector<uint8_t> bytes(n * 2);
        std::memcpy(bytes.data(), values.data() + at, n * 2);
        const bool last = stopAtEnd && at + n >= values.size();
        outs.push_back(vad.getVadData(bytes, 1, last).size());
        if (l.ends || l.unusable) break;
    }
    return outs;
}

std::vector<int16_t> join(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(DetectorTest, ThreeSecondsOfQuietBeforeSpeechIsUnusable) {
    NVMVad vad(1);
    Listener l;
    vad.setDelegate(&l);
    const auto buffers = feed(vad, stretch(4, 0), l);
    EXPECT_EQ(l.unusable, 1);
    EXPECT_EQ(l.ends, 0);
    EXPECT_TRUE(l.speech.empty());
    // More than 300 frames. Each 2048-value chunk is analysed in whole frame shifts from where
    // the history's tail begins, so 23 frames count per 8000-value buffer: the 14th says so.
    EXPECT_EQ(buffers.size(), 14u);
}

TEST(DetectorTest, SpeechEndsAfterNineTenthsOfASecondOfQuietAndIsHandedOutInFrames) {
    NVMVad vad(1);
    Listener l;
    vad.setDelegate(&l);
    const auto values = join({stretch(0.5, 0), stretch(1.0, 8000), stretch(3.0, 0)});
    const auto buffers = feed(vad, values, l);
    EXPECT_EQ(l.ends, 1);
    EXPECT_EQ(l.unusable, 0);
    // Speech ends at 1.5 s; 90 quiet frames later, give or take a pack and the frame length.
    const double endedAt = double(buffers.size()) * 0.25;
    EXPECT_GE(endedAt, 1.5 + 0.9);
    EXPECT_LE(endedAt, 1.5 + 0.9 + 0.5);
    EXPECT_EQ(buffers[0], 0u) << "nothing before speech";
    for (size_t n : buffers) EXPECT_EQ(n % 640, 0u) << "whole 320-value frames";
    // The speech, its pre-roll (at most 9600 values from the history) and the quiet until
    // the end was heard.
    const size_t values16 = l.speech.size() / 2;
    EXPECT_GE(values16, size_t(32000 * (1.0 + 0.8)));
    EXPECT_LE(values16, size_t(32000 * (1.0 + 0.9 + 0.3)) + 9600);
}

TEST(DetectorTest, AShortBurstIsAFalseStartAndQuietStillCounts) {
    NVMVad vad(1);
    Listener l;
    vad.setDelegate(&l);
    // 0.1 s of tone is fewer than 20 voiced frames: no end is heard, and the quiet around it
    // adds up to the 3 s that make the recording unusable.
    const auto values = join({stretch(0.5, 0), stretch(0.1, 8000), stretch(4.0, 0)});
    feed(vad, values, l);
    EXPECT_EQ(l.ends, 0);
    EXPECT_EQ(l.unusable, 1);
}

TEST(DetectorTest, TheLastBufferEndsSpeechAndUpdateStartsAfresh) {
    NVMVad vad(1);
    Listener l;
    vad.setDelegate(&l);
    feed(vad, join({stretch(0.5, 0), stretch(0.75, 8000)}), l, true);
    EXPECT_GE(l.ends, 1) << "the user's stop";
    ASSERT_NE(vad.detector(), nullptr);
    EXPECT_TRUE(vad.detector()->started());
    vad.update();
    EXPECT_EQ(vad.detector(), nullptr);
    Listener fresh;
    vad.setDelegate(&fresh);
    feed(vad, stretch(0.5, 0), fresh);
    ASSERT_NE(vad.detector(), nullptr);
    EXPECT_FALSE(vad.detector()->started());
    EXPECT_TRUE(fresh.speech.empty());
}

TEST(DetectorTest, EmptyInputSaysNothing) {
    NVMVad vad(1);
    Listener l;
    vad.setDelegate(&l);
    EXPECT_TRUE(vad.getVadData({}, 1, false).empty());
    EXPECT_TRUE(vad.getVadData({1}, 1, false).empty()) << "an odd byte holds no value";
    EXPECT_EQ(l.errors + l.ends + l.unusable, 0);
}

}  // namespace
