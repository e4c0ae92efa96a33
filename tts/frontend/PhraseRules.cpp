// Breath groups and the phrase boundary rules on the analysis records.
#include <algorithm>
#include <array>
#include <cstring>

#include "tts/Engine.h"
#include "tts/frontend/Rules.h"
#include "tts/text/TextUtil.h"
#include "tts/text/Words.h"

namespace tts {

namespace {

constexpr uint16_t kW = 0x1000, kPP = 0x2000, kWP = 0x3000;
constexpr uint16_t kJoinPrev = 0x0001, kJoinNext = 0x0002, kJoin3 = 0x0004;
constexpr uint16_t kSymbol = 0x0100, kQuiet = 0x0200, kStop = 0x8000;

using Recs = TTSSTRUCTARRAY;

bool symbol(const TTSSTRUCT& r) {
    return r.wFlag & kSymbol;
}
bool isEnd(const Recs& r, size_t i) {
    return i + 1 >= r.size();
}
bool is(const TTSSTRUCT& r, const char* c) {
    return r.CH == GbkChar(c);
}
bool in(const TTSSTRUCT& r, const char* c) {
    return CharIn(r.CH, c);
}
char basic(const TTSSTRUCT& r) {
    return static_cast<char>(r.nCiXin & 0xFF);
}
void set(TTSSTRUCT& r, uint16_t f) {
    r.wFlag |= f;
}
void clear(TTSSTRUCT& r, uint16_t f) {
    r.wFlag &= static_cast<uint16_t>(~f);
}

// Gives the phrase start to the first syllable after i; the records stepped over.
size_t SetGroupFlagAfter(Recs& r, size_t i) {
    size_t k = i + 1;
    while (!isEnd(r, k) && symbol(r[k])) ++k;
    if (isEnd(r, k)) return k - i;
    set(r[k], kPP);
    return k - i;
}

// ---- breath groups -----------------------------------------------------------------------

void SetStopFlag(Recs& r) {
    size_t n = r.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        TTSSTRUCT& R = r[i];
        TTSSTRUCT* N = i + 1 < n ? &r[i + 1] : nullptr;
        if (symbol(R) && GetMatchPunc(R.CH) != 2) {
            size_t k = i + 1;
            int syllables = 0;
            while (k < n && !symbol(r[k])) ++k, ++syllables;
            if (syllables >= 5) {
                if (N) set(*N, kStop);
                if (k + 1 < n) set(r[k + 1], kStop);
            } else if (GetMatchPunc(R.CH) == 1 && k < n) {
                set(R, kQuiet);
                R.nPause = 0;
                set(r[k], kQuiet);
                r[k].nPause = 0;
            }
            continue;
        }
        if (!N) continue;
        if ((R.wFlag & (kJoinPrev | kJoinNext | kJoin3)) || ((R.wFlag & kW) && (N->wFlag & kW))) {
            if (in(R, "是说讲") && !(R.wFlag & kJoinNext)) set(*N, kStop);
        } else if ((R.wFlag & kW) && !(N->wFlag & kW) && i + 2 < r.size() &&
                   (r[i + 2].wFlag & kW)) {
            static const char* const pairs[] = {"不是", "而是", "就是", "还是", "才是", "都是"};
            for (const char* p : pairs) {
                const WText& w = Gbk(p);
                if (R.CH == w[0] && N->CH == w[1]) set(R, kStop);
            }
        }
    }
}

bool inPairs(const TTSSTRUCT& p, const TTSSTRUCT& r, const char* list) {
    for (size_t k = 0; list[k] && list[k + 1]; k += 2)
        if (basic(p) == list[k] && basic(r) == list[k + 1]) return true;
    return false;
}

void CalcScore(Recs& r) {
    const TTSSTRUCT* P = nullptr;
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        TTSSTRUCT& R = r[i];
        if (symbol(R)) continue;
        if (!P) {
            P = &R;
            continue;
        }
        int s;
        if (R.wFlag & kStop)
            s = 20;
        else if (!(R.wFlag & kW))
            s = 0;
        else if (R.iCode < 4200 && R.iCode % 5 == 4)
            s = 1;
        else if ((R.wFlag & kJoinPrev) || (P->wFlag & (kJoinNext | kJoin3)))
            s = 2;
        else if (R.nIndex == P->nIndex || inPairs(*P, R, "ddmm"))
            s = 3;
        else if (inPairs(*P, R, "dvdaannfmqrnbnaj"))
            s = 4;
        else if (in(*P, "的地得") && (P->wFlag & kJoinPrev))
            s = 5;
        else if (inPairs(*P, R, "nnvvaasn"))
            s = 6;
        else if (inPairs(*P, R, "vn"))
            s = 7;
        else if (inPairs(*P, R, "nv"))
            s = 9;
        else if (basic(R) == 'c')
            s = 10;
        else
            s = 15;
        R.nScore = static_cast<int16_t>(s);
        P = &R;
    }
}

