// Text normalisation: rewrites the word blocks of one sentence so that every digit string,
// date, time, telephone number, unit, currency sign, placeholder and symbol becomes words
// that the rest of the front end can pronounce. First the say-as markup is honoured, then
// patterns found in the sentence text are handed to their readers, then each remaining block
// is rewritten by rules that look at its neighbours.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tts/Engine.h"
#include "tts/Normalize.h"
#include "tts/Words.h"

namespace {

using Text = WText;

constexpr uint16_t tag2(char a, char b = 0) {
    return static_cast<uint16_t>(static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8));
}
constexpr uint16_t kNoTag = 0xFFFF;

bool isD(uint16_t c) {
    return c >= '0' && c <= '9';
}
bool isL(uint16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isUpper(uint16_t c) {
    return c >= 'A' && c <= 'Z';
}
bool isDouble(uint16_t c) {
    return c >= 0x4000 && (c & 0xFF) > 0x80;
}
bool isDBSymbol(uint16_t c) {
    return isDouble(c) && (c & 0xFF) >= 0xA1 && (c & 0xFF) <= 0xA9;
}
bool isHanzi(uint16_t c) {
    return isDouble(c) && !isDBSymbol(c);
}
bool isSapi(uint16_t c) {
    return c >= 256 && c <= 383;
}
bool isNumberChar(uint16_t c) {
    return IsNumberChar(c) || CheckHZProp(c, kHzNumeral);
}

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

void AddHzW(CIKUAIARRAY& out, const Text& w, uint16_t tag, uint16_t flags = 0) {
    for (size_t at = 0; at < w.size(); at += 20) {
        int n = static_cast<int>(std::min<size_t>(20, w.size() - at));
        out.push_back(NewBlock(w.data() + at, n, 3, tag));
        out.back().wKuaiFlag = flags;
    }
}
// A Chinese block of a fixed word; without a part of speech the word decides it.
void AddHz(CIKUAIARRAY& out, const char* utf8, uint16_t tag = 0) {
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

// ---- number readers ----------------------------------------------------------------------

const char* const kChnDig[12] = {"零", "一", "二", "三", "四", "五",
                                 "六", "七", "八", "九", "幺", "两"};

struct Builder {
    CIKUAIARRAY& out;
    uint16_t flags;
    Text cur;
    void add(const char* utf8) {
        const Text& w = Gbk(utf8);
        cur.insert(cur.end(), w.begin(), w.end());
    }
    void flush() {
        if (cur.empty()) return;
        AddHzW(out, cur, tag2('m'), flags);
        cur.clear();
    }
};

void CheckNumberLen(const Text& s, int* zeros, int* ints, int* decimals) {
    size_t i = 0;
    *zeros = *ints = *decimals = 0;
    while (i < s.size() && s[i] == '0') ++i, ++*zeros;
    while (i < s.size() && s[i] != '.') {
        if (isD(s[i])) ++*ints;
        ++i;
    }
    for (; i < s.size(); ++i)
        if (s[i] != '.') ++*decimals;
}

}  // namespace

void ConvertNumStr(const Text& s, int reading, CIKUAIARRAY& out) {
    int z, n, f;
    CheckNumberLen(s, &z, &n, &f);
    Builder b{out, static_cast<uint16_t>(n >= 13 ? 0x80 : 0), {}};
    size_t dot = std::find(s.begin(), s.end(), '.') - s.begin();
    if (reading == 12 && z == 1) b.add("零");
    if (reading == 13 && f == 0 && n == 1) {
        size_t at = z >= 1 ? 1 : 0;
        if (z <= 1 && at < s.size() && s[at] == '2') {
            AddHz(out, "两", tag2('m'));
            return;
        }
    }
    if (n >= 13) {
        int count = 0;
        for (size_t i = 0; i < dot; ++i) {
            if (!isD(s[i])) continue;
            b.add(kChnDig[s[i] - '0']);
            if (++count % 2 == 0) b.flush();
        }
    } else if (n == 0) {
        b.add("零");
    } else {
        static const char* const units[4] = {"", "十", "百", "千"};
        bool pendingZero = false, groupHasDigit = false, first = true;
        int p = n - 1;
        for (size_t i = static_cast<size_t>(z); i < dot; ++i) {
            if (!isD(s[i])) continue;
            int d = s[i] - '0';
            if (d == 0) {
                pendingZero = true;
            } else {
                if (pendingZero) {
                    b.add("零");
                    b.flush();
                    pendingZero = false;
                }
                bool silentOne = first && d == 1 && p % 4 == 1;
                if (!silentOne) {
                    bool liang =
                        first && d == 2 && !(p == 1 || (p == 0 && f > 0) || p == 5 || p == 9);
                    b.add(liang ? "两" : kChnDig[d]);
                }
                if (p % 4 != 0) b.add(units[p % 4]);
                if (p % 4 >= 2) b.flush();
                groupHasDigit = true;
            }
            first = false;
            if (p % 4 == 0 && p > 0) {
                if (groupHasDigit) {
                    b.add(p == 4 ? "万" : p == 8 ? "亿" : "万");
                    b.flush();
                }
                // zeros at the end of a group are not spoken before the next group; zeros
                // inside the next group are (100010000 reads 一亿零一万)
                pendingZero = false;
                groupHasDigit = false;
            }
            --p;
        }
    }
    if (f > 0) {
        b.add("点");
        b.flush();
        int count = 0;
        for (size_t i = dot + 1; i < s.size(); ++i) {
            if (!isD(s[i])) continue;
            b.add(kChnDig[s[i] - '0']);
            if (++count % 2 == 0) b.flush();
        }
    }
    b.flush();
}

namespace {

// Lengths with a fixed grouping, and the digits of each group.
struct DigitRule {
    int length;
    const char* groups;
};
const DigitRule g_DigitRule[] = {{5, "5"},   {6, "33"},   {7, "34"},  {8, "44"},
                                 {9, "333"}, {10, "334"}, {11, "344"}};

int FindRule(int length) {
    for (int i = 0; i < 7; ++i)
        if (g_DigitRule[i].length == length) return i;
    return -1;
}
bool IsSepPos(int row, int done) {
    int sum = 0;
    for (const char* g = g_DigitRule[row].groups; *g; ++g) {
        sum += *g - '0';
        if (sum == done) return true;
    }
    return false;
}

bool telephoneCut(int type, const Text& s, int b, int reading, int i) {
    int row = FindRule(b);
    if (row >= 0) return IsSepPos(row, i);
    if (type == 6) {
        if (b == 15) return i == 3 || i == 6 || i == 8 || i == 12;
        if (b == 17 || b == 18) return i == 3 || i == 6 || i == 10 || i == 14;
        return false;
    }
    if (type == 5) {
        int firstGroup = b % 3 + 3;
        return i == firstGroup || (i > firstGroup && (i - firstGroup) % 3 == 0);
    }
    if (b == 12 && s.size() >= 3 && s[0] == '0' && s[1] == '1' && (s[2] == '3' || s[2] == '5'))
        return i == 1 || i == 4 || i == 8;
    if (b == 12 && s[0] == '0') return i == 4 || i == 8;
    if (b == 4 && reading == 11) return i % 2 == 0 && b - i >= 2;
    if (b >= 12) {
        int r = b % 4;
        int full = b - (r == 1 ? 5 : r == 2 ? 6 : r == 3 ? 3 : 0);
        if (i <= full) return i % 4 == 0 && i < b;
        if (r == 1) return false;
        if (r == 2) return i == full + 3;
        return false;
    }
    return false;
}

}  // namespace

void ConvertTelStr(int type, const Text& s, int reading, CIKUAIARRAY& out) {
    Builder b{out, static_cast<uint16_t>(reading == 11 ? 0x80 : 0xC0), {}};
    int len = static_cast<int>(s.size());
    int i = 0;
    for (uint16_t c : s) {
        if (isD(c)) {
            int d = c - '0';
            if (reading == 1 && d == 1 && !(len == 1)) d = 10;
            b.add(kChnDig[d]);
            ++i;
            if (telephoneCut(type, s, len, reading, i)) b.flush();
        } else if (c == '.') {
            b.add("点");
            b.flush();
            i = 0;
        }
    }
    b.flush();
}

void AddDigitCiKuai(int type, CIKUAIARRAY& out, const Text& s, int reading) {
    if (reading == 2 || reading == 12 || reading == 13)
        ConvertNumStr(s, reading, out);
    else if (reading == 1 || reading == 11)
        ConvertTelStr(type, s, reading, out);
}

namespace {

// ---- units -------------------------------------------------------------------------------

struct Unit {
    const char* latin;
    const char* chinese;
};
const Unit kMeasureUnit[] = {
    {"m", "米"},         {"dm", "分米"},      {"cm", "厘米"},      {"mm", "毫米"},
    {"nm", "纳米"},      {"km", "公里"},      {"mile", "海里"},    {"g", "克"},
    {"mg", "毫克"},      {"kg", "公斤"},      {"t", "吨"},         {"s", "秒"},
    {"min", "分钟"},     {"h", "小时"},       {"ms", "毫秒"},      {"mol", "摩尔"},
    {"rad", "弧度"},     {"Hz", "赫兹"},      {"Pa", "帕"},        {"r/s", "转每秒"},
    {"r/min", "转每分"}, {"l", "升"},         {"ml", "毫升"},      {"dB", "分贝"},
    {"Byte", "字节"},    {"bit", "比特"},     {"KB", "K字节"},     {"Kb", "K位"},
    {"KHz", "千赫兹"},   {"KByte", "千字节"}, {"GB", "G字节"},     {"Gb", "G位"},
    {"GHz", "G赫兹"},    {"GByte", "G字节"},  {"G", "G"},          {"MB", "兆字节"},
    {"Mb", "兆位"},      {"MHz", "兆赫兹"},   {"MByte", "兆字节"}, {"M", "兆"},
    {"℃", "摄氏度"},     {"Ω", "欧姆"},       {"㎎", "毫克"},      {"㎏", "公斤"},
    {"㎜", "毫米"},      {"㎝", "厘米"},      {"㎞", "公里"},      {"㎡", "平方米"},
    {"㏄", "立方厘米"},  {"㏎", "公里"},      {"㏕", "密耳"},      {"浬", "海里"},
    {"哩", "英里"},      {"吋", "英寸"},      {"兙", "十克"},      {"兛", "千克"},
    {"兞", "毫克"},      {"兝", "分克"},      {"兡", "百克"},      {"兣", "厘克"},
    {"嗧", "加仑"},      {"瓩", "千瓦"},      {"糎", "厘米"}};
constexpr int kLatinUnits = sizeof(kMeasureUnit) / sizeof(kMeasureUnit[0]);
const char* const kMoreChineseUnits[] = {
    "磅",       "千克",     "长吨",     "短吨",     "斤",       "两",     "克",       "盎司",
    "英里",     "千米",     "纳米",     "码",       "英尺",     "尺",     "寸",       "丈",
    "英寸",     "平方英里", "平方公里", "公顷",     "英亩",     "平方码", "平方英尺", "平方英寸",
    "平方厘米", "立方米",   "立方码",   "立方英尺", "立方英寸", "品脱",   "月",       "日",
    "周",       "天",       "元",       "美元",     "角",       "分",     "毛",       "度",
    "美分",     "帕斯卡",   "千帕",     "千帕斯卡", "赫",       "千赫",   "千赫兹",   "焦",
    "瓦特",     "千瓦",     "亿",       "兆",       "厘",       "毫",     "微",       "股",
    "平米",     "伏",       "瓦",       "牛顿"};

struct Sent;
int CheckUnitEnglish(const Text& t, int pos, int* len);
int CheckUnitChinese(const Text& t, int pos);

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

int CheckUnitEnglish(const Text& t, int pos, int* len) {
    auto at = [&](int i) -> uint16_t { return i < static_cast<int>(t.size()) ? t[i] : 0; };
    if (WordAt(t.data(), static_cast<int>(t.size()), pos, "A股") ||
        WordAt(t.data(), static_cast<int>(t.size()), pos, "B股"))
        return -1;
    for (int pass = 0; pass < 2; ++pass) {
        for (int u = 0; u < kLatinUnits; ++u) {
            const Text& w = Gbk(kMeasureUnit[u].latin);
            int n = static_cast<int>(w.size());
            bool same = pos + n <= static_cast<int>(t.size());
            for (int k = 0; same && k < n; ++k) {
                uint16_t x = t[pos + k], y = w[k];
                if (pass == 1) {
                    if (x >= 'A' && x <= 'Z') x = static_cast<uint16_t>(x + 32);
                    if (y >= 'A' && y <= 'Z') y = static_cast<uint16_t>(y + 32);
                }
                same = x == y;
            }
            if (!same) continue;
            if (w[0] < 128 && isL(at(pos + n))) continue;  // a whole word only
            // a single g, s or x is a letter (3G), never a unit
            if (n == 1 && (w[0] | 0x20) == 'g') continue;
            if (n == 1 && ((w[0] | 0x20) == 's' || (w[0] | 0x20) == 'x')) continue;
            *len = n;
            return u;
        }
    }
    return -1;
}

int CheckUnitChinese(const Text& t, int pos) {
    int n = static_cast<int>(t.size());
    if (WordAt(t.data(), n, pos, "分机") || WordAt(t.data(), n, pos, "分钱")) return -1;
    int best = -1;
    size_t bestLen = 0;
    for (int u = 0; u < kLatinUnits; ++u)
        if (Gbk(kMeasureUnit[u].chinese)[0] >= 128 &&
            WordAt(t.data(), n, pos, kMeasureUnit[u].chinese) &&
            Gbk(kMeasureUnit[u].chinese).size() > bestLen) {
            best = u;
            bestLen = Gbk(kMeasureUnit[u].chinese).size();
        }
    int k = kLatinUnits;
    for (const char* w : kMoreChineseUnits) {
        if (WordAt(t.data(), n, pos, w) && Gbk(w).size() > bestLen) {
            best = k;
            bestLen = Gbk(w).size();
        }
        ++k;
    }
    return best;
}

bool CheckUnit(const Text& t, int pos) {
    int len;
    if (pos < static_cast<int>(t.size()) && t[pos] == ' ') ++pos;
    return CheckUnitEnglish(t, pos, &len) >= 0 || CheckUnitChinese(t, pos) >= 0;
}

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

bool covered(const Patterns& p, int pos, int* end) {
    for (const SubstStr& s : p)
        if (s.kind != 0 && pos >= s.start && pos < s.end()) {
            *end = s.end();
            return true;
        }
    return false;
}

bool isQuote(uint16_t c) {
    return c == '\'' || c == '"';
}

SubstStr GetDigitalSymbolPattern(const Sent& s, int pos) {
    SubstStr p;
    p.start = pos;
    int i = pos;
    uint16_t first = 0, second = 0;
    bool dotAfterComma = false;
    for (;;) {
        while (isD(s.at(i))) ++i;
        uint16_t c = s.at(i);
        if (c == 0 || c >= 128 || c == ' ' || isL(c)) break;
        bool ok;
        if (p.sep.empty())
            ok = true;
        else if (isQuote(first))
            ok = isQuote(c);
        else if (first == ',')
            ok = c == ',' || (c == '.' && !dotAfterComma);
        else if (first == '-' || first == '/' || first == ':')
            ok = c == first;
        else if (first == '.')
            ok = p.sep.size() == 1 ? (c == '.' || c == ',') : c == second;
        else
            ok = c == first;
        if (!ok) break;
        // a separator leads to more digits (a closing quote mark may end the run)
        if (!isD(s.at(i + 1)) && !isQuote(c)) break;
        if (first == ',' && c == '.') dotAfterComma = true;
        if (p.sep.empty()) first = c;
        if (p.sep.size() == 1) second = c;
        p.sep.push_back(i - pos);
        ++i;
        if (p.sep.size() >= 100) break;
    }
    p.len = i - pos;
    return p;
}

// Sections of a pattern: [first, end) relative to its start.
std::vector<std::pair<int, int>> Sections(const SubstStr& p) {
    std::vector<std::pair<int, int>> out;
    int from = 0;
    for (int sp : p.sep) {
        out.push_back({from, sp});
        from = sp + 1;
    }
    out.push_back({from, p.len});
    return out;
}
int sectionValue(const Sent& s, const SubstStr& p, std::pair<int, int> sec) {
    int v = 0;
    for (int i = sec.first; i < sec.second; ++i) v = v * 10 + (s.at(p.start + i) - '0');
    return v;
}

bool IsSectionDay(int day, int year, int month) {
    static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    int limit = days[month];
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) limit = 29;
    return day <= limit;
}

bool CheckDate(const Sent& s, SubstStr& p) {
    if (p.sep.size() > 2) return false;
    uint16_t sep = s.at(p.start + p.sep[0]);
    for (int sp : p.sep)
        if (s.at(p.start + sp) != sep) return false;
    uint16_t before = s.at(p.start - 1), after = s.at(p.end());
    if (sep == '.' && p.sep.size() == 1) {
        before = s.prevSkip(p.start);
        after = s.nextSkip(p.end());
    }
    auto arith = [&](uint16_t c) {
        if (sep == '-') return c != 0 && std::strchr("+-*/=", c) != nullptr;
        return c != 0 && c < 128 && std::strchr("+*/=", c) != nullptr;
    };
    if (arith(before) || arith(after)) return false;
    auto secs = Sections(p);
    int longOnes = 0;
    for (size_t k = 0; k < secs.size(); ++k) {
        int n = secs[k].second - secs[k].first;
        if (n < 1 || n > 4) return false;
        if (n >= 3) {
            if (++longOnes > 1 || (k != 0 && k + 1 != secs.size())) return false;
        }
    }
    if (secs.size() == 2) {
        int a = sectionValue(s, p, secs[0]), b = sectionValue(s, p, secs[1]);
        int sub;
        if (a < 1 || a > 12) {
            if (b < 1 || b > 12) return false;
            if (IsSectionDay(a, 2000, b))
                sub = 6;
            else if (a == 0)
                return false;
            else
                sub = 3;
        } else {
            if (IsSectionDay(b, 2000, a))
                sub = 5;
            else if (b == 0)
                return false;
            else
                sub = 4;
        }
        p.kind = 2;
        p.sub = sub;
        p.unsure = true;
        if (sep == '.') {
            if (CheckUnit(s.t, p.end())) {
                p.kind = 0;
                return false;
            }
        } else {
            int la = secs[0].second - secs[0].first, lb = secs[1].second - secs[1].first;
            if (la == 2 && lb == 2 &&
                (s.at(p.start + secs[0].first) == '0' || s.at(p.start + secs[1].first) == '0'))
                p.unsure = false;
        }
        return true;
    }
    int a = sectionValue(s, p, secs[0]), b = sectionValue(s, p, secs[1]),
        c = sectionValue(s, p, secs[2]);
    int yi, mi, di;
    if (a >= 100) {
        yi = 0, mi = 1, di = 2;
    } else if (c > 100) {
        if (a >= 1 && a <= 12)
            mi = 0, di = 1, yi = 2;
        else
            di = 0, mi = 1, yi = 2;
    } else if (b >= 1 && b <= 12) {
        if (IsSectionDay(c, a, b))
            yi = 0, mi = 1, di = 2;
        else
            di = 0, mi = 1, yi = 2;
    } else {
        mi = 0, di = 1, yi = 2;
    }
    int v[3] = {a, b, c};
    if (!IsSectionDay(v[di], v[yi], v[mi])) return false;
    int ylen = secs[static_cast<size_t>(yi)].second - secs[static_cast<size_t>(yi)].first;
    if (ylen < 2) return false;
    if (ylen == 2 && s.at(p.start + secs[static_cast<size_t>(yi)].first) != '0') return false;
    p.kind = 2;
    p.sub = yi == 0 ? 0 : mi == 0 ? 1 : 2;
    p.unsure = false;
    return true;
}

bool CheckDot(const Sent& s, SubstStr& p) {
    for (int sp : p.sep)
        if (s.at(p.start + sp) != '.') return false;
    if (p.sep.size() >= 2) {
        p.kind = 6;
        p.sub = 0;
        p.unsure = false;
        return true;
    }
    return false;
}

const char* const kTextBeforeTime[] = {"今天", "昨天", "前天", "明天", "后天",
                                       "星期", "上午", "下午", "日",   "时间"};
const char* const kTextBeforeScore[] = {"比", "局", "对", "结果"};
const char* const kTextAfterScore[] = {"胜",   "败",   "平",   "负",   "领先", "落后", "输",
                                       "打败", "打平", "战胜", "战平", "击败", "打赢", "赢得"};

// The latest start of a list word that ends right at `end`, starting no earlier than `from`.
int latestWordBefore(const Sent& s, int end, int from, const char* const* list, int n) {
    int best = -1;
    for (int i = 0; i < n; ++i) {
        int len = static_cast<int>(Gbk(list[i]).size());
        if (end - len >= from && WordEndsAt(s.t.data(), end, list[i]))
            best = std::max(best, end - len);
    }
    return best;
}

bool isAmPm(const Sent& s, int at, int* len, bool* morning) {
    if (s.at(at) == ' ') {
        int k = at;
        while (s.at(k) == ' ') ++k;
        if (!isAmPm(s, k, len, morning)) return false;
        *len += k - at;
        return true;
    }
    uint16_t c = s.at(at) | 0x20;
    if (c != 'a' && c != 'p') return false;
    *morning = c == 'a';
    if ((s.at(at + 1) | 0x20) == 'm' && !isL(s.at(at + 2))) {
        *len = 2;
        return true;
    }
    if (s.at(at + 1) == '.' && (s.at(at + 2) | 0x20) == 'm' && s.at(at + 3) == '.') {
        *len = 4;
        return true;
    }
    return false;
}

bool CheckColon(const Sent& s, SubstStr& p) {
    if (p.sep.size() > 2) return false;
    auto secs = Sections(p);
    for (auto& sc : secs)
        if (sc.second <= sc.first) return false;
    bool looksTime = secs[0].second - secs[0].first <= 2;
    for (size_t k = 1; k < secs.size(); ++k)
        looksTime = looksTime && secs[k].second - secs[k].first == 2;
    auto score = [&]() {
        if (p.sep.size() != 1) return false;
        p.kind = 5;
        p.sub = 0;
        p.unsure = false;
        return true;
    };
    if (!looksTime) return score();
    int prob = 50;
    if (sectionValue(s, p, secs[0]) > 24) prob = 0;
    for (size_t k = 1; k < secs.size() && prob; ++k) {
        int v = sectionValue(s, p, secs[k]);
        if (v > 59)
            prob = 0;
        else if (v < 10)
            prob = 90;
    }
    if (prob == 0) return score();
    if (p.sep.size() == 2) {
        p.kind = 3;
        p.sub = 1;
        p.unsure = false;
        return true;
    }
    int len;
    bool morning;
    int decision = 0;  // 1 time, 2 score
    if (isAmPm(s, p.end(), &len, &morning)) decision = 1;
    if (!decision) {
        int from = std::max(0, p.start - 16);
        for (int k = p.start - 1; k >= from; --k)
            if (s.at(k) == ':') {
                from = k + 1;
                break;
            }
        int t = latestWordBefore(s, p.start, from, kTextBeforeTime, 10);
        int sc = latestWordBefore(s, p.start, from, kTextBeforeScore, 4);
        if (t >= 0 && sc < 0)
            decision = 1;
        else if (sc >= 0 && t < 0)
            decision = 2;
        else if (t >= 0 && sc >= 0)
            decision = t > sc ? 1 : 2;
    }
    if (!decision) {
        int limit = std::min(s.size(), p.end() + 16);
        for (int k = p.end(); k < limit && s.at(k) != ':' && !decision; ++k)
            for (const char* w : kTextAfterScore)
                if (WordAt(s.t.data(), s.size(), k, w)) {
                    bool average = WordAt(s.t.data(), s.size(), k, "平均");
                    if (!average) decision = 2;
                    break;
                }
    }
    if (decision == 2) return score();
    p.kind = 3;
    p.sub = 0;
    p.unsure = decision == 0 && prob == 50;
    return true;
}

bool CheckQuotation(const Sent& s, SubstStr& p) {
    if (p.sep.size() > 2) return false;
    uint16_t q1 = s.at(p.start + p.sep[0]);
    if (p.sep.size() == 2 && !(q1 == '\'' && s.at(p.start + p.sep[1]) == '"')) return false;
    auto secs = Sections(p);
    if (secs.back().second == secs.back().first) secs.pop_back();  // closing mark
    if (secs.empty() || secs.size() > 3) return false;
    int lim[3] = {q1 == '\'' ? 60 : 60, q1 == '\'' ? 60 : 100, 100};
    for (size_t k = 0; k < secs.size(); ++k) {
        int n = secs[k].second - secs[k].first;
        if (k == 0 ? (n < 1 || n > 2) : n != 2) return false;
        if (k > 0 && sectionValue(s, p, secs[k]) >= lim[k]) return false;
    }
    if (secs.size() < 2) return false;
    p.kind = 4;
    p.sub = p.sep.size() == 2 ? 1 : q1 == '\'' ? 0 : 2;
    p.unsure = false;
    return true;
}

bool CheckComma(const Sent& s, SubstStr& p) {
    bool comma = false;
    for (int sp : p.sep) comma = comma || s.at(p.start + sp) == ',';
    if (!comma) return false;
    auto secs = Sections(p);
    int dots = 0;
    for (int sp : p.sep) dots += s.at(p.start + sp) == '.';
    if (dots > 1) return false;
    for (size_t k = 0; k < secs.size(); ++k) {
        int n = secs[k].second - secs[k].first;
        bool lastIsDecimal = dots == 1 && k + 1 == secs.size();
        if (lastIsDecimal) {
            if (n < 1 || n > 3) return false;
        } else if (k == 0 ? (n < 1 || n > 3) : n != 3) {
            return false;
        }
    }
    p.kind = 1;
    p.sub = 0;
    return true;
}

int CheckDigitPattern(const Sent& s, Patterns& list) {
    int added = 0;
    for (int i = 0; i < s.size() && list.size() < 99;) {
        int end;
        if (covered(list, i, &end)) {
            i = end;
            continue;
        }
        if (!isD(s.at(i))) {
            ++i;
            continue;
        }
        SubstStr p = GetDigitalSymbolPattern(s, i);
        // a list number: up to three digits and a dot at the sentence start
        if (p.sep.empty() && i == 0 && p.len <= 3 && s.at(p.len) == '.' && !isD(s.at(p.len + 1))) {
            p.sep.push_back(p.len);
            p.len += 1;
            p.kind = 7;
        } else if (!p.sep.empty() && !CheckComma(s, p)) {
            uint16_t first = s.at(p.start + p.sep[0]);
            if (isQuote(first)) {
                CheckQuotation(s, p);
            } else if (first == '-' || first == '/' || first == '.') {
                if (!CheckDate(s, p) || p.unsure) {
                    if (first == '.') {
                        SubstStr d = p;
                        if (CheckDot(s, d)) p = d;
                    }
                }
            } else if (first == ':') {
                CheckColon(s, p);
            }
        }
        i = p.end() > i ? p.end() : i + 1;
        if (!p.sep.empty()) {
            list.push_back(p);
            ++added;
        }
    }
    return added;
}

bool isBar1(uint16_t c) {
    return c == '-' || c == '~' || CharIn(c, "～—―");
}

void ModifyCiKuai(CIKUAIARRAY& src, const Sent& s, int pos) {
    int b = s.blockAt(pos);
    if (b < 0 || s.start[static_cast<size_t>(b)] != pos) return;
    src[static_cast<size_t>(b)] = NewBlock(Gbk("到").data(), 1, 3, tag2('p'));
}

void CheckGoto(Sent& s, Patterns& list, size_t first, CIKUAIARRAY& src) {
    for (size_t i = first; i + 1 < list.size(); ++i) {
        SubstStr& a = list[i];
        SubstStr& b = list[i + 1];
        if (a.kind == 0 || a.kind != b.kind) continue;
        if (a.unsure && a.sub != b.sub) continue;
        int k = a.end();
        if (s.at(k) == ' ') ++k;
        if (!isBar1(s.at(k))) continue;
        int next = k + 1;
        if (!(b.start == next || (s.at(next) == ' ' && b.start == next + 1))) continue;
        s.t[static_cast<size_t>(k)] = GbkChar("到");
        ModifyCiKuai(src, s, k);
        a.unsure = b.unsure = false;
    }
}

bool IsBarSubstStr(const Sent& s, const SubstStr& a, const SubstStr& b) {
    int gap = b.start - a.end();
    if (gap < 1 || gap > 3) return false;
    bool bar = false;
    for (int k = a.end(); k < b.start; ++k) {
        uint16_t c = s.at(k);
        if (c == ' ') continue;
        if (isBar1(c) || c == GbkChar("到") || c == GbkChar("至"))
            bar = true;
        else
            return false;
    }
    return bar;
}

void CheckUnsure(const Sent& s, Patterns& list, size_t first) {
    auto sureDateOrTime = [&](size_t k) {
        return (list[k].kind == 2 || list[k].kind == 3) && !list[k].unsure;
    };
    for (size_t i = first; i < list.size(); ++i) {
        SubstStr& p = list[i];
        if (!p.unsure) continue;
        bool hasPrev = i > first, hasNext = i + 1 < list.size();
        bool P = hasPrev && sureDateOrTime(i - 1);
        bool N = hasNext && sureDateOrTime(i + 1);
        if (p.kind == 3) {
            if (P || N) p.unsure = false;
            continue;
        }
        if (p.kind != 2) continue;
        bool yes;
        if (P == N)
            yes = P;
        else if (hasPrev && IsBarSubstStr(s, list[i - 1], p))
            yes = P;
        else if (hasNext && IsBarSubstStr(s, p, list[i + 1]))
            yes = N;
        else if (!hasPrev)
            yes = N;
        else if (!hasNext)
            yes = P;
        else
            yes = false;
        if (yes)
            p.unsure = false;
        else
            p.kind = 0;
    }
}

void CheckAMPM(const Sent& s, Patterns& list, size_t first) {
    for (size_t i = first; i < list.size(); ++i) {
        if (list[i].kind != 3) continue;
        int len;
        bool morning;
        if (isAmPm(s, list[i].end(), &len, &morning)) list[i].len += len;
    }
}

const char* const kTextBeforeTel[] = {"电话", "tel",  "Tel",  "TEL",  "传真", "Fax", "FAX",
                                      "fax",  "热线", "宅电", "手机", "拨打", "拨",  "打"};
const char* const kTextBeforeBP[] = {"呼", "bp", "BP"};

SubstStr CheckTelephone2(const Sent& s, int start, int limit, bool paren) {
    SubstStr p;
    if (limit < 0) limit = 100;
    limit = std::min(limit, s.size());
    std::vector<int> seps;
    int i = start;
    for (; i < limit; ++i) {
        uint16_t c = s.at(i);
        if (isD(c)) continue;
        if (c == '(' || c == '+') {
            seps.push_back(i);
        } else if (c == ')' || c == 'x' || c == 'X' || c == '*' || c == '.') {
            if (paren) break;
            if (seps.empty()) return p;
            seps.push_back(i);
        } else if (c == '-' || c == '/' || c == ' ') {
            if (i == start) break;
            seps.push_back(i);
        } else {
            break;
        }
        if (seps.size() >= 100) break;
    }
    int end = i;
    for (size_t k = 1; k < seps.size(); ++k)
        if (seps[k] - seps[k - 1] == 2) return p;
    // "+" only as a country prefix at the start
    for (size_t k = 0; k < seps.size(); ++k)
        if (s.at(seps[k]) == '+' && !(k == 0 && seps[k] == start) &&
            !(k == 1 && s.at(seps[0]) == '(' && seps[1] == seps[0] + 1)) {
            end = std::min(end, seps[k]);
            break;
        }
    for (size_t k = 0; k < seps.size(); ++k) {
        if (seps[k] >= end || s.at(seps[k]) != '(') continue;
        size_t close = k + 1;
        while (close < seps.size() && seps[close] < end && s.at(seps[close]) != ')') ++close;
        if (close >= seps.size() || seps[close] >= end) {
            end = seps[k];
            break;
        }
    }
    // trailing separators are not part of the number
    while (end > start && !isD(s.at(end - 1)) && s.at(end - 1) != ')') --end;
    int sepCount = 0;
    for (int sp : seps)
        if (sp < end) ++sepCount;
    if (sepCount == 0 || end - start < 3) return p;
    p.start = start;
    p.len = end - start;
    for (int sp : seps)
        if (sp < end) p.sep.push_back(sp - start);
    int from = std::max(0, start - 16);
    int tel = latestWordBefore(s, start, from, kTextBeforeTel, 14);
    int bp = latestWordBefore(s, start, from, kTextBeforeBP, 3);
    if (tel >= 0 || bp >= 0) {
        p.kind = 8;
        p.sub = bp > tel ? 1 : 0;
        return p;
    }
    uint16_t f = s.at(start);
    bool ok = ((f == '+' || f == '(') && p.len >= 5) || f == '0' ||
              (WordAt(s.t.data(), s.size(), start, "800") && s.at(seps[0]) == '-');
    if (!ok) {
        p.start = -1;
        return p;
    }
    p.kind = 8;
    p.sub = 0;
    return p;
}

bool IsFraction(const Sent& s, int start, int len) {
    int slash = -1, dash = -1;
    for (int k = start; k < start + len; ++k) {
        uint16_t c = s.at(k);
        if (c == '/') {
            if (slash >= 0) return false;
            slash = k;
        } else if (c == '-') {
            if (dash >= 0 || slash >= 0 || k == start) return false;
            dash = k;
        } else if (!isD(c)) {
            return false;
        }
    }
    if (slash < 0) return false;
    long num = 0, den = 0;
    for (int k = dash >= 0 ? dash + 1 : start; k < slash; ++k) num = num * 10 + (s.at(k) - '0');
    for (int k = slash + 1; k < start + len; ++k) den = den * 10 + (s.at(k) - '0');
    return slash + 1 < start + len && num < den;
}

bool isOpen(uint16_t c) {
    return c == '(' || c == '[' || c == '{';
}
bool isClose(uint16_t c) {
    return c == ')' || c == ']' || c == '}';
}
bool isLD(uint16_t c) {
    return isL(c) || isD(c);
}

int CheckEquation(const Sent& s, int start, int limit) {
    limit = std::min(limit, 100);
    limit = std::min(limit, s.size());
    uint16_t f = s.at(start);
    if (!(f == '-' || isOpen(f) || isLD(f))) return 0;
    bool letterBefore = isL(s.at(start - 1));
    bool op = false, lettersOrDots = false;
    int slashes = 0, dashes = 0, depth = 0, pairs = 0;
    int i = start;
    for (; i < limit; ++i) {
        uint16_t c = s.at(i), prev = s.at(i - 1), next = s.at(i + 1);
        if (c == '+' || c == '=' || c == '<' || c == '>' || c == GbkChar("÷")) {
            op = true;
        } else if (c == '*' || c == GbkChar("×")) {
            if (!isLD(next)) break;
            op = true;
        } else if (c == '/') {
            ++slashes;
        } else if (c == '-') {
            ++dashes;
        } else if (isClose(c)) {
            if (i > start && isLD(prev) && isLD(next)) break;
            if (i > start && isOpen(prev)) return 0;
            if (depth == 0) break;
            --depth;
            ++pairs;
        } else if (isOpen(c)) {
            if (i > start && isLD(prev) && isLD(next)) break;
            ++depth;
        } else if (c == '.' || isL(c)) {
            lettersOrDots = true;
        } else if (isD(c)) {
        } else {
            break;
        }
    }
    int end = i;
    if (end > start && s.at(end - 1) == ' ') --end;
    if (end <= start) return 0;
    uint16_t last = s.at(end - 1);
    if (last == '+' || last == '-' || last == '*' || last == '/') return 0;
    if (depth != 0) return 0;
    bool accept = op || slashes >= 2 ||
                  (slashes == 1 && !letterBefore && (dashes > 0 || !lettersOrDots)) ||
                  (dashes > 2 && pairs >= 1);
    return accept ? end - start : 0;
}

int CheckExtDigitPattern(const Sent& s, Patterns& list) {
    int added = 0;
    auto nextStart = [&](int pos) {
        int best = 100;
        for (const SubstStr& p : list)
            if (p.kind && p.start > pos) best = std::min(best, p.start);
        return best;
    };
    for (int i = 0; i < s.size();) {
        int end;
        if (covered(list, i, &end)) {
            i = end;
            continue;
        }
        uint16_t c = s.at(i);
        if (!(isD(c) || c == '+' || c == '-' || isOpen(c))) {
            ++i;
            continue;
        }
        if (isD(c)) {
            int k = i;
            while (isD(s.at(k))) ++k;
            if (s.at(k) == '.' && isD(s.at(k + 1))) {
                int m = k + 1;
                while (isD(s.at(m))) ++m;
                if (s.at(m) != '.' && !isD(s.at(m))) {
                    i = m;
                    continue;
                }
            }
        }
        if (isD(c) || c == '+' || c == '(') {
            SubstStr t = CheckTelephone2(s, i, nextStart(i), false);
            if (t.kind == 0 && c == '(') {
                t = CheckTelephone2(s, i + 1, nextStart(i), true);
            }
            if (t.kind == 8) {
                list.push_back(t);
                ++added;
                i = t.end();
                continue;
            }
        }
        int n = CheckEquation(s, i, nextStart(i));
        if (n > 0) {
            SubstStr p;
            p.start = i;
            p.len = n;
            p.kind = IsFraction(s, i, n) ? 10 : 9;
            list.push_back(p);
            ++added;
            i += n;
            continue;
        }
        ++i;
        while (isD(s.at(i))) ++i;
    }
    return added;
}

void CheckEnglishUnit(const Sent& s, Patterns& list) {
    bool afterNumber = false;
    for (int i = 0; i < s.size();) {
        int end;
        if (covered(list, i, &end)) {
            afterNumber = false;
            i = end;
            continue;
        }
        uint16_t c = s.at(i);
        if (afterNumber && c != ' ' && !isD(c)) {
            int len;
            int u = CheckUnitEnglish(s.t, i, &len);
            if (u >= 0) {
                SubstStr p;
                p.start = i;
                p.len = len;
                p.kind = 12;
                p.sub = u;
                list.push_back(p);
                i += len;
                afterNumber = false;
                continue;
            }
        }
        if (isD(c) || isNumberChar(c) || c == '/')
            afterNumber = true;
        else if (c != ' ')
            afterNumber = false;
        ++i;
    }
}

// net addresses and model names
const char* const kNetWords[] = {"www.", ".com", ".edu", ".org", ".gov", "://", "to:"};

bool IsURL(const Sent& s, int pos, int* len) {
    bool hit = false;
    int i = pos;
    for (;;) {
        bool word = false;
        for (const char* w : kNetWords)
            if (WordAt(s.t.data(), s.size(), i, w)) {
                i += static_cast<int>(std::strlen(w));
                hit = word = true;
                break;
            }
        if (word) continue;
        uint16_t c = s.at(i);
        if (c == '@') {
            hit = true;
            ++i;
        } else if (isLD(c) || (c && c < 128 && std::strchr(".+_-/", c))) {
            ++i;
        } else {
            break;
        }
    }
    *len = i - pos;
    return hit;
}

void CheckURL(const Sent& s, Patterns& list) {
    for (int i = 0; i < s.size();) {
        int end;
        if (covered(list, i, &end)) {
            i = end;
            continue;
        }
        if (!isLD(s.at(i))) {
            ++i;
            continue;
        }
        int len;
        if (IsURL(s, i, &len)) {
            SubstStr p;
            p.start = i;
            p.len = len;
            p.kind = 11;
            list.push_back(p);
        }
        i += std::max(len, 1);
    }
}

int IsModel(const Sent& s, int pos, int* len) {
    if (WordAt(s.t.data(), s.size(), pos, "F-16")) {
        *len = 4;
        return 2;
    }
    int i = pos;
    while (isL(s.at(i))) ++i;
    while (isD(s.at(i))) ++i;
    *len = std::max(i - pos, 1);
    uint16_t c = s.at(i);
    if (!(c == '-' || c == GbkChar("—"))) return 0;
    ++i;
    if (!isD(s.at(i))) return 0;
    while (isD(s.at(i))) ++i;
    while (isL(s.at(i))) ++i;
    *len = i - pos;
    return 1;
}

void CheckModel(const Sent& s, Patterns& list) {
    for (int i = 0; i < s.size();) {
        int end;
        if (covered(list, i, &end)) {
            i = end;
            continue;
        }
        if (!isL(s.at(i)) || isL(s.at(i - 1))) {
            ++i;
            continue;
        }
        int len;
        int m = IsModel(s, i, &len);
        if (m) {
            SubstStr p;
            p.start = i;
            p.len = len;
            p.kind = 13;
            p.sub = m == 2 ? 1 : 0;
            list.push_back(p);
        }
        i += std::max(len, 1);
    }
}

// ---- say-as readers ----------------------------------------------------------------------

using Blocks = CIKUAIARRAY;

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
            bool after = i > b && (src[i - 1].nType == 0 || src[i - 1].nType == 1 ||
                                   (src[i - 1].nType == 2 && isClose(src[i - 1].wc[0])));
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

// ---- markup ------------------------------------------------------------------------------

const TAGINFO* tagOf(const TAGINFO* tags, const CIKUAI& b) {
    return &tags[b.wc[0] - 768];
}

void SayasTagProc(const Blocks& src, Blocks& out, const TAGINFO* tags) {
    for (size_t i = 0; i < src.size(); ++i) {
        const CIKUAI& b = src[i];
        if (b.nType != 6 || !tags || tagOf(tags, b)->type != 101) {
            out.push_back(b);
            continue;
        }
        const TAGINFO* open = tagOf(tags, b);
        if (open->value == 100) continue;
        size_t j = i + 1;
        while (j < src.size() && src[j].nType != 6) ++j;
        if (j < src.size() && tagOf(tags, src[j])->type == 101 &&
            tagOf(tags, src[j])->value == 100) {
            size_t before = out.size();
            Sayas(src, out, i + 1, j, open->value);
            // every block of a letters or words span keeps that mark
            if (open->value <= 2)
                for (size_t k = before; k < out.size(); ++k) out[k].wKuaiFlag |= 0x0400;
            i = j;
        }
    }
}

void SpecialCharTagProc(Blocks& a, const TAGINFO* tags, const TTSCFG& def, const TTSCFG& run) {
    int punc = run.puncMode, digit = run.digitMode, eng = run.engMode;
    for (CIKUAI& b : a) {
        if (b.nType == 0) {
            b.nReadMode = static_cast<int16_t>(eng);
            if ((eng == 2 || eng == 3) && b.nReadFlag == -1)
                b.nReadFlag = static_cast<int16_t>(eng);
        } else if (b.nType == 1) {
            b.nReadMode = static_cast<int16_t>(digit);
            if ((digit == 1 || digit == 2) && b.nReadFlag == -1)
                b.nReadFlag = static_cast<int16_t>(digit);
        } else if (b.nType == 2) {
            b.nReadMode = static_cast<int16_t>(punc);
        } else if (b.nType == 6 && tags) {
            const TAGINFO* t = tagOf(tags, b);
            auto value = [&](int def) { return t->value == -1 ? def : t->value; };
            switch (t->type) {
                case 0:
                    punc = def.puncMode;
                    digit = def.digitMode;
                    eng = def.engMode;
                    break;
                case 3:
                    punc = value(def.puncMode);
                    b.nLen = 0;
                    break;
                case 4:
                    digit = value(def.digitMode);
                    b.nLen = 0;
                    break;
                case 5:
                    eng = value(def.engMode);
                    b.nLen = 0;
                    break;
                default:
                    break;
            }
        }
    }
    PurgeCiKuaiArray(a);
}

// ---- symbols -----------------------------------------------------------------------------

}  // namespace

