#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace net {
class Request;
}

// An exception that reached the top of a thread, as the crash paths see it.
struct ZVCrashException {
    std::string name;
    std::string reason;
    std::vector<std::string> callStackSymbols;

    // "<name>: <reason>"
    std::string description() const;
};

// The two traces a crash leaves for the maker. A fatal signal appends the time and the stack
// to the day's crash log in Documents ("crashLog-yyyy-MM-dd.txt"). An exception writes its
// stack to a file in Caches, appends the same kind of record to the day's crash log, and
// leaves a crash report that the next launch posts to "/crashserver": the dying process
// posts nothing, so a crash inside the network code cannot hang or recurse.
class ZVCrashReport {
  public:
    // The signal handler given to the engine's crash hook. Async-signal-safe: it writes with
    // the descriptor of the Documents folder opened by prepareSignalLog, `openat` and `write`
    // only, and the stack through `backtrace_symbols_fd`. The signal number is not used.
    static void crashHandler(int signal);
    // Opens the Documents folder for crashHandler and notes the time zone (call at launch,
    // again after the home folder moves); also warms up the stack walker, whose first use
    // may allocate.
    static void prepareSignalLog();
    // A write past the file size limit (`ulimit -f`) fails as one on a full disk does, with
    // EFBIG, instead of ending the process with SIGXFSZ; a write to a closed connection fails
    // with EPIPE instead of SIGPIPE. Called first thing by a program, and again by
    // installSignalHandler.
    static void ignoreWriteSignals();
    // prepareSignalLog, then registers crashHandler with the engine's crash hook. A write to a
    // closed connection is an error return, never a signal (SIGPIPE is ignored), and SIGTERM
    // (or SIGINT, Ctrl-C in a terminal, or SIGHUP, its terminal closed) ends the application as
    // the system ends it (endOnTermination).
    static void installSignalHandler();
    // The application's normal end on SIGTERM, SIGINT or SIGHUP, on the main loop: the host's own
    // end when it set one, else it enters the background (which saves the map and the preferences),
    // terminates and leaves the process with status 0. A second signal before the main loop gets
    // there ends the process at once.
    static void endOnTermination();
    // A host that keeps more than the application does (a desktop program's fake servers) ends
    // it itself, the way it ends when its window closes; `end` must not return. Empty restores
    // the application's own end.
    static void setTerminationHandler(std::function<void()> end);
    // Sends every escaping exception to `terminate` (the application delegate's
    // terminateWithException), on the thread that raised it.
    static void installExceptionHandler(std::function<void(const ZVCrashException&)> terminate);

    // The crash path of an exception: once per process at a time (a second exception while
    // the first is handled returns at once), writes the Caches stack file and the crash log
    // record, keeps the report for the next launch, then runs `willTerminate` (the
    // delegate's applicationWillTerminate).
    static void terminateWithException(const ZVCrashException& exception,
                                       const std::function<void()>& willTerminate);

    // The report's form fields, in the order they are sent.
    static std::vector<std::pair<std::string, std::string>> reportFields(
        const ZVCrashException& exception);
    // A multipart form POST of the fields to the crash report endpoint.
    static std::shared_ptr<net::Request> submitCrashReport(
        const std::vector<std::pair<std::string, std::string>>& fields);
    // Kept reports waiting for the next launch.
    static std::string pendingReportsFolder();
    static std::vector<std::string> pendingReports();
    // Posts every kept report (asynchronously, main thread); a report is removed once the
    // server answered it with a 2xx status, and kept for the next launch otherwise.
    static void submitPendingCrashReports();

    static std::string crashReportUrl();
    // The day's crash log path for a wall time, in the process's time zone.
    static std::string crashLogPath(double seconds);
    // The Caches file name for a wall time: short date and short time, ".txt"; characters a
    // file system reads as separators become "-".
    static std::string exceptionFileName(double seconds);
    static std::string sanitizedFileName(const std::string& name);
};
