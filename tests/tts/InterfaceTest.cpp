#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "tests/tts/EngineFixture.h"
#include "tests/tts/TtsTestSupport.h"

using namespace tts;

using ttstest::Engine;

namespace {

class Interface : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ttstest::havePackage())
            << "speech package not built: " << ttstest::packagePath();
    }
};

TEST(InterfaceBlock, AsksFor464BytesAndRefusesAMissingChinesePackage) {
    EXPECT_EQ(jTTSGetExtBufSize(), 464);
    std::vector<uint8_t> block(464);
    JTTS_HANDLE h = reinterpret_cast<JTTS_HANDLE>(0x1);
    EXPECT_EQ(jTTSInit(nullptr, nullptr, nullptr, &h, block.data()), 4);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(jTTSInit("/nonexistent/CNPackage.dat", nullptr, nullptr, &h, block.data()), 4);
    EXPECT_EQ(h, nullptr);
}

TEST(InterfaceBlock, EndAndStopRefuseBadHandles) {
    EXPECT_EQ(jTTSEnd(nullptr), 8);
    std::vector<uint8_t> block(464, 0);
    EXPECT_EQ(jTTSEnd(block.data()), 2);
    EXPECT_EQ(jTTSSessionStop(nullptr), 8);
    EXPECT_EQ(jTTSSessionStart(nullptr, "x"), 8);
    EXPECT_EQ(jTTSSessionStart(block.data(), "x"), 2);
}

TEST_F(Interface, InitialisesWithoutEnglishAndTakesTheVoiceRate) {
    Engine e;
    ASSERT_EQ(e.init, 0);
    EXPECT_EQ(e.handle, e.block.data());
    EXPECT_EQ(e.cfg().engMode, 2);
    EXPECT_EQ(e.engine()->handle.voiceRate, 8000);
    EXPECT_EQ(e.cfg().waveFormat, 6);
    EXPECT_EQ(e.cfg().codePage, 936);
}