int GetPunctCode(uint16_t c) {
    if (c == ',' || c == GbkChar("，")) return 4300;
    if (c == ';' || c == GbkChar("；")) return 4301;
    if (c == GbkChar("。")) return 4302;
    if (c == '!' || c == GbkChar("！")) return 4303;
    if (c == '?' || c == GbkChar("？")) return 4304;
    if (c == ':' || c == GbkChar("：")) return 4305;
    if (c == '|' || c == GbkChar("｜")) return 4306;
    if (c == '\\' || c == '/' || c == GbkChar("＼") || c == GbkChar("／")) return 4307;
    if (c == GbkChar("、")) return 4320;
    if (c == '"' || c == '\'' || CharIn(c, "“”‘’「」『』")) return 4321;
    if (CharIn(c, "《》")) return 4322;
    if (c == GbkChar("—")) return 4323;
    if (c == GbkChar("…")) return 4324;
    if (CharIn(c, "〔〕〈〉（）〖〗【】") || (c < 128 && c && std::strchr("<>()[]{}", c)))
        return 4325;
    if (c == GbkChar("·")) return 4326;
    return 4399;
}

namespace {

bool isChineseBlock(const CIKUAI& b) {
    return b.nType == 3 || b.nType == 5;
}

int ConvertSymbol(TTSENGINE* e, const Blocks& src, size_t i, Blocks& out) {
    CIKUAI b = src[i];
    uint16_t c = b.wc[0];
    bool lineBreak = c == '\n' || c == '\r';
    bool lastBlock = i + 1 == src.size();
    if (lineBreak || (c == '.' && lastBlock)) {
        c = GbkChar("。");
        b.wc[0] = c;
    }
    SymbolInfo info;
    if (!FindSymbol(e, c, &info)) {
        if (IsSpaceChar(c) &&
            (i == 0 || lastBlock || (isChineseBlock(src[i - 1]) && isChineseBlock(src[i + 1]))))
            return 0;
        out.push_back(b);
        return 0;
    }
    int code = c == '/' ? 4307 : GetPunctCode(c);
    bool spoken =
        !lineBreak && (b.nReadFlag == 10 || info.rule == 1 ||
                       (info.rule == 0 && (code == 4399 || b.nReadMode == 1 || b.nReadMode == 3)));
    int skip = 0;
    if (spoken && !info.name.empty()) {
        const Text& n = info.name;
        bool noun = n[0] == GbkChar("星") || n[0] == GbkChar("井") ||
                    (n.size() >= 2 && n[0] == GbkChar("花") && n[1] == 'a') ||
                    (n.size() >= 2 && n[0] == GbkChar("美") && n[1] == GbkChar("元")) ||
                    (n.size() >= 3 && n[0] == GbkChar("百") && n[1] == GbkChar("分") &&
                     n[2] == GbkChar("号"));
        AddHzW(out, n, noun ? tag2('n') : kNoTag);
        if (n.back() == GbkChar("号") && i + 1 < src.size() && blockIsExact(src[i + 1], "号"))
            skip = 1;
    }
    if (code == 4399) return skip;
    CIKUAI k = b;
    k.py[0] = static_cast<int16_t>(code);
    int pause = info.pause;
    if ((code == 4306 || code == 4307) && pause < 500) pause = 500;
    k.py[1] = static_cast<int16_t>(pause);
    out.push_back(k);
    return skip;
}

// ---- context rules -----------------------------------------------------------------------

struct RuleWalk {
    TTSENGINE* e;
    const Blocks& src;
    Blocks& out;
    const Sent& s;
    int telType;
    int minusIndex = -1;
    int lastSymbolAdded = 0;
};

const char* const kTelePrevWord[] = {
    "电话",   "呼机",     "BP",     "BB",     "传真", "FAX",    "Call",   "Tel",    "邮编",
    "编码",   "号码",     "学号",   "证号",   "来电", "致电",   "分机",   "帐号",   "编号",
    "代码",   "代号",     "手机",   "大哥大", "热线", "宅电",   "货号",   "拨打",   "拨",
    "打",     "摩托罗拉", "诺基亚", "西门子", "三星", "波导",   "爱立信", "松下",   "国航",
    "波音",   "空客",     "机型",   "ID",     "转",   "身份证", "证件",   "信用卡", "账户",
    "顺序号", "流水号",   "标识",   "配号",   "账号", "总号",   "期号",   "号码",   "编号",
    "帐户",   "免费送货", "证券",   "摘要码", "商号", "卡号"};
const char* const kTeleYearPrevWord[] = {"公历", "公元", "在", "到", "日期"};
const char* const kNumYearPrevWord[] = {"前", "后"};
const char* const kNumYearPrevWord2[] = {"用", "花", "干", "做", "作", "进行", "经过"};
const char* const kNumYearNextWord[] = {"间", "多", "前", "之久", "以上", "后"};
const char* const kNumYearNextWord2[] = {"历史", "文化", "以上"};
const char* const kTeleNumPrevWordForCi[] = {"特快", "普快", "快车", "慢车",   "列车",
                                             "航班", "飞机", "客机", "战斗机", "战机"};
const char* const kTeleNumNextWord[] = {"号",   "路",   "房间", "室",   "新款", "医院", "部队",
                                        "计划", "工程", "机型", "支路", "联",   "路线", "支路线",
                                        "国道", "省道", "市道", "县道", "乡道"};
const char* const kTeleNumPrevWord[] = {"乘", "坐", "号", "转", "№"};
const char* const kNumPrevWord[] = {"计", "额", "花",   "费",   "生产",  "销售", "经过",
                                    "买", "价", "年逾", "价格", "价格:", "计:"};
const char* const kNumNextWord[] = {"世纪", "年代", "派", "速", "倍速"};
const char* const kCommonUsed[] = {"263",  "169", "163", "8848", "911",
                                   "8163", "863", "973", "3721"};
const char* const kToNumEnd[] = {"US$", "US", "￥", "$", "￡"};
// the yuan sign reads 元: it is the currency of the mainland, not the dollar
const char* const kToNumEndChn[] = {"美元", "元", "元", "美元", "英镑"};

template <size_t N>
constexpr int count(const char* const (&)[N]) {
    return static_cast<int>(N);
}

bool windowHas(const Blocks& out, const Blocks& src, size_t d, const char* const* words, int n) {
    (void)out;
    int want = 4;
    for (size_t k = d; k > 0 && want > 0; --k) {
        const CIKUAI& b = src[k - 1];
        if (b.nType == 1) ++want;
        --want;
        Text t = blockText(b);
        for (int w = 0; w < n; ++w) {
            const Text& x = Gbk(words[w]);
            if (std::search(t.begin(), t.end(), x.begin(), x.end()) != t.end()) return true;
        }
    }
    return false;
}

struct Number {
    Text n;  // digits and dots
    int dots = 0;
    size_t blocks = 0;  // source blocks taken
};

Number GetNumberStringWithDot5(const Blocks& src, size_t d) {
    Number r;
    size_t i = d;
    while (i < src.size()) {
        const CIKUAI& b = src[i];
        if (b.nType == 1 && b.nReadFlag == -1) {
            r.n.insert(r.n.end(), b.wc, b.wc + b.nLen);
            ++i;
            if (i + 1 < src.size() && src[i].nType == 2 && src[i].nLen == 1 &&
                src[i].wc[0] == '.' && src[i + 1].nType == 1 && src[i + 1].nReadFlag == -1) {
                r.n.push_back('.');
                ++r.dots;
                ++i;
                continue;
            }
            break;
        }
        break;
    }
    r.blocks = i - d;
    return r;
}

struct Range {
    bool found = false;
    Number m;
    size_t blocks = 0;  // blocks of the range part (spaces, dashes, second number)
    int chars = 0;
};

Range GetSecondNumber(const Blocks& src, size_t after, const char* dashes) {
    Range r;
    size_t i = after;
    int chars = 0;
    while (i < src.size() && isSpaceBlock(src[i])) chars += src[i++].nLen;
    size_t dashStart = i;
    while (i < src.size() && isSymbolBlock(src[i]) && CharIn(src[i].wc[0], dashes))
        chars += src[i++].nLen;
    if (i == dashStart) return r;
    while (i < src.size() && isSpaceBlock(src[i])) chars += src[i++].nLen;
    if (i >= src.size() || src[i].nType != 1 || src[i].nReadFlag != -1) return r;
    r.m = GetNumberStringWithDot5(src, i);
    r.found = true;
    r.chars = chars + static_cast<int>(r.m.n.size());
    r.blocks = i + r.m.blocks - after;
    return r;
}

bool allZeroAfterFirst(const Text& n) {
    for (size_t i = 1; i < n.size(); ++i)
        if (n[i] != '0') return false;
    return true;
}

// One digit block with an open reading: how it is read depends on what stands around it.
// Returns the source blocks consumed.
size_t NumberRules(RuleWalk& w, size_t d) {
    const Blocks& src = w.src;
    Blocks& out = w.out;
    const Sent& s = w.s;
    Number N = GetNumberStringWithDot5(src, d);
    if (N.blocks == 0) N.blocks = 1;
    const Text& n = N.n;
    int len = static_cast<int>(n.size());
    int S = s.start[d];
    int P = S + len;
    size_t next = d + N.blocks;  // the block after N
    auto Num = [&](const Text& x, int r = 2) { ConvertNumStr(x, r, out); };
    auto Digits = [&](const Text& x, int type = -1) {
        ConvertTelStr(type < 0 ? w.telType : type, x, 1, out);
    };
    auto Year = [&](const Text& x) { ConvertTelStr(w.telType, x, 11, out); };

    // 1..3: identity, card and code numbers
    static const char* const sidn[] = {"身份证", "证件"};
    static const char* const ccn[] = {"信用卡", "账号", "账户"};
    static const char* const code[] = {"码",   "顺序号", "流水号", "合同号", "标识", "配号",
                                       "账号", "总号",   "期号",   "号码",   "编号"};
    if (windowHas(out, src, d, sidn, 2)) {
        Digits(n, 6);
        return N.blocks;
    }
    if (windowHas(out, src, d, ccn, 3) || windowHas(out, src, d, code, 11)) {
        Digits(n, 5);
        return N.blocks;
    }
    // 4: after a one-letter G, S or X
    if (d > 0 && src[d - 1].nType == 0 && src[d - 1].nLen == 1 &&
        CharIn(src[d - 1].wc[0], "GgSsXx")) {
        Digits(n);
        return N.blocks;
    }
    if (N.dots == 0) {
        if (len > 12) {
            Digits(n);
            return N.blocks;
        }
        if (n[0] == '0') {
            if (len != 2)
                Digits(n);
            else if (CharIn(s.at(P), "年分秒"))
                Num(n, 12);
            else if (CharIn(s.at(P), "月日时点"))
                Num(n);
            else
                Digits(n);
            return N.blocks;
        }
        uint16_t atP = s.at(P);
        if (S == 0 && len <= 3 && d == 0 &&
            (atP == GbkChar("，") || atP == GbkChar("、") || atP == ':' || atP == ' ')) {
            Num(n);
            return N.blocks;
        }
        if (atP == '#') {
            bool digits = false;
            for (size_t k = d; k > 0; --k) {
                const CIKUAI& b = src[k - 1];
                if (!isChineseBlock(b)) continue;
                if (blockIsExact(b, "发") || blockIsExact(b, "按") || blockIsExact(b, "短信")) {
                    digits = true;
                    break;
                }
            }
            if (digits) {
                Digits(n);
                AddHz(out, "井", tag2('n'));
            } else {
                Num(n);
                AddHz(out, "号", tag2('n'));
            }
            size_t taken = N.blocks;
            if (next < src.size() && src[next].nType == 2 && src[next].wc[0] == '#') ++taken;
            return taken;
        }
    }
    // 6
    if (s.before(S, "X") && textIs(n, "86")) {
        Digits(n);
        return N.blocks;
    }
    // 7: a lone 2 before a length unit is counted 两
    if (CheckUnitChinese(s.t, P) >= 0 && n[0] == '2' &&
        (s.wordAt(P, "公里") || s.wordAt(P, "千米") || s.wordAt(P, "米"))) {
        Num(n, 13);
        return N.blocks;
    }
    // 8: percent
    Range R = GetSecondNumber(src, next, "-~～—―");
    int H = R.found ? P + R.chars : P;
    size_t afterRange = next + (R.found ? R.blocks : 0);
    auto RangeRead = [&](int r, const char* word) {
        AddDigitCiKuai(w.telType, out, n, r);
        AddHz(out, word, !std::strcmp(word, "到") ? tag2('p') : tag2('l'));
        AddDigitCiKuai(w.telType, out, R.m.n, r);
    };
    if (s.at(H) == GbkChar("‰") || s.at(H) == '%' || s.at(H) == GbkChar("％")) {
        AddHz(out, s.at(H) == GbkChar("‰") ? "千分之" : "百分之");
        if (R.found)
            RangeRead(2, "到");
        else
            Num(n);
        size_t taken = afterRange - d;
        if (afterRange < src.size() && isSymbolBlock(src[afterRange])) ++taken;
        return taken;
    }
    // 9: currency before the number
    {
        int end = S;
        if (s.at(end - 1) == ' ') --end;
        for (int c = 0; c < count(kToNumEnd); ++c) {
            if (!WordEndsAt(s.t.data(), end, kToNumEnd[c])) continue;
            // the sign was written out as its own blocks: take them back
            int back = c == 0   ? 1 + (w.lastSymbolAdded > 0 ? 1 : 0)
                       : c == 1 ? 1
                                : (w.lastSymbolAdded > 0 ? 1 : 0);
            for (int k = 0; k < back && !out.empty(); ++k) out.pop_back();
            if (R.found) {
                RangeRead(2, "到");
            } else {
                Num(n);
            }
            AddHz(out, kToNumEndChn[c], tag2('q'));
            return R.found ? afterRange - d : N.blocks;
        }
    }
    bool toDigits = false;
    if (N.dots != 1) {
        if (s.wordAt(H, "赛季")) {
            Year(n);
            return N.blocks;
        }
        if (s.wordAt(H, "年代")) {
            Num(n);
            return N.blocks;
        }
        if (s.wordAt(H, "年内")) {
            if (next < src.size() && src[next].nLen == 2)
                len == 4 ? Year(n) : Num(n);
            else
                Year(n);
            return N.blocks;
        }
        if (s.wordAt(H, "年")) {
            int Y = H + (s.at(H) == ' ' ? 1 : 0) + 1;
            auto prevIs = [&](const char* const* list, int cnt) {
                for (int k = 0; k < cnt; ++k)
                    if (s.before(S, list[k])) return true;
                return false;
            };
            bool de = s.at(Y) == GbkChar("的");
            if ((len == 4 && n[0] != '1' && n[0] != '2') ||
                s.wordAtIn(Y, kNumYearNextWord2, count(kNumYearNextWord2)) ||
                (de && s.wordAtIn(Y + 1, kNumYearNextWord2, count(kNumYearNextWord2)))) {
                if (!R.found) {
                    Num(n);
                    return N.blocks;
                }
            } else if (s.wordAt(Y, "以来") || prevIs(kTeleYearPrevWord, count(kTeleYearPrevWord))) {
                len == 2 ? Num(n) : Year(n);
                return N.blocks;
            } else if (s.at(S - 1) == GbkChar("从")) {
                (s.at(Y) == GbkChar("前") || len == 2) ? Num(n) : Year(n);
                return N.blocks;
            } else if (len != 4 && (s.wordAtIn(Y, kNumYearNextWord, count(kNumYearNextWord)) ||
                                    prevIs(kNumYearPrevWord, count(kNumYearPrevWord)) ||
                                    prevIs(kNumYearPrevWord2, count(kNumYearPrevWord2)))) {
                Num(n);
                return N.blocks;
            } else if (len != 4 && s.at(Y) == GbkChar("来") && s.at(Y + 1) == GbkChar("到")) {
                Year(n);
                return N.blocks;
            } else if (len != 4 && s.at(Y) == GbkChar("来") &&
                       (CharIn(s.at(Y + 1), "他她它我你这那,") || s.wordAt(Y + 1, "一直"))) {
                Num(n);
                return N.blocks;
            } else if (!R.found &&
                       (len == 4 || (len == 2 && (n[0] > '4' || (n[0] == '4' && n[1] >= '9'))))) {
                Year(n);
                return N.blocks;
            }
        }
        int m = static_cast<int>(R.m.n.size());
        if (R.found && s.wordAt(H, "年") && len >= 2 && len <= 4 && m >= 2 && m <= 4) {
            RangeRead(11, "至");
            return afterRange - d;
        }
        if (len >= 2 && len <= 4 &&
            (s.at(H) == GbkChar("、") || s.at(H) == GbkChar("／") || s.at(H) == '/')) {
            int k = H;
            while (CharIn(s.at(k), "、／") || s.at(k) == '/') {
                int j = k + 1;
                while (isD(s.at(j))) ++j;
                int l = j - k - 1;
                if (l < 2 || l > 4 || s.at(j) == '.') break;
                if (s.wordAt(j, "年代")) {
                    Num(n);
                    return N.blocks;
                }
                if (s.wordAt(j, "年") || s.wordAt(j, "赛季")) {
                    Year(n);
                    return N.blocks;
                }
                if (s.at(j) != GbkChar("、")) break;
                k = j;
            }
        }
        if (s.at(H) == GbkChar("次")) {
            bool train = s.endsAt(S, kTeleNumPrevWordForCi, count(kTeleNumPrevWordForCi), 8) ||
                         s.wordAtIn(H + 1, kTeleNumPrevWordForCi, count(kTeleNumPrevWordForCi));
            if (!train) {
                Num(n);
                return N.blocks;
            }
            toDigits = true;
        } else if ((s.endsAt(S, kTeleNumPrevWordForCi, count(kTeleNumPrevWordForCi), 4) &&
                    !CharIn(s.at(H), "时点")) ||
                   s.wordAtIn(H, kTeleNumPrevWordForCi, count(kTeleNumPrevWordForCi))) {
            if (w.minusIndex >= 0 && w.minusIndex == static_cast<int>(out.size()) - 1) {
                out.pop_back();
                w.minusIndex = -1;
            }
            toDigits = true;
        } else if (s.wordAt(H, "转")) {
            int after = H + (s.at(H) == ' ' ? 1 : 0) + 1;
            if (len < 3 || !isD(s.at(after))) {
                Num(n);
                return N.blocks;
            }
            toDigits = true;
        } else if (s.wordAtIn(H, kTeleNumNextWord, count(kTeleNumNextWord)) || [&] {
                       for (const char* x : kTeleNumPrevWord)
                           if (s.before(S, x)) return true;
                       return false;
                   }()) {
            len < 3 ? Num(n) : Digits(n);
            return N.blocks;
        } else if (!(s.at(H) == GbkChar("支") && !isHanzi(s.at(H + 1)))) {
            // 10.11.1
            bool numPrev = false;
            for (const char* x : kNumPrevWord) numPrev = numPrev || s.before(S, x);
            bool many = CharIn(s.at(H), "多几余") &&
                        (s.wordAtIn(H + 1, kNumNextWord, count(kNumNextWord)) ||
                         (CheckHZProp(s.at(H + 1), kHzMeasure) && !s.wordAt(H + 1, "分机") &&
                          !s.wordAt(H + 1, "部队") && !s.wordAt(H + 1, "点播")));
            if (numPrev || many) {
                if (R.found) {
                    RangeRead(2, "到");
                    return afterRange - d;
                }
                Num(n);
                return N.blocks;
            }
            // 10.11.2: a telephone word before the number, right before it or before the
            // Chinese character nearest to it (电话12345678, 电话是12345678)
            int near = S - 1;
            while (near >= 0 && !isHanzi(s.at(near))) --near;
            bool tele = s.endsAt(S, kTelePrevWord, count(kTelePrevWord), 4) ||
                        (near >= 0 && s.endsAt(near, kTelePrevWord, count(kTelePrevWord), 4)) ||
                        (near >= 0 && s.endsAt(near + 1, kTelePrevWord, count(kTelePrevWord), 4) &&
                         S - near <= 2);
            uint16_t A = s.prevSkip(S), C = s.at(H);
            uint16_t U = s.nextSkip(H);
            if (tele) {
                toDigits = true;
            } else if ((C == 0 || isDouble(C)) && A == GbkChar("按") &&
                       !(CharIn(C, "-~～—到至") && isD(s.at(H + 1)))) {
                toDigits = true;
            } else if (A == '(' && U == ')') {
                if (len <= 2) {
                    int before = S - 1;
                    if (s.at(before - 1) == ' ') --before;
                    int after = H + (s.at(H) == ' ' ? 1 : 0) + 1;
                    if (before > 0)
                        (s.at(after) == GbkChar("日") || s.at(before - 1) == GbkChar("第"))
                            ? Num(n)
                            : Digits(n);
                    else
                        Num(n);
                    return N.blocks;
                }
                toDigits = true;
            } else {
                bool sixStock = false;
                if (len == 6 && A == ':' && !(isLD(U) || (isDouble(U) && !isDBSymbol(U)))) {
                    Digits(n);
                    return N.blocks;
                }
                if (len == 6 && (A == '(' || A == ',') && (U == ')' || U == ',')) sixStock = true;
                if (sixStock) {
                    Digits(n);
                    return N.blocks;
                }
                if (A == ':' && len >= 4 && len <= 8 &&
                    !(isLD(U) || (isDouble(U) && !isDBSymbol(U)))) {
                    Digits(n);
                    return N.blocks;
                }
                if (A == GbkChar("秒") && len == 2) {
                    Digits(n);
                    return N.blocks;
                }
                uint16_t b1 = s.at(S - 1);
                bool letter = isUpper(b1) || ((b1 == '-' || b1 == '.') && isUpper(s.at(S - 2)));
                if (letter) {
                    if (b1 == '-' && w.minusIndex >= 0 &&
                        w.minusIndex == static_cast<int>(out.size()) - 1) {
                        out.pop_back();
                        w.minusIndex = -1;
                    }
                    if (next + 1 < src.size() && src[next].nType == 2 && src[next].wc[0] == '/' &&
                        src[next + 1].nType == 1) {
                        Digits(n);
                        AddSpace(out);
                        Digits(blockText(src[next + 1]));
                        return N.blocks + 2;
                    }
                    if (len < 3)
                        Digits(n);
                    else if (allZeroAfterFirst(n))
                        Num(n);
                    else
                        Digits(n);
                    return N.blocks;
                }
                if (R.found && len == 4 && m == 4 &&
                    (WordAt(n.data(), 4, 0, "19") || WordAt(n.data(), 4, 0, "20")) &&
                    (WordAt(R.m.n.data(), 4, 0, "19") || WordAt(R.m.n.data(), 4, 0, "20"))) {
                    RangeRead(11, "至");
                    return afterRange - d;
                }
                // dimension: 1024x768
                {
                    size_t k = next;
                    while (k < src.size() && isSpaceBlock(src[k])) ++k;
                    bool x = k < src.size() && src[k].nLen == 1 &&
                             (src[k].wc[0] == 'x' || src[k].wc[0] == 'X' || src[k].wc[0] == '*');
                    size_t j = k + 1;
                    while (x && j < src.size() && isSpaceBlock(src[j])) ++j;
                    if (x && j < src.size() && src[j].nType == 1 && src[j].nReadFlag == -1 &&
                        !(j + 1 < src.size() && src[j + 1].wc[0] == '.')) {
                        Text M = blockText(src[j]);
                        (len < 3 || allZeroAfterFirst(n)) ? Num(n) : Digits(n);
                        AddHz(out, "乘", tag2('v'));
                        (M.size() > 2 && !allZeroAfterFirst(M)) ? Digits(M) : Num(M);
                        return j + 1 - d;
                    }
                }
                if (next < src.size() && src[next].nType == 0 && src[next].nLen == 1) {
                    if (src[next].wc[0] == 'X') {
                        Num(n);
                        AddHz(out, "倍速", tag2('q'));
                        return N.blocks + 1;
                    }
                    Digits(n);
                    return N.blocks;
                }
                bool common = false;
                for (const char* x : kCommonUsed) common = common || textIs(n, x);
                bool road =
                    d > 0 && (blockIsExact(src[d - 1], "国道") ||
                              blockIsExact(src[d - 1], "省道") || blockIsExact(src[d - 1], "县道"));
                bool mobile = len == 11 && n[0] == '1' && n[1] == '3';
                bool service =
                    len == 5 && (WordAt(n.data(), 5, 0, "179") || WordAt(n.data(), 5, 0, "955"));
                if (common || road || mobile || service || src[d].nReadMode == 3 || N.dots >= 2)
                    Digits(n);
                else
                    Num(n);
                return N.blocks;
            }
        } else {
            toDigits = true;
        }
    } else {
        // a decimal
        if (isL(s.at(H))) {
            size_t dot = std::find(n.begin(), n.end(), '.') - n.begin();
            bool both = dot > 1 && n.size() - dot - 1 > 1;
            both ? Digits(n) : Num(n);
        } else {
            Num(n);
        }
        return N.blocks;
    }
    (void)toDigits;
    Digits(n);
    return N.blocks;
}

bool isDash(uint16_t c) {
    return c == '-' || c == '~' || CharIn(c, "～—―");
}

bool IsTemperature(const Sent& s, int pos) {
    while (s.at(pos) == ' ' || isD(s.at(pos)) || s.at(pos) == '.') ++pos;
    return s.at(pos) == GbkChar("℃") || WordAt(s.t.data(), s.size(), pos, "摄氏度");
}

size_t DashRules(RuleWalk& w, size_t d) {
    const Blocks& src = w.src;
    const Sent& s = w.s;
    size_t e = d;
    while (e < src.size() && isSymbolBlock(src[e]) && isDash(src[e].wc[0])) ++e;
    int runStart = s.start[d], runEnd = s.start[e];
    uint16_t A = s.prevSkip(runStart), B = s.nextSkip(runEnd), C = s.at(runEnd);
    bool unitBefore = false;
    {
        int end = runStart;
        if (s.at(end - 1) == ' ') --end;
        for (const auto& u : kMeasureUnit)
            if (Gbk(u.chinese)[0] >= 128 && WordEndsAt(s.t.data(), end, u.chinese))
                unitBefore = true;
        for (const char* u : kMoreChineseUnits)
            if (WordEndsAt(s.t.data(), end, u)) unitBefore = true;
        if (WordEndsAt(s.t.data(), end, "万")) unitBefore = true;
    }
    if (isD(B) && (unitBefore || CharIn(A, "年月日时点分秒‰") || A == '%')) {
        AddHz(w.out, "至", tag2('p'));
        return e - d;
    }
    if (isD(A)) {
        int after = runEnd + (s.at(runEnd) == ' ' ? 1 : 0);
        for (const char* c : kToNumEnd)
            if (WordAt(s.t.data(), s.size(), after, c)) {
                AddHz(w.out, "至", tag2('p'));
                return e - d;
            }
    }
    bool single = e - d == 1 && src[d].wc[0] == '-';
    if (single && !IsNumberChar(A) && isD(C)) {
        if (IsTemperature(s, runEnd)) {
            AddHz(w.out, "零下", tag2('s'));
            return 1;
        }
        size_t k = e;
        while (k < src.size() && (src[k].nType == 1 || (src[k].nType == 2 && src[k].wc[0] == '.')))
            ++k;
        if (k >= src.size() || src[k].nType != 0) {
            AddHz(w.out, "负", tag2('m'));
            w.minusIndex = static_cast<int>(w.out.size()) - 1;
        }
        return 1;
    }
    if (isD(A) && isD(B)) {
        AddHz(w.out, "到", tag2('p'));
        return e - d;
    }
    if (isDouble(A) && isDouble(B)) {
        bool prevNs = d > 0 && src[d - 1].nType == 3 && src[d - 1].nCiXin == tag2('n', 's');
        bool nextNs = e < src.size() && src[e].nType == 3 && src[e].nCiXin == tag2('n', 's');
        if (prevNs && nextNs) {
            AddHz(w.out, "至", tag2('p'));
            return e - d;
        }
        if (e - d == 1 && src[d].wc[0] == GbkChar("—")) {
            ConvertSymbol(w.e, src, d, w.out);
            return 1;
        }
    }
    if ((isL(A) || isSapi(A)) && isL(B)) {
        AddSpace(w.out);
        return e - d;
    }
    return e - d;
}

size_t GetSameReadDigit(const Blocks& src, size_t d, Text* buf) {
    int flag = src[d].nReadFlag;
    bool number = flag == 2 || flag == 12 || flag == 13;
    size_t i = d;
    int dots = 0;
    while (i < src.size() && buf->size() < 100) {
        const CIKUAI& b = src[i];
        if (b.nType != 1 || b.nReadFlag != flag) break;
        buf->insert(buf->end(), b.wc, b.wc + b.nLen);
        ++i;
        if (i < src.size() && src[i].nType == 1 && src[i].nReadFlag == flag) continue;
        if (i + 1 < src.size() && src[i].nType == 2 && src[i].nLen == 1 && src[i].wc[0] == '.' &&
            src[i + 1].nType == 1 && src[i + 1].nReadFlag == flag) {
            if (number && dots == 1) break;
            ++dots;
            buf->push_back('.');
            ++i;
            continue;
        }
        break;
    }
    return i - d;
}

void InternalRuleProc(TTSENGINE* e, const Blocks& src, Blocks& out, const Sent& s, int telType) {
    RuleWalk w{e, src, out, s, telType};
    bool chinese = e->cnFile != nullptr;
    for (size_t d = 0; d < src.size();) {
        CIKUAI b = src[d];
        if (b.nType == 3 && b.nLen == 1 && b.wc[0] == GbkChar("到") && b.nCiXin == tag2('w'))
            b.nCiXin = tag2('p');
        if (!chinese || isSapi(b.wc[0])) {
            out.push_back(b);
            ++d;
            continue;
        }
        size_t before = out.size();
        if (b.nReadFlag != -1) {
            if (isSymbolBlock(b)) {
                d += 1 + static_cast<size_t>(ConvertSymbol(e, src, d, out));
            } else if (b.nType == 1) {
                Text buf;
                size_t n = GetSameReadDigit(src, d, &buf);
                AddDigitCiKuai(telType, out, buf, b.nReadFlag);
                d += std::max<size_t>(n, 1);
            } else if (b.nType == 0) {
                Text t = blockText(b);
                bool afterDigit = d > 0 && src[d - 1].nType == 1;
                if (t.size() >= 3 &&
                    (WordAt(t.data(), 3, 0, "xxx") && (t[0] == 'x' || t[0] == 'X')))
                    AddHz(out, "某某某", tag2('r'));
                else if (t.size() >= 2 && WordAt(t.data(), 2, 0, "xx"))
                    AddHz(out, "某某", tag2('r'));
                else if (afterDigit && (textIs(t, "m") || textIs(t, "M")))
                    AddHz(out, "米", tag2('n'));
                else if (afterDigit && t.size() == 2 && (t[0] | 0x20) == 'k' &&
                         (t[1] | 0x20) == 'm')
                    AddHz(out, "公里", tag2('n'));
                else
                    out.push_back(b);
                ++d;
            } else {
                out.push_back(b);
                ++d;
            }
            w.lastSymbolAdded = 0;
            continue;
        }
        if (b.nType == 1) {
            d += NumberRules(w, d);
            w.lastSymbolAdded = 0;
            continue;
        }
        if (b.nType == 0) {
            Text t = blockText(b);
            bool afterDigit = d > 0 && src[d - 1].nType == 1;
            if (afterDigit && (textIs(t, "m") || textIs(t, "M")))
                AddHz(out, "米", tag2('n'));
            else if (afterDigit && t.size() == 2 && (t[0] | 0x20) == 'k' && (t[1] | 0x20) == 'm')
                AddHz(out, "公里", tag2('n'));
            else
                out.push_back(b);
            ++d;
            w.lastSymbolAdded = 0;
            continue;
        }
        uint16_t c = b.wc[0];
        if (isSymbolBlock(b) && c == GbkChar("×")) {
            size_t e2 = d;
            while (e2 < src.size() && isSymbolBlock(src[e2]) && src[e2].wc[0] == c) ++e2;
            size_t run = e2 - d;
            if (run >= 2) {
                while (run > 3) {
                    AddHz(out, "某某", tag2('r'));
                    run -= 2;
                }
                AddHz(out, run == 3 ? "某某某" : "某某", tag2('r'));
                d = e2;
            } else {
                bool surname = d > 0 && src[d - 1].nType == 3 && src[d - 1].nLen == 1 &&
                               CheckHZProp(src[d - 1].wc[0], kHzSurname);
                if (d > 0 && surname)
                    AddHz(out, "某", tag2('r'));
                else
                    out.push_back(b);
                ++d;
            }
            w.lastSymbolAdded = 0;
            continue;
        }
        if (c == GbkChar("○")) {
            int p = s.start[d];
            uint16_t a = s.at(p - 1), n = s.at(p + 1);
            if (isNumberChar(a) || isNumberChar(n) || a == c || n == c)
                AddHz(out, "零", tag2('m'));
            else
                out.push_back(b);
            ++d;
            continue;
        }
        if (isSymbolBlock(b) && isDash(c)) {
            d += DashRules(w, d);
            w.lastSymbolAdded = 0;
            continue;
        }
        if (isSymbolBlock(b) && c == '/') {
            int p = s.start[d];
            uint16_t a = s.prevSkip(p), n = s.nextSkip(p + 1);
            bool per = false;
            if (d + 1 < src.size() && isChineseBlock(src[d + 1])) {
                const CIKUAI& nb = src[d + 1];
                per = nb.nCiXin == tag2('q') ||
                      (nb.nLen == 1 &&
                       (CheckHZProp(nb.wc[0], kHzMeasure) || nb.wc[0] == GbkChar("柜"))) ||
                      CheckUnitChinese(s.t, s.start[d + 1]) >= 0;
            }
            if (isL(a) && isL(n))
                AddSpace(out);
            else if (d + 1 == src.size())
                AddSpace(out);
            else if (per)
                AddHz(out, "每", tag2('r'));
            else
                AddSpace(out);
            ++d;
            continue;
        }
        if (isSymbolBlock(b)) {
            int p = s.start[d];
            if (c == '.' && CheckHZProp(s.at(p - 1), kHzSimpleDigit) &&
                CheckHZProp(s.at(p + 1), kHzSimpleDigit)) {
                AddSpace(out);
                ++d;
                continue;
            }
            d += 1 + static_cast<size_t>(ConvertSymbol(e, src, d, out));
            w.lastSymbolAdded = static_cast<int>(out.size() - before);
            continue;
        }
        out.push_back(b);
        ++d;
        w.lastSymbolAdded = 0;
    }
}

void GetSpellCode2(TTSENGINE* e, Blocks& a) {
    const DICTIONARY* dict = &e->generic->dict;
    for (CIKUAI& b : a) {
        if (b.nType == 5) {
            for (int i = 0; i < b.nLen; ++i)
                if (b.py[i] == -1) b.py[i] = static_cast<int16_t>(GetPinyin(dict, b.wc[i], -1));
            continue;
        }
        if (b.nType != 3 || b.py[0] != -1 || !e->cnFile || !dict->file) continue;
        WORDITEM head;
        uint32_t at = GetMatchItemOffset(dict, b.wc, b.nLen, &head);
        SUBITEM sub;
        if (at && (MatchPOSFromItemOffset(dict, at, b.nCiXin, head, &sub) ||
                   MatchPOSFromItemOffset(dict, at, -1, head, &sub))) {
            for (int i = 0; i < b.nLen; ++i)
                if (sub.py[i] != 0xFFFF) b.py[i] = static_cast<int16_t>(sub.py[i] | 0x8000);
            continue;
        }
        for (int i = 0; i < b.nLen; ++i) {
            uint16_t p = GetPinyin(dict, b.wc[i], b.nCiXin == kNoTag ? -1 : b.nCiXin);
            if (p == 0xFFFF) p = GetPinyin(dict, b.wc[i], -1);
            b.py[i] = static_cast<int16_t>(p);
        }
    }
}

bool CheckAllEnglish(const Blocks& a) {
    bool letters = false;
    for (const CIKUAI& b : a) {
        if (b.nType == 0)
            letters = true;
        else if (!(b.nType == 1 || (b.nType == 2 && b.wc[0] < 128)))
            return false;
    }
    return letters;
}

}  // namespace

int SpecialCharProc(TTSENGINE* e, CIKUAIARRAY& blocks, const TAGINFO* tags, const TTSCFG& def,
                    const TTSCFG& run, bool english) {
    try {
        SubstEnglishString(e, blocks);
        CIKUAIARRAY work;
        SayasTagProc(blocks, work, tags);
        blocks.clear();
        bool allEnglish = CheckAllEnglish(work);
        if (allEnglish && run.engMode == 1) {
            blocks = work;
        } else {
            Sent s;
            if (BuildProcText(work, true, &s))
                CheckPattern(work, blocks, s);
            else
                blocks = work;
        }
        work.clear();
        SpecialCharTagProc(blocks, tags, def, run);
        EnglishProc(e, blocks, english, allEnglish, run.engMode);
        Sent s;
        if (BuildProcText(blocks, false, &s))
            InternalRuleProc(e, blocks, work, s, 0);
        else
            work = blocks;
        GetSpellCode2(e, work);
        blocks.swap(work);
        return 0;
    } catch (const std::bad_alloc&) {
        // the sentence keeps the blocks it had; the engine reports its allocation error
        return 11;
    }
}
