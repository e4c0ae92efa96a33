#pragma once

#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/AutoRelease.h"
#include "mapengine/utility/core/Thread.h"

namespace zedor::core {

// Makes the worker threads of a pool; subclasses attach per-thread data.
class ThreadFactory : public AutoRelease {
  public:
    virtual AutoPtr<Thread> createThread();
};

}  // namespace zedor::core
