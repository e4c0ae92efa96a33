#include "naviengine/src/MD5.h"

#include <array>
#include <cstring>

namespace norvi::map::naviengine {

namespace {

// Round constants: the integer part of |sin(i + 1)| * 2^32. Known at compile time, so the
// unrolled rounds below carry them as immediates.
constexpr uint32_t kRound[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

}  // namespace

const unsigned char MD5::PADDING[64] = {0x80};
const char MD5::HEX[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                           '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

MD5::MD5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, buffer_{}, digest_{} {}

void MD5::update(const void* input, size_t length) {
    update(static_cast<const unsigned char*>(input), length);
}

void MD5::update(const unsigned char* input, size_t length) {
    finished_ = false;
    size_t index = static_cast<size_t>((count_ >> 3) & 0x3f);
    count_ += static_cast<uint64_t>(length) << 3;
    size_t partLen = 64 - index;
    size_t i = 0;
    if (length >= partLen) {
        std::memcpy(buffer_ + index, input, partLen);
        transform(buffer_);
        for (i = partLen; i + 63 < length; i += 64) transform(input + i);
        index = 0;
    }
    if (length > i) std::memcpy(buffer_ + index, input + i, length - i);
}

void MD5::final() {
    // Pad a copy of the running state so that more updates may still follow.
    uint32_t savedState[4];
    unsigned char savedBuffer[64];
    std::memcpy(savedState, state_, sizeof savedState);
    std::memcpy(savedBuffer, buffer_, sizeof savedBuffer);
    const uint64_t savedCount = count_;

    unsigned char bits[8];
    for (int i = 0; i < 8; ++i) bits[i] = static_cast<unsigned char>(count_ >> (8 * i));
    size_t index = static_cast<size_t>((count_ >> 3) & 0x3f);
    size_t padLen = index < 56 ? 56 - index : 120 - index;
    update(PADDING, padLen);
    update(bits, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest_[4 * i + j] = static_cast<unsigned char>(state_[i] >> (8 * j));

    std::memcpy(state_, savedState, sizeof savedState);
    std::memcpy(buffer_, savedBuffer, sizeof savedBuffer);
    count_ = savedCount;
    finished_ = true;
}

std::string MD5::toString() {
    if (!finished_) final();
    return bytesToHexString(digest_, sizeof digest_);
}

std::string MD5::bytesToHexString(const unsigned char* input, size_t length) {
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out.push_back(HEX[input[i] >> 4]);
        out.push_back(HEX[input[i] & 0x0f]);
    }
    return out;
}

// The four rounds as sixteen steps each, unrolled, so every message index, constant and shift
// is fixed: this digest runs over every route reply and is its largest single cost otherwise.
void MD5::transform(const unsigned char block[64]) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<uint32_t>(block[4 * i]) |
               (static_cast<uint32_t>(block[4 * i + 1]) << 8) |
               (static_cast<uint32_t>(block[4 * i + 2]) << 16) |
               (static_cast<uint32_t>(block[4 * i + 3]) << 24);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    const auto step = [&](uint32_t f, int i, int g) {
        const uint32_t tmp = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kRound[i] + m[g], kShift[i]);
        a = tmp;
    };
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) step(d ^ (b & (c ^ d)), i, i);
#pragma GCC unroll 16
    for (int i = 16; i < 32; ++i) step(c ^ (d & (b ^ c)), i, (5 * i + 1) % 16);
#pragma GCC unroll 16
    for (int i = 32; i < 48; ++i) step(b ^ c ^ d, i, (3 * i + 5) % 16);
#pragma GCC unroll 16
    for (int i = 48; i < 64; ++i) step(c ^ (b | ~d), i, (7 * i) % 16);
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

}  // namespace norvi::map::naviengine
