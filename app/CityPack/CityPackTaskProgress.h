#pragma once

#include <algorithm>
#include <cmath>

// Whether a progress count has reached its total. The import task sums many byte counts into
// a 32-bit float, which cannot hold every integer above 2^24, so exact equality may never come;
// a difference within the float's rounding counts as done.
inline bool cityPackProgressReachedTotal(double done, double total) {
    if (total <= 0) return false;
    return std::fabs(done - total) <= std::max(1.0, total * 1e-6);
}
