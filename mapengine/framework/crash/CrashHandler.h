#pragma once

#include <csignal>

namespace framework {

// The fatal signals the hook takes, by name: SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP,
// SIGTERM and SIGPIPE.
extern const int framework_capture_signals[];
extern const int framework_capture_signal_count;

// Lets the application run its own functions when the process receives a fatal signal. Register
// at launch, on the main thread, before any signal is expected.
class CrashHandler {
  public:
    // The first registration installs the hook on every captured signal; the same function
    // registered again changes nothing.
    static void registCrashHandler(void (*handler)(int));
};

// Calls every registered handler (by address order), then the action the signal had before the
// hook when that was a function. The hook is installed reset-on-delivery, so a fault raised again
// terminates the process.
void framework_signal_action(int signal, siginfo_t* info, void* context);

}  // namespace framework
