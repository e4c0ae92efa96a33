// Pixel layouts GL uploads take as they are, and bitmaps over caller memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Paint.h"

namespace gfx {
namespace {

uint16_t word(const Bitmap& b, int x, int y) {
    uint16_t w;
    std::memcpy(&w, b.row(y) + 2 * x, 2);
    return w;
}

TEST(Bitmap, StoresEachFormatInItsUploadLayout) {
    Bitmap b565, b4444, b8888, a8;
    ASSERT_TRUE(b565.allocPixels(PixelFormat::kRGB565, 3, 2));
    ASSERT_TRUE(b4444.allocPixels(PixelFormat::kARGB4444, 3, 2));
    ASSERT_TRUE(b8888.allocPixels(PixelFormat::kARGB8888, 3, 2));
    ASSERT_TRUE(a8.allocPixels(PixelFormat::kA8, 3, 2));
    b565.eraseColor(0xFFFF0000);
    EXPECT_EQ(word(b565, 2, 1), 0xF800);
    b565.eraseColor(0xFF0000FF);
    EXPECT_EQ(word(b565, 0, 0), 0x001F);
    b4444.eraseColor(0xFFFF0000);
    EXPECT_EQ(word(b4444, 1, 1), 0xF00F);
    // Premultiplied: half-transparent white is half grey with half alpha.
    b4444.eraseColor(0x88FFFFFF);
    EXPECT_EQ(word(b4444, 0, 0), 0x8888);
    b8888.eraseColor(0x80FF0000);
    const uint8_t* p = b8888.row(1) + 4;
    EXPECT_EQ(p[0], 128);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 128);
    a8.eraseColor(0x40123456);
    EXPECT_EQ(a8.row(1)[2], 0x40);
    EXPECT_EQ(b8888.getColor(0, 0), 0x80FF0000);
}

TEST(Bitmap, RefusesBadSizesAndDropsPixels) {
    Bitmap b;
    EXPECT_FALSE(b.allocPixels(PixelFormat::kRGB565, 0, 10));
    EXPECT_FALSE(b.allocPixels(PixelFormat::kRGB565, 1 << 14, 1 << 14));
    EXPECT_FALSE(b.allocPixels(PixelFormat::kNone, 4, 4));
    EXPECT_TRUE(b.empty());
    ASSERT_TRUE(b.allocPixels(PixelFormat::kARGB8888, 4, 4));
    EXPECT_TRUE(b.ownsPixels());
    b.reset();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.getColor(0, 0), kTransparent);
}

TEST(Bitmap, CanvasOverCallerMemoryKeepsRowPadding) {
    constexpr int kW = 5, kH = 4, kRowBytes = 16;  // 10 bytes of pixels, 6 of padding
    std::vector<uint8_t> memory(kRowBytes * kH, 0xAB);
    Bitmap b;
    ASSERT_TRUE(b.wrapPixels(PixelFormat::kRGB565, kW, kH, memory.data(), kRowBytes));
    EXPECT_FALSE(b.ownsPixels());
    {
        Canvas c(b);
        c.clear(0xFF00FF00);
    }
    for (int y = 0; y < kH; ++y) {
        EXPECT_EQ(word(b, kW - 1, y), 0x07E0);
        for (int i = kW * 2; i < kRowBytes; ++i) EXPECT_EQ(memory[y * kRowBytes + i], 0xAB);
    }
    EXPECT_FALSE(b.wrapPixels(PixelFormat::kRGB565, kW, kH, memory.data(), 8));
}

TEST(Bitmap, CanvasOnA16BitBitmapDrawsOverItsContent) {
    Bitmap b;
    ASSERT_TRUE(b.allocPixels(PixelFormat::kRGB565, 8, 8));
    b.eraseColor(0xFFEFEFEF);  // the light grey an opaque tile starts with
    Canvas c(b);
    Paint p;
    p.color = 0xFF000000;
    c.drawRect(Rect::xywh(0, 0, 4, 8), p);
    c.flush();
    EXPECT_EQ(b.getColor(1, 1), 0xFF000000);
    EXPECT_NEAR(int(redOf(b.getColor(6, 6))), 0xEF, 4);
}

TEST(Bitmap, CanvasOnA8KeepsOnlyCoverage) {
    Bitmap b;
    ASSERT_TRUE(b.allocPixels(PixelFormat::kA8, 6, 3));  // rows of 6 bytes, not Cairo's stride
    Canvas c(b);
    Paint p;
    p.color = 0x80FF0000;
    c.drawRect(Rect::xywh(0, 0, 3, 3), p);
    c.flush();
    EXPECT_EQ(b.row(2)[1], 0x80);
    EXPECT_EQ(b.row(2)[4], 0);
}

TEST(Bitmap, CopyIsDeep) {
    Bitmap a;
    ASSERT_TRUE(a.allocPixels(PixelFormat::kARGB4444, 2, 2));
    a.eraseColor(0xFFFF0000);
    Bitmap b = a.copy();
    a.eraseColor(0xFF0000FF);
    EXPECT_EQ(b.getColor(1, 1), 0xFFFF0000);
    Bitmap moved = std::move(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(moved.getColor(0, 0), 0xFFFF0000);
}

}  // namespace
}  // namespace gfx