struct Slot {
    int index = -1;
    int score = 0;
};

size_t FindLargestScorePos(const std::array<Slot, 7>& slots) {
    static const int order[7] = {3, 4, 2, 5, 1, 6, 0};
    int best = -1, bestScore = 0;
    for (int o : order)
        if (slots[o].index >= 0 && slots[o].score > bestScore) {
            best = o;
            bestScore = slots[o].score;
        }
    if (best < 0) best = 0;
    return static_cast<size_t>(slots[static_cast<size_t>(best)].index);
}

size_t FindSeps(const Recs& r, size_t a, std::array<Slot, 7>& slots) {
    slots.fill(Slot{});
    int count = 0;
    for (size_t i = a;; ++i) {
        if (isEnd(r, i) || IsSpaceChar(r[i].CH) || r[i].CH == ':' || is(r[i], "、")) return i;
        if (count >= 4 && count <= 10)
            slots[static_cast<size_t>(count - 4)] = {static_cast<int>(i), r[i].nScore};
        if (!symbol(r[i])) ++count;
        if (count >= 11) {
            if (slots[0].index < 0) return i;
            return FindLargestScorePos(slots);
        }
    }
}

void FindBreathGroupBoundary(Recs& r) {
    std::array<Slot, 7> slots;
    size_t a = 0;
    while (!isEnd(r, a)) {
        size_t c = FindSeps(r, a, slots);
        if (isEnd(r, c)) break;
        for (size_t k = c; k < c + 4; ++k) {
            if (isEnd(r, k) || (symbol(r[k]) && !(r[k].wFlag & kQuiet)) || (r[k].wFlag & kPP)) {
                c = k;
                break;
            }
        }
        if (isEnd(r, c)) break;
        if (symbol(r[c]) || IsSpaceChar(r[c].CH)) {
            c += SetGroupFlagAfter(r, c);
        } else if (c > 0 && r[c].nRunFlag && r[c - 1].nRunFlag) {
            clear(r[c], kPP);
        } else {
            set(r[c], kPP);
        }
        a = c == a ? c + 1 : c;
    }
}

// ---- boundary rules ----------------------------------------------------------------------

bool numeralRec(const TTSSTRUCT& x) {
    return CheckHZProp(x.CH, kHzNumeral);
}

bool alone(const Recs& r, size_t i) {
    bool prev = i > 0 && r[i - 1].nIndex == r[i].nIndex;
    bool next = !isEnd(r, i + 1) && r[i + 1].nIndex == r[i].nIndex;
    return !prev && !next;
}

void CreateConnectForU(Recs& r) {
    for (size_t i = 1; i + 1 < r.size(); ++i) {
        TTSSTRUCT& R = r[i];
        TTSSTRUCT* N = !isEnd(r, i + 1) ? &r[i + 1] : nullptr;
        if (basic(R) == 'u') {
            if (in(R, "的地得着了过")) {
                clear(R, kWP);
                set(R, kJoinPrev);
                if (in(R, "的地了") && N) set(*N, kW);
            } else if (is(R, "所") && N && basic(*N) == 'v') {
                set(R, kW | kJoinNext);
                clear(R, kJoinPrev);
                if (i >= 2 && basic(r[i - 1]) == 'f') clear(r[i - 1], kW);
                TTSSTRUCT* N2 = !isEnd(r, i + 2) ? &r[i + 2] : nullptr;
                if (N2 && N->nIndex != N2->nIndex) {
                    set(*N2, kW);
                    clear(*N, kJoinNext);
                }
                if (N->wFlag & kPP) {
                    clear(*N, kPP);
                    set(R, kPP);
                }
            }
        } else if (basic(R) == 'f' && alone(r, i) &&
                   (is(r[i - 1], "》") || r[i - 1].CH == '"' || is(r[i - 1], "”"))) {
            clear(R, kPP);
            set(R, kJoinPrev);
        }
    }
}

