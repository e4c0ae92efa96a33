#pragma once

#include <pthread.h>

namespace zedor::core {

// Recursive mutex: a thread that holds it may take it again and must unlock as often.
class Lock {
  public:
    Lock();
    virtual ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    virtual int lock();
    virtual bool trylock();
    virtual int unlock();

    pthread_mutex_t* nativeHandle() { return &mutex_; }

  private:
    pthread_mutex_t mutex_;
    pthread_mutexattr_t attr_;
};

// Holds a Lock for the length of a scope.
class LockGuard {
  public:
    explicit LockGuard(Lock& lock) : lock_(lock) { lock_.lock(); }
    ~LockGuard() { lock_.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

  private:
    Lock& lock_;
};

}  // namespace zedor::core
