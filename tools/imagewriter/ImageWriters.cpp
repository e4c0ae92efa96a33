#include "tools/imagewriter/ImageWriters.h"

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>
#include <webp/encode.h>

#include "platform/gfx/ImageCodec.h"

namespace fixtures {

Pixels ramp(int w, int h, bool withAlpha) {
    Pixels px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = uint8_t(255 - x * 255 / (w - 1));
            p[3] = withAlpha ? uint8_t(255 - y * 200 / (h - 1)) : 255;
        }
    }
    return px;
}

gfx::Bitmap premultipliedBitmap(const Pixels& rgba, int w, int h) {
    gfx::Bitmap b;
    b.allocPixels(gfx::PixelFormat::kARGB8888, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &rgba[(size_t(y) * w + x) * 4];
            uint8_t* d = b.row(y) + x * 4;
            for (int c = 0; c < 3; ++c) d[c] = uint8_t((s[c] * s[3] + 127) / 255);
            d[3] = s[3];
        }
    }
    return b;
}

Pixels encodePngOf(const Pixels& rgba, int w, int h) {
    Pixels out;
    if (!gfx::encodePng(premultipliedBitmap(rgba, w, h), out)) out.clear();
    return out;
}

Pixels encodeJpeg(const Pixels& rgba, int w, int h, int quality, bool gray) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = gray ? 1 : 4;
    c.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_RGBA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    Pixels row(size_t(w) * 4);
    while (c.next_scanline < c.image_height) {
        const uint8_t* src = &rgba[size_t(c.next_scanline) * w * 4];
        for (int x = 0; x < w; ++x) row[x] = src[x * 4 + 1];
        JSAMPROW r = const_cast<uint8_t*>(gray ? row.data() : src);
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Pixels out(mem, mem + size);
    std::free(mem);
    return out;
}

Pixels encodeWebp(const Pixels& rgba, int w, int h, bool lossless) {
    uint8_t* out = nullptr;
    const size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out)
                                 : WebPEncodeRGBA(rgba.data(), w, h, w * 4, 90, &out);
    Pixels bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

}  // namespace fixtures
