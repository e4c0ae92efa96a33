// Part-of-speech tagging: a first-order hidden Markov model over 50 tags, solved by a Viterbi
// search over stretches of the sentence that end where a word has a single candidate.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tts/Engine.h"
#include "tts/frontend/TagSet.h"

namespace tts {

namespace {

constexpr int kTags = kTagCount;
constexpr uint16_t T(char a, char b = 0) {
    return tagCode(a, b);
}
const uint16_t* const g_tagList = kTagList;
const int32_t* const g_tagFreq = kTagFrequency;

int tagIndex(uint16_t tag) {
    for (int i = 0; i < kTags; ++i)
        if (g_tagList[i] == tag) return i;
    return -1;
}

// Transition probabilities without a package matrix: the pairs the model is known to hold and
// an even share for the others.
float builtInTransition(int prev, int cur) {
    for (const KnownTransition& k : kKnownTransitions)
        if (g_tagList[prev] == k.prev && g_tagList[cur] == k.cur) return k.p;
    return 1.0f / kTags;
}

float GetFrequency(uint16_t tag) {
    int i = tagIndex(tag);
    return i < 0 ? 0.f : static_cast<float>(g_tagFreq[i]);
}

struct Candidate {
    int32_t tag;
    uint16_t py[20];
    int32_t back;
    float cost;
};
using Row = std::vector<Candidate>;

Row GetAllPOS(TTSENGINE* e, const uint16_t* text, const CI& w) {
    Row row;
    int16_t t = static_cast<int16_t>(w.nCiXin);
    auto add = [&](int tag, float cost, const uint16_t* py) {
        if (row.size() >= 19) return;
        Candidate c{};
        c.tag = tag;
        c.cost = cost;
        for (int i = 0; i < 20; ++i) c.py[i] = py ? py[i] : 0xFFFF;
        row.push_back(c);
    };
    if (t > 0) {
        float cost =
            w.fProb - std::log(2079997.f) + std::log(GetFrequency(static_cast<uint16_t>(t)) + 1.f);
        add(t, std::max(cost, 0.f), nullptr);
        return row;
    }
    if (t == -29812) {
        add(T('n', 'r'), w.fProb + 0.36744705f, nullptr);
        add(T('n', 's'), w.fProb + 1.1792802f, nullptr);
    } else if (t < 0) {
        add(-t, w.fProb, nullptr);
    }
    const DICTIONARY* d = &e->generic->dict;
    WORDITEM head;
    uint32_t at =
        w.nLen > 0 ? GetMatchItemOffset(d, text + w.nStart, std::min<int>(w.nLen, 20), &head) : 0;
    if (at) {
        int K = head.subCount;
        uint32_t sub = at + 2 + 2u * head.len;
        for (int k = 0; k < K; ++k) {
            SUBITEM s;
            uint8_t b[6 + 40];
            uint32_t size = 6 + 2u * head.len;
            if (size > sizeof b || !jtReadAt(d->file, sub, b, size)) break;
            s.tag = pkg::rd16(b);
            s.freq = pkg::rd16(b + 2) | (static_cast<uint32_t>(pkg::rd16(b + 4)) << 16);
            for (int i = 0; i < 20; ++i)
                s.py[i] = i < std::min<int>(head.len, 20) ? pkg::rd16(b + 6 + 2 * i) : 0xFFFF;
            add(s.tag,
                std::log(GetFrequency(s.tag) + static_cast<float>(K)) -
                    std::log(static_cast<float>(s.freq) + 1.f),
                s.py);
            sub += size;
        }
    }
    if (row.empty()) {
        uint16_t none[20];
        std::fill(std::begin(none), std::end(none), 0xFFFF);
        add(0, 0.1f, none);
    }
    return row;
}

// The package's matrix when it carries one, else the built-in values.
float transition(const GENERICLIB* g, uint16_t prev, uint16_t cur) {
    int a = tagIndex(prev), b = tagIndex(cur);
    if (a < 0 || b < 0) return 1.0e-10f;
    if (g && g->tagTransitions.size() == static_cast<size_t>(kTags * kTags))
        return g->tagTransitions[static_cast<size_t>(a * kTags + b)];
    return builtInTransition(a, b);
}

void CalcBestPath(const GENERICLIB* g, std::vector<Row>& rows) {
    if (rows.back().size() > 1) rows.push_back(Row{Candidate{0, {}, -1, 0.f}});
    for (size_t r = 1; r < rows.size(); ++r) {
        for (Candidate& c : rows[r]) {
            float best = 0;
            int back = -1;
            for (size_t p = 0; p < rows[r - 1].size(); ++p) {
                const Candidate& pc = rows[r - 1][p];
                float cost = pc.cost - std::log(transition(g, static_cast<uint16_t>(pc.tag),
                                                           static_cast<uint16_t>(c.tag)));
                if (back < 0 || cost < best) {
                    best = cost;
                    back = static_cast<int>(p);
                }
            }
            c.back = back;
            c.cost += best;
        }
    }
}

}  // namespace

float ejTTS_GetPossibility(uint16_t prev, uint16_t cur) {
    return transition(nullptr, prev, cur);
}

float ejTTS_GetPossibility(const TTSENGINE* e, uint16_t prev, uint16_t cur) {
    return transition(e ? e->generic : nullptr, prev, cur);
}

int DoTag(TTSENGINE* e, const uint16_t* text, CIARRAY& words) {
    size_t i = 0;
    while (i < words.size()) {
        // a stretch ends at a word with a single candidate, or at the sentence's end
        std::vector<Row> rows;
        size_t first = i;
        for (; i < words.size(); ++i) {
            rows.push_back(GetAllPOS(e, text, words[i]));
            if (rows.back().size() == 1) {
                ++i;
                break;
            }
        }
        size_t stretch = rows.size();
        CalcBestPath(e ? e->generic : nullptr, rows);
        int pick = 0;
        if (rows.size() > stretch)
            pick = rows.back()[0].back;  // the appended row points back
        else {
            float best = rows.back()[0].cost;
            for (size_t k = 1; k < rows.back().size(); ++k)
                if (rows.back()[k].cost < best) {
                    best = rows.back()[k].cost;
                    pick = static_cast<int>(k);
                }
        }
        for (size_t r = stretch; r-- > 0;) {
            const Candidate& c = rows[r][static_cast<size_t>(std::max(pick, 0))];
            CI& w = words[first + r];
            w.nCiXin = static_cast<uint16_t>(c.tag);
            if (w.py[0] == -1 && c.py[0] != 0xFFFF)
                for (int k = 0; k < 20; ++k) w.py[k] = static_cast<int16_t>(c.py[k]);
            pick = c.back;
        }
    }
    return 1;
}

}  // namespace tts
