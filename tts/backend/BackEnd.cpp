// The back end of one sentence: analysis records become syllable records, get duration and
// pitch targets and a recorded unit each.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tts/Engine.h"
#include "tts/english/EnglishFrontEnd.h"
#include "tts/text/Syllables.h"

namespace tts {

namespace {

bool isNormal(unsigned code) {
    return code < 4300;
}
bool isSyllable(unsigned code) {
    return code < 4200;
}
bool isPunct(unsigned code) {
    return (code >= 4300 && code <= 4399) || (code >= 50000 && code <= 50005);
}

bool IsProsodyTail(const SYLINFO& s) {
    return s.phrasePos >= 2 && (s.wordPos == 2 || s.wordPos == 3);
}

int wordPosition(const TTSSTRUCT& r) {
    if (r.nPWLen <= 1) return 3;
    if (r.nPosInPW == 0) return 0;
    return r.nPosInPW + 1 >= r.nPWLen ? 2 : 1;
}

}  // namespace

int TTS2Syl(const TTSSTRUCT* records, int count, SYLINFO* units, int* outCount) {
    for (int i = 0; i < count; ++i) {
        const TTSSTRUCT& r = records[i];
        SYLINFO& s = units[i];
        s.code = r.iCode;
        s.ch[0] = static_cast<char>(r.CH & 0xFF);
        s.ch[1] = static_cast<char>(r.CH >> 8);
        s.ch[2] = 0;
        s.chosen = -1;
        s.posInWord = r.nPosInPW;
        s.wordLen = r.nPWLen;
        s.posInPhrase = r.nPWIndex;
        s.phraseLen = r.nPWCount;
        s.phraseIndex = r.nPPIndex;
        s.phraseCount = r.nPPCount;
        s.stress = r.nStress;
        s.runFlag = r.nRunFlag;
        s.score = r.nScore;
        s.pitch = static_cast<uint16_t>(r.nPitch);
        s.speed = static_cast<uint16_t>(r.nSpeed);
        s.volume = static_cast<uint16_t>(r.nVolume);
        s.pause = static_cast<uint16_t>(r.nPause);
        s.flags = r.wFlag;
        s.text = r.pszPhrase;
        if (isNormal(r.iCode) || r.iCode == 0xFFFF) {
            s.wordPos = static_cast<uint8_t>(wordPosition(r));
            // the record just after this word
            int after = i + (r.nPWLen > r.nPosInPW ? r.nPWLen - r.nPosInPW : 1);
            if (after < count && records[after].CH != 0 &&
                (records[after].iCode == 4305 || records[after].iCode == 4320)) {
                s.phrasePos = 2;
                if (r.nPWIndex == 1)
                    for (int k = i - r.nPosInPW - 1;
                         k >= 0 && records[k].nPWIndex == 0 && records[k].CH; --k) {
                        if (records[k].wFlag & 0x0100) continue;
                        units[k].phrasePos = 1;
                        if (records[k].wFlag & 0x1000) break;
                    }
            } else if (!(r.nPPIndex == 0 && r.nPWIndex == 0)) {
                if (r.nPWIndex + 1 >= r.nPWCount)
                    s.phrasePos = 2;
                else if (r.nPWIndex == 0)
                    s.phrasePos = 0;
                else if (r.nPWIndex == 1 && r.nPWCount > 2) {
                    // the first word of the phrase decides: a one-syllable first word keeps this
                    // one first
                    int k = i - r.nPosInPW - 1;
                    while (k >= 0 && (records[k].wFlag & 0x0100)) --k;
                    s.phrasePos = (k >= 0 && records[k].nPWLen == 1) ? 0 : 1;
                } else
                    s.phrasePos = 1;
            } else {
                if (r.nPPCount == 1 && r.nPWCount == 2)
                    s.phrasePos = r.nPWLen == 1 ? 1 : 0;
                else if (r.nPWCount == 1)
                    s.phrasePos = 2;
                else
                    s.phrasePos = 0;
            }
            // neighbours
            if (i == 0) {
                s.prevSyl = -1;
                s.prevTone = 255;
            } else {
                int k = i - 1;
                while (k > 0 && !isNormal(records[k].iCode)) --k;
                int syl, tone;
                GetSylAndToneByCode(records[k].iCode, &syl, &tone);
                s.prevSyl = static_cast<int16_t>(syl);
                s.prevTone = static_cast<uint8_t>(tone);
            }
            s.nextSyl = 4302;
            s.nextTone = 255;
            for (int k = i + 1; k < count && records[k].CH != 0; ++k) {
                if (isNormal(records[k].iCode)) {
                    int syl, tone;
                    GetSylAndToneByCode(records[k].iCode, &syl, &tone);
                    s.nextSyl = static_cast<int16_t>(syl);
                    s.nextTone = static_cast<uint8_t>(tone);
                    break;
                }
            }
        } else if (r.iCode >= 4400 && r.iCode <= 4499) {
            s.wordPos = static_cast<uint8_t>(wordPosition(r));
        }
    }
    // runs of letters
    for (int i = 0; i < count; ++i) {
        if (units[i].code < 4200 || units[i].code > 4249) continue;
        int j = i;
        while (j + 1 < count && units[j + 1].code >= 4200 && units[j + 1].code <= 4249) ++j;
        for (int k = i; k <= j; ++k) units[k].wordPos = k == j ? 2 : k == i ? 0 : 1;
        i = j;
    }
    for (int i = 0; i < count; ++i) {
        if (!units[i].runFlag) continue;
        int j = i;
        while (j < count && units[j].runFlag) ++j;
        if (j - i >= 6 && j < count)
            for (int k = i; k < j; ++k) units[k].runFlag = 0;
        i = j;
    }
    *outCount = count;
    return 0;
}

namespace {

bool readUnit(SPEECHLIB* lib, uint32_t n, UNITINFO* u) {
    return jtReadAt(lib->units.file, lib->unitDataOffset + 20 * n, u->raw, 20);
}

bool codeRange(SPEECHLIB* lib, uint32_t code, uint32_t* first, uint32_t* last) {
    uint8_t b[8];
    if (!jtReadAt(lib->units.file, lib->unitIndexOffset + 4 * code, b, 8)) return false;
    *first = pkg::rd32(b);
    *last = pkg::rd32(b + 4);
    return *last >= *first && *last - *first < 100000;
}

bool keepUnit(const SYLINFO& rec, const SYLINFO* next, const UNITINFO& u) {
    int wp = u.u(16), pp = u.u(17);
    if (!rec.runFlag) {
        if (u.u(19) == 0) return false;
        if (IsProsodyTail(rec)) return wp == 2 && pp == 2;
        if (rec.wordPos == 2 || rec.wordPos == 3) return !(wp == 2 && pp == 2);
        return wp == 0 || wp == 1;
    }
    if (u.u(19) != 0) return false;
    if (next && next->runFlag) return wp == (IsProsodyTail(rec) ? 2 : 1);
    return wp == 2;
}

}  // namespace

int GetSylInfo(TTSENGINE*, SPEECHLIB* lib, SYLINFO* rec, SYLINFO* next, int normalCount) {
    if (rec->cands || rec->code == 0xFFFE || rec->code == 0xFFFF) return 0;
    if (rec->code >= lib->unitCount) return 1;
    uint32_t first = 0, last = 0;
    if (!codeRange(lib, rec->code, &first, &last)) return 1;
    if (rec->code >= 2100 && rec->code < 4200) {
        if (last > first) {
            if (next) next->code = 0xFFFF;
            rec->nextSyl = -1;
            rec->nextTone = 255;
        } else {
            rec->code = static_cast<uint16_t>(rec->code - 2100);
            if (!codeRange(lib, rec->code, &first, &last)) return 1;
        }
    }
    // a code without units borrows the nearest lower one; code 0 is the floor
    while (last == first && rec->code > 0) {
        rec->code = static_cast<uint16_t>(rec->code - 1);
        if (!codeRange(lib, rec->code, &first, &last)) return 1;
    }
    if (last == first) return 0;
    uint32_t total = last - first;
    rec->cands = static_cast<SYLCANDIDATE*>(std::calloc(total, sizeof(SYLCANDIDATE)));
    if (!rec->cands) return 8;
    uint32_t from = normalCount == 1 ? last - 1 : first;
    int kept = 0;
    for (int pass = 0; pass < 2 && kept == 0; ++pass) {
        for (uint32_t n = from; n < last; ++n) {
            UNITINFO u;
            if (!readUnit(lib, n, &u)) continue;
            if (pass == 0 && !keepUnit(*rec, next, u)) continue;
            auto* copy = static_cast<UNITINFO*>(std::malloc(sizeof(UNITINFO)));
            if (!copy) break;
            *copy = u;
            rec->cands[kept++] = SYLCANDIDATE{1, copy};
        }
    }
    rec->candCount = static_cast<int16_t>(kept);
    rec->unitTotal = static_cast<int32_t>(total);
    if (kept == 1) rec->chosen = 0;
    if (kept == 2 && rec->cands[0].unit->u(19) == 0 && rec->cands[1].unit->u(19) == 0) {
        int want = IsProsodyTail(*rec) ? 2 : 1;
        rec->chosen = rec->cands[0].unit->u(16) == want ? 0 : 1;
    }
    return 0;
}

int GetAllSylInfo(TTSENGINE* e, SPEECHLIB* lib, SYLINFO* units, int count) {
    int normal = 0;
    for (int i = 0; i < count; ++i)
        if (isNormal(units[i].code)) ++normal;
    int r = 0;
    for (int i = 0; i < count; ++i) {
        if (isPunct(units[i].code)) continue;
        r = GetSylInfo(e, lib, &units[i], i + 1 < count ? &units[i + 1] : nullptr, normal);
    }
    return r;
}

int GetHighPitchPos(const SYLINFO& s) {
    if (!isSyllable(s.code)) return -1;
    int tone = s.code % 5;
    if (tone == 1) return 0;
    if (tone == 4) return s.prevTone == 2 ? 0 : 1;
    return 1;
}

// Does the unit move like its context? Differences are signed: a unit that falls where its
// neighbour rises is not mistaken for a large rise.
int CalDeltaPitchCost(const SYLINFO* list, int count, int i, const UNITINFO& u) {
    const SYLINFO& r = list[i];
    int a, b, ref, q;
    if (GetHighPitchPos(r) == 1) {
        a = u.u(10) - u.u(9);
        b = u.u(8) - u.u(11);
        ref = u.u(9);
        q = 4 * u.u(8);
    } else {
        a = u.u(10) - u.u(8);
        b = u.u(9) - u.u(11);
        ref = u.u(8);
        q = 4 * u.u(9);
    }
    auto unitClass = [](int x) { return x > 30 ? -2 : x > 15 ? -1 : 0; };
    auto contextClass = [](int y) {
        return y > 30 ? -2 : y > 15 ? -1 : y < -30 ? 2 : y < -15 ? 1 : 0;
    };
    int cost = 0;
    if (i > 0 && isSyllable(list[i - 1].code) && (r.posInWord != 0 || r.posInPhrase != 0)) {
        const SYLINFO& p = list[i - 1];
        int t = GetHighPitchPos(p) == 1 ? p.lowPitch : p.highPitch;
        if (unitClass(4 * a) * contextClass(t - ref) < 0) cost += 100;
    }
    bool lastOfPhrase = r.posInWord + 1 >= r.wordLen && r.posInPhrase + 1 >= r.phraseLen;
    if (!lastOfPhrase && i + 1 < count) {
        const SYLINFO& n = list[i + 1];
        int next = GetHighPitchPos(n) == 1 ? n.highPitch : n.lowPitch;
        if (unitClass(4 * b) * contextClass(q - next) < 0) cost += 100;
    }
    return cost;
}

namespace {

int CalcLimitCost(const SYLINFO& r, const UNITINFO& u) {
    int L = r.lowPitch, H = r.highPitch;
    if (4 * u.u(8) < 7 * L / 10 || 4 * u.u(8) > 13 * L / 10) return 0;
    int k = (IsProsodyTail(r) && r.code % 5 != 1) ? 125 : 115;
    if (4 * u.u(9) < 7 * H / 10 || 4 * u.u(9) > H * k / 100) return 0;
    if ((2 * u.u(18) - r.initialDur) + (4 * u.u(19) - r.finalDur) > 30) return 0;
    return 4 * u.u(11) <= 115 * H / 100 ? 1 : 0;
}

int CalPosCost(const SYLINFO& r, const UNITINFO& u) {
    int cost = u.u(17) != r.phrasePos ? 20 : 0;
    if (u.u(16) != r.wordPos) cost += r.wordPos == 0 ? 300 : r.wordPos == 1 ? 250 : 500;
    return cost;
}

int CalcSylBasicCost(const SYLINFO& r, const UNITINFO& u) {
    int64_t s = std::abs(4 * u.u(8) - r.lowPitch);
    int64_t a = s > 50 ? 50000 : 2 * s;
    int64_t e = std::abs(4 * u.u(9) - r.highPitch);
    int64_t b = e > 35 ? 50000 : 2 * e;
    if (r.phrasePos == 2 && 4 * u.u(9) > r.highPitch) b *= 2;
    if (b > 25 && (r.code % 5 == 0 || (r.phrasePos == 0 && r.phraseIndex == 0))) b += 100;
    int64_t d = std::abs(r.initialDur - 2 * u.u(18)) + std::abs(4 * u.u(19) - r.finalDur);
    static const int thr[4] = {45, 35, 60, 80}, wt[4] = {2, 4, 5, 1};
    int wp = std::min<int>(r.wordPos, 3);
    int64_t c = d > thr[wp] ? 50000 : (wp == 2 ? wt[wp] * d / 10 : wt[wp] * d);
    return static_cast<int>(std::sqrt(static_cast<double>(a * a + b * b + c * c)));
}

int CalNeighbourCost(const SYLINFO& r, const UNITINFO& u) {
    int P = u.prevCode(), F = u.nextCode();
    int cost = 0;
    int pt = r.prevTone == 255 ? -1 : r.prevTone, nt = r.nextTone == 255 ? -1 : r.nextTone;
    if (pt != P % 5) cost += (r.wordPos == 1 || r.wordPos == 2) ? 60 : 30;
    if (nt != F % 5) cost += (r.wordPos == 0 || r.wordPos == 1) ? 60 : 30;
    if (P / 5 != r.prevSyl) cost += (P == -1 || r.prevSyl == -1 || r.prevSyl >= 4200) ? 40 : 20;
    if (F / 5 != r.nextSyl) cost += 40;
    return cost;
}

int CalcTempCost(int x) {
    return x <= 20 ? 2 * x : x <= 40 ? 10 * x : x <= 60 ? 20 * x : 50 * x;
}

bool hasChosen(const SYLINFO& r) {
    return r.chosen >= 0 && r.cands && r.chosen < r.candCount;
}

int CalPitchConnectCost(const SYLINFO* list, int count, int i, const UNITINFO& u) {
    const SYLINFO& r = list[i];
    int j = 0, k = 0;
    if (i > 0 && isSyllable(list[i - 1].code) && hasChosen(list[i - 1]) &&
        (r.posInWord != 0 || r.posInPhrase != 0)) {
        int e = list[i - 1].cands[list[i - 1].chosen].unit->u(11);
        j = static_cast<int>(std::fabs(static_cast<float>(4 * u.u(10) - 4 * e) /
                                       static_cast<float>(2 * u.u(18) + 20)) *
                             6);
        if (j >= 11) {
            j = CalcTempCost(j);
            if (r.posInWord == 0 && !(r.flags & 0x0001)) j /= 2;
        }
    }
    if (!IsProsodyTail(r) && i + 1 < count && isSyllable(list[i + 1].code)) {
        const SYLINFO& n = list[i + 1];
        if (hasChosen(n)) {
            const UNITINFO& nu = *n.cands[n.chosen].unit;
            k = static_cast<int>(6.0f * static_cast<float>(std::abs(4 * u.u(11) - 4 * nu.u(10))) /
                                 static_cast<float>(2 * nu.u(18) + 20));
            if (k >= 11)
                k = CalcTempCost(k) /
                    ((r.posInWord + 1 >= r.wordLen && !(r.flags & 0x0002)) ? 4 : 2);
        } else {
            int t = n.code % 5 == 1 ? n.lowPitch : n.highPitch;
            k = std::abs(4 * u.u(11) - t) / 5;
        }
    }
    return j + k;
}

int CalcSylCost(const SYLINFO* list, int count, int i, const UNITINFO& u) {
    const SYLINFO& r = list[i];
    int cost = CalPosCost(r, u) + 2 * CalcSylBasicCost(r, u) +
               CalDeltaPitchCost(list, count, i, u) + CalNeighbourCost(r, u) +
               CalPitchConnectCost(list, count, i, u);
    int tone = r.code % 5;
    if (tone == 1 && u.prevCode() % 5 == 1 && u.nextCode() % 5 == 1 &&
        !(r.prevTone == 1 && r.nextTone == 1))
        cost += 500;
    if (tone == 4) {
        // a neutral tone rises after tone 3 and in a few rising contexts, else it falls
        const SYLINFO* next = i + 1 < count ? &list[i + 1] : nullptr;
        bool rise =
            r.prevTone == 2 ||
            (r.prevTone == 3 && r.nextTone == 3 && next && next->highPitch > r.lowPitch + 50 &&
             !IsProsodyTail(r)) ||
            (r.prevTone == 1 && !IsProsodyTail(r) && r.nextSyl != -1 && next &&
             isSyllable(next->code) &&
             (GetHighPitchPos(*next) == 1 ? next->highPitch : next->lowPitch) > r.highPitch + 50);
        bool moves = rise ? u.u(10) < u.u(11) : u.u(10) > u.u(11);
        if (!moves) cost += 300;
    }
    return cost;
}

void ChooseForSim(SYLINFO* list, int count, int i) {
    SYLINFO* r = &list[i];
    int best = 1000000, chosen = -1;
    for (int k = 0; k < r->candCount; ++k) {
        const UNITINFO& u = *r->cands[k].unit;
        int add = 0;
        if (!CalcLimitCost(*r, u)) {
            if (!IsProsodyTail(*r)) continue;
            add = 500;
        }
        int score = add + CalcSylCost(list, count, i, u);
        if (score < best) {
            best = score;
            chosen = k;
        }
    }
    if (chosen < 0) {
        best = 0x7fffffff;
        for (int k = 0; k < r->candCount; ++k) {
            const UNITINFO& u = *r->cands[k].unit;
            int score = CalcSylCost(list, count, i, u);
            if (4 * u.u(10) > 12 * r->highPitch / 10 || 4 * u.u(11) > 12 * r->highPitch / 10)
                score += 10000;
            if (score < best) {
                best = score;
                chosen = k;
            }
        }
    }
    r->chosen = static_cast<int16_t>(std::max(chosen, 0));
}

void ChooseForSimEng(SYLINFO* r) {
    int best = 100000, chosen = 0;
    for (int k = 0; k < r->candCount; ++k) {
        const UNITINFO& u = *r->cands[k].unit;
        int cost = (u.u(16) != r->wordPos ? 100 : 0) + (u.nextCode() / 5 != r->nextSyl ? 50 : 0) +
                   (u.prevCode() / 5 != r->prevSyl ? 40 : 0);
        if (cost < best) {
            best = cost;
            chosen = k;
        }
    }
    r->chosen = static_cast<int16_t>(chosen);
}

}  // namespace

int SelectSyls(SYLINFO* units, int count, TTSENGINE*) {
    for (int i = 0; i < count; ++i) {
        SYLINFO& r = units[i];
        if (!isNormal(r.code) || r.chosen >= 0 || !r.cands || r.candCount == 0) continue;
        if (r.code >= 4200)
            ChooseForSimEng(&r);
        else
            ChooseForSim(units, count, i);
    }
    for (int i = 0; i < count; ++i) {
        SYLINFO& r = units[i];
        bool eligible = isNormal(r.code) || (r.code >= 5000 && r.code <= 15999);
        if (!eligible || r.chosen < 0 || r.chosen >= r.candCount || !r.cands) continue;
        const UNITINFO& u = *r.cands[r.chosen].unit;
        r.dataOffset = u.offset();
        r.dataLength = u.length();
        r.span = 0;
    }
    return 0;
}

void ClearSylInfos(SYLINFO* units, int count) {
    for (int i = 0; i < count; ++i) {
        if (units[i].cands) {
            for (int k = 0; k < units[i].candCount; ++k) std::free(units[i].cands[k].unit);
            std::free(units[i].cands);
        }
        units[i].cands = nullptr;
        units[i].candCount = 0;
        units[i].unitTotal = 0;
    }
}

int SelSyllable(TTSENGINE* e, int domain, const TTSSTRUCT* records, int count, SYLINFO* units,
                int* outCount) {
    *outCount = 0;
    if (count == -1) {
        count = 0;
        while (records[count].CH != 0) ++count;
    }
    if (count == 0 || records[0].CH == 0) return 7;
    std::memset(units, 0, sizeof(SYLINFO) * static_cast<size_t>(count));
    // the count is reported only once every stage has run: a sentence that fails on the way
    // leaves 0, so none of its half-made records is played
    int filled = 0;
    TTS2Syl(records, count, units, &filled);
    if (e->cnFile) {
        NewPlanTime(e, units, count);
        NewPlanPitch(e, units, count);
        PlanTones(units, count);
    }
    const DOMAINVOCLIB* lib = e->speech ? &e->speech->domain : nullptr;
    bool prompts = domain && lib && lib->loaded;
    if (prompts) {
        std::vector<uint16_t> codes(static_cast<size_t>(count) + 10, 0);
        if (ConvertSegmentCode(lib, units, codes.data(), count))
            for (int i = 0; i < count; ++i) units[i].code = codes[static_cast<size_t>(i)];
    }
    if (e->cnFile) {
        GetAllSylInfo(e, e->speech, units, count);
        SelectSyls(units, count, e);
        ClearSylInfos(units, count);
    }
    if (e->speech && e->speech->enSynth &&
        EngEmb_Synth(static_cast<ENGEMB*>(e->speech->enSynth), units, count) != 0)
        return 9;
    if (prompts)
        for (int i = 0; i < count; ++i)
            if (units[i].code >= 16000 && units[i].code <= 49999)
                GetDomainCodeInfo(lib, units[i].code - 16000, &units[i].dataOffset,
                                  &units[i].dataLength);
    *outCount = count;
    return 0;
}

}  // namespace tts
