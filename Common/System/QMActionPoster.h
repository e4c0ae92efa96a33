#pragma once

#include <functional>
#include <memory>

namespace ns {
class Thread;
}

// Runs closures one after another, in posting order, on a private thread with its own run
// loop. The thread ends when the poster goes away, after what was posted before.
class QMActionPoster {
  public:
    using Action = std::function<void()>;

    QMActionPoster();
    ~QMActionPoster();
    QMActionPoster(const QMActionPoster&) = delete;
    QMActionPoster& operator=(const QMActionPoster&) = delete;

    void postAction(Action action) { postAction(std::move(action), false); }
    // With `wait`, returns once the action ran on the loop thread.
    void postAction(Action action, bool waitUntilDone);
    // The step run on the loop thread.
    static void performBlock(const Action& action) {
        if (action) action();
    }
    bool isLoopThread() const;

  private:
    std::unique_ptr<ns::Thread> loopThread_;
};
