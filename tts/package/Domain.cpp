// The domain package's recorded prompts: loading, matching a sentence's syllable records
// against the prompt texts, and reading a prompt's audio.
#include <algorithm>
#include <cstring>

#include "tts/Engine.h"

namespace tts {

namespace {

constexpr int kDomainHeader = 296;
constexpr uint16_t kContinued = 0xFFFE;

uint16_t fold(uint16_t c) {
    return IsSBCAlphaChar(c) && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c;
}
uint16_t charOf(const SYLINFO& u) {
    return static_cast<uint16_t>(static_cast<uint8_t>(u.ch[0]) |
                                 (static_cast<uint8_t>(u.ch[1]) << 8));
}
const uint16_t* textOf(const DOMAINVOCLIB* lib, const DOMAINPROMPT& p) {
    return lib->pool.data() + p.textAt;
}
bool spelledDigit(uint16_t c) {
    // 零一二三四五六七八九幺
    static const uint16_t digits[] = {0xE3C1, 0xBBD2, 0xFEB6, 0xFDC8, 0xC4CB, 0xE5CE,
                                      0xF9C1, 0xDFC6, 0xCBB0, 0xC5BE, 0xDBE7};
    return std::find(std::begin(digits), std::end(digits), c) != std::end(digits);
}

}  // namespace

int LoadDomainVocLib(DOMAINVOCLIB* lib, FILE* file, uint32_t offset) {
    FreeDomainVocLib(lib);
    if (!file) return 4;
    uint8_t head[kDomainHeader + 4];
    if (!jtReadAt(file, offset, head, sizeof head)) return 5;
    std::memcpy(lib->header, head, kDomainHeader);
    uint32_t n = pkg::rd32(head + kDomainHeader);
    if (n > 65535) return 5;
    std::vector<uint8_t> table(static_cast<size_t>(n) * 8);
    if (n &&
        !jtReadAt(file, offset + sizeof head, table.data(), static_cast<uint32_t>(table.size())))
        return 5;
    try {
        lib->prompts.resize(n);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    uint32_t textBytes = 0, previousEnd = 0;
    for (uint32_t i = 0; i < n; ++i) {
        DOMAINPROMPT& p = lib->prompts[i];
        p.textLength = pkg::rd16(&table[i * 8]);
        p.mask = pkg::rd16(&table[i * 8 + 2]);
        p.audioEnd = pkg::rd32(&table[i * 8 + 4]);
        // Matching reads a prompt's first character before it knows the prompt's length.
        if (p.textLength < 2) {
            FreeDomainVocLib(lib);
            return kDomainPromptWithoutText;
        }
        p.audioStart = previousEnd;
        previousEnd = p.audioEnd;
        p.textAt = textBytes / 2;
        textBytes += p.textLength & ~1u;
    }
    std::vector<uint8_t> pool(textBytes);
    uint32_t poolAt = offset + static_cast<uint32_t>(sizeof head + table.size());
    if (textBytes && !jtReadAt(file, poolAt, pool.data(), textBytes)) {
        FreeDomainVocLib(lib);
        return 5;
    }
    lib->pool.resize(textBytes / 2);
    for (uint32_t i = 0; i < textBytes / 2; ++i) lib->pool[i] = pkg::rd16(&pool[i * 2]);
    lib->count = n;
    lib->audioOffset = poolAt + textBytes;
    lib->file = file;
    lib->loaded = true;
    return 0;
}

void FreeDomainVocLib(DOMAINVOCLIB* lib) {
    lib->prompts.clear();
    lib->pool.clear();
    lib->count = 0;
    lib->loaded = false;
}

int CheckDomainText(const SYLINFO* units, int available, const uint16_t* text, int length,
                    int* consumed) {
    int r = 0, t = 0;
    int want = length < 0 ? 1 : length;
    while (t < want) {
        if (text[t] == ' ') {
            ++t;
            continue;
        }
        while (r < available && (charOf(units[r]) == ' ' || units[r].code == 4400)) ++r;
        if (r >= available) return -1;
        uint16_t a = charOf(units[r]), b = text[t];
        if (IsSBCAlphaChar(a) && IsSBCAlphaChar(b)) {
            a = fold(a);
            b = fold(b);
        }
        if (a < b) return -1;
        if (a > b) return 1;
        ++r;
        ++t;
    }
    *consumed = r;
    return 0;
}

int MatchSegment(const DOMAINVOCLIB* lib, const SYLINFO* units, int i, int end, int* posClass,
                 int* consumed) {
    *consumed = 0;
    if (!lib->loaded || lib->count == 0 || i >= end) return -1;
    // binary search by first character
    int lo = 0, hi = static_cast<int>(lib->count) - 1, hit = -1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int used;
        int c = CheckDomainText(units + i, end - i, textOf(lib, lib->prompts[mid]), -1, &used);
        if (c == 0) {
            hit = mid;
            break;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (hit < 0) return -1;
    int first = hit, last = hit;
    int used;
    while (first > 0 && CheckDomainText(units + i, end - i, textOf(lib, lib->prompts[first - 1]),
                                        -1, &used) == 0)
        --first;
    while (last + 1 < static_cast<int>(lib->count) &&
           CheckDomainText(units + i, end - i, textOf(lib, lib->prompts[last + 1]), -1, &used) == 0)
        ++last;
    int best = -1, bestCount = 0;
    for (int k = first; k <= last; ++k) {
        const DOMAINPROMPT& p = lib->prompts[static_cast<size_t>(k)];
        int chars = p.textLength / 2;
        int n = 0;
        if (CheckDomainText(units + i, end - i, textOf(lib, p), chars, &n) != 0) continue;
        // a prompt never ends inside a spelled number
        if (i + n < end && n > 0 && spelledDigit(charOf(units[i + n - 1])) &&
            spelledDigit(charOf(units[i + n])))
            n = 0;
        const SYLINFO& f = units[i];
        bool start = f.phrasePos == 0 && (f.wordPos == 0 || f.wordPos == 3);
        int cls;
        if (f.phrasePos == 2 && f.phraseLen == 1 && f.phraseCount != 0) {
            cls = 3;
        } else {
            const SYLINFO& l = units[std::min(i + std::max(n, 1) - 1, end - 1)];
            bool ends = l.wordPos == 2 || l.wordPos == 3;
            if (l.phrasePos == 2)
                cls = start && ends ? 3 : start ? 0 : ends ? 2 : 1;
            else
                cls = start ? 0 : 1;
        }
        *posClass = cls;
        if (n > 0 && (p.mask & (1u << cls)) && n > bestCount) {
            best = k;
            bestCount = n;
        }
    }
    *consumed = bestCount;
    return best;
}

bool ConvertSegmentCode(const DOMAINVOCLIB* lib, const SYLINFO* units, uint16_t* codes, int end) {
    bool placed = false;
    for (int i = 0; i < end;) {
        int cls = 0, n = 0;
        int k = MatchSegment(lib, units, i, end, &cls, &n);
        if (k >= 0) {
            int steps = 0, at = i;
            while (at < i + n) at += std::max<int>(units[at].span, 1), ++steps;
            if (at == i + n) {
                int cover = n;
                if (units[i].code >= 4400 && i + 1 < end && units[i + 1].wordLen)
                    cover = units[i + 1].wordLen;
                codes[i] = static_cast<uint16_t>(16000 + k);
                for (int c = 1; c < cover && i + c < end; ++c) codes[i + c] = kContinued;
                i += std::max(cover, 1);
                placed = true;
                continue;
            }
        }
        codes[i] = units[i].code;
        ++i;
    }
    return placed;
}

int GetDomainCodeInfo(const DOMAINVOCLIB* lib, int index, uint32_t* position, uint32_t* length) {
    if (index < 0 || static_cast<uint32_t>(index) >= lib->count) {
        *position = 0;
        *length = 0;
        return 0;
    }
    const DOMAINPROMPT& p = lib->prompts[static_cast<size_t>(index)];
    *position = lib->audioOffset + p.audioStart;
    *length = p.audioEnd >= p.audioStart ? p.audioEnd - p.audioStart : 0;
    return 1;
}

uint32_t DomainVocLibGetData(const DOMAINVOCLIB* lib, uint8_t* buffer, uint32_t position,
                             uint32_t length) {
    if (!lib->file || !jtReadAt(lib->file, position, buffer, length)) return 0;
    return length;
}

}  // namespace tts
