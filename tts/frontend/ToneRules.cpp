// Prosodic word rules and tone changes on the analysis records.
#include <algorithm>
#include <vector>

#include "tts/Engine.h"
#include "tts/frontend/Rules.h"
#include "tts/text/Words.h"

namespace tts {

namespace {

constexpr uint16_t kW = 0x1000;
constexpr uint16_t kJoinPrev = 0x0001, kJoinNext = 0x0002, kJoin3 = 0x0004;

bool isHz(uint16_t c) {
    return c >= 0x4000 && (c & 0xFF) > 0x80 && !((c & 0xFF) >= 0xA1 && (c & 0xFF) <= 0xA9);
}
bool is(const TTSSTRUCT& r, const char* ch) {
    return r.CH == GbkChar(ch);
}
bool in(const TTSSTRUCT& r, const char* chars) {
    return CharIn(r.CH, chars);
}
bool hasW(const TTSSTRUCT& r) {
    return r.wFlag & kW;
}
void setW(TTSSTRUCT& r) {
    r.wFlag |= kW;
}
void clearW(TTSSTRUCT& r) {
    r.wFlag &= static_cast<uint16_t>(~kW);
}
bool numeral(const TTSSTRUCT& r) {
    return CheckHZProp(r.CH, kHzNumeral);
}
bool measure(const TTSSTRUCT& r) {
    return CheckHZProp(r.CH, kHzMeasure);
}
bool normalCode(uint16_t c) {
    return c < 4200;
}
void neutral(TTSSTRUCT& r) {
    if (normalCode(r.iCode)) r.iCode = static_cast<uint16_t>(r.iCode / 5 * 5 + 4);
}
void tone(TTSSTRUCT& r, int t) {
    if (normalCode(r.iCode)) r.iCode = static_cast<uint16_t>(r.iCode / 5 * 5 + (t - 1));
}
int toneOf(const TTSSTRUCT& r) {
    return normalCode(r.iCode) ? r.iCode % 5 + 1 : 0;
}

constexpr uint16_t tagNs = 'n' | ('s' << 8), tagNr = 'n' | ('r' << 8), tagT = 't', tagL = 'l';

// ---- prosodic words ----------------------------------------------------------------------

struct Run {
    TTSSTRUCT* r;
    int n;
    int total;  // records from r[0] to the end of the array
    TTSSTRUCT& operator[](int i) { return r[i]; }
    bool has(int i) const { return i >= 0 && i < total; }
};

// A lone 一 between the same two characters that are no numerals (看一看, 试一试).
bool reduplicationInfix(Run& R, int i) {
    return is(R[i], "一") && i > 0 && i + 1 < R.n && R[i - 1].CH == R[i + 1].CH &&
           isHz(R[i - 1].CH) && !numeral(R[i - 1]);
}

void CheckNum(Run& R) {
    const int n = R.n;
    for (int i = 0; i < n;) {
        if (!numeral(R[i]) || is(R[i], "点") || (R[i].wFlag & 0x0080)) {
            ++i;
            continue;
        }
        if (reduplicationInfix(R, i)) {
            // 想一想 is a verb said twice, not a number: the dictionary may hold it as one word,
            // so its three syllables are made the word starts the reduplication rule joins
            setW(R[i - 1]);
            setW(R[i]);
            setW(R[i + 1]);
            i += 2;
            continue;
        }
        int j = i + 1;
        while (j < n && (numeral(R[j]) || R[j].nCiXin == tagNs || R[j].nCiXin == tagNr)) ++j;
        for (int k = i + 1; k < j - 1; ++k)
            if (in(R[k], "十拾") && !is(R[k - 1], "点")) neutral(R[k]);
        bool ended = false;
        if (j - i >= 4) {
            setW(R[i]);
            for (int k = i + 1; k < j; ++k) clearW(R[k]);
            bool afterPoint = false;
            int pair = 0;
            for (int k = i; k < j && !ended; ++k) {
                TTSSTRUCT& rk = R[k];
                if (afterPoint) {
                    // the digits after the point form words of two
                    if (pair++ % 2 == 0) {
                        if (R.has(k + 1) && k + 1 < R.total - 1) clearW(R[k + 1]);
                    } else if (k < j - 1) {
                        setW(R[k + 1]);
                    }
                    continue;
                }
                if (in(rk, "万亿")) {
                    if (R.has(k + 1) && !in(R[k + 1], "万亿")) setW(R[k + 1]);
                } else if (in(rk, "百千")) {
                    if (R.has(k + 1) && !in(R[k + 1], "万亿")) setW(R[k + 1]);
                } else if (is(rk, "十") && k != i && k != j - 2) {
                    if (R.has(k + 1)) setW(R[k + 1]);
                } else if (is(rk, "零") && k < j - 2 && !is(R[k + 1], "点")) {
                    setW(rk);
                    setW(R[k + 1]);
                } else if (is(rk, "点")) {
                    if (j == i + 3 && k == i + 1) {
                        setW(R[i]);
                        clearW(R[i + 1]);
                        if (R.has(j) && measure(R[j])) {
                            setW(R[i + 2]);
                            clearW(R[j]);
                            if (R.has(j + 1)) setW(R[j + 1]);
                        } else {
                            clearW(R[i + 2]);
                            if (R.has(j)) setW(R[j]);
                        }
                        ended = true;
                        break;
                    }
                    if (k < j - 2 || k == j - 1) {
                        if (R.has(k + 1)) setW(R[k + 1]);
                    }
                    if (k == j - 2) {
                        setW(rk);
                        if (k > i) clearW(R[k - 1]);
                    }
                    if (k + 3 < j) setW(R[k + 1]);
                    afterPoint = true;
                    pair = 0;
                }
            }
        }
        if (!ended && R.has(j) && j < R.total - 1) {
            TTSSTRUCT& rj = R[j];
            if (!measure(rj)) {
                setW(rj);
            } else {
                bool sameBlock =
                    R.has(j + 1) && !hasW(R[j + 1]) && j != n - 1 && rj.nIndex == R[j + 1].nIndex;
                if (sameBlock) {
                    setW(rj);
                } else {
                    clearW(rj);
                    if (R.has(j + 1) && j + 1 < R.total - 1) setW(R[j + 1]);
                }
                if (j - 3 >= 0 && j - 3 >= i && hasW(R[j - 3]) && !hasW(R[j - 2])) setW(R[j - 1]);
            }
        }
        i = std::max(j, i + 1);
    }
}

// Ordinals before 大 (第三大), star grades, "years ago" and fractions.
void CheckNumPatterns(Run& R) {
    const int n = R.n;
    auto ordinal = [&](int k) {
        return k >= 0 && k < R.total && CheckHZProp(R[k].CH, kHzOrdinalDigit);
    };
    auto after = [&](int k) { return k == 0 || !numeral(R[k - 1]) || is(R[k - 1], "点"); };
    auto wAt = [&](int k) { return R.has(k) && k < R.total - 1; };
    for (int k = 0; k + 3 <= n; ++k) {
        if (!ordinal(k) || !is(R[k + 1], "大") || !after(k)) continue;
        if (R.has(k + 3) && CheckHZProp(R[k + 2].CH, kHzClassifier) && hasW(R[k + 3])) {
            setW(R[k]);
            clearW(R[k + 1]);
            clearW(R[k + 2]);
            if (wAt(k + 3)) setW(R[k + 3]);
        } else if (!(is(R[k + 2], "为") ||
                     (R[k].nIndex == R[k + 1].nIndex && R[k + 1].nIndex == R[k + 2].nIndex))) {
            setW(R[k]);
            clearW(R[k + 1]);
            setW(R[k + 2]);
        }
    }
    for (int k = 0; k + 3 <= n; ++k) {
        if (!ordinal(k) || (k > 0 && ordinal(k - 1))) continue;
        bool star = is(R[k + 1], "星") && is(R[k + 2], "级");
        bool ago = is(R[k + 1], "年") && is(R[k + 2], "前");
        if ((star || ago) && after(k)) {
            setW(R[k]);
            clearW(R[k + 1]);
            clearW(R[k + 2]);
            if (wAt(k + 3)) setW(R[k + 3]);
        } else if (ago) {
            setW(R[k + 1]);
            clearW(R[k + 2]);
            if (wAt(k + 3)) setW(R[k + 3]);
        } else if (is(R[k + 1], "分") && is(R[k + 2], "之") && ordinal(k + 3) && !ordinal(k + 4)) {
            setW(R[k]);
            clearW(R[k + 1]);
            setW(R[k + 2]);
            clearW(R[k + 3]);
            if (wAt(k + 4)) setW(R[k + 4]);
            if (k >= 2 && is(R[k - 1], "又") && ordinal(k - 2)) clearW(R[k - 1]);
        }
    }
}

void SplitFourWordYear(Run& R) {
    for (int k = 0; k + 5 <= R.n; ++k) {
        bool digits = true;
        for (int m = 0; m < 4; ++m)
            digits = digits && CheckHZProp(R[k + m].CH, kHzDigit | kHzSimpleDigit);
        if (!digits || !is(R[k + 4], "年")) continue;
        setW(R[k]);
        clearW(R[k + 1]);
        setW(R[k + 2]);
        clearW(R[k + 3]);
        if (R.has(k + 5) && k + 5 < R.total - 1 && (hasW(R[k + 5]) || is(R[k + 5], "生"))) {
            clearW(R[k + 4]);
            setW(R[k + 5]);
        } else {
            setW(R[k + 4]);
        }
        for (int m = 0; m < 5; ++m) R[k + m].nCiXin = tagT;
        k += 4;
    }
}

void CheckABAB(Run& R) {
    for (int i = 0; i + 4 < R.n;) {
        bool ok = hasW(R[i]) && hasW(R[i + 1]) && hasW(R[i + 2]) && hasW(R[i + 3]) &&
                  hasW(R[i + 4]) && is(R[i], "一") && is(R[i + 2], "一") &&
                  R[i + 1].CH == R[i + 3].CH;
        if (!ok) {
            ++i;
            continue;
        }
        clearW(R[i + 1]);
        clearW(R[i + 3]);
        i += 4;
    }
}

void CheckABA(Run& R) {
    for (int i = 0; i + 2 < R.n;) {
        bool ok = hasW(R[i]) && hasW(R[i + 1]) && hasW(R[i + 2]) && in(R[i + 1], "不一") &&
                  R[i].CH == R[i + 2].CH;
        if (!ok) {
            ++i;
            continue;
        }
        clearW(R[i + 1]);
        if (R.has(i + 3) && hasW(R[i + 3])) clearW(R[i + 2]);
        i += 3;
    }
}

void CheckAABB(Run& R) {
    for (int i = 0; i + 3 < R.n;) {
        if (R[i].CH == R[i + 1].CH && R[i + 2].CH == R[i + 3].CH && R[i].CH != R[i + 2].CH) {
            setW(R[i]);
            clearW(R[i + 1]);
            setW(R[i + 2]);
            clearW(R[i + 3]);
            if (R.has(i + 4) && i + 4 < R.total - 1) setW(R[i + 4]);
            i += 4;
        } else {
            ++i;
        }
    }
}

void CheckAA(Run& R) {
    for (int i = 0; i + 1 < R.n;) {
        if (R[i].CH != R[i + 1].CH) {
            ++i;
            continue;
        }
        if (i > 0 && is(R[i - 1], "一") && (measure(R[i]) || is(R[i], "步"))) {
            setW(R[i - 1]);
            clearW(R[i]);
            clearW(R[i + 1]);
            if (R.has(i + 2) && i + 2 < R.total - 1) setW(R[i + 2]);
            i += 2;
        } else if (i + 2 < R.n && hasW(R[i]) && hasW(R[i + 1]) && hasW(R[i + 2])) {
            clearW(R[i + 1]);
            i += 2;
        } else {
            ++i;
        }
    }
}

void CheckABAC(Run& R) {
    for (int i = 0; i + 3 < R.n;) {
        bool head = in(R[i], "又边越太如") || (is(R[i], "一") && hasW(R[i]));
        if (R[i].CH == R[i + 2].CH && head && isHz(R[i + 3].CH)) {
            setW(R[i]);
            clearW(R[i + 1]);
            setW(R[i + 2]);
            if (R.has(i + 4) && (hasW(R[i + 4]) || is(R[i + 4], "的"))) clearW(R[i + 3]);
            i += 4;
        } else {
            ++i;
        }
    }
}

void CheckAB_AC(Run& R) {
    for (int i = 0; i + 3 < R.n;) {
        bool pair = (in(R[i], "前上左") && in(R[i + 2], "后下右")) ||
                    (in(R[i + 1], "前上左") && in(R[i + 3], "后下右"));
        if (pair && hasW(R[i])) {
            setW(R[i]);
            clearW(R[i + 1]);
            setW(R[i + 2]);
            for (int m = 0; m < 4; ++m) R[i + m].nCiXin = tagL;
            i += 5;
        } else {
            ++i;
        }
    }
}

void FixYu(Run& R) {
    for (int i = 1; i < R.n; ++i) {
        if (!in(R[i], "于在") || !(R[i].wFlag & (kJoinNext | kJoin3))) continue;
        uint16_t prev = R[i - 1].nCiXin & 0xFF;
        if (prev != 'a' && prev != 'v') continue;
        R[i].wFlag &= static_cast<uint16_t>(~(kJoinNext | kJoin3));
        R[i].wFlag |= kJoinPrev;
    }
}

void CheckTimePos(Run& R) {
    for (int i = 1; i < R.n; ++i) {
        if (!in(R[i], "月日") || !numeral(R[i - 1])) continue;
        clearW(R[i]);
        R[i].nCiXin = tagT;
        for (int k = i - 1; k >= 0 && numeral(R[k]); --k) R[k].nCiXin = tagT;
    }
}

void CheckSingleWord(Run& R, int i) {
    if (i <= 0 || !measure(R[i]) || !CheckHZProp(R[i - 1].CH, kHzSimpleDigit)) return;
    clearW(R[i]);
    bool more = (in(R[i], "十拾") && R.has(i + 1) && CheckHZProp(R[i + 1].CH, kHzDigit)) ||
                (CheckHZProp(R[i].CH, kHzNumberUnit) && R.has(i + 1) && measure(R[i + 1]));
    if (more && R.has(i + 2) && hasW(R[i + 2]) &&
        !(measure(R[i + 2]) && R.has(i + 3) && hasW(R[i + 3])))
        clearW(R[i + 1]);
}

void MergeSingleWord(Run& R) {
    const int n = R.n;
    for (int i = 0; i < n; ++i) {
        if (!(R[i].wFlag & kJoinNext) || !R.has(i + 1) || hasW(R[i + 1])) continue;
        bool forward =
            (CheckHZProp(R[i].CH, kHzPreposition) || in(R[i], "据就是用已竟也又但还颇这那都")) &&
            !in(R[i + 1], "了着");
        setW(forward ? R[i + 1] : R[i]);
    }
    for (int i = 0; i < n - 1; ++i) {
        if ((hasW(R[i]) && (R[i + 1].wFlag & kJoinPrev)) ||
            ((R[i].wFlag & kJoinNext) && hasW(R[i + 1]) && i + 2 < n && hasW(R[i + 2]))) {
            setW(R[i]);
            clearW(R[i + 1]);
        }
    }
    for (int i = 0; i < n - 1; ++i) {
        bool bothNext = (R[i].wFlag & kJoinNext) && (R[i + 1].wFlag & kJoinNext);
        bool bothPrev = (R[i].wFlag & kJoinPrev) && (R[i + 1].wFlag & kJoinPrev);
        if (bothNext || bothPrev) {
            setW(R[i]);
            clearW(R[i + 1]);
        }
    }
    if (n >= 2) {
        if (n >= 3 && hasW(R[1]) && hasW(R[2])) {
            setW(R[0]);
            clearW(R[1]);
        }
        if (hasW(R[n - 2]) && !(R[n - 2].wFlag & kJoinPrev)) clearW(R[n - 1]);
        if (is(R[n - 2], "得") && is(R[n - 1], "很")) {
            setW(R[n - 2]);
            clearW(R[n - 1]);
        }
        if ((R[n - 2].wFlag & kJoinPrev) && !hasW(R[n - 1])) setW(R[n - 2]);
    }
}

void ProsodyPostProc(Run& R) {
    CheckNum(R);
    CheckNumPatterns(R);
    SplitFourWordYear(R);
    CheckABAB(R);
    CheckABA(R);
    CheckAABB(R);
    CheckAA(R);
    CheckABAC(R);
    CheckAB_AC(R);
    FixYu(R);
    CheckTimePos(R);
    for (int i = 0; i + 1 < R.n; ++i)
        if (hasW(R[i]) && hasW(R[i + 1])) CheckSingleWord(R, i);
    MergeSingleWord(R);
    for (int i = 0; i < R.n; ++i) {
        bool single = hasW(R[i]) && (i + 1 >= R.total || hasW(R[i + 1]));
        if (!single) R[i].wFlag &= static_cast<uint16_t>(~(kJoinPrev | kJoinNext | kJoin3));
    }
}

void ProcessForBackFlag(Run& R) {
    for (int i = 0; i < R.n; ++i) {
        if (in(R[i], "从到请在")) continue;
        if (i < R.n - 1 && (R[i].wFlag & kJoinNext) && hasW(R[i + 1])) {
            clearW(R[i + 1]);
            R[i].wFlag &= static_cast<uint16_t>(~kJoinNext);
        } else if (i > 0 && hasW(R[i]) && (R[i].wFlag & kJoinPrev)) {
            clearW(R[i]);
            R[i].wFlag &= static_cast<uint16_t>(~kJoinPrev);
        }
    }
}

void FixCustom(TTSSTRUCT* r, int count) {
    for (int k = 0; k + 3 <= count; ++k) {
        if (!CheckHZProp(r[k + 1].CH, kHzSimpleDigit)) continue;
        if (is(r[k], "上") && r[k].nIndex != r[k + 1].nIndex) {
            setW(r[k + 1]);
        } else if (is(r[k], "第") && is(r[k + 2], "次")) {
            setW(r[k]);
            clearW(r[k + 1]);
            clearW(r[k + 2]);
            if (k + 3 < count) setW(r[k + 3]);
        }
        if (is(r[k], "点") && is(r[k + 2], "分")) {
            clearW(r[k]);
            setW(r[k + 1]);
            clearW(r[k + 2]);
            if (k + 3 < count) setW(r[k + 3]);
        }
    }
}

template <typename F>
void forEachRun(TTSSTRUCTARRAY& recs, F f) {
    int total = static_cast<int>(recs.size());
    for (int i = 0; i < total - 1;) {
        auto inRun = [&](int k) { return isHz(recs[k].CH) && !(recs[k].wFlag & 0x0040); };
        if (!inRun(i)) {
            ++i;
            continue;
        }
        int j = i;
        while (j < total - 1 && inRun(j)) ++j;
        Run R{&recs[static_cast<size_t>(i)], j - i, total - i};
        f(R);
        i = j;
    }
}

}  // namespace

void ProsodyPostProcAll(TTSSTRUCTARRAY& recs) {
    if (recs.size() < 2) return;
    forEachRun(recs, [](Run& R) { ProsodyPostProc(R); });
    forEachRun(recs, [](Run& R) { ProcessForBackFlag(R); });
    FixCustom(recs.data(), static_cast<int>(recs.size()) - 1);
    // the sentence start stays a word start
    recs[0].wFlag |= kW;
}

// ---- tone changes ------------------------------------------------------------------------

namespace {

bool eligible(const TTSSTRUCT& r) {
    return isHz(r.CH) && !(r.wFlag & 0x0010) && normalCode(r.iCode);
}
bool lastInWord(const TTSSTRUCT& r) {
    return r.nPosInPW + 1 >= r.nPWLen;
}

void NeutralPass(TTSSTRUCT* r, int count) {
    for (int i = 0; i < count; ++i) {
        TTSSTRUCT& R = r[i];
        if (!eligible(R)) continue;
        const TTSSTRUCT* P = i > 0 ? &r[i - 1] : nullptr;
        bool inside = R.nPosInPW > 0 && !lastInWord(R);
        if (P && R.CH == P->CH && R.iCode == P->iCode &&
            in(R,
               "奶嫂姐爸妈哥弟爷娃看瞧蹦饽猩公伯读听说宝婆妹叔婶姑舅姥星腥蝈乖哭骂太逛听提大溜拉碌"
               "溜噜嘻盈") &&
            P->nPosInPW == 0 && R.nPosInPW == 1 && R.nPWLen == 2 && P->nIndex != R.nIndex) {
            neutral(R);
        } else if (lastInWord(R) && R.nPosInPW > 0 && !(R.wFlag & 0x0008) &&
                   in(R, "子们的了吧嘛呢啊哪吗")) {
            neutral(R);
        } else if (inside && is(R, "不")) {
            neutral(R);
        } else if (inside && is(R, "得") && !(R.wFlag & 0x0008)) {
            if (R.iCode == 312) R.iCode = 306;
            neutral(R);
        } else if (is(R, "个") && (R.wFlag & kJoinPrev)) {
            neutral(R);
        }
    }
}

bool hzSame(const TTSSTRUCT* a, const TTSSTRUCT* b) {
    return a && b && a->CH >= 0x4000 && a->CH == b->CH;
}

void SandhiPass(TTSSTRUCT* r, int count) {
    static const int yi1 = 1850;
    for (int i = 0; i < count; ++i) {
        TTSSTRUCT& R = r[i];
        if (!eligible(R)) continue;
        TTSSTRUCT* P = i > 0 ? &r[i - 1] : nullptr;
        TTSSTRUCT* N = i + 1 < count ? &r[i + 1] : nullptr;
        TTSSTRUCT* N2 = i + 2 < count ? &r[i + 2] : nullptr;
        TTSSTRUCT* N3 = i + 3 < count ? &r[i + 3] : nullptr;
        auto isP = [&](const char* c) { return P && in(*P, c); };
        auto isN = [&](const char* c) { return N && in(*N, c); };
        const char* nums = "一二三四五六七八九十零两";
        if (is(R, "一") && R.iCode == yi1) {
            bool stays = isP("第其比");
            if (!stays && isP(nums)) {
                bool ciEnd = N && is(*N, "次") && lastInWord(*N) && N->nPWIndex + 1 >= N->nPWCount;
                stays = !ciEnd;
            }
            stays = stays || isN(nums) || isN("比流月日楼线来是") || R.nRunFlag;
            stays = stays || (isP("假") && isN("赔") && N2 && in(*N2, nums));
            stays = stays || (isN("级类等") && !isP("这那哪"));
            stays = stays || (i >= 2 && isP("点") && !isN("点滴"));
            if (!stays && isN("点")) {
                bool numeralAround = (P && numeral(*P)) || (N2 && numeral(*N2));
                bool yidianyidi = N2 && is(*N2, "一") && N3 && in(*N3, "点滴");
                stays = numeralAround && !yidianyidi;
            }
            if (stays) continue;
            if (P && N && isHz(P->CH) && isHz(N->CH) && P->iCode == N->iCode && P->CH == N->CH) {
                neutral(R);
            } else if ((!lastInWord(R) || (N && R.nIndex == N->nIndex)) && N && isHz(N->CH) &&
                       normalCode(N->iCode) && toneOf(*N) != 5) {
                if (toneOf(*N) == 4)
                    tone(R, 2);
                else if (!isP("之"))
                    tone(R, 4);
            }
            continue;
        }
        if (is(R, "不")) {
            if (hzSame(P, N) && P->iCode == N->iCode)
                neutral(R);
            else if (N && isHz(N->CH) && toneOf(*N) == 4 && toneOf(R) != 5)
                tone(R, 2);
            continue;
        }
        if (is(R, "儿") && P && P->iCode != 0xFFFF && P->iCode < 2100 && !in(*P, "女男")) {
            bool join = (R.nPWLen >= 3 && (!N || R.nIndex != N->nIndex)) || toneOf(R) == 5 ||
                        (R.nPWLen == 1 && R.nPWIndex + 1 >= R.nPWCount) || (R.wFlag & kJoinPrev) ||
                        (N && is(*N, "的") && R.nPWLen == 2);
            if (join) {
                P->iCode = static_cast<uint16_t>(P->iCode + 2100);
                if (is(*P, "子"))
                    P->iCode = static_cast<uint16_t>((P->iCode - 2100) / 5 * 5 + 2 + 2100);
                R.iCode = 0xFFFF;
            }
        }
    }
}

bool t3(const TTSSTRUCT& r) {
    return r.iCode < 4200 && r.iCode % 5 == 2;
}
void lower(TTSSTRUCT& r) {
    if (t3(r)) r.iCode = static_cast<uint16_t>(r.iCode - 1);
}
bool sameWord(const TTSSTRUCT& a, const TTSSTRUCT& b) {
    return a.nPPIndex == b.nPPIndex && a.nPWIndex == b.nPWIndex;
}

}  // namespace

void Check33(TTSSTRUCT* r, int count) {
    int i = 0;
    while (i < count - 1) {
        TTSSTRUCT& A = r[i];
        TTSSTRUCT& B = r[i + 1];
        if (!(t3(A) && t3(B) && A.nPPIndex == B.nPPIndex)) {
            ++i;
            continue;
        }
        bool hasC = i + 2 <= count - 1 && t3(r[i + 2]) && r[i + 2].nPWIndex >= A.nPWIndex &&
                    r[i + 2].nPPIndex == A.nPPIndex;
        if (!hasC) {
            lower(A);
            i += 2;
            continue;
        }
        TTSSTRUCT& C = r[i + 2];
        if (A.nIndex == C.nIndex) {
            lower(A);
            i += 1;
            continue;
        }
        bool aSingle = false;
        if (C.nPWLen == 1) {
            if (A.nPWLen == 1) {
                lower(A);
                lower(B);
                i += 3;
                continue;
            }
            if (C.nPWIndex == A.nPWIndex + 1) {
                lower(A);
                bool lowerB = !(C.wFlag & kJoinNext);
                if (lowerB) lower(B);
                i += lowerB ? 3 : 2;
                continue;
            }
        } else if (A.nPWLen == 1) {
            if (B.nPWLen == 2) {
                lower(B);
                i += 3;
                continue;
            }
            aSingle = true;
        }
        if (sameWord(A, C)) {
            if (B.nIndex != C.nIndex) lower(A);
            lower(B);
            i += 3;
            continue;
        }
        if (!lastInWord(A)) {
            lower(A);
            i += 2;
            continue;
        }
        if (B.nPWLen == 1 && (B.wFlag & kJoinPrev)) {
            lower(A);
            i += 3;
            continue;
        }
        if (aSingle && B.nPWLen == 1) lower(A);
        i += 1;
    }
}

void TransSpell(TTSSTRUCTARRAY& recs, bool neutralPass) {
    int count = static_cast<int>(recs.size()) - 1;
    if (count <= 0) return;
    if (neutralPass) NeutralPass(recs.data(), count);
    SandhiPass(recs.data(), count);
    Check33(recs.data(), count);
}

}  // namespace tts
