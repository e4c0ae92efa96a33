#pragma once

#include <pthread.h>

#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/Condition.h"
#include "mapengine/utility/core/Lock.h"
#include "mapengine/utility/core/Object.h"
#include "mapengine/utility/core/Runnable.h"

namespace zedor::core {

// A joinable POSIX thread that runs its target's run, or a subclass's own run. The object
// must outlive the thread: destroying it neither stops nor joins the thread.
class Thread : public Object, public Runnable {
  public:
    Thread();
    ~Thread() override;
    Thread(const Thread&) = delete;

    bool equals(const Object& other) const override;
    // Threads are not copied: does nothing.
    virtual Thread& operator=(Thread& other);
    virtual void setTarget(Runnable* target);
    void run(Thread* ignored) override;
    // 1 when running (also when it was started before), 0 when pthread_create failed.
    virtual int start();
    // 1 when a started thread was joined, else 0.
    virtual int join();
    virtual long long getThreadId() const;
    virtual int getSchedPolicy();
    virtual int setSchedPolicy(int policy);
    virtual int setPriority(int priority);
    virtual void setTaskDoing(AutoPtr<Runnable> task);
    virtual AutoPtr<Runnable> getTaskDoing();
    // Act on the task being run; nothing to cancel while there is none.
    int cancel() override;
    bool isCancel() override;

    // Suspends the calling thread (durations up to 4294 s).
    static void sleep(long long ms);

    // A per-thread object a thread factory may attach, freed by threadDataRelease when set.
    void* threadData = nullptr;
    void (*threadDataRelease)(void*) = nullptr;

  protected:
    pthread_t threadId_ = 0;
    pthread_attr_t attr_;
    Runnable* target_ = nullptr;
    AutoPtr<Runnable> taskDoing_;
    // Guards taskDoing_; subclasses may use both.
    Lock lock_;
    Condition condition_{&lock_};
};

// The entry function handed to pthread_create: runs the Thread that arg points to.
void* pthread_callback(void* arg);

}  // namespace zedor::core
