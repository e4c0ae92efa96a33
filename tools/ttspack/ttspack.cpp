// Builds the Chinese speech package "CNPackage.dat" from open data:
//   - words, frequencies and parts of speech from the segmentation dictionary of python3-jieba,
//     tag transitions from its part-of-speech model,
//   - word readings from the phrase lists of rime-data-terra-pinyin (toned) and
//     rime-data-luna-pinyin (toneless), converted to simplified characters by opencc,
//   - readings of single characters from the Unihan database (unicode-data),
//   - code tables from iconv,
//   - the voice: every toned syllable the dictionary needs, spoken in five contexts by
//     espeak-ng's Mandarin voice at build time, cut at its timing events, resampled to
//     8000 Hz, measured and coded as G.729 frames; the planning tables are fitted to them.
// Usage: see main().
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/CommandLine.h"
#include "tools/ttspack/Lexicon.h"
#include "tools/ttspack/PackTool.h"
#include "tools/ttspack/Voice.h"
#include "tts/frontend/Rules.h"
#include "tts/jTTS.h"

namespace ttspkg = tts::pkg;
using tts::arrayPinYin;
using tts::WhichPinYin;

// Tables of the G.729 standard as carried by the codec library (its data symbols).
extern "C" {
extern int16_t L1[128][10];
extern int16_t L2L3[32][10];
extern int16_t MAPredictor[2][4][10];
extern int16_t MAPredictorSum[2][10];
extern int16_t invMAPredictorSum[2][10];
extern int16_t previousqLSFInit[10];
extern int16_t GACodebook[8][2];
extern int16_t GBCodebook[16][2];
extern int16_t reverseIndexMappingGA[8];
extern int16_t reverseIndexMappingGB[16];
extern int16_t b30[31];
extern int16_t MAPredictionCoefficients[4];
}

using namespace ttspack;

namespace {

// ---- code pages ---------------------------------------------------------------------------

// GBK bytes of a code point (empty when it has none).
std::string toGBK(iconv_t cd, uint32_t cp) {
    char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                  static_cast<char>((cp >> 16) & 0xFF), 0};
    char out[8];
    char* ip = in;
    char* op = out;
    size_t il = 4, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return {};
    return std::string(out, op - out);
}

uint32_t fromGBK(iconv_t cd, uint8_t lead, uint8_t trail) {
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    uint8_t out[8];
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 2, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != 4) return 0;
    return out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24);
}

bool isGB2312Hanzi(uint16_t code) {
    int lead = code & 0xFF, trail = code >> 8;
    return lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}
int areaCode(uint16_t code) {
    return isGB2312Hanzi(code) ? ((code & 0xFF) - 0xB0) * 94 + ((code >> 8) - 0xA1) : -1;
}

struct CodePages {
    iconv_t toGbk = iconv_open("GBK", "UTF-32LE");
    iconv_t fromGbk = iconv_open("UTF-32LE", "GBK");
    iconv_t to2312 = iconv_open("GB2312", "UTF-32LE");
    CodePages() = default;
    CodePages(const CodePages&) = delete;
    CodePages& operator=(const CodePages&) = delete;
    ~CodePages() {
        iconv_close(toGbk);
        iconv_close(fromGbk);
        iconv_close(to2312);
    }
    // internal code of a code point, 0 when none
    uint16_t code(uint32_t cp) {
        std::string g = toGBK(toGbk, cp);
        if (g.size() == 1) return static_cast<uint8_t>(g[0]);
        if (g.size() != 2) return 0;
        return static_cast<uint16_t>(static_cast<uint8_t>(g[0]) |
                                     (static_cast<uint8_t>(g[1]) << 8));
    }
};

// ---- readings -----------------------------------------------------------------------------

// A dictionary word: one sub-item per reading (or per tag), each with its own frequency.
struct SubItem {
    uint16_t tag = 0;
    uint32_t freq = 1;
    std::vector<int> codes;  // one reading per character
};
struct Word {
    std::vector<uint16_t> chars;
    std::vector<SubItem> subs;
};

// ---- dictionary ---------------------------------------------------------------------------

