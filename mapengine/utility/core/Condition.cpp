#include "mapengine/utility/core/Condition.h"

#include <sys/time.h>

#include "mapengine/utility/core/Lock.h"

namespace zedor::core {

Condition::Condition(Lock* lock) : lock_(lock) {
    pthread_cond_init(&cond_, nullptr);
}

Condition::~Condition() {
    pthread_cond_destroy(&cond_);
}

int Condition::wait() {
    return pthread_cond_wait(&cond_, lock_->nativeHandle());
}

struct timespec Condition::deadlineAfter(long sec, long usec, long long ms) {
    struct timespec ts;
    ts.tv_sec = sec + static_cast<long>(ms / 1000);
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L + usec * 1000L;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_nsec -= 1000000000L;
        ts.tv_sec += 1;
    }
    return ts;
}

int Condition::wait(long long ms) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct timespec deadline = deadlineAfter(now.tv_sec, now.tv_usec, ms);
    return pthread_cond_timedwait(&cond_, lock_->nativeHandle(), &deadline);
}

int Condition::notify() {
    return pthread_cond_signal(&cond_);
}

int Condition::notifyAll() {
    return pthread_cond_broadcast(&cond_);
}

}  // namespace zedor::core
