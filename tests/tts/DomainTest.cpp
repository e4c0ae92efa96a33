// Whole recorded prompts of the domain package replacing the syllables they cover.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ns/Log.h"
#include "tests/tts/EngineFixture.h"
#include "tests/tts/TtsTestSupport.h"
#include "tts/text/Words.h"

using namespace tts;

namespace {

namespace fs = std::filesystem;

std::string domainPath() {
    return (fs::path(ttstest::packagePath()).parent_path() / "DMPackage.dat").string();
}

struct Sentence {
    std::vector<SYLINFO> units;
    int count = 0;
};

// The syllable records of a sentence as the back end sees them before unit selection.
Sentence syllables(TTSENGINE* e, const char* utf8) {
    std::vector<uint16_t> s = {kSentenceBegin};
    const auto* p = reinterpret_cast<const uint8_t*>(utf8);
    int32_t pos = 0, end = static_cast<int32_t>(std::string(utf8).size());
    while (pos < end) s.push_back(GetNextChar(e, 65001, p, &pos, end));
    s.push_back(kSentenceEnd);
    s.push_back(0);
    TTSSTRUCTARRAY records;
    TAGINFO tags[1] = {};
    AnalysisText(e, 1, s.data(), tags, &records, e->handle.cfg, e->handle.cfg);
    Sentence out;
    out.units.resize(records.size());
    TTS2Syl(records.data(), static_cast<int>(records.size()) - 1, out.units.data(), &out.count);
    out.count = static_cast<int>(records.size()) - 1;
    return out;
}

// A domain voice library of the given prompts (UTF-8 literal, mask), each with 10 bytes of
// audio, written to a temporary file.
struct TinyLibrary {
    FILE* file = std::tmpfile();
    DOMAINVOCLIB lib{};
    TinyLibrary(std::vector<std::pair<const char*, int>> prompts) {
        std::vector<uint8_t> b(296, 0);
        auto put16 = [&](uint32_t v) {
            b.push_back(static_cast<uint8_t>(v));
            b.push_back(static_cast<uint8_t>(v >> 8));
        };
        auto put32 = [&](uint32_t v) {
            put16(v & 0xFFFF);
            put16(v >> 16);
        };
        put32(static_cast<uint32_t>(prompts.size()));
        uint32_t end = 0;
        for (auto& [text, mask] : prompts) {
            put16(static_cast<uint32_t>(Gbk(text).size() * 2));
            put16(static_cast<uint32_t>(mask));
            put32(end += 10);
        }
        for (auto& pr : prompts)
            for (uint16_t c : Gbk(pr.first)) put16(c);
        b.insert(b.end(), prompts.size() * 10, 0x55);
        std::fwrite(b.data(), 1, b.size(), file);
        std::fflush(file);
        load = LoadDomainVocLib(&lib, file, 0);
    }
    ~TinyLibrary() {
        FreeDomainVocLib(&lib);
        if (file) std::fclose(file);
    }
    int load = -1;
};

class Domain : public ttstest::EngineTest {
  protected:
    std::vector<uint16_t> codes(const DOMAINVOCLIB& lib, const Sentence& s) {
        std::vector<uint16_t> c(static_cast<size_t>(s.count) + 10, 0);
        if (!ConvertSegmentCode(&lib, s.units.data(), c.data(), s.count)) return {};
        c.resize(static_cast<size_t>(s.count));
        return c;
    }
};

TEST_F(Domain, AWholePhrasePromptReplacesItsSyllablesOnlyWhereItsMaskAllows) {
    Sentence s = syllables(e.engine(), "前方路口。");
    ASSERT_GE(s.count, 5);
    {
        TinyLibrary whole({{"前方路口", 8}});
        ASSERT_EQ(whole.load, 0);
        EXPECT_EQ(codes(whole.lib, s),
                  (std::vector<uint16_t>{16000, 0xFFFE, 0xFFFE, 0xFFFE, 4302}));
    }
    TinyLibrary startOnly({{"前方路口", 1}});
    EXPECT_TRUE(codes(startOnly.lib, s).empty());
}

TEST_F(Domain, TheLongestMatchWinsAndTiesGoToTheEarlierPrompt) {
    Sentence s = syllables(e.engine(), "前方路口。");
    TinyLibrary lib({{"前方", 15}, {"前方路口", 15}, {"前方路口", 15}});
    auto c = codes(lib.lib, s);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0], 16001);
}

