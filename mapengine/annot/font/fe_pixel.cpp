#include <algorithm>
#include <cstring>

#include "mapengine/annot/font/fe_canvas.h"

// Three pixel formats behind one table. Glyph drawing itself only creates and destroys 8888
// buffers; the other operations complete the interface.
namespace {

template <int Bytes>
void* createPixels(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    return fe_calloc(long(width) * height * Bytes);
}

uint16_t word(const void* p) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}
void setWord(void* p, uint16_t w) {
    std::memcpy(p, &w, 2);
}
uint32_t dword(const void* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// bgra_8888: bytes red, green, blue, alpha.
namespace p8888 {
void xfer(const uint8_t* src, void* dst, int mode) {
    auto* d = static_cast<uint8_t*>(dst);
    int a = src[3];
    if (a == 255) {
        std::memcpy(d, src, 4);
        return;
    }
    if (mode == 1) {
        for (int i = 0; i < 3; ++i) d[i] = uint8_t(src[i] * a >> 8);
        d[3] = uint8_t(a);
    } else if (mode == 0) {
        for (int i = 0; i < 3; ++i) d[i] = uint8_t(std::min(255, src[i] + (d[i] * (255 - a) >> 8)));
        d[3] = uint8_t(std::min(255, a + (d[3] * (255 - a) >> 8)));
    }
}
void setA(void* p, int v) {
    static_cast<uint8_t*>(p)[3] = uint8_t(v);
}
void setR(void* p, int v) {
    static_cast<uint8_t*>(p)[0] = uint8_t(v);
}
void setG(void* p, int v) {
    static_cast<uint8_t*>(p)[1] = uint8_t(v);
}
void setB(void* p, int v) {
    static_cast<uint8_t*>(p)[2] = uint8_t(v);
}
void setArgb(void* p, int a, int r, int g, int b) {
    setA(p, a), setR(p, r), setG(p, g), setB(p, b);
}
void setColor(void* p, uint32_t c) {
    std::memcpy(p, &c, 4);
}
int getA(const void* p) {
    return static_cast<const uint8_t*>(p)[3];
}
int getR(const void* p) {
    return static_cast<const uint8_t*>(p)[0];
}
int getG(const void* p) {
    return static_cast<const uint8_t*>(p)[1];
}
int getB(const void* p) {
    return static_cast<const uint8_t*>(p)[2];
}
uint32_t getColor(const void* p) {
    return dword(p);
}
int bits() {
    return 32;
}
int bytes() {
    return 4;
}
int config() {
    return 0;
}
}  // namespace p8888

// bgra_4444: red in bits 12-15, green 8-11, blue 4-7, alpha 0-3.
namespace p4444 {
void setField(void* p, int shift, int v) {
    setWord(p, uint16_t((word(p) & ~(0xF << shift)) | ((v >> 4 & 0xF) << shift)));
}
int getField(const void* p, int shift) {
    return (word(p) >> shift & 0xF) * 17;
}
void setA(void* p, int v) {
    setField(p, 0, v);
}
void setR(void* p, int v) {
    setField(p, 12, v);
}
void setG(void* p, int v) {
    setField(p, 8, v);
}
void setB(void* p, int v) {
    setField(p, 4, v);
}
void setArgb(void* p, int a, int r, int g, int b) {
    setA(p, a), setR(p, r), setG(p, g), setB(p, b);
}
void setColor(void* p, uint32_t c) {
    setWord(p, uint16_t(c));
}
int getA(const void* p) {
    return getField(p, 0);
}
int getR(const void* p) {
    return getField(p, 12);
}
int getG(const void* p) {
    return getField(p, 8);
}
int getB(const void* p) {
    return getField(p, 4);
}
uint32_t getColor(const void* p) {
    return word(p);
}
void xfer(const uint8_t* src, void* dst, int) {
    int a = src[3];
    const int shifts[3] = {12, 8, 4};
    for (int i = 0; i < 3; ++i) {
        int old = getField(dst, shifts[i]);
        setField(dst, shifts[i], old + (src[i] - old) * a / 256);
    }
    int alpha = std::min(a + (word(dst) & 0xF) * 17, 255);
    setWord(dst, uint16_t((word(dst) & ~0xF) | (alpha >> 4)));
}
int bits() {
    return 16;
}
int bytes() {
    return 2;
}
int config() {
    return 1;
}
}  // namespace p4444

// bgr_565: red in bits 0-4, green 5-10, blue 11-15, no alpha.
namespace p565 {
void setA(void*, int) {}
void setR(void* p, int v) {
    setWord(p, uint16_t((word(p) & ~0x1F) | (v >> 3)));
}
void setG(void* p, int v) {
    setWord(p, uint16_t((word(p) & ~(0x3F << 5)) | ((v >> 2) << 5)));
}
void setB(void* p, int v) {
    setWord(p, uint16_t((word(p) & ~(0x1F << 11)) | ((v >> 3) << 11)));
}
void setArgb(void* p, int, int r, int g, int b) {
    setR(p, r), setG(p, g), setB(p, b);
}
void setColor(void* p, uint32_t c) {
    setWord(p, uint16_t(c));
}
int getA(const void*) {
    return 255;
}
int getR(const void* p) {
    return (word(p) & 0x1F) * 8 + 7;
}
int getG(const void* p) {
    return (word(p) >> 5 & 0x3F) * 4 + 3;
}
int getB(const void* p) {
    return (word(p) >> 11 & 0x1F) * 8 + 7;
}
uint32_t getColor(const void* p) {
    return word(p);
}
void xfer(const uint8_t* src, void* dst, int) {
    setArgb(dst, 255, src[0], src[1], src[2]);
}
int bits() {
    return 16;
}
int bytes() {
    return 2;
}
int config() {
    return 2;
}
}  // namespace p565

#define FE_OPS(ns, n)                                                                            \
    {                                                                                            \
        createPixels<n>, fe_free, ns::xfer, ns::setArgb, ns::setA, ns::setR, ns::setG, ns::setB, \
            ns::setColor, ns::getA, ns::getR, ns::getG, ns::getB, ns::getColor, ns::bits,        \
            ns::bytes, ns::config                                                                \
    }

const fe_pixel_ops k8888 = FE_OPS(p8888, 4);
const fe_pixel_ops k4444 = FE_OPS(p4444, 2);
const fe_pixel_ops k565 = FE_OPS(p565, 2);

}  // namespace

const fe_pixel_ops* const fe_pixel_ops_registry[FE_FORMAT_COUNT + 1] = {&k8888, &k4444, &k565,
                                                                        nullptr};
