#pragma once

// The rules' word lists are written here in UTF-8 and compared as internal codes (a GBK
// character with its first byte in the low 8 bits). Conversions are made once and kept.
#include <cstdint>
#include <vector>

namespace tts {

using WText = std::vector<uint16_t>;

// Internal codes of a UTF-8 literal (the pointer is the cache key: pass literals only).
const WText& Gbk(const char* utf8);
// Internal code of the first character of a UTF-8 literal.
uint16_t GbkChar(const char* utf8);
// Whether c is one of the characters of a UTF-8 literal.
bool CharIn(uint16_t c, const char* utf8chars);
// Whether text[pos..] begins with the word (case-insensitive for ASCII letters).
bool WordAt(const uint16_t* text, int len, int pos, const char* utf8);
// Whether text[..end) ends with the word.
bool WordEndsAt(const uint16_t* text, int end, const char* utf8);

// Character classes of the Chinese rules (numeral, digit, measure word ...).
enum : uint32_t {
    kHzNumeral = 0x1,
    kHzDigit = 0x2,
    kHzSimpleDigit = 0x4,
    kHzOrdinalDigit = 0x8,
    kHzNumberUnit = 0x10,
    kHzMeasure = 0x20,
    kHzClassifier = 0x40,
    kHzPreposition = 0x80,
    kHzSurname = 0x40000,
};
bool CheckHZProp(uint16_t c, uint32_t mask);

}  // namespace tts
