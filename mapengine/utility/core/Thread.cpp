#include "mapengine/utility/core/Thread.h"

#include <unistd.h>

namespace zedor::core {

int Runnable::cancel() {
    return 0;
}

bool Runnable::isCancel() {
    return false;
}

void* pthread_callback(void* arg) {
    if (arg != nullptr) static_cast<Thread*>(arg)->run(nullptr);
    pthread_exit(nullptr);
}

Thread::Thread() {
    pthread_attr_init(&attr_);
    pthread_attr_setdetachstate(&attr_, PTHREAD_CREATE_JOINABLE);
}

Thread::~Thread() {
    pthread_attr_destroy(&attr_);
    if (threadData != nullptr && threadDataRelease != nullptr) {
        threadDataRelease(threadData);
        threadData = nullptr;
        threadDataRelease = nullptr;
    }
}

bool Thread::equals(const Object& other) const {
    const Thread* thread = dynamic_cast<const Thread*>(&other);
    return thread != nullptr && pthread_equal(thread->threadId_, threadId_) != 0;
}

Thread& Thread::operator=(Thread&) {
    return *this;
}

void Thread::setTarget(Runnable* target) {
    target_ = target;
}

void Thread::run(Thread*) {
    if (target_ != nullptr) target_->run(this);
}

int Thread::start() {
    if (threadId_ != 0) return 1;
    if (pthread_create(&threadId_, &attr_, pthread_callback, this) == 0) return 1;
    threadId_ = 0;
    return 0;
}

int Thread::join() {
    if (threadId_ == 0) return 0;
    return pthread_join(threadId_, nullptr) == 0 ? 1 : 0;
}

long long Thread::getThreadId() const {
    return static_cast<long long>(threadId_);
}

int Thread::getSchedPolicy() {
    int policy = 0;
    pthread_attr_getschedpolicy(&attr_, &policy);
    return policy;
}

int Thread::setSchedPolicy(int policy) {
    return pthread_attr_setschedpolicy(&attr_, policy);
}

int Thread::setPriority(int priority) {
    struct sched_param param {};
    param.sched_priority = priority;
    return pthread_attr_setschedparam(&attr_, &param);
}

void Thread::setTaskDoing(AutoPtr<Runnable> task) {
    // The old task is released after the lock is let go, outside the thread's own lock.
    AutoPtr<Runnable> old;
    LockGuard guard(lock_);
    old = taskDoing_;
    taskDoing_ = task;
}

AutoPtr<Runnable> Thread::getTaskDoing() {
    LockGuard guard(lock_);
    return taskDoing_;
}

int Thread::cancel() {
    AutoPtr<Runnable> task = getTaskDoing();
    return task.isNull() ? 0 : task->cancel();
}

bool Thread::isCancel() {
    AutoPtr<Runnable> task = getTaskDoing();
    return !task.isNull() && task->isCancel();
}

void Thread::sleep(long long ms) {
    usleep(static_cast<useconds_t>(ms * 1000));
}

}  // namespace zedor::core
