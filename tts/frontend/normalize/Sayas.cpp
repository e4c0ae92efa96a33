// The say-as readers, and the pattern search that hands each span found to its reader.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tts/frontend/normalize/NormalizeText.h"

namespace tts {

using namespace norm;

namespace norm {

// ---- say-as readers ----------------------------------------------------------------------

void SayasEnglish(const Blocks& src, Blocks& out, size_t b, size_t e, int flag) {
    for (size_t i = b; i < e; ++i) {
        CIKUAI k = src[i];
        if (k.nType == 0) k.nReadFlag = static_cast<int16_t>(flag);
        out.push_back(k);
    }
}

bool CheckCommaDigit(const Blocks& src, size_t b, size_t e) {
    while (b < e && isSpaceBlock(src[b])) ++b;
    while (e > b && isSpaceBlock(src[e - 1])) --e;
    bool afterDot = false;
    for (size_t i = b; i < e; ++i) {
        const CIKUAI& k = src[i];
        if (k.nType == 1) {
            bool lastAfterDot = afterDot && i + 1 == e;
            if (i == b || lastAfterDot) {
                if (k.nLen > 3) return false;
            } else if (k.nLen != 3) {
                return false;
            }
        } else if (k.nType == 2 && k.nLen == 1 && (k.wc[0] == ',' || k.wc[0] == '.')) {
            afterDot = k.wc[0] == '.';
        } else {
            return false;
        }
    }
    return true;
}

void SayasDigit(const Blocks& src, Blocks& out, size_t b, size_t e, int kind) {
    if (kind == 13) {
        for (size_t i = b; i < e; ++i) {
            CIKUAI k = src[i];
            if (k.nType == 1) k.nReadFlag = 1;
            out.push_back(k);
        }
        return;
    }
    bool valid = CheckCommaDigit(src, b, e);
    for (size_t i = b; i < e; ++i) {
        CIKUAI k = src[i];
        if (k.nType == 1) k.nReadFlag = 2;
        if (valid && k.nType == 2 && k.nLen == 1 && k.wc[0] == ',') continue;
        out.push_back(k);
    }
}

void SayasOrdinal(const Blocks& src, Blocks& out, size_t b, size_t e) {
    for (size_t i = b; i < e; ++i)
        if (src[i].nType == 1) {
            CIKUAI k = src[i];
            k.nReadFlag = 2;
            out.push_back(k);
        }
}

bool alternates(const Blocks& src, size_t b, size_t e, const char* seps, size_t count) {
    if (e - b != count) return false;
    uint16_t sep = 0;
    for (size_t i = b; i < e; ++i) {
        const CIKUAI& k = src[i];
        if ((i - b) % 2 == 0) {
            if (k.nType != 1) return false;
        } else {
            if (k.nType != 2 || k.nLen != 1 || !k.wc[0] || k.wc[0] >= 128 ||
                !std::strchr(seps, k.wc[0]))
                return false;
            if (sep && k.wc[0] != sep) return false;
            sep = k.wc[0];
        }
    }
    return true;
}

struct SectionTable {
    int kind;
    int part[3];
};
const SectionTable kSections[] = {
    {21, {0, 1, 2}},  {22, {2, 0, 1}},  {23, {2, 1, 0}},   {24, {0, 1, -1}}, {25, {1, 0, -1}},
    {26, {-1, 0, 1}}, {27, {-1, 1, 0}}, {28, {0, -1, -1}}, {40, {0, 1, -1}}, {41, {0, 1, 2}},
    {42, {0, 1, -1}}, {43, {0, 1, 2}},  {44, {-1, 0, 1}}};

void ConvertSection(const Blocks& src, Blocks& out, size_t b, int kind, bool time) {
    const SectionTable* t = nullptr;
    for (const auto& row : kSections)
        if (row.kind == kind) t = &row;
    if (!t) return;
    static const int dateRead[3] = {11, 2, 2};
    static const char* const dateUnit[3] = {"年", "月", "日"};
    static const int timeRead[3] = {13, 12, 12};
    static const char* const timeUnit[3] = {"点", "分", "秒"};
    static const int msRead[3] = {13, 12, 11};
    static const char* const msUnit[3] = {"分", "秒", nullptr};
    bool date = kind < 40;
    bool ms = kind >= 42;
    for (int k = 0; k < 3; ++k) {
        if (t->part[k] < 0) continue;
        CIKUAI d = src[b + 2 * static_cast<size_t>(t->part[k])];
        if (time && k == 1 && blockIsExact(d, "00")) {
            AddHz(out, "整", tag2('t'));
            continue;
        }
        d.nReadFlag = static_cast<int16_t>(date ? dateRead[k] : ms ? msRead[k] : timeRead[k]);
        out.push_back(d);
        const char* unit = date ? dateUnit[k] : ms ? msUnit[k] : timeUnit[k];
        if (unit) AddHz(out, unit, tag2('n'));
    }
}

void SayasDate(const Blocks& src, Blocks& out, size_t b, size_t e, int kind) {
    size_t count = kind <= 23 ? 5 : kind == 28 ? 1 : 3;
    if (!alternates(src, b, e, "./-", count)) return;
    ConvertSection(src, out, b, kind, false);
}

void SayasTime(const Blocks& src, Blocks& out, size_t b, size_t e, int kind) {
    const char* half = nullptr;
    if (e > b && src[e - 1].nType == 0) {
        Text w = blockText(src[e - 1]);
        uint16_t c = w.empty() ? 0 : static_cast<uint16_t>(w[0] | 0x20);
        bool merged = textIs(w, "A.M.") || textIs(w, "P.M.");
        if (merged) {
            half = c == 'a' ? "上午" : "下午";
            --e;
            if (e > b && isSpaceBlock(src[e - 1])) --e;
        } else if (w.size() <= 2 && (c == 'a' || c == 'p')) {
            half = c == 'a' ? "上午" : "下午";
            --e;
            // "A.M." arrives as letters and dots
            while (e > b && src[e - 1].nType == 2 && src[e - 1].wc[0] == '.') --e;
            if (e > b && src[e - 1].nType == 0 && src[e - 1].nLen == 1) --e;
            while (e > b && src[e - 1].nType == 2 && src[e - 1].wc[0] == '.') --e;
            if (e > b && isSpaceBlock(src[e - 1])) --e;
        }
    }
    if (!alternates(src, b, e, ":", kind == 41 ? 5 : 3)) return;
    if (half) AddHz(out, half, tag2('t'));
    ConvertSection(src, out, b, kind, true);
}

void SectionMS(const Blocks& src, Blocks& out, size_t b, size_t e, int kind) {
    // minutes and seconds: digit blocks between quote marks
    Blocks digits;
    for (size_t i = b; i < e; ++i)
        if (src[i].nType == 1) digits.push_back(src[i]);
    Blocks alt;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i) {
            uint16_t colon = ':';
            alt.push_back(NewBlock(&colon, 1, 2, kNoTag));
        }
        alt.push_back(digits[i]);
    }
    int need = kind == 42 ? 2 : kind == 43 ? 3 : 2;
    if (static_cast<int>(digits.size()) < need) return;
    ConvertSection(alt, out, 0, kind, false);
}

