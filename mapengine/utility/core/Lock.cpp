#include "mapengine/utility/core/Lock.h"

namespace zedor::core {

Lock::Lock() {
    pthread_mutexattr_init(&attr_);
    pthread_mutexattr_settype(&attr_, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attr_);
}

Lock::~Lock() {
    pthread_mutex_destroy(&mutex_);
    pthread_mutexattr_destroy(&attr_);
}

int Lock::lock() {
    return pthread_mutex_lock(&mutex_);
}

bool Lock::trylock() {
    return pthread_mutex_trylock(&mutex_) == 0;
}

int Lock::unlock() {
    return pthread_mutex_unlock(&mutex_);
}

}  // namespace zedor::core
