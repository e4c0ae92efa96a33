// Reading the supported encodings into internal character codes (lead byte low, trail byte
// high) and the character classes the stages test.
#include <algorithm>

#include "tts/Engine.h"

namespace tts {

int GetAreaCode(uint16_t c) {
    int lead = c & 0xFF, trail = c >> 8;
    if (lead < 0xB0 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return -1;
    return (lead - 0xB0) * 94 + (trail - 0xA1);
}

uint16_t GBKToDBC(const TTSENGINE* e, uint16_t c) {
    uint16_t entry = ConvertCodeCodeLib(&e->generic->gbk, c);
    if (entry != 0xFFFF && (entry & 0xFF) >= 0xB0 && (entry >> 8) >= 0xA1) return entry;
    return c;
}

uint16_t UnicodeToDBC(const TTSENGINE* e, uint32_t cp) {
    uint16_t c = cp > 0xFFFF ? 0xFFFF : UnicodeLibConvertCode(&e->generic->unicode, cp);
    return c == 0xFFFF ? c : GBKToDBC(e, c);
}

namespace {

uint16_t nextGB(const TTSENGINE* e, const uint8_t* t, int32_t* pos, int32_t end) {
    uint8_t b = t[*pos];
    if (b >= 0x81 && b <= 0xFE && *pos + 1 < end) {
        uint8_t trail = t[*pos + 1];
        if (trail >= 0x40) {
            *pos += 2;
            return GBKToDBC(e, static_cast<uint16_t>(b | (trail << 8)));
        }
        *pos += 1;
        return 32;
    }
    *pos += 1;
    return b;
}

uint16_t nextUTF8(const TTSENGINE* e, const uint8_t* t, int32_t* pos, int32_t end) {
    uint8_t b = t[*pos];
    if (b < 0x80) {
        if (b != 0) *pos += 1;
        return b;
    }
    if ((b & 0xE0) == 0xC0 && *pos + 1 < end) {
        uint32_t cp = ((b & 0x1F) << 6) | (t[*pos + 1] & 0x3F);
        *pos += 2;
        return UnicodeToDBC(e, cp);
    }
    if ((b & 0xF0) == 0xE0 && *pos + 2 < end) {
        uint32_t cp = ((b & 0x0F) << 12) | ((t[*pos + 1] & 0x3F) << 6) | (t[*pos + 2] & 0x3F);
        *pos += 3;
        return UnicodeToDBC(e, cp);
    }
    *pos = std::min(*pos + 4, end);
    return 0xFFF2;
}

// UTF-16: a surrogate pair is one character (outside the tables, so unconvertible) rather
// than two stray halves.
uint16_t nextUTF16(const TTSENGINE* e, const uint8_t* t, int32_t* pos, int32_t end, bool big) {
    if (*pos + 1 >= end) {
        *pos = end;
        return 0;
    }
    auto unit = [&](int32_t at) {
        return big ? static_cast<uint32_t>((t[at] << 8) | t[at + 1])
                   : static_cast<uint32_t>(t[at] | (t[at + 1] << 8));
    };
    uint32_t u = unit(*pos);
    if (u == 0) return 0;
    *pos += 2;
    if (u >= 0xD800 && u <= 0xDBFF && *pos + 1 < end) {
        uint32_t lo = unit(*pos);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
            *pos += 2;
            return UnicodeToDBC(e, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        }
    }
    return UnicodeToDBC(e, u);
}

}  // namespace

uint16_t GetNextChar(const TTSENGINE* e, int codePage, const uint8_t* text, int32_t* pos,
                     int32_t end) {
    if (*pos >= end) return 0;
    switch (codePage) {
        case 936:
            return nextGB(e, text, pos, end);
        case 950: {
            uint8_t b = text[*pos];
            if (b >= 0xA1 && b <= 0xF9 && *pos + 1 < end && text[*pos + 1] >= 0x40) {
                uint16_t c = static_cast<uint16_t>(b | (text[*pos + 1] << 8));
                *pos += 2;
                return Big5ConvertCodeCodeLib(&e->generic->big5, c);
            }
            *pos += 1;
            return b;
        }
        case 1200:
            return nextUTF16(e, text, pos, end, false);
        case 1201:
            return nextUTF16(e, text, pos, end, true);
        case 65001:
            return nextUTF8(e, text, pos, end);
        default:
            *pos += 1;
            return text[*pos - 1];
    }
}

bool IsNumberChar(uint16_t c) {
    return (c >= '0' && c <= '9') || ((c & 0xFF) == 0xA3 && (c >> 8) >= 0xB0 && (c >> 8) <= 0xB9);
}
bool IsAlphaChar(uint16_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    int t = c >> 8;
    return (c & 0xFF) == 0xA3 && ((t >= 0xC1 && t <= 0xDA) || (t >= 0xE1 && t <= 0xFA));
}
bool IsSBCAlphaChar(uint16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsSBCNumberChar(uint16_t c) {
    return c >= '0' && c <= '9';
}
bool IsSpaceChar(uint16_t c) {
    return c == 9 || c == 32 || c == 0xA1A1 || c == 0xA0A3;
}
bool IsDBCChineseChar(uint16_t c) {
    int lead = c & 0xFF;
    return c >= 0x4000 && ((lead >= 0x81 && lead <= 0xA0) || lead > 0xA9);
}
bool IsDotChar(uint16_t c) {
    return c == '.' || c == 0xAEA3 || c == 0x71A9;  // . ． ﹒
}

}  // namespace tts
