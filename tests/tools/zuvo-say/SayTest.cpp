// zuvo-say against bad input, a full disk and signals: a clear message, a non-zero exit, and the
// previous WAV left exactly as it was with nothing else beside it.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/zuvo-say/Say.h"
#include "tts/Engine.h"
#include "tts/jTTS.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string kPrevious = "the previous WAV";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A folder of the test's own holding a previous target, out.wav.
class SayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ZUVO_TTS_PACKAGE))
            << "speech package not built: " << ZUVO_TTS_PACKAGE;
        dir = fs::temp_directory_path() /
              ("zuvo-say-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = dir / "out.wav";
        std::ofstream(target, std::ios::binary) << kPrevious;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
        return names;
    }
    void expectTargetUntouched(const std::set<std::string>& others = {}) const {
        EXPECT_EQ(readFile(target), kPrevious);
        std::set<std::string> expected = others;
        expected.insert("out.wav");
        EXPECT_EQ(entries(), expected) << "a temporary file was left behind";
    }

    struct Child {
        pid_t pid = -1;
        fs::path errFile;
    };
    // Starts the tool with its standard error in a file.
    Child start(const std::vector<std::string>& args) const {
        Child c;
        c.errFile = dir.parent_path() / (dir.filename().string() + ".err");
        std::vector<char*> argv;
        std::string bin = ZUVO_SAY_BIN;
        argv.push_back(bin.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, c.errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(posix_spawn(&c.pid, bin.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return c;
    }
    // The exit code, or 128 + the signal that ended it; and what it wrote to standard error.
    std::pair<int, std::string> finish(const Child& c) const {
        int status = 0;
        EXPECT_EQ(::waitpid(c.pid, &status, 0), c.pid);
        std::string err = readFile(c.errFile);
        fs::remove(c.errFile);
        return {WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status), err};
    }

    fs::path dir, target;
};

TEST_F(SayTest, BadInputIsRefusedWithAMessageAndLeavesTheTargetAlone) {
    const std::string T = "@target";
    struct Case {
        const char* what;
        std::vector<std::string> args;  // T stands for the target
        int exit;
        const char* message;
    };
    const std::string gbk = "\xC7\xB0\xB7\xBD\xD3\xD2\xD7\xAA";  // 前方右转 in GBK
    const std::vector<Case> cases = {
        {"no arguments", {}, 2, "usage: zuvo-say"},
        {"one argument", {"前方右转"}, 2, "usage: zuvo-say"},
        {"empty text", {"", T}, 1, "zuvo-say: the text is empty"},
        {"text too long",
         {std::string(tools::kMaxSayTextBytes + 1, 'a'), T},
         1,
         "zuvo-say: the text is 4097 bytes long; at most 4096 are spoken"},
        {"GBK without a mark", {gbk, T}, 1, "zuvo-say: the text is not UTF-8 (byte 3 is 0xB7)"},
        {"UTF-8 cut inside a character",
         {"前方\xE5\x8F", T},
         1,
         "zuvo-say: the text is not UTF-8 (byte 9 is missing)"},
        {"UTF-16 mark before an odd byte count",
         {"\xFF\xFE" + std::string(15, 'A'), T},
         1,
         "zuvo-say: the text starts with a UTF-16 byte-order mark but has an odd number of bytes "
         "(17)"},
        {"nothing speakable",
         {"\xF0\x9F\x98\x80", T},
         1,
         "zuvo-say: nothing in the text can be spoken"},
        {"no such folder", {"前方右转", "@dir/missing/out.wav"}, 1, "there is no folder"},
        {"target is a folder", {"前方右转", "@dir/sub"}, 1, "sub\" is a folder"},
        {"dump of GBK", {"--dump", gbk}, 1, "zuvo-say: the text is not UTF-8 (byte 3 is 0xB7)"},
    };
    fs::create_directories(dir / "sub");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args;
        for (const std::string& a : c.args) {
            if (a == T)
                args.push_back(target.string());
            else if (a.rfind("@dir/", 0) == 0)
                args.push_back((dir / a.substr(5)).string());
            else
                args.push_back(a);
        }
        auto [exit, err] = finish(start(args));
        EXPECT_EQ(exit, c.exit);
        EXPECT_THAT(err, HasSubstr(c.message));
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.exit == 2 ? 4 : 1) << err;
        expectTargetUntouched({"sub"});
    }
}

