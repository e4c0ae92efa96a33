// A spoken destination from the microphone to the recognition reply, through the fake
// recogniser that decodes what it receives and compares it with what was said.
#include <gtest/gtest.h>

#include "tests/speech/SpeechTestSupport.h"

namespace speechtest {
namespace {

class VoiceSearchEndToEnd : public SpeechTest {};

TEST_F(VoiceSearchEndToEnd, StreamsSpokenDestinationAndHandsOverTheReply) {
    speechwavs::Utterance u;
    u.silenceBefore = 0.5;
    u.speechSeconds = 1.5;
    u.silenceAfter = 1.5;
    const std::string wav = utterance("park", "导航到人民公园", u);
    const std::string reply =
        tools::FakeRecognizer::transcriptReply("导航到人民公园", "人民公园", 121.47, 31.23);
    recognizer_.expect(wav, reply);
    audio::test::setMicrophoneFile(wav);

    auto heard = std::make_shared<Heard>();
    auto c = control(heard, 1);
    c->startListenning();
    // Ready and beginning come inside startListenning.
    ASSERT_EQ(heard->events, (std::vector<std::string>{"ready:录音已经准备好", "begin"}));
    drive(*c, *heard);

    ASSERT_EQ(heard->errors, std::vector<std::string>{}) << recognizer_.lastMatch();
    ASSERT_EQ(heard->results, std::vector<std::string>{reply});
    EXPECT_EQ(heard->count("end"), 1);
    EXPECT_EQ(heard->events.back(), "result");
    EXPECT_TRUE(heard->timing.rfind("time is ", 0) == 0 && heard->timing.ends_with(" \r\n"))
        << heard->timing;
    // The detector, not the caller, ended capture: 0.9 s of quiet after the speech (which
    // ends at 2.0 s), heard within the quarter-second buffer that holds it.
    EXPECT_GT(heard->endOfSpeechAt, 2.0 + 0.9 - 0.3);
    EXPECT_LT(heard->endOfSpeechAt, 2.0 + 0.9 + 0.5);

    auto packages = recognizer_.packages();
    ASSERT_GE(packages.size(), 3u);
    std::sort(packages.begin(), packages.end(), [](const auto& a, const auto& b) {
        auto key = [](int s) { return s < 0 ? 1000 - s : s; };
        return key(a.sequence) < key(b.sequence);
    });
    EXPECT_EQ(packages[0].sequence, 0);
    EXPECT_EQ(packages[0].bodyBytes, 0u);
    EXPECT_EQ(packages[0].voiceLength, 0);
    const int n = int(packages.size()) - 1;
    for (int i = 1; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(packages[size_t(i)].sequence, i);
        EXPECT_TRUE(packages[size_t(i)].hasVoicePrefix);
        EXPECT_EQ(packages[size_t(i)].bodyBytes, 14u + 3000u);
        EXPECT_EQ(packages[size_t(i)].frames, 50);
        EXPECT_TRUE(packages[size_t(i)].framesDecode);
        EXPECT_EQ(packages[size_t(i)].voiceLength, 3000);
    }
    EXPECT_EQ(packages.back().sequence, -n);
    EXPECT_LE(packages.back().voiceLength, 3000);
    EXPECT_EQ(packages.back().bodyBytes, 14u + size_t(packages.back().voiceLength));
    for (const auto& p : packages)
        EXPECT_EQ(p.contentType, "application/x-norvi-voice,applcation/json");
    EXPECT_GE(recognizer_.lastMatch(), tools::FakeRecognizer::kMatchThreshold);
    // Everything encoded went out.
    size_t sent = 0;
    for (const auto& p : packages) sent += size_t(p.voiceLength);
    EXPECT_EQ(sent, c->mainProcess()->allWriteData().size());
    // Capture is over and its queue is gone.
    EXPECT_FALSE(c->mainProcess()->hasCaptureQueue());
}

TEST_F(VoiceSearchEndToEnd, OtherWordsThanTheRecogniserExpectsAreAServiceError) {
    // The recogniser is told the client hears one phrase and receives another: a mismatch of
    // the decoded sound, as a broken encoder would give.
    const std::string said = utterance("said", "导航到人民公园");
    const std::string expected = utterance("expected", "去滨江站", {.silenceBefore = 2.0});
    recognizer_.expect(expected, "{\"code\":0}");
    audio::test::setMicrophoneFile(said);
    auto heard = std::make_shared<Heard>();
    auto c = control(heard, 1);
    c->startListenning();
    drive(*c, *heard);
    EXPECT_EQ(heard->errors, std::vector<std::string>{"2"});
    EXPECT_TRUE(heard->results.empty());
    EXPECT_LT(recognizer_.lastMatch(), tools::FakeRecognizer::kMatchThreshold);
}

TEST_F(VoiceSearchEndToEnd, SilenceIsNoSpeech) {
    const std::string wav =
        file("silence.wav", speechwavs::wavBytes(speechwavs::quiet(4.0, 60, 2), 16000, 2));
    audio::test::setMicrophoneFile(wav);
    auto heard = std::make_shared<Heard>();
    auto c = control(heard, 1);
    c->startListenning();
    drive(*c, *heard);
    EXPECT_EQ(heard->errors, std::vector<std::string>{"11"});
    EXPECT_TRUE(heard->results.empty());
    // More than 300 unvoiced frames (3 s) before anything: the 13th buffer says so.
    EXPECT_LE(heard->buffers, 14);
    EXPECT_TRUE(recognizer_.packages().empty());
    EXPECT_FALSE(c->mainProcess()->hasCaptureQueue());
}

TEST_F(VoiceSearchEndToEnd, SinglePackageModeSendsOneFinalPackage) {
    const std::string wav = utterance("station", "去滨江站");
    const std::string reply =
        tools::FakeRecognizer::transcriptReply("去滨江站", "滨江站", 121.5, 31.2);
    recognizer_.expect(wav, reply);
    audio::test::setMicrophoneFile(wav);
    auto heard = std::make_shared<Heard>();
    auto c = control(heard, 0);
    c->startListenning();
    drive(*c, *heard);
    ASSERT_EQ(heard->results, std::vector<std::string>{reply});
    auto packages = recognizer_.packages();
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_EQ(packages[0].sequence, -1);
    EXPECT_EQ(size_t(packages[0].voiceLength), c->mainProcess()->allWriteData().size());
    EXPECT_EQ(packages[0].frames * 60, packages[0].voiceLength);
}

TEST_F(VoiceSearchEndToEnd, CancelWhileSpeakingGivesNoResultAndTheNextRunStartsFresh) {
    const std::string wav = utterance("park", "导航到人民公园", {.silenceBefore = 0.3});
    recognizer_.expect(wav, "{\"code\":0}");
    audio::test::setMicrophoneFile(wav);
    auto heard = std::make_shared<Heard>();
    auto c = control(heard, 1);
    c->startListenning();
    // Into the speech: 0.3 s of quiet and a second of words.
    for (int i = 0; i < 5; ++i) {
        const int before = heard->buffers;
        ns::ManualClock::advance(audio::MicrophoneQueue::kBufferSeconds);
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return heard->buffers > before; }, 10));
    }
    EXPECT_GT(heard->speechBytes, 0u) << "speech had begun";
    c->stopListenning();
    c->cancelListenning();
    ns::RunLoop::main().runUntil([&] { return !c->mainProcess()->hasCaptureQueue(); }, 10);
    ns::ManualClock::advance(2);
    ns::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(heard->results.empty());
    EXPECT_TRUE(heard->errors.empty());
    EXPECT_EQ(heard->count("end"), 1);
    EXPECT_FALSE(c->mainProcess()->hasCaptureQueue());

    // The next run hears only quiet. Had it kept the cancelled run's detector, that detector
    // would still be inside speech and hand the quiet on as speech; a fresh one hears nothing
    // and, after 3 s, says so.
    audio::test::setMicrophoneFile(
        file("quiet.wav", speechwavs::wavBytes(speechwavs::quiet(4.0, 60, 2), 16000, 2)));
    auto heard2 = std::make_shared<Heard>();
    auto c2 = control(heard2, 1);
    c2->startListenning();
    drive(*c2, *heard2);
    EXPECT_EQ(heard2->speechBytes, 0u);
    EXPECT_EQ(heard2->errors, std::vector<std::string>{"11"});
    EXPECT_NE(&c->mainProcess()->vad(), &c2->mainProcess()->vad());
}

