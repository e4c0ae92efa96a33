// Speed of a 20-character guidance prompt: real-time factor (synthesis wall time over the
// sound's length) and time to the first audio chunk, beside flite and espeak-ng speaking a
// sentence of the same length into a WAV file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tts/jTTS.h"

namespace {

const char* kPrompt = "前方三百米路口右转，然后沿主路继续行驶。";  // 20 characters
const char* kEnglish = "In three hundred metres turn right, then stay on the main road.";

struct Engine {
    std::vector<uint8_t> block = std::vector<uint8_t>(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    Engine() {
        if (jTTSInit(ZUVO_TTS_PACKAGE, nullptr, nullptr, &h, block.data()) == 0) {
            jTTSSetParam(h, PARAM_CODEPAGE, 65001);
            jTTSSetParam(h, PARAM_VOLUME, 800);
            jTTSSetParam(h, PARAM_WAVEFORMAT, 14);
        }
    }
    ~Engine() {
        if (h) jTTSEnd(h);
    }
};

void BM_PromptRealTimeFactor(benchmark::State& state) {
    Engine e;
    if (!e.h) {
        state.SkipWithError("speech package not built");
        return;
    }
    uint8_t buf[4096];
    double audioSeconds = 0, wallSeconds = 0, firstChunkSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        jTTSSessionStart(e.h, kPrompt);
        uint64_t bytes = 0;
        bool first = true;
        for (;;) {
            uint32_t len = sizeof buf;
            if (jTTSSessionGetData(e.h, buf, &len, 0) != 6) break;
            if (first) {
                firstChunkSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                first = false;
            }
            bytes += len;
        }
        jTTSSessionStop(e.h);
        wallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        audioSeconds += bytes / 88200.0;
    }
    state.counters["rtf"] = wallSeconds / audioSeconds;
    state.counters["first_chunk_ms"] =
        1000 * firstChunkSeconds / static_cast<double>(state.iterations());
    state.counters["audio_s"] = audioSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PromptRealTimeFactor)->Unit(benchmark::kMillisecond)->UseRealTime();

void runCommand(benchmark::State& state, const std::string& cmd) {
    if (std::system(("command -v " + cmd.substr(0, cmd.find(' ')) + " >/dev/null 2>&1").c_str()) !=
        0) {
        state.SkipWithError("command not installed");
        return;
    }
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("command failed");
}

void BM_FliteSameLength(benchmark::State& state) {
    runCommand(state, std::string("flite -t '") + kEnglish + "' -o /tmp/zuvo-bench-flite.wav");
}
BENCHMARK(BM_FliteSameLength)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EspeakSameLength(benchmark::State& state) {
    runCommand(state,
               std::string("espeak-ng -v cmn -w /tmp/zuvo-bench-espeak.wav '") + kPrompt + "'");
}
BENCHMARK(BM_EspeakSameLength)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
