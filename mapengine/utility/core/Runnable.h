#pragma once

#include "mapengine/utility/core/AutoRelease.h"

namespace zedor::core {

class Thread;

// A unit of work, counted so that queues and workers can share it.
class Runnable : public AutoRelease {
  public:
    // A plain runnable cannot be cancelled: returns 0.
    virtual int cancel();
    virtual bool isCancel();
    // thread: the thread that runs the work.
    virtual void run(Thread* thread) = 0;
};

}  // namespace zedor::core
