#pragma once

#include <pthread.h>

namespace zedor::core {

class Lock;

// A condition variable bound to one Lock; every wait is made with that lock held and the
// waiter re-checks its own predicate afterwards.
class Condition {
  public:
    explicit Condition(Lock* lock);
    virtual ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    virtual int wait();
    // Waits at most ms milliseconds; 0 when woken, ETIMEDOUT when the time ran out.
    virtual int wait(long long ms);
    virtual int notify();
    virtual int notifyAll();

    // The absolute deadline of wait(ms) for a clock reading of sec seconds and usec microseconds.
    static struct timespec deadlineAfter(long sec, long usec, long long ms);

  private:
    Lock* lock_;
    pthread_cond_t cond_;
};

}  // namespace zedor::core
