#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gfx/Color.h"

namespace gfx {

// Pixel layouts are those GL uploads take as they are:
//  kA8        one byte of alpha                      (GL_ALPHA, GL_UNSIGNED_BYTE)
//  kRGB565    16-bit word, red in bits 11-15         (GL_RGB, GL_UNSIGNED_SHORT_5_6_5)
//  kARGB4444  16-bit word R G B A from the top, premultiplied (GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4)
//  kARGB8888  bytes R, G, B, A in memory, premultiplied (GL_RGBA, GL_UNSIGNED_BYTE)
enum class PixelFormat { kNone, kA8, kRGB565, kARGB4444, kARGB8888 };

int bytesPerPixel(PixelFormat format);

// Pixels over memory the bitmap owns or the caller owns. Moving is cheap; copying is explicit.
class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap();

    // Owned, zero-filled pixels (transparent, or black for 565). False when the size is not
    // positive, too large, or memory runs out; the bitmap is then empty.
    bool allocPixels(PixelFormat format, int width, int height);
    // Caller memory, kept alive by the caller; rowBytes 0 means tightly packed rows.
    bool wrapPixels(PixelFormat format, int width, int height, void* pixels, int rowBytes = 0);
    // Drops the pixels (frees them when owned).
    void reset();
    Bitmap copy() const;

    // Fills every pixel with the colour, premultiplied and packed for the format.
    void eraseColor(Argb color);

    PixelFormat format() const { return format_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int rowBytes() const { return rowBytes_; }
    size_t byteSize() const { return size_t(rowBytes_) * size_t(height_); }
    bool empty() const { return pixels_ == nullptr; }
    bool ownsPixels() const { return owned_ != nullptr; }
    void* pixels() { return pixels_; }
    const void* pixels() const { return pixels_; }
    uint8_t* row(int y) { return static_cast<uint8_t*>(pixels_) + size_t(y) * rowBytes_; }
    const uint8_t* row(int y) const {
        return static_cast<const uint8_t*>(pixels_) + size_t(y) * rowBytes_;
    }

    // The colour at (x, y), not premultiplied; transparent outside the bitmap. An A8 pixel
    // reads as black with its alpha, a 565 pixel as opaque.
    Argb getColor(int x, int y) const;

  private:
    PixelFormat format_ = PixelFormat::kNone;
    int width_ = 0;
    int height_ = 0;
    int rowBytes_ = 0;
    void* pixels_ = nullptr;
    std::unique_ptr<uint8_t[]> owned_;
};

// Largest bitmap we agree to allocate (decoders refuse images above it).
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 26;

}  // namespace gfx