void DelPPFlagBetweenMarks(Recs& r, uint16_t open, uint16_t close) {
    bool lost = false;
    size_t n = r.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        if (r[i].CH != open) continue;
        size_t j = i + 1;
        while (j < n && j <= i + 7 && r[j].CH != close && r[j].CH != open) ++j;
        if (j >= n || j > i + 7 || r[j].CH != close) continue;
        for (size_t k = i + 2; k <= j; ++k)
            if (r[k].wFlag & kPP) {
                clear(r[k], kPP);
                lost = true;
            }
        if (lost) {
            bool any = false;
            for (size_t k = j; k < std::min(n, j + 6); ++k) any = any || (r[k].wFlag & kPP);
            if (!any && j + 1 < n) {
                size_t at = j + 1;
                if (in(r[at], "的地得着了过") && at + 1 < n) ++at;
                set(r[at], kWP);
            }
        }
        i = j;
    }
}

void DelPPFlagBetweenSomeMarks(Recs& r) {
    DelPPFlagBetweenMarks(r, GbkChar("“"), GbkChar("”"));
    DelPPFlagBetweenMarks(r, GbkChar("《"), GbkChar("》"));
    DelPPFlagBetweenMarks(r, GbkChar("‘"), GbkChar("’"));
    DelPPFlagBetweenMarks(r, '(', ')');
    DelPPFlagBetweenMarks(r, '\'', '\'');
}

void ChangePPForHe(Recs& r) {
    for (size_t i = 1; i + 2 < r.size(); ++i)
        if (basic(r[i]) == 'c' && in(r[i], "和与") && (r[i + 1].wFlag & kPP)) {
            set(r[i], kWP);
            clear(r[i + 1], kPP);
        }
}

bool wellBefore(const Recs& r, size_t i) {
    return i + 4 < r.size();
}
bool basicIs(const TTSSTRUCT& x, char c) {
    return basic(x) == c && (x.nCiXin >> 8) == 0;
}
bool tg(const TTSSTRUCT& x) {
    return x.nCiXin == static_cast<uint16_t>('t' | ('g' << 8));
}
void losePP(Recs& r, size_t from, size_t n) {
    for (size_t k = from; k < from + n && !isEnd(r, k); ++k) clear(r[k], kPP);
}

// A phrase start after a date or time that ends at d; the start's index, or 0 for none.
size_t StartAfter(Recs& r, size_t d, bool monthDay) {
    if (!wellBefore(r, d)) return 0;
    size_t a = d + 1;
    TTSSTRUCT& A = r[a];
    bool special =
        tg(A) || (in(A, "电讯起早晚") && !isEnd(r, a + 1) && A.nIndex != r[a + 1].nIndex);
    if (special) {
        set(r[a + 1], kWP);
        clear(A, kWP);
        return a + 1;
    }
    if (basicIs(A, 't')) {
        size_t k = a;
        // the run of time words that A starts (our dates arrive as one block per word)
        while (!isEnd(r, k) && basicIs(r[k], 't')) ++k;
        if (!isEnd(r, k) && wellBefore(r, k)) {
            set(r[k], kWP);
            return k;
        }
        return 0;
    }
    if (monthDay) {
        if (basicIs(A, 'm')) {
            size_t k = d;
            while (!isEnd(r, k + 1) && basicIs(r[k + 1], 'm')) {
                size_t j = k + 1;
                while (!isEnd(r, j) && basicIs(r[j], 'm')) ++j;
                if (!isEnd(r, j) && in(r[j], "年月日时点分秒"))
                    k = j;
                else
                    break;
            }
            set(r[k], kPP);
            losePP(r, k + 2, 4);
            return 0;
        }
        set(A, kWP);
        return a;
    }
    size_t k = d + SetGroupFlagAfter(r, d);
    set(A, kW);
    return k;
}

