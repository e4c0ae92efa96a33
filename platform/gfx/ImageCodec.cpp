#include "platform/gfx/ImageCodec.h"

#include <cstdio>
#include <cstring>

#include "platform/gfx/Bitmap.h"

namespace gfx {

ImageFormat sniffImageFormat(const void* data, size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    if (!b) return ImageFormat::kUnknown;
    static constexpr uint8_t kPngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(b, kPngSig, 8) == 0) return ImageFormat::kPng;
    if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::kJpeg;
    if (size >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0) {
        return ImageFormat::kWebp;
    }
    return ImageFormat::kUnknown;
}

const char* detail::refusedSize(int64_t width, int64_t height, ImageLimit limit) {
    if (width <= 0 || height <= 0) return "no pixels";
    // Within the sides the product cannot overflow.
    if (width > limit.maxSide || height > limit.maxSide || width * height > limit.maxPixels ||
        width * height > kMaxBitmapPixels)
        return "picture too large";
    return nullptr;
}

bool decodeImage(const void* data, size_t size, Bitmap& out, std::string* error, ImageLimit limit) {
    switch (sniffImageFormat(data, size)) {
        case ImageFormat::kPng:
            return decodePng(data, size, out, error, limit);
        case ImageFormat::kJpeg:
            return decodeJpeg(data, size, out, error, limit);
        case ImageFormat::kWebp:
            return decodeWebp(data, size, out, error, limit);
        case ImageFormat::kUnknown:
            break;
    }
    out.reset();
    if (error) *error = "unknown image format";
    return false;
}

}  // namespace gfx
