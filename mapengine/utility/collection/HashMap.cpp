#include "mapengine/utility/collection/HashMap.h"

namespace VodizIva {

namespace {
constexpr uint32_t kSeed = 0x5F3759DF;

uint32_t rotl32(uint32_t x, int r) {
    return (x << r) | (x >> (32 - r));
}

uint32_t fmix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}
}  // namespace

uint32_t hash_function(const void* data, int length) {
    return murmur3_32(data, length, kSeed);
}

uint32_t murmur3_32(const void* data, int length, uint32_t seed) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const int blocks = length / 4;
    const uint32_t c1 = 0xcc9e2d51;
    const uint32_t c2 = 0x1b873593;
    uint32_t h1 = seed;
    for (int i = 0; i < blocks; ++i) {
        const uint8_t* p = bytes + i * 4;
        uint32_t k1 = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                      static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        k1 *= c1;
        k1 = rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = rotl32(h1, 13);
        h1 = h1 * 5 + 0xe6546b64;
    }
    const uint8_t* tail = bytes + blocks * 4;
    uint32_t k1 = 0;
    switch (length & 3) {
        case 3:
            k1 ^= static_cast<uint32_t>(tail[2]) << 16;
            [[fallthrough]];
        case 2:
            k1 ^= static_cast<uint32_t>(tail[1]) << 8;
            [[fallthrough]];
        case 1:
            k1 ^= tail[0];
            k1 *= c1;
            k1 = rotl32(k1, 15);
            k1 *= c2;
            h1 ^= k1;
    }
    h1 ^= static_cast<uint32_t>(length);
    return fmix32(h1);
}

}  // namespace VodizIva
