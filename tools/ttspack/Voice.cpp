#include "tools/ttspack/Voice.h"

extern "C" {
#include <bcg729/encoder.h>
}
#include <espeak-ng/speak_lib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <tuple>

#include "tts/jTTS.h"

namespace ttspkg = tts::pkg;
using tts::arrayPinYin;
using tts::GetShengYun;
using tts::WhichPinYin;
using tts::WhichShengmu;
using tts::WhichYunmu;

namespace ttspack {

namespace {

constexpr int kRecordPeak = 1900;

// Polyphase windowed-sinc resampling of rate/8000 = up/down, cut-off below 4 kHz.
std::vector<int16_t> resampleTo8k(const std::vector<int16_t>& in, int rate) {
    if (rate == 8000) return in;
    const int half = 24;
    int g = std::gcd(rate, 8000);
    const long up = 8000 / g, down = rate / g;  // output j sits at input j * down / up
    const double cutoff = 3600.0 / rate;
    std::vector<std::array<float, 2 * half + 1>> phase(static_cast<size_t>(up));
    for (long p = 0; p < up; ++p)
        for (int k = -half; k <= half; ++k) {
            double x = static_cast<double>(p) / static_cast<double>(up) - k;
            double sinc = x == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
            double w = 0.5 + 0.5 * std::cos(M_PI * x / (half + 1));
            phase[static_cast<size_t>(p)][static_cast<size_t>(k + half)] =
                static_cast<float>(sinc * w);
        }
    size_t n = static_cast<size_t>(static_cast<long>(in.size()) * up / down);
    std::vector<int16_t> out(n);
    const long size = static_cast<long>(in.size());
    for (size_t j = 0; j < n; ++j) {
        long pos = static_cast<long>(j) * down;
        long c = pos / up;
        const auto& taps = phase[static_cast<size_t>(pos % up)];
        float acc = 0;
        long from = std::max(-static_cast<long>(half), -c);
        long to = std::min(static_cast<long>(half), size - 1 - c);
        for (long k = from; k <= to; ++k)
            acc += in[static_cast<size_t>(c + k)] * taps[static_cast<size_t>(k + half)];
        out[j] = static_cast<int16_t>(std::clamp(acc, -32768.f, 32767.f));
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
    for (int lag = 40; lag <= 133; ++lag) {  // 60..200 Hz: the voice is a low one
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
    if (best <= 0.7) return 0;
    // a period's multiples correlate nearly as well as the period itself: take the shortest
    // lag that comes close to the best
    for (int lag = 40; lag < bestLag; ++lag) {
        double c = 0, e1 = 0;
        for (int i = 0; i < win; ++i) {
            c += double(s[at + i]) * s[at + i + lag];
            e1 += double(s[at + i + lag]) * s[at + i + lag];
        }
        double r = c / std::sqrt(e0 * e1 + 1);
        if (r > 0.9 * best) {
            // refine to the local peak
            while (lag + 1 < bestLag) {
                double c2 = 0, e2 = 0;
                for (int i = 0; i < win; ++i) {
                    c2 += double(s[at + i]) * s[at + i + lag + 1];
                    e2 += double(s[at + i + lag + 1]) * s[at + i + lag + 1];
                }
                if (c2 / std::sqrt(e0 * e2 + 1) <= r) break;
                r = c2 / std::sqrt(e0 * e2 + 1);
                ++lag;
            }
            return 8000 / lag;
        }
    }
    return 8000 / bestLag;
}

double peakFrameLevel(const std::vector<int16_t>& s) {
    double peak = 0;
    for (size_t f = 0; f + 80 <= s.size(); f += 80) {
        double e = 0;
        for (int i = 0; i < 80; ++i) e += double(s[f + i]) * s[f + i];
        peak = std::max(peak, std::sqrt(e / 80));
    }
    return peak;
}

// Levels a take to the recording peak. Where the synthesiser wrote digital silence (stop
// closures, pauses inside a phrase) a faint noise floor goes in, as a microphone would have
// heard: exact silence inside a word is heard as a hole.
void level(std::vector<int16_t>* s) {
    int maxAbs = 1;
    for (int16_t v : *s) maxAbs = std::max(maxAbs, std::abs(static_cast<int>(v)));
    uint32_t noise = 0x2545F491u;
    for (auto& v : *s) {
        v = static_cast<int16_t>(static_cast<long>(v) * kRecordPeak / maxAbs);
        if (std::abs(static_cast<int>(v)) < 12) {
            noise = noise * 1664525u + 1013904223u;
            int n = static_cast<int>(noise >> 27) - 16;  // -16..15
            v = static_cast<int16_t>(n >= 0 ? n + 1 : n);
        }
    }
}

// Codes whole 10 ms frames as G.729, each frame's bytes swapped in pairs for the engine's bit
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

// Pitch measures of a cut: start, end, lowest and highest of the median-smoothed track.
void measurePitch(const std::vector<int16_t>& cut, Take* t) {
    double peak = peakFrameLevel(cut);
    double floorE = (peak * 0.1) * (peak * 0.1);
    std::vector<int> pitches;
    for (size_t f = 0; f + 3 < cut.size() / 80; ++f) {
        int p = framePitch(cut, f * 80, floorE);
        if (p > 0) pitches.push_back(p);
    }
    if (pitches.empty()) {
        t->lowPitch = t->highPitch = t->startPitch = t->endPitch = 120;
        return;
    }
    std::vector<int> sm(pitches.size());
    for (size_t i = 0; i < pitches.size(); ++i) {
        std::array<int, 3> w = {pitches[i > 0 ? i - 1 : i], pitches[i],
                                pitches[i + 1 < pitches.size() ? i + 1 : i]};
        std::sort(w.begin(), w.end());
        sm[i] = w[1];
    }
    t->startPitch = sm.front();
    t->endPitch = sm.back();
    t->lowPitch = *std::min_element(sm.begin(), sm.end());
    t->highPitch = *std::max_element(sm.begin(), sm.end());
}

// ---- the synthesiser's library, one instance per worker process ----------------------------

struct Event {
    int type;
    int textPos;
    int ms;
    std::string phoneme;
};
struct Synth {
    std::vector<int16_t> samples;
    std::vector<Event> events;
};
Synth* g_synth = nullptr;

int onSynth(short* wav, int n, espeak_EVENT* ev) {
    if (wav && n > 0) g_synth->samples.insert(g_synth->samples.end(), wav, wav + n);
    for (; ev && ev->type != espeakEVENT_LIST_TERMINATED; ++ev) {
        Event e{ev->type, ev->text_position, ev->audio_position, {}};
        if (ev->type == espeakEVENT_PHONEME)
            e.phoneme.assign(ev->id.string, strnlen(ev->id.string, 8));
        g_synth->events.push_back(e);
    }
    return 0;
}

bool speak(const std::string& voice, const std::string& text, bool ssml, Synth* out) {
    g_synth = out;
    out->samples.clear();
    out->events.clear();
    if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) return false;
    espeak_SetParameter(espeakRATE, 150, 0);
    unsigned flags = espeakCHARS_UTF8 | (ssml ? espeakSSML : 0);
    return espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr,
                        nullptr) == EE_OK &&
           espeak_Synchronize() == EE_OK;
}

std::string spellingOf(int code) {
    std::string s = arrayPinYin[code / 5];
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s + static_cast<char>('1' + code % 5);
}

bool hasInitial(int code) {
    if (code >= kFirstLetterCode) return false;
    std::string s = arrayPinYin[code / 5];
    if (s == "m" || s == "n" || s == "ng" || s == "hm" || s == "hng") return false;
    return std::strchr("bpmfdtnlgkhjqxzcsr", s[0]) != nullptr;
}

// Where a syllable is said in the recording script, and how fast: readers shorten syllables
// inside a word and lengthen the last one of a phrase.
struct Context {
    int wordPos, phrasePos;
    int rate;            // percent
    const char* before;  // filler syllables of the same phrase
    const char* after;
    const char* end;  // punctuation closing the phrase
};
const Context kContexts[] = {
    {0, 0, 110, "", "ba1 ba4", ","},     // word-initial, phrase start
    {1, 1, 130, "ba1", "ba4 ba1", ","},  // word-medial
    {2, 1, 105, "ba1", "da4 ba1", ","},  // word-final inside the phrase
    {2, 2, 80, "ba1 ba4", "", "."},      // phrase-final
    {3, 2, 90, "", "", "."},             // alone: a word and a phrase of its own
};

std::vector<std::string> words(const char* s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Cuts the syllable whose text starts at `textPos` (1-based): from its word event to the next
// word boundary, with its initial and final lengths from its phoneme events.
bool cutSyllable(const Synth& s, int textPos, int code, Take* t) {
    const double perMs = 22.05;
    int from = -1, to = -1, second = -1, phonemes = 0;
    for (size_t i = 0; i < s.events.size(); ++i) {
        const Event& e = s.events[i];
        if (from < 0) {
            if (e.type == espeakEVENT_WORD && e.textPos == textPos) from = e.ms;
            continue;
        }
        if (e.type == espeakEVENT_WORD || e.type == espeakEVENT_END) {
            to = e.ms;
            break;
        }
        if (e.type != espeakEVENT_PHONEME) continue;
        if (!e.phoneme.empty() && e.phoneme[0] == '_') {
            to = e.ms;
            break;
        }
        if (++phonemes == 2) second = e.ms;
    }
    if (from < 0 || to <= from) return false;
    size_t a = static_cast<size_t>(from * perMs), b = static_cast<size_t>(to * perMs);
    if (b > s.samples.size()) b = s.samples.size();
    if (a >= b) return false;
    std::vector<int16_t> raw(s.samples.begin() + static_cast<long>(a),
                             s.samples.begin() + static_cast<long>(b));
    std::vector<int16_t> cut = resampleTo8k(raw, 22050);
    // whole frames, the last one filled with what follows in the recording
    size_t want = (cut.size() + 79) / 80 * 80;
    if (want > cut.size()) {
        size_t extra = static_cast<size_t>(static_cast<double>(want - cut.size()) * 2.75625) + 64;
        std::vector<int16_t> more(
            s.samples.begin() + static_cast<long>(a),
            s.samples.begin() + static_cast<long>(std::min(s.samples.size(), b + extra)));
        std::vector<int16_t> longer = resampleTo8k(more, 22050);
        if (longer.size() >= want)
            cut.assign(longer.begin(), longer.begin() + static_cast<long>(want));
        else
            cut.resize(cut.size() / 80 * 80);
    }
    if (cut.size() < 160 || peakFrameLevel(cut) < 50) return false;
    // The synthesiser writes stop closures and word starts as digital silence; inside a word
    // that is heard as a gap. Keep at most 2 ms of it, at the start of the unit's time.
    int loudest = 1;
    for (int16_t v : cut) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    size_t lead = 0;
    while (lead < cut.size() && std::abs(cut[lead]) * 100 < loudest) ++lead;
    if (lead > 16) {
        size_t drop = (lead - 16) / 80 * 80;  // whole frames, so the length stays whole frames
        cut.erase(cut.begin(), cut.begin() + static_cast<long>(drop));
        if (cut.size() < 160) return false;
    }
    level(&cut);
    measurePitch(cut, t);
    int total = to - from;
    if (hasInitial(code) && second > from) {
        t->initialMs = second - from;
        t->finalMs = std::max(4, to - second);
    } else {
        t->initialMs = 0;
        t->finalMs = std::max(4, total);
    }
    encodeG729(cut, &t->coded);
    return !t->coded.empty() && t->coded.size() <= 4000;
}

// All takes of one code.
std::vector<Take> recordCode(int code) {
    std::vector<Take> out;
    Synth s;
    if (code >= kFirstLetterCode) {
        std::string letter(1, static_cast<char>('A' + code - kFirstLetterCode));
        if (!speak("cmn", letter, false, &s)) return out;
        Take t;
        t.code = code;
        t.wordPos = 2;
        t.phrasePos = 2;
        int pos = -1;
        for (const Event& e : s.events)
            if (e.type == espeakEVENT_WORD) {
                pos = e.textPos;
                break;
            }
        if (pos >= 0 && cutSyllable(s, pos, code, &t)) {
            t.initialMs = 0;
            t.finalMs = 0;  // a letter unit
            out.push_back(std::move(t));
        }
        return out;
    }
    // one utterance holds every context; the syllable's text positions find its events
    const std::string syl = spellingOf(code);
    std::string text = "<speak>";
    struct Where {
        int textPos;
        const Context* c;
        int prev, next, index, length;
    };
    std::vector<Where> where;
    for (const Context& c : kContexts) {
        auto before = words(c.before), after = words(c.after);
        for (const auto& w : before) text += w + " ";
        text += "<prosody rate=\"" + std::to_string(c.rate) + "%\">";
        where.push_back({static_cast<int>(text.size()) + 1, &c,
                         before.empty() ? -1 : WhichPinYin(before.back().c_str()),
                         after.empty() ? -1 : WhichPinYin(after.front().c_str()),
                         static_cast<int>(before.size()) + 1,
                         static_cast<int>(before.size() + after.size()) + 1});
        text += syl + "</prosody>";
        for (const auto& w : after) text += " " + w;
        text += std::string(c.end) + " ";
    }
    text += "</speak>";
    if (!speak("cmn-latn-pinyin", text, true, &s)) return out;
    for (const Where& w : where) {
        Take t;
        t.code = code;
        t.wordPos = w.c->wordPos;
        t.phrasePos = w.c->phrasePos;
        t.prevCode = w.prev;
        t.nextCode = w.next;
        t.phraseIndex = w.index;
        t.phraseLength = w.length;
        if (cutSyllable(s, w.textPos, code, &t)) out.push_back(std::move(t));
    }
    return out;
}

void writeTakes(std::ostream& out, const std::vector<Take>& takes) {
    for (const Take& t : takes) {
        int32_t head[16] = {t.code,
                            t.wordPos,
                            t.phrasePos,
                            t.prevCode,
                            t.nextCode,
                            t.phraseIndex,
                            t.phraseLength,
                            t.lowPitch,
                            t.highPitch,
                            t.startPitch,
                            t.endPitch,
                            t.initialMs,
                            t.finalMs,
                            static_cast<int32_t>(t.coded.size()),
                            0,
                            0};
        out.write(reinterpret_cast<const char*>(head), sizeof head);
        out.write(reinterpret_cast<const char*>(t.coded.data()),
                  static_cast<std::streamsize>(t.coded.size()));
    }
}

void readTakes(std::istream& in, std::vector<Take>* takes) {
    int32_t head[16];
    while (in.read(reinterpret_cast<char*>(head), sizeof head)) {
        Take t;
        t.code = head[0];
        t.wordPos = head[1];
        t.phrasePos = head[2];
        t.prevCode = head[3];
        t.nextCode = head[4];
        t.phraseIndex = head[5];
        t.phraseLength = head[6];
        t.lowPitch = head[7];
        t.highPitch = head[8];
        t.startPitch = head[9];
        t.endPitch = head[10];
        t.initialMs = head[11];
        t.finalMs = head[12];
        t.coded.resize(static_cast<size_t>(head[13]));
        if (!in.read(reinterpret_cast<char*>(t.coded.data()), head[13])) break;
        takes->push_back(std::move(t));
    }
}

}  // namespace

std::vector<Take> recordUnits(const std::vector<int>& codes, int workers) {
    // The synthesiser's library keeps one voice per process: each worker is a process of its
    // own that writes its takes to a file.
    workers = std::max(1, workers);
    std::vector<std::string> files;
    std::vector<pid_t> pids;
    for (int w = 0; w < workers; ++w) {
        char path[] = "/tmp/ttspack-takes-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0) continue;
        close(fd);
        files.push_back(path);
        pid_t pid = fork();
        if (pid == 0) {
            std::ofstream out(path, std::ios::binary);
            if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr,
                                  espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT) >
                0) {
                espeak_SetSynthCallback(onSynth);
                for (size_t i = static_cast<size_t>(w); i < codes.size();
                     i += static_cast<size_t>(workers))
                    writeTakes(out, recordCode(codes[i]));
                espeak_Terminate();
            }
            out.close();
            _exit(out ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t p : pids) waitpid(p, nullptr, 0);
    std::vector<Take> takes;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        readTakes(in, &takes);
        std::remove(f.c_str());
    }
    // by code; a code's single-syllable take last (a one-syllable sentence examines only it)
    std::stable_sort(takes.begin(), takes.end(), [](const Take& a, const Take& b) {
        if (a.code != b.code) return a.code < b.code;
        return (a.wordPos == 3) < (b.wordPos == 3);
    });
    return takes;
}

namespace {

// Trims a phrase's 8 kHz recording to its speech, levels it and codes it.
bool codePhrase(const std::vector<int16_t>& s, std::vector<uint8_t>* coded) {
    // trim the silence around the speech by 10 ms energy
    size_t frames = s.size() / 80;
    double peak = peakFrameLevel(s);
    if (peak < 50 || frames == 0) return false;
    auto rms = [&](size_t f) {
        double e = 0;
        for (int i = 0; i < 80; ++i) e += double(s[f * 80 + i]) * s[f * 80 + i];
        return std::sqrt(e / 80);
    };
    size_t first = 0, last = frames - 1;
    while (first < frames && rms(first) < peak * 0.03) ++first;
    while (last > first && rms(last) < peak * 0.03) --last;
    size_t from = first > 0 ? first - 1 : 0, to = std::min(frames, last + 2);
    std::vector<int16_t> cut(s.begin() + static_cast<long>(from * 80),
                             s.begin() + static_cast<long>(to * 80));
    level(&cut);
    // the phrase ends softly rather than on a step
    const size_t fade = std::min<size_t>(cut.size(), 40);
    for (size_t i = 0; i < fade; ++i)
        cut[cut.size() - 1 - i] = static_cast<int16_t>(
            cut[cut.size() - 1 - i] * static_cast<long>(i) / static_cast<long>(fade));
    encodeG729(cut, coded);
    return !coded->empty();
}

}  // namespace

bool recordPhraseInVoice(const std::string& cnPackage, const std::string& text,
                         std::vector<uint8_t>* coded) {
    std::vector<uint8_t> block(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    if (jTTSInit(cnPackage.c_str(), nullptr, nullptr, &h, block.data()) != 0) return false;
    jTTSSetParam(h, PARAM_CODEPAGE, 65001);
    jTTSSetParam(h, PARAM_WAVEFORMAT, 0);  // 16-bit samples at the voice's 8000 Hz
    std::vector<int16_t> s = tts::jtSpeakSamples(h, text);
    jTTSEnd(h);
    return codePhrase(s, coded);
}

bool recordPhrase(const std::string& espeak, const std::string& text, std::vector<uint8_t>* coded) {
    std::string quoted;
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    std::string wav =
        readPipe(espeak + " -v cmn-latn-pinyin -s 150 --stdout '" + quoted + "' 2>/dev/null");
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0) return false;
    int rate = 22050;
    std::vector<int16_t> raw;
    for (size_t pos = 12; pos + 8 <= wav.size();) {
        uint32_t len = ttspkg::rd32(reinterpret_cast<const uint8_t*>(wav.data() + pos + 4));
        if (wav.compare(pos, 4, "fmt ") == 0)
            rate = static_cast<int>(
                ttspkg::rd32(reinterpret_cast<const uint8_t*>(wav.data() + pos + 12)));
        if (wav.compare(pos, 4, "data") == 0) {
            size_t n = std::min<size_t>(len, wav.size() - pos - 8) / 2;
            raw.resize(n);
            std::memcpy(raw.data(), wav.data() + pos + 8, n * 2);
            break;
        }
        pos += 8 + len;
    }
    return codePhrase(resampleTo8k(raw, rate), coded);
}

// ---- planning tables ------------------------------------------------------------------------

namespace {

struct SylKey {
    int key, finalClass, tone;
    bool operator<(const SylKey& o) const {
        return std::tie(key, finalClass, tone) < std::tie(o.key, o.finalClass, o.tone);
    }
};

// The table key of a syllable code, split the way the engine splits it.
SylKey keyOf(int code) {
    char spelling[16], ini[8], fin[16];
    std::snprintf(spelling, sizeof spelling, "%s%d", arrayPinYin[code / 5], code % 5 + 1);
    GetShengYun(spelling, ini, fin);
    return {WhichShengmu(ini) + 1, WhichYunmu(fin), code % 5};
}

// log-duration = syllable + word position + phrase position, fitted by alternating means over
// the measured contexts; gives the contexts that were not recorded.
struct SlotModel {
    double wp[4] = {}, pp[3] = {};
    void fit(const std::map<int, std::vector<double>>& bySlot) {
        for (int round = 0; round < 50; ++round) {
            for (int w = 0; w < 4; ++w) {
                double sum = 0;
                int n = 0;
                for (const auto& [slot, v] : bySlot)
                    if (slot % 4 == w)
                        for (double x : v) sum += x - pp[slot / 4], ++n;
                if (n) wp[w] = sum / n;
            }
            for (int p = 0; p < 3; ++p) {
                double sum = 0;
                int n = 0;
                for (const auto& [slot, v] : bySlot)
                    if (slot / 4 == p)
                        for (double x : v) sum += x - wp[slot % 4], ++n;
                if (n) pp[p] = sum / n;
            }
        }
    }
    double at(int slot) const { return wp[slot % 4] + pp[slot / 4]; }
};

// Least-squares line through points; slope 0 when x does not vary.
std::pair<double, double> line(const std::vector<std::pair<double, double>>& pts) {
    double n = static_cast<double>(pts.size()), sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto [x, y] : pts) sx += x, sy += y, sxx += x * x, sxy += x * y;
    if (n == 0) return {0, 0};
    double d = n * sxx - sx * sx;
    double slope = std::abs(d) < 1e-9 ? 0 : (n * sxy - sx * sy) / d;
    return {slope, (sy - slope * sx) / n};
}

}  // namespace

