#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace zedor::test {

// A counter that tests wait on, with a bound, instead of sleeping.
class Counter {
  public:
    void add(int n = 1) {
        std::lock_guard<std::mutex> guard(mutex_);
        value_ += n;
        changed_.notify_all();
    }
    int value() {
        std::lock_guard<std::mutex> guard(mutex_);
        return value_;
    }
    // True when the value reached at least target within the bound.
    bool waitFor(int target, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return value_ >= target; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int value_ = 0;
};

// A gate that blocks threads until it is opened.
class Gate {
  public:
    void open() {
        std::lock_guard<std::mutex> guard(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool pass(std::chrono::milliseconds bound = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

}  // namespace zedor::test