TEST_F(Domain, APromptNeverEndsInsideASpelledNumber) {
    Sentence s = syllables(e.engine(), "前方一二三");
    TinyLibrary lib({{"前方一", 15}});
    EXPECT_TRUE(codes(lib.lib, s).empty());
}

TEST_F(Domain, PromptInfoOutsideTheTableIsEmpty) {
    TinyLibrary lib({{"前方", 15}});
    uint32_t pos = 1, len = 1;
    EXPECT_EQ(GetDomainCodeInfo(&lib.lib, 0, &pos, &len), 1);
    EXPECT_EQ(len, 10u);
    EXPECT_EQ(pos, 296u + 4 + 8 + 4);
    EXPECT_EQ(GetDomainCodeInfo(&lib.lib, 1, &pos, &len), 0);
    EXPECT_EQ(len, 0u);
}

TEST_F(Domain, APromptWithoutTextIsRefused) {
    TinyLibrary lib({{"前方", 15}, {"", 15}});
    EXPECT_EQ(lib.load, kDomainPromptWithoutText);
    EXPECT_FALSE(lib.lib.loaded);
}

// The built package with every prompt's text length worn to 0: the prompts are refused with
// their reason and the voice speaks every syllable itself.
TEST_F(Domain, APackageWhosePromptsHaveNoTextIsRefusedAndTheVoiceSpeaksWithoutIt) {
    ASSERT_TRUE(fs::exists(domainPath())) << "domain package not built: " << domainPath();
    std::ifstream in(domainPath(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const uint32_t prompts = pkg::rd32(&bytes[12]);
    ASSERT_LT(prompts + 300, bytes.size());
    const uint32_t count = pkg::rd32(&bytes[prompts + 296]);
    ASSERT_GT(count, 0u);
    for (uint32_t i = 0; i < count; ++i) {
        bytes[prompts + 300 + i * 8] = 0;
        bytes[prompts + 301 + i * 8] = 0;
    }
    const fs::path damaged =
        fs::temp_directory_path() / ("dm-without-text-" + std::to_string(getpid()) + ".dat");
    std::ofstream(damaged, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ns::test::LogCapture log;
    std::vector<uint8_t> block(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    ASSERT_EQ(jTTSInit(ttstest::packagePath(), nullptr, damaged.c_str(), &h, block.data()), 0);
    fs::remove(damaged);
    EXPECT_EQ(reinterpret_cast<JTTSGLOBALDATA*>(block.data())->engine->handle.cfg.domainPrompt, 0);
    EXPECT_TRUE(log.contains("a prompt without text")) << ::testing::PrintToString(log.lines());
    ASSERT_EQ(jTTSSetParam(h, PARAM_CODEPAGE, 65001), 0);
    const ttstest::Spoken spoken = ttstest::speak(h, "前方路口右转。");
    EXPECT_EQ(spoken.last, 0);
    EXPECT_GT(spoken.bytes.size(), 8000u);
    jTTSSessionStop(h);
    jTTSEnd(h);
}

// The built package's recording of 前方路口 is played for the sentence: its audio is the
// recording's length, not four units.
TEST_F(Domain, TheBuiltPackagePlaysTheRecordedPhrase) {
    ASSERT_TRUE(fs::exists(domainPath())) << "domain package not built: " << domainPath();
    std::vector<uint8_t> block(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    ASSERT_EQ(jTTSInit(ttstest::packagePath(), nullptr, domainPath().c_str(), &h, block.data()), 0);
    TTSENGINE* eng = reinterpret_cast<JTTSGLOBALDATA*>(block.data())->engine;
    EXPECT_EQ(eng->handle.cfg.domainPrompt, 1);
    TTSSTRUCTARRAY records;
    {
        std::vector<uint16_t> t = {kSentenceBegin};
        const char* text = "前方路口。";
        const auto* p = reinterpret_cast<const uint8_t*>(text);
        int32_t pos = 0, end = static_cast<int32_t>(std::string(text).size());
        while (pos < end) t.push_back(GetNextChar(eng, 65001, p, &pos, end));
        t.push_back(kSentenceEnd);
        t.push_back(0);
        TAGINFO tags[1] = {};
        AnalysisText(eng, 1, t.data(), tags, &records, eng->handle.cfg, eng->handle.cfg);
    }
    std::vector<SYLINFO> units(records.size());
    int count = 0;
    ASSERT_EQ(SelSyllable(eng, 1, records.data(), -1, units.data(), &count), 0);
    ASSERT_GE(count, 4);
    EXPECT_GE(units[0].code, 16000);
    EXPECT_EQ(units[1].code, 0xFFFE);
    EXPECT_EQ(units[3].code, 0xFFFE);
    EXPECT_GT(units[0].dataLength, 400u);  // more than half a second of coded speech
    ASSERT_EQ(jTTSSetParam(h, PARAM_CODEPAGE, 65001), 0);
    ttstest::Spoken spoken = ttstest::speak(h, "前方路口。");
    EXPECT_EQ(spoken.last, 0);
    // 8000 Hz voice, 10 coded bytes per 80 samples
    EXPECT_GE(spoken.bytes.size(), units[0].dataLength / 10 * 80);
    jTTSSessionStop(h);
    jTTSEnd(h);
}

}  // namespace

namespace {

// A recorded prompt that stops on a step ends with a short fade instead of a click.
TEST(DomainPrompt, EndingOnAStepIsFadedOut) {
    ASSERT_TRUE(fs::exists(domainPath())) << "the build makes the domain package";
    std::vector<uint8_t> block(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    ASSERT_EQ(jTTSInit(ttstest::packagePath(), nullptr, domainPath().c_str(), &h, block.data()), 0);
    TTSENGINE* eng = reinterpret_cast<JTTSGLOBALDATA*>(block.data())->engine;
    ASSERT_EQ(eng->handle.cfg.domainPrompt, 1);
    // the prompt of 前方路口 as the back end lists it
    TTSSTRUCTARRAY records;
    std::vector<uint16_t> t = {kSentenceBegin};
    const std::string text = "前方路口。";
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    int32_t pos = 0, end = static_cast<int32_t>(text.size());
    while (pos < end) t.push_back(GetNextChar(eng, 65001, p, &pos, end));
    t.push_back(kSentenceEnd);
    t.push_back(0);
    TAGINFO tags[1] = {};
    AnalysisText(eng, 1, t.data(), tags, &records, eng->handle.cfg, eng->handle.cfg);
    std::vector<SYLINFO> units(records.size());
    int count = 0;
    ASSERT_EQ(SelSyllable(eng, 1, records.data(), -1, units.data(), &count), 0);
    ASSERT_GE(units[0].code, 16000);
    // the recording's own last sample, decoded straight from the package
    std::vector<uint8_t> coded(units[0].dataLength);
    ASSERT_EQ(DomainVocLibGetData(&eng->speech->domain, coded.data(), units[0].dataOffset,
                                  units[0].dataLength),
              units[0].dataLength);
    G729_HANDLEDATA dec{};
    jTTSInitDecoder(&dec, &eng->speech->codec, coded.data(), static_cast<int32_t>(coded.size()),
                    nullptr);
    std::vector<int16_t> raw, piece(2048);
    for (;;) {
        int32_t got = 0;
        int done = jTTSGetDecoderData(&dec, piece.data(), 4096, &got);
        raw.insert(raw.end(), piece.begin(), piece.begin() + got / 2);
        if (done || got == 0) break;
    }
    ASSERT_NE(raw.back(), 0) << "the recording stops on a step";
    // played: the same samples, their last 5 ms brought down to silence
    eng->handle.cfg.waveFormat = 0;
    units.resize(1);
    units[0].volume = units[0].pitch = units[0].speed = 500;
    PLAYSTATE play{};
    play.units = units.data();
    play.count = 1;
    play.markPassed = -1;
    play.coded = static_cast<uint8_t*>(std::malloc(kPlayBufferBytes));
    play.samples = static_cast<int16_t*>(std::malloc(kPlayBufferBytes));
    std::vector<uint8_t> out, buf(kPlayBufferBytes);
    for (int pull = 0; pull < 1000; ++pull) {
        play.output = buf.data();
        play.capacity = kPlayBufferBytes;
        play.writePos = 0;
        int r = jtTTS_GetDataSegment(eng, &play);
        out.insert(out.end(), buf.begin(), buf.begin() + play.writePos);
        if (r == 0) break;
    }
    std::free(play.coded);
    std::free(play.samples);
    std::vector<int16_t> s = ttstest::samples16(out);
    ASSERT_EQ(s.size(), raw.size());
    EXPECT_EQ(s.back(), 0);
    for (size_t j = 0; j < 40; ++j)
        EXPECT_LE(std::abs(s[s.size() - 1 - j]), std::abs(raw[raw.size() - 1 - j]) * (int)j / 40)
            << j;
    EXPECT_EQ(std::vector<int16_t>(s.begin(), s.end() - 40),
              std::vector<int16_t>(raw.begin(), raw.end() - 40));
    jTTSEnd(h);
}

}  // namespace
