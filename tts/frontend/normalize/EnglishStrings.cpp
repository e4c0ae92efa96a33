// English strings inside Chinese text: fixed expressions are merged first; then, with an
// English package, each run of English blocks is either spelled by the Chinese voice or handed
// to the English front end (its characters moved to the English unit codes 256..383).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "tts/frontend/normalize/Normalize.h"

namespace tts {

namespace {

struct Subst {
    const char* from;
    const char* to;
};
const Subst kSubstEng[] = {{"E-Mail", "Email"}, {"E_Mail", "Email"}, {"Dr.", "doctor"}};
const char* const kMergeEng[] = {
    "3DNow",        "AT&T",          "A.M.",           "P.M.",       "B.C.",
    "i.e.",         "CD-ROM",        "Windows 95",     "Windows 98", "Windows 2000",
    "Windows NT",   "father-in-law", "fathers-in-law", "ice-cream",  "living-room",
    "living-rooms", "so-called",     "upside-down",    "up-to-date", "well-known",
    "world-wide",   "X-ray",         "Rolls-Royce",    "St.Paul",    "postal code"};
const char* const kNotLetter[] = {"B.C.", "by",     "cry",     "dry", "fly",  "fry", "my",
                                  "P.M.", "rhythm", "rhythms", "shy", "sky",  "sly", "spy",
                                  "try",  "why",    "Ctrl",    "Dr",  "Lynx", "Mr",  "Ms",
                                  "SQL",  "tmp",    "Mr.",     "Mrs", "Lynch"};

uint16_t lower(uint16_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c;
}

// The expression spread over consecutive blocks from b: blocks covered, or 0.
int CheckEngString(const CIKUAIARRAY& a, size_t b, const char* expr) {
    size_t n = std::strlen(expr), at = 0;
    size_t i = b;
    while (at < n && i < a.size()) {
        const CIKUAI& k = a[i];
        if (k.nType != 0 && k.nType != 1 && k.nType != 2) return 0;
        if (at + static_cast<size_t>(k.nLen) > n) return 0;
        for (int c = 0; c < k.nLen; ++c)
            if (lower(k.wc[c]) != lower(static_cast<uint8_t>(expr[at + static_cast<size_t>(c)])))
                return 0;
        at += static_cast<size_t>(k.nLen);
        ++i;
    }
    return at == n ? static_cast<int>(i - b) : 0;
}

bool GetSubEngIndex(const CIKUAIARRAY& a, size_t b, int* covered, std::string* text) {
    for (const Subst& s : kSubstEng)
        if (int n = CheckEngString(a, b, s.from)) {
            *covered = n;
            *text = s.to;
            return true;
        }
    for (const char* m : kMergeEng)
        if (int n = CheckEngString(a, b, m)) {
            *covered = n;
            *text = m;
            return true;
        }
    // don't, it's
    if (a[b].nType == 0 && b + 2 < a.size() && a[b + 1].nType == 2 && a[b + 1].nLen == 1 &&
        a[b + 1].wc[0] == '\'' && a[b + 2].nType == 0 &&
        ((a[b + 2].nLen == 1 && lower(a[b + 2].wc[0]) == 't') || lower(a[b + 2].wc[0]) == 's')) {
        text->assign(a[b].wc, a[b].wc + a[b].nLen);
        *text += '\'';
        *text += static_cast<char>(a[b + 2].wc[0]);
        *covered = 3;
        return true;
    }
    return false;
}

bool isLetterBlock(const CIKUAI& b) {
    return b.nType == 0;
}
bool isAsciiSymbolBlock(const CIKUAI& b) {
    return b.nType == 2 && b.nLen == 1 && b.wc[0] < 128;
}

bool sameWord(const CIKUAI& b, const char* w) {
    if (static_cast<size_t>(b.nLen) != std::strlen(w)) return false;
    for (int i = 0; i < b.nLen; ++i)
        if (lower(b.wc[i]) != lower(static_cast<uint8_t>(w[i]))) return false;
    return true;
}

bool AllConsonant(const CIKUAI& b) {
    for (int i = 0; i < b.nLen; ++i)
        if (b.wc[i] < 128 && std::strchr("aeiouAEIOU", static_cast<char>(b.wc[i]))) return false;
    for (const char* w : kNotLetter)
        if (sameWord(b, w)) return false;
    return true;
}

bool IsAllUpper(const CIKUAIARRAY& a, size_t first, size_t end) {
    for (size_t i = first; i < end; ++i)
        if (isLetterBlock(a[i]))
            for (int c = 0; c < a[i].nLen; ++c)
                if (std::islower(a[i].wc[c])) return false;
    return true;
}

bool HasEnglishCiKuai(const CIKUAIARRAY& a, size_t b, size_t end) {
    auto joiner = [&](size_t k) {
        return a[k].nType == 2 && a[k].nLen == 1 && (a[k].wc[0] == ' ' || a[k].wc[0] == '\'');
    };
    if (b + 2 < end && joiner(b + 1) && isLetterBlock(a[b + 2])) return true;
    if (b >= 2 && joiner(b - 1) && isLetterBlock(a[b - 2])) return true;
    return false;
}

bool CanReadByLetter(const CIKUAIARRAY& a, size_t b, size_t first, size_t end) {
    const CIKUAI& k = a[b];
    if (k.nLen == 1 || AllConsonant(k)) return true;
    if (k.nLen > 6) return false;
    for (int i = 0; i < k.nLen; ++i)
        if (!(k.wc[i] >= 'A' && k.wc[i] <= 'Z')) return false;
    return !(IsAllUpper(a, first, end) && HasEnglishCiKuai(a, b, end));
}

void SetEngReadType(CIKUAIARRAY& a, size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
        CIKUAI& k = a[i];
        if (!isLetterBlock(k)) continue;
        if (k.nReadFlag == 10)
            k.nReadFlag = 22;
        else if (k.nReadFlag == 3)
            k.nReadFlag = 2;
        else if (k.nReadFlag == -1)
            k.nReadFlag = CanReadByLetter(a, i, first, end) ? 2 : 20;
    }
}

size_t ProcessEnglishString(CIKUAIARRAY& a, size_t first, bool allEnglish, int engMode) {
    size_t end = first;
    bool autoCase = false;
    while (end < a.size()) {
        const CIKUAI& k = a[end];
        if (isLetterBlock(k)) {
            if (k.nReadFlag != 2 && k.nReadFlag != 3) autoCase = true;
        } else if (!((k.nType == 1 && engMode == 1) || isAsciiSymbolBlock(k))) {
            break;
        }
        ++end;
    }
    while (end > first && isAsciiSymbolBlock(a[end - 1])) --end;
    if (end == first) return 1;
    SetEngReadType(a, first, end);
    int words = 0;
    bool letters = false, digits = false;
    for (size_t i = first; i < end; ++i) {
        if (isLetterBlock(a[i])) {
            letters = true;
            if (a[i].nReadFlag == 20 || a[i].nReadFlag == 22) ++words;
        }
        if (a[i].nType == 1) digits = true;
    }
    bool english = (engMode == 1 && letters && words > 0) ||
                   (autoCase && (words > 0 || (digits && letters && allEnglish)));
    if (!english) return end - first;
    for (size_t i = first; i < end; ++i) {
        CIKUAI& k = a[i];
        if (isAsciiSymbolBlock(k)) {
            if (k.wc[0] == '&') {
                const char* andWord = " and ";
                for (int c = 0; c < 5; ++c) k.wc[c] = static_cast<uint16_t>(andWord[c]);
                k.nLen = 5;
            }
            k.nType = 0;
            k.nReadFlag = 20;
        } else if (isLetterBlock(k) && k.nReadFlag == 2) {
            k.nReadFlag = 21;
        }
    }
    for (size_t i = first; i < end; ++i) {
        CIKUAI& k = a[i];
        bool capitals = k.nLen > 0;
        for (int c = 0; c < k.nLen; ++c) capitals = capitals && k.wc[c] >= 'A' && k.wc[c] <= 'Z';
        if (capitals) {
            k.nReadMode = 2;
            continue;
        }
        for (int c = 0; c < k.nLen; ++c)
            if (k.wc[c] < 128) k.wc[c] = static_cast<uint16_t>(k.wc[c] + 256);
    }
    return end - first;
}

}  // namespace

