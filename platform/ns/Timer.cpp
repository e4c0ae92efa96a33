#include "platform/ns/Timer.h"

#include <cmath>

#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"

namespace ns {

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Fn fn) {
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(fn), RunLoop::current());
    timer->arm(Clock::monotonic() + timer->interval_);
    return timer;
}

// A repeating interval of zero or less would spin the loop; like the platform, take 0.1 ms.
Timer::Timer(double interval, bool repeats, Fn fn, RunLoop& loop)
    : interval_(interval > 0 ? interval : (repeats ? 0.0001 : 0.0)),
      repeats_(repeats),
      fn_(std::move(fn)),
      loop_(loop) {}

void Timer::arm(double due) {
    std::lock_guard<std::mutex> g(mutex_);
    if (!valid_) return;
    due_ = due;
    itemId_ = loop_.scheduleAt(
        due, [self = shared_from_this()] { self->onDue(); }, this);
}

void Timer::onDue() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (!valid_) return;
        itemId_ = 0;
    }
    if (!repeats_) {
        fire();
        return;
    }
    // A late timer fires once and keeps its phase: the next date is the first one on its
    // original grid that lies ahead.
    double next = due_ + interval_;
    if (Clock::reached(next)) {
        next += std::floor((Clock::monotonic() - next) / interval_ + 1.0) * interval_;
    }
    arm(next);
    Fn fn = fn_;
    fn();
}

void Timer::fire() {
    Fn fn;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (!valid_) return;
        fn = fn_;
    }
    if (!repeats_) invalidate();
    fn();
}

void Timer::invalidate() {
    uint64_t id;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (!valid_) return;
        valid_ = false;
        id = itemId_;
        itemId_ = 0;
    }
    if (id != 0) loop_.cancel(id);
}

bool Timer::isValid() const {
    std::lock_guard<std::mutex> g(mutex_);
    return valid_;
}

double Timer::fireDate() const {
    std::lock_guard<std::mutex> g(mutex_);
    if (!valid_) return 0;
    return Clock::now() + (due_ - Clock::monotonic());
}

}  // namespace ns
