// Duration and pitch targets of every syllable: they steer unit selection towards units of
// the right length and contour for the syllable's place in its word and phrase.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tts/Engine.h"
#include "tts/text/Syllables.h"

namespace tts {

PLANMODEL g_planModel;

namespace {

const char* const g_pszShengmu[21] = {"zh", "ch", "sh", "b", "p", "f", "d", "t", "g", "k", "h",
                                      "j",  "q",  "x",  "z", "c", "s", "m", "n", "l", "r"};
const char* const g_pszYunmu[36] = {
    "van", "vn",  "uang", "ueng", "un", "uan", "iong", "ing", "iang", "in", "ian", "ong",
    "eng", "ang", "en",   "an",   "ve", "ui",  "uai",  "uo",  "ua",   "iu", "iao", "ie",
    "ia",  "ou",  "ao",   "ei",   "ai", "er",  "a",    "o",   "e",    "i",  "u",   "v"};

bool isSyllable(unsigned code) {
    return code < 4200;
}
bool isNormal(unsigned code) {
    return code < 4300;
}
bool startsWith(const std::string& s, const char* p) {
    return s.rfind(p, 0) == 0;
}

int searchTime(const TIMEINFO* table, int count, const int16_t* idx, int key, int finalClass,
               int tone, int slot) {
    if (!table || !idx || key < 0 || key > 21) return -1;
    for (int k = idx[key]; k < idx[key + 1] && k < count; ++k)
        if (table[k].finalClass == finalClass && table[k].tone == tone) return table[k].dur[slot];
    return -1;
}

}  // namespace

char GetShengYun(const char* spelling, char* initial, char* final) {
    std::string s(spelling);
    if (!s.empty() && s.back() >= '0' && s.back() <= '9') s.pop_back();
    std::string ini;
    if (startsWith(s, "zh") || startsWith(s, "ch") || startsWith(s, "sh"))
        ini = s.substr(0, 2);
    else if (!s.empty() && std::strchr("bpfdtgkhjqxzcsmnlr", s[0]))
        ini = s.substr(0, 1);
    std::string fin = s.substr(ini.size());
    if (ini.empty()) {
        if (!fin.empty() && fin[0] == 'w') {
            fin[0] = 'u';
            if (startsWith(fin, "uu")) fin.erase(0, 1);
        } else if (fin == "yu") {
            fin = "v";
        } else if (!fin.empty() && fin[0] == 'y') {
            fin[0] = 'i';
            if (startsWith(fin, "ii")) fin.erase(0, 1);
        }
    }
    if (fin == "ueng" || fin == "iong") {
    } else if (startsWith(fin, "iua"))
        fin = "van" + fin.substr(4);
    else if (startsWith(fin, "uei"))
        fin = "ui" + fin.substr(3);
    else if (startsWith(fin, "uen"))
        fin = "un" + fin.substr(3);
    else if (startsWith(fin, "iun"))
        fin = "vn" + fin.substr(3);
    else if (startsWith(fin, "iue"))
        fin = "ve" + fin.substr(3);
    else if (startsWith(fin, "iou"))
        fin = "iu" + fin.substr(3);
    else if (startsWith(fin, "ue"))
        fin = "ve" + fin.substr(2);
    else if (startsWith(fin, "io"))
        fin = "iu" + fin.substr(2);
    if ((ini == "j" || ini == "q" || ini == "x") && !fin.empty() && fin[0] == 'u') fin[0] = 'v';
    std::strcpy(initial, ini.c_str());
    std::strcpy(final, fin.c_str());
    return fin.empty() ? 0 : fin[0];
}

int WhichShengmu(const char* initial) {
    for (int i = 0; i < 21; ++i)
        if (std::strcmp(initial, g_pszShengmu[i]) == 0) return i;
    return -1;
}

int WhichYunmu(const char* final) {
    for (int i = 0; i < 36; ++i)
        if (std::strcmp(final, g_pszYunmu[i]) == 0) return i;
    return 0;
}

namespace {
// The voice's model when its package carries one, else the process-wide one.
const PLANMODEL& planOf(const TTSENGINE* e) {
    if (e && e->speech && e->speech->plan.sheng) return e->speech->plan;
    return g_planModel;
}
}  // namespace

void NewPlanTime(TTSENGINE* e, SYLINFO* units, int count) {
    const PLANMODEL& m = planOf(e);
    for (int i = 0; i < count; ++i) {
        SYLINFO& r = units[i];
        unsigned code = r.code >= 2100 && r.code < 4200 ? r.code - 2100u : r.code;
        if (!isSyllable(code) || code / 5 >= static_cast<unsigned>(sizePinYin)) continue;
        char spelling[16], ini[8], fin[16];
        std::snprintf(spelling, sizeof spelling, "%s%u", arrayPinYin[code / 5], code % 5 + 1);
        GetShengYun(spelling, ini, fin);
        r.initialClass = static_cast<int16_t>(WhichShengmu(ini));
        r.finalClass = static_cast<int16_t>(WhichYunmu(fin));
        int slot = std::min<int>(r.wordPos, 3) + 4 * std::min<int>(r.phrasePos, 2);
        int key = r.initialClass + 1;
        int tone = static_cast<int>(code % 5);
        r.initialDur = 0;
        int d = searchTime(m.sheng, m.shengCount, m.shengIdx, key, r.finalClass, tone, slot);
        if (d >= 0) r.initialDur = static_cast<int16_t>(d);
        d = searchTime(m.yun, m.yunCount, m.yunIdx, key, r.finalClass, tone, slot);
        if (d >= 0) r.finalDur = static_cast<int16_t>(d);
    }
}

void CalPitch(SYLINFO* rec, const int32_t* c, int x) {
    int64_t c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], c4 = c[4], c5 = c[5];
    int64_t limit = (c0 >= 1 && c1 != 0) ? -c1 / c0 : 100;
    int64_t xx = std::min<int64_t>(x, limit);
    int64_t v = (c0 * xx + c1) * xx + c2 + 50000;
    rec->lowPitch = static_cast<int16_t>(v > 40099999 ? 400 : v <= -100000 ? 0 : v / 100000);
    int64_t durLimit = 350;
    if (c3 != 0 && c4 != 0) {
        int64_t q = -c4 / c3;
        durLimit = q < 350 ? 400 : q + 50;
    }
    int64_t y = std::min<int64_t>(rec->finalDur, durLimit);
    int64_t w = (c3 * y + c4) * y + c5 + 50000;
    int64_t excursion = w > 50099999 ? 500 : w <= -100000 ? 0 : w / 100000;
    rec->highPitch = static_cast<int16_t>(rec->lowPitch + excursion);
}

