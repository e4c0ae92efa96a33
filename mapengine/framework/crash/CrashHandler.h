#pragma once

#include <csignal>

namespace framework {

// The crash signals the hook takes, by name: SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV and SIGTRAP.
// A request to end (SIGTERM) and a write to a closed connection (SIGPIPE) are no crashes: the
// application ends normally on the one and ignores the other.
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
// hook when that was a function, then ends the process by the signal: the hook is installed
// reset-on-delivery, so the signal raised again takes its default action. A crash signal sent
// from outside (kill, raise) would otherwise let the process run on after being logged.
void framework_signal_action(int signal, siginfo_t* info, void* context);

}  // namespace framework