void SayasScore(const Blocks& src, Blocks& out, size_t b, size_t e) {
    AddSpace(out);
    for (size_t i = b; i < e; ++i) {
        CIKUAI k = src[i];
        if (k.nType == 2 && k.nLen == 1 && (k.wc[0] == ':' || k.wc[0] == '/' || k.wc[0] == '-')) {
            AddHz(out, "比", tag2('p'));
            continue;
        }
        if (k.nType == 1) k.nReadFlag = k.nLen == 1 ? 11 : 2;
        out.push_back(k);
    }
    AddSpace(out);
}

// The extension mark of a telephone number, or the end when there is none.
size_t CheckTelephone(const Blocks& src, size_t b, size_t e) {
    size_t last = e;
    for (size_t i = e; i > b; --i)
        if (src[i - 1].nType == 1) {
            last = i - 1;
            break;
        }
    if (last == e) return e;
    for (size_t i = last; i > b; --i) {
        const CIKUAI& k = src[i - 1];
        if (k.nType == 1 || k.nType == 3) continue;
        if (isSpaceBlock(k)) continue;
        uint16_t c = k.wc[0];
        if (k.nLen == 1 && (c == '*' || c == 'x' || c == 'X')) return i - 1;
        if (k.nType == 2 && k.nLen == 1 && c == '-') {
            int digits = 0;
            bool reached = false, inParen = false, afterPlus = false;
            for (size_t g = b; g < i - 1; ++g) {
                const CIKUAI& x = src[g];
                if (x.nType == 2 && x.wc[0] == '(') inParen = true;
                if (x.nType == 2 && x.wc[0] == ')') {
                    inParen = false;
                    digits = 0;
                }
                if (x.nType == 2 && x.wc[0] == '+') afterPlus = true;
                if (x.nType != 1 || inParen) continue;
                if (afterPlus || blockIsExact(x, "800") || x.wc[0] == '0') {
                    digits = 0;
                    afterPlus = false;
                    continue;
                }
                digits += x.nLen;
                if (digits >= 7) reached = true;
            }
            return reached ? i - 1 : e;
        }
        return e;
    }
    return e;
}

