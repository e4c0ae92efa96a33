// Output formats: linear PCM at six rates (linear interpolation with anti-alias filtering),
// G.711 A-law and mu-law, and Dialogic 4-bit ADPCM.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tts/Engine.h"

namespace tts {

namespace {

const int g_Scale[8] = {1814, 2500, 3330, 3628, 5000, 6890, 7256, 7500};
const int16_t g_Coeff[8][41] = {
    {-9,   -11,  -11, -5,  8,    30,   54,   66,   52,   -1,  -88, -187, -258, -248,
     -117, 154,  544, 992, 1411, 1709, 1816, 1709, 1411, 992, 544, 154,  -117, -248,
     -258, -187, -88, -1,  52,   66,   54,   30,   8,    -5,  -11, -11,  -9},
    {0,    8,    15,  14,  0,    -28,  -54,  -51,  0,    89,  161, 145,  0,    -233,
     -420, -383, 0,   709, 1552, 2237, 2500, 2237, 1552, 709, 0,   -383, -420, -233,
     0,    145,  161, 89,  0,    -51,  -54,  -28,  0,    14,  15,  8,    0},
    {8,   10,   1,    -17,  -25,  -1,   46,   64,   2,    -107, -141, -4,   224, 288,
     5,   -467, -625, -5,   1341, 2743, 3340, 2743, 1341, -5,   -625, -467, 5,   288,
     224, -4,   -141, -107, 2,    64,   46,   -1,   -25,  -17,  1,    10,   8},
    {-7,  2,    15,   11,   -16,  -39,  -14,  56,   87,   -2,   -148, -154, 76,  327,
     225, -296, -711, -279, 1175, 2876, 3633, 2876, 1175, -279, -711, -296, 225, 327,
     76,  -154, -148, -2,   87,   56,   -14,  -39,  -16,  11,   15,   2,    -7},
    {0, -11, 0, 25,    0, -49,  0,    86,   0, -140,  0, 220, 0, -343,
     0, 553, 0, -1009, 0, 3165, 5000, 3165, 0, -1009, 0, 553, 0, -343,
     0, 220, 0, -140,  0, 86,   0,    -49,  0, 25,    0, -11, 0},
    {-5,   -2,   14,  -16,  -2,    35,   -47,  8,    73,    -121, 52,  124,  -260, 171,
     175,  -535, 496, 214,  -1441, 2619, 6895, 2619, -1441, 214,  496, -535, 175,  171,
     -260, 124,  52,  -121, 73,    8,    -47,  35,   -2,    -16,  14,  -2,   -5},
    {10,   -7,   -4,   18,  -26,   11,   28,   -72,  74,    -2,  -120, 204,  -145, -88,
     380,  -496, 208,  536, -1535, 2395, 7266, 2395, -1535, 536, 208,  -496, 380,  -88,
     -145, 204,  -120, -2,  74,    -72,  28,   11,   -26,   18,  -4,   -7,   10},
    {0,   8,    -15,  14,  0,     -28,  54,   -51,  0,     89,  -161, 145,  0,   -233,
     420, -383, 0,    709, -1552, 2237, 7500, 2237, -1552, 709, 0,    -383, 420, -233,
     0,   145,  -161, 89,  0,     -51,  54,   -28,  0,     14,  -15,  8,    0}};

const int voxstpsz[49] = {16,  17,  19,  21,  23,  25,   28,   31,   34,   37,  41,  45,  50,
                          55,  60,  66,  73,  80,  88,   97,   107,  118,  130, 143, 157, 173,
                          190, 209, 230, 253, 279, 307,  337,  371,  408,  449, 494, 544, 598,
                          658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
const int voxindsft[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int16_t sat16(long v) {
    return static_cast<int16_t>(std::clamp(v, -32768L, 32767L));
}

void LowPassFilter(int16_t* x, int count, CONVSTATE* state, int ratio) {
    int filter = 3;
    if (ratio < 17500) {
        int best = 0, bestDist = 1 << 30;
        for (int f = 0; f < 8; ++f) {
            int d = std::abs(g_Scale[f] - ratio);
            if (d < bestDist) {
                bestDist = d;
                best = f;
            }
        }
        if (bestDist < 10000) filter = best;
    }
    std::vector<int16_t> in(41 + count);
    std::copy(state->history, state->history + 41, in.begin());
    std::copy(x, x + count, in.begin() + 41);
    for (int i = 0; i < count; ++i) {
        long acc = 0;
        for (int n = 0; n <= 40; ++n) acc += long(g_Coeff[filter][n]) * in[41 + i - n];
        x[i] = sat16(acc / 10000);
    }
    std::copy(in.end() - 41, in.end(), state->history);
}

std::vector<int16_t> NewConvertToWav(int R, int O, const int16_t* in, int count, CONVSTATE* st) {
    std::vector<int16_t> src(in, in + count);
    if (O < R) LowPassFilter(src.data(), count, st, static_cast<int>(long(O) * 10000 / R));
    std::vector<int16_t> out;
    int f = st->started;
    for (long j = 0;; ++j) {
        long k = j * R / O + 1;
        long i = k - f;
        if (i >= count) break;
        long x1 = src[static_cast<size_t>(i)];
        long x0 = k == f ? st->last : src[static_cast<size_t>(i - 1)];
        // weighed by the distance from the sample after the output's time; counting that distance
        // from i instead of k would extrapolate in every chunk after the first
        out.push_back(sat16(x1 + ((long(O) * k - j * R) * (x0 - x1)) / O));
    }
    if (count > 0) {
        st->started = 1;
        st->last = src[static_cast<size_t>(count - 1)];
    }
    if (O > R)
        LowPassFilter(out.data(), static_cast<int>(out.size()), st,
                      static_cast<int>(long(O) * 10000 / R));
    return out;
}

uint8_t linear2alaw(int pcm) {
    static const int seg_aend[8] = {31, 63, 127, 255, 511, 1023, 2047, 4095};
    int mask;
    pcm >>= 3;
    if (pcm >= 0)
        mask = 0xD5;
    else {
        mask = 0x55;
        pcm = -pcm - 1;
    }
    int seg = 0;
    while (seg < 8 && pcm > seg_aend[seg]) ++seg;
    if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
    int aval = seg << 4;
    aval |= seg < 2 ? (pcm >> 1) & 0xF : (pcm >> seg) & 0xF;
    return static_cast<uint8_t>(aval ^ mask);
}

uint8_t linear2ulaw(int pcm) {
    static const int seg_uend[8] = {63, 127, 255, 511, 1023, 2047, 4095, 8191};
    int mask;
    pcm >>= 2;
    if (pcm < 0) {
        pcm = -pcm;
        mask = 0x7F;
    } else {
        mask = 0xFF;
    }
    if (pcm > 8159) pcm = 8159;
    pcm += 33;
    int seg = 0;
    while (seg < 8 && pcm > seg_uend[seg]) ++seg;
    if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
    int uval = (seg << 4) | ((pcm >> (seg + 1)) & 0xF);
    return static_cast<uint8_t>(uval ^ mask);
}

int voxdecode(int nibble, int step) {
    int s = voxstpsz[step];
    int d = s / 8;
    if (nibble & 4) d += s;
    if (nibble & 2) d += s / 2;
    if (nibble & 1) d += s / 4;
    return (nibble & 8) ? -d : d;
}

int voxadpcm(int sample, int* step, int* predictor) {
    int d = sample - *predictor;
    int nibble = 0;
    if (d < 0) nibble = 8;
    int m = std::abs(d), s = voxstpsz[*step];
    if (m >= s) {
        nibble |= 4;
        m -= s;
    }
    if (m >= s / 2) {
        nibble |= 2;
        m -= s / 2;
    }
    if (m >= s / 4) nibble |= 1;
    *predictor += voxdecode(nibble, *step);
    *step = std::clamp(*step + voxindsft[nibble & 7], 0, 48);
    return nibble;
}

std::vector<uint8_t> ConvertToVox(int R, int O, const int16_t* in, int count) {
    int step = 0, predictor = 0;
    long outCount = static_cast<long>(std::floor(static_cast<double>(count) * O / R));
    std::vector<int> nibbles;
    for (long i = 0; i < outCount; ++i) {
        double e = static_cast<double>(i) * R / O;
        long f = static_cast<long>(std::floor(e));
        double x0 = f < count ? in[f] : 0, x1 = f + 1 < count ? in[f + 1] : x0;
        int v = static_cast<int>(x0 * (f + 1 - e) + x1 * (e - f));
        v = std::clamp(v / 12, -2047, 2047);
        nibbles.push_back(voxadpcm(v, &step, &predictor));
    }
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < nibbles.size(); i += 2)
        out.push_back(static_cast<uint8_t>((nibbles[i] << 4) | nibbles[i + 1]));
    for (int i = 0; i < O / 100; ++i) {
        int a = voxadpcm(0, &step, &predictor), b = voxadpcm(0, &step, &predictor);
        out.push_back(static_cast<uint8_t>((a << 4) | b));
    }
    return out;
}

}  // namespace

int jtTTS_GetWavFormat(int voiceRate, int format, int* rate, int* bits) {
    static const int rates[15] = {0,     6000,  8000,  8000,  8000,  8000,  8000, 16000,
                                  16000, 11025, 11025, 22050, 22050, 44100, 44100};
    static const int widths[15] = {16, 8, 8, 8, 8, 8, 16, 8, 16, 8, 16, 8, 16, 8, 16};
    if (format < 0 || format > 14) format = 0;
    *rate = format == 0 ? voiceRate : rates[format];
    *bits = widths[format];
    return *bits;
}

int ConvertFormat(TTSENGINE*, int voiceRate, int format, int16_t* samples, int count,
                  uint8_t* output, CONVSTATE* state) {
    int O, bits;
    jtTTS_GetWavFormat(voiceRate, format, &O, &bits);
    const int R = voiceRate;
    std::vector<int16_t> in(samples, samples + count);  // the output may overlay the samples
    if (format == 1 || format == 2) {
        auto v = ConvertToVox(R, O, in.data(), count);
        std::memcpy(output, v.data(), v.size());
        return static_cast<int>(v.size());
    }
    if (format == 3 || format == 4) {
        std::vector<int16_t> src = in;
        if (R > 8000) LowPassFilter(src.data(), count, state, 8000 * 10000 / R);
        int n = 0;
        for (long j = 0;; ++j) {
            long p = j * R / 8000;
            if (p + 1 >= count) break;
            double pos = static_cast<double>(j) * R / 8000;
            double v = src[p] + (pos - p) * (src[p + 1] - src[p]);
            int s = static_cast<int>(v);
            output[n++] = format == 3 ? linear2alaw(s) : linear2ulaw(s);
        }
        return n;
    }
    std::vector<int16_t> pcm = (R == O) ? in : NewConvertToWav(R, O, in.data(), count, state);
    if (bits == 8) {
        for (size_t j = 0; j < pcm.size(); ++j)
            output[j] = static_cast<uint8_t>(((pcm[j] >> 8) + 128) & 0xFF);
        return static_cast<int>(pcm.size());
    }
    for (size_t j = 0; j < pcm.size(); ++j) {
        output[2 * j] = static_cast<uint8_t>(pcm[j] & 0xFF);
        output[2 * j + 1] = static_cast<uint8_t>((pcm[j] >> 8) & 0xFF);
    }
    return static_cast<int>(pcm.size() * 2);
}

}  // namespace tts
