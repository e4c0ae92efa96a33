// The Chinese front end: one sentence of internal codes in, one analysis record per syllable,
// symbol, markup event or phone out. The stages run in a fixed order: clean-up, segmentation,
// tagging and readings, normalisation, prosody rules and regrouping, the analysis records,
// prosodic words, breath groups and phrase boundaries, and last the tone changes.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tts/Engine.h"
#include "tts/english/EnglishFrontEnd.h"
#include "tts/frontend/Rules.h"
#include "tts/frontend/normalize/Normalize.h"
#include "tts/text/Syllables.h"

namespace tts {

namespace {

using Text = std::vector<uint16_t>;  // without the terminating 0

constexpr uint16_t tag2(char a, char b = 0) {
    return static_cast<uint16_t>(static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8));
}
constexpr uint16_t kTagW = tag2('w');

const TAGINFO* GetTagInfo(const TAGINFO* tags, uint16_t code) {
    return &tags[code - 768];
}
bool isMarker(uint16_t c) {
    return c >= 768 && c <= 4095;
}

// ---- clean-up ----------------------------------------------------------------------------

void DBC2SBC(Text& t) {
    for (auto& c : t) {
        if ((c & 0xFF) == 0xA3 && c >= 0x4000 && (c >> 8) != 0xA4) {
            int trail = c >> 8;
            if (trail >= 0xA1 && trail <= 0xFE) c = static_cast<uint16_t>(trail - 0x80);
        }
    }
}

// Variant forms (small, vertical and compatibility marks) and the ordinary mark each is read as.
struct CodePair {
    uint16_t from, to;
};
constexpr CodePair kConvertTable[] = {
    {0xE5A1, 0xA2A3},  // ″ ＂
    {0xE4A1, 0xA7A3},  // ′ ＇
    {0xE0A3, 0xAEA1},  // ｀ ‘
    {0x94A8, 0xB0A1},  // 〝 “
    {0x95A8, 0xB1A1},  // 〞 ”
    {0x40A8, 0xAFA1},  // ˊ ’
    {0x41A8, 0xAEA1},  // ˋ ‘
    {0xC3A1, 0xBAA3},  // ∶ ：
    {0x6FA9, 0xACA3},  // ﹐ ，
    {0x70A9, 0xA2A1},  // ﹑ 、
    {0x71A9, 0xA3A1},  // ﹒ 。
    {0x72A9, 0xBBA3},  // ﹔ ；
    {0x73A9, 0xBAA3},  // ﹕ ：
    {0x74A9, 0xBFA3},  // ﹖ ？
    {0x75A9, 0xA1A3},  // ﹗ ！
    {0x76A9, 0xA8A3},  // ﹙ （
    {0x77A9, 0xA9A3},  // ﹚ ）
    {0x78A9, 0xFBA3},  // ﹛ ｛
    {0x79A9, 0xFDA3},  // ﹜ ｝
    {0x7AA9, 0xB2A1},  // ﹝ 〔
    {0x7BA9, 0xB3A1},  // ﹞ 〕
    {0x7CA9, 0xA3A3},  // ﹟ ＃
    {0x7DA9, 0xA6A3},  // ﹠ ＆
    {0x7EA9, 0xAAA3},  // ﹡ ＊
    {0x80A9, 0xABA3},  // ﹢ ＋
    {0x81A9, 0xADA3},  // ﹣ －
    {0x82A9, 0xBCA3},  // ﹤ ＜
    {0x83A9, 0xBEA3},  // ﹥ ＞
    {0x84A9, 0xBDA3},  // ﹦ ＝
    {0x85A9, 0xDCA3},  // ﹨ ＼
    {0x86A9, 0xE7A1},  // ﹩ ＄
    {0x87A9, 0xA5A3},  // ﹪ ％
    {0x88A9, 0xC0A3},  // ﹫ ＠
    {0x51A8, 0xDCA1},  // ≦ ≤
    {0x52A8, 0xDDA1},  // ≧ ≥
    {0xE0A6, 0xA8A3},  // ︵ （
    {0xE1A6, 0xA9A3},  // ︶ ）
    {0xE2A6, 0xB2A1},  // ︹ 〔
    {0xE3A6, 0xB3A1},  // ︺ 〕
    {0xE4A6, 0xB4A1},  // ︿ 〈
    {0xE5A6, 0xB5A1},  // ﹀ 〉
    {0xE6A6, 0xB6A1},  // ︽ 《
    {0xE7A6, 0xB7A1},  // ︾ 》
    {0xE8A6, 0xB8A1},  // ﹁ 「
    {0xE9A6, 0xB9A1},  // ﹂ 」
    {0xEAA6, 0xBAA1},  // ﹃ 『
    {0xEBA6, 0xBBA1},  // ﹄ 』
    {0xEEA6, 0xBEA1},  // ︻ 【
    {0xEFA6, 0xBFA1},  // ︼ 】
    {0xF0A6, 0xFBA3},  // ︷ ｛
    {0xF1A6, 0xFDA3},  // ︸ ｝
    {0xF2A6, 0xAAA1},  // ︱ —
    {0xF4A6, 0xA5A1},  // ︳ ˉ
    {0xF5A6, 0xFEA3},  // ︴ ￣
    {0x4DA8, 0xAFA3},  // ∕ ／
};
static_assert(std::size(kConvertTable) == 55);

// Variant marks become the ordinary ones that the later stages know; a ＇ that closes a ｀
// quotation becomes a closing quote instead of an apostrophe.
void SpecialConvertSent(Text& t) {
    const uint16_t grave = 0xE0A3, apostrophe = 0xA7A3, closingQuote = 0xAFA1;  // ｀ ＇ ’
    bool quoteOpen = false;
    for (auto& c : t) {
        // double-byte characters only: markers and phrase codes sit below 0x4000
        if (c < 0x4000 || (c & 0xFF) < 0xA1 || (c & 0xFF) > 0xA9) continue;
        if (c == apostrophe && quoteOpen) {
            c = closingQuote;
            quoteOpen = false;
            continue;
        }
        if (c == grave) quoteOpen = true;
        for (const CodePair& p : kConvertTable)
            if (p.from == c) {
                c = p.to;
                break;
            }
    }
}

// Substitution spans (kind 100) are replaced by their alias text.
// Latin phrases read as Chinese words. A phrase made only of letters must stand alone.
struct Phrase {
    const char* latin;
    const char* chinese;  // UTF-8
};
const Phrase kPhrases[] = {
    {"SARS", "萨斯"},     {"RMB", "人民币"},    {"AGHz", "ＡＧ赫兹"}, {"BGHz", "ＢＧ赫兹"},
    {"CGHz", "ＣＧ赫兹"}, {"EGHz", "ＥＧ赫兹"}, {"II", "二代"},       {"III", "三代"},
    {"Ai", "爱"},         {"AA", "评分"},       {"adj", "形容词"},    {"sthg.", "某物"},
    {"sina", "新浪"},     {"sohu", "搜狐"},     {"soho", "搜后"},     {"google", "谷歌"}};

// The phrase that starts at position i, or null; n gets the characters it covers.
const Phrase* CheckPhrase(const Text& t, size_t i, int* n) {
    auto lower = [](uint16_t c) { return c < 128 ? static_cast<uint16_t>(std::tolower(c)) : c; };
    for (const Phrase& p : kPhrases) {
        size_t len = std::strlen(p.latin);
        if (i + len > t.size()) continue;
        bool same = true, letters = true;
        for (size_t k = 0; k < len && same; ++k) {
            same = lower(t[i + k]) ==
                   static_cast<uint16_t>(std::tolower(static_cast<unsigned char>(p.latin[k])));
            letters = letters && std::isalpha(static_cast<unsigned char>(p.latin[k]));
        }
        if (!same) continue;
        if (letters && ((i > 0 && IsSBCAlphaChar(t[i - 1])) ||
                        (i + len < t.size() && IsSBCAlphaChar(t[i + len]))))
            continue;
        *n = static_cast<int>(len);
        return &p;
    }
    return nullptr;
}

void appendUtf8(TTSENGINE* e, const char* s, Text& out) {
    const auto* p = reinterpret_cast<const uint8_t*>(s);
    int32_t pos = 0, end = static_cast<int32_t>(std::strlen(s));
    while (pos < end) out.push_back(GetNextChar(e, 65001, p, &pos, end));
}

Text Substitute(TTSENGINE* e, const Text& in, const TAGINFO* tags) {
    Text out;
    for (size_t i = 0; i < in.size(); ++i) {
        uint16_t c = in[i];
        int n = 0;
        if (!isMarker(c)) {
            if (const Phrase* p = CheckPhrase(in, i, &n)) {
                appendUtf8(e, p->chinese, out);
                i += static_cast<size_t>(n) - 1;
                continue;
            }
        }
        if (!isMarker(c) || GetTagInfo(tags, c)->type != 100) {
            out.push_back(c);
            continue;
        }
        const TAGINFO* open = GetTagInfo(tags, c);
        if (open->value != 0) continue;
        size_t j = i + 1;
        while (j < in.size() && !isMarker(in[j])) ++j;
        if (j < in.size() && GetTagInfo(tags, in[j])->type == 100 &&
            GetTagInfo(tags, in[j])->value == 1) {
            const auto* alias = reinterpret_cast<const uint8_t*>(open->data);
            while (alias && *alias && *alias != '>' && *alias != '"') {
                if (*alias >= 0x81 && alias[1]) {
                    out.push_back(static_cast<uint16_t>(alias[0] | (alias[1] << 8)));
                    alias += 2;
                } else {
                    out.push_back(*alias++);
                }
            }
            i = j;
        }
    }
    return out;
}

// Runs of symbols are not read out one by one.
void CheckSymbol(Text& t) {
    const uint16_t dash = 0xAAA1, ellipsis = 0xADA1;
    Text out;
    for (size_t i = 0; i < t.size();) {
        uint16_t c = t[i];
        size_t j = i;
        while (j < t.size() && t[j] == c) ++j;
        size_t run = j - i;
        bool asciiSymbol = c < 128 && c > 32 && !IsSBCAlphaChar(c) && !IsSBCNumberChar(c);
        if (asciiSymbol && c == '.' && run == 2) {
            out.push_back(' ');
        } else if (asciiSymbol && run >= 3) {
            bool before = out.empty() || out.back() != ' ';
            bool after = j >= t.size() || t[j] != ' ';
            if (before && after) out.push_back(' ');
        } else if (c == dash || c == ellipsis) {
            out.push_back(c == dash && run == 1 ? static_cast<uint16_t>('-') : c);
        } else {
            out.insert(out.end(), run, c);
        }
        i = j;
    }
    t.swap(out);
}

void FixSpace(Text& t) {
    const uint16_t chuan = 0xABB4, zhen = 0xE6D5;  // 传 真
    for (size_t i = 0; i + 2 < t.size(); ++i)
        if (t[i] == chuan && t[i + 1] == ' ' && t[i + 2] == zhen)
            t.erase(t.begin() + static_cast<long>(i) + 1);
}

// ---- segmentation ------------------------------------------------------------------------

int GetCodeType(uint16_t c) {
    if (c == kSentenceBegin) return 10;
    if (c == kSentenceEnd) return 11;
    if (isMarker(c)) return 6;
    if (c < 128) {
        if (IsSBCAlphaChar(c)) return 0;
        if (IsSBCNumberChar(c)) return 1;
        return 2;
    }
    int lead = c & 0xFF;
    if (lead == 0xA2) return 4;
    if (lead >= 0xA1 && lead <= 0xA9) return 2;
    if (GetAreaCode(c) >= 0) return 3;
    return 5;
}

CIARRAY AtomSegment(const Text& t) {
    CIARRAY atoms;
    for (size_t i = 0; i < t.size();) {
        int kind = GetCodeType(t[i]);
        size_t j = i + 1;
        if (kind == 0 || kind == 1)
            while (j < t.size() && GetCodeType(t[j]) == kind) ++j;
        CI ci{};
        ci.nStart = static_cast<int16_t>(i);
        ci.nLen = static_cast<int16_t>(j - i);
        ci.nType = static_cast<int16_t>(kind);
        ci.nDict = 3;
        std::fill(std::begin(ci.py), std::end(ci.py), static_cast<int16_t>(-1));
        atoms.push_back(ci);
        i = j;
    }
    return atoms;
}

struct NetNode {
    int start, end;
    int kind;  // dictionary source
    float cost;
    uint16_t tag;
    int16_t py[20];
    bool drop = false;
};

struct WordNet {
    std::vector<NetNode> nodes;  // kept sorted by end, then start

