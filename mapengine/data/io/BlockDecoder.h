#pragma once

#include <cstddef>

namespace VodizIva {

// Decodes one compressed block of a package (method 1 zlib, 2 LZMA with its five property bytes
// in front, 3 LZ4) into exactly `want` bytes at `dst`. False for any other method, a body that
// does not decode, and one that decodes to another length: a short block must never pass for a
// whole one, as the rest of `dst` would still hold whatever was there before.
bool decodeBlock(int method, const unsigned char* src, size_t srcLen, unsigned char* dst,
                 size_t want);

}  // namespace VodizIva
