#include "app/Route/ZVDeceleration.h"

#include <algorithm>
#include <cmath>

namespace ZVDeceleration {

double originVelocity(double v) {
    const double s = kVelocityScale * std::sqrt(std::fabs(v));
    return v < 0 ? -s : s;
}

double acceleration(double v) {
    return v >= 0 ? -kDeceleration : kDeceleration;
}

double deceleratingAnimationDuration(double h0, double s, double a, double maxHeight,
                                     double minHeight) {
    const bool still = a >= -0.1 && a <= 0.1;
    const double t = still ? 1000000 : std::fabs(s / a);
    const double rest = h0 + s * t + a * t * t / 2;
    if (rest >= minHeight && rest <= maxHeight) return t;
    const double target = rest < minHeight ? minHeight : maxHeight;
    const double d = target - h0;
    if (still) return s != 0 ? d / s : 0;
    const double disc = s * s + 2 * a * d;
    // The limit lies beyond where the panel would turn: it never gets there.
    if (disc < 0) return t;
    const double r = std::sqrt(disc);
    const double t1 = (r - s) / a, t2 = (-s - r) / a;
    if (t1 >= 0 && t2 >= 0) return std::min(t1, t2);
    if (t1 >= 0) return t1;
    if (t2 >= 0) return t2;
    return 0;
}

double updateHeight(double h0, double s, double a, double t, double maxHeight, double minHeight) {
    const double h = h0 + s * t + t * (a / 2) * t;
    if (h < minHeight - 0.001) return minHeight;
    if (h > maxHeight + 0.001) return maxHeight;
    return h;
}

bool showsGlide(double seconds) {
    return seconds >= kShortestSeconds && seconds <= kLongestSeconds;
}

int keyFrameSteps(double seconds) {
    return std::max(1, static_cast<int>(seconds * kKeyFramesPerSecond));
}

}  // namespace ZVDeceleration
