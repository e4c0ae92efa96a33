// Figures of spoken prompts as a listener and a user of the command would take them: per prompt
// (one a line on standard input), the pace in syllables a second with the pauses left out, the
// pitch range in semitones (2nd to 98th percentile of the voiced frames), and the wall time of
// zuvo-say writing the WAV as a whole process against espeak-ng doing the same, taken in
// alternating rounds (median of each). Both are started directly, without a shell, so that the
// times are the programs' own.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tests/tts/PitchTrack.h"
#include "tts/jTTS.h"

namespace {

extern "C" char** environ;

// Wall time of one run of the program with its arguments, or -1 when it fails.
double runMs(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Syllables the voice says: Chinese characters, and digits and letters as a rough one each.
int syllables(const std::string& text) {
    int n = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xE4 && c <= 0xE9) {
            ++n;
            i += 3;
        } else if (c >= 0x80) {
            i += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        } else {
            n += std::isalnum(c) ? 1 : 0;
            ++i;
        }
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    std::vector<uint8_t> block(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    const std::string resources = ZUVO_TTS_RESOURCES;
    const std::string dm = resources + "/DMPackage.dat";
    if (jTTSInit((resources + "/CNPackage.dat").c_str(), nullptr, dm.c_str(), &h, block.data()) !=
        0) {
        std::cerr << "no speech package under " << resources << "\n";
        return 1;
    }
    jTTSSetParam(h, PARAM_CODEPAGE, 65001);
    jTTSSetParam(h, PARAM_WAVEFORMAT, 0);
    std::printf("%-40s %8s %8s %9s %9s %6s\n", "prompt", "syl/s", "range", "ours ms", "espeak ms",
                "ratio");
    for (std::string text; std::getline(std::cin, text);) {
        if (text.empty()) continue;
        const std::vector<int16_t> s = tts::jtSpeakSamples(h, text);
        const double pace = syllables(text) / (ttstest::speakingMs(s, 8000) / 1000);
        const double range = ttstest::pitchSpan(ttstest::trackPitch(s, 8000));
        std::vector<double> ours, theirs;
        for (int r = 0; r < rounds; ++r) {
            ours.push_back(runMs({ZUVO_SAY_BIN, text, "/tmp/zuvo-figures-say.wav"}));
            theirs.push_back(
                runMs({"espeak-ng", "-v", "cmn", "-w", "/tmp/zuvo-figures-espeak.wav", text}));
        }
        const double a = median(ours), b = median(theirs);
        std::printf("%-40s %8.2f %8.1f %9.1f %9.1f %6.2f\n", text.c_str(), pace, range, a, b,
                    b > 0 ? a / b : 0);
    }
    jTTSEnd(h);
    return 0;
}
