// Figures of spoken prompts as a listener and a user of the command would take them: per prompt
// (one a line on standard input), the pace in syllables a second with the pauses left out, the
// pitch range in semitones (2nd to 98th percentile of the voiced frames), and the wall and CPU
// time of zuvo-say writing the WAV as a whole process against espeak-ng doing the same in its
// Mandarin voice, taken in alternating rounds (median of each). Both are started directly,
// without a shell, so that the times are the programs' own. Then each program's peak resident
// memory speaking the prompt, and zuvo-say's above that of the same program doing nothing (its
// usage message): what speaking the prompt costs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tts/PitchTrack.h"
#include "tools/CommandLine.h"
#include "tts/jTTS.h"

namespace {

struct Run {
    double ms = -1;    // wall time, -1 when the program failed
    double cpuMs = 0;  // user and system time
    long peakKb = 0;   // its largest resident set
};

// espeak-ng's voice "cmn" reads Chinese characters as English letters; this one speaks them.
constexpr const char* kEspeakVoice = "cmn-latn-pinyin";

// One run of the program with its arguments; `expect` is its exit status when all is well.
Run run(std::vector<std::string> args, int expect = 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expect) return {};
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return {ms, cpuMs, usage.ru_maxrss};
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

// A folder of this run's own for the files the programs write, removed with it: two runs at once
// must not write over each other's WAVs or peak figures.
class Scratch {
  public:
    Scratch() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "zuvo-figures-XXXXXX");
        if (ec) pattern = "/tmp/zuvo-figures-XXXXXX";
        if (::mkdtemp(pattern.data())) dir_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool made() const { return !dir_.empty(); }
    std::string file(const char* name) const { return dir_ + "/" + name; }

  private:
    std::string dir_;
};

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kProgram = "tts_prompt_figures";
    constexpr const char* kUsage = "usage: tts_prompt_figures [rounds] < prompts";
    if (const auto done = tools::checkWords(argc, argv, kProgram, kUsage)) return *done;
    if (argc > 2)
        return tools::refuseCommandLine(kProgram, std::string("unknown word ") + argv[2], kUsage);
    int rounds = 10;
    if (argc == 2) {
        char* end = nullptr;
        const long asked = std::strtol(argv[1], &end, 10);
        if (*end != '\0' || asked < 1 || asked > 1000)
            return tools::refuseCommandLine(
                kProgram, std::string(argv[1]) + " is not a number of rounds (1 to 1000)", kUsage);
        rounds = int(asked);
    }
    const Scratch scratch;
    if (!scratch.made()) {
        std::cerr << "no temporary folder: " << std::strerror(errno) << "\n";
        return 1;
    }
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
    // A process started from this one counts this one's memory in its peak (the peak outlives
    // the replacing of its image), so the peak is taken by time(1), whose own child starts small.
    // The footprint of the program itself is that of its usage message, with no package loaded.
    auto peakOf = [&scratch](std::vector<std::string> args, int expect) {
        const std::string out = scratch.file("peak.txt");
        args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", out});
        long kb = 0;
        for (int r = 0; r < 3; ++r) {
            if (run(args, expect).ms < 0) return -1L;
            // the figure is the last line (a failing status is told on a line before it)
            std::ifstream in(out);
            std::string line, last;
            while (std::getline(in, line))
                if (!line.empty()) last = line;
            kb = std::max(kb, std::atol(last.c_str()));
        }
        return kb;
    };
    // A voice that reads the characters as letters would make every comparison meaningless.
    {
        const std::string phonemes = scratch.file("phonemes.txt");
        std::string voice = kEspeakVoice;
        // The folder's name is quoted for the shell: a TMPDIR may hold spaces.
        if (run({"/bin/sh", "-c", "espeak-ng -v " + voice + " -q -x 前方 > '" + phonemes + "'"})
                .ms < 0) {
            std::cerr << "espeak-ng is not installed\n";
            return 1;
        }
        std::ifstream in(phonemes);
        std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (said.find("(en)") != std::string::npos) {
            std::cerr << "espeak-ng's voice " << voice << " reads Chinese as English: " << said;
            return 1;
        }
    }
    const long baseKb = peakOf({ZUVO_SAY_BIN}, 2);
    std::printf("%6s %6s %8s %8s %5s %8s %8s %5s %8s %8s %5s %8s  %s\n", "syl/s", "range",
                "ours ms", "esp ms", "x", "ours cpu", "esp cpu", "x", "ours KB", "esp KB", "x",
                "+peak KB", "prompt");
    int rc = 0;
    std::vector<double> wallRatios, cpuRatios, peakRatios;
    for (std::string text; std::getline(std::cin, text);) {
        if (text.empty()) continue;
        const std::vector<int16_t> s = tts::jtSpeakSamples(h, text);
        const double pace = syllables(text) / (ttstest::speakingMs(s, 8000) / 1000);
        const double range = ttstest::pitchSpan(ttstest::trackPitch(s, 8000));
        const std::vector<std::string> say = {ZUVO_SAY_BIN, text, scratch.file("say.wav")};
        const std::vector<std::string> espeak = {
            "espeak-ng", "-v", kEspeakVoice, "-w", scratch.file("espeak.wav"), text};
        const long peakKb = peakOf(say, 0), espeakKb = peakOf(espeak, 0);
        bool failed = peakKb < 0 || espeakKb < 0;
        std::vector<double> ours, theirs, oursCpu, theirsCpu;
        for (int r = 0; r < rounds; ++r) {
            const Run a = run(say);
            const Run b = run(espeak);
            failed = failed || a.ms < 0 || b.ms < 0;
            ours.push_back(a.ms);
            theirs.push_back(b.ms);
            oursCpu.push_back(a.cpuMs);
            theirsCpu.push_back(b.cpuMs);
        }
        if (failed) {
            std::printf("a run failed: %s\n", text.c_str());
            rc = 1;
            continue;
        }
        const double a = median(ours), b = median(theirs);
        const double ac = median(oursCpu), bc = median(theirsCpu);
        wallRatios.push_back(a / b);
        cpuRatios.push_back(bc > 0 ? ac / bc : 0);
        peakRatios.push_back(static_cast<double>(peakKb) / static_cast<double>(espeakKb));
        std::printf("%6.2f %6.1f %8.1f %8.1f %5.2f %8.1f %8.1f %5.2f %8ld %8ld %5.2f %8ld  %s\n",
                    pace, range, a, b, a / b, ac, bc, cpuRatios.back(), peakKb, espeakKb,
                    peakRatios.back(), peakKb - baseKb, text.c_str());
    }
    std::printf("median ratios to espeak-ng (%s): wall %.2f, CPU %.2f, peak memory %.2f\n",
                kEspeakVoice, median(wallRatios), median(cpuRatios), median(peakRatios));
    std::printf("(peak above zuvo-say's own %ld KB)\n", baseKb);
    jTTSEnd(h);
    return rc;
}
