#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

namespace gl {

// Drives frames in place of the screen's display link. Each tick calls the draw function,
// which answers whether it wants another frame. When it does not, and no notify() arrived
// while it drew, the link pauses until notify() (from any thread) resumes it. Ticks come from
// the run loop owning the link (tickAt with the clock's time), or on demand in tests.
class DisplayLink {
  public:
    using DrawFn = std::function<bool()>;
    // Called on the notifying thread when a paused link resumes, so its run loop can wake.
    using WakeFn = std::function<void()>;

    explicit DisplayLink(DrawFn draw, int frameInterval = 1);
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Ticks every frameInterval / 60 s; values below 1 count as 1.
    void setFrameInterval(int frames);
    int frameInterval() const;
    double intervalSeconds() const;

    void setPaused(bool paused);
    bool paused() const;
    // Something changed: draw again soon. A notify during a draw keeps the link running.
    void notify();
    void setWakeHandler(WakeFn wake);
    // Stops the link for good; later ticks and notifications do nothing.
    void invalidate();
    bool valid() const;

    // Draws one frame unless paused or invalidated; true when it drew.
    bool tick();
    // Draws when the frame due at `nowSeconds` has come (the first tick is due at once);
    // true when it drew. A late tick does not draw the missed frames.
    bool tickAt(double nowSeconds);
    // When the next frame is due, in the clock's seconds; meaningless while paused.
    double nextDueSeconds() const;
    uint64_t framesDrawn() const;

  private:
    DrawFn draw_;
    WakeFn wake_;
    mutable std::mutex mutex_;
    int interval_ = 1;
    bool paused_ = false;
    bool valid_ = true;
    bool notified_ = false;
    bool drawing_ = false;
    bool haveDue_ = false;
    double due_ = 0;
    uint64_t frames_ = 0;
};

namespace test {
// Ticks until the link pauses or `maxFrames` frames were drawn; returns the frames drawn.
int pumpFrames(DisplayLink& link, int maxFrames);
}  // namespace test

}  // namespace gl
