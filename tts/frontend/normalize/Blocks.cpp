// The block makers of normalisation and the sentence text its patterns are searched in.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tts/frontend/normalize/NormalizeText.h"

namespace tts {

using namespace norm;

namespace norm {

// ---- blocks ------------------------------------------------------------------------------

CIKUAI NewBlock(const uint16_t* chars, int n, int type, uint16_t tag) {
    CIKUAI k{};
    n = std::clamp(n, 0, 20);
    std::copy(chars, chars + n, k.wc);
    std::fill(std::begin(k.py), std::end(k.py), static_cast<int16_t>(-1));
    std::fill(std::begin(k.nCharCiXin), std::end(k.nCharCiXin), static_cast<uint16_t>(0));
    k.nLen = static_cast<int16_t>(n);
    k.nType = static_cast<int16_t>(type);
    k.nDict = 3;
    k.nCiXin = tag;
    k.nReadFlag = -1;
    k.nReadMode = -1;
    return k;
}

void AddHzW(CIKUAIARRAY& out, const Text& w, uint16_t tag, uint16_t flags) {
    for (size_t at = 0; at < w.size(); at += 20) {
        int n = static_cast<int>(std::min<size_t>(20, w.size() - at));
        out.push_back(NewBlock(w.data() + at, n, 3, tag));
        out.back().wKuaiFlag = flags;
    }
}
// A Chinese block of a fixed word; without a part of speech the word decides it.
void AddHz(CIKUAIARRAY& out, const char* utf8, uint16_t tag) {
    if (tag == 0) {
        if (!std::strcmp(utf8, "百分之") || !std::strcmp(utf8, "负"))
            tag = tag2('m');
        else if (!std::strcmp(utf8, "到"))
            tag = tag2('p');
        else
            tag = tag2('l');
    }
    AddHzW(out, Gbk(utf8), tag);
}
void AddSpace(CIKUAIARRAY& out) {
    uint16_t sp = ' ';
    out.push_back(NewBlock(&sp, 1, 2, kNoTag));
}
void AddEng(CIKUAIARRAY& out, const uint16_t* c, int n) {
    out.push_back(NewBlock(c, n, 0, kNoTag));
}
// "K字节" gives the letter K and the word 字节.
void AddString(CIKUAIARRAY& out, const char* utf8) {
    const Text& w = Gbk(utf8);
    if (w.empty()) return;
    size_t at = 0;
    if (w[0] < 128) {
        AddEng(out, w.data(), 1);
        at = 1;
    }
    if (at < w.size()) AddHzW(out, Text(w.begin() + static_cast<long>(at), w.end()), tag2('n'));
}

bool blockIsExact(const CIKUAI& b, const char* utf8) {
    const Text& w = Gbk(utf8);
    return static_cast<size_t>(b.nLen) == w.size() && std::equal(w.begin(), w.end(), b.wc);
}
bool textIs(const Text& n, const char* w) {
    return n == Gbk(w);
}
bool isSymbolBlock(const CIKUAI& b) {
    return b.nType == 2 || b.nType == 4;
}
bool isSpaceBlock(const CIKUAI& b) {
    return b.nType == 2 && b.nLen == 1 && IsSpaceChar(b.wc[0]);
}
Text blockText(const CIKUAI& b) {
    return Text(b.wc, b.wc + std::max<int>(b.nLen, 0));
}

// ---- sentence text -----------------------------------------------------------------------

// The fixed readings carry bit 0x80 in the pattern text so that no pattern matches them.
bool BuildProcText(const CIKUAIARRAY& a, bool markFixed, Sent* s) {
    try {
        s->t.clear();
        s->start.clear();
        for (const CIKUAI& b : a) {
            s->start.push_back(s->size());
            bool mark = markFixed && b.nReadFlag != -1 &&
                        (b.nType == 0 || b.nType == 1 || (b.nType == 2 && b.wc[0] < 128));
            for (int i = 0; i < b.nLen; ++i)
                s->t.push_back(mark ? static_cast<uint16_t>(b.wc[i] | 0x80) : b.wc[i]);
        }
        s->start.push_back(s->size());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
}  // namespace norm

}  // namespace tts
