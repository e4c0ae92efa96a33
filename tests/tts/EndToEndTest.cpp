#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/ns/Log.h"
#include "tests/fixtures/FifoRelease.h"
#include "tests/tts/TtsTestSupport.h"
#include "tts/Engine.h"
#include "tts/jTTS.h"

using namespace tts;

namespace fs = std::filesystem;

namespace {

struct Wav {
    uint32_t riffSize = 0, dataSize = 0, rate = 0;
    uint16_t format = 0, channels = 0, bits = 0;
    std::vector<int16_t> samples;
    size_t fileSize = 0;
};

Wav readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    Wav w;
    w.fileSize = b.size();
    if (b.size() < 44) return w;
    w.riffSize = tts::pkg::rd32(&b[4]);
    w.format = tts::pkg::rd16(&b[20]);
    w.channels = tts::pkg::rd16(&b[22]);
    w.rate = tts::pkg::rd32(&b[24]);
    w.bits = tts::pkg::rd16(&b[34]);
    w.dataSize = tts::pkg::rd32(&b[40]);
    std::vector<uint8_t> data(b.begin() + 44,
                              b.begin() + 44 + std::min<size_t>(w.dataSize, b.size() - 44));
    w.samples = ttstest::samples16(data);
    return w;
}

// Stretches of sound, by 10 ms energy: runs of frames above near silence (1% of the peak)
// that hold at least 40 ms of loud frames (6% of the peak).
std::vector<std::pair<size_t, size_t>> voicedRegions(const std::vector<int16_t>& s, int rate) {
    const size_t hop = static_cast<size_t>(rate / 100);
    std::vector<double> rms;
    double peak = 0;
    for (size_t at = 0; at + hop <= s.size(); at += hop) {
        double e = 0;
        for (size_t i = 0; i < hop; ++i) e += double(s[at + i]) * s[at + i];
        rms.push_back(std::sqrt(e / hop));
        peak = std::max(peak, rms.back());
    }
    std::vector<std::pair<size_t, size_t>> regions;
    for (size_t f = 0; f < rms.size();) {
        if (rms[f] <= peak * 0.01) {
            ++f;
            continue;
        }
        size_t start = f, loud = 0;
        while (f < rms.size() && rms[f] > peak * 0.01) loud += rms[f++] > peak * 0.06 ? 1 : 0;
        if (loud >= 4) regions.push_back({start * hop, f * hop});
    }
    return regions;
}

// Pitch track (Hz) of a region: the signal is averaged down by five and searched over 60..250 Hz.
std::vector<double> pitchTrack(const std::vector<int16_t>& s, int rate,
                               std::pair<size_t, size_t> region) {
    std::vector<double> d;
    for (size_t i = region.first; i + 5 <= region.second; i += 5)
        d.push_back((s[i] + s[i + 1] + s[i + 2] + s[i + 3] + s[i + 4]) / 5.0);
    const double r = rate / 5.0;
    const int win = static_cast<int>(r * 0.03), hop = static_cast<int>(r * 0.01);
    const int lagMin = static_cast<int>(r / 250), lagMax = static_cast<int>(r / 60);
    std::vector<double> track;
    for (size_t at = 0; at + win + lagMax < d.size(); at += hop) {
        double best = 0;
        int bestLag = 0;
        for (int lag = lagMin; lag <= lagMax; ++lag) {
            double c = 0, e0 = 0, e1 = 0;
            for (int i = 0; i < win; ++i) {
                c += d[at + i] * d[at + i + lag];
                e0 += d[at + i] * d[at + i];
                e1 += d[at + i + lag] * d[at + i + lag];
            }
            double v = c / std::sqrt(e0 * e1 + 1);
            if (v > best) {
                best = v;
                bestLag = lag;
            }
        }
        if (best > 0.6) track.push_back(r / bestLag);
    }
    return track;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Pitch movement across the voiced part of a syllable: late third minus early third, in Hz.
double pitchMovement(const std::vector<int16_t>& s, int rate, std::pair<size_t, size_t> region) {
    auto t = pitchTrack(s, rate, region);
    if (t.size() < 6) return 0;
    size_t third = t.size() / 3;
    std::vector<double> early(t.begin(), t.begin() + static_cast<long>(third));
    std::vector<double> late(t.end() - static_cast<long>(third), t.end());
    return median(late) - median(early);
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ttstest::havePackage())
            << "speech package not built: " << ttstest::packagePath();
        artefacts = ZUVO_TTS_ARTEFACTS;
        fs::create_directories(artefacts);
        TTSAudioSetLocations(fs::path(ttstest::packagePath()).parent_path().string(),
                             (artefacts / "caches").string());
    }
    void TearDown() override {
        TTSAudioEnd();
        TTSCloseAudioFile();
    }
    Wav speakToArtefact(const std::string& text, const std::string& name) {
        std::string path = TTSAudioFileForText(text);
        EXPECT_FALSE(path.empty());
        fs::path keep = artefacts / (name + ".wav");
        fs::copy_file(path, keep, fs::copy_options::overwrite_existing);
        std::string cmd = "sox '" + keep.string() + "' -n spectrogram -o '" +
                          (artefacts / (name + ".png")).string() + "' >/dev/null 2>&1";
        if (std::system("command -v sox >/dev/null 2>&1") == 0) (void)std::system(cmd.c_str());
        return readWav(path);
    }
    fs::path artefacts;
};

