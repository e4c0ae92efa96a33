// Sound headless: WAV headers checked before use, players timed and logged on the manual clock,
// interruptions, and the microphone reading a WAV file in quarter-second buffers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/audio/MicrophoneQueue.h"
#include "platform/audio/Player.h"
#include "platform/audio/Session.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Digest.h"
#include "platform/ns/Record.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace {

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
}
void put16(std::string& s, uint16_t v) {
    s += char(v);
    s += char(v >> 8);
}

// A 16-bit PCM WAV whose sample n is n (mod 2^16); `extra` goes between fmt and data.
std::string wav(int rate, int channels, size_t samples, const std::string& extra = "") {
    std::string data;
    for (size_t n = 0; n < samples * size_t(channels); ++n)
        put16(data, uint16_t(n / size_t(channels)));
    std::string out = "RIFF";
    put32(out, uint32_t(4 + 24 + extra.size() + 8 + data.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, uint16_t(channels));
    put32(out, uint32_t(rate));
    put32(out, uint32_t(rate * channels * 2));
    put16(out, uint16_t(channels * 2));
    put16(out, 16);
    out += extra + "data";
    put32(out, uint32_t(data.size()));
    return out + data;
}

struct PlayerRecorder : audio::PlayerDelegate, audio::SessionDelegate {
    std::vector<std::string> events;
    void didFinishPlaying(audio::Player&, bool ok) override {
        events.push_back(std::string(ok ? "finished" : "failed") + " at " +
                         std::to_string(ns::Clock::monotonic() - start));
    }
    void beginInterruption() override { events.push_back("begin"); }
    void endInterruption(bool resume) override { events.push_back(resume ? "end resume" : "end"); }
    double start = ns::Clock::monotonic();
};

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override { ns::ManualClock::install(); }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = sandbox_.root() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    platform::test::Sandbox sandbox_;
};

using PlatformEndToEnd = AudioTest;

TEST_F(PlatformEndToEnd, WavPlayerPlaysForItsDurationOnTheClockAndIsLogged) {
    const std::string bytes = wav(8000, 1, 20000);  // 40000 data bytes at 16000 bytes/s
    const std::string path = write("prompt.wav", bytes);
    ns::Error error;
    auto player = audio::Player::create(path, &error);
    ASSERT_TRUE(player) << error.localizedDescription();
    EXPECT_DOUBLE_EQ(player->duration(), 2.5);
    auto recorder = std::make_shared<PlayerRecorder>();
    recorder->start = ns::Clock::monotonic();
    player->setDelegate(recorder);
    player->setVolume(0.5f);
    const double wallStart = ns::Clock::now();
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    ns::RunLoop::main().runFor(2);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_DOUBLE_EQ(player->currentTime(), 2);
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(recorder->events, std::vector<std::string>{"finished at 2.500000"});
    EXPECT_FALSE(player->isPlaying());

    auto log = audio::test::playLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].file, path);
    EXPECT_EQ(log[0].hash, ns::digest::md5Hex(bytes));
    EXPECT_DOUBLE_EQ(log[0].start, wallStart);
    EXPECT_DOUBLE_EQ(log[0].end, wallStart + 2.5);
    EXPECT_EQ(log[0].volume, 0.5f);
    EXPECT_EQ(log[0].ended, "finished");
    EXPECT_EQ(platform::Record::entries("audio.play").size(), 1u);

    // Missing and invalid files fail when the player is made.
    for (const std::string& bad : {sandbox_.root() + "/none.wav", write("text.wav", "not a sound"),
                                   write("cut.wav", bytes.substr(0, bytes.size() / 2))}) {
        ns::Error e;
        EXPECT_FALSE(audio::Player::create(bad, &e)) << bad;
        EXPECT_EQ(e.domain, audio::kErrorDomain) << bad;
    }
}