void SayasTelephone(const Blocks& src, Blocks& out, size_t b, size_t e) {
    size_t mark = CheckTelephone(src, b, e);
    for (size_t i = b; i < e; ++i) {
        CIKUAI k = src[i];
        if (i == mark) {
            AddHz(out, "转", tag2('v'));
            continue;
        }
        if (k.nType == 1) {
            k.nReadFlag = 1;
            out.push_back(k);
        } else if (isSymbolBlock(k)) {
            AddSpace(out);
        } else {
            out.push_back(k);
        }
    }
}

const char* const kArithChn[] = {"加上",     "乘以",     "除以",     "乘以",     "除以",
                                 "等于",     "小于",     "大于",     "左小括号", "右小括号",
                                 "左中括号", "右中括号", "左大括号", "右大括号"};

int arithIndex(uint16_t c) {
    static const char ascii[] = "+*/";
    for (int i = 0; i < 3; ++i)
        if (c == static_cast<uint16_t>(ascii[i])) return i;
    if (c == GbkChar("×")) return 3;
    if (c == GbkChar("÷")) return 4;
    static const char rest[] = "=<>()[]{}";
    for (int i = 0; rest[i]; ++i)
        if (c == static_cast<uint16_t>(rest[i])) return 5 + i;
    return -1;
}

void SayasMath(const Blocks& src, Blocks& out, size_t b, size_t e) {
    for (size_t i = b; i < e; ++i) {
        CIKUAI k = src[i];
        if (k.nType == 1) {
            k.nReadFlag = 2;
            out.push_back(k);
        } else if (k.nType == 0 || isSpaceBlock(k) || (k.nType == 2 && k.wc[0] == '.')) {
            out.push_back(k);
        } else if (k.nType == 2 && k.wc[0] == '-') {
            // an operand before it, spaces passed over ("9 - 3"), makes it a minus sign
            size_t p = i;
            while (p > b && isSpaceBlock(src[p - 1])) --p;
            bool after = p > b && (src[p - 1].nType == 0 || src[p - 1].nType == 1 ||
                                   (src[p - 1].nType == 2 && isClose(src[p - 1].wc[0])));
            if (after)
                AddHz(out, "减去", tag2('v'));
            else
                AddHz(out, "负", tag2('m'));
        } else if (isSymbolBlock(k)) {
            int a = arithIndex(k.wc[0]);
            if (a >= 0) AddHz(out, kArithChn[a], tag2('v'));
        } else {
            out.push_back(k);
        }
    }
}

void SayasFraction(const Blocks& src, Blocks& out, size_t b, size_t e) {
    auto digit = [&](size_t i) { return src[i].nType == 1; };
    auto sym = [&](size_t i, uint16_t c) {
        return src[i].nType == 2 && src[i].nLen == 1 && src[i].wc[0] == c;
    };
    auto num = [&](size_t i) {
        CIKUAI k = src[i];
        k.nReadFlag = k.nLen == 1 ? 11 : 2;
        out.push_back(k);
    };
    if (e - b == 3 && digit(b) && sym(b + 1, '/') && digit(b + 2)) {
        num(b + 2);
        AddHz(out, "分之", tag2('m'));
        num(b);
    } else if (e - b == 5 && digit(b) && sym(b + 1, '-') && digit(b + 2) && sym(b + 3, '/') &&
               digit(b + 4)) {
        num(b);
        AddHz(out, "又", tag2('m'));
        num(b + 4);
        AddHz(out, "分之", tag2('m'));
        num(b + 2);
    }
}

void SayasNet(const Blocks& src, Blocks& out, size_t b, size_t e) {
    for (size_t i = b; i < e; ++i) {
        CIKUAI k = src[i];
        if (isSymbolBlock(k) && k.wc[0] == '@') {
            const uint16_t at[2] = {'a', 't'};
            AddEng(out, at, 2);
            out.back().nReadFlag = 3;
            continue;
        }
        if (isSymbolBlock(k))
            k.nReadFlag = 10;
        else if (k.nType == 1)
            k.nReadFlag = 11;
        else if (k.nType == 0)
            k.nReadFlag = 3;
        out.push_back(k);
    }
}

