#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/Bitmap.h"

// Conversions between the bitmap formats and the 32-bit working pixels Cairo draws into.
// Working pixels are premultiplied and hold bytes R, G, B, A in memory, the same as kARGB8888:
// Cairo sees them as its ARGB32 with red and blue swapped, so colours handed to Cairo are
// swapped once instead of swapping every pixel.
namespace gfx::detail {

// Converts rows of `width` pixels of `format` into working pixels and back.
void unpackRow(PixelFormat format, const uint8_t* src, uint32_t* dst, int width);
void packRow(PixelFormat format, const uint32_t* src, uint8_t* dst, int width);

// A working pixel (premultiplied RGBA bytes) from a colour, and back.
uint32_t premultiply(Argb color);
Argb unpremultiply(uint32_t pixel);

// Copies `pixels` four-byte pixels from `from` to `to` with the first and third bytes traded
// (R, G, B, A to B, G, R, A, or back): a whole pixel at a time, which the compiler turns into
// vector shuffles. `to` may be `from`.
void swapRedBlue(uint8_t* to, const uint8_t* from, size_t pixels);

// Premultiplies a kARGB8888 bitmap whose pixels were written straight (decoders).
void premultiplyRgba(Bitmap& bitmap);
// The same for `pixels` packed four-byte pixels with alpha last, whatever the order of the three
// colour bytes before it (R, G, B, A or B, G, R, A).
void premultiplyAlphaLast(uint8_t* p, size_t pixels);

}  // namespace gfx::detail
