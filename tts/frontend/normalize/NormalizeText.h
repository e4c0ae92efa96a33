#pragma once

// What the stages of text normalisation share: character tests, the block makers, the sentence
// text that patterns are searched in, the patterns found and the readers they are handed to.
#include <cstdint>
#include <vector>

#include "tts/Engine.h"
#include "tts/frontend/normalize/Normalize.h"
#include "tts/text/Words.h"

namespace tts::norm {

using Text = WText;

constexpr uint16_t tag2(char a, char b = 0) {
    return static_cast<uint16_t>(static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8));
}
constexpr uint16_t kNoTag = 0xFFFF;

inline bool isD(uint16_t c) {
    return c >= '0' && c <= '9';
}
inline bool isL(uint16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isUpper(uint16_t c) {
    return c >= 'A' && c <= 'Z';
}
inline bool isDouble(uint16_t c) {
    return c >= 0x4000 && (c & 0xFF) > 0x80;
}
inline bool isDBSymbol(uint16_t c) {
    return isDouble(c) && (c & 0xFF) >= 0xA1 && (c & 0xFF) <= 0xA9;
}
inline bool isHanzi(uint16_t c) {
    return isDouble(c) && !isDBSymbol(c);
}
inline bool isSapi(uint16_t c) {
    return c >= 256 && c <= 383;
}
inline bool isLD(uint16_t c) {
    return isL(c) || isD(c);
}
inline bool isOpen(uint16_t c) {
    return c == '(' || c == '[' || c == '{';
}
inline bool isClose(uint16_t c) {
    return c == ')' || c == ']' || c == '}';
}
inline bool isNumberChar(uint16_t c) {
    return IsNumberChar(c) || CheckHZProp(c, kHzNumeral);
}

// ---- blocks ------------------------------------------------------------------------------

using Blocks = CIKUAIARRAY;

CIKUAI NewBlock(const uint16_t* chars, int n, int type, uint16_t tag);
void AddHzW(CIKUAIARRAY& out, const Text& w, uint16_t tag, uint16_t flags = 0);
// A Chinese block of a fixed word; without a part of speech the word decides it.
void AddHz(CIKUAIARRAY& out, const char* utf8, uint16_t tag = 0);
void AddSpace(CIKUAIARRAY& out);
void AddEng(CIKUAIARRAY& out, const uint16_t* c, int n);
// "K字节" gives the letter K and the word 字节.
void AddString(CIKUAIARRAY& out, const char* utf8);
bool blockIsExact(const CIKUAI& b, const char* utf8);
bool textIs(const Text& n, const char* w);
bool isSymbolBlock(const CIKUAI& b);
bool isSpaceBlock(const CIKUAI& b);
Text blockText(const CIKUAI& b);
inline bool isChineseBlock(const CIKUAI& b) {
    return b.nType == 3 || b.nType == 5;
}

// ---- sentence text -----------------------------------------------------------------------

struct Sent {
    Text t;                  // the blocks' characters, without a terminator
    std::vector<int> start;  // first character of each block, then the total length
    uint16_t at(int i) const { return i >= 0 && i < static_cast<int>(t.size()) ? t[i] : 0; }
    int size() const { return static_cast<int>(t.size()); }
    int blockAt(int pos) const {
        for (size_t b = 0; b + 1 < start.size(); ++b)
            if (start[b] <= pos && pos < start[b + 1]) return static_cast<int>(b);
        return -1;
    }
    // the word at X with one space skipped
    bool wordAt(int x, const char* w) const {
        if (at(x) == ' ') ++x;
        return WordAt(t.data(), size(), x, w);
    }
    bool wordAtIn(int x, const char* const* list, int n) const {
        for (int i = 0; i < n; ++i)
            if (wordAt(x, list[i])) return true;
        return false;
    }
    // the text before S, less one trailing space, is exactly W
    bool before(int s, const char* w) const {
        int end = s;
        if (end > 0 && at(end - 1) == ' ') --end;
        return static_cast<int>(Gbk(w).size()) == end && WordAt(t.data(), size(), 0, w);
    }
    // a word of the list ends exactly at S and starts no earlier than S - k
    bool endsAt(int s, const char* const* list, int n, int k) const {
        for (int i = 0; i < n; ++i) {
            int len = static_cast<int>(Gbk(list[i]).size());
            if (len <= k && WordEndsAt(t.data(), s, list[i])) return true;
        }
        return false;
    }
    uint16_t prevSkip(int s) const {
        if (at(s - 1) == ' ') return at(s - 2);
        return at(s - 1);
    }
    uint16_t nextSkip(int p) const { return at(p) == ' ' ? at(p + 1) : at(p); }
};

// The fixed readings carry bit 0x80 in the pattern text so that no pattern matches them.
bool BuildProcText(const CIKUAIARRAY& a, bool markFixed, Sent* s);

// ---- units -------------------------------------------------------------------------------

struct Unit {
    const char* latin;
    const char* chinese;
};
constexpr int kLatinUnits = 63;
extern const Unit kMeasureUnit[kLatinUnits];
// Chinese units that only the number rules look for (after the Chinese names of the table).
constexpr int kMoreChineseUnitCount = 60;
extern const char* const kMoreChineseUnits[kMoreChineseUnitCount];
int CheckUnitEnglish(const Text& t, int pos, int* len);
int CheckUnitChinese(const Text& t, int pos);
bool CheckUnit(const Text& t, int pos);

// ---- patterns ----------------------------------------------------------------------------

struct SubstStr {
    int start = -1;
    int len = 0;
    int kind = 0;
    int sub = 0;
    std::vector<int> sep;  // positions relative to start
    bool unsure = false;
    int end() const { return start + len; }
};
using Patterns = std::vector<SubstStr>;

// Detectors: each appends the patterns it finds, skipping the spans already listed.
void CheckURL(const Sent& s, Patterns& list);
void CheckModel(const Sent& s, Patterns& list);
int CheckDigitPattern(const Sent& s, Patterns& list);
// Post-processing of the digit patterns added from `first` on.
void CheckGoto(Sent& s, Patterns& list, size_t first, CIKUAIARRAY& src);
void CheckUnsure(const Sent& s, Patterns& list, size_t first);
void CheckAMPM(const Sent& s, Patterns& list, size_t first);
int CheckExtDigitPattern(const Sent& s, Patterns& list);
void CheckEnglishUnit(const Sent& s, Patterns& list);

// ---- readers and rules -------------------------------------------------------------------

// Hands blocks [b, e) to the reader of a say-as kind.
void Sayas(const Blocks& src, Blocks& out, size_t b, size_t e, int kind);
// Finds the patterns of the sentence text and writes the blocks, read, to `out`.
void CheckPattern(Blocks& src, Blocks& out, Sent& s);
// Converts the symbol block at i; returns 1 when it also took the next block (a spoken "号"
// after a name ending in 号), else 0.
int ConvertSymbol(TTSENGINE* e, const Blocks& src, size_t i, Blocks& out);
void InternalRuleProc(TTSENGINE* e, const Blocks& src, Blocks& out, const Sent& s, int telType);

}  // namespace tts::norm