void SayasModel(const Blocks& src, Blocks& out, size_t b, size_t e, int variant) {
    for (size_t i = b; i < e; ++i) {
        CIKUAI k = src[i];
        if (k.nType == 1) {
            k.nReadFlag = 1;
        } else if (k.nType == 0) {
            k.nReadFlag = 3;
        } else if (isSymbolBlock(k) && (k.wc[0] == '-' || k.wc[0] == GbkChar("—"))) {
            if (variant == 0) AddHz(out, "杠", tag2('n'));
            continue;
        }
        out.push_back(k);
    }
}

void SayasIPAddress(const Blocks& src, Blocks& out, size_t b, size_t e) {
    for (size_t i = b; i < e; ++i) {
        CIKUAI k = src[i];
        if (k.nType == 1) {
            k.nReadFlag = 1;
            out.push_back(k);
        } else if (k.nType == 2 && k.wc[0] == '.') {
            out.push_back(k);
        }
    }
}

void Sayas(const Blocks& src, Blocks& out, size_t b, size_t e, int kind) {
    switch (kind) {
        case 0:
            SayasEnglish(src, out, b, e, 2);
            break;
        case 1:
        case 2:
            SayasEnglish(src, out, b, e, 10);
            break;
        case 12:
        case 13:
            SayasDigit(src, out, b, e, kind);
            break;
        case 14:
            SayasOrdinal(src, out, b, e);
            break;
        case 15:
            SayasScore(src, out, b, e);
            break;
        case 16:
            SayasFraction(src, out, b, e);
            break;
        case 20:
            SayasTelephone(src, out, b, e);
            break;
        case 40:
        case 41:
            SayasTime(src, out, b, e, kind);
            break;
        case 42:
        case 43:
        case 44:
            SectionMS(src, out, b, e, kind);
            break;
        case 50:
        case 51:
            SayasNet(src, out, b, e);
            break;
        case 60:
            SayasIPAddress(src, out, b, e);
            break;
        case 70:
            SayasMath(src, out, b, e);
            break;
        case 81:
        case 82:
            SayasModel(src, out, b, e, kind - 81);
            break;
        default:
            if (kind >= 21 && kind <= 28) SayasDate(src, out, b, e, kind);
            break;
    }
}

int GetSayasValue(const SubstStr& p) {
    switch (p.kind) {
        case 1:
            return 12;
        case 2:
            return 21 + p.sub;
        case 3:
            return 40 + p.sub;
        case 4:
            return 42 + p.sub;
        case 5:
            return 15;
        case 6:
            return 60;
        case 7:
            return 14;
        case 8:
            return 20;
        case 9:
            return 70;
        case 10:
            return 16;
        case 11:
            return 51;
        case 13:
            return 81 + p.sub;
        default:
            return -1;
    }
}

void ProcessSubstStr(const Blocks& src, Blocks& out, const Patterns& list, const Sent& s) {
    size_t p = 0;
    for (size_t b = 0; b < src.size();) {
        int at = s.start[b];
        while (p < list.size() && list[p].start < at) ++p;
        if (p < list.size() && list[p].start == at) {
            size_t e = b + 1;
            while (e < src.size() && s.start[e] < list[p].end()) ++e;
            if (list[p].kind == 12)
                AddString(out, kMeasureUnit[list[p].sub].chinese);
            else
                Sayas(src, out, b, e, GetSayasValue(list[p]));
            b = e;
            ++p;
            continue;
        }
        out.push_back(src[b]);
        ++b;
    }
}

void CheckPattern(Blocks& src, Blocks& out, Sent& s) {
    Patterns list;
    CheckURL(s, list);
    CheckModel(s, list);
    bool digit = std::any_of(s.t.begin(), s.t.end(), isD);
    if (digit) {
        size_t first = list.size();
        if (CheckDigitPattern(s, list) > 0) {
            CheckGoto(s, list, first, src);
            CheckUnsure(s, list, first);
            CheckGoto(s, list, first, src);
            list.erase(std::remove_if(list.begin() + static_cast<long>(first), list.end(),
                                      [](const SubstStr& p) { return p.kind == 0; }),
                       list.end());
            CheckAMPM(s, list, first);
        }
        CheckExtDigitPattern(s, list);
    }
    CheckEnglishUnit(s, list);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const SubstStr& p) { return p.kind == 0 || p.start < 0; }),
               list.end());
    std::stable_sort(list.begin(), list.end(),
                     [](const SubstStr& a, const SubstStr& b) { return a.start < b.start; });
    ProcessSubstStr(src, out, list, s);
}

}  // namespace norm

}  // namespace tts