TEST_F(SayTest, ACompleteWavReplacesTheTarget) {
    auto [exit, err] = finish(start({"前方路口右转", target.string()}));
    EXPECT_EQ(exit, 0) << err;
    std::string wav = readFile(target);
    ASSERT_GT(wav.size(), 44u + 20000u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(entries(), std::set<std::string>{"out.wav"});
}

// Stopped halfway through a long text, the tool removes its temporary file and ends by the signal.
TEST_F(SayTest, ASignalDuringSynthesisLeavesTheTargetAlone) {
    std::string text;
    while (text.size() + 3 <= tools::kMaxSayTextBytes) text += "前";
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        Child c = start({text, target.string()});
        // wait until the temporary WAV beside the target is well under way
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool running = false;
        while (!running && std::chrono::steady_clock::now() < giveUp) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(dir, ec))
                if (e.path() != target && e.file_size(ec) > 256 * 1024) running = true;
        }
        ASSERT_TRUE(running) << "no temporary WAV appeared";
        ::kill(c.pid, sig);
        auto [exit, err] = finish(c);
        EXPECT_EQ(exit, 128 + sig) << err;
        EXPECT_THAT(err, HasSubstr("is left as it was"));
        expectTargetUntouched();
    }
}

// The disk fills up after 16 KB of the WAV: the run fails and leaves no half-written file.
TEST_F(SayTest, AFullDiskFailsTheRunAndLeavesTheTargetAlone) {
    static size_t written;
    written = 0;
    tts::SetPromptWavWriter([](const void* data, size_t size, size_t count, FILE* f) -> size_t {
        size_t room = written < 16384 ? 16384 - written : 0;
        size_t n = std::min(size * count, room);
        written += std::fwrite(data, 1, n, f);
        if (n < size * count) errno = ENOSPC;
        return n / size;
    });
    std::ostringstream out, err;
    int exit = tools::zuvoSay({"前方路口右转，然后重新规划路线", target.string()}, out, err);
    tts::SetPromptWavWriter(nullptr);
    EXPECT_EQ(exit, 1);
    EXPECT_THAT(err.str(), HasSubstr("cannot write"));
    EXPECT_THAT(err.str(), HasSubstr("No space left on device"));
    expectTargetUntouched();
}

// A microphone simulated inside the application's process speaks through an engine of its own:
// the prompt layer's engine, folder and file, which that process's guidance speaks through from
// its queue meanwhile, are as they were (zuvo-say's own run set them to its folder, started the
// engine over the one running, which it lost, and ended it). The samples are those zuvo-say
// writes.
TEST_F(SayTest, SamplesLeaveTheProcesssPromptsAsTheyWere) {
    const fs::path caches = dir / "caches";
    TTSAudioSetLocations(fs::path(ZUVO_TTS_PACKAGE).parent_path().string(), caches.string());
    ASSERT_EQ(TTSPrepareAudioFile(), 1);
    const std::string prompt = TTSAudioFileForText("前方右转。");
    ASSERT_EQ(fs::path(prompt).parent_path(), caches);
    std::string why;
    const std::vector<int16_t> samples = tools::saySamples("前方路口右转", &why);
    EXPECT_EQ(TTSAudioFileForText("前方右转。"), prompt);
    TTSAudioEnd();
    TTSCloseAudioFile();

    std::ostringstream out, err;
    ASSERT_EQ(tools::zuvoSay({"前方路口右转", target.string()}, out, err), 0) << err.str();
    const std::string wav = readFile(target);
    ASSERT_GT(wav.size(), 44u);
    std::vector<int16_t> written((wav.size() - 44) / 2);
    std::memcpy(written.data(), wav.data() + 44, written.size() * 2);
    EXPECT_EQ(samples, written) << why;
}

}  // namespace
