// A recorded unit spoken at its syllable's tone contour and length: pitch-synchronous
// overlap-add. The unit's periods are found by autocorrelation and marked at their peaks; each
// output period takes the two-period grain of the recording nearest in time, spaced at the
// period the contour asks for, so the voice's formants stay where they were.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tts/Engine.h"
#include "tts/codec/Lanes.h"

namespace tts {

namespace {

struct Mark {
    int at;      // sample of the recording
    int period;  // grain half-width
    bool voiced;
};

// Sum of a[i] * b[i] for i < n.
inline float dot(const float* a, const float* b, int n) {
    Lanes s = {0, 0, 0, 0}, t = {0, 0, 0, 0};
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        s += loadLanes(a + i) * loadLanes(b + i);
        t += loadLanes(a + i + 4) * loadLanes(b + i + 4);
    }
    s += t;
    float sum = acrossLanes(s);
    for (; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

// The recording's samples split by parity, so that every other sample from any point on lies
// in consecutive memory (followed by `pad` zeros).
struct Halves {
    std::vector<float> even, odd;
    Halves(const int16_t* x, int n, int pad)
        : even(static_cast<size_t>(n / 2 + pad + 1), 0.f),
          odd(static_cast<size_t>(n / 2 + pad + 1), 0.f) {
        for (int i = 0; i < n; ++i) (i % 2 ? odd : even)[static_cast<size_t>(i / 2)] = x[i];
    }
    // x[i], x[i + 2], ...
    const float* from(int i) const { return &(i % 2 ? odd : even)[static_cast<size_t>(i / 2)]; }
};

// The period measure's window (25 ms) and the values of it that are taken (every other sample),
// rounded up to whole lanes.
int windowOf(int rate) {
    return rate / 40;
}
int paddedTaken(int rate) {
    return ((windowOf(rate) + 1) / 2 + 7) / 8 * 8;
}

// Period (samples) of every hop-long frame, 0 where unvoiced.
std::vector<int> framePeriods(const int16_t* x, const Halves& halves, int n, int rate, int hop) {
    const int win = windowOf(rate);
    // the recordings' voice lies between about 70 and 220 Hz; every other sample is enough to
    // tell its period
    const int minLag = rate / 220, maxLag = rate / 65;
    std::vector<int> periods;
    std::vector<float> energy;
    for (int at = 0; at < n; at += hop) {
        float e = 0;
        for (int i = at; i < std::min(n, at + win); ++i) e += float(x[i]) * x[i];
        energy.push_back(e);
    }
    const float loudest = energy.empty() ? 0 : *std::max_element(energy.begin(), energy.end());
    // Each lag's products run over every other sample (the window padded with silence to whole
    // lanes), and a lag's energy is a difference of two running energies of one parity instead
    // of a sum over the window.
    const int taken = (win + 1) / 2, padded = paddedTaken(rate);
    std::vector<double> run(static_cast<size_t>(n + 2), 0.0);  // run[i + 2]: x[i]^2 + x[i-2]^2...
    for (int i = 0; i < n; ++i)
        run[static_cast<size_t>(i + 2)] = run[static_cast<size_t>(i)] + double(x[i]) * x[i];
    // energy of x[from], x[from + 2], ... taken values
    auto energyFrom = [&](int from) {
        return static_cast<float>(run[static_cast<size_t>(from + 2 * (taken - 1) + 2)] -
                                  run[static_cast<size_t>(from)]);
    };
    std::vector<float> head(static_cast<size_t>(padded), 0.f);
    std::vector<float> r(static_cast<size_t>(maxLag + 1));
    for (size_t f = 0; f < energy.size(); ++f) {
        const int at = static_cast<int>(f) * hop;
        int period = 0;
        if (at + win + maxLag <= n && energy[f] > loudest * 0.01f) {
            for (int i = 0; i < taken; ++i) head[static_cast<size_t>(i)] = x[at + 2 * i];
            float best = 0;
            int bestLag = 0;
            const float e0 = energyFrom(at);
            for (int lag = minLag; lag <= maxLag; ++lag) {
                const int from = at + lag;
                float v = dot(head.data(), halves.from(from), padded) /
                          std::sqrt(e0 * energyFrom(from) + 1.f);
                r[static_cast<size_t>(lag)] = v;
                if (v > best) {
                    best = v;
                    bestLag = lag;
                }
            }
            if (best > 0.6f) {
                // a period's multiples correlate nearly as well: the first peak close to the best
                period = bestLag;
                for (int lag = minLag + 1; lag < bestLag; ++lag)
                    if (r[static_cast<size_t>(lag)] > 0.85f * best &&
                        r[static_cast<size_t>(lag)] >= r[static_cast<size_t>(lag - 1)] &&
                        r[static_cast<size_t>(lag)] >= r[static_cast<size_t>(lag + 1)]) {
                        period = lag;
                        break;
                    }
            }
        }
        periods.push_back(period);
    }
    // a lone voiced or unvoiced frame is a mistake of the measure
    for (size_t f = 1; f + 1 < periods.size(); ++f) {
        if (periods[f] == 0 && periods[f - 1] && periods[f + 1])
            periods[f] = (periods[f - 1] + periods[f + 1]) / 2;
        else if (periods[f] && !periods[f - 1] && !periods[f + 1])
            periods[f] = 0;
    }
    return periods;
}

std::vector<Mark> markPeriods(const int16_t* x, int n, int rate) {
    const int hop = rate / 100;
    const Halves halves(x, n, paddedTaken(rate));
    const std::vector<int> periods = framePeriods(x, halves, n, rate, hop);
    const int noiseStep = rate / 200;  // 5 ms grains where there is no period
    std::vector<Mark> marks;
    int t = 0;
    bool wasVoiced = false;
    while (t < n) {
        const int f = std::min<int>(t / hop, static_cast<int>(periods.size()) - 1);
        const int p = f >= 0 ? periods[static_cast<size_t>(f)] : 0;
        if (p == 0) {
            marks.push_back({t, noiseStep, false});
            t += noiseStep;
            wasVoiced = false;
            continue;
        }
        int at;
        if (!wasVoiced) {
            // the first period's peak
            int to = std::min(t + p, n - 1);
            at = t;
            for (int i = t; i <= to; ++i)
                if (x[i] > x[at]) at = i;
        } else {
            // a period after the last mark, where the waveform best repeats the last period
            const int last = marks.back().at;
            int best = t;
            float bestScore = -1e30f;
            for (int d = -p / 5; d <= p / 5; ++d) {
                const int c = t + d;
                if (c - p < 0 || c + p >= n || last - p < 0) continue;
                const float score = dot(halves.from(last - p), halves.from(c - p), p);
                if (score > bestScore) {
                    bestScore = score;
                    best = c;
                }
            }
            at = best;
        }
        if (at >= n) break;
        marks.push_back({at, p, true});
        t = at + p;
        wasVoiced = true;
    }
    return marks;
}

double interpolate(const int16_t* f0, double u) {
    u = std::clamp(u, 0.0, 1.0);
    return u < 0.5 ? f0[0] + (f0[1] - f0[0]) * u * 2 : f0[1] + (f0[2] - f0[1]) * (u - 0.5) * 2;
}

}  // namespace

std::vector<int16_t> ShapeSyllable(const int16_t* x, int n, const SYLINFO& r, int outCount,
                                   int rate) {
    std::vector<int16_t> out(static_cast<size_t>(std::max(outCount, 0)));
    if (n <= 0 || outCount <= 0) return out;
    const std::vector<Mark> marks = markPeriods(x, n, rate);
    if (marks.empty()) return out;
    // the contour runs over the longest voiced stretch: the syllable's vowel, not a voiced
    // onset or the edge of the next syllable that the recording holds
    int firstVoiced = 0, lastVoiced = 0;
    for (size_t k = 0; k < marks.size();) {
        size_t j = k;
        while (j < marks.size() && marks[j].voiced) ++j;
        if (j > k && marks[j - 1].at - marks[k].at > lastVoiced - firstVoiced) {
            firstVoiced = marks[k].at;
            lastVoiced = marks[j - 1].at;
        }
        k = j == k ? k + 1 : j;
    }
    const double voicedSpan = std::max(1, lastVoiced - firstVoiced);
    // the neutral tone is said lightly
    const float gain = r.code % 5 == 4 ? 0.7f : 1.0f;
    std::vector<float> acc(out.size(), 0.f), weight(out.size(), 0.f);
    const double toInput = static_cast<double>(n) / outCount;
    std::vector<std::vector<float>> windows;  // by half-width, made once each
    size_t k = 0;
    double ts = marks[0].at / toInput;
    while (ts < outCount) {
        const double ta = ts * toInput;
        while (k + 1 < marks.size() && std::abs(marks[k + 1].at - ta) <= std::abs(marks[k].at - ta))
            ++k;
        const Mark& m = marks[k];
        double step = m.period;
        if (m.voiced && r.f0[0] > 0) {
            double hz = interpolate(r.f0, (ta - firstVoiced) / voicedSpan);
            // grains further apart than their width would leave holes of silence
            step = std::clamp(rate / hz, m.period * 0.4, m.period * 1.8);
        }
        const int half = m.period;
        if (windows.size() <= static_cast<size_t>(half))
            windows.resize(static_cast<size_t>(half) + 1);
        std::vector<float>& window = windows[static_cast<size_t>(half)];
        if (window.empty()) {
            window.resize(static_cast<size_t>(2 * half + 1));
            // the window is even: each cosine serves both sides
            for (int j = 0; j <= half; ++j)
                window[static_cast<size_t>(half + j)] = window[static_cast<size_t>(half - j)] =
                    0.5f + 0.5f * static_cast<float>(std::cos(M_PI * j / (half + 1)));
        }
        const int centre = static_cast<int>(std::lround(ts));
        for (int j = -half; j <= half; ++j) {
            const int o = centre + j, i = m.at + j;
            if (o < 0 || o >= outCount || i < 0 || i >= n) continue;
            const float w = window[static_cast<size_t>(j + half)];
            acc[static_cast<size_t>(o)] += w * x[i];
            weight[static_cast<size_t>(o)] += w;
        }
        ts += std::max(step, 1.0);
    }
    // where grains pile up (a raised pitch) their sum is brought back to the recording's level
    for (size_t i = 0; i < out.size(); ++i) {
        float v = acc[i] * gain / std::max(weight[i], 1.f);
        out[i] = static_cast<int16_t>(std::clamp(v, -32768.f, 32767.f));
    }
    return out;
}

}  // namespace tts
