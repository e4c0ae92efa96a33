#include <webp/decode.h>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/PixelPack.h"

namespace gfx {

bool decodeWebp(const void* data, size_t size, Bitmap& out, std::string* error, ImageLimit limit) {
    out.reset();
    auto fail = [&](const char* why) {
        out.reset();
        if (error) *error = why;
        return false;
    };
    int w = 0, h = 0;
    if (!data || !WebPGetInfo(static_cast<const uint8_t*>(data), size, &w, &h)) {
        return fail("webp: not a webp picture");
    }
    if (const char* why = detail::refusedSize(w, h, limit)) {
        if (error) *error = std::string("webp: ") + why;
        out.reset();
        return false;
    }
    if (!out.allocPixels(PixelFormat::kARGB8888, w, h)) return fail("webp: out of memory");
    if (!WebPDecodeRGBAInto(static_cast<const uint8_t*>(data), size,
                            static_cast<uint8_t*>(out.pixels()), out.byteSize(), out.rowBytes())) {
        return fail("webp: corrupt or truncated");
    }
    detail::premultiplyRgba(out);
    return true;
}

}  // namespace gfx