    NetNode* find(int start, int end) {
        for (auto& n : nodes)
            if (n.start == start && n.end == end) return &n;
        return nullptr;
    }
    void set(int start, int end, int kind, float cost, uint16_t tag, const int16_t* py,
             bool onlyLower) {
        NetNode* n = find(start, end);
        if (n) {
            if (onlyLower && !(cost < n->cost)) return;
        } else {
            NetNode node{};
            node.start = start;
            node.end = end;
            auto at = std::find_if(nodes.begin(), nodes.end(), [&](const NetNode& o) {
                return o.end > end || (o.end == end && o.start > start);
            });
            n = &*nodes.insert(at, node);
        }
        n->kind = kind;
        n->cost = cost;
        n->tag = tag;
        std::copy(py, py + 20, n->py);
    }
};

void AddAllAtomToWordNet(const CIARRAY& atoms, WordNet& net) {
    int16_t open[20];
    std::fill(std::begin(open), std::end(open), static_cast<int16_t>(-1));
    for (const CI& a : atoms) {
        uint16_t tag = 0;
        float cost = 0;
        switch (a.nType) {
            case 0:
                tag = tag2('s', 's');
                break;
            case 1:
            case 4:
                tag = tag2('m');
                break;
            case 2:
                tag = kTagW;
                break;
            case 3:
                cost = 14.547877f;
                break;
            case 5:
            case 6:
                tag = tag2('?');
                break;
            case 10:
                tag = 1;
                cost = 1.8416202f;
                break;
            case 11:
                tag = 4;
                cost = 1.8416202f;
                break;
            default:
                break;
        }
        net.set(a.nStart, a.nStart + a.nLen - 1, 3, cost, tag, open, false);
    }
}

struct MatchContext {
    WordNet* net;
    int start;
    int kind;
};

void MatchCallBackProc(const WORDITEM& item, const SUBITEM* subs, int subCount, void* a, void*) {
    auto* ctx = static_cast<MatchContext*>(a);
    int16_t py[20];
    std::fill(std::begin(py), std::end(py), static_cast<int16_t>(-1));
    uint16_t tag = 0;
    float cost = 0;
    int L = std::min<int>(item.len, 20);
    if (ctx->kind == 2) {
        tag = subCount > 0 && subs[0].tag ? subs[0].tag : tag2('l');
        if (subCount == 1)
            for (int i = 0; i < L; ++i) py[i] = static_cast<int16_t>(subs[0].py[i]);
    } else {
        double sum = 0;
        for (int k = 0; k < subCount; ++k) sum += subs[k].freq;
        if (subCount == 1) {
            tag = subs[0].tag;
            for (int i = 0; i < L; ++i) py[i] = static_cast<int16_t>(subs[0].py[i]);
        }
        cost = static_cast<float>(14.54787 - std::log(1.0 + sum));
    }
    ctx->net->set(ctx->start, ctx->start + L - 1, ctx->kind, cost, tag, py, true);
}

// The domain's words first (they cost nothing, so they win their spans), then the general ones.
CIARRAY Segment(TTSENGINE* e, const Text& t, const DICTIONARY* domain) {
    CIARRAY atoms = AtomSegment(t);
    WordNet net;
    AddAllAtomToWordNet(atoms, net);
    auto GenerateWordNet = [&](const DICTIONARY* dict, int kind) {
        if (!IsValidDictionary(dict)) return;
        for (const CI& a : atoms) {
            if (a.nType != 3) continue;
            MatchContext ctx{&net, a.nStart, kind};
            GetAllMatch(e, dict, t.data() + a.nStart, static_cast<int>(t.size()) - a.nStart,
                        MatchCallBackProc, &ctx, nullptr);
        }
    };
    GenerateWordNet(domain, 2);
    GenerateWordNet(&e->generic->dict, 0);
    // cheapest chain of nodes over the sentence
    const int n = static_cast<int>(t.size());
    std::vector<float> best(n, 10000.f);
    std::vector<int> pred(n, -2);
    for (int i = 0; i < n; ++i) {
        for (const NetNode& node : net.nodes) {
            if (node.end != i) continue;
            float c;
            int p;
            if (node.start == 0) {
                c = node.cost;
                p = -1;
            } else {
                if (pred[node.start - 1] == -2) break;
                c = node.cost + best[node.start - 1];
                p = node.start - 1;
            }
            if (pred[i] == -2 || c < best[i]) {
                best[i] = c;
                pred[i] = p;
            }
        }
    }
    CIARRAY words;
    if (n == 0 || pred[n - 1] == -2) return atoms;
    std::vector<int> bounds;
    for (int i = n - 1; i >= 0; i = pred[i]) bounds.push_back(i);
    std::reverse(bounds.begin(), bounds.end());
    int b = 0;
    size_t atom = 0;
    for (int e2 : bounds) {
        NetNode* node = net.find(b, e2);
        while (atom < atoms.size() && atoms[atom].nStart < b) ++atom;
        if (!node || atom >= atoms.size()) break;
        CI w = atoms[atom];
        w.nCiXin = node->tag;
        std::copy(node->py, node->py + 20, w.py);
        w.fProb = node->cost;
        w.nDict = static_cast<int16_t>(node->kind);
        if (e2 - b + 1 > w.nLen) {
            w.nLen = static_cast<int16_t>(e2 - b + 1);
            if (w.nType == 5) w.nType = 3;
        }
        words.push_back(w);
        b = e2 + 1;
    }
    return words;
}

// Readings of characters in given names.
int PreDefinedNamePY(uint16_t c) {
    struct Name {
        uint16_t ch;
        const char* spelling;
    };
    static const Name names[] = {{0xABB4, "chuan2"}, {0xD9C9, "shao4"}, {0xF8D4, "zeng1"},
                                 {0xCBD0, "xing1"},  {0xD8B5, "di4"},   {0xD3C6, "pu3"}};
    for (const Name& n : names)
        if (n.ch == c) return WhichPinYin(n.spelling);
    return -1;
}

}  // namespace

