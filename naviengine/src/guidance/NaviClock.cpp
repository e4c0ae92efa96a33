#include "naviengine/src/guidance/NaviClock.h"

#include <chrono>

namespace norvi::map::naviengine {
namespace {

class RealNaviClock : public NaviClock {
  public:
    double now() override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    bool sleepFor(double seconds, const std::atomic<bool>& stop) override {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stop.load(); });
        return !stop.load();
    }
    void wake() override {
        std::lock_guard lock(mutex_);
        cv_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

}  // namespace

double NaviClock::wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {
// Never destroyed: an engine worker still running at the process's exit may read it.
struct Host {
    std::mutex mutex;
    std::shared_ptr<NaviClock> clock;
};
Host& host() {
    static Host* h = new Host;
    return *h;
}
}  // namespace

void NaviClock::setHostClock(std::shared_ptr<NaviClock> clock) {
    std::lock_guard lock(host().mutex);
    host().clock = std::move(clock);
}

double NaviClock::hostWallNow() {
    std::shared_ptr<NaviClock> clock;
    {
        std::lock_guard lock(host().mutex);
        clock = host().clock;
    }
    if (clock) return clock->wallNow();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<NaviClock> NaviClock::real() {
    static std::shared_ptr<NaviClock> clock = std::make_shared<RealNaviClock>();
    return clock;
}

double ManualNaviClock::now() {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualNaviClock::sleepFor(double seconds, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    const double deadline = now_ + seconds - 1e-9;
    auto it = deadlines_.insert(deadline);
    cv_.notify_all();
    cv_.wait(lock, [&] { return stop.load() || now_ >= deadline; });
    deadlines_.erase(it);
    return !stop.load();
}

void ManualNaviClock::wake() {
    std::lock_guard lock(mutex_);
    cv_.notify_all();
}

void ManualNaviClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    now_ += seconds;
    cv_.notify_all();
}

int ManualNaviClock::pendingLocked() const {
    int n = 0;
    for (double d : deadlines_) n += d > now_ ? 1 : 0;
    return n;
}

int ManualNaviClock::sleepers() {
    std::lock_guard lock(mutex_);
    return pendingLocked();
}

bool ManualNaviClock::waitForSleepers(int n, double realSecondsBound) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::duration<double>(realSecondsBound),
                        [&] { return pendingLocked() >= n; });
}

}  // namespace norvi::map::naviengine
