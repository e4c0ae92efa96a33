#pragma once

// Small helpers shared by the parts of the package builder.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ttspack {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
inline void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void set16(Bytes& b, size_t at, uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
inline void set32(Bytes& b, size_t at, uint32_t v) {
    set16(b, at, v & 0xFFFF);
    set16(b, at + 2, v >> 16);
}

// Everything a command writes to its standard output.
std::string readPipe(const std::string& cmd);

// Code points of a UTF-8 text.
std::u32string utf8Decode(const std::string& s);
std::string utf8Encode(const std::u32string& s);

// Syllable code of a pinyin spelling with tone marks ("zhōng", "de") or a tone digit
// ("zhong1", "de5"); -1 when the syllable is unknown.
int pinyinCode(const std::string& spelling);

// A part-of-speech tag as the engine stores it: the first letter in the low byte.
inline uint16_t tagCode(const std::string& t) {
    if (t.empty()) return 0;
    uint16_t v = static_cast<uint8_t>(t[0]);
    if (t.size() > 1) v |= static_cast<uint16_t>(static_cast<uint8_t>(t[1]) << 8);
    return v;
}

}  // namespace ttspack
