#pragma once

#include <functional>
#include <memory>
#include <string>

namespace dispatch {

using Fn = std::function<void()>;

// Where work runs. `after` counts seconds on ns::Clock, so the manual clock drives it.
class Queue {
  public:
    virtual ~Queue() = default;
    virtual void async(Fn fn) = 0;
    virtual void after(double seconds, Fn fn) = 0;
    // Runs `fn` and returns once it ran.
    virtual void sync(Fn fn) = 0;
    virtual const std::string& label() const = 0;
};

// Drained only by the main run loop; `sync` from the main thread runs inline.
Queue& mainQueue();

enum class Priority { kDefault, kBackground };
// One pool of four threads serves both priorities; default work is taken first.
Queue& globalQueue(Priority priority = Priority::kDefault);

// Runs its work one at a time, in order, on a thread of its own.
class SerialQueue : public Queue {
  public:
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;

    void async(Fn fn) override;
    void after(double seconds, Fn fn) override;
    // Inline when called from this queue's own thread, where waiting would never end.
    void sync(Fn fn) override;
    const std::string& label() const override;

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

// `std::call_once` under the name callers know.
template <typename Flag, typename F>
void once(Flag& flag, F&& fn);

namespace test {
// Waits (up to `bound` real seconds, a guard against hangs) until no global or serial queue
// has work queued or running; false when the bound passed first. Timed `after`s not yet due
// do not count.
bool waitIdle(double bound = 10.0);
// With `inlined`, global queues run work at once on the caller's thread.
void setGlobalInline(bool inlined);
}  // namespace test

}  // namespace dispatch

#include <mutex>

template <typename Flag, typename F>
void dispatch::once(Flag& flag, F&& fn) {
    std::call_once(flag, std::forward<F>(fn));
}
