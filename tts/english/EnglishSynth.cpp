// The English embedded synthesiser: the phones of each English word are grouped into
// syllable-like chunks, each chunk is looked up among the English package's recorded units
// (preferring the same position in the word and the same stress, else parts of related units),
// and the chosen audio is written into the phone records for playback.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include "tts/Engine.h"
#include "tts/english/EnglishFrontEnd.h"

namespace tts {

namespace {

constexpr uint32_t kMagic = 0x44676E45;
constexpr int kUnitNumbers = 3405;

enum Phone {
    SIL,
    AA,
    AE,
    AO,
    AW,
    AX,
    AY,
    B,
    CH,
    D,
    DH,
    EH,
    ER,
    EY,
    F,
    G,
    HH,
    IH,
    IY,
    JH,
    K,
    L,
    M,
    N,
    NG,
    OW,
    OY,
    P,
    R,
    S,
    SH,
    T,
    TH,
    UH,
    UW,
    V,
    W,
    Y,
    Z,
    ZH,
    AH,
    AR,
    YUH,
    YUW,
    YAX,
    TS,
    TR,
    DR,
    DZ
};

int vowelNo(int p) {
    static const std::array<int, 49> t = [] {
        std::array<int, 49> a{};
        int order[] = {AA, AE, AO, AW, AX, AY, EH, ER,  EY,  IH,
                       IY, OW, OY, UH, UW, AH, AR, YUH, YUW, YAX};
        for (int i = 0; i < 20; ++i) a[static_cast<size_t>(order[i])] = i + 1;
        return a;
    }();
    return p >= 0 && p < 49 ? t[static_cast<size_t>(p)] : 0;
}
int unvoicedOnset(int p) {
    int order[] = {CH, F, HH, K, P, S, SH, T, TH, TS, TR};
    for (int i = 0; i < 11; ++i)
        if (order[i] == p) return i + 1;
    return 0;
}
int unvoicedSingle(int p) {
    int n = unvoicedOnset(p);
    return p == TR ? 0 : n;
}
const int kVB[16] = {B, D, DH, G, JH, L, M, N, R, V, W, Y, Z, ZH, DR, DZ};
int voicedOnset(int p) {
    for (int i = 0; i < 16; ++i)
        if (kVB[i] == p) return i + 1;
    return 0;
}
int coda(int p) {
    int order[] = {L, M, N, NG, R};
    for (int i = 0; i < 5; ++i)
        if (order[i] == p) return i + 1;
    return 0;
}
int voicedSingle(int p) {
    int order[] = {B, D, DH, G, JH, L, M, N, NG, V, Z, ZH, DZ};
    for (int i = 0; i < 13; ++i)
        if (order[i] == p) return i + 1;
    return 0;
}
bool onset(int p) {
    return unvoicedOnset(p) || voicedOnset(p);
}

}  // namespace

struct ENGEMB {
    uint32_t magic;
    uint32_t records;
    FILE* file;
    uint32_t voiceData;           // absolute offset of the English voice's coded audio
    std::vector<uint32_t> index;  // unit number x 6 slots
    std::vector<int> lastUnits;
};

int EngEmb_PhoneID2SylID(const std::vector<int>& in) {
    std::vector<int> p = in;
    if (p.empty()) return 0;
    if (p.size() == 1) {
        int x = p[0];
        if (x == Y) x = IH;
        if (x == W) x = UH;
        if (x == R) x = AX;
        if (int v = vowelNo(x)) return v;
        if (int u = unvoicedSingle(x)) return u + 20;
        if (int s = voicedSingle(x)) return s + 30;
        return 0;
    }
    if (p.size() == 2) {
        if (int v = vowelNo(p[1])) {
            if (int u = unvoicedOnset(p[0])) return 20 * u + v + 23;
            if (int b = voicedOnset(p[0])) return 20 * b + v + 243;
        }
        if (int v = vowelNo(p[0]))
            if (int e = coda(p[1])) return 5 * v + e + 578;
        return 0;
    }
    if (p.size() == 3) {
        int v = vowelNo(p[1]), e = coda(p[2]);
        if (!v || !e) return 0;
        if (int u = unvoicedOnset(p[0])) return 100 * u + 5 * v + e + 578;
        if (int b = voicedOnset(p[0])) return 100 * b + 5 * v + e + 1678;
    }
    return 0;
}

int EngEmb_Initial(FILE* file, ENGEMB** out, const uint8_t* header, void*) {
    *out = nullptr;
    if (!file) return 0;
    auto* s = new (std::nothrow) ENGEMB{};
    if (!s) return 2;
    try {
        s->index.assign(static_cast<size_t>(kUnitNumbers) * 6, 0);
    } catch (const std::bad_alloc&) {
        delete s;
        return 2;
    }
    s->magic = kMagic;
    s->file = file;
    s->voiceData = pkg::rd32(header + 28) + kEnglishVoiceData;
    uint32_t at = pkg::rd32(header + 36), size = pkg::rd32(header + 40);
    s->records = size / 16;
    std::vector<uint8_t> all(size);
    if (size && !jtReadAt(file, at, all.data(), size)) s->records = 0;
    for (uint32_t i = 0; i < s->records; ++i) {
        const uint8_t* r = &all[i * 16];
        int pos = r[2], stress = r[3];
        int unit = pkg::rd16(r + 4);
        if (unit >= kUnitNumbers) continue;
        int cls = pos == 0 ? 0 : pos == 3 ? 1 : 2;
        int slot = cls + (stress == 1 ? 3 : 0);
        s->index[static_cast<size_t>(unit) * 6 + static_cast<size_t>(slot)] = at + 16 * i;
    }
    s->index[0] = 0;
    *out = s;
    return 0;
}

int EngEmb_Free(ENGEMB* s) {
    if (!s || s->magic != kMagic) return 4;
    s->magic = 0;
    delete s;
    return 0;
}

uint32_t EngEmb_GetCurrentSample(const ENGEMB* s, int unit, int cls, int slot, int* distance) {
    auto at = [&](int c, int sl) {
        return s->index[static_cast<size_t>(unit) * 6 + static_cast<size_t>(c + sl)];
    };
    int other = slot == 0 ? 3 : 0;
    if (unit < 0 || unit >= kUnitNumbers) {
        *distance = 6;
        return 0;
    }
    if (uint32_t r = at(cls, slot)) {
        *distance = 0;
        return r;
    }
    if (uint32_t r = at(cls, other)) {
        *distance = 1;
        return r;
    }
    for (int i = 0; i < 3; ++i) {
        if (i == cls) continue;
        int far = std::abs(i - cls) == 1 ? 0 : 2;
        if (uint32_t r = at(i, slot)) {
            *distance = 2 + far;
            return r;
        }
        if (uint32_t r = at(i, other)) {
            *distance = 3 + far;
            return r;
        }
    }
    *distance = 6;
    return 0;
}

const std::vector<int>& EngEmb_LastUnits(const ENGEMB* s) {
    static const std::vector<int> none;
    return s ? s->lastUnits : none;
}

namespace {

struct Chunk {
    int unit = 0;
    int first = 0;
    int covered = 1;
    int position = 0;  // 0 word-initial, 1 word-final, 2 whole word, 3 medial
    bool stressed = false;
    uint32_t part1 = 0, part2 = 0;
    int mode1 = 7, mode2 = 0;  // segments played: 1 onset, 2 vowel, 4 coda
};

bool wordStartOf(const SYLINFO& u) {
    return u.posInWord == 0;
}
bool wordEndOf(const SYLINFO& u) {
    return u.posInWord + 1 >= u.wordLen;
}

// Best of candidate units (lowest distance, earlier on ties).
uint32_t best(const ENGEMB* s, const std::vector<int>& cands, int cls, int slot) {
    uint32_t found = 0;
    int bestD = 6;
    for (int n : cands) {
        int d;
        uint32_t r = EngEmb_GetCurrentSample(s, n, cls, slot, &d);
        if (r && d < bestD) {
            bestD = d;
            found = r;
        }
    }
    return found;
}

int EngEmb_Synthesis(ENGEMB* s, SYLINFO* units, int count) {
    if (!s || s->magic != kMagic) return 4;
    if (s->records == 0) return 3;
    if (count <= 0) return 5;
    std::vector<Chunk> chunks;
    for (int i = 0; i < count;) {
        if (units[i].code == 4400) {
            Chunk c;
            c.unit = 0;
            c.first = i;
            chunks.push_back(c);
            ++i;
            continue;
        }
        std::vector<int> phones, combined;
        std::vector<int> recs;
        for (int k = i; k < count && k < i + 6; ++k) {
            if (units[k].code == 4400) break;
            int p = units[k].code - 4400;
            if (!phones.empty()) {
                int q = phones.back();
                int merged = -1;
                if (q == Y && (p == UH || p == UW || p == AX))
                    merged = p == UH ? YUH : p == UW ? YUW : YAX;
                if (q == T && (p == S || p == R)) merged = p == S ? TS : TR;
                if (q == D && (p == R || p == Z)) merged = p == R ? DR : DZ;
                if (merged >= 0) {
                    phones.back() = merged;
                    combined.back() = 1;
                    recs.push_back(k);
                    if (wordEndOf(units[k])) break;
                    continue;
                }
            }
            phones.push_back(p);
            combined.push_back(0);
            recs.push_back(k);
            if (wordEndOf(units[k])) break;
        }
        if (phones.empty()) {
            ++i;
            continue;
        }
        auto ph = [&](size_t k) { return k < phones.size() ? phones[k] : -1; };
        size_t len = 1;
        if (phones.size() >= 3 && onset(ph(0)) && vowelNo(ph(1)) && coda(ph(2)) && !vowelNo(ph(3)))
            len = 3;
        else if ((onset(ph(0)) && vowelNo(ph(1))) ||
                 (vowelNo(ph(0)) && coda(ph(1)) && !vowelNo(ph(2))))
            len = 2;
        len = std::min(len, phones.size());
        Chunk c;
        c.unit = EngEmb_PhoneID2SylID(
            std::vector<int>(phones.begin(), phones.begin() + static_cast<long>(len)));
        c.first = i;
        int covered = static_cast<int>(len);
        for (size_t k = 0; k < len; ++k) covered += combined[k];
        c.covered = covered;
        const SYLINFO& a = units[i];
        const SYLINFO& z = units[std::min(i + covered - 1, count - 1)];
        bool starts = wordStartOf(a), ends = wordEndOf(z);
        c.position = starts && ends ? 2 : starts ? 0 : ends ? 1 : 3;
        for (int k = i; k < i + covered && k < count; ++k)
            if (units[k].stress == 1 && vowelNo(units[k].code - 4400)) c.stressed = true;
        chunks.push_back(c);
        i += covered;
    }
    s->lastUnits.clear();
    for (Chunk& c : chunks) {
        s->lastUnits.push_back(c.unit);
        if (c.unit == 0) continue;
        int cls = c.position == 0 ? 0 : c.position == 3 ? 1 : 2;
        int slot = c.stressed ? 3 : 0;
        int d;
        c.part1 = EngEmb_GetCurrentSample(s, c.unit, cls, slot, &d);
        c.mode1 = 7;
        if (c.part1) continue;
        int n = c.unit;
        // The best record among eleven table entries a column apart, from the first on.
        auto column = [&](int first, int width) {
            std::vector<int> cands;
            for (int k = 0; k <= 10; ++k) cands.push_back(first + width * k);
            return best(s, cands, cls, slot);
        };
        // Without a record of its own the syllable is pieced from two: the best of its row of the
        // table for the first part and the best of its column for the second.
        auto rowAndColumn = [&](int columnBase, int width, int columnMode) {
            int r = (n - columnBase) % width;
            std::vector<int> row;
            for (int j = 0; j < width; ++j) row.push_back(n - r + j);
            c.part1 = best(s, row, cls, slot);
            c.mode1 = 1;
            c.part2 = column(r + columnBase, width);
            c.mode2 = columnMode;
        };
        if (n <= 20) {
            c.part1 = column(n + 43, 20);
            c.mode1 = 2;
        } else if (n <= 263) {
            rowAndColumn(44, 20, 2);
        } else if (n <= 583) {
            rowAndColumn(44, 20, 2);
            if (!c.part1) c.part1 = best(s, {voicedSingle(kVB[(n - 264) / 20]) + 30}, cls, slot);
        } else if (n <= 683) {
            c.part1 = column(n + 100, 100);
            c.mode1 = 6;
        } else if (n <= 1783) {
            rowAndColumn(684, 100, 6);
        } else if (n <= 3383) {
            rowAndColumn(684, 100, 6);
            if (!c.part1) c.part1 = best(s, {voicedSingle(kVB[(n - 1784) / 100]) + 30}, cls, slot);
        }
    }
    auto write = [&](SYLINFO& u, uint32_t rec, int mode, int* recPos) {
        uint8_t r[16];
        if (!jtReadAt(s->file, rec, r, 16)) return;
        uint16_t seg[3] = {pkg::rd16(r + 6), pkg::rd16(r + 8), pkg::rd16(r + 10)};
        uint32_t off = pkg::rd32(r + 12);
        uint32_t skip = 0, len = 0;
        bool started = false;
        for (int k = 0; k < 3; ++k) {
            if (mode & (1 << k)) {
                started = true;
                len += seg[k];
            } else if (!started) {
                skip += seg[k];
            }
        }
        u.dataOffset = s->voiceData + off + skip;
        u.dataLength = len;
        *recPos = r[2];
    };
    for (const Chunk& c : chunks) {
        SYLINFO& u = units[c.first];
        for (int k = c.first; k < c.first + c.covered && k < count; ++k) units[k].dataLength = 0;
        if (c.unit == 0) {
            u.dataLength = 0;
            u.pause = 30;
            continue;
        }
        if (!c.part1) {
            u.dataLength = 0;
            u.pause = 0;
            continue;
        }
        int recPos = 0;
        write(u, c.part1, c.mode1, &recPos);
        if (c.part2 && c.first + 1 < count) {
            int p2 = 0;
            write(units[c.first + 1], c.part2, c.mode2, &p2);
        } else {
            bool endsWord = c.position == 1 || c.position == 2;
            bool recEnds = recPos == 1 || recPos == 2;
            if (endsWord)
                u.pause = recEnds ? 0 : 30;
            else if (recEnds)
                u.dataLength = u.dataLength * 9 / 10;
        }
    }
    return 0;
}

}  // namespace

int EngEmb_Synth(ENGEMB* s, SYLINFO* units, int count) {
    for (int i = 0; i < count;) {
        if (units[i].code < 4400 || units[i].code > 4441) {
            ++i;
            continue;
        }
        int j = i;
        while (j < count && units[j].code >= 4400 && units[j].code <= 4441) ++j;
        int r = EngEmb_Synthesis(s, units + i, j - i);
        if (r) return r;
        i = j;
    }
    return 0;
}

}  // namespace tts