Bytes buildPlanModel(const std::vector<Take>& takes, std::string* summary) {
    // measured durations by table key and context slot (word position + 4 x phrase position)
    std::map<SylKey, std::map<int, std::vector<double>>> ini, fin;
    for (const Take& t : takes) {
        if (t.code >= kFirstLetterCode || t.finalMs <= 0) continue;
        SylKey k = keyOf(t.code);
        int slot = t.wordPos + 4 * t.phrasePos;
        if (k.key > 0 && t.initialMs > 0) ini[k][slot].push_back(t.initialMs);
        fin[k][slot].push_back(t.finalMs);
    }
    auto table = [](const std::map<SylKey, std::map<int, std::vector<double>>>& measured,
                    Bytes* records, std::vector<int16_t>* groupStart) {
        // the context pattern shared by all syllables, on log durations relative to each
        // syllable's own mean
        std::map<int, std::vector<double>> rel;
        std::map<SylKey, double> base;
        for (const auto& [k, slots] : measured) {
            double sum = 0;
            int n = 0;
            for (const auto& [slot, v] : slots)
                for (double x : v) sum += std::log(x), ++n;
            base[k] = sum / n;
        }
        for (const auto& [k, slots] : measured)
            for (const auto& [slot, v] : slots)
                for (double x : v) rel[slot].push_back(std::log(x) - base[k]);
        SlotModel model;
        model.fit(rel);
        int count = 0;
        groupStart->assign(23, 0);
        int group = 0;
        for (const auto& [k, slots] : measured) {
            while (group <= k.key)
                (*groupStart)[static_cast<size_t>(group++)] = static_cast<int16_t>(count);
            put16(*records, static_cast<uint32_t>(k.key));
            put16(*records, static_cast<uint32_t>(k.finalClass));
            put16(*records, static_cast<uint32_t>(k.tone));
            // mean of the syllable's own log residual keeps its level; measured contexts
            // keep their measure
            double level = 0;
            int n = 0;
            for (const auto& [slot, v] : slots)
                for (double x : v) level += std::log(x) - model.at(slot), ++n;
            level /= n;
            for (int slot = 0; slot < 12; ++slot) {
                auto it = slots.find(slot);
                double d;
                if (it != slots.end()) {
                    double s = 0;
                    for (double x : it->second) s += x;
                    d = s / static_cast<double>(it->second.size());
                } else {
                    d = std::exp(level + model.at(slot));
                }
                put16(*records, static_cast<uint32_t>(std::clamp<long>(std::lround(d), 1, 2000)));
            }
            ++count;
        }
        while (group < 23)
            (*groupStart)[static_cast<size_t>(group++)] = static_cast<int16_t>(count);
        return count;
    };
    Bytes iniRecords, finRecords;
    std::vector<int16_t> iniStart, finStart;
    int iniCount = table(ini, &iniRecords, &iniStart);
    int finCount = table(fin, &finRecords, &finStart);

    // Pitch: the low pitch as a line over the place in the phrase (0..100) shared by a tone,
    // with its level per tone and word position; the excursion (high - low) as a line over the
    // final's duration per tone and word position. Neighbour tones share the row of their
    // tone and word position.
    std::array<std::array<int32_t, 6>, 720> rows{};
    for (int tone = 0; tone < 5; ++tone) {
        std::vector<std::pair<double, double>> lowByPlace;
        for (const Take& t : takes)
            if (t.code < kFirstLetterCode && t.code % 5 == tone)
                lowByPlace.push_back(
                    {std::floor(100.0 * t.phraseIndex / t.phraseLength + 0.5), t.lowPitch});
        double slope = line(lowByPlace).first;
        for (int wp = 0; wp < 4; ++wp) {
            std::vector<std::pair<double, double>> exc;
            double levelSum = 0;
            int n = 0;
            for (const Take& t : takes) {
                if (t.code >= kFirstLetterCode || t.code % 5 != tone || t.wordPos != wp) continue;
                double x = std::floor(100.0 * t.phraseIndex / t.phraseLength + 0.5);
                levelSum += t.lowPitch - slope * x;
                ++n;
                exc.push_back({static_cast<double>(std::min(t.finalMs, 350)),
                               static_cast<double>(t.highPitch - t.lowPitch)});
            }
            if (!n) continue;
            auto [eSlope, eIcpt] = line(exc);
            std::array<int32_t, 6> c = {0,
                                        static_cast<int32_t>(std::lround(slope * 100000)),
                                        static_cast<int32_t>(std::lround(levelSum / n * 100000)),
                                        0,
                                        static_cast<int32_t>(std::lround(eSlope * 100000)),
                                        static_cast<int32_t>(std::lround(eIcpt * 100000))};
            for (int prev = 0; prev < 6; ++prev)
                for (int next = 0; next < 6; ++next)
                    rows[static_cast<size_t>(tone * 144 + wp * 36 + prev * 6 + next)] = c;
        }
    }
    Bytes out;
    put32(out, static_cast<uint32_t>(iniCount));
    put32(out, static_cast<uint32_t>(finCount));
    for (int16_t v : iniStart) put16(out, static_cast<uint16_t>(v));
    for (int16_t v : finStart) put16(out, static_cast<uint16_t>(v));
    out.insert(out.end(), iniRecords.begin(), iniRecords.end());
    out.insert(out.end(), finRecords.begin(), finRecords.end());
    for (const auto& r : rows)
        for (int32_t v : r) put32(out, static_cast<uint32_t>(v));
    if (summary)
        *summary = std::to_string(iniCount) + " initial and " + std::to_string(finCount) +
                   " final duration records";
    return out;
}

}  // namespace ttspack
