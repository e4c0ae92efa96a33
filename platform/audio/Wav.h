#pragma once

// The RIFF/WAVE header: enough to time a sound and to read its PCM samples.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace audio {

struct WavInfo {
    int format = 0;  // 1 = PCM, 3 = float, 0xFFFE = extensible
    int channels = 0;
    int sampleRate = 0;
    int byteRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
    size_t dataOffset = 0;
    size_t dataSize = 0;

    double duration() const { return byteRate > 0 ? double(dataSize) / byteRate : 0; }
};

// nullopt (with `why` set) unless the bytes are a WAVE file whose format and data chunks are
// whole and consistent.
std::optional<WavInfo> parseWav(std::string_view bytes, std::string* why = nullptr);

}  // namespace audio