void FixNianYueRi(Recs& r) {
    const char* digits = "零一二三四五六七八九幺";
    int marks = 0;
    size_t Y = 0, M = 0, D = 0;
    for (size_t i = 1; i + 1 < r.size(); ++i) {
        const TTSSTRUCT& R = r[i];
        const TTSSTRUCT& P = r[i - 1];
        bool pm = basicIs(P, 'm') || basicIs(P, 't');
        if (in(R, "年时点") && i >= 4 && pm && in(P, digits)) {
            Y = i;
            marks |= 1;
        } else if (in(R, "月分") && (pm || basicIs(P, 'd'))) {
            M = i;
            marks |= 2;
            if ((marks & 1) && M > Y + 3) marks &= ~1;
        } else if (in(R, "日秒") && pm) {
            D = i;
            marks |= 4;
        }
        auto clearAfterEach = [&](size_t from, size_t to) {
            for (size_t k = from; k <= to && k + 1 < r.size(); ++k) {
                if (is(r[k], "年"))
                    set(r[k + 1], kWP);
                else if (k + 1 < r.size() - 1)
                    clear(r[k + 1], kPP);
            }
        };
        if ((marks & 7) == 7 && Y < D) {
            clearAfterEach(Y >= 4 ? Y - 4 : 0, D - 1);
            if (size_t s = StartAfter(r, D, false)) losePP(r, s + 1, 4);
            marks = 0;
        } else if ((marks & 6) == 6 && M < D) {
            clearAfterEach(M >= 2 ? M - 2 : 0, D - 1);
            if (size_t s = StartAfter(r, D, true)) losePP(r, s + 1, 4);
            marks = 0;
        } else if ((marks & 3) == 3 && Y < M && i == M) {
            bool dayFollows = false;
            for (size_t k = M; k <= M + 4 && !isEnd(r, k); ++k)
                dayFollows = dayFollows || in(r[k], "日秒");
            if (dayFollows) continue;
            clearAfterEach(Y >= 4 ? Y - 4 : 0, M - 1);
            if (wellBefore(r, M)) {
                size_t s = 0;
                if (basicIs(r[M + 1], 't')) {
                    s = StartAfter(r, M, false);
                } else if (tg(r[M + 1])) {
                    set(r[M + 2], kWP);
                    clear(r[M + 1], kWP);
                    s = M + 2;
                } else {
                    set(r[M + 1], kWP);
                    s = M + 1;
                }
                if (s) losePP(r, s + 1, 4);
            }
            marks = 0;
        } else if (marks == 1 && i == Y) {
            bool year = Y >= 4;
            for (size_t k = Y - 4; year && k < Y; ++k) year = numeralRec(r[k]);
            if (!year) continue;
            if (wellBefore(r, Y)) {
                size_t a = Y + 1, s = 0;
                TTSSTRUCT& A = r[a];
                if (tg(A) || (is(A, "度") && !isEnd(r, a + 1) && A.nIndex != r[a + 1].nIndex)) {
                    set(r[a + 1], kWP);
                    clear(A, kPP);
                    s = a + 1;
                } else if (basicIs(A, 't')) {
                    s = StartAfter(r, Y, false);
                } else {
                    set(A, kWP);
                    clear(r[Y], kW);
                    s = a;
                }
                if (s) losePP(r, s + 1, 4);
            }
            marks = 0;
        }
    }
}

void FixUplusN(Recs& r) {
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        TTSSTRUCT& R = r[i];
        if (!(R.wFlag & kPP)) continue;
        const TTSSTRUCT* P = i > 0 ? &r[i - 1] : nullptr;
        const TTSSTRUCT* N = !isEnd(r, i + 1) ? &r[i + 1] : nullptr;
        bool drop = (P && basic(R) == 'n' && is(*P, "的") && basic(*P) == 'u') ||
                    (P && basic(R) == 'v' && is(*P, "地") && basic(*P) == 'u') ||
                    (is(R, "上") && N && basic(*N) == 'u') ||
                    (P && basic(*P) == 'u' && is(*P, "连"));
        if (drop) clear(R, kPP);
    }
}

