// Pattern detectors over the sentence text: digit groups, dates, times, scores, telephone
// numbers, arithmetic, fractions, English units, net addresses and model names.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tts/frontend/normalize/NormalizeText.h"

namespace tts {

using namespace norm;

namespace norm {

// ---- patterns ----------------------------------------------------------------------------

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
        } else if (c == ' ') {
            // spaces around operators belong to the expression ("3 + 4 = 7"); only a space
            // between two letters or digits separates it from what follows
            if (isLD(prev) && isLD(next)) break;
        } else {
            break;
        }
    }
    int end = i;
    while (end > start && s.at(end - 1) == ' ') --end;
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

}  // namespace norm

}  // namespace tts
