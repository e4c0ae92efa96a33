#pragma once

#include <cstdint>

namespace gfx {

// A colour as the engine hands it over: 0xAARRGGBB, not premultiplied.
using Argb = uint32_t;

constexpr Argb argb(unsigned a, unsigned r, unsigned g, unsigned b) {
    return (Argb(a & 0xFF) << 24) | (Argb(r & 0xFF) << 16) | (Argb(g & 0xFF) << 8) | Argb(b & 0xFF);
}
constexpr unsigned alphaOf(Argb c) {
    return c >> 24;
}
constexpr unsigned redOf(Argb c) {
    return (c >> 16) & 0xFF;
}
constexpr unsigned greenOf(Argb c) {
    return (c >> 8) & 0xFF;
}
constexpr unsigned blueOf(Argb c) {
    return c & 0xFF;
}

constexpr Argb kTransparent = 0x00000000;
constexpr Argb kBlack = 0xFF000000;
constexpr Argb kWhite = 0xFFFFFFFF;

// A screen colour: straight (not premultiplied) red, green, blue and alpha in 0..1.
struct Color {
    double r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;

    static constexpr Color hex(uint32_t rrggbb, double alpha = 1) {
        return {((rrggbb >> 16) & 0xFF) / 255.0, ((rrggbb >> 8) & 0xFF) / 255.0,
                (rrggbb & 0xFF) / 255.0, alpha};
    }
    static constexpr Color white(double level, double alpha = 1) {
        return {level, level, level, alpha};
    }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color fromArgb(Argb c) {
        return {redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0, alphaOf(c) / 255.0};
    }
    constexpr Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    constexpr Argb toArgb() const {
        auto byte = [](double v) { return unsigned(v <= 0 ? 0 : v >= 1 ? 255 : v * 255 + 0.5); };
        return argb(byte(a), byte(r), byte(g), byte(b));
    }
};

}  // namespace gfx