void ProcessSpecialCharProsody(Recs& r) {
    for (size_t i = 1; i + 1 < r.size(); ++i) {
        TTSSTRUCT& C = r[i];
        TTSSTRUCT& P = r[i - 1];
        TTSSTRUCT* N = !isEnd(r, i + 1) ? &r[i + 1] : nullptr;
        TTSSTRUCT* N2 = N && !isEnd(r, i + 2) ? &r[i + 2] : nullptr;
        if (is(C, "到") && (C.wFlag & kPP) && basic(P) == 'v' && P.nIndex != C.nIndex) {
            if (N && is(*N, "此") && N2 && N->nIndex != N2->nIndex) {
                clear(C, kPP);
                clear(*N, kWP);
            } else {
                clear(C, kWP);
                if (N) set(*N, kWP);
            }
        } else if (basic(C) == 'q' && basic(P) == 'm') {
            clear(C, kPP);
            if (N && C.nIndex != N->nIndex) {
                if (!(N->wFlag & kJoinPrev)) set(*N, kW);
                clear(C, kW);
            }
        } else if (basic(C) == 'f' && alone(r, i) && basic(P) == 'u' && N &&
                   (N->nCiXin == static_cast<uint16_t>('n' | ('s' << 8)) || basicIs(*N, 's'))) {
            clear(*N, kWP);
        } else if (is(C, "来") && alone(r, i)) {
            bool timeBefore = in(P, "年月日天");
            if (N && (N->wFlag & kPP) && !timeBefore) {
                bool verbAfter = basic(*N) == 'v';
                if (!verbAfter && basic(*N) == 'n') {
                    size_t k = i + 1;
                    while (!isEnd(r, k) && r[k].nIndex == N->nIndex) ++k;
                    verbAfter = !isEnd(r, k) && basic(r[k]) == 'v';
                }
                if (verbAfter) {
                    set(C, kWP);
                    clear(*N, kWP);
                }
            }
            if (N && (C.wFlag & kW) && (N->wFlag & kW) && timeBefore) clear(C, kW);
        } else if (is(C, "环") && alone(r, i) && N &&
                   (N->nCiXin == static_cast<uint16_t>('n' | ('s' << 8)) ||
                    N->nCiXin == static_cast<uint16_t>('n' | ('r' << 8)))) {
            set(C, kW);
            if (N->wFlag & kPP) set(C, kWP);
            clear(*N, kWP);
        } else if (is(C, "在") && (C.wFlag & kW) && alone(r, i) && basic(P) == 'v' && i >= 2 &&
                   P.nIndex != r[i - 2].nIndex) {
            clear(C, kWP | kJoinPrev);
        } else if (is(C, "起") && alone(r, i) && N) {
            if (!(N->wFlag & kPP)) {
                if ((C.wFlag & kPP) &&
                    ((basic(P) == 'v' && !in(*N, "到着了")) || basic(*N) == 't')) {
                    clear(C, kWP);
                    set(*N, kWP);
                }
            } else if (!(basic(P) == 'v' || basic(P) == 'n' || basic(P) == 't' || tg(P)) &&
                       in(*N, "到着了") && N2 && N->nIndex != N2->nIndex) {
                set(C, kWP);
                clear(*N, kWP);
                set(*N2, kW);
            }
        } else if (is(C, "以") && N && is(*N, "来") && N->nIndex == C.nIndex && (C.wFlag & kPP)) {
            clear(C, kPP);
            if (N2) set(*N2, kPP);
        } else if (is(C, "·") && ((C.wFlag & kPP) || (N && (N->wFlag & kPP)))) {
            clear(C, kPP);
            if (N) clear(*N, kPP);
        } else if (is(C, "称") && N && is(*N, "号") && (C.wFlag & kPP)) {
            clear(C, kPP);
            SetGroupFlagAfter(r, i + 1);
        } else if (is(C, "年") && N && (N->wFlag & kPP) && basic(P) != 'm' && is(*N, "人") && N2 &&
                   is(*N2, "均")) {
            set(C, kWP);
            clear(*N, kPP);
        } else if (is(C, "为") && N && is(*N, "由")) {
            clear(C, kPP);
            SetGroupFlagAfter(r, i + 1);
        } else if (is(C, "各") && alone(r, i)) {
            set(C, kW);
        } else if (is(C, "约") && alone(r, i) && N && basic(*N) == 'm') {
            set(*N, kW);
            if (N2) clear(*N2, kW);
        } else if (is(C, "一") && N && is(*N, "时") && N->nIndex == C.nIndex && N2 &&
                   (N2->wFlag & kPP) && basic(P) != 't' && !tg(P)) {
            clear(*N2, kPP);
            set(C, kWP);
        } else if (is(C, "有") && N && is(*N, "效") && N->nIndex == C.nIndex && N2 &&
                   (N2->wFlag & kPP)) {
            clear(*N2, kPP);
            set(C, kWP);
        } else if (is(C, "较") && alone(r, i) && (C.wFlag & kPP) && N && N2 && is(*N2, "的")) {
            clear(C, kPP);
        } else if (is(C, "场") && N && is(*N, "所") && N->nIndex == C.nIndex &&
                   P.nCiXin == static_cast<uint16_t>('v' | ('n' << 8)) && (C.wFlag & kPP)) {
            clear(C, kPP);
            if (N2) set(*N2, kWP);
        } else if ((is(C, "全") || is(C, "迫")) && N && is(*N, is(C, "全") ? "部" : "切") &&
                   N->nIndex == C.nIndex && N2 && (N2->wFlag & kPP)) {
            clear(*N2, kPP);
            set(C, kWP);
        } else if (is(C, "认") && N && is(*N, "为") && basic(C) == 'v') {
            if (N2 && is(*N2, "是")) {
                if (!isEnd(r, i + 3)) set(r[i + 3], kWP);
                clear(C, kPP);
                clear(*N, kPP);
                clear(*N2, kPP);
            } else {
                if (N2) set(*N2, kWP);
                clear(C, kPP);
                clear(*N, kPP);
            }
        }
    }
}

