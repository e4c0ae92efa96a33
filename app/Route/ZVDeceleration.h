#pragma once

#include <memory>

#include "platform/ui/Animation.h"
#include "platform/ui/Geometry.h"

// The glide of the draggable bottom panels after a release with speed: the panel keeps moving
// under a constant deceleration against its motion and stops at rest or at a height limit.
// Both panels (the route details panel and the candidate list) glide alike.
namespace ZVDeceleration {

constexpr double kMinimumVelocity = 100;  // points per second; at or under it no glide
constexpr double kDeceleration = 600;     // points per second squared
constexpr double kVelocityScale = 20;     // start speed = 20·√|v|
constexpr double kShortestSeconds = 0.1;  // glides shorter than this are not shown
constexpr double kLongestSeconds = 30;    // nor longer than this
constexpr double kKeyFramesPerSecond = 5;
constexpr const char* kAnimationName = "expandableview.deceleration";

// The start speed for a release velocity (positive when the panel grows).
double originVelocity(double v);
// Always against the movement.
double acceleration(double v);
// Seconds until the panel rests or reaches the limit it would pass.
double deceleratingAnimationDuration(double h0, double s, double a, double maxHeight,
                                     double minHeight);
// The height `t` seconds into the glide, held within the limits.
double updateHeight(double h0, double s, double a, double t, double maxHeight, double minHeight);
// Whether a glide of `seconds` is shown at all.
bool showsGlide(double seconds);
// Key frames, evenly spaced: the integer part of 5·T, at least one.
int keyFrameSteps(double seconds);

}  // namespace ZVDeceleration
