// Feeds arbitrary bytes to one image decoder (chosen at build time). A failure is fine; a
// success must describe a sane bitmap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::Bitmap out;
#if defined(ZUVO_FUZZ_CODEC_png)
    const bool ok = gfx::decodePng(data, size, out);
#elif defined(ZUVO_FUZZ_CODEC_jpeg)
    const bool ok = gfx::decodeJpeg(data, size, out);
#else
    const bool ok = gfx::decodeWebp(data, size, out);
#endif
    if (ok && (out.format() != gfx::PixelFormat::kARGB8888 || out.width() <= 0 ||
               int64_t(out.width()) * out.height() > gfx::kMaxBitmapPixels)) {
        std::abort();
    }
    if (!ok && !out.empty()) std::abort();
    return 0;
}
