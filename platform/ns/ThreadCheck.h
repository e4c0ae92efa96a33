#pragma once

// Main-thread checks for what the design keeps to the main thread (views, layers, the window's
// touches, the main run loop). A check is one thread-id comparison, so the sanitizer builds
// keep them on (ZUVO_THREAD_CHECKS, set by the build for them and for Debug); elsewhere they
// compile to nothing.

namespace ns {

bool isMainThread();
// Reports the caller and aborts.
[[noreturn]] void mainThreadViolation(const char* file, int line, const char* function);

}  // namespace ns

#if defined(ZUVO_THREAD_CHECKS)
#define ZUVO_ASSERT_MAIN_THREAD() \
    (::ns::isMainThread() ? void(0) : ::ns::mainThreadViolation(__FILE__, __LINE__, __func__))
#else
#define ZUVO_ASSERT_MAIN_THREAD() ((void)0)
#endif