TEST_F(EndToEnd, HelloIsTwoSyllablesInAConsistentWav) {
    Wav w = speakToArtefact("你好。", "prompt-nihao");
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.riffSize, w.dataSize + 36);
    EXPECT_EQ(w.dataSize, w.samples.size() * 2);
    EXPECT_EQ(voicedRegions(w.samples, 44100).size(), 2u);
}

TEST_F(EndToEnd, GuidancePromptSpeaksEverySyllableInOrderWithItsTone) {
    // syllable by syllable: without the domain package, whose recordings would replace words
    fs::path cnOnly = artefacts / "cn-only";
    fs::create_directories(cnOnly);
    std::error_code ec;
    fs::remove(cnOnly / "CNPackage.dat", ec);
    fs::create_symlink(ttstest::packagePath(), cnOnly / "CNPackage.dat");
    TTSAudioEnd();
    TTSAudioSetLocations(cnOnly.string(), (artefacts / "caches").string());
    Wav w = speakToArtefact("前方三百米右转。", "prompt-qianfang");
    ASSERT_EQ(w.riffSize, w.dataSize + 36);
    // the syllables of a word join without a gap, so the stretches of sound are the three words
    // or parts of them split at weak consonants
    auto regions = voicedRegions(w.samples, 44100);
    ASSERT_GE(regions.size(), 3u);
    ASSERT_LE(regions.size(), 7u);
    for (size_t i = 1; i < regions.size(); ++i) EXPECT_GT(regions[i].first, regions[i - 1].second);
    // qian2 opens the first stretch and rises; you4, said alone, falls
    double qian = pitchMovement(w.samples, 44100, regions.front());
    Wav alone = speakToArtefact("右。", "prompt-you");
    auto you4 = voicedRegions(alone.samples, 44100);
    ASSERT_EQ(you4.size(), 1u);
    double you = pitchMovement(alone.samples, 44100, you4.front());
    RecordProperty("qian2_movement_hz", std::to_string(qian));
    RecordProperty("you4_movement_hz", std::to_string(you));
    EXPECT_GT(qian, 2.0) << "tone 2 should rise";
    EXPECT_LT(you, -2.0) << "tone 4 should fall";
    // the sentence-final syllable is followed by its phrase pause: 3200 + 1600 bytes of output
    size_t zeros = 0;
    for (auto it = w.samples.rbegin(); it != w.samples.rend() && *it == 0; ++it) ++zeros;
    EXPECT_GE(zeros, 2400u);
    EXPECT_LT(zeros, 2400u + 60u);
}

TEST_F(EndToEnd, StoppedPromptHasOnlyAHeaderAndEndedEngineStartsAgain) {
    ASSERT_EQ(TTSPrepareAudioFile(), 1);
    ASSERT_EQ(TTSAudioInit(), 1);
    TTSAudioStopGetData();
    Wav stopped = readWav(TTSAudioFileForText("前方右转。"));
    EXPECT_EQ(stopped.riffSize, 36u);
    EXPECT_EQ(stopped.dataSize, 0u);
    EXPECT_EQ(stopped.fileSize, 44u);
    TTSAudioEnd();
    Wav again = readWav(TTSAudioFileForText("前方右转。"));
    EXPECT_GT(again.dataSize, 20000u);
    EXPECT_EQ(again.riffSize, again.dataSize + 36);
}