TEST_F(AudioTest, WavHeadersAreCheckedBeforeUse) {
    const std::string good = wav(16000, 2, 100);
    std::string badRate = good;
    badRate[28] = 1;  // byte rate no longer rate x block
    std::string streamed = good;
    std::memset(streamed.data() + 40, 0xff, 4);  // size left unset by a streaming writer
    std::string list = "LIST";
    put32(list, 3);
    list += "abc";
    list += '\0';  // odd chunk, padded
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        size_t dataSize;
    };
    const Case cases[] = {
        {"plain", good, true, 400},
        {"odd chunk before data", wav(16000, 2, 100, list), true, 400},
        {"streamed size", streamed, true, 400},
        {"not riff", "RIFX" + good.substr(4), false, 0},
        {"inconsistent rate", badRate, false, 0},
        {"short format chunk", good.substr(0, 30), false, 0},
        {"no data chunk", good.substr(0, 36), false, 0},
        {"data cut short", good.substr(0, good.size() - 1), false, 0},
        {"empty", "", false, 0},
    };
    for (const auto& c : cases) {
        std::string why;
        auto info = audio::parseWav(c.bytes, &why);
        EXPECT_EQ(info.has_value(), c.ok) << c.name << ": " << why;
        if (info) {
            EXPECT_EQ(info->dataSize, c.dataSize) << c.name;
        } else {
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
}

TEST_F(AudioTest, PauseStopAndInterruptionEndPlaybackAsLogged) {
    auto recorder = std::make_shared<PlayerRecorder>();
    audio::Session::sharedInstance().setDelegate(recorder);
    auto player = audio::Player::create(write("ding.wav", wav(8000, 1, 20000)));
    ASSERT_TRUE(player);
    player->setDelegate(recorder);

    player->play();
    ns::RunLoop::main().runFor(1);
    player->pause();
    ns::RunLoop::main().runFor(5);
    EXPECT_TRUE(recorder->events.empty()) << "a paused player does not finish";
    player->play();
    ns::RunLoop::main().runFor(1.5);
    EXPECT_EQ(recorder->events, std::vector<std::string>{"finished at 7.500000"});

    recorder->events.clear();
    player->play();
    ns::RunLoop::main().runFor(1);
    player->stop();
    player->play();
    audio::test::interrupt(true);
    audio::test::interrupt(false, true);
    ns::RunLoop::main().runFor(5);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin", "end resume"}));
    auto log = audio::test::playLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].ended, "stopped");
    EXPECT_DOUBLE_EQ(log[1].end - log[1].start, 1);
    EXPECT_EQ(log[2].ended, "interrupted");
    EXPECT_DOUBLE_EQ(log[2].end, log[2].start);
}

TEST_F(AudioTest, MicrophoneReadsTheWavInQuarterSecondBuffersThenSilence) {
    // 0.3 s of mono: 9600 bytes, 19200 once both channels carry it.
    audio::test::setMicrophoneFile(write("speech.wav", wav(16000, 1, 4800)));
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<int, std::vector<uint8_t>>> buffers;
    bool onMain = false;
    audio::MicrophoneQueue mic([&](int index, const std::vector<uint8_t>& bytes) {
        std::lock_guard lock(mutex);
        onMain |= ns::isMainThread();
        buffers.emplace_back(index, bytes);
        arrived.notify_all();
    });
    auto waitFor = [&](size_t n) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(10),
                                [&] { return buffers.size() >= n; });
    };
    ASSERT_TRUE(mic.start());
    for (size_t n = 1; n <= 3; ++n) {
        ns::ManualClock::advance(audio::MicrophoneQueue::kBufferSeconds);
        ASSERT_TRUE(waitFor(n)) << n;
    }
    mic.stop();
    ns::ManualClock::advance(audio::MicrophoneQueue::kBufferSeconds);
    ASSERT_TRUE(waitFor(4));
    ns::ManualClock::advance(1);
    mic.dispose();
    EXPECT_FALSE(mic.isRunning());

    std::lock_guard lock(mutex);
    ASSERT_EQ(buffers.size(), 4u) << "stop lets one more buffer through";
    EXPECT_FALSE(onMain);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(buffers[i].first, int(i % 3));
        EXPECT_EQ(buffers[i].second.size(), 16000u);
    }
    auto sample = [&](size_t buffer, size_t frame, int channel) {
        const auto& b = buffers[buffer].second;
        const size_t at = frame * 4 + size_t(channel) * 2;
        return int(b[at] | b[at + 1] << 8);
    };
    EXPECT_EQ(sample(0, 0, 0), 0);
    EXPECT_EQ(sample(0, 1234, 0), 1234);
    EXPECT_EQ(sample(0, 1234, 1), 1234) << "mono reaches both channels";
    EXPECT_EQ(sample(1, 0, 1), 4000);
    EXPECT_EQ(sample(1, 799, 0), 4799);
    EXPECT_EQ(sample(1, 800, 0), 0) << "silence after the file";
    EXPECT_EQ(std::count(buffers[2].second.begin(), buffers[2].second.end(), 0), 16000);

    audio::test::setMicrophoneFile(write("phone.wav", wav(8000, 1, 100)));
    audio::MicrophoneQueue wrongRate([](int, const std::vector<uint8_t>&) {});
    ns::Error error;
    EXPECT_FALSE(wrongRate.start(&error));
    EXPECT_EQ(error.domain, audio::kErrorDomain);
}

}  // namespace
