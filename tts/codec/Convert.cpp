// Output formats: linear PCM at six rates (polyphase windowed-sinc resampling),
// G.711 A-law and mu-law, and Dialogic 4-bit ADPCM.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

#include "tts/Engine.h"
#include "tts/codec/Lanes.h"

namespace tts {

namespace {

const int voxstpsz[49] = {16,  17,  19,  21,  23,  25,   28,   31,   34,   37,  41,  45,  50,
                          55,  60,  66,  73,  80,  88,   97,   107,  118,  130, 143, 157, 173,
                          190, 209, 230, 253, 279, 307,  337,  371,  408,  449, 494, 544, 598,
                          658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
const int voxindsft[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Windowed-sinc resampling from R to O samples a second, as L/M in lowest terms: output j lies
// at input time j * M / L. The filter's taps for each of the L fractional positions are
// computed once per rate pair, and the position advances by adding M to the phase, so no
// output sample costs a division.
struct Polyphase {
    int R = 0, O = 0;
    int L = 1, M = 1, K = 16;
    // L rows of K, each in the order of the input: row p weighs x[n - K + 1 + k] for the
    // position n - K/2 + p/L
    std::vector<float> taps;
};

const Polyphase& polyphaseFor(int R, int O) {
    static std::mutex lock;
    static std::vector<std::unique_ptr<Polyphase>> made;
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& f : made)
        if (f->R == R && f->O == O) return *f;
    auto f = std::make_unique<Polyphase>();
    f->R = R;
    f->O = O;
    const int g = std::gcd(R, O);
    f->L = O / g;
    f->M = R / g;
    // a lower output rate needs a longer filter to cut below its own Nyquist frequency
    f->K = std::min(kConvHistory, 16 * ((f->M + f->L - 1) / f->L));
    const double cutoff = 0.46 * std::min(1.0, static_cast<double>(f->L) / f->M);
    const int K = f->K;
    f->taps.resize(static_cast<size_t>(f->L) * static_cast<size_t>(K));
    // along a row the sinc's and the window's angles grow by fixed steps: two rotations per tap
    // instead of a sine and a cosine
    const double sincStep = M_PI * 2 * cutoff, windowStep = M_PI / (K / 2 + 1);
    const double cs = std::cos(sincStep), ss = std::sin(sincStep);
    const double cw = std::cos(windowStep), sw = std::sin(windowStep);
    std::vector<double> row(static_cast<size_t>(K));
    for (int p = 0; p < f->L; ++p) {
        const double d0 = static_cast<double>(p) / f->L - K / 2;  // distance in input samples
        double sinA = std::sin(sincStep * d0), cosA = std::cos(sincStep * d0);
        double sinW = std::sin(windowStep * d0), cosW = std::cos(windowStep * d0);
        double sum = 0;
        for (int k = 0; k < K; ++k) {
            const double d = d0 + k;
            const double x = M_PI * 2 * cutoff * d;
            const double sinc = d == 0 ? 1 : sinA / x;
            row[static_cast<size_t>(k)] = static_cast<float>(sinc * (0.5 + 0.5 * cosW));
            sum += row[static_cast<size_t>(k)];
            const double sa = sinA * cs + cosA * ss, sw2 = sinW * cw + cosW * sw;
            cosA = cosA * cs - sinA * ss;
            sinA = sa;
            cosW = cosW * cw - sinW * sw;
            sinW = sw2;
        }
        float* out = &f->taps[static_cast<size_t>(p) * static_cast<size_t>(K)];
        for (int k = 0; k < K; ++k)
            out[K - 1 - k] =
                static_cast<float>(static_cast<float>(row[static_cast<size_t>(k)]) / sum);
    }
    made.push_back(std::move(f));
    return *made.back();
}

// The outputs of one chunk from buf (history, then the chunk), starting at input n and phase p,
// into out; returns how many. K is the filter's length, fixed for the compiler where it can be.
template <int FixedK>
size_t filterChunk(const Polyphase& f, const float* buf, int size, int& n, int& p, int16_t* out) {
    const int K = FixedK ? FixedK : f.K;
    const int L = f.L, M = f.M;
    size_t j = 0;
    while (n < size) {
        const float* row = &f.taps[static_cast<size_t>(p) * static_cast<size_t>(K)];
        const float* x = buf + (n - K + 1);
        Lanes a = {0, 0, 0, 0}, b = {0, 0, 0, 0};
        for (int k = 0; k < K; k += 8) {
            a += loadLanes(row + k) * loadLanes(x + k);
            b += loadLanes(row + k + 4) * loadLanes(x + k + 4);
        }
        a += b;
        float acc = acrossLanes(a);
        acc = std::clamp(acc, -32768.f, 32767.f);
        out[j++] = static_cast<int16_t>(acc + (acc >= 0 ? 0.5f : -0.5f));
        p += M;
        while (p >= L) {
            p -= L;
            ++n;
        }
    }
    return j;
}

// Converts one chunk; the state carries the last input samples and the position, so chunks
// join as one conversion (the signal comes out K/2 input samples late).
std::vector<int16_t> Resample(int R, int O, const int16_t* in, int count, CONVSTATE* st) {
    const Polyphase& f = polyphaseFor(R, O);
    std::vector<float> buf(static_cast<size_t>(kConvHistory + count));
    std::copy(st->history, st->history + kConvHistory, buf.begin());
    std::copy(in, in + count, buf.begin() + kConvHistory);
    const int size = kConvHistory + count;
    int n = kConvHistory - 1 + st->skip, p = st->phase;
    std::vector<int16_t> out;
    if (n < size) out.resize(static_cast<size_t>((int64_t(size - n) * f.L - p + f.M - 1) / f.M));
    const size_t made = f.K == 16 ? filterChunk<16>(f, buf.data(), size, n, p, out.data())
                                  : filterChunk<0>(f, buf.data(), size, n, p, out.data());
    out.resize(made);
    st->skip = n - size + 1;
    st->phase = p;
    for (int i = 0; i < kConvHistory; ++i)
        st->history[i] = static_cast<int16_t>(buf[static_cast<size_t>(count + i)]);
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
        std::vector<int16_t> pcm = R == 8000 ? in : Resample(R, 8000, in.data(), count, state);
        for (size_t j = 0; j < pcm.size(); ++j)
            output[j] = format == 3 ? linear2alaw(pcm[j]) : linear2ulaw(pcm[j]);
        return static_cast<int>(pcm.size());
    }
    std::vector<int16_t> pcm = (R == O) ? in : Resample(R, O, in.data(), count, state);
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
