// Capture: buffer size, the 15 s limit and the one buffer that still arrives after a stop;
// and what the control tells its caller around starting and stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "speech/NVMAudioTask.h"
#include "tests/speech/SpeechTestSupport.h"

namespace speechtest {
namespace {

TEST(CaptureFormatTest, AQuarterSecondIsSixteenThousandBytes) {
    NVMAudioTask task;
    AQRecorderState state;
    task.SetupAudioFormat(state, 1);
    EXPECT_EQ(state.mDataFormat.mSampleRate, 16000);
    EXPECT_EQ(state.mDataFormat.mChannelsPerFrame, 2u);
    EXPECT_EQ(state.mDataFormat.mBytesPerFrame, 4u);
    EXPECT_EQ(state.mDataFormat.mFormatFlags, 12u);
    EXPECT_EQ(state.channelMode, 1);
    EXPECT_EQ(state.lengthLimit, 480000);
    EXPECT_EQ(ComputeRecordBufferSize(state.mDataFormat, 0.25f, &state), 16000u);
    task.SetupAudioFormat(state, 0);
    EXPECT_EQ(state.channelMode, 2);
}

// Stands in for a run: counts buffers and stops capture when told to, as a run does.
struct CaptureRun : NVMAudioControlDelegate {
    std::mutex mutex;
    std::condition_variable changed;
    int buffers = 0, lastBuffers = 0, limitStops = 0;
    std::vector<int> messages;
    std::shared_ptr<AQRecorderState> state;

    void GoMainProcess(const std::vector<uint8_t>& bytes, int, bool last) override {
        std::lock_guard lock(mutex);
        EXPECT_EQ(bytes.size(), 16000u);
        ++buffers;
        if (last) ++lastBuffers;
        changed.notify_all();
    }
    void GoMainProcessToStopAudio() override {
        {
            std::lock_guard lock(mutex);
            ++limitStops;
        }
        NVMAudioControl::sharedInstance().setMainProcessVoiceEnd(true);
        NVMAudioTask().StopRecord(*state);
    }
    void GoMainProcessToMessage(int message) override {
        std::lock_guard lock(mutex);
        messages.push_back(message);
    }
    bool waitFor(int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return buffers >= n; });
    }
};

TEST_F(SpeechTest, CaptureStopsItselfAfterFifteenSecondsAndHandsOverOneLastBuffer) {
    // A steady tone for 16 s: nothing but the length limit stops it.
    std::vector<int16_t> tone(size_t(16 * 16000 * 2));
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(4000 * ((i / 40) % 2 ? 1 : -1));
    audio::test::setMicrophoneFile(file("tone.wav", speechwavs::wavBytes(tone, 16000, 2)));
    auto run = std::make_shared<CaptureRun>();
    auto& relay = NVMAudioControl::sharedInstance();
    relay.setDelegate(run);
    relay.setMainProcessVoiceEnd(false);
    NVMAudioTask task;
    run->state = task.CreateAQ(1);
    task.StartRecord(*run->state);
    for (int n = 1; n <= 60; ++n) {
        ns::ManualClock::advance(audio::MicrophoneQueue::kBufferSeconds);
        ASSERT_TRUE(run->waitFor(n)) << n;
    }
    // The 60th buffer (480000 values) stopped capture and went over as the last one; the
    // queue still delivers the buffer it held, which is dropped, and then nothing.
    auto delivered = [&] {
        std::lock_guard lock(run->state->queueMutex);
        return run->state->mQueue->buffersDelivered();
    };
    ns::ManualClock::advance(audio::MicrophoneQueue::kBufferSeconds);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (delivered() < 61 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ns::ManualClock::advance(1);
    EXPECT_EQ(delivered(), 61);
    // Joins the queue's thread, so what it counted is read safely below.
    NVMAudioTask::DisposeRecord(*run->state);
    std::lock_guard lock(run->mutex);
    EXPECT_EQ(run->buffers, 60);
    EXPECT_EQ(run->lastBuffers, 1);
    EXPECT_EQ(run->limitStops, 1);
    EXPECT_EQ(run->state->endBufferCount, 2) << "the last one and the one that followed";
    EXPECT_EQ(run->state->mCurrentPacket, 61 * 4000);
    EXPECT_EQ(run->messages, (std::vector<int>{1, 2, 3}));
    relay.resignDelegate(run.get());
}

TEST_F(SpeechTest, StopsBeforeStartOrAfterTheDetectorChangeNothing) {
    const std::string wav = utterance("station", "去滨江站");
    recognizer_.expect(wav, "{\"code\":0}");
    audio::test::setMicrophoneFile(wav);
    auto heard = std::make_shared<Heard>();
    auto c = control(heard, 1);
    c->stopListenning();
    c->startListenning();
    drive(*c, *heard);
    // The detector ended capture; the caller's stop afterwards does nothing more.
    c->stopListenning();
    c->stopListenning();
    ns::RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(heard->count("end"), 1);
    EXPECT_EQ(heard->results.size(), 1u);
    // One onBufferReceived per captured buffer, empty ones included before speech began.
    EXPECT_GE(heard->buffers, 7);
}

TEST_F(SpeechTest, ACancelBeforeStartingMeansNoReplyEver) {
    const std::string wav = utterance("station", "去滨江站");
    recognizer_.expect(wav, "{\"code\":0}");
    audio::test::setMicrophoneFile(wav);
    auto heard = std::make_shared<Heard>();
    auto c = control(heard, 1);
    c->cancelListenning();
    c->startListenning();
    ns::ManualClock::advance(2);
    ns::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(heard->events, std::vector<std::string>{});
    EXPECT_FALSE(c->mainProcess()->hasCaptureQueue());
    EXPECT_TRUE(recognizer_.packages().empty());
}

}  // namespace
}  // namespace speechtest
