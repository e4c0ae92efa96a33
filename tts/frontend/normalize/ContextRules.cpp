// The context rules: each remaining digit, letter or symbol block is rewritten by the words
// before and after it.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tts/frontend/normalize/NormalizeText.h"

namespace tts {

using namespace norm;

namespace norm {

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
    // A lone 2 counts as 两 (两个, 两公里) but names as 二: an ordinal (第2个出口), a number, a
    // route or a ring road (2号, 2路, 2环), a month, a day, a floor, a phase, a session or a share
    // (2% reads 百分之二).
    const bool naming =
        (S > 0 && s.at(S - 1) == GbkChar("第")) || CharIn(s.at(P), "号路环月日楼期届%％‰");
    auto Num = [&](const Text& x, int r = 2) {
        const size_t before = out.size();
        ConvertNumStr(x, r, out);
        if (r == 2 && naming && x.size() == 1 && x[0] == '2' && out.size() == before + 1 &&
            out.back().nLen == 1 && out.back().wc[0] == GbkChar("两")) {
            out.back().wc[0] = GbkChar("二");
        }
    };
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
    // A range's first end may carry its unit (5公斤-10公斤, 3万-5万); a unit word counts only
    // as the end of a quantity, so the 度 of 温度 before a minus sign opens no range.
    bool unitBefore = false;
    {
        int end = runStart;
        if (s.at(end - 1) == ' ') --end;
        auto quantityEndsWith = [&](const char* unit) {
            if (!WordEndsAt(s.t.data(), end, unit)) return false;
            int begin = end - static_cast<int>(Gbk(unit).size());
            if (begin > 0 && s.at(begin - 1) == ' ') --begin;
            return begin == 0 || isD(s.at(begin - 1));
        };
        for (const auto& u : kMeasureUnit)
            if (Gbk(u.chinese)[0] >= 128 && quantityEndsWith(u.chinese)) unitBefore = true;
        for (const char* u : kMoreChineseUnits)
            if (quantityEndsWith(u)) unitBefore = true;
        if (quantityEndsWith("万")) unitBefore = true;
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

}  // namespace norm

}  // namespace tts
