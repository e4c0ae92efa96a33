#pragma once

// The WAV our speech engine makes of a text, synthesised on the speech queue the way the screen
// does, as the MD5 of the file (what the audio log keeps of each playback).

#include <string>

#include "app/Guidance/ZVNavViewController.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Digest.h"
#include "platform/ns/Files.h"
#include "tts/jTTS.h"

namespace guidance_test {

inline std::string promptWavHash(const std::string& text) {
    std::string hash;
    ZVNavViewController::speechQueue().sync([&] {
        TTSAudioSetLocations(ZUVO_TTS_RESOURCES, ns::paths::caches());
        TTSPrepareAudioFile();
        const std::string path = TTSAudioFileForText(text);
        if (const auto bytes = ns::files::readAll(path)) hash = ns::digest::md5Hex(*bytes);
        TTSAudioEnd();
        TTSCloseAudioFile();
    });
    return hash;
}

}  // namespace guidance_test
