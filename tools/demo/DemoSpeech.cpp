#include "tools/demo/DemoSpeech.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tts/jTTS.h"

namespace {

namespace fs = std::filesystem;

// The speech package is built into <build>/resources; the demo runs from <build>/tools/demo.
fs::path speechResources() {
    if (const char* env = std::getenv("ZUVO_RESOURCES")) return env;
#ifdef ZUVO_TTS_RESOURCES
    return ZUVO_TTS_RESOURCES;
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path("resources") : exe.parent_path().parent_path().parent_path() / "resources";
#endif
}

}  // namespace

void demoSpeech(const fs::path& outDir, std::ostream& log) {
    const std::vector<std::pair<std::string, std::string>> prompts = {
        {"turn-right", "前方路口右转。"},
        {"turn-left", "前方三百米左转。"},
        {"reroute", "您已偏离路线，正在重新规划路线。"},
        {"camera", "前方有测速摄像头，请减速慢行。"},
        {"arrival", "到达目的地，本次导航结束。"},
        {"distance-road", "前方1.5公里右转，进入长安街。"},
        {"time-range", "限行时间10:00-11:00，全程5km。"},
        {"phone", "客服电话010-12345678-123。"},
    };
    speakPrompts(outDir, log, prompts);
}

void speakPrompts(const fs::path& outDir, std::ostream& log,
                  const std::vector<std::pair<std::string, std::string>>& prompts) {
    fs::path resources = speechResources();
    if (!fs::exists(resources / "CNPackage.dat")) {
        log << "speech: no package at " << (resources / "CNPackage.dat") << ", prompts skipped\n";
        return;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    fs::path caches = outDir / "caches";
    TTSAudioSetLocations(resources.string(), caches.string());
    if (!TTSPrepareAudioFile() || !TTSAudioInit()) {
        log << "speech: engine could not start\n";
        TTSCloseAudioFile();
        return;
    }
    for (const auto& [name, text] : prompts) {
        std::string path = TTSAudioFileForText(text);
        if (path.empty()) {
            log << "speech: " << name << " failed\n";
            continue;
        }
        // the layer reuses one file and never truncates it: copy exactly header and data
        std::ifstream in(path, std::ios::binary);
        std::vector<char> head(44);
        in.read(head.data(), 44);
        uint32_t dataSize = static_cast<uint8_t>(head[40]) | (static_cast<uint8_t>(head[41]) << 8) |
                            (static_cast<uint8_t>(head[42]) << 16) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(head[43])) << 24);
        std::vector<char> data(dataSize);
        in.read(data.data(), dataSize);
        fs::path out = outDir / ("prompt-" + name + ".wav");
        std::ofstream(out, std::ios::binary).write(head.data(), 44).write(data.data(), in.gcount());
        log << "speech: " << out.filename().string() << " " << text << " (" << dataSize / 88200.0
            << " s)\n";
    }
    TTSAudioEnd();
    TTSCloseAudioFile();
    fs::remove_all(caches, ec);
}