TEST_F(VoiceSearchEndToEnd, MonoWavIsHeardOnBothChannels) {
    const std::string wav = utterance("mono", "去滨江站", {.channels = 1});
    recognizer_.expect(wav, "{\"code\":0,\"words\":\"去滨江站\"}");
    audio::test::setMicrophoneFile(wav);
    auto heard = std::make_shared<Heard>();
    auto c = control(heard, 1);
    c->startListenning();
    drive(*c, *heard);
    EXPECT_EQ(heard->results.size(), 1u) << (heard->errors.empty() ? "" : heard->errors[0]);
}

TEST_F(VoiceSearchEndToEnd, UnreadableWavsAreCaptureErrors) {
    const std::string good = speechwavs::wavBytes(speechwavs::quiet(1.0, 60, 2), 16000, 2);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"8 kHz", speechwavs::wavBytes(speechwavs::quiet(1.0, 60, 1), 8000, 1)},
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not a WAV", std::string(4000, 'x')},
        {"header only", good.substr(0, 30)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        audio::test::setMicrophoneFile(file("bad.wav", k.bytes));
        auto heard = std::make_shared<Heard>();
        auto c = control(heard, 1);
        c->startListenning();
        ns::RunLoop::main().runUntil([&] { return heard->done(); }, 10);
        ns::RunLoop::main().runOnce();
        // No capture began; stopping everything still says capture is over.
        EXPECT_EQ(heard->events,
                  (std::vector<std::string>{"ready:录音已经准备好", "error:3", "end"}));
        EXPECT_FALSE(c->mainProcess()->hasCaptureQueue());
    }
}

}  // namespace
}  // namespace speechtest
