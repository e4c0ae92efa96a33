#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tts/Engine.h"
#include "tts/jTTS.h"

namespace ttstest {

inline const char* packagePath() {
    return ZUVO_TTS_PACKAGE;
}
inline bool havePackage() {
    return std::filesystem::exists(packagePath());
}

// The toned syllables ("xing1") of a written reading or of the front end's dump, in order.
inline std::vector<std::string> syllablesOf(const std::string& text) {
    static const std::regex syllable("[a-z]+[0-9]");
    std::vector<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), syllable), end; it != end; ++it)
        out.push_back(it->str());
    return out;
}

// Whether the front end's syllables give the written ones, where a third tone before another
// third tone may be said as a second (a table writes each syllable's own tone).
inline bool sameReading(const std::vector<std::string>& want, const std::vector<std::string>& got) {
    if (want.size() != got.size()) return false;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i]) continue;
        const std::string& w = want[i];
        const bool beforeThird = i + 1 < want.size() && want[i + 1].back() == '3';
        if (w.back() == '3' && beforeThird && got[i] == w.substr(0, w.size() - 1) + "2") continue;
        return false;
    }
    return true;
}

// An initialised engine over the built package (and an English package when one is named),
// released at the end of the scope.
struct Engine {
    std::vector<uint8_t> block = std::vector<uint8_t>(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE handle = nullptr;
    int init = -1;
    explicit Engine(const char* english = nullptr) {
        init = jTTSInit(packagePath(), english, nullptr, &handle, block.data());
    }
    ~Engine() {
        if (handle) jTTSEnd(handle);
    }
    tts::TTSENGINE* engine() const {
        return reinterpret_cast<const tts::JTTSGLOBALDATA*>(block.data())->engine;
    }
    tts::TTSCFG& cfg() const { return engine()->handle.cfg; }
};

// Speaks a text and collects every byte of audio; `room` is the length passed to each pull.
struct Spoken {
    std::vector<uint8_t> bytes;
    int pulls = 0;
    bool sawEmptyMore = false;
    int last = -1;
};
inline Spoken speak(JTTS_HANDLE h, const char* text, uint32_t room = 4096) {
    Spoken s;
    jTTSSessionStart(h, text);
    std::vector<uint8_t> buf(4096 + 64, 0xEE);
    for (int guard = 0; guard < 100000; ++guard) {
        uint32_t len = room;
        s.last = jTTSSessionGetData(h, buf.data(), &len, 0);
        ++s.pulls;
        if (s.last != 6) break;
        if (len == 0) s.sawEmptyMore = true;
        s.bytes.insert(s.bytes.end(), buf.begin(), buf.begin() + len);
    }
    return s;
}

inline Spoken speak(JTTS_HANDLE h, const std::string& text, uint32_t room = 4096) {
    return speak(h, text.c_str(), room);
}

inline std::vector<int16_t> samples16(const std::vector<uint8_t>& b, size_t from = 0) {
    std::vector<int16_t> s((b.size() - from) / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(b[from + 2 * i] | (b[from + 2 * i + 1] << 8));
    return s;
}

// Plays a unit list through the waveform stage, pull by pull, into `out`.
struct Player {
    Engine& e;
    tts::PLAYSTATE p{};
    std::vector<uint8_t> out;
    std::vector<uint8_t> buf = std::vector<uint8_t>(tts::kPlayBufferBytes);
    explicit Player(Engine& engine, tts::SYLINFO* units, int count) : e(engine) {
        p.units = units;
        p.count = count;
        p.markPassed = -1;
        p.coded = static_cast<uint8_t*>(std::malloc(tts::kPlayBufferBytes));
        p.samples = static_cast<int16_t*>(std::malloc(tts::kPlayBufferBytes));
    }
    ~Player() {
        std::free(p.coded);
        std::free(p.samples);
        std::free(p.modified);
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    // pulls until the list is finished; false when it did not finish within the bound
    bool run(int maxPulls = 1000) {
        for (int pull = 0; pull < maxPulls; ++pull) {
            p.output = buf.data();
            p.capacity = tts::kPlayBufferBytes;
            p.writePos = 0;
            p.markLimit = 0;
            int r = tts::jtTTS_GetDataSegment(e.engine(), &p);
            out.insert(out.end(), buf.begin(), buf.begin() + p.writePos);
            if (r == 0) return true;
        }
        return false;
    }
};

}  // namespace ttstest