// The library keeps no home of its own: without a caches folder from its host it writes no
// prompt, neither in the working folder nor under HOME or an empty ZUVO_HOME.
TEST_F(EndToEnd, WithoutACachesFolderFromItsHostNoPromptIsWritten) {
    TTSCloseAudioFile();
    const fs::path here = artefacts / "no-caches";
    fs::remove_all(here);
    fs::create_directories(here / "home");
    const fs::path started = fs::current_path();
    const auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto home = saved("HOME"), zuvoHome = saved("ZUVO_HOME");
    ::setenv("HOME", (here / "home").c_str(), 1);
    ::setenv("ZUVO_HOME", "", 1);
    fs::current_path(here);
    TTSAudioSetLocations(fs::path(ttstest::packagePath()).parent_path().string(), "");
    EXPECT_EQ(TTSPrepareAudioFile(), 0);
    EXPECT_EQ(TTSAudioFileForText("前方右转。"), "");
    fs::current_path(started);
    for (const auto& [name, value] : {std::pair{"HOME", home}, std::pair{"ZUVO_HOME", zuvoHome}}) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    EXPECT_TRUE(fs::is_empty(here / "home"));
    EXPECT_EQ(std::distance(fs::directory_iterator(here), fs::directory_iterator()), 1);
}

TEST_F(EndToEnd, PromptWithoutAudioLeavesAnEmptyDataChunk) {
    TTSCloseAudioFile();
    Wav w = readWav(TTSAudioFileForText(""));
    EXPECT_EQ(w.riffSize, 36u);
    EXPECT_EQ(w.dataSize, 0u);
    EXPECT_EQ(w.fileSize, 44u);
    TTSCloseAudioFile();  // twice: nothing open the second time
    TTSCloseAudioFile();
}

// A disk that fills up under the prompt file gives no path (errno tells why); the next prompt is
// written whole.
TEST_F(EndToEnd, FullDiskGivesNoPromptFile) {
    static size_t room;
    room = 8192;
    SetPromptWavWriter([](const void* data, size_t size, size_t count, FILE* f) -> size_t {
        size_t n = std::min(size * count, room);
        room -= std::fwrite(data, 1, n, f);
        if (n < size * count) errno = ENOSPC;
        return n / size;
    });
    errno = 0;
    std::string path = TTSAudioFileForText("前方路口右转，然后重新规划路线。");
    int error = errno;
    SetPromptWavWriter(nullptr);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(error, ENOSPC);
    Wav again = readWav(TTSAudioFileForText("前方路口右转。"));
    EXPECT_GT(again.dataSize, 20000u);
    EXPECT_EQ(again.riffSize, again.dataSize + 36);
}

