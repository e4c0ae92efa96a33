#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/tts/TtsTestSupport.h"

using namespace tts;

namespace {

std::vector<uint8_t> convert(int voiceRate, int format, std::vector<int16_t> in,
                             CONVSTATE* st = nullptr) {
    CONVSTATE local{};
    std::vector<uint8_t> out(in.size() * 12 + 1024);
    int n = ConvertFormat(nullptr, voiceRate, format, in.data(), static_cast<int>(in.size()),
                          out.data(), st ? st : &local);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::vector<int16_t> sine(int n, double hz, int rate, double amp = 10000, double phase = 0) {
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s[i] = static_cast<int16_t>(amp * std::sin(phase + 2 * M_PI * hz * i / rate));
    return s;
}

TEST(Convert, FormatZeroPassesSamplesThrough) {
    for (int rate : {8000, 16000, 22050}) {
        auto in = sine(300, 440, rate);
        auto out = convert(rate, 0, in);
        ASSERT_EQ(out.size(), 600u);
        EXPECT_EQ(ttstest::samples16(out), in);
    }
}

TEST(Convert, CompandedSilenceAndEightBitExtremes) {
    EXPECT_EQ(convert(8000, 3, {0, 0, 0})[0], 0xD5);
    EXPECT_EQ(convert(8000, 4, {0, 0, 0})[0], 0xFF);
    auto pcm8 = convert(8000, 5, {-32768, 32767, 0});
    ASSERT_EQ(pcm8.size(), 3u);
    EXPECT_EQ(pcm8[0], 0);
    EXPECT_EQ(pcm8[1], 255);
    EXPECT_EQ(pcm8[2], 128);
}

TEST(Convert, VoxPacksTwoSamplesPerByteAndAppendsTenMillisecondsOfSilence) {
    EXPECT_EQ(convert(8000, 2, sine(100, 300, 8000)).size(), 50u + 80u);
    EXPECT_EQ(convert(8000, 1, sine(80, 300, 8000)).size(), 30u + 60u);  // 60 samples at 6000 Hz
}

TEST(Convert, RateChangesScaleTheSampleCount) {
    auto down = convert(16000, 6, sine(1600, 300, 16000));
    EXPECT_NEAR(static_cast<double>(down.size() / 2), 800, 2);
    auto up = convert(22050, 14, sine(2205, 300, 22050));
    EXPECT_NEAR(static_cast<double>(up.size() / 2), 4410, 4);
}

// Upsampling in chunks must follow the signal as one conversion does, never extrapolate past
// it at the start of a later chunk.
TEST(Convert, ChunkedUpsamplingStaysWithinTheSignal) {
    auto in = sine(4000, 300, 8000, 10000);
    CONVSTATE st{};
    int peak = 0;
    for (size_t at = 0; at < in.size(); at += 45) {
        std::vector<int16_t> chunk(in.begin() + static_cast<long>(at),
                                   in.begin() + static_cast<long>(std::min(in.size(), at + 45)));
        for (int16_t v : ttstest::samples16(convert(8000, 14, chunk, &st)))
            peak = std::max(peak, std::abs(int(v)));
    }
    EXPECT_LT(peak, 11000);
    EXPECT_GT(peak, 9000);
}

// A conversion taken in chunks of any size is the same conversion, sample for sample, whether
// its filter is the short one of upsampling or a longer one of downsampling.
TEST(Convert, ChunksOfAnySizeGiveTheSamplesOfOneConversion) {
    struct Case {
        int rate, format;
    } cases[] = {{8000, 14}, {8000, 9}, {16000, 6}, {22050, 6}, {44100, 3}};
    for (const Case& c : cases) {
        auto in = sine(c.rate / 5, 300, c.rate, 12000);
        auto whole = convert(c.rate, c.format, in);
        CONVSTATE st{};
        std::vector<uint8_t> pieces;
        for (size_t at = 0, k = 0; at < in.size(); ++k) {
            size_t n = std::min(in.size() - at, size_t{1 + (k * 37) % 211});
            auto part = convert(c.rate, c.format,
                                std::vector<int16_t>(in.begin() + static_cast<long>(at),
                                                     in.begin() + static_cast<long>(at + n)),
                                &st);
            pieces.insert(pieces.end(), part.begin(), part.end());
            at += n;
        }
        EXPECT_EQ(pieces, whole) << c.rate << " Hz to format " << c.format;
    }
}

TEST(Convert, WaveFormatTable) {
    int rate, bits;
    EXPECT_EQ(jtTTS_GetWavFormat(22050, 0, &rate, &bits), 16);
    EXPECT_EQ(rate, 22050);
    jtTTS_GetWavFormat(8000, 9, &rate, &bits);
    EXPECT_EQ(rate, 11025);
    EXPECT_EQ(bits, 8);
    jtTTS_GetWavFormat(8000, 99, &rate, &bits);
    EXPECT_EQ(rate, 8000);
    EXPECT_EQ(bits, 16);
}

TEST(RateControls, FactorsAtTheEndsAndTheMiddle) {
    EXPECT_EQ(jtTTS_SpeedFactor(500), 1000);
    EXPECT_EQ(jtTTS_SpeedFactor(0), 700);
    EXPECT_EQ(jtTTS_SpeedFactor(1000), 1500);
    EXPECT_EQ(jtTTS_PitchFactor(0), 950);
    EXPECT_EQ(jtTTS_PitchFactor(1000), 1040);
    EXPECT_EQ(jtTTS_VolumeFactor(1000), 6000);
    EXPECT_EQ(jtTTS_VolumeFactor(800), 4000);
    EXPECT_EQ(jtTTS_VolumeFactor(250), 500);
}

TEST(EdgeWindow, FadesInQuicklyAndOutSlowly) {
    std::vector<int16_t> s(1000, 1000);
    jtTTS_AddWindow(s.data(), 1000, true, true);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[20], 500);  // in over 5 ms
    EXPECT_EQ(s[40], 1000);
    EXPECT_EQ(s[500], 1000);
    EXPECT_EQ(s[999 - 120], 500);  // out over 30 ms
    EXPECT_EQ(s[999], 0);
    // Inside a fade a quiet stretch keeps its least sign instead of turning into zeros.
    std::vector<int16_t> quiet(100, -3);
    jtTTS_AddWindow(quiet.data(), 100, true, true);
    EXPECT_EQ(quiet[0], 0);
    EXPECT_EQ(quiet[1], -1);
    EXPECT_EQ(quiet[98], -1);
    EXPECT_EQ(quiet[99], 0);
}

}  // namespace
