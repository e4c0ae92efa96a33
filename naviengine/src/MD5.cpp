#include "naviengine/src/MD5.h"

#include <array>
#include <cmath>
#include <cstring>

namespace norvi::map::naviengine {

namespace {

// Round constants: the integer part of |sin(i + 1)| * 2^32.
const std::array<uint32_t, 64>& RoundConstants() {
    static const std::array<uint32_t, 64> k = [] {
        std::array<uint32_t, 64> t{};
        for (int i = 0; i < 64; ++i)
            t[i] = static_cast<uint32_t>(std::fabs(std::sin(i + 1.0)) * 4294967296.0);
        return t;
    }();
    return k;
}

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

uint32_t RotateLeft(uint32_t x, int n) {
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

void MD5::transform(const unsigned char block[64]) {
    const auto& k = RoundConstants();
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<uint32_t>(block[4 * i]) |
               (static_cast<uint32_t>(block[4 * i + 1]) << 8) |
               (static_cast<uint32_t>(block[4 * i + 2]) << 16) |
               (static_cast<uint32_t>(block[4 * i + 3]) << 24);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t tmp = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + k[i] + m[g], kShift[i]);
        a = tmp;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

}  // namespace norvi::map::naviengine
