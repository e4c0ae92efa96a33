// Waveform assembly: every pull continues where the previous one stopped and fills the
// caller's buffer with decoded units and pauses, converted to the output format.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tts/Engine.h"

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
int GetResampleDataSize(int n, int rate, int outRate, int outBits) {
    return static_cast<int>(outBits * (int64_t(n) * outRate / rate) / 16);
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

// Pitch changed by resampling the new samples; the length is then restored by repeating or
// dropping samples evenly, so that the pitch change does not change the tempo.
std::vector<int16_t> ModifyPitchAndSpeed(const int16_t* s, int count, int pitch, int outCount) {
    std::vector<int16_t> scaled;
    int m = static_cast<int>(int64_t(count) * 1000 / jtTTS_PitchFactor(pitch));
    for (int i = 0; i < m; ++i) {
        int64_t pos = int64_t(i) * count * 100 / std::max(m, 1);
        int64_t a = pos / 100, f = pos % 100;
        int x0 = s[std::min<int64_t>(a, count - 1)], x1 = s[std::min<int64_t>(a + 1, count - 1)];
        scaled.push_back(static_cast<int16_t>(
            std::clamp<int64_t>((x0 * (100 - f) + x1 * f) / 100, -32768, 32767)));
    }
    std::vector<int16_t> out(static_cast<size_t>(std::max(outCount, 0)));
    for (int j = 0; j < outCount && !scaled.empty(); ++j)
        out[j] = scaled[std::min<size_t>(size_t(int64_t(j) * scaled.size() / outCount),
                                         scaled.size() - 1)];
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

int jtTTS_PlaySyllable(TTSENGINE* e, PLAYSTATE* play, bool first, SYLINFO* r) {
    const int voiceRate = e->handle.voiceRate;
    const int format = e->handle.cfg.waveFormat;
    int outRate, bits;
    jtTTS_GetWavFormat(voiceRate, format, &outRate, &bits);
    int room = play->capacity - play->writePos;
    if (room < 500) return 0;
    const int pitch = r->pitch, speed = r->speed;
    const bool modify = pitch != 500 || speed != 500;
    if (modify && room - 500 < CalcNeedBuf(static_cast<int>(play->mod.carried) + 480, speed,
                                           voiceRate, outRate, bits))
        return 0;
    bool starting = play->consumed == 0;
    if (starting) {
        play->mod = MODSTATE{};
        play->conv = CONVSTATE{};
        play->mod.rate = static_cast<uint32_t>(voiceRate);
        // the coded buffer is sized by the unit, however long it is
        uint32_t len = r->dataLength;
        auto* coded = static_cast<uint8_t*>(
            std::realloc(play->coded, std::max<uint32_t>(len, kPlayBufferBytes)));
        if (!coded) return 1;
        play->coded = coded;
        const VOICEHEADER& v = e->speech->cnVoice;
        if (!jtReadAt(v.file, v.headerOffset + v.dataOffset + (r->dataOffset & 0x1FFFFFFF),
                      play->coded, len))
            return 1;
        jTTSInitDecoder(&play->decoder, &e->speech->codec, play->coded, static_cast<int32_t>(len),
                        nullptr);
    }
    int want = GetDecodeLen(std::min(room, kPlayBufferBytes), modify ? speed : 500,
                            modify ? pitch : 500, voiceRate, outRate);
    want &= ~1;
    int32_t got = 0;
    int done = jTTSGetDecoderData(&play->decoder, play->samples, std::max(want, 2), &got);
    int count = got / 2;
    std::vector<int16_t> samples(play->samples, play->samples + count);
    if (modify && count > 0) {
        int outCount = GetRealSize(count, speed);
        samples = ModifyPitchAndSpeed(samples.data(), count, pitch, outCount);
        count = static_cast<int>(samples.size());
    }
    if (r->volume != 500) ModifyVolume(samples.data(), count, r->volume);
    jtTTS_AddWindow(samples.data(), count, starting, done == 1);
    std::vector<uint8_t> converted(static_cast<size_t>(count) * 12 + 1024);
    int bytes =
        ConvertFormat(e, voiceRate, format, samples.data(), count, converted.data(), &play->conv);
    // the decode length was chosen to fit; a first record is cut to the room in any case
    (void)first;
    bytes = std::min(bytes, room);
    std::memcpy(play->output + play->writePos, converted.data(), static_cast<size_t>(bytes));
    play->writePos += bytes;
    play->consumed = r->dataLength - static_cast<uint32_t>(std::max(play->decoder.remaining, 0));
    if (play->consumed == 0) play->consumed = 1;  // started: never restart a unit midway
    (void)GetResampleDataSize;
    return done;
}

}  // namespace

void jtTTS_AddWindow(int16_t* s, int count, bool fadeIn, bool fadeOut) {
    int k = std::min(count / 2, 240);
    if (k <= 0) return;
    if (fadeIn)
        for (int i = 0; i < k; ++i) s[i] = static_cast<int16_t>(s[i] * i / k);
    if (fadeOut)
        for (int j = 0; j < k; ++j)
            s[count - 1 - j] = static_cast<int16_t>(s[count - 1 - j] * j / k);
}

int jtTTS_GetDataSegment(TTSENGINE* e, PLAYSTATE* play) {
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
            advance(1);  // no domain prompts in our packages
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
            if ((last->wordPos == 2 || last->wordPos == 3) &&
                (last->phrasePos == 2 || (last->flags & 0x0040))) {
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
