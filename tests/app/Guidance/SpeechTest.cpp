// Spoken prompts on a running session: the chime and the synthesised remainder, every end of a
// prompt clearing the busy flag, calls and interruptions, bad texts, and a main thread that
// never waits for the speech engine.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "naviengine/src/guidance/Player.h"
#include "platform/audio/Session.h"
#include "platform/ns/Log.h"
#include "tests/app/Guidance/GuidanceFixture.h"
#include "tests/app/Guidance/SpeechSupport.h"
#include "tests/fixtures/FifoRelease.h"

using guidance_test::GuidanceTest;

namespace {

class Speech : public GuidanceTest {
  protected:
    Speech() {
        EXPECT_TRUE(std::filesystem::exists(std::string(ZUVO_TTS_RESOURCES) + "/CNPackage.dat"))
            << "the speech package is not built";
        EXPECT_TRUE(plan({x0 + 900, y0 + 700}, {x0 + 2300, y0 + 1900}));
        int handedOver = 0;
        const auto counter = ns::NotificationCenter::defaultCenter().addObserver(
            kNotifyPlayTTS, nullptr, [&](const ns::Notification&) { ++handedOver; });
        EXPECT_NE(open(), nullptr);
        EXPECT_TRUE(screen->sessionRunning());
        // The engine's threads sleep on the manual clock but work in real time, so a prompt
        // they were woken for can still be on its way after the clock has moved well past it.
        // Both clocks are given time: a little of the manual one a turn (more while a prompt
        // plays, which runs on the manual clock alone), and a few real milliseconds.
        using Steady = std::chrono::steady_clock;
        const auto waitBoth = [&](double realSeconds, const std::function<bool()>& done) {
            const auto until = Steady::now() + std::chrono::duration<double>(realSeconds);
            while (!done() && Steady::now() < until) {
                runFor(screen && screen->audioPlayer()->isPlaying() ? 0.5 : 0.05);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return done();
        };
        EXPECT_TRUE(waitBoth(60, [&] { return handedOver > 0; })) << "the engine never spoke";
        // The start prompts spoken and done with. Paused, the engine makes no more: the pause
        // waits for the core thread's pass, and the player keeps a prompt in its queue until it
        // has handed it over, busy first. So an empty queue, the speech queue through what it
        // was given, and neither busy nor playing is the end of them; it has to hold over a
        // second of the manual clock (three of the engine player's polls).
        engine->pauseNavi();
        const auto quiet = [&] {
            auto* block = engine->manager().engineBlock();
            if (!block->player || block->player->queued() != 0) return false;
            ZVNavViewController::speechQueue().sync([] {});
            return !isTTSPlaying() && !screen->audioPlayer()->isPlaying();
        };
        double clockSince = ns::Clock::monotonic();
        EXPECT_TRUE(waitBoth(120, [&] {
            if (!quiet()) clockSince = ns::Clock::monotonic();
            return ns::Clock::monotonic() - clockSince > 1.0;
        })) << "the engine's start prompts never ended";
        ns::NotificationCenter::defaultCenter().remove(counter);
        audio::test::clearPlayLog();
    }
    // A prompt as the engine hands it over: busy first, then the notification.
    void speak(const std::string& text) {
        setIsTTSPlaying(true);
        Json::Value info(Json::objectValue);
        info[kNavCallBackTTSText] = text;
        post(kNotifyPlayTTS, info);
    }
    bool played(size_t count) {
        return settle([&] { return plays().size() >= count && !isTTSPlaying(); }, 400, 0.5);
    }
    static bool endsWith(const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }
};

}  // namespace

TEST_F(Speech, AChimePromptPlaysTheChimeThenOurWavOfTheRest) {
    // A paused engine may still hand over a prompt it had under way, which rightly cuts the
    // chime short; such a round says nothing of the chime prompt and is spoken again.
    const auto chime = [&](const std::vector<audio::PlayEntry>& log) {
        return std::find_if(log.begin(), log.end(), [](const audio::PlayEntry& e) {
            return endsWith(e.file, "/ding.wav");
        });
    };
    std::vector<audio::PlayEntry> log;
    for (int round = 0; round < 5; ++round) {
        audio::test::clearPlayLog();
        speak("叮~前方路口右转");
        ASSERT_TRUE(settle(
            [&] {
                log = plays();
                const auto at = chime(log);
                return at != log.end() && std::next(at) != log.end() && !isTTSPlaying();
            },
            400, 0.5));
        if (log.size() == 2) break;
    }
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(endsWith(log[0].file, "/ding.wav")) << log[0].file;
    EXPECT_EQ(log[0].ended, "finished");
    EXPECT_EQ(log[1].ended, "finished");
    EXPECT_LE(log[0].end, log[1].start);
    EXPECT_EQ(screen->ttsText(), "前方路口右转");
    EXPECT_FALSE(isTTSPlaying());
    screen->stopNavigation();
    EXPECT_EQ(log[1].hash, guidance_test::promptWavHash("前方路口右转"));
}

TEST_F(Speech, EveryEndOfAPromptClearsTheBusyFlag) {
    // Stopped during playback.
    speak("前方五百米进入长安街");
    ASSERT_TRUE(settle([&] { return screen->audioPlayer()->isPlaying(); }));
    EXPECT_TRUE(isTTSPlaying());
    post(kNotifyStopTTS);
    EXPECT_FALSE(isTTSPlaying());
    EXPECT_EQ(plays().back().ended, "stopped");

    // Interrupted.
    speak("前方五百米进入长安街");
    ASSERT_TRUE(settle([&] { return screen->audioPlayer()->isPlaying(); }));
    audio::test::interrupt(true);
    EXPECT_FALSE(isTTSPlaying());
    EXPECT_EQ(plays().back().ended, "interrupted");
    audio::test::interrupt(false, true);
    EXPECT_TRUE(screen->needPlayTTS());

    // Dropped during a call, spoken again after it.
    screen->callEventCenterDidReceivedCallStateIncomingEvent();
    const size_t before = plays().size();
    speak("前方五百米进入长安街");
    EXPECT_FALSE(isTTSPlaying());
    screen->callEventCenterDidReceivedCallStateDisconnectedEvent();
    speak("前方五百米进入长安街");
    ASSERT_TRUE(played(before + 1));
    EXPECT_EQ(plays().size(), before + 1);

    // "导航将继续" is for background guidance only.
    speak(ZVNavViewController::kContinueText);
    EXPECT_FALSE(isTTSPlaying());
    runFor(1);
    EXPECT_EQ(plays().size(), before + 1);
}

TEST_F(Speech, BadTextsAreSkippedOrSpokenInPartWithoutStallingTheEngine) {
    speak("");
    EXPECT_FALSE(isTTSPlaying());
    std::string longText;
    for (int i = 0; i < 1000; ++i) longText += "前方路口";  // 4,000 characters, 12,000 bytes
    longText += "右转";
    speak(longText);
    ASSERT_TRUE(played(1));
    EXPECT_EQ(plays()[0].ended, "finished");
    // Cut to the first characters: half a minute of speech at most.
    EXPECT_LT(plays()[0].end - plays()[0].start, 30);
    // Text that is not UTF-8 never reaches the screen: the bridge takes it silently.
    EXPECT_EQ(navbridge::driveTTSCallback(nullptr, navbridge::kTTSSpeak, "\xE5\x89"), 1);
    EXPECT_FALSE(isTTSPlaying());
}

TEST_F(Speech, NoSpeechFileOrAnUnplayableFileClearsTheBusyFlag) {
    // The speech engine cannot start (no packages where it looks): nothing to play.
    screen->stopNavigation();
    ZVNavEnvironment e = ZVNavEnvironment::current();
    e.speechResources = [] { return std::string("/nonexistent"); };
    ZVNavEnvironment::install(e);
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen->sessionRunning());
    speak("前方路口右转");
    ASSERT_TRUE(settle([] { return !isTTSPlaying(); }));
    EXPECT_TRUE(plays().empty());
    // The chime missing from the bundle: the rest is still spoken (and fails the same way).
    speak("叮~前方路口右转");
    ASSERT_TRUE(settle([] { return !isTTSPlaying(); }));
}

