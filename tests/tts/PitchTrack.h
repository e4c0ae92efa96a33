#pragma once

// A pitch tracker for judging the voice's output: normalised autocorrelation over 25 ms
// windows every 10 ms, the first strong peak of the correlation taken as the period.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ttstest {

// Hz of every 10 ms frame (the frame starting at index * rate / 100), 0 where unvoiced.
inline std::vector<double> trackPitch(const std::vector<int16_t>& s, int rate) {
    const int hop = rate / 100, win = rate / 40;
    const int minLag = rate / 400, maxLag = rate / 60;
    std::vector<double> energy;
    for (size_t at = 0; at + static_cast<size_t>(win) <= s.size(); at += static_cast<size_t>(hop)) {
        double e = 0;
        for (int i = 0; i < win; ++i) e += double(s[at + i]) * s[at + i];
        energy.push_back(e);
    }
    const double loudest = energy.empty() ? 0 : *std::max_element(energy.begin(), energy.end());
    std::vector<double> hz(energy.size(), 0), r(static_cast<size_t>(maxLag + 2), 0);
    for (size_t f = 0; f < energy.size(); ++f) {
        const size_t at = f * static_cast<size_t>(hop);
        if (at + static_cast<size_t>(win + maxLag + 1) > s.size() || energy[f] < loudest * 0.01)
            continue;
        double best = 0;
        int bestLag = 0;
        for (int lag = minLag; lag <= maxLag + 1; ++lag) {
            double c = 0, e1 = 0;
            for (int i = 0; i < win; ++i) {
                c += double(s[at + i]) * s[at + i + lag];
                e1 += double(s[at + i + lag]) * s[at + i + lag];
            }
            r[static_cast<size_t>(lag)] = c / std::sqrt(energy[f] * e1 + 1);
            if (lag <= maxLag && r[static_cast<size_t>(lag)] > best) {
                best = r[static_cast<size_t>(lag)];
                bestLag = lag;
            }
        }
        if (best < 0.6) continue;
        int lag = bestLag;
        for (int l = minLag + 1; l < bestLag; ++l)
            if (r[static_cast<size_t>(l)] > 0.9 * best &&
                r[static_cast<size_t>(l)] >= r[static_cast<size_t>(l - 1)] &&
                r[static_cast<size_t>(l)] >= r[static_cast<size_t>(l + 1)]) {
                lag = l;
                break;
            }
        // parabolic refinement of the peak
        double a = r[static_cast<size_t>(lag - 1)], b = r[static_cast<size_t>(lag)],
               c = r[static_cast<size_t>(lag + 1)];
        double d = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
        hz[f] = rate / (lag + std::clamp(d, -0.5, 0.5));
    }
    // a lone voiced frame is a mistake of the measure
    for (size_t f = 0; f < hz.size(); ++f)
        if (hz[f] > 0 && (f == 0 || hz[f - 1] == 0) && (f + 1 == hz.size() || hz[f + 1] == 0))
            hz[f] = 0;
    return hz;
}

inline double semitones(double hz) {
    return 12 * std::log2(hz / 100);
}

// Spread of the voiced frames in semitones between the 2nd and 98th percentiles.
inline double pitchSpan(const std::vector<double>& hz) {
    std::vector<double> st;
    for (double h : hz)
        if (h > 0) st.push_back(semitones(h));
    if (st.size() < 5) return 0;
    std::sort(st.begin(), st.end());
    return st[st.size() * 98 / 100] - st[st.size() * 2 / 100];
}

// Milliseconds of speech (pauses of exact silence of at least 40 ms left out, and the
// silence before and after) in 16-bit samples.
inline double speakingMs(const std::vector<int16_t>& s, int rate) {
    size_t first = 0, last = s.size();
    while (first < last && s[first] == 0) ++first;
    while (last > first && s[last - 1] == 0) --last;
    size_t pauses = 0;
    for (size_t i = first; i < last;) {
        size_t j = i;
        while (j < last && s[j] == 0) ++j;
        if (j - i >= static_cast<size_t>(rate / 25)) pauses += j - i;
        i = j == i ? i + 1 : j;
    }
    return 1000.0 * static_cast<double>(last - first - pauses) / rate;
}

}  // namespace ttstest
