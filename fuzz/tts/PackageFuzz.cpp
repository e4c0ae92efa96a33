// A damaged package is refused or read within its bounds, never beyond them: each input is
// tried as the Chinese package, and as the domain package beside the built Chinese one.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tts/jTTS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        // Gone with the process, however many inputs it ran.
        std::atexit(
            [] { std::remove(("/tmp/tts-package-fuzz-" + std::to_string(getpid())).c_str()); });
        return "/tmp/tts-package-fuzz-" + std::to_string(getpid());
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto speak = [](const char* cn, const char* domain) {
        std::vector<uint8_t> block(static_cast<size_t>(jTTSGetExtBufSize()));
        JTTS_HANDLE h = nullptr;
        if (jTTSInit(cn, nullptr, domain, &h, block.data()) != 0) return;
        jTTSSetParam(h, PARAM_CODEPAGE, 65001);
        if (jTTSSessionStart(h, "前方路口右转。进入长安街辅路，abc 123") == 0) {
            uint8_t buf[4096];
            for (int pull = 0; pull < 500; ++pull) {
                uint32_t len = sizeof buf;
                if (jTTSSessionGetData(h, buf, &len, 0) != 6) break;
            }
            jTTSSessionStop(h);
        }
        jTTSEnd(h);
    };
    speak(path.c_str(), nullptr);
    speak(ZUVO_TTS_PACKAGE, path.c_str());
    return 0;
}
