#include "tools/ttspack/Lexicon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/ns/Text.h"
#include "tts/jTTS.h"

using tts::arrayPinYin;

namespace ttspack {

namespace {

constexpr uint16_t T(char a, char b = 0) {
    return tts::tagCode(a, b);
}
// The engine's tag list, the tag frequencies it carries and the transitions it is known to hold.
const uint16_t* const kTags = tts::kTagList;
const int32_t* const kTagFreq = tts::kTagFrequency;
using KnownPair = tts::KnownTransition;
const auto& kKnown = tts::kKnownTransitions;

std::string convertToSimplified(const std::string& path) {
    return readPipe("opencc -c t2s.json -i '" + path + "' 2>/dev/null");
}

// Calls row(word, original word, reading, weight) for every entry of a phrase list (after its
// "..." line); `converted` is the list in simplified characters, line by line as `original`.
template <class Row>
void forEachPhrase(const std::string& converted, const std::string& original, Row row) {
    std::istringstream in(converted), orig(original);
    std::string line, origLine;
    bool body = false;
    while (std::getline(in, line)) {
        std::getline(orig, origLine);
        if (!body) {
            body = line == "...";
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        size_t t1 = line.find('\t');
        if (t1 == std::string::npos) continue;
        size_t t2 = line.find('\t', t1 + 1);
        std::string word = line.substr(0, t1);
        std::string reading = line.substr(t1 + 1, t2 == std::string::npos ? t2 : t2 - t1 - 1);
        std::string weight = t2 == std::string::npos ? "" : line.substr(t2 + 1);
        row(word, origLine.substr(0, origLine.find('\t')), reading, weight);
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> splitSpaces(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string toneless(int code) {
    std::string s = arrayPinYin[code / 5];
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The reading as the engine's tone rules expect it: "一" and "不" in their citation tones,
// since the engine changes them by context itself.
void citationTones(const std::u32string& chars, std::vector<int>* codes) {
    for (size_t i = 0; i < chars.size() && i < codes->size(); ++i) {
        if (chars[i] == U'一') (*codes)[i] = pinyinCode("yi1");
        if (chars[i] == U'不') (*codes)[i] = pinyinCode("bu4");
    }
}

// The length of the longest word of the toned list (two characters or more) that begins at
// `at` of `chars` and is spelt there as `syl` spells it; its readings go to `codes`. 0 when none.
size_t knownInside(const PhraseBook& book, const std::u32string& chars,
                   const std::vector<std::string>& syl, size_t at, std::vector<int>* codes) {
    for (size_t n = chars.size() - at; n >= 2; --n) {
        if (at == 0 && n == chars.size()) continue;
        auto it = book.words.find(utf8Encode(chars.substr(at, n)));
        if (it == book.words.end()) continue;
        for (const auto& r : it->second) {
            bool same = r.size() == n;
            for (size_t k = 0; same && k < n; ++k) same = toneless(r[k]) == syl[at + k];
            if (!same) continue;
            codes->insert(codes->end(), r.begin(), r.end());
            return n;
        }
    }
    return 0;
}

}  // namespace

int engineTagIndex(uint16_t tag) {
    for (int i = 0; i < kTagCount; ++i)
        if (kTags[i] == tag) return i;
    return -1;
}

uint16_t engineTag(int index) {
    return kTags[index];
}

uint16_t mapSegmenterTag(const std::string& tag) {
    if (tag == "eng") return T('n', 'x');
    if (tag.size() >= 2 && engineTagIndex(tagCode(tag.substr(0, 2))) >= 0)
        return tagCode(tag.substr(0, 2));
    if (!tag.empty() && engineTagIndex(tagCode(tag.substr(0, 1))) >= 0)
        return tagCode(tag.substr(0, 1));
    return T('n');
}

PhraseBook loadPhraseBook(const std::string& tonedList, const std::string& tonelessList,
                          const std::string& extra, const std::string& places) {
    PhraseBook book;
    auto addReading = [&](const std::string& word, std::vector<int> codes) {
        auto& list = book.words[word];
        if (std::find(list.begin(), list.end(), codes) == list.end()) list.push_back(codes);
    };
    // Character shares: a traditional character's readings speak for its simplified form before
    // the simplified form's own entries, which the list weighs unreliably; within each, weighed
    // entries come first, by weight.
    std::map<char32_t, std::map<int, double>> score;
    forEachPhrase(convertToSimplified(tonedList), readFile(tonedList),
                  [&](const std::string& word, const std::string& original,
                      const std::string& reading, const std::string& weight) {
                      std::u32string chars = utf8Decode(word);
                      std::vector<std::string> syl = splitSpaces(reading);
                      if (chars.empty() || syl.size() != chars.size()) return;
                      std::vector<int> codes;
                      for (const auto& s : syl) {
                          int c = pinyinCode(s);
                          if (c < 0) return;
                          codes.push_back(c);
                      }
                      if (chars.size() == 1) {
                          double v = (original != word ? 2000 : 0) +
                                     (weight.empty() ? 0 : 1000 + std::atof(weight.c_str()));
                          auto [it, fresh] = score[chars[0]].insert({codes[0], v});
                          if (!fresh) it->second = std::max(it->second, v);
                          return;
                      }
                      citationTones(chars, &codes);
                      addReading(word, codes);
                  });
    for (const auto& [c, readings] : score) {
        auto& list = book.chars[c];
        for (const auto& [code, v] : readings)
            list.push_back({code, static_cast<int>(std::fmod(v, 1000.0))});
        // Named for the lambda: clang 14 cannot capture a structured binding.
        const auto& weights = readings;
        std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
            return weights.at(a.first) > weights.at(b.first);
        });
    }
    forEachPhrase(convertToSimplified(tonelessList), readFile(tonelessList),
                  [&](const std::string& word, const std::string&, const std::string& reading,
                      const std::string&) {
                      std::u32string chars = utf8Decode(word);
                      std::vector<std::string> syl = splitSpaces(reading);
                      if (chars.size() < 2 || syl.size() != chars.size()) return;
                      auto known = book.words.find(word);
                      if (known != book.words.end()) return;  // the toned list knows it better
                      std::vector<int> codes;
                      for (size_t i = 0; i < chars.size(); ++i) {
                          // a word of the toned list inside this one, spelt the same, gives
                          // its tones (長頭髮 chang tou fa takes those of 頭髮)
                          size_t known = knownInside(book, chars, syl, i, &codes);
                          if (known > 0) {
                              i += known - 1;
                              continue;
                          }
                          auto c = book.chars.find(chars[i]);
                          if (c == book.chars.end()) return;
                          int pick = -1;
                          for (const auto& [code, share] : c->second)
                              if (toneless(code) == syl[i]) {
                                  pick = code;
                                  break;
                              }
                          if (pick < 0) return;
                          codes.push_back(pick);
                      }
                      citationTones(chars, &codes);
                      book.words[word].push_back(codes);
                  });
    std::vector<std::pair<std::u32string, std::vector<int>>> ours;
    for (const std::string* path : {&places, &extra}) {
        std::ifstream in(*path);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            std::string word = line.substr(0, tab);
            std::u32string chars = utf8Decode(word);
            std::vector<int> codes;
            for (const auto& s : splitSpaces(line.substr(tab + 1))) codes.push_back(pinyinCode(s));
            if (codes.size() != chars.size() || std::count(codes.begin(), codes.end(), -1) > 0)
                continue;
            if (path == &places && chars.size() == 1) {
                book.placeChars[chars[0]] = codes[0];
                continue;
            }
            if (path == &places) book.places.insert(word);
            book.ours.insert(word);
            ours.push_back({chars, codes});
            book.words[word] = {codes};  // ours replace what the lists say
        }
    }
    // ... and correct the longer words of the lists that hold them, spelt the same way
    // (剪頭髮 jian3 tou2 fa5 reads 头发 as ours does). A place of ours that begins a longer
    // place name is that place whatever the lists spell (會稽山 gui4 ji1 shan1, 中牟縣 zhong1 mou2
    // xian4): their spelling is the other standard's or a slip.
    for (auto& [word, readings] : book.words) {
        std::u32string chars = utf8Decode(word);
        const bool placeName = isPlaceSuffix(chars.back());
        bool changed = false;
        for (const auto& [inner, codes] : ours) {
            if (inner.size() >= chars.size()) continue;
            const bool place = placeName && chars.compare(0, inner.size(), inner) == 0 &&
                               book.places.count(utf8Encode(inner));
            for (size_t at = chars.find(inner); at != std::u32string::npos;
                 at = chars.find(inner, at + 1))
                for (auto& r : readings) {
                    bool same = r.size() == chars.size();
                    for (size_t k = 0; same && k < codes.size(); ++k)
                        same = r[at + k] / 5 == codes[k] / 5 || (place && at == 0);
                    if (same) std::copy(codes.begin(), codes.end(), r.begin() + long(at));
                    changed |= same;
                }
        }
        if (!changed) continue;
        // corrected readings may now be the same
        std::vector<std::vector<int>> once;
        for (const auto& r : readings)
            if (std::find(once.begin(), once.end(), r) == once.end()) once.push_back(r);
        readings.swap(once);
    }
    return book;
}

TransitionMatrix estimateTransitions(const std::string& transitionModel) {
    // Parse the model's table: {(position, tag): {(position, tag): log probability, ...}, ...}
    std::ifstream in(transitionModel);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::map<std::pair<char, std::string>, int> stateIndex;
    std::vector<std::pair<char, std::string>> states;
    auto state = [&](char pos, const std::string& tag) {
        auto key = std::make_pair(pos, tag);
        auto it = stateIndex.find(key);
        if (it != stateIndex.end()) return it->second;
        stateIndex[key] = static_cast<int>(states.size());
        states.push_back(key);
        return static_cast<int>(states.size()) - 1;
    };
    struct Arc {
        int from, to;
        double p;
    };
    std::vector<Arc> arcs;
    int outer = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '(' || i + 1 >= text.size() || text[i + 1] != '\'') continue;
        size_t q1 = i + 2;
        size_t q2 = text.find('\'', q1);
        size_t q3 = text.find('\'', q2 + 1);
        size_t q4 = text.find('\'', q3 + 1);
        size_t close = text.find(')', q4);
        if (q2 == std::string::npos || q4 == std::string::npos || close == std::string::npos) break;
        int s = state(text[q1], text.substr(q3 + 1, q4 - q3 - 1));
        size_t colon = text.find(':', close);
        size_t v = text.find_first_not_of(" \n\t", colon + 1);
        if (v == std::string::npos) break;
        if (text[v] == '{') {
            outer = s;
        } else if (outer >= 0) {
            arcs.push_back({outer, s, std::exp(std::strtod(text.c_str() + v, nullptr))});
        }
        i = close;
    }
    const size_t n = states.size();
    // how often the model sits in each state: the stationary distribution of its chain
    std::vector<double> pi(n, n ? 1.0 / static_cast<double>(n) : 0), next(n);
    for (int it = 0; it < 200 && n; ++it) {
        std::fill(next.begin(), next.end(), 0.0);
        for (const Arc& a : arcs) next[a.to] += pi[a.from] * a.p;
        double sum = 0;
        for (double x : next) sum += x;
        if (sum <= 0) break;
        for (size_t k = 0; k < n; ++k) pi[k] = 0.5 * pi[k] + 0.5 * next[k] / sum;
    }
    // word-to-word steps: from the end of a word (E or S) to the start of the next (B or S)
    std::array<std::array<double, kTagCount>, kTagCount> count{};
    for (const Arc& a : arcs) {
        char p0 = states[a.from].first, p1 = states[a.to].first;
        if ((p0 != 'E' && p0 != 'S') || (p1 != 'B' && p1 != 'S')) continue;
        int x = engineTagIndex(mapSegmenterTag(states[a.from].second));
        int y = engineTagIndex(mapSegmenterTag(states[a.to].second));
        if (x < 0 || y < 0) continue;
        count[x][y] += pi[a.from] * a.p;
    }
    double freqSum = 0;
    for (int32_t f : tts::kTagFrequency) freqSum += f;
    TransitionMatrix m{};
    for (int x = 0; x < kTagCount; ++x) {
        double row = 0;
        for (int y = 0; y < kTagCount; ++y) row += count[x][y];
        for (int y = 0; y < kTagCount; ++y) {
            double marginal = (kTagFreq[y] + 1) / (freqSum + kTagCount);
            double p = row > 0 ? 0.999 * count[x][y] / row + 0.001 * marginal : marginal;
            m[x][y] = static_cast<float>(p);
        }
    }
    for (const KnownPair& k : kKnown) {
        int x = engineTagIndex(k.prev), y = engineTagIndex(k.cur);
        double rest = 0;
        for (int j = 0; j < kTagCount; ++j)
            if (j != y) rest += m[x][j];
        double scale = rest > 0 ? (1.0 - k.p) / rest : 0;
        for (int j = 0; j < kTagCount; ++j)
            if (j != y) m[x][j] = static_cast<float>(m[x][j] * scale);
        m[x][y] = k.p;
    }
    // a second known value in a row is kept exactly too
    for (const KnownPair& k : kKnown) m[engineTagIndex(k.prev)][engineTagIndex(k.cur)] = k.p;
    return m;
}

namespace {

// The library's block of a tag: one letter x gives x - 96, two letters (x - 96)(y - 96); a
// value above 26 has a block only when it is one of the keys.
int blockOf(uint16_t tag, const std::array<uint16_t, 41>& keys) {
    int x = tag & 0xFF, y = tag >> 8;
    int v = y ? (x - 96) * (y - 96) : x - 96;
    if (v < 0 || v > 728) return 0;
    if (v <= 26) return v;
    for (int k = 26; k <= 40; ++k)
        if (keys[k] == v) return k;
    return 0;
}

struct Cond {
    int len;  // 0 any
    uint16_t tag;
};
struct Rule {
    int kind;
    int action;
    std::vector<Cond> conds;
    double weight;
    double support;
    int block;
};

}  // namespace

Bytes buildProsodyRules(const std::vector<LexWord>& words, const TransitionMatrix& t,
                        std::string* summary) {
    // every word form with its most frequent tag
    std::map<std::string, std::pair<double, int>> lex;       // text -> (freq, tag index)
    std::array<std::array<double, 5>, kTagCount> lenMass{};  // [tag][len 1..4]
    double total = 0;
    for (const LexWord& w : words) {
        int ti = engineTagIndex(w.tag);
        if (ti < 0 || w.freq <= 0) continue;
        total += w.freq;
        lenMass[ti][std::min(w.length, 4)] += w.freq;
        auto& e = lex[w.text];
        if (w.freq > e.first) e = {w.freq, ti};
    }
    std::array<double, kTagCount> tagMass{};
    for (int ti = 0; ti < kTagCount; ++ti)
        for (int l = 1; l <= 4; ++l) tagMass[ti] += lenMass[ti][l];
    auto pLenGivenTag = [&](int len, int ti) {
        return tagMass[ti] > 0 ? lenMass[ti][len] / tagMass[ti] : 0.0;
    };
    // How often a sequence of words with these lengths and tags stands side by side in running
    // text: the first word's share, then each step's transition and length.
    auto adjacent = [&](const std::vector<std::pair<int, int>>& seq) {  // (len or 0, tag index)
        double p = seq[0].first ? lenMass[seq[0].second][seq[0].first] / total
                                : tagMass[seq[0].second] / total;
        for (size_t k = 1; k < seq.size(); ++k) {
            p *= t[seq[k - 1].second][seq[k].second];
            if (seq[k].first) p *= pLenGivenTag(seq[k].first, seq[k].second);
        }
        return p * total;
    };
    // Compounds of the dictionary split into shorter dictionary words: each split is a sequence
    // of words that speakers say as one unit, as often as the compound occurs.
    std::map<std::vector<std::pair<int, int>>, double> pairs, triples, lefts, rights, middles;
    for (const LexWord& w : words) {
        if (w.length < 2 || w.length > 4 || w.freq <= 0) continue;
        std::u32string chars = utf8Decode(w.text);
        if (static_cast<int>(chars.size()) != w.length) continue;
        auto part = [&](size_t from, size_t len) -> const std::pair<double, int>* {
            std::u32string sub = chars.substr(from, len);
            std::string u8;
            for (char32_t c : sub) ns::text::appendUtf8(u8, c);
            auto it = lex.find(u8);
            return it == lex.end() ? nullptr : &it->second;
        };
        double best = 0;
        int bestK = 0;
        for (int k = 1; k < w.length; ++k) {
            auto* a = part(0, k);
            auto* b = part(k, w.length - k);
            if (a && b && a->first * b->first > best) {
                best = a->first * b->first;
                bestK = k;
            }
        }
        if (bestK) {
            auto* a = part(0, bestK);
            auto* b = part(bestK, w.length - bestK);
            pairs[{{bestK, a->second}, {w.length - bestK, b->second}}] += w.freq;
            if (w.length - bestK == 1) lefts[{{0, a->second}, {1, b->second}}] += w.freq;
            if (bestK == 1) rights[{{1, a->second}, {0, b->second}}] += w.freq;
        }
        if (w.length == 3) {
            auto *a = part(0, 1), *b = part(1, 1), *c = part(2, 1);
            if (a && b && c) triples[{{1, a->second}, {1, b->second}, {1, c->second}}] += w.freq;
        }
        for (int k = 1; k + 1 < w.length; ++k) {
            auto* a = part(0, k);
            auto* m = part(k, 1);
            auto* b = part(k + 1, w.length - k - 1);
            if (a && m && b) middles[{{0, a->second}, {1, m->second}, {0, b->second}}] += w.freq;
        }
    }
    // keys of the two-letter tags, most frequent first
    std::array<uint16_t, 41> keys{};
    {
        std::map<int, double> byValue;
        for (int i = 0; i < kTagCount; ++i) {
            int x = kTags[i] & 0xFF, y = kTags[i] >> 8;
            if (!y || x < 97) continue;
            int v = (x - 96) * (y - 96);
            if (v > 26) byValue[v] += kTagFreq[i];
        }
        std::vector<std::pair<double, int>> order;
        for (auto& [v, f] : byValue) order.push_back({f, v});
        std::sort(order.rbegin(), order.rend());
        for (size_t k = 0; k < order.size() && k < 15; ++k)
            keys[26 + k] = static_cast<uint16_t>(order[k].second);
    }
    std::vector<Rule> rules;
    double inAll = 0, acrossAll = 0;
    const double minSupport = total * 2e-5;
    // Keeping a word apart weighs one half: a rule applies where it is more likely than not.
    const double kKeep = 0.5;
    auto addRules = [&](const std::map<std::vector<std::pair<int, int>>, double>& found, int kind,
                        int action, int keyAt) {
        for (const auto& [seq, in] : found) {
            double across = adjacent(seq);
            if (kind == 0) {
                inAll += in;
                acrossAll += across;
            }
            double p = in / (in + across);
            int len = 0;
            for (auto& s : seq) len += s.first;
            if (in < minSupport || p <= 0.5 || len > 4) continue;
            Rule r;
            r.kind = kind;
            r.action = action;
            for (auto& s : seq) r.conds.push_back({s.first, kTags[s.second]});
            // A merge stands for as many positions as it covers: it is weighed against keeping
            // each of them apart (kKeep each), so a merge wins where its chance exceeds even. A
            // join mark is a way of keeping a word apart: a little above kKeep, so it marks
            // what is not merged, the likelier mark first.
            r.weight = action == 0 ? p * std::pow(kKeep, static_cast<double>(seq.size()) - 1)
                                   : kKeep * (1 + 0.01 * p);
            r.support = in;
            r.block = blockOf(kTags[seq[static_cast<size_t>(keyAt)].second], keys);
            rules.push_back(r);
        }
    };
    addRules(pairs, 0, 0, 0);
    addRules(lefts, 1, 1, 1);
    addRules(rights, 2, 2, 0);
    addRules(triples, 3, 0, 0);
    addRules(middles, 4, 3, 1);
    rules.push_back(Rule{0, 0, {{0, 0}}, kKeep, 0, 0});
    const double unitShare = inAll / (inAll + acrossAll);
    // the strongest rules of each block and kind, shorter rules first (matching stops at the
    // first rule that runs past the sentence)
    std::stable_sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
        if (a.block != b.block) return a.block < b.block;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.support > b.support;
    });
    std::vector<Rule> kept;
    for (size_t i = 0; i < rules.size();) {
        size_t j = i;
        while (j < rules.size() && rules[j].block == rules[i].block &&
               rules[j].kind == rules[i].kind)
            ++j;
        size_t take = std::min<size_t>(j - i, 16);
        std::vector<Rule> group(rules.begin() + static_cast<long>(i),
                                rules.begin() + static_cast<long>(i + take));
        std::stable_sort(group.begin(), group.end(), [](const Rule& a, const Rule& b) {
            return a.conds.size() < b.conds.size();
        });
        kept.insert(kept.end(), group.begin(), group.end());
        i = j;
    }
    Bytes out;
    put16(out, 0);
    for (int k = 0; k < 41; ++k) put16(out, keys[static_cast<size_t>(k)]);
    size_t blockTable = out.size();
    for (int k = 0; k < 41; ++k) put32(out, 0);
    for (int block = 0; block < 41; ++block) {
        set32(out, blockTable + 4 * static_cast<size_t>(block), static_cast<uint32_t>(out.size()));
        size_t pairsAt = out.size();
        for (int k = 0; k < 5; ++k) {
            put32(out, 0);
            put32(out, 0);
        }
        for (int kind = 0; kind < 5; ++kind) {
            uint32_t start = static_cast<uint32_t>(out.size()), n = 0;
            for (const Rule& r : kept) {
                if (r.block != block || r.kind != kind) continue;
                out.push_back(static_cast<uint8_t>(r.action));
                out.push_back(static_cast<uint8_t>(r.conds.size()));
                put16(out, 0);
                put32(out, static_cast<uint32_t>(std::lround(r.weight * 100000)));
                for (const Cond& c : r.conds) {
                    Bytes cond(12, 0);
                    cond[1] = static_cast<uint8_t>(c.len);
                    set16(cond, 10, c.tag);
                    out.insert(out.end(), cond.begin(), cond.end());
                }
                ++n;
            }
            set32(out, pairsAt + 8 * static_cast<size_t>(kind), start);
            set32(out, pairsAt + 8 * static_cast<size_t>(kind) + 4, n);
        }
    }
    if (summary) {
        std::ostringstream s;
        s << kept.size() << " prosody rules (" << std::lround(100 * unitShare)
          << "% of neighbouring words in compounds)";
        *summary = s.str();
    }
    return out;
}

}  // namespace ttspack
