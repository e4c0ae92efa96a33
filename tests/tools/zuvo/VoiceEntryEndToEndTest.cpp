// zuvo's microphone: which phrase a WAV says, as the loopback recogniser tells it (the spoken
// journey, from the home page's microphone to arrival, is among the journeys).
#include <gtest/gtest.h>

#include <string>

#include "platform/ns/Sandbox.h"
#include "tools/speechwavs/SpeechWavs.h"
#include "tools/zuvo/ZuvoMicrophone.h"

namespace {

// The phrase a WAV says decides the recogniser's answer: each spoken phrase is told from the
// other, however it sits in its silences, and sound that is no phrase is none.
TEST(ZuvoMicrophone, TellsWhichPhraseAWavSays) {
    platform::test::Sandbox sandbox;
    const std::string dir = sandbox.root();
    const std::string noise = dir + "/noise.wav";
    ASSERT_TRUE(speechwavs::writeFile(
        noise, speechwavs::wavBytes(speechwavs::quiet(3.0, 2000, 2), 16000, 2)));
    const std::string text = dir + "/text.wav";
    ASSERT_TRUE(speechwavs::writeFile(text, std::string(20000, 'x')));
    const struct {
        std::string wav;
        const char* words;
        const char* place;
    } cases[] = {
        {speechwavs::writeUtterance(dir, "park", "导航到人民公园"), "导航到人民公园", "人民公园"},
        {speechwavs::writeUtterance(dir, "station", "去滨江站",
                                    {.silenceBefore = 1.2, .silenceAfter = 0.4, .channels = 1}),
         "去滨江站", "滨江站"},
        {noise, "", ""},
        {text, "", ""},
        {dir + "/missing.wav", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wav);
        ASSERT_FALSE(c.wav.empty()) << "the synthesiser did not speak";
        const auto said = tools::ZuvoMicrophone::phraseOf(c.wav);
        EXPECT_EQ(said.words, c.words);
        EXPECT_EQ(said.place, c.place);
    }
}

}  // namespace
