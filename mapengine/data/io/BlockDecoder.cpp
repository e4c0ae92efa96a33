#include "mapengine/data/io/BlockDecoder.h"

#include <lz4.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>

#include "LzmaDec.h"

namespace VodizIva {

namespace {

void* lzmaAlloc(void*, size_t size) {
    return std::malloc(size);
}
void lzmaFree(void*, void* p) {
    std::free(p);
}
ISzAlloc lzmaAllocator = {lzmaAlloc, lzmaFree};

}  // namespace

bool decodeBlock(int method, const unsigned char* src, size_t srcLen, unsigned char* dst,
                 size_t want) {
    if (method < 1 || method > 3) return false;
    if (want == 0) return true;
    switch (method) {
        case 1: {
            uLongf got = uLongf(want);
            return uncompress(dst, &got, src, uLong(srcLen)) == Z_OK && got == uLongf(want);
        }
        case 2: {
            if (srcLen < LZMA_PROPS_SIZE) return false;
            SizeT dstLen = SizeT(want), bodyLen = srcLen - LZMA_PROPS_SIZE;
            ELzmaStatus status;
            return LzmaDecode(dst, &dstLen, src + LZMA_PROPS_SIZE, &bodyLen, src, LZMA_PROPS_SIZE,
                              LZMA_FINISH_ANY, &status, &lzmaAllocator) == SZ_OK &&
                   dstLen == SizeT(want);
        }
        default:
            // The safe decoder fails unless the block ends exactly at its stored size.
            if (srcLen > size_t(INT_MAX) || want > size_t(INT_MAX)) return false;
            return LZ4_decompress_safe(reinterpret_cast<const char*>(src),
                                       reinterpret_cast<char*>(dst), int(srcLen),
                                       int(want)) == int(want);
    }
}

}  // namespace VodizIva
