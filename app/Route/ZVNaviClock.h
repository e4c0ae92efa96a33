#pragma once

// The guidance engine's clock where the application hosts the engine: the platform's clock, so
// that prompts and the engine's waits follow the application's time, manual clock included.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "naviengine/src/guidance/NaviClock.h"

class ZVNaviClock : public norvi::map::naviengine::NaviClock {
  public:
    double now() override;
    double wallNow() override;
    bool sleepFor(double seconds, const std::atomic<bool>& stop) override;
    void wake() override;

    // One for the process: every engine the application makes shares it, and the engine's
    // process-wide parts read it as their host's clock.
    static std::shared_ptr<ZVNaviClock> shared();

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
};