void GetSpellCode(TTSENGINE* e, const Text& t, const CIARRAY& words, std::vector<uint16_t>& py,
                  const DICTIONARY* domain) {
    const DICTIONARY* main = &e->generic->dict;
    for (const CI& w : words) {
        if (w.nType != 3 || w.nLen <= 0) continue;
        // a domain word is looked up where it was found, by its first reading
        const bool fromDomain = w.nDict == 2 && IsValidDictionary(domain);
        const DICTIONARY* dict = fromDomain ? domain : main;
        int L = std::min<int>(w.nLen, 20);
        if (w.py[0] != -1) {
            for (int i = 0; i < L; ++i)
                if (py[w.nStart + i] == 0xFFFF && w.py[i] != -1)
                    py[w.nStart + i] = static_cast<uint16_t>(w.py[i] | 0x8000);
            continue;
        }
        WORDITEM head;
        uint32_t at = GetMatchItemOffset(dict, t.data() + w.nStart, L, &head);
        SUBITEM sub;
        int key = fromDomain ? 0 : w.nDict == 3 ? -1 : w.nCiXin;
        if (at && (MatchPOSFromItemOffset(dict, at, key, head, &sub) ||
                   MatchPOSFromItemOffset(dict, at, -1, head, &sub))) {
            for (int i = 0; i < L; ++i)
                if (py[w.nStart + i] == 0xFFFF && sub.py[i] != 0xFFFF)
                    py[w.nStart + i] = static_cast<uint16_t>(sub.py[i] | 0x8000);
            continue;
        }
        if (w.nCiXin == tag2('n', 'r')) {
            // a person's name: its surname from the dictionary, given-name characters by their
            // usual name readings
            auto fromEntry = [&](int n) {
                WORDITEM h;
                uint32_t a = GetMatchItemOffset(dict, t.data() + w.nStart, n, &h);
                SUBITEM s2;
                if (!a || !MatchPOSFromItemOffset(dict, a, -1, h, &s2)) return false;
                for (int i = 0; i < n; ++i)
                    if (py[w.nStart + i] == 0xFFFF && s2.py[i] != 0xFFFF)
                        py[w.nStart + i] = static_cast<uint16_t>(s2.py[i] | 0x8000);
                return true;
            };
            if (!(L > 2 && fromEntry(2)) && L >= 2) {
                int surname = SurnamePY(t[w.nStart]);
                if (surname >= 0 && py[w.nStart] == 0xFFFF)
                    py[w.nStart] = static_cast<uint16_t>(surname | 0x8000);
                else
                    fromEntry(1);
            }
            for (int i = 0; i < L; ++i) {
                if (py[w.nStart + i] != 0xFFFF) continue;
                uint16_t c = t[w.nStart + i];
                int named = PreDefinedNamePY(c);
                py[w.nStart + i] =
                    named >= 0 ? static_cast<uint16_t>(named) : GetPinyin(main, c, -1);
            }
            continue;
        }
        for (int i = 0; i < L; ++i) {
            if (py[w.nStart + i] != 0xFFFF) continue;
            py[w.nStart + i] = GetPinyin(main, t[w.nStart + i], w.nDict == 3 ? -1 : w.nCiXin);
        }
    }
}

