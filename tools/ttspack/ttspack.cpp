// Builds the Chinese speech package "CNPackage.dat" from open data:
//   - words, frequencies and parts of speech from the segmentation dictionary of python3-jieba,
//   - readings of characters from the Unihan database (unicode-data),
//   - code tables from iconv,
//   - the voice: every toned syllable the dictionary needs, spoken by espeak-ng's Mandarin voice
//     at build time, resampled to 8000 Hz, trimmed, measured and coded as G.729 frames.
// Usage: ttspack <out.dat> <jieba dict.txt> <Unihan_Readings.txt.bz2> <Unihan_Variants.txt.bz2>
extern "C" {
#include <bcg729/encoder.h>
}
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

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void set16(Bytes& b, size_t at, uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
void set32(Bytes& b, size_t at, uint32_t v) {
    set16(b, at, v & 0xFFFF);
    set16(b, at + 2, v >> 16);
}

std::string readPipe(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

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

// "zhōng" -> syllable code, -1 when unknown.
int pinyinCode(const std::string& marked) {
    static const std::vector<std::pair<std::string, std::pair<char, int>>> marks = {
        {"ā", {'a', 1}}, {"á", {'a', 2}}, {"ǎ", {'a', 3}}, {"à", {'a', 4}}, {"ē", {'e', 1}},
        {"é", {'e', 2}}, {"ě", {'e', 3}}, {"è", {'e', 4}}, {"ī", {'i', 1}}, {"í", {'i', 2}},
        {"ǐ", {'i', 3}}, {"ì", {'i', 4}}, {"ō", {'o', 1}}, {"ó", {'o', 2}}, {"ǒ", {'o', 3}},
        {"ò", {'o', 4}}, {"ū", {'u', 1}}, {"ú", {'u', 2}}, {"ǔ", {'u', 3}}, {"ù", {'u', 4}},
        {"ǖ", {'v', 1}}, {"ǘ", {'v', 2}}, {"ǚ", {'v', 3}}, {"ǜ", {'v', 4}}, {"ü", {'v', 5}},
        {"ń", {'n', 2}}, {"ň", {'n', 3}}, {"ǹ", {'n', 4}}, {"ḿ", {'m', 2}}};
    std::string plain;
    int tone = 5;
    for (size_t i = 0; i < marked.size();) {
        bool hit = false;
        for (auto& [m, v] : marks) {
            if (marked.compare(i, m.size(), m) == 0) {
                plain += v.first;
                if (v.second != 5) tone = v.second;
                i += m.size();
                hit = true;
                break;
            }
        }
        if (!hit) plain += marked[i++];
    }
    plain += static_cast<char>('0' + tone);
    return WhichPinYin(plain.c_str());
}

struct Word {
    std::vector<uint16_t> chars;
    uint16_t tag = 0;
    uint32_t freq = 1;
};

uint16_t tagCode(const std::string& t) {
    if (t.empty()) return 'n';
    uint16_t v = static_cast<uint8_t>(t[0]);
    if (t.size() > 1) v |= static_cast<uint16_t>(static_cast<uint8_t>(t[1]) << 8);
    return v;
}

// ---- dictionary ---------------------------------------------------------------------------

using WordReading = std::function<int(const Word&, size_t)>;
Bytes buildDictionary(std::vector<Word> words, const WordReading& reading) {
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
            data.push_back(1);  // one sub-item
            for (uint16_t c : w.chars) put16(data, c);
            put16(data, w.tag);
            put16(data, w.freq & 0xFFFF);
            put16(data, w.freq >> 16);
            for (size_t k = 0; k < w.chars.size(); ++k)
                put16(data, static_cast<uint32_t>(reading(w, k)));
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

// ---- voice --------------------------------------------------------------------------------

struct Unit {
    int code = 0;
    std::vector<uint8_t> coded;
    int lowPitch = 0, highPitch = 0, startPitch = 0, endPitch = 0;  // Hz
    int initialMs = 0, finalMs = 0;
};

std::vector<int16_t> wavSamples(const std::string& wav, int* rate) {
    std::vector<int16_t> s;
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0) return s;
    size_t pos = 12;
    while (pos + 8 <= wav.size()) {
        uint32_t len = ttspkg::rd32(reinterpret_cast<const uint8_t*>(wav.data() + pos + 4));
        if (wav.compare(pos, 4, "fmt ") == 0)
            *rate = static_cast<int>(
                ttspkg::rd32(reinterpret_cast<const uint8_t*>(wav.data() + pos + 12)));
        if (wav.compare(pos, 4, "data") == 0) {
            size_t n = std::min<size_t>(len, wav.size() - pos - 8) / 2;
            s.resize(n);
            std::memcpy(s.data(), wav.data() + pos + 8, n * 2);
            return s;
        }
        pos += 8 + len;
    }
    return s;
}

// Windowed-sinc resampling to 8000 Hz with a cut-off below 4 kHz.
std::vector<int16_t> resampleTo8k(const std::vector<int16_t>& in, int rate) {
    const double ratio = static_cast<double>(rate) / 8000.0;
    const double cutoff = 3600.0 / rate;  // cycles per input sample
    const int half = 24;
    size_t n = static_cast<size_t>(in.size() / ratio);
    std::vector<int16_t> out(n);
    for (size_t j = 0; j < n; ++j) {
        double t = j * ratio;
        int c = static_cast<int>(t);
        double acc = 0;
        for (int k = c - half; k <= c + half; ++k) {
            if (k < 0 || k >= static_cast<int>(in.size())) continue;
            double x = t - k;
            double sinc = x == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
            double w = 0.5 + 0.5 * std::cos(M_PI * x / (half + 1));
            acc += in[k] * sinc * w;
        }
        out[j] = static_cast<int16_t>(std::clamp(acc, -32768.0, 32767.0));
    }
    return out;
}

// Pitch of a 30 ms window by normalised autocorrelation, 0 when unvoiced.
int framePitch(const std::vector<int16_t>& s, size_t at, double energyFloor) {
    const int win = 240;
    if (at + win + 134 > s.size()) return 0;
    double e0 = 0;
    for (int i = 0; i < win; ++i) e0 += double(s[at + i]) * s[at + i];
    if (e0 / win < energyFloor) return 0;
    double best = 0;
    int bestLag = 0;
    for (int lag = 32; lag <= 133; ++lag) {  // 60..250 Hz: the recording voice is low
        double c = 0, e1 = 0;
        for (int i = 0; i < win; ++i) {
            c += double(s[at + i]) * s[at + i + lag];
            e1 += double(s[at + i + lag]) * s[at + i + lag];
        }
        double r = c / std::sqrt(e0 * e1 + 1);
        if (r > best) {
            best = r;
            bestLag = lag;
        }
    }
    return best > 0.55 ? 8000 / bestLag : 0;
}

constexpr int kRecordPeak = 1900;
constexpr uint64_t kCorpusWords = 2079997;

constexpr int kFirstLetterCode = 4200;

// Speech from the voice as 8 kHz samples; empty when the voice produced nothing usable.
std::vector<int16_t> speak8k(const std::string& cmd) {
    std::string wav = readPipe(cmd);
    int rate = 22050;
    auto raw = wavSamples(wav, &rate);
    if (raw.empty()) return {};
    return resampleTo8k(raw, rate);
}

// Trims the silence around the speech by 10 ms energy and levels what is left. The engine
// doubles decoded speech and the prompt layer plays at volume 800 (four times): record at a level
// that leaves room for both. False when the take is too quiet to be speech; *peak is the loudest
// frame's RMS level, which the pitch tracker's floor is set from.
bool trimAndLevel(const std::vector<int16_t>& s, std::vector<int16_t>* cut, double* peak) {
    size_t frames = s.size() / 80;
    std::vector<double> rms(frames);
    *peak = 0;
    for (size_t f = 0; f < frames; ++f) {
        double e = 0;
        for (int i = 0; i < 80; ++i) e += double(s[f * 80 + i]) * s[f * 80 + i];
        rms[f] = std::sqrt(e / 80);
        *peak = std::max(*peak, rms[f]);
    }
    if (*peak < 50 || frames == 0) return false;
    size_t first = 0, last = frames - 1;
    while (first < frames && rms[first] < *peak * 0.03) ++first;
    while (last > first && rms[last] < *peak * 0.03) --last;
    size_t from = first > 0 ? first - 1 : 0, to = std::min(frames, last + 2);
    cut->assign(s.begin() + from * 80, s.begin() + to * 80);
    int maxAbs = 1;
    for (int16_t v : *cut) maxAbs = std::max(maxAbs, std::abs(static_cast<int>(v)));
    for (auto& v : *cut) v = static_cast<int16_t>(static_cast<long>(v) * kRecordPeak / maxAbs);
    return true;
}

// Codes the samples as G.729 frames, each frame's bytes swapped in pairs for the engine's bit
// order.
void encodeG729(const std::vector<int16_t>& cut, std::vector<uint8_t>* coded) {
    auto* enc = initBcg729EncoderChannel(0);
    for (size_t f = 0; f < cut.size() / 80; ++f) {
        uint8_t bits[10];
        uint8_t len = 0;
        bcg729Encoder(enc, cut.data() + f * 80, bits, &len);
        if (len != 10) std::memset(bits, 0, sizeof bits);
        for (int k = 0; k < 10; k += 2) {
            coded->push_back(bits[k + 1]);
            coded->push_back(bits[k]);
        }
    }
    closeBcg729EncoderChannel(enc);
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

// Syllable codes are spoken from their pinyin; letter codes (4200 + a..z) by the Mandarin
// voice's English letter names.
bool recordSyllable(const std::string& espeak, int code, Unit* unit) {
    std::vector<int16_t> s;
    if (code >= kFirstLetterCode) {
        std::string letter(1, static_cast<char>('A' + code - kFirstLetterCode));
        s = speak8k(espeak + " -v cmn -s 150 --stdout '" + letter + "' 2>/dev/null");
    } else {
        int syl = code / 5, tone = code % 5;
        std::string spelling = std::string(arrayPinYin[syl]) + char('1' + tone);
        for (auto& ch : spelling) ch = static_cast<char>(std::tolower(ch));
        s = speak8k(espeak + " -v cmn-latn-pinyin -s 150 --stdout '" + spelling + "' 2>/dev/null");
    }
    if (s.empty()) return false;
    std::vector<int16_t> cut;
    double peak = 0;
    if (!trimAndLevel(s, &cut, &peak)) return false;
    // measure
    double floorE = (peak * 0.1) * (peak * 0.1);
    std::vector<int> pitches;
    int firstVoiced = -1, lastVoiced = -1;
    for (size_t f = 0; f + 3 < cut.size() / 80; ++f) {
        int p = framePitch(cut, f * 80, floorE);
        if (p > 0) {
            if (firstVoiced < 0) firstVoiced = static_cast<int>(f);
            lastVoiced = static_cast<int>(f);
            pitches.push_back(p);
        }
    }
    unit->code = code;
    int totalMs = static_cast<int>(cut.size() / 8);
    if (pitches.empty()) {
        unit->initialMs = 0;
        unit->finalMs = totalMs;
        unit->lowPitch = unit->highPitch = unit->startPitch = unit->endPitch = 120;
    } else {
        // median-smooth the track before taking its extremes
        std::vector<int> sm(pitches.size());
        for (size_t i = 0; i < pitches.size(); ++i) {
            std::array<int, 3> w = {pitches[i > 0 ? i - 1 : i], pitches[i],
                                    pitches[i + 1 < pitches.size() ? i + 1 : i]};
            std::sort(w.begin(), w.end());
            sm[i] = w[1];
        }
        unit->startPitch = sm.front();
        unit->endPitch = sm.back();
        unit->lowPitch = *std::min_element(sm.begin(), sm.end());
        unit->highPitch = *std::max_element(sm.begin(), sm.end());
        unit->initialMs = firstVoiced * 10;
        unit->finalMs = std::max(4, (lastVoiced - firstVoiced + 3) * 10);
    }
    encodeG729(cut, &unit->coded);
    return !unit->coded.empty() && unit->coded.size() <= 4000;
}

// A whole phrase of the domain package: spoken by the Mandarin voice, resampled, trimmed,
// levelled like the syllables and coded as G.729 frames.
bool recordPhrase(const std::string& espeak, const std::string& text, std::vector<uint8_t>* coded) {
    std::string quoted;
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    auto s = speak8k(espeak + " -v cmn -s 150 --stdout '" + quoted + "' 2>/dev/null");
    if (s.empty()) return false;
    std::vector<int16_t> cut;
    double peak = 0;
    if (!trimAndLevel(s, &cut, &peak)) return false;
    encodeG729(cut, coded);
    return !coded->empty();
}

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

// The domain package: a 20-byte header announcing only the voice library, then the library
// (a 296-byte header, the prompt table, the prompt texts and the coded audio). Input lines are
// "mask<TAB>text" (or a text alone, mask 8: a whole phrase); "#" starts a comment.
int buildDomainPackage(const std::string& outPath, const std::string& promptsPath,
                       const std::string& espeak) {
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
        prompts[i].ok = recordPhrase(espeak, prompts[i].text, &prompts[i].coded);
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
    set32(pkg, 12, 20);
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
    std::cout << "ttspack: " << prompts.size() << " domain prompts, " << pkg.size() << " bytes\n";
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
    if (argc >= 4 && std::string(argv[1]) == "--domain")
        return buildDomainPackage(argv[2], argv[3], argc > 4 ? argv[4] : "espeak-ng");
    if (argc < 5) {
        std::cerr << "usage: ttspack <out.dat> <jieba dict.txt> <Unihan_Readings.txt.bz2> "
                     "<Unihan_Variants.txt.bz2> [espeak-ng]\n"
                     "       ttspack --domain <DMPackage.dat> <prompts.txt> [espeak-ng]\n";
        return 2;
    }
    std::string espeak = argc > 5 ? argv[5] : "espeak-ng";
    CodePages cp;

    // readings of every GB2312 hanzi
    std::map<uint16_t, int> reading, toned;
    forEachUnihanRow(argv[3], [&](const std::string& u, const std::string& field,
                                  const std::string& value, const std::string& line) {
        if (field != "kMandarin" && field != "kHanyuPinlu") return;
        uint16_t c = cp.code(static_cast<uint32_t>(std::stoul(u.substr(2), nullptr, 16)));
        if (!isGB2312Hanzi(c)) return;
        if (field == "kHanyuPinlu") {
            // "de(7394) dì(4976)": the most frequent reading with a tone
            int best = -1, bestCount = -1;
            std::string item;
            for (std::istringstream ls(line.substr(line.find(field) + field.size())); ls >> item;) {
                size_t paren = item.find('(');
                if (paren == std::string::npos) continue;
                int code = pinyinCode(item.substr(0, paren));
                int count = std::atoi(item.c_str() + paren + 1);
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
    // Inside a word of several characters a character whose usual reading is the neutral tone
    // (地 de, 的 de) takes its toned reading (土地 dì, 目的 dì), except the suffixes and
    // particles that end a word in the neutral tone (桌子, 我们, 为了).
    std::set<uint16_t> neutralSuffix;
    for (uint32_t u :
         {0x5B50u, 0x4E86u, 0x7740u, 0x4EECu, 0x4E48u, 0x5417u, 0x5462u, 0x5427u, 0x554Au})
        neutralSuffix.insert(cp.code(u));
    WordReading wordReading = [&](const Word& w, size_t k) {
        uint16_t c = w.chars[k];
        int r = reading.at(c);
        if (w.chars.size() < 2 || r % 5 != 4 || !toned.count(c)) return r;
        if (k + 1 == w.chars.size() && neutralSuffix.count(c)) return r;
        return toned.at(c);
    };
    if (reading.size() < 6000) {
        std::cerr << "ttspack: too few readings (" << reading.size() << ")\n";
        return 1;
    }

    // words
    std::vector<Word> words;
    std::set<uint16_t> singles;
    uint64_t jiebaTotal = 0;
    {
        std::ifstream in(argv[2]);
        std::string line;
        iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string w, tag;
            uint64_t freq = 0;
            ls >> w >> freq >> tag;
            std::vector<char> u32(w.size() * 4 + 4);
            char* ip = w.data();
            char* op = u32.data();
            size_t il = w.size(), ol = u32.size();
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) continue;
            Word word;
            bool ok = true;
            for (char* p = u32.data(); p < op; p += 4) {
                uint32_t c = static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8) |
                             (static_cast<uint8_t>(p[2]) << 16);
                uint16_t code = cp.code(c);
                if (!isGB2312Hanzi(code) || !reading.count(code)) {
                    ok = false;
                    break;
                }
                word.chars.push_back(code);
            }
            if (!ok || word.chars.empty() || word.chars.size() > 20) continue;
            word.tag = tagCode(tag);
            word.freq = static_cast<uint32_t>(std::min<uint64_t>(freq, 0xFFFFFFFFu));
            jiebaTotal += freq;
            if (word.chars.size() == 1) singles.insert(word.chars[0]);
            words.push_back(std::move(word));
        }
        iconv_close(cd);
    }
    // The engine's word costs assume a corpus of kCorpusWords words: scale the counts to it, so
    // that a word and the characters it is made of weigh as they do in running text.
    for (auto& w : words) {
        uint64_t scaled =
            (uint64_t(w.freq) * kCorpusWords + jiebaTotal / 2) / std::max<uint64_t>(jiebaTotal, 1);
        w.freq = static_cast<uint32_t>(std::max<uint64_t>(1, scaled));
    }
    for (auto& [c, r] : reading) {
        if (singles.count(c)) continue;
        Word w;
        w.chars = {c};
        w.tag = 'n';
        w.freq = 1;
        words.push_back(w);
    }
    std::set<int> codes;
    for (auto& w : words)
        for (size_t k = 0; k < w.chars.size(); ++k) codes.insert(wordReading(w, k));
    size_t wordCount = words.size();
    Bytes gendict = buildDictionary(std::move(words), wordReading);

    // simplified equivalents of GBK-only characters
    std::map<uint32_t, uint32_t> simplified;
    forEachUnihanRow(argv[4], [&](const std::string& u, const std::string& field,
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
    Bytes prule;
    put16(prule, 0);
    for (int i = 0; i < 41; ++i) put16(prule, 0);
    const uint32_t blockAt = 2 + 82 + 164;
    for (int i = 0; i < 41; ++i) put32(prule, blockAt);
    for (int k = 0; k < 5; ++k) {
        put32(prule, blockAt + 40);
        put32(prule, 0);
    }

    // voice
    for (int letter = 0; letter < 26; ++letter) codes.insert(kFirstLetterCode + letter);
    std::vector<int> todo(codes.begin(), codes.end());
    std::vector<Unit> units(todo.size());
    std::vector<char> good(todo.size(), 0);
    forEachOnPool(todo.size(),
                  [&](size_t i) { good[i] = recordSyllable(espeak, todo[i], &units[i]); });
    Bytes voice(ttspkg::kVoiceDataOffset, 0);
    set16(voice, 20, ttspkg::kVoiceDataOffset);
    set16(voice, 32, 1);
    set32(voice, 36, 8000);
    std::vector<std::vector<Bytes>> byCode(ttspkg::kUnitCodeCount);
    size_t recorded = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        if (!good[i]) continue;
        const Unit& u = units[i];
        Bytes rec(ttspkg::kUnitRecordSize, 0);
        set16(rec, 2, static_cast<uint32_t>(u.coded.size()));
        set32(rec, 4, static_cast<uint32_t>(voice.size() - ttspkg::kVoiceDataOffset));
        auto step4 = [](int hz) { return static_cast<uint8_t>(std::clamp(hz / 4, 1, 255)); };
        rec[8] = step4(u.lowPitch);
        rec[9] = step4(u.highPitch);
        rec[10] = step4(u.startPitch);
        rec[11] = step4(u.endPitch);
        set16(rec, 12, 0xFFFF);
        set16(rec, 14, 0xFFFF);
        bool letter = u.code >= kFirstLetterCode;
        rec[16] = letter ? 2 : 3;  // recorded alone: a one-syllable word ending its phrase
        rec[17] = 2;
        rec[18] = letter ? 0 : static_cast<uint8_t>(std::clamp(u.initialMs / 2, 0, 255));
        // a final duration of 0 marks a letter unit
        rec[19] = letter ? 0 : static_cast<uint8_t>(std::clamp(u.finalMs / 4, 1, 255));
        voice.insert(voice.end(), u.coded.begin(), u.coded.end());
        byCode[u.code].push_back(rec);
        ++recorded;
    }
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
    inner = {{ttspkg::kSlotGendict, &gendict},   {ttspkg::kSlotSymbol, &symbol},
             {ttspkg::kSlotPRule, &prule},       {ttspkg::kSlotGBK, &gbk},
             {ttspkg::kSlotUnicode, &unicode},   {ttspkg::kSlotBig5, &big5},
             {ttspkg::kSlotVoice, &voice},       {ttspkg::kSlotUnits, &fcode},
             {ttspkg::kSlotCodecTables, &tables}};
    Bytes pkg(ttspkg::kHeaderSize, 0);
    for (auto& [slot, data] : inner) {
        pkg[slot / 8] |= static_cast<uint8_t>(1 << (slot % 8));
        set32(pkg, 8 + 8 * slot, static_cast<uint32_t>(pkg.size()));
        set32(pkg, 12 + 8 * slot, static_cast<uint32_t>(data->size()));
        pkg.insert(pkg.end(), data->begin(), data->end());
    }
    std::string tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pkg.data()),
                  static_cast<std::streamsize>(pkg.size()));
        if (!out) {
            std::cerr << "ttspack: cannot write " << tmp << "\n";
            return 1;
        }
    }
    std::rename(tmp.c_str(), argv[1]);
    std::cout << "ttspack: " << wordCount << " words, " << recorded << " of " << todo.size()
              << " syllables recorded, " << pkg.size() << " bytes\n";
    return recorded > 0 ? 0 : 1;
}
