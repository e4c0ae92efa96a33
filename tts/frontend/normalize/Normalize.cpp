// Text normalisation: rewrites the word blocks of one sentence so that every digit string,
// date, time, telephone number, unit, currency sign, placeholder and symbol becomes words
// that the rest of the front end can pronounce. First the say-as markup is honoured, then
// patterns found in the sentence text are handed to their readers, then each remaining block
// is rewritten by rules that look at its neighbours.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tts/frontend/normalize/NormalizeText.h"

namespace tts {

using namespace norm;

namespace norm {

// ---- markup ------------------------------------------------------------------------------

const TAGINFO* tagOf(const TAGINFO* tags, const CIKUAI& b) {
    return &tags[b.wc[0] - 768];
}

void SayasTagProc(const Blocks& src, Blocks& out, const TAGINFO* tags) {
    for (size_t i = 0; i < src.size(); ++i) {
        const CIKUAI& b = src[i];
        if (b.nType != 6 || !tags || tagOf(tags, b)->type != 101) {
            out.push_back(b);
            continue;
        }
        const TAGINFO* open = tagOf(tags, b);
        if (open->value == 100) continue;
        size_t j = i + 1;
        while (j < src.size() && src[j].nType != 6) ++j;
        if (j < src.size() && tagOf(tags, src[j])->type == 101 &&
            tagOf(tags, src[j])->value == 100) {
            size_t before = out.size();
            Sayas(src, out, i + 1, j, open->value);
            // every block of a letters or words span keeps that mark
            if (open->value <= 2)
                for (size_t k = before; k < out.size(); ++k) out[k].wKuaiFlag |= 0x0400;
            i = j;
        }
    }
}

void SpecialCharTagProc(Blocks& a, const TAGINFO* tags, const TTSCFG& def, const TTSCFG& run) {
    int punc = run.puncMode, digit = run.digitMode, eng = run.engMode;
    for (CIKUAI& b : a) {
        if (b.nType == 0) {
            b.nReadMode = static_cast<int16_t>(eng);
            if ((eng == 2 || eng == 3) && b.nReadFlag == -1)
                b.nReadFlag = static_cast<int16_t>(eng);
        } else if (b.nType == 1) {
            b.nReadMode = static_cast<int16_t>(digit);
            if ((digit == 1 || digit == 2) && b.nReadFlag == -1)
                b.nReadFlag = static_cast<int16_t>(digit);
        } else if (b.nType == 2) {
            b.nReadMode = static_cast<int16_t>(punc);
        } else if (b.nType == 6 && tags) {
            const TAGINFO* t = tagOf(tags, b);
            auto value = [&](int def) { return t->value == -1 ? def : t->value; };
            switch (t->type) {
                case 0:
                    punc = def.puncMode;
                    digit = def.digitMode;
                    eng = def.engMode;
                    break;
                case 3:
                    punc = value(def.puncMode);
                    b.nLen = 0;
                    break;
                case 4:
                    digit = value(def.digitMode);
                    b.nLen = 0;
                    break;
                case 5:
                    eng = value(def.engMode);
                    b.nLen = 0;
                    break;
                default:
                    break;
            }
        }
    }
    PurgeCiKuaiArray(a);
}

void GetSpellCode2(TTSENGINE* e, Blocks& a) {
    const DICTIONARY* dict = &e->generic->dict;
    for (CIKUAI& b : a) {
        if (b.nType == 5) {
            for (int i = 0; i < b.nLen; ++i)
                if (b.py[i] == -1) b.py[i] = static_cast<int16_t>(GetPinyin(dict, b.wc[i], -1));
            continue;
        }
        if (b.nType != 3 || b.py[0] != -1 || !e->cnFile || !dict->file) continue;
        WORDITEM head;
        uint32_t at = GetMatchItemOffset(dict, b.wc, b.nLen, &head);
        SUBITEM sub;
        if (at && (MatchPOSFromItemOffset(dict, at, b.nCiXin, head, &sub) ||
                   MatchPOSFromItemOffset(dict, at, -1, head, &sub))) {
            for (int i = 0; i < b.nLen; ++i)
                if (sub.py[i] != 0xFFFF) b.py[i] = static_cast<int16_t>(sub.py[i] | 0x8000);
            continue;
        }
        for (int i = 0; i < b.nLen; ++i) {
            uint16_t p = GetPinyin(dict, b.wc[i], b.nCiXin == kNoTag ? -1 : b.nCiXin);
            if (p == 0xFFFF) p = GetPinyin(dict, b.wc[i], -1);
            b.py[i] = static_cast<int16_t>(p);
        }
    }
}

bool CheckAllEnglish(const Blocks& a) {
    bool letters = false;
    for (const CIKUAI& b : a) {
        if (b.nType == 0)
            letters = true;
        else if (!(b.nType == 1 || (b.nType == 2 && b.wc[0] < 128)))
            return false;
    }
    return letters;
}

}  // namespace norm

int SpecialCharProc(TTSENGINE* e, CIKUAIARRAY& blocks, const TAGINFO* tags, const TTSCFG& def,
                    const TTSCFG& run, bool english) {
    try {
        if (AllocationFails(AllocSite::Normalization)) throw std::bad_alloc();
        SubstEnglishString(e, blocks);
        CIKUAIARRAY work;
        SayasTagProc(blocks, work, tags);
        blocks.clear();
        bool allEnglish = CheckAllEnglish(work);
        if (allEnglish && run.engMode == 1) {
            blocks = work;
        } else {
            Sent s;
            if (BuildProcText(work, true, &s))
                CheckPattern(work, blocks, s);
            else
                blocks = work;
        }
        work.clear();
        SpecialCharTagProc(blocks, tags, def, run);
        EnglishProc(e, blocks, english, allEnglish, run.engMode);
        Sent s;
        if (BuildProcText(blocks, false, &s))
            InternalRuleProc(e, blocks, work, s, 0);
        else
            work = blocks;
        GetSpellCode2(e, work);
        blocks.swap(work);
        return 0;
    } catch (const std::bad_alloc&) {
        // the sentence keeps the blocks it had; the engine reports its allocation error
        return ERR_MEMORY;
    }
}

}  // namespace tts
