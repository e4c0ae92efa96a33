#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace ns {

class RunLoop;

// A timer on the run loop of the thread that scheduled it. The loop keeps the timer alive
// until it is invalidated or, when it does not repeat, has fired.
class Timer : public std::enable_shared_from_this<Timer> {
  public:
    using Fn = std::function<void()>;

    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Fn fn);

    void invalidate();
    bool isValid() const;
    // When it fires next, wall seconds since 1970; 0 once invalid.
    double fireDate() const;
    double interval() const { return interval_; }
    // Fires now; a timer that does not repeat is then invalid.
    void fire();

    Timer(double interval, bool repeats, Fn fn, RunLoop& loop);

  private:
    void arm(double due);
    void onDue();

    const double interval_;
    const bool repeats_;
    Fn fn_;
    RunLoop& loop_;
    mutable std::mutex mutex_;
    bool valid_ = true;
    uint64_t itemId_ = 0;
    double due_ = 0;  // monotonic
};

}  // namespace ns