void DeleteSomePPFlag(Recs& r) {
    int since = 1000;
    size_t n = r.size() - 1;
    for (size_t i = 0; i < n; ++i, ++since) {
        if (!(r[i].wFlag & kPP) || i == 0) continue;
        if (r[i - 1].nIndex == r[i].nIndex && !symbol(r[i - 1]) && !symbol(r[i])) {
            clear(r[i], kPP);
            continue;
        }
        if (since < 4 && !symbol(r[i - 1])) {
            clear(r[i], kPP);
            continue;
        }
        since = 0;
        bool soon = false;
        for (size_t k = i + 1; k <= i + 4 && !soon; ++k) soon = k >= n || symbol(r[k]);
        if (soon) clear(r[i], kPP);
    }
}

void ProcessForBackPP(Recs& r) {
    for (size_t i = 1; i + 1 < r.size(); ++i) {
        if (!(r[i].wFlag & kPP)) continue;
        if (r[i - 1].wFlag & kJoinNext) {
            set(r[i - 1], kWP);
            clear(r[i], kPP);
        }
        if (r[i].wFlag & kJoinPrev) {
            clear(r[i], kPP);
            SetGroupFlagAfter(r, i);
        }
    }
}

}  // namespace

void SepBreathGroup(TTSSTRUCTARRAY& r) {
    if (r.size() < 2) return;
    SetStopFlag(r);
    CalcScore(r);
    FindBreathGroupBoundary(r);
}

void PhraseBoundaryRules(TTSSTRUCTARRAY& r) {
    if (r.size() < 2) return;
    CreateConnectForU(r);
    DelPPFlagBetweenSomeMarks(r);
    ChangePPForHe(r);
    FixNianYueRi(r);
    FixUplusN(r);
    ProcessSpecialCharProsody(r);
    DeleteSomePPFlag(r);
    ProcessForBackPP(r);
    r[0].wFlag |= kWP;
}

}  // namespace tts
