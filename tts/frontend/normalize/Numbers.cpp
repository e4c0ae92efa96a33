// Number readers (cardinal and digit by digit, with telephone grouping) and measure units.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tts/frontend/normalize/NormalizeText.h"

namespace tts {

using namespace norm;

namespace norm {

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

}  // namespace norm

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
                    // after a spoken 零 (the 02 of 22:02) a 2 is a digit, never 两
                    bool liang = first && d == 2 && !(reading == 12 && z == 1) &&
                                 !(p == 1 || (p == 0 && f > 0) || p == 5 || p == 9);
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

namespace norm {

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

}  // namespace norm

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

namespace norm {

// ---- units -------------------------------------------------------------------------------

const Unit kMeasureUnit[kLatinUnits] = {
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
static_assert(std::size(kMeasureUnit) == kLatinUnits);
const char* const kMoreChineseUnits[kMoreChineseUnitCount] = {
    "磅",       "千克",     "长吨",     "短吨",     "斤",       "两",     "克",       "盎司",
    "英里",     "千米",     "纳米",     "码",       "英尺",     "尺",     "寸",       "丈",
    "英寸",     "平方英里", "平方公里", "公顷",     "英亩",     "平方码", "平方英尺", "平方英寸",
    "平方厘米", "立方米",   "立方码",   "立方英尺", "立方英寸", "品脱",   "月",       "日",
    "周",       "天",       "元",       "美元",     "角",       "分",     "毛",       "度",
    "美分",     "帕斯卡",   "千帕",     "千帕斯卡", "赫",       "千赫",   "千赫兹",   "焦",
    "瓦特",     "千瓦",     "亿",       "兆",       "厘",       "毫",     "微",       "股",
    "平米",     "伏",       "瓦",       "牛顿"};
static_assert(std::size(kMoreChineseUnits) == kMoreChineseUnitCount);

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

}  // namespace norm

}  // namespace tts
