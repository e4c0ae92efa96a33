#include "tts/text/TextUtil.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "tts/Engine.h"

namespace tts {

namespace {

int fold(int c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}
uint16_t foldw(uint16_t c) {
    return c < 128 ? static_cast<uint16_t>(fold(c)) : c;
}

}  // namespace

int TextNumber(std::string_view digits, int fallback) {
    const size_t sign = !digits.empty() && digits[0] == '-' ? 1 : 0;
    if (digits.size() == sign) return fallback;
    for (size_t i = sign; i < digits.size(); ++i)
        if (digits[i] < '0' || digits[i] > '9') return fallback;
    int v = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return error == std::errc() && end == digits.data() + digits.size() ? v : fallback;
}

bool IsDBCLead(uint8_t b) {
    return b > 0x80;
}
bool IsDBCLeadGB(uint8_t b) {
    return b > 0x80 && b != 0xFF;
}
bool IsDBCChar(uint16_t c) {
    return (c & 0xFF) > 0x80 && c >= 0x4000;
}
bool IsDBCSymbolChar(uint16_t c) {
    return (c & 0xFF) >= 0xA1 && (c & 0xFF) <= 0xA9 && c >= 0x4000;
}
bool IsGBArea(int area) {
    return area >= 0 && area < 6768;
}
bool IsReturnChar(uint16_t c) {
    return c == 10 || c == 13;
}
bool IsQuestionChar(uint16_t c) {
    return c == '?' || c == 0xBFA3;
}
bool IsColonChar(uint16_t c) {
    return c == ':' || c == 0xBAA3;
}
bool IsCommaChar(uint16_t c) {
    return c == ',' || c == 0xACA3 || c == 0x6FA9;
}
bool IsAlphaNumberChar(uint16_t c) {
    return IsAlphaChar(c) || IsNumberChar(c);
}
bool IsSBCAlphaNumberChar(uint16_t c) {
    return IsSBCAlphaChar(c) || IsSBCNumberChar(c);
}
bool IsSBCArithChar(uint16_t c) {
    return c < 128 && c && std::strchr("+-*/=", c);
}
bool IsLeftQuotationChar(uint16_t c) {
    return c == '"' || c == '\'' || c == 0xB0A1 || c == 0xAEA1 || c == 0xA2A3 || c == 0xE0A3 ||
           c == 0x94A8;
}
bool IsRightQuotationChar(uint16_t c) {
    return c == '"' || c == '\'' || c == 0xB1A1 || c == 0xAFA1 || c == 0xA2A3 || c == 0xA7A3 ||
           c == 0x95A8;
}

int GetMatchPunc(uint16_t c) {
    static const uint16_t open[] = {0xB0A1, 0xAEA1, 0xB6A1, '(',    '[',   '{',
                                    0xB2A1, 0xB4A1, 0xA8A3, 0xBCA1, 0xBEA1};
    static const uint16_t close[] = {0xB1A1, 0xAFA1, 0xB7A1, ')',    ']',   '}',
                                     0xB3A1, 0xB5A1, 0xA9A3, 0xBDA1, 0xBFA1};
    if (c == '"' || c == '\'') return 1;
    for (uint16_t o : open)
        if (o == c) return 1;
    for (uint16_t k : close)
        if (k == c) return 2;
    return 0;
}

bool IsPunctCode(unsigned code) {
    return (code >= 50000 && code <= 50005) || (code >= 4300 && code <= 4399);
}
bool IsNormalCode(unsigned code) {
    return code < 4300;
}
bool IsNormalSylCode(unsigned code) {
    return code < 4200;
}
bool IsEnglishPhoneCode(unsigned code) {
    return code >= 4400 && code <= 4499;
}
bool IsEnglishPhraseChar(unsigned code) {
    return code >= 0x1000 && code <= 0x3FFF;
}
bool IsProsodyTail(const SYLINFO& s) {
    return s.phrasePos >= 2 && s.wordPos > 1;
}

uint16_t GetNextByteChar(const char** p) {
    const auto* b = reinterpret_cast<const uint8_t*>(*p);
    if (b[0] > 0x80 && b[1]) {
        *p += 2;
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    if (b[0]) *p += 1;
    return b[0];
}

int wclen(const uint16_t* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

int wclen2(const char* s) {
    int n = 0;
    while (*s) {
        GetNextByteChar(&s);
        ++n;
    }
    return n;
}

int wcset2(uint16_t* out, const char* s) {
    int n = 0;
    while (*s) out[n++] = GetNextByteChar(&s);
    return n;
}

int wcsetn2(uint16_t* out, const char* s, int n) {
    int count = 0, bytes = 0;
    while (*s) {
        int width = static_cast<uint8_t>(*s) > 0x80 && s[1] ? 2 : 1;
        if (bytes + width > n) break;
        out[count++] = GetNextByteChar(&s);
        bytes += width;
    }
    return count;
}

int wcsetn(uint16_t* out, const uint16_t* s, int n) {
    int k = 0;
    while (k < n && s[k]) {
        out[k] = s[k];
        ++k;
    }
    return k;
}

namespace {

int compare(const uint16_t* w, const char* s, int n, bool fold) {
    for (int i = 0; n < 0 || i < n; ++i) {
        uint16_t a = w[i];
        uint16_t b = GetNextByteChar(&s);
        if (fold) {
            a = foldw(a);
            b = foldw(b);
        }
        if (a != b) return a < b ? -1 : 1;
        if (a == 0) return 0;
    }
    return 0;
}

}  // namespace

int wccmp2(const uint16_t* w, const char* s) {
    return compare(w, s, -1, false);
}
int wccmpi2(const uint16_t* w, const char* s) {
    return compare(w, s, -1, true);
}
int wccmpn2(const uint16_t* w, const char* s, int n) {
    return compare(w, s, n, false);
}
int wccmpni2(const uint16_t* w, const char* s, int n) {
    return compare(w, s, n, true);
}
int wcASCcmpni2(const uint16_t* w, const char* s, int n) {
    for (int i = 0; i < n; ++i) {
        int a = foldw(w[i]), b = fold(static_cast<uint8_t>(s[i]));
        if (a != b) return a < b ? -1 : 1;
        if (!a) return 0;
    }
    return 0;
}
int wcHZcmpni2(const uint16_t* w, const char* s, int n) {
    return compare(w, s, n, false);
}

int wcHzStrstr2(const uint16_t* w, int length, const char* s, int n) {
    for (int i = 0; i <= length - n; ++i)
        if (wcHZcmpni2(w + i, s, n) == 0) return i;
    return -1;
}

bool wcInASCList(uint16_t c, const char* list) {
    return c >= 1 && c <= 255 && std::strchr(list, static_cast<char>(c)) != nullptr;
}

bool wcInHZList(uint16_t c, const char* list) {
    while (*list) {
        uint16_t k = GetNextByteChar(&list);
        if (k > 0xFF && k == c) return true;
    }
    return false;
}

bool wcInListEx(uint16_t c, const char* list) {
    return wcInASCList(c, list) || wcInHZList(c, list);
}
bool wcInList(uint16_t c, const char* list) {
    return wcInListIndex(c, list) >= 0;
}

int wcInListIndex(uint16_t c, const char* list) {
    for (int i = 0; *list; ++i)
        if (GetNextByteChar(&list) == c) return i;
    return -1;
}

bool InWordList(const uint16_t* w, const char* const* list) {
    for (; **list; ++list)
        if (wccmpi2(w, *list) == 0) return true;
    return false;
}

bool CheckNextWord(const uint16_t* text, int pos, const char* word) {
    if (text[pos] == ' ') ++pos;
    return wccmpni2(text + pos, word, wclen2(word)) == 0;
}

bool CheckNextWordInList(const uint16_t* text, int pos, const char* const* list) {
    for (; **list; ++list)
        if (CheckNextWord(text, pos, *list)) return true;
    return false;
}

uint16_t wcGetPrev(const uint16_t* text, int pos) {
    return pos > 0 ? text[pos - 1] : 0;
}
uint16_t wcGetNext(const uint16_t* text, int pos) {
    return text[pos] ? text[pos + 1] : 0;
}

int wctoin(const uint16_t* w, int n) {
    int v = 0;
    for (int i = 0; i < n && w[i]; ++i) {
        if (w[i] < '0' || w[i] > '9') return -1;
        v = v * 10 + (w[i] - '0');
    }
    return v;
}

uint16_t TO_WORD(const char* s) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[0]) |
                                 (s[0] ? static_cast<uint8_t>(s[1]) << 8 : 0));
}
bool wcIsHZ(uint16_t c, const char* s) {
    return c == TO_WORD(s);
}
const char* jtstrchr(const char* s, char c) {
    return std::strchr(s, c);
}

int jtmemcmp(const void* a, const void* b, size_t n) {
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return x[i] - y[i];
    return 0;
}

int jtstricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int x = fold(static_cast<uint8_t>(*a)), y = fold(static_cast<uint8_t>(*b));
        if (x != y || !x) return x - y;
    }
}

int jtts_strnicmp(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int x = fold(static_cast<uint8_t>(a[i])), y = fold(static_cast<uint8_t>(b[i]));
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
    return 0;
}

int jtts_stricmp(const char* a, const char* b) {
    return jtts_strnicmp(a, b, static_cast<size_t>(-1));
}

void* jtrealloc(void* old, size_t oldLength, size_t newSize) {
    if (newSize == 0 || !old) return nullptr;
    void* block = std::malloc(newSize);
    if (!block) return nullptr;
    std::memcpy(block, old, oldLength < newSize ? oldLength : newSize);
    std::free(old);
    return block;
}

uint32_t jtsqrt(uint32_t v) {
    uint32_t r = 0;
    for (uint32_t bit = 1u << 30; bit; bit >>= 2) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return r;
}

}  // namespace tts
