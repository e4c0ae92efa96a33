// Every value of the rate controls, set as a parameter or by markup, is spoken to its end within
// a bound. The syntheses run in a child process under a deadline, so that one that never ends
// fails the test instead of holding the suite.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/tts/TtsTestSupport.h"
#include "tts/jTTS.h"

using namespace tts;

namespace {

// Runs `work` in a child process, which names each case on `fd` before it runs it and ends
// each failed one with a line of its own. Returns the child's failures, or the case it was
// in when `seconds` ran out.
std::string runBounded(int seconds, const std::function<void(int fd)>& work) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        work(out[1]);
        ::_exit(0);
    }
    ::close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string report;
    bool ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            ended = true;
            break;
        }
        report.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string failures;
    std::string current;
    for (size_t at = 0; at < report.size();) {
        const size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end - at);
        at = end == std::string::npos ? report.size() : end + 1;
        if (line.rfind("case ", 0) == 0)
            current = line.substr(5);
        else
            failures += line + "\n";
    }
    if (!ended)
        failures += "no end within " + std::to_string(seconds) + " s, at " + current + "\n";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failures += "the child ended abnormally at " + current + "\n";
    return failures;
}

void say(int fd, const std::string& line) {
    const std::string l = line + "\n";
    if (::write(fd, l.data(), l.size()) < 0) ::_exit(2);
}

// An engine as the prompt layer starts it: its output format, volume and speed.
struct PromptEngine {
    std::vector<uint8_t> block = std::vector<uint8_t>(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    PromptEngine() {
        StartPromptEngine(std::filesystem::path(ttstest::packagePath()).parent_path().string(), &h,
                          block.data());
    }
    ~PromptEngine() {
        if (h) jTTSEnd(h);
    }
    // The bytes of a whole text; empty when it did not end as a text ends.
    std::vector<uint8_t> speak(const std::string& text) {
        ttstest::Spoken s = ttstest::speak(h, text);
        jTTSSessionStop(h);
        return s.last == 0 ? s.bytes : std::vector<uint8_t>{};
    }
};

constexpr int kBoundSeconds = 15;

}  // namespace

TEST(RateRange, EverySpeedAndPitchOfTheRangeIsSpokenToTheEnd) {
    ASSERT_TRUE(ttstest::havePackage()) << ttstest::packagePath();
    const std::string failures = runBounded(kBoundSeconds, [](int fd) {
        PromptEngine e;
        if (!e.h) return say(fd, "the engine does not start");
        std::vector<size_t> bytesAt(1001);
        for (int v = 0; v <= 1000; ++v) {
            say(fd, "case speed " + std::to_string(v));
            jTTSSetParam(e.h, PARAM_SPEED, v);
            bytesAt[size_t(v)] = e.speak("右").size();
            if (bytesAt[size_t(v)] == 0) say(fd, "speed " + std::to_string(v) + " says nothing");
        }
        // the speed is heard: the slowest is the longest, the fastest the shortest
        if (!(bytesAt[0] > bytesAt[500] && bytesAt[500] > bytesAt[1000]))
            say(fd, "lengths at speed 0, 500, 1000: " + std::to_string(bytesAt[0]) + " " +
                        std::to_string(bytesAt[500]) + " " + std::to_string(bytesAt[1000]));
        for (int v = 0; v <= 1000; ++v) {
            say(fd, "case pitch " + std::to_string(v) + " at speed 0");
            jTTSSetParam(e.h, PARAM_SPEED, 0);
            jTTSSetParam(e.h, PARAM_PITCH, v);
            if (e.speak("右").empty()) say(fd, "pitch " + std::to_string(v) + " says nothing");
        }
    });
    EXPECT_EQ(failures, "");
}

TEST(RateRange, EveryMarkedUpRateIsSpokenToTheEnd) {
    ASSERT_TRUE(ttstest::havePackage()) << ttstest::packagePath();
    std::vector<std::string> texts;
    for (const char* name : {"speed", "pitch", "volume"}) {
        for (char d = '0'; d <= '9'; ++d)
            texts.push_back("\\" + std::string(name) + "=" + d + "\\前方右转");
        texts.push_back("\\" + std::string(name) + "=\\前方右转");
    }
    const std::vector<std::pair<const char*, std::vector<std::string>>> named = {
        {"rate", {"x-fast", "fast", "medium", "slow", "x-slow", "l5"}},
        {"pitch", {"x-high", "high", "medium", "low", "x-low"}},
        {"volume", {"silent", "x-soft", "soft", "medium", "loud", "x-loud"}}};
    for (const auto& [attribute, values] : named) {
        for (char d = '0'; d <= '9'; ++d)
            texts.push_back("<prosody " + std::string(attribute) + "=\"L" + d +
                            "\">前方</prosody>右转");
        for (const std::string& v : values)
            texts.push_back("<prosody " + std::string(attribute) + "=\"" + v +
                            "\">前方</prosody>右转");
        texts.push_back("<prosody " + std::string(attribute) + "=\"default\">前方</prosody>右转");
    }
    // the slowest of each kind at once, over a sentence break
    texts.push_back(
        "<prosody rate=\"L0\" pitch=\"L0\" volume=\"L0\">前方\\speed=0\\右转。"
        "\\pitch=9\\请\\volume=0\\靠右</prosody>行驶");
    const std::string failures = runBounded(kBoundSeconds, [&](int fd) {
        PromptEngine e;
        if (!e.h) return say(fd, "the engine does not start");
        for (const std::string& text : texts) {
            say(fd, "case " + text);
            if (e.speak(text).empty()) say(fd, text + " says nothing");
        }
    });
    EXPECT_EQ(failures, "");
}
