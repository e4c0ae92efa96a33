#include "mapengine/framework/crash/CrashHandler.h"

#include <map>
#include <set>

namespace framework {

const int framework_capture_signals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP};
const int framework_capture_signal_count = int(sizeof(framework_capture_signals) / sizeof(int));

namespace {

// Filled at launch on the main thread and only read afterwards, in signal context.
std::set<void (*)(int)>& handlers() {
    static std::set<void (*)(int)> set;
    return set;
}

std::map<int, struct sigaction>& previousActions() {
    static std::map<int, struct sigaction> map;
    return map;
}

void install() {
    for (int i = 0; i < framework_capture_signal_count; ++i) {
        int sig = framework_capture_signals[i];
        struct sigaction action = {};
        // With SA_SIGINFO the real signal details reach a previous handler that wants them.
        action.sa_sigaction = &framework_signal_action;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_SIGINFO;
        struct sigaction previous = {};
        if (sigaction(sig, &action, &previous) == 0) previousActions().emplace(sig, previous);
    }
}

}  // namespace

void CrashHandler::registCrashHandler(void (*handler)(int)) {
    if (handler == nullptr) return;
    if (handlers().empty()) install();
    handlers().insert(handler);
}

void framework_signal_action(int signal, siginfo_t* info, void* context) {
    for (auto* handler : handlers()) handler(signal);
    auto it = previousActions().find(signal);
    if (it != previousActions().end()) {
        const struct sigaction& previous = it->second;
        if (previous.sa_flags & SA_SIGINFO) {
            if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
                   previous.sa_handler != nullptr) {
            previous.sa_handler(signal);
        }
    }
    // Blocked until the hook returns, then delivered with the default action.
    ::raise(signal);
}

}  // namespace framework
