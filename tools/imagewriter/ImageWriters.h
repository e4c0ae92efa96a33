#pragma once

// Small real images for the image decoders' tests and fuzz seeds: a colour ramp, and its
// encodings through our PNG encoder and the reference JPEG and WebP encoders.

#include <cstdint>
#include <vector>

#include "platform/gfx/Bitmap.h"

namespace fixtures {

using Pixels = std::vector<uint8_t>;

// Straight RGBA: a colour ramp across, alpha falling down the rows (opaque without alpha).
Pixels ramp(int w, int h, bool withAlpha);
// The same pixels as a premultiplied ARGB8888 bitmap.
gfx::Bitmap premultipliedBitmap(const Pixels& rgba, int w, int h);

Pixels encodePngOf(const Pixels& rgba, int w, int h);
// `gray` keeps the green channel only.
Pixels encodeJpeg(const Pixels& rgba, int w, int h, int quality, bool gray);
Pixels encodeWebp(const Pixels& rgba, int w, int h, bool lossless);

}  // namespace fixtures
