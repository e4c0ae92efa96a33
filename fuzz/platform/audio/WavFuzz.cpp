// Feeds arbitrary bytes to the WAV header reader. An accepted header must describe data that
// lies inside the bytes, in whole frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/audio/Wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto info = audio::parseWav(bytes);
    if (!info) return 0;
    if (info->dataOffset > size || info->dataSize > size - info->dataOffset) std::abort();
    if (info->blockAlign <= 0 || info->dataSize % size_t(info->blockAlign) != 0) std::abort();
    if (info->byteRate <= 0) std::abort();
    return 0;
}
