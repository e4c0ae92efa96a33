#pragma once

#include <cstring>

namespace tts {

// Four float lanes of the processor's vector unit: the signal path's dot products (the rate
// change's filter, the period search's correlations) take four products a step with them.
typedef float Lanes __attribute__((vector_size(16)));

inline Lanes loadLanes(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// (v[0] + v[2]) + (v[1] + v[3]), in two vector additions
inline float acrossLanes(Lanes v) {
    v += __builtin_shufflevector(v, v, 2, 3, 0, 1);
    return v[0] + v[1];
}

}  // namespace tts
