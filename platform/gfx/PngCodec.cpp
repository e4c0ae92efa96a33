#include <png.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/PixelPack.h"

namespace gfx {

namespace {

uint32_t bigEndian(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// libpng forgives a missing end and damaged ancillary chunks; a picture that was cut short
// or changed on the way is still damaged, so every chunk's CRC is checked up to IEND.
const char* checkChunks(const uint8_t* data, size_t size) {
    size_t pos = 8;
    while (true) {
        if (size - pos < 12) return "png: truncated";
        const uint32_t length = bigEndian(data + pos);
        if (length > 0x7FFFFFFFu || size - pos - 12 < length) return "png: truncated";
        const uint32_t crc = uint32_t(crc32(0, data + pos + 4, uInt(length + 4)));
        if (crc != bigEndian(data + pos + 8 + length)) return "png: chunk CRC mismatch";
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0) return nullptr;
        pos += 12 + size_t(length);
    }
}

bool fail(Bitmap& out, std::string* error, const std::string& why) {
    out.reset();
    if (error) *error = why;
    return false;
}

}  // namespace

bool decodePng(const void* data, size_t size, Bitmap& out, std::string* error) {
    out.reset();
    if (!data || size < 8) return fail(out, error, "png: too short");
    if (const char* why = checkChunks(static_cast<const uint8_t*>(data), size)) {
        return fail(out, error, why);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        return fail(out, error, std::string("png: ") + image.message);
    }
    if (int64_t(image.width) * image.height > kMaxBitmapPixels || image.width == 0 ||
        image.height == 0) {
        png_image_free(&image);
        return fail(out, error, "png: picture too large");
    }
    image.format = PNG_FORMAT_RGBA;
    if (!out.allocPixels(PixelFormat::kARGB8888, int(image.width), int(image.height))) {
        png_image_free(&image);
        return fail(out, error, "png: out of memory");
    }
    if (!png_image_finish_read(&image, nullptr, out.pixels(), out.rowBytes(), nullptr)) {
        return fail(out, error, std::string("png: ") + image.message);
    }
    detail::premultiplyRgba(out);
    return true;
}

bool encodePng(const Bitmap& bitmap, std::vector<uint8_t>& out) {
    out.clear();
    if (bitmap.empty()) return false;
    const int w = bitmap.width(), h = bitmap.height();
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    std::vector<uint32_t> line(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        detail::unpackRow(bitmap.format(), bitmap.row(y), line.data(), w);
        uint8_t* o = &rgba[size_t(y) * w * 4];
        for (int x = 0; x < w; ++x, o += 4) {
            const Argb c = detail::unpremultiply(line[x]);
            o[0] = uint8_t(redOf(c));
            o[1] = uint8_t(greenOf(c));
            o[2] = uint8_t(blueOf(c));
            o[3] = uint8_t(alphaOf(c));
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), w * 4, nullptr)) {
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), w * 4, nullptr)) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

}  // namespace gfx
