// Prosody rules: weighted patterns over word blocks (tag and length per block) either merge
// blocks into one or mark joins between them; the best sequence of rule applications over the
// sentence is found by a best-path search.
#include <algorithm>
#include <vector>

#include "tts/Engine.h"

namespace tts {

namespace {

struct RuleResult {
    uint8_t matched;
    uint8_t action;
    uint8_t n;
    int16_t backPos = -1;
    int16_t backResult = -1;
    float score = 0;
    float weight;
};

struct KindPair {
    uint32_t offset, count;
};

bool readPairs(const PRULELIB& lib, uint32_t blockOffset, KindPair pairs[5]) {
    uint8_t b[40];
    if (!jtReadAt(lib.file, lib.offset + blockOffset, b, sizeof b)) return false;
    for (int k = 0; k < 5; ++k) pairs[k] = {pkg::rd32(b + 8 * k), pkg::rd32(b + 8 * k + 4)};
    return true;
}

int blockKey(const PRULELIB& lib, uint16_t tag) {
    if (tag == 0xFFFF) return 0;
    int x = tag & 0xFF, y = tag >> 8;
    int v = y ? (x - 96) * (y - 96) : x - 96;
    if (v < 0 || v > 728) return 0;
    if (v > 26) {
        for (int k = 26; k <= 40; ++k)
            if (lib.keys[k] == v) return k;
        return 0;
    }
    return v;
}

void MatchOneIndexRule(const PRULELIB& lib, const KindPair& kind, const CIKUAIARRAY& blocks,
                       int start, std::vector<RuleResult>& out) {
    if (start < 0 || kind.count == 0) return;
    // the kind's rules are read in pieces of at most 3072 bytes, each rule whole
    constexpr uint32_t kPiece = 3072;
    uint8_t piece[kPiece];
    uint32_t pieceAt = 0, pieceLen = 0;
    uint32_t at = lib.offset + kind.offset;
    auto bytesAt = [&](uint32_t pos, uint32_t n) -> const uint8_t* {
        if (pos < pieceAt || pos + n > pieceAt + pieceLen) {
            if (n > kPiece) return nullptr;
            pieceAt = pos;
            pieceLen = kPiece;
            // the last piece of the file may be shorter
            while (pieceLen >= n && !jtReadAt(lib.file, pieceAt, piece, pieceLen)) pieceLen /= 2;
            if (pieceLen < n) return nullptr;
        }
        return piece + (pos - pieceAt);
    };
    for (uint32_t r = 0; r < kind.count; ++r) {
        const uint8_t* head = bytesAt(at, 8);
        if (!head) return;
        int n = head[1];
        if (start + n > static_cast<int>(blocks.size())) return;
        const uint8_t action = head[0];
        const uint32_t weight = pkg::rd32(head + 4);
        const uint8_t* cond = n > 0 ? bytesAt(at + 8, 12u * n) : head;
        if (!cond) return;
        at += 8 + 12u * n;
        bool match = true;
        for (int j = 0; j < n && match; ++j) {
            const CIKUAI& b = blocks[static_cast<size_t>(start + j)];
            int len = cond[12 * j + 1];
            uint16_t tag = pkg::rd16(&cond[12 * j + 10]);
            match = !(b.wKuaiFlag & 0x0040) && (tag == 0 || tag == b.nCiXin) &&
                    (len == 0 || len == b.nLen);
        }
        if (match)
            out.push_back(
                RuleResult{1, action, static_cast<uint8_t>(n), -1, -1, 0, weight / 100000.f});
    }
}

RuleResult defaultResult() {
    return RuleResult{0, 0, 0, -1, -1, 0, 0.01f};
}

}  // namespace

void PurgeCiKuaiArray(CIKUAIARRAY& blocks) {
    blocks.erase(
        std::remove_if(blocks.begin(), blocks.end(), [](const CIKUAI& b) { return b.nLen == 0; }),
        blocks.end());
}

int ProsodyRuleDetect(TTSENGINE* e, CIKUAIARRAY& blocks) {
    const PRULELIB& lib = e->generic->prule;
    KindPair base[5];
    if (!lib.file || !readPairs(lib, lib.blocks[0], base)) return 1;
    const int count = static_cast<int>(blocks.size());
    std::vector<std::vector<RuleResult>> results(static_cast<size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
        const CIKUAI& b = blocks[static_cast<size_t>(i)];
        auto& here = results[static_cast<size_t>(i)];
        if (b.nType == 3) {
            KindPair own[5];
            int key = blockKey(lib, b.nCiXin);
            if (!readPairs(lib, lib.blocks[key], own)) std::copy(base, base + 5, own);
            auto match = [&](int kind, int start) {
                MatchOneIndexRule(lib, own[kind], blocks, start, here);
                if (key != 0) MatchOneIndexRule(lib, base[kind], blocks, start, here);
            };
            match(0, i);
            if (b.nLen == 1) {
                if (i > 0) match(1, i - 1);
                if (i + 1 < count && blocks[static_cast<size_t>(i + 1)].nType != 2) {
                    match(2, i);
                    match(3, i);
                    if (i > 0) match(4, i - 1);
                }
            }
        }
        if (here.empty()) here.push_back(defaultResult());
    }
    results[static_cast<size_t>(count)].push_back(defaultResult());
    // best path
    for (auto& r : results[0]) r.score = 1;
    for (int j = 0; j < count; ++j) {
        for (size_t ri = 0; ri < results[static_cast<size_t>(j)].size(); ++ri) {
            const RuleResult& r = results[static_cast<size_t>(j)][ri];
            int target = (r.matched && r.action == 0 && r.n > 0) ? j + r.n : j + 1;
            if (target > count) continue;
            for (auto& t : results[static_cast<size_t>(target)]) {
                float s = r.score * r.weight;
                if (s > t.score || t.backPos < 0) {
                    t.score = s;
                    t.backPos = static_cast<int16_t>(j);
                    t.backResult = static_cast<int16_t>(ri);
                }
            }
        }
    }
    // apply the rules on the path
    const RuleResult* at = &results[static_cast<size_t>(count)][0];
    while (at->backPos >= 0) {
        int pos = at->backPos;
        const RuleResult& r =
            results[static_cast<size_t>(pos)][static_cast<size_t>(at->backResult)];
        CIKUAI& b = blocks[static_cast<size_t>(pos)];
        if (r.matched) {
            if (r.action == 1)
                b.wKuaiFlag |= 0x0001;
            else if (r.action == 2)
                b.wKuaiFlag |= 0x0002;
            else if (r.action != 0)
                b.wKuaiFlag |= 0x0004;
            else {
                int total = b.nLen;
                for (int k = 1; k < r.n && pos + k < count; ++k)
                    total += blocks[static_cast<size_t>(pos + k)].nLen;
                if (total <= 20) {
                    for (int k = 1; k < r.n && pos + k < count; ++k) {
                        CIKUAI& m = blocks[static_cast<size_t>(pos + k)];
                        for (int c = 0; c < m.nLen; ++c) {
                            b.wc[b.nLen] = m.wc[c];
                            b.py[b.nLen] = m.py[c];
                            b.nCharCiXin[b.nLen] = m.nCharCiXin[c];
                            b.nCharIndex[b.nLen] = m.nCharIndex[c];
                            ++b.nLen;
                        }
                        m.nLen = 0;
                    }
                }
            }
        }
        at = &r;
    }
    PurgeCiKuaiArray(blocks);
    return 1;
}

}  // namespace tts