TEST_F(Speech, TheMainThreadNeverWaitsForTheSpeechEngine) {
    // The speech queue is held busy; everything the main thread does with prompts, up to the
    // end of the session, returns meanwhile.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> holding{false};
    ZVNavViewController::speechQueue().async([&] {
        holding = true;
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
    });
    while (!holding) std::this_thread::yield();
    speak("前方路口右转");
    speak("叮~前方路口左转");
    runFor(1);
    post(kNotifyStopTTS);
    screen->stopNavigation();
    EXPECT_FALSE(screen->sessionRunning());
    EXPECT_FALSE(isTTSPlaying());
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    EXPECT_TRUE(dispatch::test::waitIdle(30));
    runFor(1);
    // What was queued for the ended session is dropped, not played.
    for (const auto& p : plays()) EXPECT_TRUE(endsWith(p.file, "/ding.wav")) << p.file;
}

// A FIFO left where the prompt file is holds neither the speech queue nor guidance: that prompt
// is dropped, the FIFO set aside and named, and the next prompt is spoken from a new file.
TEST_F(Speech, AFifoInThePromptFilesPlaceHoldsNoPrompt) {
    // The session's prompt file: the one name in the caches made of 36 hex digits and dashes.
    std::string prompt;
    for (const auto& name : ns::files::list(ns::paths::caches()))
        if (name.size() == 36 && name[8] == '-' && name[23] == '-')
            prompt = ns::paths::caches() + "/" + name;
    ASSERT_FALSE(prompt.empty());
    ASSERT_TRUE(ns::files::removeAll(prompt));
    ASSERT_EQ(::mkfifo(prompt.c_str(), 0600), 0);
    ns::test::LogCapture log;
    {
        fixtures::FifoRelease release(prompt);
        speak("前方路口右转");
        EXPECT_TRUE(settle([] { return !isTTSPlaying(); }));
        EXPECT_TRUE(dispatch::test::waitIdle(30));
        EXPECT_FALSE(release.fired());
    }
    EXPECT_TRUE(log.contains(prompt + " is not a file")) << ::testing::PrintToString(log.lines());
    struct stat aside {};
    ASSERT_EQ(::lstat((prompt + ".unreadable").c_str(), &aside), 0);
    EXPECT_TRUE(S_ISFIFO(aside.st_mode));

    audio::test::clearPlayLog();
    speak("前方路口右转");
    ASSERT_TRUE(played(1));
    EXPECT_EQ(plays().back().ended, "finished");
}
