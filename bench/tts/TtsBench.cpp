// Speed of five guidance prompts: real-time factor (synthesis wall time over the sound's
// length) and time to the first audio chunk, beside espeak-ng speaking the same prompts into a
// WAV file as a whole process, and zuvo-say doing the same (and flite an English sentence of the
// same length).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tts/Engine.h"
#include "tts/jTTS.h"

using namespace tts;

namespace {

const char* const kPrompts[] = {
    "前方三百米路口右转，然后沿主路继续行驶。", "前方路口右转，然后重新规划路线。",
    "您已偏离路线，正在为您重新规划。",         "前方五百米进入长安街，请靠左行驶。",
    "沿京藏高速继续行驶二十公里，到达目的地。",
};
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
        jTTSSessionStart(e.h, kPrompts[state.range(0)]);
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
BENCHMARK(BM_PromptRealTimeFactor)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 guidance prompts built from the guidance wordings with distances, road names and times.
std::vector<std::string> guidancePrompts() {
    const char* turns[] = {"左转", "右转", "掉头", "靠左", "靠右"};
    const char* roads[] = {"长安街", "中关村大街", "京藏高速", "人民路", "G6辅路"};
    const char* distances[] = {"300米", "1.5公里", "50米",  "2公里",
                               "800米", "5km",     "120米", "10公里"};
    std::vector<std::string> out;
    for (int i = 0; out.size() < 1000; ++i) {
        std::string d = distances[i % 8], t = turns[i % 5], r = roads[(i / 5) % 5];
        switch (i % 5) {
            case 0:
                out.push_back("前方" + d + t + "，进入" + r + "。");
                break;
            case 1:
                out.push_back("向前行驶" + d + "，然后" + t + "。");
                break;
            case 2:
                out.push_back("前方" + d + "，测速摄像头，限速" + std::to_string(40 + i % 5 * 20) +
                              "。");
                break;
            case 3:
                out.push_back("预计" + std::to_string(8 + i % 12) + ":" + (i % 2 ? "30" : "05") +
                              "到达，全程" + d + "。");
                break;
            default:
                out.push_back(r + "拥堵，预计通过需要" + std::to_string(3 + i % 20) + "分钟。");
                break;
        }
    }
    return out;
}

// The front end alone (normalisation to tone changes) over 1,000 prompts: prompts per second.
void BM_FrontEndGuidancePrompts(benchmark::State& state) {
    Engine e;
    if (!e.h) {
        state.SkipWithError("speech package not built");
        return;
    }
    TTSENGINE* eng = reinterpret_cast<JTTSGLOBALDATA*>(e.block.data())->engine;
    std::vector<std::vector<uint16_t>> sentences;
    for (const std::string& p : guidancePrompts()) {
        std::vector<uint16_t> s = {kSentenceBegin};
        const auto* bytes = reinterpret_cast<const uint8_t*>(p.data());
        int32_t pos = 0, end = static_cast<int32_t>(p.size());
        while (pos < end) s.push_back(GetNextChar(eng, 65001, bytes, &pos, end));
        s.push_back(kSentenceEnd);
        s.push_back(0);
        sentences.push_back(std::move(s));
    }
    TAGINFO tags[1] = {};
    TTSSTRUCTARRAY records;
    for (auto _ : state)
        for (const auto& s : sentences) {
            AnalysisText(eng, 0, s.data(), tags, &records, eng->handle.cfg, eng->handle.cfg);
            benchmark::DoNotOptimize(records.data());
        }
    state.counters["prompts_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * sentences.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrontEndGuidancePrompts)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    runCommand(state, std::string("espeak-ng -v cmn-latn-pinyin -w /tmp/zuvo-bench-espeak.wav '") +
                          kPrompts[state.range(0)] + "'");
}
BENCHMARK(BM_EspeakSameLength)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZUVO_SAY_BIN
// The same prompts to a WAV file as a whole process of ours, beside espeak-ng's.
void BM_ZuvoSaySameLength(benchmark::State& state) {
    runCommand(state, std::string(ZUVO_SAY_BIN) + " '" + kPrompts[state.range(0)] +
                          "' /tmp/zuvo-bench-say.wav");
}
BENCHMARK(BM_ZuvoSaySameLength)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