// An engine error part-way is no prompt: no path (errno tells why), the code in the log at the
// error level and nothing on standard output; the next prompt is spoken whole.
TEST_F(EndToEnd, EngineErrorGivesNoPromptFile) {
    std::vector<std::pair<ns::Log::Level, std::string>> lines;
    ns::Log::Sink previous = ns::Log::setSink(
        [&](ns::Log::Level level, std::string_view line) { lines.emplace_back(level, line); });
    ::testing::internal::CaptureStdout();
    SetAllocationFailure(AllocSite::Normalization);
    errno = 0;
    std::string path = TTSAudioFileForText("前方三百米右转。");
    int error = errno;
    SetAllocationFailure(AllocSite::None);
    std::string printed = ::testing::internal::GetCapturedStdout();
    ns::Log::setSink(previous);
    EXPECT_TRUE(path.empty()) << path;
    EXPECT_EQ(error, ENOMEM);
    EXPECT_EQ(printed, "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, ns::Log::Level::kError);
    EXPECT_NE(lines[0].second.find("jTTSSessionGetData nErr = 3"), std::string::npos)
        << lines[0].second;
    Wav again = readWav(TTSAudioFileForText("前方三百米右转。"));
    EXPECT_GT(again.dataSize, 20000u);
    EXPECT_EQ(again.riffSize, again.dataSize + 36);
}

// A voice package that does not load (cut, emptied, its start overwritten, random bytes, a
// folder or a FIFO in its place, never waited on) gives no prompt and is named at error level once,
// however many prompts try it; the sound one loads again and speaks.
TEST_F(EndToEnd, ADamagedVoicePackageIsNamedOnceAndGivesNoPrompt) {
    std::ifstream in(ttstest::packagePath(), std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(good.size(), 8192u);
    std::string overwritten = good;
    std::string noise(good.size(), '\0');
    uint32_t x = 7;
    for (char& b : noise) b = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    overwritten.replace(0, 4096, noise.substr(0, 4096));
    const struct {
        const char* what;
        std::string bytes;  // "/": a folder in its place; "|": a FIFO
    } cases[] = {
        {"cut", good.substr(0, good.size() / 2)},
        {"emptied", ""},
        {"start overwritten", overwritten},
        {"random bytes", noise},
        {"a folder", "/"},
        {"a FIFO", "|"},
    };
    const fs::path folder = artefacts / "damaged-voice";
    const std::string package = (folder / "CNPackage.dat").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTSAudioEnd();
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.bytes == "/") {
            fs::create_directories(package);
        } else if (c.bytes == "|") {
            ASSERT_EQ(::mkfifo(package.c_str(), 0600), 0);
        } else {
            std::ofstream(package, std::ios::binary) << c.bytes;
        }
        fixtures::FifoRelease release(package);
        TTSAudioSetLocations(folder.string(), (artefacts / "caches").string());
        std::vector<std::pair<ns::Log::Level, std::string>> lines;
        ns::Log::Sink previous = ns::Log::setSink(
            [&](ns::Log::Level level, std::string_view line) { lines.emplace_back(level, line); });
        EXPECT_EQ(TTSAudioFileForText("前方右转。"), "");
        EXPECT_EQ(TTSAudioFileForText("前方右转。"), "");
        ns::Log::setSink(previous);
        std::string why;
        EXPECT_FALSE(tts::VoicePackageLoads(folder.string(), &why));
        EXPECT_FALSE(release.fired()) << "waited on the FIFO";
        EXPECT_NE(why.find(package), std::string::npos) << why;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, ns::Log::Level::kError);
        EXPECT_NE(lines[0].second.find("speech: the voice package " + package + " does not load"),
                  std::string::npos)
            << lines[0].second;
    }
    TTSAudioEnd();
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_symlink(ttstest::packagePath(), package);
    TTSAudioSetLocations(folder.string(), (artefacts / "caches").string());
    EXPECT_TRUE(tts::VoicePackageLoads(folder.string(), nullptr));
    EXPECT_GT(readWav(TTSAudioFileForText("前方右转。")).dataSize, 20000u);
}

// A folder or a FIFO where the domain package goes is never waited on: the voice speaks without
// the domain prompts.
TEST_F(EndToEnd, ADomainPackageThatIsNoFileIsNotWaitedOn) {
    const fs::path folder = artefacts / "hostile-domain";
    const std::string domain = (folder / "DMPackage.dat").string();
    for (const char* kind : {"a folder", "a FIFO"}) {
        SCOPED_TRACE(kind);
        TTSAudioEnd();
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::create_symlink(ttstest::packagePath(), folder / "CNPackage.dat");
        if (kind == std::string("a folder")) fs::create_directories(domain);
        if (kind == std::string("a FIFO")) {
            ASSERT_EQ(::mkfifo(domain.c_str(), 0600), 0);
        }
        TTSAudioSetLocations(folder.string(), (artefacts / "caches").string());
        fixtures::FifoRelease release(domain);
        EXPECT_GT(readWav(TTSAudioFileForText("前方右转。")).dataSize, 20000u);
        EXPECT_FALSE(release.fired()) << "waited on the FIFO";
    }
    TTSAudioEnd();
    fs::remove_all(folder);
}

// A prompt reaches the engine as an 8-bit string: a UTF-16 mark in it changes how its bytes are
// read, never how far (an odd count after the mark once read past the string).
TEST_F(EndToEnd, MarkedPromptIsReadWithinItsBytes) {
    Wav w = readWav(TTSAudioFileForText("\xFF\xFE" + std::string(15, 'A')));
    EXPECT_EQ(w.riffSize, w.dataSize + 36);
}

}  // namespace