Bytes buildDictionary(std::vector<Word> words) {
    auto bytesLess = [](const Word& a, const Word& b) {
        size_t n = std::min(a.chars.size(), b.chars.size());
        for (size_t i = 0; i < n; ++i) {
            uint8_t a0 = a.chars[i] & 0xFF, b0 = b.chars[i] & 0xFF;
            if (a0 != b0) return a0 < b0;
            uint8_t a1 = a.chars[i] >> 8, b1 = b.chars[i] >> 8;
            if (a1 != b1) return a1 < b1;
        }
        return a.chars.size() < b.chars.size();
    };
    std::vector<std::vector<Word>> buckets(ttspkg::kDictBucketCount);
    for (auto& w : words) buckets[areaCode(w.chars[0])].push_back(std::move(w));
    Bytes data;
    std::vector<uint32_t> bucketOffset(ttspkg::kDictBucketCount),
        firstIndex(ttspkg::kDictBucketCount);
    std::vector<uint32_t> wordOffsets;
    for (int a = 0; a < ttspkg::kDictBucketCount; ++a) {
        auto& b = buckets[a];
        std::sort(b.begin(), b.end(), bytesLess);
        bucketOffset[a] = static_cast<uint32_t>(data.size());
        firstIndex[a] = static_cast<uint32_t>(wordOffsets.size());
        if (b.empty()) continue;
        put16(data, 0);
        put16(data, static_cast<uint32_t>(b.size()));
        for (auto& w : b) {
            wordOffsets.push_back(static_cast<uint32_t>(data.size()));
            data.push_back(static_cast<uint8_t>(w.chars.size()));
            data.push_back(static_cast<uint8_t>(w.subs.size()));
            for (uint16_t c : w.chars) put16(data, c);
            for (const SubItem& sub : w.subs) {
                put16(data, sub.tag);
                put16(data, sub.freq & 0xFFFF);
                put16(data, sub.freq >> 16);
                for (int code : sub.codes) put16(data, static_cast<uint32_t>(code));
            }
        }
    }
    Bytes out;
    for (uint32_t o : bucketOffset) put32(out, o);
    put32(out, static_cast<uint32_t>(wordOffsets.size()));
    // the bucket table's last entry ends where the word count sits, so an empty final bucket
    // reads as empty
    for (uint32_t f : firstIndex) put32(out, f);
    for (uint32_t o : wordOffsets) put32(out, o);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Runs job(i) for every i below count on a pool of threads: each take waits on its own voice
// process, so they overlap well. Each i writes only its own results, so their order is kept.
template <class Job>
void forEachOnPool(size_t count, Job job) {
    std::mutex m;
    size_t next = 0;
    auto worker = [&] {
        for (;;) {
            size_t i;
            {
                std::lock_guard<std::mutex> lock(m);
                if (next >= count) return;
                i = next++;
            }
            job(i);
        }
    };
    std::vector<std::thread> pool;
    unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < n; ++t) pool.emplace_back(worker);
    for (auto& t : pool) t.join();
}

constexpr uint64_t kCorpusWords = 2079997;

// Internal codes of a UTF-8 text.
std::vector<uint16_t> internalCodes(CodePages& cp, const std::string& text) {
    std::vector<uint16_t> out;
    for (const uint8_t* u = reinterpret_cast<const uint8_t*>(text.c_str()); *u;) {
        uint32_t c = *u++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        for (; more > 0 && *u; --more) c = (c << 6) | (*u++ & 0x3F);
        uint16_t code = cp.code(c);
        if (code) out.push_back(code);
    }
    return out;
}

// The domain dictionary: lines "word<TAB>toned reading[<TAB>tag]" (tag "ns" when none); "#"
// starts a comment. Empty when the list has no words; false on a line that does not read.
bool readDomainWords(CodePages& cp, const std::string& path, std::vector<Word>* words) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "ttspack: cannot read " << path << "\n";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string text, reading, tag;
        std::getline(ls, text, '\t');
        std::getline(ls, reading, '\t');
        std::getline(ls, tag, '\t');
        Word w;
        SubItem sub;
        sub.tag = tagCode(tag.empty() ? "ns" : tag);
        std::istringstream syllables(reading);
        for (std::string syl; syllables >> syl;) sub.codes.push_back(pinyinCode(syl));
        w.chars = internalCodes(cp, text);
        const bool hanzi = std::all_of(w.chars.begin(), w.chars.end(), isGB2312Hanzi);
        if (w.chars.empty() || w.chars.size() > 20 || !hanzi ||
            sub.codes.size() != w.chars.size() ||
            std::count(sub.codes.begin(), sub.codes.end(), -1) > 0) {
            std::cerr << "ttspack: " << path << ": not a word and its reading: " << line << "\n";
            return false;
        }
        w.subs.push_back(std::move(sub));
        words->push_back(std::move(w));
    }
    return true;
}

