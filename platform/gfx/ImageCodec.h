#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"

namespace gfx {

enum class ImageFormat { kUnknown, kPng, kJpeg, kWebp };

// The format the leading bytes announce; kUnknown for anything else.
ImageFormat sniffImageFormat(const void* data, size_t size);

// How large a picture may be. Every decoder reads the size from the picture's header (PNG's
// IHDR, the JPEG frame header, WebP's) and refuses a larger one before a pixel is decoded.
struct ImageLimit {
    int64_t maxSide;    // either dimension, in pixels
    int64_t maxPixels;  // width times height
};
// Pictures from outside (servers, map packages) are shown on the phone's screen, never larger
// than it: the tall screen is 320x568 points at scale 2, 640x1136 pixels, in either
// orientation. A larger picture shows nothing more, and costs memory and time: a 32-byte WebP
// may claim 16383x16383 pixels, a gigabyte and a minute and a half of decoding.
constexpr ImageLimit kScreenImageLimit{1136, int64_t(640) * 1136};
// Pictures of our own (the bundle's, files this program wrote) only have to fit a bitmap; some
// of the bundle's strips are wider than the screen.
constexpr ImageLimit kOwnImageLimit{int64_t(1) << 20, kMaxBitmapPixels};

// Decoders of outside bytes. On success `out` holds the whole picture as premultiplied
// kARGB8888. Anything but a complete, valid image (truncated, corrupt, unsupported, beyond
// `limit`) returns false with `out` empty and, when asked, a reason in `error`.
bool decodeImage(const void* data, size_t size, Bitmap& out, std::string* error = nullptr,
                 ImageLimit limit = kScreenImageLimit);
bool decodePng(const void* data, size_t size, Bitmap& out, std::string* error = nullptr,
               ImageLimit limit = kScreenImageLimit);
bool decodeJpeg(const void* data, size_t size, Bitmap& out, std::string* error = nullptr,
                ImageLimit limit = kScreenImageLimit);
bool decodeWebp(const void* data, size_t size, Bitmap& out, std::string* error = nullptr,
                ImageLimit limit = kScreenImageLimit);
// A PNG straight into an image's layout: premultiplied bytes B, G, R, A, rows packed. The
// pixels are written once into one fresh buffer, with no bitmap to clear and copy from (a
// full-screen picture is a few megabytes, each of them faulted in from the system). The same
// pixels and the same failures as decodePng.
bool decodePngBgra(const void* data, size_t size, std::unique_ptr<uint8_t[]>& pixels, int& width,
                   int& height, std::string* error = nullptr, ImageLimit limit = kScreenImageLimit);

namespace detail {
// The one size check of every decoder, on the size its header announced: nullptr when the
// picture may be decoded, else why not.
const char* refusedSize(int64_t width, int64_t height, ImageLimit limit);
}  // namespace detail

// PNG of any bitmap format, as non-premultiplied RGBA.
bool encodePng(const Bitmap& bitmap, std::vector<uint8_t>& out);
// Writes the PNG to a temporary file beside `path` and renames it over `path`, a row at a
// time: no copy of the picture is made on the way.
bool writePng(const Bitmap& bitmap, const std::string& path);
// The same for premultiplied pixels in an image's layout (bytes B, G, R, A), `stride` bytes
// from one row to the next.
bool writePng(const uint8_t* bgra, int width, int height, size_t stride, const std::string& path);

}  // namespace gfx
