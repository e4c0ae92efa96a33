#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx {

class Bitmap;

enum class ImageFormat { kUnknown, kPng, kJpeg, kWebp };

// The format the leading bytes announce; kUnknown for anything else.
ImageFormat sniffImageFormat(const void* data, size_t size);

// Decoders of outside bytes. On success `out` holds the whole picture as premultiplied
// kARGB8888. Anything but a complete, valid image (truncated, corrupt, unsupported, larger than
// kMaxBitmapPixels) returns false with `out` empty and, when asked, a reason in `error`.
bool decodeImage(const void* data, size_t size, Bitmap& out, std::string* error = nullptr);
bool decodePng(const void* data, size_t size, Bitmap& out, std::string* error = nullptr);
bool decodeJpeg(const void* data, size_t size, Bitmap& out, std::string* error = nullptr);
bool decodeWebp(const void* data, size_t size, Bitmap& out, std::string* error = nullptr);
// A PNG straight into an image's layout: premultiplied bytes B, G, R, A, rows packed. The
// pixels are written once into one fresh buffer, with no bitmap to clear and copy from (a
// full-screen picture is a few megabytes, each of them faulted in from the system). The same
// pixels and the same failures as decodePng.
bool decodePngBgra(const void* data, size_t size, std::unique_ptr<uint8_t[]>& pixels, int& width,
                   int& height, std::string* error = nullptr);

// PNG of any bitmap format, as non-premultiplied RGBA.
bool encodePng(const Bitmap& bitmap, std::vector<uint8_t>& out);
// Writes the PNG to a temporary file beside `path` and renames it over `path`, a row at a
// time: no copy of the picture is made on the way.
bool writePng(const Bitmap& bitmap, const std::string& path);
// The same for premultiplied pixels in an image's layout (bytes B, G, R, A), `stride` bytes
// from one row to the next.
bool writePng(const uint8_t* bgra, int width, int height, size_t stride, const std::string& path);

}  // namespace gfx