TEST_F(Interface, ParameterRangesAreEnforced) {
    Engine e;
    ASSERT_EQ(e.init, 0);
    struct Case {
        int id, value, result;
    };
    const Case cases[] = {{0, 1252, 8}, {0, 65001, 0}, {3, 1001, 8}, {3, -1, 8},
                          {3, 1000, 0}, {9, 0, 8},     {-1, 0, 8},   {8, 14, 0},
                          {8, 15, 8},   {7, 3, 0},     {7, 4, 8},    {6, 3, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(jTTSSetParam(e.handle, c.id, c.value), c.result) << c.id << "=" << c.value;
    EXPECT_EQ(e.cfg().codePage, 65001);  // 1252 was refused, 65001 kept
    EXPECT_EQ(e.cfg().speed, 1000);
    EXPECT_EQ(e.cfg().waveFormat, 14);
    EXPECT_EQ(jTTSSetParam(nullptr, 1, 500), 8);
}

TEST_F(Interface, EmptyTextEndsAtOnceAndAZeroLengthPullIsRefused) {
    Engine e;
    ASSERT_EQ(e.init, 0);
    ASSERT_EQ(jTTSSessionStart(e.handle, ""), 0);
    uint8_t buf[4096];
    uint32_t len = 0;
    EXPECT_EQ(jTTSSessionGetData(e.handle, buf, &len, 0), 8);
    len = sizeof buf;
    EXPECT_EQ(jTTSSessionGetData(e.handle, buf, &len, 0), 0);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(jTTSSessionStop(e.handle), 0);
    EXPECT_EQ(jTTSSessionStop(e.handle), 8);
}

TEST_F(Interface, NeverReportsMoreWithoutBytesAndCountsTheWholeText) {
    Engine e;
    ASSERT_EQ(e.init, 0);
    jTTSSetParam(e.handle, PARAM_CODEPAGE, 65001);
    const std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>你好。前方三百米右转。  ";
    auto s = ttstest::speak(e.handle, text);
    EXPECT_EQ(s.last, 0);
    EXPECT_FALSE(s.sawEmptyMore);
    EXPECT_GT(s.bytes.size(), 8000u);
    uint32_t read = 0;
    EXPECT_EQ(jTTSSessionGetReadBytes(e.handle, &read), 0);
    EXPECT_EQ(read, text.size());
    EXPECT_EQ(jTTSSessionStop(e.handle), 0);
    EXPECT_EQ(jTTSSessionGetReadBytes(e.handle, &read), 8);
}

// The engine prepares 4096 bytes per step; a smaller room must neither be overrun nor lose
// what did not fit.
TEST_F(Interface, WritesAtMostTheRoomAndKeepsTheRest) {
    std::vector<uint8_t> whole;
    {
        Engine e;
        ASSERT_EQ(e.init, 0);
        jTTSSetParam(e.handle, PARAM_CODEPAGE, 65001);
        whole = ttstest::speak(e.handle, "前方右转。").bytes;
        jTTSSessionStop(e.handle);
    }
    Engine e;
    ASSERT_EQ(e.init, 0);
    jTTSSetParam(e.handle, PARAM_CODEPAGE, 65001);
    ASSERT_EQ(jTTSSessionStart(e.handle, "前方右转。"), 0);
    std::vector<uint8_t> got, buf(4096, 0xEE);
    for (;;) {
        uint32_t len = 100;
        int r = jTTSSessionGetData(e.handle, buf.data(), &len, 0);
        if (r != 6) break;
        ASSERT_LE(len, 100u);
        ASSERT_GT(len, 0u);
        for (size_t i = 100; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], 0xEE) << "written past the room at " << i;
        got.insert(got.end(), buf.begin(), buf.begin() + len);
    }
    EXPECT_EQ(got, whole);
    jTTSSessionStop(e.handle);
}

// Bytes that end a readable page, with a page that faults right after them: any read past the
// last byte crashes the test.
class GuardedBytes {
  public:
    explicit GuardedBytes(const std::string& bytes) {
        page_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        void* m =
            ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(m, MAP_FAILED);
        base_ = static_cast<char*>(m);
        EXPECT_EQ(::mprotect(base_ + page_, page_, PROT_NONE), 0);
        text_ = base_ + page_ - bytes.size();
        std::memcpy(text_, bytes.data(), bytes.size());
    }
    ~GuardedBytes() { ::munmap(base_, 2 * page_); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const char* text() const { return text_; }

  private:
    size_t page_ = 0;
    char* base_ = nullptr;
    char* text_ = nullptr;
};

// Whatever its marks say, a text is read up to the terminator of the configured code page and
// no further: a UTF-16 mark on an 8-bit string, an odd byte count, a declaration cut short.
TEST_F(Interface, TextIsNeverReadPastItsTerminator) {
    using namespace std::string_literals;
    const std::string odd = "\xFF\xFE"s + std::string(15, 'A');
    struct Case {
        int codePage;
        std::string text;  // without its terminator
    };
    std::vector<Case> cases;
    for (int cp : {936, 950, 65001})
        for (const std::string& t :
             {odd, "\xFE\xFF"s + std::string(15, 'A'), "\xFF\xFE"s, "\xFF\xFE\x60\x4F\x7D"s,
              "\xEF\xBB\xBF<"s, "<?xml version=\"1.0\" encoding=\"UTF-8\""s, "\xFF"s})
            cases.push_back({cp, t});
    for (int cp : {1200, 1201})
        for (const std::string& t :
             {"\xFF\xFE"s + "A\0B\0"s, "<\0?\0x\0"s, "\xEF\xBB\xBF<ab"s, "\xFE\xFF\0A"s})
            cases.push_back({cp, t});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "code page " << c.codePage << ", " << c.text.size() << " bytes");
        Engine e;
        ASSERT_EQ(e.init, 0);
        ASSERT_EQ(jTTSSetParam(e.handle, PARAM_CODEPAGE, c.codePage), 0);
        bool wide = c.codePage == 1200 || c.codePage == 1201;
        GuardedBytes g(c.text + std::string(wide ? 2 : 1, '\0'));
        auto s = ttstest::speak(e.handle, g.text());
        EXPECT_EQ(s.last, 0);
        uint32_t read = 0;
        EXPECT_EQ(jTTSSessionGetReadBytes(e.handle, &read), 0);
        EXPECT_EQ(read, c.text.size());
        jTTSSessionStop(e.handle);
    }
}