namespace {

void AddToCiKuaiArray(CIKUAIARRAY& blocks, const uint16_t* chars, const uint16_t* py, int kind,
                      int len, int dict, uint16_t tag) {
    CIKUAI k{};
    len = std::min(len, 20);
    std::copy(chars, chars + len, k.wc);
    for (int i = 0; i < 20; ++i) k.py[i] = i < len ? static_cast<int16_t>(py[i]) : -1;
    k.nLen = static_cast<int16_t>(len);
    k.nType = static_cast<int16_t>(kind);
    k.nDict = static_cast<int16_t>(dict);
    k.nCiXin = tag;
    k.nReadFlag = -1;
    k.nReadMode = -1;
    blocks.push_back(k);
}

// A word of 20 characters or more is cut into blocks of 20.
void AddWordToCiKuaiArray(CIKUAIARRAY& blocks, const Text& t, const CI& w,
                          const std::vector<uint16_t>& py) {
    if (w.nLen < 20) {
        AddToCiKuaiArray(blocks, &t[w.nStart], &py[w.nStart], w.nType, w.nLen, w.nDict, w.nCiXin);
        return;
    }
    for (int at = 0; at < w.nLen; at += 20) {
        int len = std::min(20, w.nLen - at);
        AddToCiKuaiArray(blocks, &t[w.nStart + at], &py[w.nStart + at], w.nType, len, w.nDict,
                         w.nCiXin);
        blocks.back().nReadFlag = w.nType == 1 ? 1 : 2;
    }
}

// The words between word markers [first, closing) are one block when they are a few
// double-byte characters; a longer run keeps its words.
void ProcessWordTag(CIKUAIARRAY& blocks, const Text& t, const CIARRAY& words,
                    const std::vector<uint16_t>& py, size_t first, size_t closing) {
    int chars = 0;
    bool doubleByte = first < closing;
    for (size_t k = first; k < closing; ++k) {
        doubleByte = doubleByte && (words[k].nType == 3 || words[k].nType == 5);
        chars += words[k].nLen;
    }
    if (doubleByte && chars <= 4) {
        const CI& w = words[first];
        AddToCiKuaiArray(blocks, &t[w.nStart], &py[w.nStart], w.nType, chars, w.nDict, w.nCiXin);
        return;
    }
    for (size_t k = first; k < closing; ++k) AddWordToCiKuaiArray(blocks, t, words[k], py);
}

void BuildCiKuaiArray(CIKUAIARRAY& blocks, const Text& t, const CIARRAY& words,
                      const std::vector<uint16_t>& py, const TAGINFO* tags) {
    auto wordTag = [&](size_t i) -> const TAGINFO* {
        const CI& w = words[i];
        if (w.nType != 6 || w.nLen <= 0) return nullptr;
        const TAGINFO* ti = GetTagInfo(tags, t[w.nStart]);
        return ti->type == 113 ? ti : nullptr;
    };
    for (size_t i = 0; i < words.size(); ++i) {
        const CI& w = words[i];
        if (w.nType == 10 || w.nType == 11 || w.nLen <= 0) continue;
        if (const TAGINFO* open = wordTag(i)) {
            // a marker without its partner is dropped and leaves the words after it as they are
            if (open->value != 0) continue;
            size_t j = i + 1;
            while (j < words.size() && words[j].nType != 6) ++j;
            if (j < words.size() && wordTag(j) && wordTag(j)->value == 1) {
                ProcessWordTag(blocks, t, words, py, i + 1, j);
                i = j;
            }
            continue;
        }
        AddWordToCiKuaiArray(blocks, t, w, py);
    }
}

// Up to max syllable codes of a pinyin text ("chong2yao4"): each syllable ends at its tone
// digit; one the table does not hold is skipped.
int GetPinYinFromString(const char* s, uint16_t* codes, int max) {
    int n = 0;
    while (s && *s && n < max) {
        while (*s == ' ') ++s;
        char syllable[21] = {};
        int len = 0;
        while (*s && len < 20) {
            char c = *s++;
            syllable[len++] = c;
            if (c >= '0' && c <= '5') break;
        }
        int code = WhichPinYin(syllable);
        if (code >= 0) codes[n++] = static_cast<uint16_t>(code);
    }
    return n;
}

int GetPinYinFromWcode(const Text& t, size_t from, size_t to, uint16_t* codes, int max) {
    std::string text;
    for (size_t i = from; i < to; ++i) text += t[i] < 128 ? static_cast<char>(t[i]) : '?';
    return GetPinYinFromString(text.c_str(), codes, max);
}

// Index of the first marker at or after i, or the text's size.
size_t GetNextTag(const Text& t, size_t i) {
    while (i < t.size() && !isMarker(t[i])) ++i;
    return i;
}

constexpr uint16_t kInsertedSyllable = 0xFFF0;
constexpr int kMaxMarkupSyllables = 20;

// Reading markers in the sentence: the working text gets the characters they read (a pinyin
// span gives a stand-in character per syllable) and the readings go to their slots, marked as
// given by markup so that no later source changes them.
void PhonemeTagProc(const Text& s, Text& work, std::vector<uint16_t>& py, const TAGINFO* tags) {
    auto closes = [&](size_t j, uint16_t type, int32_t value) {
        return j < s.size() && GetTagInfo(tags, s[j])->type == type &&
               GetTagInfo(tags, s[j])->value == value;
    };
    uint16_t codes[kMaxMarkupSyllables];
    for (size_t i = 0; i < s.size(); ++i) {
        const uint16_t c = s[i];
        const TAGINFO* ti = isMarker(c) ? GetTagInfo(tags, c) : nullptr;
        if (ti && ti->type == 2) {
            const auto* text = reinterpret_cast<const char*>(ti->data);
            char spelling[9] = {0};
            for (int k = 0; text && k < 8 && text[k] && text[k] != '\\'; ++k) spelling[k] = text[k];
            int code = WhichPinYin(spelling);
            if (code >= 0 && !py.empty()) py.back() = static_cast<uint16_t>(code | 0x4000);
            continue;
        }
        if (ti && ti->type == 101 && (ti->value == 90 || ti->value == 91)) {
            size_t j = GetNextTag(s, i + 1);
            if (ti->value == 91 && closes(j, 101, 100)) {
                int n = GetPinYinFromWcode(s, i + 1, j, codes, kMaxMarkupSyllables);
                for (int k = 0; k < n; ++k) {
                    work.push_back(kInsertedSyllable);
                    py.push_back(static_cast<uint16_t>(codes[k] | 0x4000));
                }
                i = j;
            }
            continue;
        }
        if (ti && ti->type == 10 && ti->value == 1) {
            size_t j = GetNextTag(s, i + 1);
            if (closes(j, 10, 3)) {
                int n = GetPinYinFromString(reinterpret_cast<const char*>(ti->data), codes,
                                            kMaxMarkupSyllables);
                for (int k = 0; k < n; ++k) {
                    size_t at = i + 1 + static_cast<size_t>(k);
                    work.push_back(at < j ? s[at] : kInsertedSyllable);
                    py.push_back(static_cast<uint16_t>(codes[k] | 0x4000));
                }
                i = j;
                continue;
            }
        }
        work.push_back(c);
        py.push_back(0xFFFF);
    }
}

CIKUAIARRAY SepWord(TTSENGINE* e, int useDomain, const Text& sentence, const TAGINFO* tags) {
    // the domain's dictionary only when asked for and present
    const DICTIONARY* domain =
        useDomain && IsValidDictionary(e->domainDict) ? e->domainDict : nullptr;
    Text work;
    std::vector<uint16_t> py;
    PhonemeTagProc(sentence, work, py, tags);
    CIARRAY words = Segment(e, work, domain);
    if (e->cnFile) DoTag(e, work.data(), words);
    if (e->cnFile) FixDuoYinZi(e, work, words, py);
    GetSpellCode(e, work, words, py, domain);
    CIKUAIARRAY blocks;
    BuildCiKuaiArray(blocks, work, words, py, tags);
    return blocks;
}

// ---- rule stages (input passes through) --------------------------------------------------

void SetCiKuaiCharInfo(CIKUAIARRAY& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i)
        for (int j = 0; j < blocks[i].nLen; ++j) {
            blocks[i].nCharCiXin[j] = blocks[i].nCiXin;
            blocks[i].nCharIndex[j] = static_cast<uint16_t>(i);
        }
}

