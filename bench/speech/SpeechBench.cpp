// Voice search speed: detection plus encoding against real time, and how long after the end
// of speech the final package reaches the recogniser.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "platform/audio/MicrophoneQueue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "speech/NVMPreprocessTask.h"
#include "speech/NVMSpeechControl.h"
#include "speech/NVMVad.h"
#include "tools/fakerecognizer/FakeRecognizer.h"
#include "tools/speechwavs/SpeechWavs.h"

namespace {

constexpr double kValuesPerSecond = 32000;

// "导航到人民公园" between 0.5 s and 1.5 s of quiet, as capture hands it over (two channels).
const std::vector<int16_t>& utterance() {
    static const std::vector<int16_t> values = [] {
        speechwavs::Utterance u;
        return speechwavs::compose(speechwavs::speak("导航到人民公园"), u);
    }();
    return values;
}

struct Quiet : NVMVadDelegate {
    void voiceEndDelegate(bool) override {}
    void unvaluealbeVoiceDelegate(bool) override {}
    void errorVADWork() override {}
    void pin(const std::vector<uint8_t>&) override {}
};

// Every 16000-byte buffer through a fresh detector, and its speech through the encoder, as a
// run does on its capture and encoding threads.
void BM_DetectAndEncode(benchmark::State& state) {
    const auto& values = utterance();
    if (values.empty()) return state.SkipWithError("the synthesiser did not speak");
    const size_t bufferValues = audio::MicrophoneQueue::kBufferBytes / 2;
    Quiet quiet;
    size_t encoded = 0;
    for (auto _ : state) {
        NVMVad vad(1);
        vad.setDelegate(&quiet);
        for (size_t at = 0; at < values.size(); at += bufferValues) {
            const size_t n = std::min(bufferValues, values.size() - at);
            std::vector<uint8_t> bytes(n * 2);
            std::memcpy(bytes.data(), values.data() + at, n * 2);
            const auto speech = vad.getVadData(bytes, 1, at + n >= values.size());
            encoded += NVMPreprocessTask::encode(speech).size();
        }
    }
    benchmark::DoNotOptimize(encoded);
    const double audioSeconds = double(values.size()) / kValuesPerSecond;
    state.counters["audio_s"] = audioSeconds;
    // Seconds of work per second of sound, from the mean time of one pass.
    state.counters["rtf"] =
        benchmark::Counter(double(state.iterations()) * audioSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DetectAndEncode)->Unit(benchmark::kMillisecond);

struct Listener : NVMSpeechDelegate {
    bool done = false;
    int buffers = 0;
    double endOfSpeechClock = -1;
    void onReadyForSpeech(const std::string&) override {}
    void onBeginningOfSpeech() override {}
    void onRmsChanged(float) override {}
    void onBufferReceived(const std::vector<uint8_t>&) override { ++buffers; }
    void onEndOfSpeech() override { endOfSpeechClock = ns::Clock::monotonic(); }
    void onResult(const std::string&, const std::string&) override { done = true; }
    void onError(const std::string&) override { done = true; }
};

// A whole recognition on the manual clock: the clock is moved a buffer at a time, and the
// real time from handing over the buffer after which capture ended to the final package's
// arrival at the recogniser is the client's own delay. The end-of-speech delay in clock
// time (detector rule and buffering) is reported beside it.
void BM_EndOfSpeechToFinalPackage(benchmark::State& state) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install();
    const std::string wav = sandbox.root() + "/park.wav";
    speechwavs::writeFile(wav, speechwavs::wavBytes(utterance(), 16000, 2));
    tools::FakeRecognizer recognizer;
    recognizer.expect(wav, "{\"code\":0}");
    audio::test::setMicrophoneFile(wav);
    double clockDelay = 0, realDelay = 0;
    for (auto _ : state) {
        auto listener = std::make_shared<Listener>();
        NVMSettingConfig config;
        config.POST_URL = recognizer.postURL();
        auto control = std::make_shared<NVMSpeechControl>();
        control->initializeObject(0, 5, 0, 1, 9, 0, 0, 1, 1, "", "navpoi_search", "{}", config);
        control->setM_NVMSpeechDelegate(listener);
        const size_t before = recognizer.packages().size();
        const double start = ns::Clock::monotonic();
        control->startListenning();
        auto run = control->mainProcess();
        std::chrono::steady_clock::time_point lastHandedOver;
        while (run->hasCaptureQueue()) {
            const int seen = listener->buffers;
            lastHandedOver = std::chrono::steady_clock::now();
            ns::ManualClock::advance(audio::MicrophoneQueue::kBufferSeconds);
            ns::RunLoop::main().runUntil(
                [&] { return listener->buffers > seen || !run->hasCaptureQueue(); }, 10);
        }
        auto finalArrived = [&] {
            auto packages = recognizer.packages();
            for (size_t i = before; i < packages.size(); ++i)
                if (packages[i].sequence < 0) return true;
            return false;
        };
        ns::RunLoop::main().runUntil(finalArrived, 10);
        realDelay +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - lastHandedOver)
                .count();
        ns::RunLoop::main().runUntil([&] { return listener->done; }, 10);
        // Speech ends 0.5 s + its length into the file.
        const double speechEnd =
            start + 0.5 + double(speechwavs::speak("导航到人民公园").size()) / 16000;
        clockDelay +=
            listener->endOfSpeechClock - speechEnd + audio::MicrophoneQueue::kBufferSeconds;
    }
    state.counters["clock_delay_s"] = clockDelay / double(state.iterations());
    state.counters["client_delay_ms"] = 1000 * realDelay / double(state.iterations());
    audio::test::setMicrophoneFile("");
}
BENCHMARK(BM_EndOfSpeechToFinalPackage)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
