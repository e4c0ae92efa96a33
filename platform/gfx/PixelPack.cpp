#include "platform/gfx/PixelPack.h"

#include <array>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "working pixels assume little endian");

namespace gfx::detail {
namespace {

// Rounded narrowing of an 8-bit channel to `bits` bits, by table: packing runs on every pixel.
template <int bits>
constexpr std::array<uint8_t, 256> makeNarrow() {
    std::array<uint8_t, 256> t{};
    constexpr int top = (1 << bits) - 1;
    for (int v = 0; v < 256; ++v) t[v] = uint8_t((v * top + 127) / 255);
    return t;
}
constexpr auto kTo4 = makeNarrow<4>();
constexpr auto kTo5 = makeNarrow<5>();
constexpr auto kTo6 = makeNarrow<6>();

inline uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

}  // namespace

void unpackRow(PixelFormat format, const uint8_t* src, uint32_t* dst, int width) {
    switch (format) {
        case PixelFormat::kARGB8888:
            std::memcpy(dst, src, size_t(width) * 4);
            break;
        case PixelFormat::kRGB565: {
            for (int x = 0; x < width; ++x) {
                uint16_t w;
                std::memcpy(&w, src + 2 * x, 2);
                const uint32_t r = w >> 11, g = (w >> 5) & 0x3F, b = w & 0x1F;
                dst[x] = rgba((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255);
            }
            break;
        }
        case PixelFormat::kARGB4444: {
            for (int x = 0; x < width; ++x) {
                uint16_t w;
                std::memcpy(&w, src + 2 * x, 2);
                dst[x] = rgba((w >> 12) * 17, ((w >> 8) & 0xF) * 17, ((w >> 4) & 0xF) * 17,
                              (w & 0xF) * 17);
            }
            break;
        }
        case PixelFormat::kA8:
            for (int x = 0; x < width; ++x) dst[x] = uint32_t(src[x]) << 24;
            break;
        case PixelFormat::kNone:
            break;
    }
}

void packRow(PixelFormat format, const uint32_t* src, uint8_t* dst, int width) {
    switch (format) {
        case PixelFormat::kARGB8888:
            std::memcpy(dst, src, size_t(width) * 4);
            break;
        case PixelFormat::kRGB565: {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = src[x];
                const uint16_t w = uint16_t((kTo5[p & 0xFF] << 11) | (kTo6[(p >> 8) & 0xFF] << 5) |
                                            kTo5[(p >> 16) & 0xFF]);
                std::memcpy(dst + 2 * x, &w, 2);
            }
            break;
        }
        case PixelFormat::kARGB4444: {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = src[x];
                const uint16_t w = uint16_t((kTo4[p & 0xFF] << 12) | (kTo4[(p >> 8) & 0xFF] << 8) |
                                            (kTo4[(p >> 16) & 0xFF] << 4) | kTo4[p >> 24]);
                std::memcpy(dst + 2 * x, &w, 2);
            }
            break;
        }
        case PixelFormat::kA8:
            for (int x = 0; x < width; ++x) dst[x] = uint8_t(src[x] >> 24);
            break;
        case PixelFormat::kNone:
            break;
    }
}

uint32_t premultiply(Argb c) {
    const uint32_t a = alphaOf(c);
    auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
    return rgba(mul(redOf(c)), mul(greenOf(c)), mul(blueOf(c)), a);
}

Argb unpremultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 0) return kTransparent;
    auto div = [a](uint32_t v) {
        const uint32_t u = (v * 255 + a / 2) / a;
        return u > 255 ? 255u : u;
    };
    return argb(a, div(p & 0xFF), div((p >> 8) & 0xFF), div((p >> 16) & 0xFF));
}

void swapRedBlue(uint8_t* to, const uint8_t* from, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        uint32_t p;
        std::memcpy(&p, from + 4 * i, 4);
        p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        std::memcpy(to + 4 * i, &p, 4);
    }
}

void premultiplyAlphaLast(uint8_t* p, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 255) continue;
        p[0] = uint8_t((p[0] * a + 127) / 255);
        p[1] = uint8_t((p[1] * a + 127) / 255);
        p[2] = uint8_t((p[2] * a + 127) / 255);
    }
}

void premultiplyRgba(Bitmap& bm) {
    for (int y = 0; y < bm.height(); ++y) premultiplyAlphaLast(bm.row(y), size_t(bm.width()));
}

}  // namespace gfx::detail