// ---- analysis records --------------------------------------------------------------------

}  // namespace

// Inner prosodic word starts of a long word: pieces of two characters while four or more
// remain; a transliterated name takes three when its third character is a typical ending.
std::vector<int> SplitCiForUnknow(int n) {
    std::vector<int> pieces;
    while (n >= 4) {
        pieces.push_back(2);
        n -= 2;
    }
    if (n > 0) pieces.push_back(n);
    return pieces;
}

std::vector<int> SplitCiForTrans(const uint16_t* wc, int n) {
    // 特 尔 夫 基 鲁 汀
    static const uint16_t endings[] = {0xD8CC, 0xFBB6, 0xF2B7, 0xF9BB, 0xB3C2, 0xA1CD};
    std::vector<int> pieces;
    int at = 0;
    while (n - at >= 4) {
        int len = 2;
        if (n - at > 4 &&
            std::find(std::begin(endings), std::end(endings), wc[at + 2]) != std::end(endings))
            len = 3;
        pieces.push_back(len);
        at += len;
    }
    if (n - at > 0) pieces.push_back(n - at);
    return pieces;
}

namespace {

void SplitIt(TTSSTRUCT* records, const std::vector<int>& pieces) {
    if (pieces.size() == 2 && (pieces.front() == 1 || pieces.back() == 1)) return;
    int at = 0;
    for (size_t k = 0; k + 1 < pieces.size(); ++k) {
        at += pieces[k];
        records[at].wFlag |= 0x1000;
    }
}

void SplitLongWord(TTSENGINE* e, const CIKUAI& b, TTSSTRUCT* records) {
    WORDITEM head;
    // our dictionaries carry no split patterns: words of their own are left whole
    const DICTIONARY* dict =
        b.nDict == 2 && IsValidDictionary(e->domainDict) ? e->domainDict : &e->generic->dict;
    if (GetMatchItemOffset(dict, b.wc, b.nLen, &head)) return;
    bool name = b.nCiXin == tag2('n', 'r') || b.nCiXin == tag2('n', 's');
    SplitIt(records, name ? SplitCiForTrans(b.wc, b.nLen) : SplitCiForUnknow(b.nLen));
}

// Emphasis outside any emphasis markup: the value a closing marker gives.
constexpr uint8_t kNoEmphasis = 10;

// The bytes of an English run, kept by the engine until the next sentence is analysed.
const char* BuildPhraseString(TTSENGINE* e, const std::vector<uint16_t>& text) {
    std::string bytes;
    for (uint16_t c : text) bytes += static_cast<char>(c & 0xFF);
    e->phraseTexts.push_back(std::move(bytes));
    return e->phraseTexts.back().c_str();
}

// A block of a letters or words span marks its sentence on the sentence's first record; 地 in
// it is the word for ground, never the particle after an adverbial.
void MarkSpelledBlock(TTSSTRUCTARRAY& out, size_t first) {
    if (!out.empty()) out.front().wFlag |= 0x0400;
    static const uint16_t kDi = GbkChar("地");
    for (size_t k = first; k < out.size(); ++k)
        if (out[k].CH == kDi) out[k].nCiXin = tag2('n');
}

void BuildTTSStruct(TTSENGINE* e, const CIKUAIARRAY& blocks, const TAGINFO* tags,
                    TTSSTRUCTARRAY& out, const TTSCFG& defaults, const TTSCFG& running) {
    int16_t pitch = running.pitch, volume = running.volume, speed = running.speed;
    uint8_t emphasis = kNoEmphasis;
    bool startPending = true;
    auto base = [&]() {
        TTSSTRUCT r{};
        r.nPitch = pitch;
        r.nSpeed = speed;
        r.nVolume = volume;
        return r;
    };
    for (size_t bi = 0; bi < blocks.size(); ++bi) {
        const CIKUAI& b = blocks[bi];
        if (b.nType == 6) {
            const TAGINFO* ti = GetTagInfo(tags, b.wc[0]);
            auto value = [&](int16_t def) {
                return ti->value == -1 ? def : static_cast<int16_t>(ti->value);
            };
            TTSSTRUCT r = base();
            r.CH = b.wc[0];
            r.wFlag = 0x1000;
            switch (ti->type) {
                case 0:
                    pitch = defaults.pitch;
                    volume = defaults.volume;
                    speed = defaults.speed;
                    continue;
                case 1:
                    r.iCode = 50001;
                    r.pszPhrase = reinterpret_cast<const void*>(ti->data);
                    break;
                case 6:
                    volume = value(defaults.volume);
                    continue;
                case 7:
                    pitch = value(defaults.pitch);
                    continue;
                case 8:
                    speed = value(defaults.speed);
                    continue;
                case 9:
                    r.iCode = 50000;
                    r.nPause = static_cast<int16_t>(ti->value == -1 ? 0 : ti->value);
                    break;
                case 102:
                    emphasis = static_cast<uint8_t>(ti->value);
                    continue;
                case 103:
                    r.iCode = ti->value == 0 ? 50002 : 50003;
                    r.pszPhrase = reinterpret_cast<const void*>(ti->data);
                    break;
                case 104:
                    // the opening marker carries the background's volume; its closing value is
                    // above any opening one
                    if (ti->value <= 1100) {
                        r.iCode = 50004;
                        r.nVolume = static_cast<int16_t>(ti->value);
                    } else {
                        r.iCode = 50005;
                    }
                    r.pszPhrase = reinterpret_cast<const void*>(ti->data);
                    break;
                case 112:
                    startPending = true;
                    continue;
                default:
                    continue;
            }
            out.push_back(r);
            continue;
        }
        if (b.nLen > 0 && b.wc[0] >= 256 && b.wc[0] <= 383) {
            // a run of English text: the English front end's phones, one record each
            std::vector<uint16_t> text;
            size_t last = bi;
            for (; last < blocks.size() && blocks[last].nLen > 0 && blocks[last].wc[0] >= 256 &&
                   blocks[last].wc[0] <= 383;
                 ++last) {
                if (!text.empty()) text.push_back(' ');
                for (int j = 0; j < blocks[last].nLen; ++j)
                    text.push_back(static_cast<uint16_t>(blocks[last].wc[j] - 256));
            }
            std::vector<ENGPHONE> phones;
            auto* fe = static_cast<ENGFE*>(e->english);
            if (fe &&
                EngFE_GetPhoneList(fe, text.data(), static_cast<int>(text.size()), &phones) == 0) {
                if (!out.empty()) out.front().wFlag |= 0x0400;
                const size_t firstPhone = out.size();
                for (const ENGPHONE& ph : phones) {
                    if (ph.phone < 0) break;
                    TTSSTRUCT r = base();
                    r.CH = 256;
                    r.iCode = static_cast<uint16_t>(4400 + ph.phone);
                    r.wFlag = ph.phone == 0 ? 0x1004 : ph.wordStart ? 0x1000 : 0;
                    r.nStress = ph.stress;
                    r.nRunFlag = emphasis;
                    r.nIndex = static_cast<uint16_t>(bi);
                    r.nCiXin = kTagW;
                    out.push_back(r);
                }
                // the run's words go with its second phone: the first is the silence before it
                if (out.size() > firstPhone + 1)
                    out[firstPhone + 1].pszPhrase = BuildPhraseString(e, text);
                if (startPending && !out.empty()) {
                    startPending = false;
                }
            }
            bi = last - 1;
            continue;
        }
        if (!e->cnFile) continue;
        size_t first = out.size();
        for (int j = 0; j < b.nLen; ++j) {
            TTSSTRUCT r = base();
            r.CH = b.wc[j];
            r.nCiXin = b.nCharCiXin[j] == 0xFFFF ? kTagW : b.nCharCiXin[j];
            r.nIndex = b.nCharIndex[j];
            r.wFlag = j == 0 ? 0x1000 : 0;
            r.nRunFlag = (b.wKuaiFlag & 0x0400) ? 1 : 0;
            r.wFlag |= (b.wKuaiFlag & 0x0001)   ? 0x0001
                       : (b.wKuaiFlag & 0x0002) ? 0x0002
                       : (b.wKuaiFlag & 0x0004) ? 0x0004
                                                : 0;
            r.wFlag |= b.wKuaiFlag & 0x00C0;
            if (b.nType == 2) {
                uint16_t p0 = static_cast<uint16_t>(b.py[0]);
                if (p0 >= 4300 && p0 <= 4399) {
                    r.iCode = p0;
                    r.nPause = b.py[1];
                    r.wFlag |= 0x0100;
                } else {
                    r.iCode = 0xFFFF;
                    if (IsSpaceChar(r.CH)) {
                        r.nPause = 20;
                        r.wFlag |= 0x0100;
                    }
                }
            } else {
                uint16_t p = static_cast<uint16_t>(b.py[j]);
                if (p == 0xFFFF) {
                    r.iCode = 0xFFFF;
                } else {
                    if (p & 0x8000) r.wFlag |= 0x0008;
                    if (p & 0x4000) r.wFlag |= 0x0010;
                    r.iCode = p & 0x3FFF;
                }
            }
            out.push_back(r);
        }
        if (b.wKuaiFlag & 0x0400) MarkSpelledBlock(out, first);
        if (startPending && out.size() > first) {
            out[first].wFlag |= 0x3000;
            startPending = false;
        }
        if (b.nType == 3 && b.nLen >= 4 && !(b.wKuaiFlag & 0x0080) &&
            out.size() >= first + static_cast<size_t>(b.nLen))
            SplitLongWord(e, b, &out[first]);
    }
    TTSSTRUCT end{};
    end.wFlag = 0x3000;
    out.push_back(end);
}

void CalcSepPos(TTSSTRUCTARRAY& r) {
    if (r.empty()) return;
    size_t n = r.size() - 1;  // the terminating record ends the last phrase
    auto isSymbol = [&](size_t i) { return (r[i].wFlag & 0x0100) || IsSpaceChar(r[i].CH); };
    // prosodic words
    int pos = 0;
    size_t wordStart = 0;
    auto closeWord = [&](size_t endAt) {
        for (size_t k = wordStart; k < endAt; ++k)
            if (!isSymbol(k)) r[k].nPWLen = static_cast<uint8_t>(pos);
    };
    for (size_t i = 0; i < n; ++i) {
        if (isSymbol(i)) {
            r[i].nPosInPW = 0;
            r[i].nPWLen = 1;
            continue;
        }
        if (r[i].wFlag & 0x1000) {
            closeWord(i);
            pos = 0;
            wordStart = i;
        }
        r[i].nPosInPW = static_cast<uint8_t>(pos++);
    }
    closeWord(n);
    // words per phrase, phrases per sentence
    int phrase = -1, word = -1;
    size_t phraseStart = 0;
    auto closePhrase = [&](size_t endAt) {
        for (size_t k = phraseStart; k < endAt; ++k) r[k].nPWCount = static_cast<uint8_t>(word + 1);
    };
    for (size_t i = 0; i < n; ++i) {
        if ((r[i].wFlag & 0x2000) || phrase < 0) {
            if (phrase >= 0) closePhrase(i);
            ++phrase;
            word = -1;
            phraseStart = i;
        }
        if (!isSymbol(i) && (r[i].wFlag & 0x1000)) ++word;
        r[i].nPWIndex = static_cast<uint8_t>(std::max(word, 0));
        r[i].nPPIndex = static_cast<uint8_t>(phrase);
    }
    closePhrase(n);
    for (size_t i = 0; i < n; ++i) r[i].nPPCount = static_cast<uint8_t>(phrase + 1);
}

void ToSpell(TTSSTRUCTARRAY& r) {
    for (auto& rec : r) {
        if (rec.CH == 0 || (rec.wFlag & 0x0100)) continue;
        uint16_t c = rec.CH;
        int lead = c & 0xFF;
        if (c >= 0x4000 && ((lead >= 0x81 && lead <= 0xA0) || lead >= 0xAA)) continue;
        if (isMarker(c) || (c >= 256 && c <= 383)) continue;
        if (c >= 'a' && c <= 'z')
            rec.iCode = static_cast<uint16_t>(4200 + c - 'a');
        else if (c >= 'A' && c <= 'Z')
            rec.iCode = static_cast<uint16_t>(4200 + c - 'A');
        else if (c >= 4096 && c <= 16383)
            rec.iCode = static_cast<uint16_t>(c + 904);
        else if (c >= 0x4000 && c <= 0x407F)
            rec.iCode = static_cast<uint16_t>(5000 + c - 0x4000);
        else if (lead == 0xA6 &&
                 (((c >> 8) >= 0xA1 && (c >> 8) <= 0xB8) || ((c >> 8) >= 0xC1 && (c >> 8) <= 0xD8)))
            rec.iCode = static_cast<uint16_t>(
                4250 + ((c >> 8) >= 0xC1 ? (c >> 8) - 0xC1 : (c >> 8) - 0xA1));
        else
            rec.iCode = 0xFFFF;
    }
}

}  // namespace

