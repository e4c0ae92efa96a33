#include "platform/ns/ExceptionHook.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "platform/ns/Error.h"

namespace ns {
namespace {

std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}

UncaughtExceptionHandler& handler() {
    static UncaughtExceptionHandler h;
    return h;
}

std::terminate_handler previousTerminate = nullptr;

std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> out(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && out ? out.get() : name;
}

[[noreturn]] void onTerminate() {
    UncaughtExceptionHandler h = uncaughtExceptionHandler();
    if (h) {
        std::string name = "unknown";
        std::string reason;
        if (std::exception_ptr e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const Exception& ex) {
                name = ex.name;
                reason = ex.reason;
            } catch (const std::exception& ex) {
                name = demangled(typeid(ex).name());
                reason = ex.what();
            } catch (...) {
            }
        }
        h(name, reason, callStackSymbols());
    }
    if (previousTerminate != nullptr) previousTerminate();
    std::abort();
}

}  // namespace

void setUncaughtExceptionHandler(UncaughtExceptionHandler h) {
    std::lock_guard<std::mutex> g(hookMutex());
    handler() = std::move(h);
    static std::once_flag installed;
    std::call_once(installed, [] { previousTerminate = std::set_terminate(onTerminate); });
}

UncaughtExceptionHandler uncaughtExceptionHandler() {
    std::lock_guard<std::mutex> g(hookMutex());
    return handler();
}

std::vector<std::string> callStackSymbols() {
    void* frames[128];
    int n = backtrace(frames, 128);
    std::vector<std::string> out;
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, n), &std::free);
    if (!symbols) return out;
    for (int i = 0; i < n; ++i) out.emplace_back(symbols.get()[i]);
    return out;
}

}  // namespace ns
