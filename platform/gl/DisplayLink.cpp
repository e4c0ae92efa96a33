#include "platform/gl/DisplayLink.h"

#include <algorithm>
#include <cmath>

namespace gl {

namespace {
constexpr double kFramesPerSecond = 60.0;
}

DisplayLink::DisplayLink(DrawFn draw, int frameInterval)
    : draw_(std::move(draw)), interval_(std::max(frameInterval, 1)) {}

void DisplayLink::setFrameInterval(int frames) {
    std::lock_guard lock(mutex_);
    interval_ = std::max(frames, 1);
}

int DisplayLink::frameInterval() const {
    std::lock_guard lock(mutex_);
    return interval_;
}

double DisplayLink::intervalSeconds() const {
    return frameInterval() / kFramesPerSecond;
}

void DisplayLink::setPaused(bool paused) {
    WakeFn wake;
    {
        std::lock_guard lock(mutex_);
        if (!valid_ || paused_ == paused) return;
        paused_ = paused;
        if (!paused) {
            haveDue_ = false;
            wake = wake_;
        }
    }
    if (wake) wake();
}

bool DisplayLink::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

void DisplayLink::notify() {
    WakeFn wake;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        notified_ = true;
        if (paused_) {
            paused_ = false;
            haveDue_ = false;
            wake = wake_;
        }
    }
    if (wake) wake();
}

void DisplayLink::setWakeHandler(WakeFn wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void DisplayLink::invalidate() {
    std::lock_guard lock(mutex_);
    valid_ = false;
    paused_ = true;
    wake_ = nullptr;
}

bool DisplayLink::valid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

bool DisplayLink::tick() {
    {
        std::lock_guard lock(mutex_);
        if (!valid_ || paused_ || drawing_) return false;
        drawing_ = true;
        notified_ = false;
    }
    // Drawn without the lock: the draw function may notify or pause the link itself.
    const bool more = draw_ ? draw_() : false;
    std::lock_guard lock(mutex_);
    drawing_ = false;
    ++frames_;
    if (!more && !notified_ && valid_) paused_ = true;
    return true;
}

bool DisplayLink::tickAt(double now) {
    {
        std::lock_guard lock(mutex_);
        if (!valid_ || paused_) return false;
        if (haveDue_ && now < due_) return false;
        const double step = interval_ / kFramesPerSecond;
        // The next frame is one interval after this one was due; after a stall, one after now.
        due_ = (haveDue_ && now - due_ < step) ? due_ + step : now + step;
        haveDue_ = true;
    }
    return tick();
}

double DisplayLink::nextDueSeconds() const {
    std::lock_guard lock(mutex_);
    return due_;
}

uint64_t DisplayLink::framesDrawn() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

namespace test {
int pumpFrames(DisplayLink& link, int maxFrames) {
    int drawn = 0;
    while (drawn < maxFrames && link.tick()) ++drawn;
    return drawn;
}
}  // namespace test

}  // namespace gl
