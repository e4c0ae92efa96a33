// The home page's microphone in the application on the sample city: a WAV our synthesiser
// spoke is what the microphone hears, the loopback recogniser checks the sound it receives,
// and its answer opens the route to the park.
#include <gtest/gtest.h>

#include "Common/Log/WebLogger.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "tests/tools/zuvo/Journey.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakerecognizer/FakeRecognizer.h"
#include "tools/speechwavs/SpeechWavs.h"
#include "tools/zuvo/Script.h"
#include "tools/zuvo/ZuvoApp.h"
#include "tools/zuvo/ZuvoMicrophone.h"

namespace {

TEST(VoiceEntryEndToEnd, TheHomePageMicrophoneHearsTheParkAndOpensTheRouteToIt) {
    platform::test::Sandbox sandbox;
    const std::string wav = speechwavs::writeUtterance(sandbox.root(), "park", "导航到人民公园",
                                                       {.silenceBefore = 0.5, .silenceAfter = 1.5});
    ASSERT_FALSE(wav.empty()) << "the synthesiser did not speak";
    auto app = std::make_unique<tools::ZuvoApp>();
    app->setPosition({tools::ZuvoPosition::kFixed, ""});
    app->setMicrophone(wav);
    std::string error;
    ASSERT_TRUE(app->prepare(true, &error)) << error;
    ASSERT_TRUE(app->microphone());
    EXPECT_EQ(app->microphone()->phrase(), "导航到人民公园");
    app->api().setOnChange([] { ns::RunLoop::main().wake(); });
    app->launch();
    const auto text =
        ns::files::readAll(std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo/journeys/spoken.txt");
    ASSERT_TRUE(text);
    const std::string out = sandbox.root() + "/out";
    ASSERT_TRUE(app->run(tools::parseScript(*text), out, &error)) << error;

    auto* route = tools::test::routeScreenWithARoute();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(std::any_cast<std::string>(route->routeParams().at(kNavMapRouteParamEndName)),
              "人民公园");
    // The sound went through the encoder and the packages and came out as what was said.
    auto& recognizer = app->microphone()->recognizer();
    EXPECT_FALSE(recognizer.packages().empty());
    EXPECT_GE(recognizer.lastMatch(), tools::FakeRecognizer::kMatchThreshold);
    // Spoken, not typed: the park heads the history as a place the voice search found.
    auto& history = ZuvoPreference::sharedInstance().historyKeywords();
    ASSERT_FALSE(history.empty());
    auto head = std::dynamic_pointer_cast<ZVPoi>(history.front());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->name(), "人民公园");
    EXPECT_TRUE(ns::files::exists(out + "/05-route.png"));

    app.reset();
    WebLogger::sharedInstance().reset();
    ZuvoPreference::purgeSharedInstance();
    ZVScreenMap::clearScreenFactories();
    ZVInstructionManager::sharedInstance().setSlides(nullptr);
    ns::NotificationCenter::defaultCenter().reset();
}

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
