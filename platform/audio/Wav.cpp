#include "platform/audio/Wav.h"

#include <cstdint>
#include <cstring>

namespace audio {
namespace {

// Far above any real rate, and low enough that byte rates stay within an int.
constexpr int64_t kMaxSampleRate = 1'000'000;

uint32_t le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

uint16_t le16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(u[0] | u[1] << 8);
}

std::optional<WavInfo> fail(std::string* why, const char* reason) {
    if (why != nullptr) *why = reason;
    return std::nullopt;
}

}  // namespace

std::optional<WavInfo> parseWav(std::string_view bytes, std::string* why) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail(why, "not a RIFF WAVE file");
    WavInfo info;
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const char* chunk = bytes.data() + pos;
        const uint64_t size = le32(chunk + 4);
        const size_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || body + size > bytes.size()) return fail(why, "short format chunk");
            const char* f = bytes.data() + body;
            const int64_t channels = le16(f + 2);
            const int64_t rate = le32(f + 4);
            const int64_t byteRate = le32(f + 8);
            const int64_t blockAlign = le16(f + 12);
            const int64_t bits = le16(f + 14);
            if (channels == 0 || rate == 0 || rate > kMaxSampleRate || bits == 0 ||
                blockAlign != channels * ((bits + 7) / 8) || byteRate != rate * blockAlign ||
                byteRate > INT32_MAX)
                return fail(why, "inconsistent format chunk");
            info.format = le16(f);
            info.channels = int(channels);
            info.sampleRate = int(rate);
            info.byteRate = int(byteRate);
            info.blockAlign = int(blockAlign);
            info.bitsPerSample = int(bits);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return fail(why, "data before format");
            // Writers that stream may leave the size unset; a size past the end is cut to what
            // the file holds only when it is that marker, otherwise the file is truncated.
            if (body + size > bytes.size()) {
                if (size != 0xFFFFFFFFu) return fail(why, "truncated data chunk");
                info.dataSize = bytes.size() - body;
            } else {
                info.dataSize = size_t(size);
            }
            info.dataSize -= info.dataSize % size_t(info.blockAlign);
            info.dataOffset = body;
            return info;
        }
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return fail(why, haveFormat ? "no data chunk" : "no format chunk");
}

}  // namespace audio
