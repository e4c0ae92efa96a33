// Playback reaches an installed output sink (the desktop window host's sound card) at the
// point it starts, resumes and stops, and the clock still times it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/Output.h"
#include "platform/audio/Player.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace audio {
namespace {

// One second of 8 kHz mono silence.
std::string silentWav() {
    auto le = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i));
    };
    std::string out = "RIFF";
    le(out, 36 + 16000, 4);
    out += "WAVEfmt ";
    le(out, 16, 4), le(out, 1, 2), le(out, 1, 2), le(out, 8000, 4), le(out, 16000, 4);
    le(out, 2, 2), le(out, 16, 2);
    out += "data";
    le(out, 16000, 4);
    return out + std::string(16000, '\0');
}

TEST(OutputSink, HearsStartResumeAndEveryWayPlaybackEnds) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install();
    const std::string path = sandbox.root() + "/ding.wav";
    ASSERT_TRUE(ns::files::writeAtomically(path, silentWav()));
    std::vector<std::string> heard;
    setOutputSink({[&](const void*, const std::string& p, double from, float volume) {
                       heard.push_back("start " + std::to_string(int(from * 10)) + " " +
                                       std::to_string(int(volume * 10)) + (p == path ? "" : " ?"));
                   },
                   [&](const void*) { heard.push_back("stop"); }});
    auto player = Player::create(path);
    ASSERT_TRUE(player);
    player->setVolume(0.5);
    player->play();
    ns::RunLoop::main().runFor(0.4);
    player->pause();
    player->play();                 // resumes where it paused
    ns::RunLoop::main().runFor(1);  // plays to its end
    player->play();
    player->stop();
    setOutputSink({});
    EXPECT_EQ(heard, (std::vector<std::string>{"start 0 5", "stop", "start 4 5", "stop",
                                               "start 0 5", "stop"}));
}

}  // namespace
}  // namespace audio
