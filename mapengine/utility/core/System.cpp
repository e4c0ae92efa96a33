#include "mapengine/utility/core/System.h"

#include <execinfo.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "mapengine/utility/utils/Logger.h"

namespace zedor::core {

namespace {
constexpr int kMaxFrames = 100;
constexpr const char* kCallStackTag = "RizozuVovController";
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
    // Asked for by the map view's debug switch: debug lines of the engine's log, which keeps them
    // off the terminal unless the log is asked for them.
    const auto line = [](const std::string& text) {
        utils::logger::log(utils::logger::LEVEL_DEBUG, kCallStackTag, text);
    };
    line("backtrace() returned " + std::to_string(count) + " addresses");
    line("printCallStack");
    // A diagnostic must never end the process: without symbols, the raw addresses.
    if (symbols == nullptr) line("backtrace_symbols found no symbols");
    for (int i = 0; i < count; ++i) {
        char address[32];
        std::snprintf(address, sizeof address, "%p", frames[i]);
        line(std::string("    at: ") + (symbols != nullptr ? symbols[i] : address));
    }
}

}  // namespace detail

}  // namespace zedor::core
