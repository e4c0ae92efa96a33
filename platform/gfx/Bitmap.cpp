#include "platform/gfx/Bitmap.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/gfx/PixelPack.h"

namespace gfx {

int bytesPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::kA8:
            return 1;
        case PixelFormat::kRGB565:
        case PixelFormat::kARGB4444:
            return 2;
        case PixelFormat::kARGB8888:
            return 4;
        case PixelFormat::kNone:
            break;
    }
    return 0;
}

Bitmap::Bitmap(Bitmap&& o) noexcept {
    *this = std::move(o);
}

Bitmap& Bitmap::operator=(Bitmap&& o) noexcept {
    if (this != &o) {
        format_ = std::exchange(o.format_, PixelFormat::kNone);
        width_ = std::exchange(o.width_, 0);
        height_ = std::exchange(o.height_, 0);
        rowBytes_ = std::exchange(o.rowBytes_, 0);
        pixels_ = std::exchange(o.pixels_, nullptr);
        owned_ = std::move(o.owned_);
    }
    return *this;
}

Bitmap::~Bitmap() = default;

bool Bitmap::allocPixels(PixelFormat format, int width, int height) {
    reset();
    const int bpp = bytesPerPixel(format);
    if (bpp == 0 || width <= 0 || height <= 0 || int64_t(width) * height > kMaxBitmapPixels) {
        return false;
    }
    const size_t size = size_t(width) * height * bpp;
    owned_.reset(new (std::nothrow) uint8_t[size]);
    if (!owned_) return false;
    std::memset(owned_.get(), 0, size);
    format_ = format;
    width_ = width;
    height_ = height;
    rowBytes_ = width * bpp;
    pixels_ = owned_.get();
    return true;
}

bool Bitmap::wrapPixels(PixelFormat format, int width, int height, void* pixels, int rowBytes) {
    reset();
    const int bpp = bytesPerPixel(format);
    if (bpp == 0 || width <= 0 || height <= 0 || pixels == nullptr) return false;
    if (rowBytes == 0) rowBytes = width * bpp;
    if (rowBytes < width * bpp) return false;
    format_ = format;
    width_ = width;
    height_ = height;
    rowBytes_ = rowBytes;
    pixels_ = pixels;
    return true;
}

void Bitmap::reset() {
    owned_.reset();
    pixels_ = nullptr;
    format_ = PixelFormat::kNone;
    width_ = height_ = rowBytes_ = 0;
}

Bitmap Bitmap::copy() const {
    Bitmap out;
    if (empty() || !out.allocPixels(format_, width_, height_)) return out;
    const size_t line = size_t(width_) * bytesPerPixel(format_);
    for (int y = 0; y < height_; ++y) std::memcpy(out.row(y), row(y), line);
    return out;
}

void Bitmap::eraseColor(Argb color) {
    if (empty()) return;
    std::vector<uint32_t> line(static_cast<size_t>(width_), detail::premultiply(color));
    for (int y = 0; y < height_; ++y) detail::packRow(format_, line.data(), row(y), width_);
}

Argb Bitmap::getColor(int x, int y) const {
    if (empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return kTransparent;
    uint32_t p = 0;
    detail::unpackRow(format_, row(y) + size_t(x) * bytesPerPixel(format_), &p, 1);
    return detail::unpremultiply(p);
}

}  // namespace gfx
