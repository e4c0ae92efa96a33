// What a listener hears of the tones, the pace and the joins, judged on the synthesised audio
// with a pitch tracker of its own: each syllable's span is where its sound started.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "tests/tts/EngineFixture.h"
#include "tests/tts/PitchTrack.h"

using namespace tts;

namespace {

constexpr int kRate = 8000;  // the voice's own rate: format 0 passes its samples through

struct Syllable {
    int tone;  // 0..3 the four tones, 4 neutral
    bool phraseTail;
    size_t from, to;  // samples
    int wordPos;
};

struct Heard {
    std::vector<int16_t> samples;
    std::vector<double> hz;
    std::vector<Syllable> syllables;
};

class ToneTest : public ttstest::EngineTest {
  protected:
    void configure() override { jTTSSetParam(e.handle, PARAM_CODEPAGE, 65001); }

    Heard hear(const std::string& text, int speed = 500) {
        jTTSSetParam(e.handle, PARAM_WAVEFORMAT, 0);
        jTTSSetParam(e.handle, PARAM_SPEED, speed);
        Heard h;
        ttstest::Spoken s = ttstest::speak(e.handle, text);
        h.samples = ttstest::samples16(s.bytes);
        h.hz = ttstest::trackPitch(h.samples, kRate);
        const TTSENGINESESSION* es = e.engine()->handle.session.engine;
        if (es)
            for (int i = 0; i < es->play.count; ++i) {
                const SYLINFO& u = es->units[i];
                if (u.code >= 4200 || u.dataLength == 0) continue;
                bool tail = u.phrasePos >= 2 && (u.wordPos == 2 || u.wordPos == 3);
                h.syllables.push_back({u.code % 5, tail, u.startByte / 2u,
                                       u.startByte / 2u + u.shapeMs * kRate / 1000u, u.wordPos});
            }
        for (size_t k = 0; k + 1 < h.syllables.size(); ++k)
            h.syllables[k].to = h.syllables[k + 1].from;
        jTTSSessionStop(e.handle);
        return h;
    }
};

// Semitones of the voiced frames that lie wholly in a syllable's span.
std::vector<double> contour(const Heard& h, const Syllable& s) {
    std::vector<double> st;
    for (size_t f = 0; f < h.hz.size(); ++f) {
        size_t at = f * kRate / 100;
        if (at >= s.from && at + kRate / 40 <= s.to && h.hz[f] > 0)
            st.push_back(ttstest::semitones(h.hz[f]));
    }
    // the edges hold the glide from and to the neighbours
    if (st.size() >= 8) st = std::vector<double>(st.begin() + 1, st.end() - 2);
    return st;
}

double mean(std::vector<double>::const_iterator a, std::vector<double>::const_iterator b) {
    return a == b ? 0 : std::accumulate(a, b, 0.0) / static_cast<double>(b - a);
}

TEST_F(ToneTest, EachSyllableFollowsItsToneAndTheSentenceSpansTheRange) {
    struct Case {
        const char* text;
        std::vector<int> tones;
    };
    const Case cases[] = {
        {"妈麻马骂", {0, 1, 2, 3}},
        {"前方右转", {1, 0, 3, 2}},
        {"重新规划路线", {1, 0, 0, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Heard h = hear(c.text);
        ASSERT_EQ(h.syllables.size(), c.tones.size());
        struct Measured {
            double start, end, level, low, high;
        };
        std::vector<Measured> m;
        std::string track;
        for (size_t k = 0; k < h.syllables.size(); ++k) {
            const Syllable& s = h.syllables[k];
            EXPECT_EQ(s.tone, c.tones[k]) << "syllable " << k;
            std::vector<double> st = contour(h, s);
            ASSERT_GE(st.size(), 4u) << "syllable " << k << " has too little voice to hear";
            size_t q = std::max<size_t>(1, st.size() / 4);
            m.push_back({mean(st.begin(), st.begin() + static_cast<long>(q)),
                         mean(st.end() - static_cast<long>(q), st.end()),
                         mean(st.begin(), st.end()), *std::min_element(st.begin(), st.end()),
                         *std::max_element(st.begin(), st.end())});
            track += "\n  " + std::to_string(k) + ":";
            for (double v : st) track += " " + std::to_string(static_cast<int>(std::lround(v)));
        }
        SCOPED_TRACE("semitones above 100 Hz per syllable:" + track);
        std::vector<double> voiced;
        for (double hz : h.hz)
            if (hz > 0) voiced.push_back(ttstest::semitones(hz));
        std::sort(voiced.begin(), voiced.end());
        ASSERT_FALSE(voiced.empty());
        const double floor = voiced[voiced.size() * 2 / 100];
        double lowest = 1e9, highest = -1e9;
        for (const Measured& x : m) {
            lowest = std::min(lowest, x.level);
            highest = std::max(highest, x.level);
        }
        for (size_t k = 0; k < m.size(); ++k) {
            const Measured& x = m[k];
            const Syllable& s = h.syllables[k];
            SCOPED_TRACE("syllable " + std::to_string(k));
            switch (s.tone) {
                case 0:  // high and level
                    EXPECT_LT(std::abs(x.end - x.start), 2.0);
                    EXPECT_GT(x.level, floor + 5);
                    break;
                case 1:  // rising
                    EXPECT_GT(x.end - x.start, 2.0);
                    break;
                case 2:  // low; dipping and rising again at a phrase's end
                    EXPECT_LT(x.level, highest - 5);
                    EXPECT_LT(x.low, m[0].start);
                    if (s.phraseTail) {
                        EXPECT_GT(x.end - x.low, 1.5);
                    }
                    break;
                case 3:  // falling from high
                    EXPECT_GT(x.start - x.end, 3.0);
                    EXPECT_GT(x.start, floor + 5);
                    break;
                default:
                    break;
            }
        }
        EXPECT_GE(ttstest::pitchSpan(h.hz), 8.0);
    }
}

const char* const kPrompts[] = {
    "前方三百米路口右转，然后沿主路继续行驶。",
    "您已偏离路线，正在为您重新规划。",
    "沿京藏高速继续行驶二十公里，到达目的地。",
};

// Syllables of a text of Chinese characters and punctuation: its characters less the marks.
int syllablesOf(const std::string& text) {
    int n = 0;
    for (size_t i = 0; i < text.size(); i += 3)
        n += text.compare(i, 3, "，") != 0 && text.compare(i, 3, "。") != 0;
    return n;
}

TEST_F(ToneTest, PromptsRunAtASpeakersPaceAndTheSpeedStillScalesIt) {
    for (const char* text : kPrompts) {
        SCOPED_TRACE(text);
        Heard normal = hear(text);
        double rate = syllablesOf(text) / (ttstest::speakingMs(normal.samples, kRate) / 1000);
        EXPECT_GE(rate, 3.5) << "speaking " << ttstest::speakingMs(normal.samples, kRate) << " ms";
        EXPECT_LE(rate, 5.0);
        Heard fast = hear(text, 900), slow = hear(text, 100);
        EXPECT_LT(ttstest::speakingMs(fast.samples, kRate),
                  0.8 * ttstest::speakingMs(normal.samples, kRate));
        EXPECT_GT(ttstest::speakingMs(slow.samples, kRate),
                  1.2 * ttstest::speakingMs(normal.samples, kRate));
    }
}

// Exact silence longer than 2 ms is heard as a hole inside a word; pauses belong after the
// last syllable of a prosodic phrase.
TEST_F(ToneTest, WordsJoinWithoutHolesAndPausesFallBetweenPhrases) {
    // one sentence each: the syllables' places are those of the sentence last spoken
    for (const char* text : {"前方三百米路口右转然后沿主路继续行驶", "您已偏离路线正在为您重新规划",
                             "沿京藏高速继续行驶二十公里到达目的地"}) {
        SCOPED_TRACE(text);
        Heard h = hear(text);
        ASSERT_FALSE(h.syllables.empty());
        for (size_t k = 0; k < h.syllables.size(); ++k) {
            const Syllable& s = h.syllables[k];
            // a syllable's own span reaches into the next only inside its word; its last one is
            // judged up to where its fade to the word's end begins
            size_t end = s.wordPos == 0 || s.wordPos == 1 ? s.to : s.from + (s.to - s.from) / 2;
            // a word starts with its fade-in
            size_t from = s.from + (s.wordPos == 0 || s.wordPos == 3 ? kRate * 3 / 100 : 0);
            size_t run = 0, longest = 0;
            for (size_t i = from; i < end && i < h.samples.size(); ++i) {
                run = h.samples[i] == 0 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            EXPECT_LE(longest, static_cast<size_t>(kRate / 500)) << "syllable " << k;
            // a pause only after a phrase's last syllable
            if (!s.phraseTail && k + 1 < h.syllables.size()) {
                size_t zeros = 0;
                for (size_t i = s.from; i < s.to; ++i) zeros += h.samples[i] == 0;
                EXPECT_LT(zeros, static_cast<size_t>(kRate / 50)) << "syllable " << k;
            }
        }
    }
}

}  // namespace