// The domain package: a 20-byte header announcing the domain dictionary (when there are words)
// and the voice library, then the dictionary (the general dictionary's format) and the library
// (a 296-byte header, the prompt table, the prompt texts and the coded audio). Prompt lines are
// "mask<TAB>text" (or a text alone, mask 8: a whole phrase); "#" starts a comment.
int buildDomainPackage(const std::string& outPath, const std::string& promptsPath,
                       const std::string& espeak, const std::string& voice,
                       const std::string& wordsPath) {
    std::ifstream in(promptsPath);
    if (!in) {
        std::cerr << "ttspack: cannot read " << promptsPath << "\n";
        return 1;
    }
    struct Prompt {
        std::string text;
        int mask = 8;
        std::vector<uint16_t> codes;
        std::vector<uint8_t> coded;
        bool ok = false;
    };
    std::vector<Prompt> prompts;
    CodePages cp;
    std::vector<Word> words;
    if (!wordsPath.empty() && !readDomainWords(cp, wordsPath, &words)) return 1;
    const size_t wordCount = words.size();
    const Bytes dictionary = words.empty() ? Bytes{} : buildDictionary(std::move(words));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Prompt p;
        size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            p.mask = std::stoi(line.substr(0, tab), nullptr, 0);
            p.text = line.substr(tab + 1);
        } else {
            p.text = line;
        }
        p.codes = internalCodes(cp, p.text);
        if (!p.codes.empty()) prompts.push_back(std::move(p));
    }
    forEachOnPool(prompts.size(), [&](size_t i) {
        prompts[i].ok = voice.empty()
                            ? recordPhrase(espeak, prompts[i].text, &prompts[i].coded)
                            : recordPhraseInVoice(voice, prompts[i].text, &prompts[i].coded);
    });
    prompts.erase(
        std::remove_if(prompts.begin(), prompts.end(), [](const Prompt& p) { return !p.ok; }),
        prompts.end());
    // ordered by first character, letters folded, as the engine's binary search compares
    auto key = [](uint16_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c; };
    std::stable_sort(prompts.begin(), prompts.end(), [&](const Prompt& a, const Prompt& b) {
        return key(a.codes[0]) < key(b.codes[0]);
    });
    Bytes lib(296, 0);
    const char tag[] = "domain prompts";
    std::memcpy(lib.data(), tag, sizeof tag);
    put32(lib, static_cast<uint32_t>(prompts.size()));
    uint32_t audioEnd = 0;
    for (const Prompt& p : prompts) {
        audioEnd += static_cast<uint32_t>(p.coded.size());
        put16(lib, static_cast<uint32_t>(p.codes.size() * 2));
        put16(lib, static_cast<uint32_t>(p.mask));
        put32(lib, audioEnd);
    }
    for (const Prompt& p : prompts)
        for (uint16_t c : p.codes) put16(lib, c);
    for (const Prompt& p : prompts) lib.insert(lib.end(), p.coded.begin(), p.coded.end());
    Bytes pkg(20, 0);
    pkg[0] = 0x02;
    if (!dictionary.empty()) {
        pkg[0] |= 0x01;
        set32(pkg, 4, 20);
        set32(pkg, 8, static_cast<uint32_t>(dictionary.size()));
        pkg.insert(pkg.end(), dictionary.begin(), dictionary.end());
    }
    set32(pkg, 12, static_cast<uint32_t>(pkg.size()));
    set32(pkg, 16, static_cast<uint32_t>(lib.size()));
    pkg.insert(pkg.end(), lib.begin(), lib.end());
    std::string tmp = outPath + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pkg.data()),
                  static_cast<std::streamsize>(pkg.size()));
        if (!out) {
            std::cerr << "ttspack: cannot write " << tmp << "\n";
            return 1;
        }
    }
    std::rename(tmp.c_str(), outPath.c_str());
    std::cout << "ttspack: " << prompts.size() << " domain prompts, " << wordCount
              << " domain words, " << pkg.size() << " bytes\n";
    return 0;
}

Bytes codecTables() {
    Bytes b;
    auto add = [&](const int16_t* p, int n) {
        for (int i = 0; i < n; ++i) put16(b, static_cast<uint16_t>(p[i]));
    };
    add(&L1[0][0], 1280);
    add(&L2L3[0][0], 320);
    add(&MAPredictor[0][0][0], 80);
    add(&MAPredictorSum[0][0], 20);
    add(&invMAPredictorSum[0][0], 20);
    add(previousqLSFInit, 10);
    add(&GACodebook[0][0], 16);
    add(&GBCodebook[0][0], 32);
    add(reverseIndexMappingGA, 8);
    add(reverseIndexMappingGB, 16);
    add(b30, 31);
    add(MAPredictionCoefficients, 4);
    return b;
}

}  // namespace

