// Waveform assembly: every pull continues where the previous one stopped and fills the
// caller's buffer with decoded units and pauses, converted to the output format.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tts/Engine.h"

namespace tts {

int jtTTS_SpeedFactor(int v) {
    if (v == 500) return 1000;
    if (v < 500) return 700 + 2 * v - (7 * v / 5);
    return v + 500;
}
int jtTTS_PitchFactor(int v) {
    if (v == 500) return 1000;
    if (v < 500) return 950 + 2 * v - (95 * v / 50);
    return 1040 - ((1000 - v) * 4 / 50);
}
int jtTTS_VolumeFactor(int v) {
    if (v == 500) return 1000;
    if (v < 500) return 2 * v;
    return 10 * v - 4000;
}

namespace {

int GetRealSize(int n, int speed) {
    return static_cast<int>(int64_t(n) * 1000 / jtTTS_SpeedFactor(speed));
}
int CalcNeedBuf(int n, int speed, int rate, int outRate, int outBits) {
    return static_cast<int>(
        outBits * ((int64_t(outRate) * (int64_t(n) * 1000 / jtTTS_SpeedFactor(speed))) / rate) /
        16);
}
int GetDecodeLen(int n, int speed, int pitch, int rate, int outRate) {
    int64_t inner = std::min<int64_t>(n, int64_t(n) * jtTTS_PitchFactor(pitch) / 1000);
    int64_t v = int64_t(rate) * (jtTTS_SpeedFactor(speed) * inner / 1000) / outRate;
    return static_cast<int>(std::min<int64_t>(n, v));
}

uint8_t silenceByte(int format) {
    if (format == 1 || format == 2) return 0;
    if (format == 3) return 0xD5;
    if (format == 4) return 0xFF;
    int rate, bits;
    jtTTS_GetWavFormat(8000, format, &rate, &bits);
    return bits == 8 ? 0x80 : 0;
}

void ModifyVolume(int16_t* s, int count, int volume) {
    int g = jtTTS_VolumeFactor(volume);
    for (int i = 0; i < count; ++i)
        s[i] = static_cast<int16_t>(std::clamp(s[i] * g / 1000, -32768, 32767));
}

// Pitch: the samples are resampled by the pitch factor (a higher pitch gives fewer samples).
std::vector<int16_t> ModifyPitch(const std::vector<int16_t>& s, int pitch) {
    int n = static_cast<int>(s.size());
    int m = static_cast<int>(int64_t(n) * 1000 / jtTTS_PitchFactor(pitch));
    std::vector<int16_t> out(static_cast<size_t>(std::max(m, 0)));
    for (int i = 0; i < m; ++i) {
        int64_t pos = int64_t(i) * n * 100 / m;  // hundredths of an input sample
        int64_t a = pos / 100, f = pos % 100;
        int x0 = s[static_cast<size_t>(std::min<int64_t>(a, n - 1))];
        int x1 = s[static_cast<size_t>(std::min<int64_t>(a + 1, n - 1))];
        out[static_cast<size_t>(i)] = static_cast<int16_t>(
            std::clamp<int64_t>((x0 * (100 - f) + x1 * f) / 100, -32768, 32767));
    }
    return out;
}

// Best alignment of a segment with the template: coarse then fine search of the normalised
// cross-correlation.
int NewCalcCC(const int16_t* seg, int segLen, const int16_t* tmpl, int L) {
    auto score = [&](int v, int step) {
        int64_t xt = 0, xx = 0;
        for (int j = 0; j < L && v + j < segLen; j += step) {
            xt += int64_t(seg[v + j]) * tmpl[j] / 100;
            xx += int64_t(seg[v + j]) * seg[v + j] / 100;
        }
        if (xx <= 0) return int64_t(-10000);
        return 10 * xt /
               std::max<int64_t>(1, static_cast<int64_t>(std::sqrt(static_cast<double>(xx))));
    };
    int best = 0;
    int64_t bestScore = INT64_MIN;
    for (int v = 0; v < 2 * L; v += 9) {
        int64_t sc = score(v, 5);
        if (sc > bestScore) {
            bestScore = sc;
            best = v;
        }
    }
    int from = std::max(0, best - 9), to = std::min(2 * L, best + 9);
    bestScore = INT64_MIN;
    int fine = best;
    for (int v = from; v < to; v += 2) {
        int64_t sc = score(v, 2);
        if (sc > bestScore) {
            bestScore = sc;
            fine = v;
        }
    }
    return fine;
}

// Time-scaling by synchronised overlap-add: a samples in, N out, pitch kept.
std::vector<int16_t> jtTTS_NewSola(const std::vector<int16_t>& in, int N, int rate) {
    const int a = static_cast<int>(in.size());
    std::vector<int16_t> out;
    if (a == 0 || N <= 0) return out;
    const int L = std::min(a, rate == 8000 ? 40 : 80);
    const int W = std::min(a, rate == 8000 ? 160 : 320);
    out.reserve(static_cast<size_t>(N));
    std::vector<int16_t> tmpl(in.begin(), in.begin() + L);
    int m = 0;
    for (;;) {
        int64_t pos = std::max<int64_t>(int64_t(a) * (m + L / 2) / N, L);
        if (pos >= a) break;
        int start = static_cast<int>(pos) - L;
        int segLen = std::min(2 * L + W, a - start);
        const int16_t* seg = in.data() + start;
        int v = segLen > L ? NewCalcCC(seg, segLen, tmpl.data(), L) : 0;
        v = std::min(v, std::max(segLen - L, 0));
        // cross-fade the template into the segment at the alignment
        std::vector<int16_t> piece(seg + v, seg + segLen);
        for (int i = 0; i < L && i < static_cast<int>(piece.size()); ++i)
            piece[static_cast<size_t>(i)] = static_cast<int16_t>(
                L == 1 ? tmpl[0]
                       : tmpl[static_cast<size_t>(i)] +
                             i * (piece[static_cast<size_t>(i)] - tmpl[static_cast<size_t>(i)]) /
                                 (L - 1));
        int r = static_cast<int>(piece.size());
        if (m + (W - L) >= N || r <= L) {
            for (int i = 0; i < r && m < N; ++i, ++m) out.push_back(piece[static_cast<size_t>(i)]);
            break;
        }
        int take = std::min(W - L, r - L);
        out.insert(out.end(), piece.begin(), piece.begin() + take);
        m += take;
        tmpl.assign(piece.begin() + take, piece.begin() + take + L);
    }
    // fade the last template out if the output is still short
    int k = std::min(L, N - m);
    for (int i = 0; i < k; ++i, ++m)
        out.push_back(static_cast<int16_t>(
            k == 1 ? tmpl[0] : tmpl[static_cast<size_t>(i)] * (k - 1 - i) / (k - 1)));
    while (static_cast<int>(out.size()) < N) out.push_back(0);
    out.resize(static_cast<size_t>(N));
    return out;
}

int PlaySilence(TTSENGINE* e, PLAYSTATE* play, int bytes, int speed) {
    int64_t total = int64_t(bytes / 2) * 1000 / jtTTS_SpeedFactor(speed) * 2;
    int64_t left = total - play->consumed;
    int room = play->capacity - play->writePos;
    int n = static_cast<int>(std::clamp<int64_t>(left, 0, room));
    std::memset(play->output + play->writePos, silenceByte(e->handle.cfg.waveFormat),
                static_cast<size_t>(n));
    play->consumed += static_cast<uint32_t>(n);
    play->writePos = (play->writePos + n) & ~1;
    return play->consumed >= total ? 1 : 0;
}

// Plays (part of) a unit of the voice or, with `domain`, a whole recorded prompt of the domain
// package (read at its absolute position and played without edge fades).
enum class Source { Voice, Domain, English };

// Silent samples that run the output filter out after a word's last unit (1 ms at 8000 Hz).
constexpr int kFilterRunOut = 8;

// The fade that ends a recorded prompt stopping on a step: 5 ms at 8000 Hz.
constexpr int kPromptFadeSamples = 40;

// The recordings carry a faint noise floor, as a microphone hears the room between sounds;
// the decoder and the reshaping turn the quietest stretches of it (stop closures, soft
// onsets) into exact zeros, and digital silence inside speech is heard as a hole. Stretches
// of at least 1 ms (at 8000 Hz) get the floor back, the same each time the text is spoken.
constexpr int kHoleSamples = 8;
void fillHoles(int16_t* s, int count, uint32_t seed) {
    const auto silent = [&](int i) { return s[i] == 0; };
    for (int i = 0; i < count;) {
        if (!silent(i)) {
            ++i;
            continue;
        }
        int j = i;
        while (j < count && silent(j)) ++j;
        if (j - i >= kHoleSamples) {
            for (int k = i; k < j; ++k) {
                seed = seed * 1664525u + 1013904223u;
                const int n = static_cast<int>(seed >> 27) - 16;  // -16..15, never 0
                s[k] = static_cast<int16_t>(n >= 0 ? n + 1 : n);
            }
        }
        i = j;
    }
}

// Samples to take now of `left` when `want` fit: the last piece of a unit is never left so
// short that its fade-out would be a step.
int lastPieceWhole(int left, int want) {
    constexpr int kLastPiece = 160;
    if (left <= want) return std::max(left, 0);
    if (left - want < kLastPiece) return std::max(left - kLastPiece, 0);
    return want;
}

// Whether a pause follows the unit at the cursor (its last record `last`): the end of its
// phrase, or a digit read like a telephone number.
bool pauseFollows(const SYLINFO* last) {
    return (last->wordPos == 2 || last->wordPos == 3) &&
           (last->phrasePos == 2 || (last->flags & 0x0040));
}

// Whether the unit after `r` plays right after it, with no pause between: the next syllable of
// its word, or the first of the next word of its phrase. Such units overlap by a cross-fade;
// fading each out to nothing and the next in from nothing would leave a hole of digital
// silence between them, which a listener hears as a stutter.
bool joinsNext(const PLAYSTATE* play, const SYLINFO* r) {
    const int span = std::max<int>(r->span, 1);
    const SYLINFO* last = &play->units[std::min(play->cursor + span - 1, play->count - 1)];
    if (pauseFollows(last)) return false;
    int after = play->cursor + span;
    if (after >= play->count) return false;
    const SYLINFO& n = play->units[after];
    return n.code < 4200 && n.dataLength > 0 && n.dataOffset != 0xFFFFFFFFu;
}
int jtTTS_PlaySyllable(TTSENGINE* e, PLAYSTATE* play, bool /*first*/, SYLINFO* r,
                       Source source = Source::Voice) {
    const bool domain = source == Source::Domain;
    const int voiceRate = e->handle.voiceRate;
    const int format = e->handle.cfg.waveFormat;
    int outRate, bits;
    jtTTS_GetWavFormat(voiceRate, format, &outRate, &bits);
    int room = play->capacity - play->writePos;
    if (room < 500) return 0;
    const int pitch = r->pitch, speed = r->speed;
    // a syllable of the voice is spoken at its planned contour and length
    const bool shaped = source == Source::Voice && r->f0[0] > 0 && r->shapeMs > 0;
    const bool modify = shaped || pitch != 500 || speed != 500;
    // A changed unit that would not fit the room left waits for the next pull. In an empty
    // buffer it plays at once, in pieces sized to the room: a slow speed at a high output rate
    // asks for more than the whole buffer, and waiting for more room would wait for ever.
    if (modify && play->writePos > 0 &&
        room - 500 <
            CalcNeedBuf(static_cast<int>(play->mod.carried) + 480, speed, voiceRate, outRate, bits))
        return 0;
    bool starting = play->consumed == 0;
    if (starting) r->startByte = play->sentenceBytes + static_cast<uint32_t>(play->writePos);
    // a unit joined to the one before it continues that unit's conversion, so the output
    // filter runs on across the join
    const bool joinedBefore = source == Source::Voice && play->joinTailCount > 0;
    if (starting) {
        play->mod = MODSTATE{};
        if (!joinedBefore) play->conv = CONVSTATE{};
        play->mod.rate = static_cast<uint32_t>(voiceRate);
        // the coded buffer is sized by the unit, however long it is
        uint32_t len = r->dataLength;
        auto* coded = static_cast<uint8_t*>(
            std::realloc(play->coded, std::max<uint32_t>(len, kPlayBufferBytes)));
        if (!coded) return 1;
        play->coded = coded;
        const VOICEHEADER& v = e->speech->cnVoice;
        if (domain) {
            if (DomainVocLibGetData(&e->speech->domain, play->coded, r->dataOffset, len) != len)
                return 1;
        } else if (source == Source::English) {
            if (!jtReadAt(e->enFile, r->dataOffset, play->coded, len)) return 1;
        } else if (!jtReadAt(v.file, v.headerOffset + v.dataOffset + (r->dataOffset & 0x1FFFFFFF),
                             play->coded, len)) {
            return 1;
        }
        jTTSInitDecoder(&play->decoder, &e->speech->codec, play->coded, static_cast<int32_t>(len),
                        nullptr);
    }
    std::vector<int16_t> samples;
    int done = 0;
    if (modify) {
        if (starting) {
            // the whole unit is decoded and changed at once, then delivered in pieces
            std::vector<int16_t> all, buf(kPlayBufferBytes / 2);
            for (;;) {
                int32_t got = 0;
                int end = jTTSGetDecoderData(&play->decoder, buf.data(), kPlayBufferBytes, &got);
                all.insert(all.end(), buf.begin(), buf.begin() + got / 2);
                if (end || got == 0) break;
            }
            std::vector<int16_t> changed;
            if (shaped) {
                int outCount = static_cast<int>(int64_t(r->shapeMs) * voiceRate / 1000);
                // inside a word the overlap comes on top of the planned length; a word runs
                // into the next one over its own last few milliseconds
                if (joinsNext(play, r) && (r->wordPos == 0 || r->wordPos == 1))
                    outCount += kJoinOverlap;
                changed = ShapeSyllable(all.data(), static_cast<int>(all.size()), *r, outCount,
                                        voiceRate);
            } else {
                int outCount = GetRealSize(static_cast<int>(all.size()), speed);
                changed = jtTTS_NewSola(pitch == 500 ? all : ModifyPitch(all, pitch), outCount,
                                        voiceRate);
            }
            if (source == Source::Voice)
                fillHoles(changed.data(), static_cast<int>(changed.size()), r->code);
            std::free(play->modified);
            play->modified = static_cast<int16_t*>(
                std::malloc(sizeof(int16_t) * std::max<size_t>(changed.size(), 1)));
            if (!play->modified) return 1;
            std::copy(changed.begin(), changed.end(), play->modified);
            play->modifiedCount = static_cast<int32_t>(changed.size());
            play->modifiedAt = 0;
        }
        int want = GetDecodeLen(std::min(room, kPlayBufferBytes), 500, 500, voiceRate, outRate) / 2;
        int n = lastPieceWhole(play->modifiedCount - play->modifiedAt, want);
        samples.assign(play->modified + play->modifiedAt,
                       play->modified + play->modifiedAt + std::max(n, 0));
        play->modifiedAt += std::max(n, 0);
        done = play->modifiedAt >= play->modifiedCount ? 1 : 0;
    } else {
        int want =
            GetDecodeLen(std::min(room, kPlayBufferBytes), 500, 500, voiceRate, outRate) & ~1;
        int left = play->decoder.remaining / 10 * 80 + play->decoder.buffered;
        want = 2 * lastPieceWhole(left, want / 2);
        int32_t got = 0;
        if (want > 0) done = jTTSGetDecoderData(&play->decoder, play->samples, want, &got);
        samples.assign(play->samples, play->samples + got / 2);
        if (source == Source::Voice)
            fillHoles(samples.data(), static_cast<int>(samples.size()), r->code ^ play->consumed);
    }
    int count = static_cast<int>(samples.size());
    if (r->volume != 500) ModifyVolume(samples.data(), count, r->volume);
    if (source == Source::Voice) {
        // Units that follow each other without a pause overlap by a few milliseconds with a
        // cross-fade; only the edges at pauses are faded in and out.
        const bool joinedAfter = joinsNext(play, r);
        if (starting && joinedBefore && play->joinTailCount > 0) {
            int k = std::min(play->joinTailCount, count);
            for (int i = 0; i < k; ++i)
                samples[static_cast<size_t>(i)] = static_cast<int16_t>(
                    (play->joinTail[i] * (k - i) + samples[static_cast<size_t>(i)] * i) / k);
        }
        if (starting) play->joinTailCount = 0;
        if (done == 1 && joinedAfter) {
            int k = std::min(count / 2, kJoinOverlap);
            std::copy(samples.end() - k, samples.end(), play->joinTail);
            play->joinTailCount = k;
            samples.resize(static_cast<size_t>(count - k));
            count -= k;
        }
        jtTTS_AddWindow(samples.data(), count, starting && !joinedBefore,
                        done == 1 && !joinedAfter);
        if (done == 1 && !joinedAfter && outRate != voiceRate) {
            // the output filter still holds the word's last samples: run it out on silence
            samples.resize(static_cast<size_t>(count) + kFilterRunOut, 0);
            count += kFilterRunOut;
        }
    } else if (source == Source::English) {
        jtTTS_AddWindow(samples.data(), count, starting, done == 1);
    } else if (done == 1 && count > 0 && samples.back() != 0) {
        // a recorded prompt that stops on a step is heard as a click: end it softly
        int k = std::min(count, kPromptFadeSamples);
        for (int j = 0; j < k; ++j)
            samples[static_cast<size_t>(count - 1 - j)] =
                static_cast<int16_t>(samples[static_cast<size_t>(count - 1 - j)] * j / k);
    }
    std::vector<uint8_t> converted(static_cast<size_t>(count) * 12 + 1024);
    int bytes =
        ConvertFormat(e, voiceRate, format, samples.data(), count, converted.data(), &play->conv);
    // the decode length was chosen so that the converted audio fits the room
    bytes = std::min(bytes, room);
    std::memcpy(play->output + play->writePos, converted.data(), static_cast<size_t>(bytes));
    play->writePos += bytes;
    play->consumed = r->dataLength - static_cast<uint32_t>(std::max(play->decoder.remaining, 0));
    if (play->consumed == 0) play->consumed = 1;  // started: never restart a unit midway
    return done;
}

}  // namespace

namespace {

// A sample scaled by i/k: the edge itself is silent, but inside the fade a quiet stretch
// keeps the least sign of itself rather than fading into a run of zeros before the edge.
int16_t faded(int16_t v, int i, int k) {
    const int x = v * i / k;
    if (x == 0 && v != 0 && i > 0) return v > 0 ? 1 : -1;
    return static_cast<int16_t>(x);
}

}  // namespace

// A sound dies away over 30 ms (at 8000 Hz) into a pause, but starts within 5 ms: an onset (a
// burst, a fricative) is quick, and a long fade-in swallows it or, where it is soft, turns it
// into digital silence before the syllable has begun.
constexpr int kFadeOutSamples = 240;
constexpr int kFadeInSamples = 40;

void jtTTS_AddWindow(int16_t* s, int count, bool fadeIn, bool fadeOut) {
    if (fadeIn) {
        const int k = std::min(count / 2, kFadeInSamples);
        for (int i = 0; i < k; ++i) s[i] = faded(s[i], i, k);
    }
    if (fadeOut) {
        const int k = std::min(count / 2, kFadeOutSamples);
        for (int j = 0; j < k; ++j) s[count - 1 - j] = faded(s[count - 1 - j], j, k);
    }
}

int jtTTS_GetDataSegment(TTSENGINE* e, PLAYSTATE* play) {
    // An engine whose voice did not load (it started for an English package) has neither a rate
    // nor the codec tables: nothing can be timed or decoded, and the sentence passes silently.
    if (!e->speech || !e->speech->codecLoaded || e->handle.voiceRate == 0)
        play->cursor = play->count;
    if (play->cursor >= play->count) return 0;
    bool first = true;
    auto advance = [&](int by) {
        play->cursor += std::max(by, 1);
        play->consumed = 0;
        play->progress = 0;
        first = false;
    };
    while (play->cursor < play->count) {
        SYLINFO* r = &play->units[play->cursor];
        unsigned code = r->code;
        if (code == 50001) {
            // a mark ends the pull in which it is reached; the next pull passes it
            if (play->markCount == play->markLimit && play->markPassed != play->cursor) {
                play->markPassed = play->cursor;
                return 1;
            }
            advance(1);
            continue;
        }
        if (code >= 16000 && code <= 49999) {
            if (r->dataLength > 0 && e->speech && e->speech->domain.loaded &&
                !jtTTS_PlaySyllable(e, play, first, r, Source::Domain))
                return 1;
            advance(1);
            continue;
        }
        if (code < 4300 || (code >= 5000 && code <= 15999)) {
            if (!e->cnFile) {
                advance(1);
                continue;
            }
            if (r->dataOffset == 0xFFFFFFFFu) {
                if (!PlaySilence(e, play, static_cast<int>(r->dataLength), r->speed)) return 1;
                advance(1);
                continue;
            }
            if (r->dataLength == 0) {
                advance(1);
                continue;
            }
            if (!jtTTS_PlaySyllable(e, play, first, r)) return 1;
            int span = std::max<int>(r->span, 1);
            SYLINFO* last = &play->units[std::min(play->cursor + span - 1, play->count - 1)];
            if (pauseFollows(last)) {
                int after = play->cursor + span;
                const SYLINFO* next = after < play->count ? &play->units[after] : nullptr;
                bool comma = next && static_cast<uint8_t>(next->ch[0]) == 0xA1 &&
                             static_cast<uint8_t>(next->ch[1]) == 0xA2;
                int pause = comma ? 2400 : 3200;
                if (last->phraseIndex + 1 >= last->phraseCount) pause += 1600;
                if (last->flags & 0x0040) {
                    bool lastWord = last->posInPhrase + 1 >= last->phraseLen;
                    pause = (lastWord || (next && (next->flags & 0x0040))) ? 3200 : 0;
                }
                r->dataOffset = 0xFFFFFFFFu;
                r->dataLength = static_cast<uint32_t>(pause);
                play->consumed = 0;
                if (!PlaySilence(e, play, pause, r->speed)) return 1;
            }
            advance(span);
            continue;
        }
        if (code >= 4401 && code <= 4499) {
            // an English phone plays its recorded part from the English voice
            if (e->enFile && r->dataLength > 0 &&
                !jtTTS_PlaySyllable(e, play, first, r, Source::English))
                return 1;
            advance(1);
            continue;
        }
        bool pauseCode =
            code == 50000 || code == 0xFFFF || code == 4400 || (code >= 4300 && code <= 4399);
        if (pauseCode) {
            int speed = code == 50000 ? 500 : r->speed;
            if (!PlaySilence(e, play, r->pause * 8, speed)) return 1;
        }
        advance(1);
    }
    return 1;
}

}  // namespace tts
