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

}  // namespace gfx