// Calls row(code, field, value, line) for each "U+code field value" row of a compressed
// character database file; comments and blank lines are passed over.
template <class Row>
void forEachUnihanRow(const std::string& bz2Path, Row row) {
    std::istringstream in(readPipe("bzcat '" + bz2Path + "'"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("U+", 0) != 0) continue;
        std::istringstream ls(line);
        std::string u, field, value;
        ls >> u >> field >> value;
        row(u, field, value, line);
    }
}

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: ttspack <out.dat> <jieba dict.txt> <jieba prob_trans.py> "
        "<Unihan_Readings.txt.bz2> <Unihan_Variants.txt.bz2> "
        "<toned phrases.dict.yaml> <toneless phrases.dict.yaml> <our readings.txt> "
        "<place readings.txt>\n"
        "       ttspack --domain <DMPackage.dat> <prompts.txt> [espeak-ng]\n"
        "       ttspack --domain <DMPackage.dat> <prompts.txt> --voice "
        "<CNPackage.dat> [--words <domain words.txt>]";
    if (const auto done =
            tools::checkWords(argc, argv, "ttspack", kUsage, {"--domain", "--voice", "--words"}))
        return *done;
    if ((argc == 6 || (argc == 8 && std::string(argv[6]) == "--words")) &&
        std::string(argv[1]) == "--domain" && std::string(argv[4]) == "--voice")
        return buildDomainPackage(argv[2], argv[3], "", argv[5], argc == 8 ? argv[7] : "");
    if (argc >= 4 && argc <= 5 && std::string(argv[1]) == "--domain")
        return buildDomainPackage(argv[2], argv[3], argc > 4 ? argv[4] : "espeak-ng", "", "");
    if (argc != 10) {
        std::cerr << kUsage << "\n";
        return 2;
    }
    const std::string outPath = argv[1], jiebaDict = argv[2], jiebaTrans = argv[3],
                      unihanReadings = argv[4], unihanVariants = argv[5], tonedList = argv[6],
                      tonelessList = argv[7], ourReadings = argv[8], placeReadings = argv[9];
    CodePages cp;

    // readings of every GB2312 hanzi, and how often each reading occurs in running text
    std::map<uint16_t, int> reading, toned;
    std::map<uint16_t, std::map<int, double>> readingCount;
    forEachUnihanRow(unihanReadings, [&](const std::string& u, const std::string& field,
                                         const std::string& value, const std::string& line) {
        if (field != "kMandarin" && field != "kHanyuPinlu") return;
        uint16_t c = cp.code(static_cast<uint32_t>(std::stoul(u.substr(2), nullptr, 16)));
        if (!isGB2312Hanzi(c)) return;
        if (field == "kHanyuPinlu") {
            // "de(7394) dì(4976)"; the most frequent reading with a tone is kept apart
            int best = -1, bestCount = -1;
            std::string item;
            for (std::istringstream ls(line.substr(line.find(field) + field.size())); ls >> item;) {
                size_t paren = item.find('(');
                if (paren == std::string::npos) continue;
                int code = pinyinCode(item.substr(0, paren));
                int count = std::atoi(item.c_str() + paren + 1);
                if (code >= 0) readingCount[c][code] += count;
                if (code >= 0 && code % 5 != 4 && count > bestCount) {
                    best = code;
                    bestCount = count;
                }
            }
            if (best >= 0) toned[c] = best;
            return;
        }
        int code = pinyinCode(value);
        if (code >= 0) reading[c] = code;
    });
    if (reading.size() < 6000) {
        std::cerr << "ttspack: too few readings (" << reading.size() << ")\n";
        return 1;
    }
    const PhraseBook book = loadPhraseBook(tonedList, tonelessList, ourReadings, placeReadings);
    if (book.words.size() < 10000) {
        std::cerr << "ttspack: too few word readings (" << book.words.size() << ")\n";
        return 1;
    }
    // Inside a word of several characters a character whose usual reading is the neutral tone
    // (地 de, 的 de) takes its toned reading (土地 dì, 目的 dì), except the suffixes and
    // particles that end a word in the neutral tone (桌子, 我们, 为了).
    std::set<uint16_t> neutralSuffix;
    for (uint32_t u :
         {0x5B50u, 0x4E86u, 0x7740u, 0x4EECu, 0x4E48u, 0x5417u, 0x5462u, 0x5427u, 0x554Au})
        neutralSuffix.insert(cp.code(u));
    // A word the phrase lists do not name reads each character by its most frequent reading in
    // running text, else the way the lists' character shares put first, else by its Unihan
    // reading.
    auto defaultReading = [&](const std::vector<uint16_t>& chars, const std::u32string& cps,
                              uint16_t tag) {
        std::vector<int> codes;
        for (size_t k = 0; k < chars.size(); ++k) {
            uint16_t c = chars[k];
            int r = reading.at(c);
            auto counted = readingCount.find(c);
            auto usual = book.chars.find(cps[k]);
            if (chars.size() > 1 && counted != readingCount.end() && !counted->second.empty()) {
                double most = -1;
                for (const auto& [code, n] : counted->second)
                    if (n > most) {
                        most = n;
                        r = code;
                    }
            } else if (chars.size() > 1 && usual != book.chars.end() && !usual->second.empty()) {
                r = usual->second.front().first;
            }
            if (chars.size() > 1 && r % 5 == 4 && toned.count(c) &&
                !(k + 1 == chars.size() && neutralSuffix.count(c)))
                r = toned.at(c);
            codes.push_back(r);
        }
        // a person's name reads its surname as a surname (单田芳)
        if (tag == tagCode("nr") && chars.size() > 1 && tts::SurnamePY(chars[0]) >= 0)
            codes[0] = tts::SurnamePY(chars[0]);
        return codes;
    };
    // Only the mainland standard gives words neutral tones, so a reading of the toned list with
    // a neutral tone is a mainland form: a reading that gives one of its toned syllables another
    // spelling or tone is the other standard's (結實 jie2 shi2 beside jie1 shi5, 提防 ti2 fang2
    // beside di1 fang5) and is dropped. Its twin with a full tone for the neutral one stays.
    auto mainlandForms = [](std::vector<std::vector<int>>* readings) {
        auto contradicts = [](const std::vector<int>& r, const std::vector<int>& neutral) {
            for (size_t k = 0; k < r.size(); ++k)
                if (neutral[k] % 5 != 4 && r[k] != neutral[k]) return true;
            return false;
        };
        std::vector<std::vector<int>> neutral;
        for (const auto& r : *readings)
            if (std::any_of(r.begin(), r.end(), [](int c) { return c % 5 == 4; }))
                neutral.push_back(r);
        if (neutral.empty()) return;
        std::erase_if(*readings, [&](const std::vector<int>& r) {
            return std::all_of(neutral.begin(), neutral.end(),
                               [&](const auto& n) { return contradicts(r, n); });
        });
    };
    // Shares of a word's readings: a reading cannot occur more often than its rarest character
    // reading among those that tell the readings apart.
    auto readingShares = [&](const std::vector<uint16_t>& chars,
                             const std::vector<std::vector<int>>& readings) {
        std::vector<double> w(readings.size(), 1.0);
        for (size_t r = 0; r < readings.size(); ++r) {
            double least = -1;
            for (size_t k = 0; k < chars.size(); ++k) {
                bool differs = false;
                for (const auto& other : readings) differs |= other[k] != readings[r][k];
                if (!differs) continue;
                auto it = readingCount.find(chars[k]);
                // with no count to tell them apart, a full tone before the neutral one
                double n = readings[r][k] % 5 == 4 ? 1 : 1.5;
                if (it != readingCount.end()) {
                    auto jt = it->second.find(readings[r][k]);
                    if (jt != it->second.end()) n += jt->second;
                }
                least = least < 0 ? n : std::min(least, n);
            }
            w[r] = least < 0 ? 1 : least;
        }
        double sum = 0;
        for (double x : w) sum += x;
        for (double& x : w) x /= sum;
        return w;
    };

    // A place name the phrase lists do not name reads as the longest listed words it begins with
    // (兴隆路 as 兴隆 and 路, 厦门岛 as 厦门 and 岛), each in its likeliest reading without a
    // neutral tone (东西湖区 is dong1 xi1, 葫芦岛 hu2 lu2, 梁子湖 liang2 zi3); the characters no
    // listed word covers take their readings inside place names (兴 xing1 in 兴庆路, 长 chang2 in
    // 长辛店), the rest their default readings. Other words take only our own words so (新兴 in
    // 新兴产业): the lists give many words by the other standard (信息 xi2, 星期 qi2) or an old one
    // (暖暖 xuan1), which a compound read by its characters escapes. A person's name keeps its own
    // reading.
    auto composedReading = [&](const std::vector<uint16_t>& chars, const std::u32string& cps,
                               uint16_t tag) {
        std::vector<int> codes = defaultReading(chars, cps, tag);
        const size_t n = chars.size();
        // a place: tagged as one, or ending in a place suffix (长兴岛, 兴庆路, 会稽山, and 华容县,
        // which the segmenter tags as a person)
        // (a longer word the segmenter tags as a place is as often a saying: 良贾深藏)
        const bool place = (tag == tagCode("ns") && n <= 3) || isPlaceSuffix(cps.back());
        if (tag == tagCode("nr") && !place) {
            // a given name of ours after the surname reads as ours (张少华 as 少华 shao4)
            if (n >= 3) {
                auto given = book.words.find(utf8Encode(cps.substr(1)));
                if (given != book.words.end() && book.ours.count(given->first) &&
                    given->second.front().size() == n - 1)
                    std::copy(given->second.front().begin(), given->second.front().end(),
                              codes.begin() + 1);
            }
            return codes;
        }
        const std::vector<int> own = codes;
        std::vector<bool> covered(n, false);
        for (size_t at = 0; at < n;) {
            size_t len = 0;
            for (size_t k = n - at; k >= 2 && len == 0; --k) {
                if (at == 0 && k == n) continue;
                const std::string inner = utf8Encode(cps.substr(at, k));
                auto it = book.words.find(inner);
                if (it == book.words.end() || !(place || book.ours.count(inner))) continue;
                std::vector<std::vector<int>> readings;
                for (const auto& r : it->second)
                    if (r.size() == k) readings.push_back(r);
                if (readings.empty()) continue;
                mainlandForms(&readings);
                auto neutral = [](const std::vector<int>& r) {
                    return std::any_of(r.begin(), r.end(), [](int c) { return c % 5 == 4; });
                };
                if (place && !std::all_of(readings.begin(), readings.end(), neutral))
                    std::erase_if(readings, neutral);
                std::vector<uint16_t> part(chars.begin() + long(at), chars.begin() + long(at + k));
                std::vector<double> share = readingShares(part, readings);
                size_t best = size_t(std::max_element(share.begin(), share.end()) - share.begin());
                std::copy(readings[best].begin(), readings[best].end(), codes.begin() + long(at));
                for (size_t m = at; m < at + k; ++m) {
                    // a part that has only a neutral-tone reading keeps the full tone in a name
                    if (place && codes[m] % 5 == 4 && own[m] % 5 != 4) codes[m] = own[m];
                    // a reading that running text never gives the character is the other
                    // standard's (夕阳 xi4, 休息 xi2, 闽南 min2): the lists' words, unlike ours,
                    // may hold one; the character's own tone of that syllable, else its
                    // reading here in running text, replaces it
                    auto counted = readingCount.find(chars[m]);
                    const bool seen =
                        counted != readingCount.end() && counted->second.count(codes[m]);
                    if (book.ours.count(inner) || seen || codes[m] % 5 == 4) continue;
                    const int mainland = reading.at(chars[m]);
                    if (mainland / 5 == codes[m] / 5)
                        codes[m] = mainland;
                    else if (counted != readingCount.end() && counted->second.count(own[m]))
                        codes[m] = own[m];
                }
                std::fill(covered.begin() + long(at), covered.begin() + long(at + k), true);
                len = k;
            }
            // from the start only: a listed word inside another (车场 in 停车场) need not be
            // one of its parts
            if (len == 0) break;
            at += len;
        }
        for (size_t k = 0; place && k < n; ++k) {
            auto it = book.placeChars.find(cps[k]);
            if (!covered[k] && it != book.placeChars.end()) codes[k] = it->second;
        }
        return codes;
    };

    // words
    std::vector<Word> words;
    std::vector<LexWord> lexicon;
    std::set<uint16_t> singles;
    std::set<std::string> seen;
    uint64_t jiebaTotal = 0;
    auto encode = [&](const std::u32string& cps, std::vector<uint16_t>* chars) {
        for (char32_t c : cps) {
            uint16_t code = cp.code(c);
            if (!isGB2312Hanzi(code) || !reading.count(code)) return false;
            chars->push_back(code);
        }
        return !chars->empty() && chars->size() <= 20;
    };
    // sub-items of a word, frequencies still in the segmenter's counts
    auto makeWord = [&](const std::string& text, const std::u32string& cps,
                        std::vector<uint16_t> chars, uint16_t tag, uint64_t freq) {
        Word word;
        word.chars = std::move(chars);
        auto known = word.chars.size() > 1 ? book.words.find(text) : book.words.end();
        std::vector<std::vector<int>> readings;
        if (known != book.words.end())
            for (const auto& r : known->second)
                if (r.size() == word.chars.size()) readings.push_back(r);
        if (readings.empty())
            readings.push_back(word.chars.size() > 1 ? composedReading(word.chars, cps, tag)
                                                     : defaultReading(word.chars, cps, tag));
        mainlandForms(&readings);
        std::vector<double> share = readingShares(word.chars, readings);
        for (size_t r = 0; r < readings.size(); ++r) {
            SubItem sub;
            sub.tag = tag;
            sub.freq = static_cast<uint32_t>(std::min<double>(
                std::max(1.0, std::round(static_cast<double>(freq) * share[r])), 0xFFFFFFFFu));
            sub.codes = readings[r];
            word.subs.push_back(std::move(sub));
        }
        return word;
    };
    // Our own everyday words (和面, 少华) must outweigh the common characters they are made of,
    // which neither a rare noun's count nor a name's count in the segmenter's list does.
    constexpr int kOurWordCount = 500;
    auto ourEveryday = [&](const std::string& w) {
        return book.ours.count(w) > 0 && book.places.count(w) == 0;
    };
    {
        std::ifstream in(jiebaDict);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string w, tag;
            uint64_t freq = 0;
            ls >> w >> freq >> tag;
            if (ourEveryday(w)) freq = std::max<uint64_t>(freq, kOurWordCount);
            std::u32string cps = utf8Decode(w);
            std::vector<uint16_t> chars;
            if (!encode(cps, &chars)) continue;
            uint16_t engineTagOfWord = mapSegmenterTag(tag);
            lexicon.push_back(
                {w, static_cast<int>(cps.size()), engineTagOfWord, static_cast<double>(freq)});
            jiebaTotal += freq;
            if (chars.size() == 1) singles.insert(chars[0]);
            seen.insert(w);
            words.push_back(makeWord(w, cps, std::move(chars), engineTagOfWord, freq));
        }
    }
    // words that only the phrase lists know: names of places and the like, as rare nouns
    size_t fromLists = 0;
    for (const auto& [text, readings] : book.words) {
        if (seen.count(text)) continue;
        std::u32string cps = utf8Decode(text);
        std::vector<uint16_t> chars;
        if (cps.size() < 2 || cps.size() > 4 || !encode(cps, &chars)) continue;
        // our place names join as places, so the rules that look for one find them
        uint16_t tag = book.places.count(text) ? tagCode("ns") : uint16_t('n');
        const int count = ourEveryday(text) ? kOurWordCount : 3;
        words.push_back(makeWord(text, cps, std::move(chars), tag, count));
        jiebaTotal += count;
        ++fromLists;
    }
    // The engine's word costs assume a corpus of kCorpusWords words: scale the counts to it, so
    // that a word and the characters it is made of weigh as they do in running text.
    for (auto& w : words)
        for (auto& sub : w.subs) {
            uint64_t scaled = (uint64_t(sub.freq) * kCorpusWords + jiebaTotal / 2) /
                              std::max<uint64_t>(jiebaTotal, 1);
            sub.freq = static_cast<uint32_t>(std::max<uint64_t>(1, scaled));
        }
    for (auto& [c, r] : reading) {
        if (singles.count(c)) continue;
        Word w;
        w.chars = {c};
        w.subs.push_back(SubItem{'n', 1, {r}});
        words.push_back(w);
    }
    std::set<int> codes;
    size_t subCount = 0;
    for (auto& w : words)
        for (auto& sub : w.subs) {
            ++subCount;
            for (int code : sub.codes) codes.insert(code);
        }
    size_t wordCount = words.size();
    Bytes gendict = buildDictionary(std::move(words));

    // the tagger's transitions and the prosody rules
    TransitionMatrix transitions = estimateTransitions(jiebaTrans);
    Bytes tagTransitions;
    for (const auto& row : transitions)
        for (float p : row) {
            uint32_t bits;
            std::memcpy(&bits, &p, 4);
            put32(tagTransitions, bits);
        }
    std::string ruleSummary;
    Bytes prule = buildProsodyRules(lexicon, transitions, &ruleSummary);

    // simplified equivalents of GBK-only characters
    std::map<uint32_t, uint32_t> simplified;
    forEachUnihanRow(unihanVariants, [&](const std::string& u, const std::string& field,
                                         const std::string& v, const std::string&) {
        if (field != "kSimplifiedVariant" || v.rfind("U+", 0) != 0) return;
        simplified[std::stoul(u.substr(2), nullptr, 16)] = std::stoul(v.substr(2), nullptr, 16);
    });
    Bytes gbk;
    auto gbkEntry = [&](int lead, int trail) {
        uint16_t own = static_cast<uint16_t>(lead | (trail << 8));
        uint32_t u = fromGBK(cp.fromGbk, static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
        uint16_t entry = own;
        auto it = simplified.find(u);
        if (u && it != simplified.end()) {
            uint16_t s = cp.code(it->second);
            if (isGB2312Hanzi(s)) entry = s;
        }
        put16(gbk, entry);
    };
    for (int lead = 0x81; lead <= 0xA0; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) gbkEntry(lead, trail);
    for (int lead = 0xAA; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xA0; ++trail) gbkEntry(lead, trail);

    // Big5: every character in the table's fixed order, as its simplified equivalent when
    // GB2312 has one, else as its own GBK code
    Bytes big5;
    {
        iconv_t fromBig5 = iconv_open("UTF-32LE", "BIG5");
        auto big5Entry = [&](int lead, int trail) {
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            uint8_t out[8];
            char* ip = in;
            char* op = reinterpret_cast<char*>(out);
            size_t il = 2, ol = sizeof out;
            iconv(fromBig5, nullptr, nullptr, nullptr, nullptr);
            uint16_t entry = 0xFFFF;
            if (iconv(fromBig5, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == 4) {
                uint32_t u = out[0] | (out[1] << 8) | (out[2] << 16);
                auto it = simplified.find(u);
                uint16_t s2 = it != simplified.end() ? cp.code(it->second) : 0;
                entry = isGB2312Hanzi(s2) ? s2 : cp.code(u) ? cp.code(u) : 0xFFFF;
            }
            put16(big5, entry);
        };
        auto fullLead = [&](int lead) {
            for (int t = 0x40; t <= 0x7E; ++t) big5Entry(lead, t);
            for (int t = 0xA1; t <= 0xFE; ++t) big5Entry(lead, t);
        };
        for (int lead = 0xA1; lead <= 0xC5; ++lead) fullLead(lead);
        for (int t = 0x40; t <= 0x7E; ++t) big5Entry(0xC6, t);
        for (int lead = 0xC9; lead <= 0xF8; ++lead) fullLead(lead);
        for (int t = 0x40; t <= 0x7E; ++t) big5Entry(0xF9, t);
        for (int t = 0xA1; t <= 0xDC; ++t) big5Entry(0xF9, t);
        iconv_close(fromBig5);
    }

    Bytes unicode;
    {
        put16(unicode, 0);  // no ranges
        std::vector<std::pair<uint16_t, uint16_t>> pairs;
        for (uint32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0x4E00 && c <= 0x9FA5) continue;
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            uint16_t code = cp.code(c);
            if (code > 0xFF) pairs.push_back({code, static_cast<uint16_t>(c)});
        }
        put16(unicode, static_cast<uint32_t>(pairs.size()));
        for (auto& [code, c] : pairs) {
            put16(unicode, code);
            put16(unicode, c);
        }
        for (uint32_t c = 0x4E00; c <= 0x9FA5; ++c) {
            uint16_t code = cp.code(c);
            put16(unicode, code ? code : 0xFFFF);
        }
    }

    // symbol library: names (GBK), reading rules and pauses
    Bytes symbol(ttspkg::kSymbolPool, 0);
    {
        int i = 0;
        for (const auto& sym : ttspkg::kSymbols) {
            set16(symbol, static_cast<size_t>(2 * i),
                  static_cast<uint32_t>(symbol.size() - ttspkg::kSymbolPool));
            set16(symbol, static_cast<size_t>(416 + 2 * i), static_cast<uint32_t>(sym.rule));
            set16(symbol, static_cast<size_t>(832 + 2 * i), static_cast<uint32_t>(sym.pause));
            for (const uint8_t* u = reinterpret_cast<const uint8_t*>(sym.name); *u;) {
                uint32_t c = *u++;
                int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
                c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
                for (; more > 0 && *u; --more) c = (c << 6) | (*u++ & 0x3F);
                uint16_t code = cp.code(c);
                symbol.push_back(static_cast<uint8_t>(code & 0xFF));
                if (code >> 8) symbol.push_back(static_cast<uint8_t>(code >> 8));
            }
            ++i;
        }
        for (; i < ttspkg::kSymbolCount; ++i)
            set16(symbol, static_cast<size_t>(2 * i),
                  static_cast<uint32_t>(symbol.size() - ttspkg::kSymbolPool));
    }
    // voice
    // Tone changes give syllables tones their dictionary readings never have (转 zhuan3 before
    // a third tone becomes zhuan2): every tone of every syllable is recorded.
    {
        std::set<int> syllables;
        for (int code : codes) syllables.insert(code / 5);
        for (int syl : syllables)
            for (int tone = 0; tone < 5; ++tone) codes.insert(syl * 5 + tone);
    }
    for (int letter = 0; letter < 26; ++letter) codes.insert(kFirstLetterCode + letter);
    std::vector<int> todo(codes.begin(), codes.end());
    const std::vector<Take> takes =
        recordUnits(todo, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    std::string planSummary;
    Bytes plan = buildPlanModel(takes, &planSummary);
    Bytes voice(ttspkg::kVoiceDataOffset, 0);
    set16(voice, 20, ttspkg::kVoiceDataOffset);
    set16(voice, 32, 1);
    set32(voice, 36, 8000);
    std::vector<std::vector<Bytes>> byCode(ttspkg::kUnitCodeCount);
    std::set<int> voiced;
    for (const Take& u : takes) {
        Bytes rec(ttspkg::kUnitRecordSize, 0);
        set16(rec, 2, static_cast<uint32_t>(u.coded.size()));
        set32(rec, 4, static_cast<uint32_t>(voice.size() - ttspkg::kVoiceDataOffset));
        auto step4 = [](int hz) { return static_cast<uint8_t>(std::clamp(hz / 4, 1, 255)); };
        rec[8] = step4(u.lowPitch);
        rec[9] = step4(u.highPitch);
        rec[10] = step4(u.startPitch);
        rec[11] = step4(u.endPitch);
        set16(rec, 12, static_cast<uint16_t>(u.prevCode));
        set16(rec, 14, static_cast<uint16_t>(u.nextCode));
        bool letter = u.code >= kFirstLetterCode;
        rec[16] = static_cast<uint8_t>(u.wordPos);
        rec[17] = static_cast<uint8_t>(u.phrasePos);
        rec[18] = letter ? 0 : static_cast<uint8_t>(std::clamp(u.initialMs / 2, 0, 255));
        // a final duration of 0 marks a letter unit
        rec[19] = letter ? 0 : static_cast<uint8_t>(std::clamp(u.finalMs / 4, 1, 255));
        voice.insert(voice.end(), u.coded.begin(), u.coded.end());
        byCode[static_cast<size_t>(u.code)].push_back(rec);
        voiced.insert(u.code);
    }
    size_t recorded = voiced.size();
    Bytes fcode(ttspkg::kUnitHeaderLength, 0);
    set32(fcode, 12, ttspkg::kUnitVersion);
    set16(fcode, 20, ttspkg::kUnitHeaderLength);
    set32(fcode, 32, 1);
    put32(fcode, ttspkg::kUnitCodeCount);
    uint32_t n = 0;
    for (int c = 0; c < ttspkg::kUnitCodeCount; ++c) {
        put32(fcode, n);
        n += static_cast<uint32_t>(byCode[c].size());
    }
    put32(fcode, n);
    for (auto& list : byCode)
        for (auto& rec : list) fcode.insert(fcode.end(), rec.begin(), rec.end());

    // assemble
    std::vector<std::pair<int, Bytes*>> inner;
    Bytes tables = codecTables();
    inner = {{ttspkg::kSlotGendict, &gendict},
             {ttspkg::kSlotSymbol, &symbol},
             {ttspkg::kSlotPRule, &prule},
             {ttspkg::kSlotGBK, &gbk},
             {ttspkg::kSlotUnicode, &unicode},
             {ttspkg::kSlotBig5, &big5},
             {ttspkg::kSlotVoice, &voice},
             {ttspkg::kSlotUnits, &fcode},
             {ttspkg::kSlotCodecTables, &tables},
             {ttspkg::kSlotPlanModel, &plan},
             {ttspkg::kSlotTagTransitions, &tagTransitions}};
    Bytes pkg(ttspkg::kHeaderSize, 0);
    for (auto& [slot, data] : inner) {
        pkg[slot / 8] |= static_cast<uint8_t>(1 << (slot % 8));
        set32(pkg, 8 + 8 * slot, static_cast<uint32_t>(pkg.size()));
        set32(pkg, 12 + 8 * slot, static_cast<uint32_t>(data->size()));
        pkg.insert(pkg.end(), data->begin(), data->end());
    }
    std::string tmp = outPath + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pkg.data()),
                  static_cast<std::streamsize>(pkg.size()));
        if (!out) {
            std::cerr << "ttspack: cannot write " << tmp << "\n";
            return 1;
        }
    }
    std::rename(tmp.c_str(), outPath.c_str());
    std::cout << "ttspack: " << wordCount << " words (" << subCount << " readings, " << fromLists
              << " from the phrase lists alone), " << ruleSummary << ", " << recorded << " of "
              << todo.size() << " codes recorded in " << takes.size() << " takes, " << planSummary
              << ", " << pkg.size() << " bytes\n";
    return recorded > 0 ? 0 : 1;
}
