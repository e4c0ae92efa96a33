// Word block regrouping: blocks are re-cut towards spoken prosodic words. Characters that
// belong to a neighbour are detached, and one-character blocks (numerals, adverbs,
// prepositions, particles, prefixes) are attached to a neighbour.
#include <algorithm>
#include <cstring>

#include "tts/Engine.h"
#include "tts/frontend/Rules.h"
#include "tts/text/Words.h"

namespace tts {

namespace {

uint16_t tag(const char* code) {
    return static_cast<uint16_t>(static_cast<uint8_t>(code[0]) |
                                 (code[1] ? static_cast<uint8_t>(code[1]) << 8 : 0));
}
bool posIs(uint16_t pos, const char* code) {
    return pos == tag(code);
}
uint16_t firstPos(const CIKUAI& b) {
    return b.nCharCiXin[0];
}
uint16_t lastPos(const CIKUAI& b) {
    return b.nCharCiXin[std::max(b.nLen - 1, 0)];
}
bool is(const CIKUAI& b, const char* utf8) {
    const WText& w = Gbk(utf8);
    return static_cast<size_t>(b.nLen) == w.size() && std::equal(w.begin(), w.end(), b.wc);
}
bool oneOf(const CIKUAI& b, const char* chars) {
    return b.nLen == 1 && CharIn(b.wc[0], chars);
}
bool inWords(const CIKUAI& b, const char* const* list, int n) {
    for (int i = 0; i < n; ++i)
        if (is(b, list[i])) return true;
    return false;
}

void SplitKuaiToLeft(CIKUAIARRAY& a, size_t i) {
    CIKUAI& l = a[i - 1];
    CIKUAI& b = a[i];
    if (l.nLen >= 20 || b.nLen < 1) return;
    l.wc[l.nLen] = b.wc[0];
    l.py[l.nLen] = b.py[0];
    l.nCharCiXin[l.nLen] = b.nCharCiXin[0];
    l.nCharIndex[l.nLen] = b.nCharIndex[0];
    ++l.nLen;
    if (b.nLen == 1) {
        a.erase(a.begin() + static_cast<long>(i));
        return;
    }
    for (int j = 1; j < b.nLen; ++j) {
        b.wc[j - 1] = b.wc[j];
        b.py[j - 1] = b.py[j];
        b.nCharCiXin[j - 1] = b.nCharCiXin[j];
        b.nCharIndex[j - 1] = b.nCharIndex[j];
    }
    --b.nLen;
    b.py[b.nLen] = -1;
}

bool CombineTwoKuai(CIKUAIARRAY& a, size_t i) {
    if (i == 0 || i >= a.size()) return false;
    CIKUAI& l = a[i - 1];
    const CIKUAI& b = a[i];
    if (l.nLen + b.nLen > 20) return false;
    for (int j = 0; j < b.nLen; ++j) {
        l.wc[l.nLen + j] = b.wc[j];
        l.py[l.nLen + j] = b.py[j];
        l.nCharCiXin[l.nLen + j] = b.nCharCiXin[j];
        l.nCharIndex[l.nLen + j] = b.nCharIndex[j];
    }
    l.nLen = static_cast<int16_t>(l.nLen + b.nLen);
    l.wKuaiFlag = b.wKuaiFlag;
    a.erase(a.begin() + static_cast<long>(i));
    return true;
}

void SplitKuaiByPos(CIKUAIARRAY& a, size_t i, int k) {
    if (k <= 0 || k >= a[i].nLen) return;
    CIKUAI tail = a[i];
    int n = a[i].nLen - k;
    for (int j = 0; j < 20; ++j) {
        bool in = j < n;
        tail.wc[j] = in ? a[i].wc[k + j] : 0;
        tail.py[j] = in ? a[i].py[k + j] : static_cast<int16_t>(-1);
        tail.nCharCiXin[j] = in ? a[i].nCharCiXin[k + j] : 0;
        tail.nCharIndex[j] = in ? a[i].nCharIndex[k + j] : 0;
    }
    tail.nLen = static_cast<int16_t>(n);
    for (int j = k; j < 20; ++j) a[i].py[j] = -1;
    a[i].nLen = static_cast<int16_t>(k);
    a.insert(a.begin() + static_cast<long>(i) + 1, tail);
}

bool chinese(const CIKUAI& b) {
    return b.nType == 3;
}

}  // namespace

int SplitKuai(CIKUAIARRAY& a) {
    static const char* const whatHao[] = {"落实", "安排", "解决", "把握", "制订", "处理",
                                          "保护", "组织", "建设", "开展", "编织", "统一",
                                          "扮演", "安置", "调动", "使用"};
    static const char* const whatZai[] = {"安置"};
    for (size_t i = 0; i < a.size(); ++i) {
        CIKUAI& b = a[i];
        if (!chinese(b) || b.nLen <= 0) continue;
        if (b.wc[0] == GbkChar("好") && i > 0 && a[i - 1].nLen == 2 &&
            inWords(a[i - 1], whatHao, 16)) {
            SplitKuaiToLeft(a, i);
            if (i >= a.size() || !chinese(a[i])) continue;
        } else if (is(b, "在") && i > 0 && a[i - 1].nLen == 2 && inWords(a[i - 1], whatZai, 1)) {
            CombineTwoKuai(a, i);
            --i;
            continue;
        }
        CIKUAI& c = a[i];
        if (c.nLen >= 3) {
            for (int j = 1; j < c.nLen; ++j)
                if (CharIn(c.wc[j], "之所") && posIs(c.nCharCiXin[j], "u")) {
                    SplitKuaiByPos(a, i, j);
                    break;
                }
            CIKUAI& d = a[i];
            if (d.nLen >= 2) {
                bool cut =
                    (i == 0 && posIs(d.nCharCiXin[0], "c") && d.nCharIndex[0] != d.nCharIndex[1]) ||
                    (CharIn(d.wc[0], "多少") && posIs(d.nCharCiXin[0], "a") &&
                     posIs(d.nCharCiXin[1], "n")) ||
                    (d.wc[0] == GbkChar("每") && posIs(d.nCharCiXin[1], "m"));
                if (cut && d.nLen >= 3) SplitKuaiByPos(a, i, 1);
            }
        } else if (c.nLen == 2) {
            uint16_t p0 = c.nCharCiXin[0], p1 = c.nCharCiXin[1];
            bool cut = (c.wc[0] == GbkChar("到") && posIs(p0, "v") && posIs(p1, "p")) ||
                       (posIs(p0, "m") && posIs(p1, "p") && c.wc[1] == GbkChar("在")) ||
                       (c.wc[0] == GbkChar("于") && posIs(p0, "p") && posIs(p1, "p")) ||
                       (c.wc[0] == GbkChar("是") && posIs(p0, "v") &&
                        (posIs(p1, "ag") || posIs(p1, "a"))) ||
                       (c.wc[1] == GbkChar("之") && c.wc[0] != GbkChar("谓"));
            if (cut) SplitKuaiByPos(a, i, 1);
        }
    }
    return static_cast<int>(a.size());
}

int CombineCiKuai(CIKUAIARRAY& a) {
    if (a.size() < 2) return static_cast<int>(a.size());
    const char* digits = "一二三四五六七八九十零两这那第其比";
    int guard = 0;
    for (size_t n = 0; n < a.size() && guard < 10000; ++guard) {
        CIKUAI& B = a[n];
        if (B.nLen != 1 || !chinese(B)) {
            ++n;
            continue;
        }
        size_t last = a.size() - 1;
        CIKUAI* P = n > 0 ? &a[n - 1] : nullptr;
        CIKUAI* N = n + 1 < a.size() ? &a[n + 1] : nullptr;
        uint16_t pos = firstPos(B);
        auto mergeNext = [&]() { return N && CombineTwoKuai(a, n + 1); };
        auto appendToPrev = [&]() { return P && CombineTwoKuai(a, n); };
        if (is(B, "一")) {
            if (n == 0 && N && !posIs(firstPos(*N), "w")) {
                if (mergeNext()) {
                    n = 0;
                    continue;
                }
            } else if (n > 0 && n < last && !CharIn(P->wc[P->nLen - 1], digits)) {
                if (mergeNext()) continue;
            }
            ++n;
            continue;
        }
        if (posIs(pos, "d")) {
            bool done = false;
            if (n == 0) {
                if (N && N->nLen == 2 && mergeNext()) {
                    n = 0;
                    continue;
                }
            } else if (n < last) {
                char np = static_cast<char>(firstPos(*N) & 0xFF);
                if (N->nLen == 2 && (posIs(firstPos(*N), "v") || posIs(firstPos(*N), "d") ||
                                     posIs(firstPos(*N), "a")))
                    done = mergeNext();
                else if (!posIs(firstPos(*P), "w") && P->nLen == 2 &&
                         (posIs(firstPos(*P), "v") || posIs(firstPos(*P), "d")))
                    done = appendToPrev();
                (void)np;
            } else if (!posIs(firstPos(*P), "w")) {
                done = appendToPrev();
            }
            if (done) continue;
            ++n;
            continue;
        }
        if ((posIs(pos, "p") || posIs(pos, "v")) && oneOf(B, "到出于") && n > 0) {
            bool done = false;
            if (n < last) {
                uint16_t lp = lastPos(*P);
                if ((posIs(lp, "vd") || posIs(lp, "vn") || posIs(lp, "v")) && P->nLen > 1)
                    done = appendToPrev();
            } else if (posIs(lastPos(*P), "v")) {
                done = appendToPrev();
            }
            if (done) continue;
        }
        if (posIs(pos, "p") && n > 0 &&
            ((posIs(lastPos(*P), "a") && is(B, "于")) ||
             (posIs(lastPos(*P), "v") && is(B, "在")))) {
            if (appendToPrev()) continue;
        }
        bool done = false;
        if (posIs(pos, "h") && !is(B, "非") && N && posIs(firstPos(*N), "n")) {
            done = mergeNext();
        } else if (posIs(pos, "v") && n > 0 && is(B, "下") && posIs(lastPos(*P), "vd")) {
            done = appendToPrev();
        } else if (posIs(pos, "c") && n > 0 && P->nLen == 1 && posIs(firstPos(*P), "a")) {
            done = appendToPrev();
        } else if (posIs(pos, "f") && is(B, "前") && N && N->nLen > 1 &&
                   CharIn(N->wc[0], "总部主") && CharIn(N->wc[1], "长理席统")) {
            done = mergeNext();
        } else if (N && ((posIs(pos, "ag") && posIs(firstPos(*N), "n")) ||
                         (posIs(pos, "v") && posIs(firstPos(*N), "f")))) {
            done = mergeNext();
        } else if (oneOf(B, "之所") && posIs(pos, "u")) {
            if (N && N->nLen == 1 && !posIs(firstPos(*N), "w"))
                done = mergeNext();
            else if (n > 0 && P->nLen == 1 && !posIs(firstPos(*P), "w"))
                done = appendToPrev();
            else if (N && N->nLen == 2 && N->nCharIndex[0] != N->nCharIndex[1])
                done = mergeNext();
        } else if (posIs(pos, "a") && oneOf(B, "多少") && n > 0 && posIs(firstPos(*P), "r") &&
                   P->nLen == 2 && CharIn(P->wc[0], "这那") && CharIn(P->wc[1], "么样")) {
            done = appendToPrev();
        } else if (posIs(pos, "m") && n > 0 && posIs(lastPos(*P), "q")) {
            done = appendToPrev();
        }
        if (done) continue;
        ++n;
    }
    return static_cast<int>(a.size());
}

}  // namespace tts