// A sentence that the front end cannot analyse for want of memory ends the session with the
// out-of-memory code; the engine speaks again once memory is back.
TEST_F(Interface, FrontEndOutOfMemoryIsReported) {
    Engine e;
    ASSERT_EQ(e.init, 0);
    jTTSSetParam(e.handle, PARAM_CODEPAGE, 65001);
    SetAllocationFailure(AllocSite::Normalization);
    auto failed = ttstest::speak(e.handle, "前方三百米右转。");
    SetAllocationFailure(AllocSite::None);
    EXPECT_EQ(failed.last, ERR_MEMORY);
    EXPECT_EQ(jTTSSessionStop(e.handle), 0);
    auto again = ttstest::speak(e.handle, "前方三百米右转。");
    EXPECT_EQ(again.last, 0);
    EXPECT_GT(again.bytes.size(), 8000u);
    EXPECT_EQ(jTTSSessionStop(e.handle), 0);
}

TEST_F(Interface, InitialisesAgainAfterEnd) {
    std::vector<uint8_t> block(464);
    JTTS_HANDLE h = nullptr;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(jTTSInit(ttstest::packagePath(), nullptr, nullptr, &h, block.data()), 0);
        jTTSSetParam(h, PARAM_CODEPAGE, 65001);
        auto s = ttstest::speak(h, "你好。");
        EXPECT_EQ(s.last, 0);
        EXPECT_GT(s.bytes.size(), 1000u);
        EXPECT_EQ(jTTSSessionStop(h), 0);
        EXPECT_EQ(jTTSEnd(h), 0);
        EXPECT_EQ(jTTSEnd(h), 2);
    }
}

TEST_F(Interface, ContradictingDeclarationIsRefused) {
    Engine e;
    ASSERT_EQ(e.init, 0);
    EXPECT_EQ(jTTSSessionStart(e.handle, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>abc"), 17);
    uint8_t buf[64];
    uint32_t len = sizeof buf;
    EXPECT_EQ(jTTSSessionGetData(e.handle, buf, &len, 0), 8);
}

}  // namespace

namespace {

class Markup : public ttstest::EngineTest {
  protected:
    void configure() override { jTTSSetParam(e.handle, PARAM_CODEPAGE, 65001); }
    std::vector<uint8_t> say(const std::string& text) {
        auto s = ttstest::speak(e.handle, text);
        jTTSSessionStop(e.handle);
        return s.bytes;
    }
};

TEST_F(Markup, SubstitutionSpeaksTheAlias) {
    EXPECT_EQ(say("<sub alias=\"右转\">RT</sub>。"), say("右转。"));
}

TEST_F(Markup, PauseTagAddsItsSilence) {
    size_t plain = say("前方右转。").size();
    size_t paused = say("前方\\pause=500\\右转。").size();
    // ...and the two words no longer run into each other over their cross-fade
    EXPECT_EQ(paused, plain + 500 * 8 + kJoinOverlap * 2);
}

}  // namespace

namespace {

class Rates : public ttstest::EngineTest {
  protected:
    void configure() override {
        jTTSSetParam(e.handle, PARAM_CODEPAGE, 65001);
        jTTSSetParam(e.handle, PARAM_WAVEFORMAT, 0);
    }
    size_t length(int speed, int pitch) {
        jTTSSetParam(e.handle, PARAM_SPEED, speed);
        jTTSSetParam(e.handle, PARAM_PITCH, pitch);
        auto s = ttstest::speak(e.handle, "前方三百米右转。");
        jTTSSessionStop(e.handle);
        return s.bytes.size();
    }
};

TEST_F(Rates, SpeedScalesUnitsAndPausesAlike) {
    double normal = static_cast<double>(length(500, 500));
    EXPECT_NEAR(length(1000, 500) / normal, 1000.0 / 1500, 0.02);
    EXPECT_NEAR(length(0, 500) / normal, 1000.0 / 700, 0.02);
}

TEST_F(Rates, PitchChangesKeepTheDuration) {
    double normal = static_cast<double>(length(500, 500));
    EXPECT_NEAR(length(500, 1000) / normal, 1.0, 0.02);
    EXPECT_NEAR(length(500, 0) / normal, 1.0, 0.02);
}

}  // namespace