namespace {

// End of the phrase span that starts at `start` and the count of normal codes in it.
int GetProsodyLastSyl(int start, const SYLINFO* units, int count, int* normal) {
    *normal = 0;
    int i = start;
    for (; i < count; ++i) {
        if (units[i].code > 4399) break;
        if (isNormal(units[i].code)) ++*normal;
        const SYLINFO& r = units[i];
        if (r.phrasePos == 2 && (r.wordPos == 2 || r.wordPos == 3)) {
            ++i;
            break;
        }
    }
    int end = i - 1;
    while (end > start && !isNormal(units[end].code)) --end;  // back to the nearest normal code
    return end;
}

int pitchRow(const SYLINFO& r, int wordPos) {
    int prev = r.prevTone == 255 ? 0 : r.prevTone + 1;
    int next = r.nextTone == 255 ? 0 : r.nextTone + 1;
    return (r.code % 5) * 144 + wordPos * 36 + prev * 6 + next;
}

}  // namespace

void NewPlanPitch(TTSENGINE* e, SYLINFO* units, int count) {
    const PLANMODEL& m = planOf(e);
    static const int32_t kZero[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < count;) {
        if (!isSyllable(units[i].code)) {
            ++i;
            continue;
        }
        int n = 0;
        int e = GetProsodyLastSyl(i, units, count, &n);
        // number the syllables; the pitch model sees no context across the phrase boundary
        int j = 0;
        for (int k = i; k <= e; ++k) {
            if (!isSyllable(units[k].code)) continue;
            ++j;
            if (j == 1) {
                units[k].prevSyl = -1;
                units[k].prevTone = 255;
            }
            if (j == n) {
                units[k].nextSyl = -1;
                units[k].nextTone = 255;
            }
        }
        j = 0;
        for (int k = i; k <= e; ++k) {
            SYLINFO& r = units[k];
            if (!isSyllable(r.code)) continue;
            ++j;
            int x = static_cast<int>(std::floor(100.0 * j / std::max(n, 1) + 0.5));
            int wp = std::min<int>(r.wordPos, 3);
            const int32_t* row = m.pitch ? m.pitch[pitchRow(r, wp)] : kZero;
            CalPitch(&r, row, x);
            if (wp == 3 && (r.lowPitch == 0 || r.highPitch == 0)) {
                row = m.pitch ? m.pitch[pitchRow(r, 2)] : kZero;
                CalPitch(&r, row, x);
            }
        }
        i = e + 1;
    }
}

