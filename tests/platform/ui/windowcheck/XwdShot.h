#pragma once

// A picture of an X window taken with xwd, and how much of it differs from a snapshot the
// toolkit drew headless: the window checks compare the desktop with the headless pictures.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ns/Files.h"

namespace ui::testing {

// Channels may differ this much (the desktop's own rounding) before a pixel counts as changed.
inline constexpr int kChannelTolerance = 8;
inline constexpr double kMaxChangedShare = 0.01;

struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB
};

inline uint32_t be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

inline int shiftOf(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
}

// A ZPixmap XWD file of 24 or 32 bits per pixel.
inline std::optional<Shot> readXwd(const std::string& path) {
    auto bytes = ns::files::readAll(path);
    if (!bytes || bytes->size() < 100) return std::nullopt;
    const std::string& b = *bytes;
    const uint32_t headerSize = be32(b, 0), format = be32(b, 8), width = be32(b, 16),
                   height = be32(b, 20), byteOrder = be32(b, 28), bitsPerPixel = be32(b, 44),
                   bytesPerLine = be32(b, 48), red = be32(b, 56), green = be32(b, 60),
                   blue = be32(b, 64), colours = be32(b, 76);
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24)) return std::nullopt;
    const size_t start = size_t(headerSize) + size_t(colours) * 12;
    if (b.size() < start + size_t(bytesPerLine) * height) return std::nullopt;
    Shot shot;
    shot.width = int(width), shot.height = int(height);
    const int bpp = int(bitsPerPixel / 8);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = start + size_t(y) * bytesPerLine + size_t(x) * bpp;
            uint32_t v = 0;
            for (int i = 0; i < bpp; ++i) {
                const uint32_t byte = uint8_t(b[at + i]);
                v |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bpp - 1 - i));
            }
            const uint32_t r = (v & red) >> shiftOf(red), g = (v & green) >> shiftOf(green),
                           bl = (v & blue) >> shiftOf(blue);
            shot.rgb.push_back(r << 16 | g << 8 | bl);
        }
    }
    return shot;
}

// Pixels that differ between the snapshot (premultiplied, shown over black) and the shot.
inline double changedShare(const gfx::Image& image, const Shot& shot) {
    if (shot.width != image.pixelWidth() || shot.height != image.pixelHeight()) return 1;
    size_t changed = 0;
    for (int y = 0; y < shot.height; ++y) {
        const uint8_t* row = image.data() + size_t(y) * image.stride();
        for (int x = 0; x < shot.width; ++x) {
            const uint32_t s = shot.rgb[size_t(y) * shot.width + x];
            const int dr = std::abs(int(row[x * 4 + 2]) - int(s >> 16 & 0xFF));
            const int dg = std::abs(int(row[x * 4 + 1]) - int(s >> 8 & 0xFF));
            const int db = std::abs(int(row[x * 4 + 0]) - int(s & 0xFF));
            if (std::max({dr, dg, db}) > kChannelTolerance) ++changed;
        }
    }
    return double(changed) / double(shot.width * shot.height);
}

}  // namespace ui::testing