int AnalysisText(TTSENGINE* e, int useDomain, const uint16_t* sentence, const TAGINFO* tags,
                 TTSSTRUCTARRAY* out, const TTSCFG& defaults, const TTSCFG& running) {
    Text text;
    for (const uint16_t* p = sentence; *p; ++p) text.push_back(*p);
    SpecialConvertSent(text);
    DBC2SBC(text);
    // the cleaned text may grow beyond the sentence (phrase replacements): it is sized by need
    Text cleaned = Substitute(e, text, tags);
    DBC2SBC(cleaned);
    CheckSymbol(cleaned);
    FixSpace(cleaned);
    CIKUAIARRAY blocks = SepWord(e, useDomain, cleaned, tags);
    int rc = SpecialCharProc(e, blocks, tags, defaults, running, e->enFile != nullptr);
    SetCiKuaiCharInfo(blocks);
    bool chinese = e->cnFile != nullptr;
    if (chinese) {
        ProsodyRuleDetect(e, blocks);
        SplitKuai(blocks);
        CombineCiKuai(blocks);
    }
    out->clear();
    e->phraseTexts.clear();
    BuildTTSStruct(e, blocks, tags, *out, defaults, running);
    if (chinese) {
        ProsodyPostProcAll(*out);
        SepBreathGroup(*out);
        PhraseBoundaryRules(*out);
    }
    CalcSepPos(*out);
    ToSpell(*out);
    if (chinese) TransSpell(*out, true);
    return rc;
}

}  // namespace tts