namespace {

// The speaker's register: the bottom of the range and the step between the five levels of the
// tone letters, in semitones; the top falls by about two semitones over a phrase.
constexpr double kBottomHz = 84;
constexpr double kLevelStep = 2.6;
constexpr double kDeclination = 2.0;

// Levels (1 low .. 5 high) at the start, middle and end of the voiced part of a syllable.
struct Shape {
    double start, mid, end;
};

Shape toneShape(int tone, int prevTone, bool full, bool last) {
    switch (tone) {
        case 0:
            return {4.8, 4.8, 4.7};  // high and level
        case 1:
            return {2.6, 3.0, 5.0};  // rising
        case 2:
            // dipping where it ends a phrase or stands alone, else only low
            return full ? Shape{2.2, 1.0, 3.3} : Shape{2.1, 1.3, 1.0};
        case 3:
            return {5.0, 3.8, last ? 1.0 : 1.7};  // falling from high
        default:
            // the neutral tone is heard where the tone before leaves it
            switch (prevTone) {
                case 0:
                    return {2.6, 2.4, 2.1};
                case 1:
                    return {3.2, 3.0, 2.6};
                case 2:
                    return {3.8, 3.8, 3.5};
                case 3:
                    return {1.8, 1.5, 1.2};
                default:
                    return {2.6, 2.5, 2.3};
            }
    }
}

double levelHz(double level, double place, double pitchFactor) {
    // the top line falls over the phrase more than the bottom does
    double semitones =
        (level - 1) * kLevelStep - kDeclination * place * (0.25 + 0.75 * (level - 1) / 4);
    return kBottomHz * std::pow(2.0, semitones / 12) * pitchFactor;
}

}  // namespace

void PlanTones(SYLINFO* units, int count) {
    for (int i = 0; i < count;) {
        if (!isSyllable(units[i].code)) {
            ++i;
            continue;
        }
        int n = 0;
        int last = GetProsodyLastSyl(i, units, count, &n);
        int j = 0;
        int prevTone = 255;
        for (int k = i; k <= last; ++k) {
            SYLINFO& r = units[k];
            if (!isSyllable(r.code)) continue;
            const double place = n > 1 ? static_cast<double>(j) / (n - 1) : 0;
            ++j;
            const int tone = r.code % 5;
            const bool tail = r.phrasePos >= 2 && (r.wordPos == 2 || r.wordPos == 3);
            const bool full = tail || n == 1;
            Shape s = toneShape(tone, prevTone, full, tail);
            double pf = jtTTS_PitchFactor(r.pitch) / 1000.0;
            r.f0[0] = static_cast<int16_t>(std::lround(levelHz(s.start, place, pf)));
            r.f0[1] = static_cast<int16_t>(std::lround(levelHz(s.mid, place, pf)));
            r.f0[2] = static_cast<int16_t>(std::lround(levelHz(s.end, place, pf)));
            // a reader's pace: syllables inside a word run short, a word's last one is held a
            // little and a phrase's last one longer
            static const double kMs[4] = {205, 190, 225, 240};
            double ms = kMs[std::min<int>(r.wordPos, 3)];
            if (tail) ms *= 1.3;
            if (tone == 4) ms *= 0.6;
            if (tone == 2 && full) ms *= 1.1;
            ms = ms * 1000 / jtTTS_SpeedFactor(r.speed);
            r.shapeMs = static_cast<int16_t>(std::lround(ms));
            prevTone = tone;
        }
        i = last + 1;
    }
}

}  // namespace tts
