#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/PixelPack.h"
#include "platform/ns/Log.h"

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

// Where the rows of a picture being written come from: row y as working pixels.
struct RowSource {
    int width = 0, height = 0;
    void (*row)(const void* source, int y, uint32_t* working) = nullptr;
    const void* source = nullptr;
};

// libpng reports a failure by jumping back into this frame: nothing here has a destructor, and
// the row source has returned before libpng is called with its row.
bool writeRows(std::FILE* file, const RowSource& from, uint32_t* words, uint8_t* bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Screens are flat fields and straight edges: the row above predicts them almost as well as
    // trying every filter on every row does (files 3-20% larger) in half the time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, png_uint_32(from.width), png_uint_32(from.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < from.height; ++y) {
        from.row(from.source, y, words);
        uint8_t* o = bytes;
        for (int x = 0; x < from.width; ++x, o += 4) {
            const Argb c = detail::unpremultiply(words[x]);
            o[0] = uint8_t(redOf(c));
            o[1] = uint8_t(greenOf(c));
            o[2] = uint8_t(blueOf(c));
            o[3] = uint8_t(alphaOf(c));
        }
        png_write_row(png, bytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Into a temporary file beside `path`, renamed over it once whole.
bool writeRowsTo(const RowSource& from, const std::string& path) {
    if (from.width <= 0 || from.height <= 0) return false;
    std::vector<uint32_t> words(size_t(from.width));
    std::vector<uint8_t> bytes(size_t(from.width) * 4);
    const std::string tmp = path + ".tmp";
    // The temporary's name is this writer's own: whatever an earlier run left there goes, and a
    // new file is made, so that a FIFO left in its place is never opened and waited on.
    ::unlink(tmp.c_str());
    const int fd =
        ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (f == nullptr) {
        ns::Log::error("cannot write the picture " + path + ": " + std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return false;
    }
    const bool written = writeRows(f, from, words.data(), bytes.data()) && std::ferror(f) == 0;
    if (std::fclose(f) != 0 || !written || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ns::Log::error("cannot write the picture " + path);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool fail(Bitmap& out, std::string* error, const std::string& why) {
    out.reset();
    if (error) *error = why;
    return false;
}

}  // namespace

namespace {

// Reads a whole PNG as straight 8-bit pixels of `format` into what `allocate(width, height)`
// returns (rows packed), or says why not.
template <class Allocate>
const char* readPng(const void* data, size_t size, png_uint_32 format, ImageLimit limit,
                    Allocate allocate, std::string& why) {
    if (!data || size < 8) return "png: too short";
    if (const char* bad = checkChunks(static_cast<const uint8_t*>(data), size)) return bad;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        why = std::string("png: ") + image.message;
        return why.c_str();
    }
    // The size is IHDR's: nothing has been inflated yet.
    if (const char* refused = detail::refusedSize(image.width, image.height, limit)) {
        png_image_free(&image);
        why = std::string("png: ") + refused;
        return why.c_str();
    }
    image.format = format;
    void* pixels = allocate(int(image.width), int(image.height));
    if (pixels == nullptr) {
        png_image_free(&image);
        return "png: out of memory";
    }
    if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
        why = std::string("png: ") + image.message;
        return why.c_str();
    }
    return nullptr;
}

}  // namespace

bool decodePng(const void* data, size_t size, Bitmap& out, std::string* error, ImageLimit limit) {
    out.reset();
    std::string why;
    const char* bad = readPng(
        data, size, PNG_FORMAT_RGBA, limit,
        [&out](int w, int h) {
            return out.allocPixels(PixelFormat::kARGB8888, w, h) ? out.pixels()
                                                                 : static_cast<void*>(nullptr);
        },
        why);
    if (bad) return fail(out, error, bad);
    detail::premultiplyRgba(out);
    return true;
}

bool decodePngBgra(const void* data, size_t size, std::unique_ptr<uint8_t[]>& pixels, int& width,
                   int& height, std::string* error, ImageLimit limit) {
    pixels.reset();
    std::string why;
    const char* bad = readPng(
        data, size, PNG_FORMAT_BGRA, limit,
        [&](int w, int h) {
            // Left uncleared: the decoder writes every byte.
            pixels.reset(new (std::nothrow) uint8_t[size_t(w) * size_t(h) * 4]);
            width = w;
            height = h;
            return static_cast<void*>(pixels.get());
        },
        why);
    if (bad) {
        pixels.reset();
        if (error) *error = bad;
        return false;
    }
    detail::premultiplyAlphaLast(pixels.get(), size_t(width) * size_t(height));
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
    // Room for the worst case, so the picture is compressed once, not once to learn its size.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), w * 4, nullptr)) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

bool writePng(const Bitmap& bitmap, const std::string& path) {
    if (bitmap.empty()) return false;
    RowSource from{bitmap.width(), bitmap.height(),
                   [](const void* source, int y, uint32_t* working) {
                       const auto& b = *static_cast<const Bitmap*>(source);
                       detail::unpackRow(b.format(), b.row(y), working, b.width());
                   },
                   &bitmap};
    return writeRowsTo(from, path);
}

bool writePng(const uint8_t* bgra, int width, int height, size_t stride, const std::string& path) {
    if (bgra == nullptr || stride < size_t(width) * 4) return false;
    struct Rows {
        const uint8_t* bgra;
        size_t stride;
        int width;
    } rows{bgra, stride, width};
    // Working pixels hold bytes R, G, B, A: red and blue trade places.
    RowSource from{width, height,
                   [](const void* source, int y, uint32_t* working) {
                       const auto& r = *static_cast<const Rows*>(source);
                       detail::swapRedBlue(reinterpret_cast<uint8_t*>(working),
                                           r.bgra + size_t(y) * r.stride, size_t(r.width));
                   },
                   &rows};
    return writeRowsTo(from, path);
}

}  // namespace gfx
