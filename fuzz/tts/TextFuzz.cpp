// Any text, in any code page, tag mode and output format, is synthesised without crashing and
// within the replay's time limit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tts/jTTS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> block(static_cast<size_t>(jTTSGetExtBufSize()));
    static JTTS_HANDLE h = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
#ifdef ZUVO_TTS_ENGLISH_FIXTURE
        const char* english = ZUVO_TTS_ENGLISH_FIXTURE;
#else
        const char* english = nullptr;
#endif
        // with the domain prompts and an English package, every path of the front end runs
        if (jTTSInit(ZUVO_TTS_PACKAGE, english, ZUVO_TTS_DOMAIN_PACKAGE, &h, block.data()) == 0)
            std::atexit([] { jTTSEnd(h); });
    }
    if (!h || size < 2) return 0;
    static const int codePages[] = {936, 950, 1200, 1201, 65001};
    int codePage = codePages[data[0] % 5];
    jTTSSetParam(h, PARAM_CODEPAGE, codePage);
    jTTSSetParam(h, PARAM_TAG, data[1] % 4);
    // the output format changes how much room a unit needs: a slow unit at a high rate needs
    // more than the whole buffer
    jTTSSetParam(h, PARAM_WAVEFORMAT, data[1] / 4 % 15);
    // The engine gets the bytes as they are, followed only by the terminator its configured code
    // page asks for (a zero byte, or a 16-bit zero on an even offset), in a block of exactly that
    // size: whatever marks the bytes carry, a read past them is a read past the block.
    size_t length = size - 2;
    size_t terminator = codePage == 1200 || codePage == 1201 ? 2 + length % 2 : 1;
    std::unique_ptr<char[]> text(new char[length + terminator]());
    if (length > 0) std::memcpy(text.get(), data + 2, length);
    if (jTTSSessionStart(h, text.get()) != 0) return 0;
    uint8_t buf[4096];
    for (int pull = 0; pull < 2000; ++pull) {
        uint32_t len = 1 + (pull * 977) % sizeof buf;
        if (jTTSSessionGetData(h, buf, &len, 0) != 6) break;
    }
    jTTSSessionStop(h);
    return 0;
}