void SubstEnglishString(TTSENGINE*, CIKUAIARRAY& a) {
    bool changed = false;
    for (size_t b = 0; b < a.size(); ++b) {
        if (a[b].nLen <= 0 || (a[b].nType != 0 && a[b].nType != 1)) continue;
        int covered = 0;
        std::string text;
        if (!GetSubEngIndex(a, b, &covered, &text)) continue;
        CIKUAI& k = a[b];
        int n = static_cast<int>(std::min<size_t>(text.size(), 20));
        for (int i = 0; i < n; ++i) k.wc[i] = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
        k.nLen = static_cast<int16_t>(n);
        k.nType = 0;
        for (int i = 1; i < covered; ++i) a[b + static_cast<size_t>(i)].nLen = 0;
        b += static_cast<size_t>(covered) - 1;
        changed = true;
    }
    if (changed) PurgeCiKuaiArray(a);
}

void EnglishProc(TTSENGINE*, CIKUAIARRAY& a, bool english, bool allEnglish, int engMode) {
    if (!english) return;
    for (size_t i = 0; i < a.size();) {
        const CIKUAI& k = a[i];
        if (isLetterBlock(k) || (k.nType == 1 && engMode == 1))
            i += std::max<size_t>(ProcessEnglishString(a, i, allEnglish, engMode), 1);
        else
            ++i;
    }
}

}  // namespace tts
