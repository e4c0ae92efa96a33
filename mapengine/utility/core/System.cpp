#include "mapengine/utility/core/System.h"

#include <execinfo.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zedor::core {

namespace {
constexpr int kMaxFrames = 100;
}  // namespace

long long System::currentTimeMillis() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

String System::currentCallStack() {
    void* frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);
    char** symbols = backtrace_symbols(frames, count);
    if (symbols == nullptr) return String();
    String text;
    for (int i = 0; i < count; ++i) {
        text += "  at:";
        text += symbols[i];
        text += "\n";
    }
    free(symbols);
    return text;
}

void System::printCallStack() {
    void* frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);
    char** symbols = backtrace_symbols(frames, count);
    detail::printFrames(frames, count, symbols);
    free(symbols);
}

namespace detail {

void printFrames(void* const* frames, int count, char** symbols) {
    std::printf("backtrace() returned %d addresses\n", count);
    std::printf("RizozuVovController  printCallStack\n");
    if (symbols == nullptr) {
        // A diagnostic must never end the process: fall back to the raw addresses.
        std::perror("backtrace_symbols");
        for (int i = 0; i < count; ++i) std::printf("RizozuVovController      at: %p\n", frames[i]);
    } else {
        for (int i = 0; i < count; ++i)
            std::printf("RizozuVovController      at: %s\n", symbols[i]);
    }
    std::fflush(stdout);
}

}  // namespace detail

}  // namespace zedor::core
