#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/ns/RunLoop.h"

namespace ns {

// A named thread running its own run loop until the object goes away.
class Thread {
  public:
    explicit Thread(std::string name);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    const std::string& name() const { return name_; }
    RunLoop& runLoop() { return *loop_; }
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Runs `fn` on this thread; with `wait`, returns once it ran (at once when called on it).
    void performOnThread(RunLoop::Fn fn, bool wait = false);

  private:
    std::string name_;
    std::unique_ptr<RunLoop> loop_;
    std::thread thread_;
};

}  // namespace ns
