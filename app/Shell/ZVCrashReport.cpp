#include "app/Shell/ZVCrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Query/ServerHosts.h"
#include "mapengine/framework/crash/CrashHandler.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Date.h"
#include "platform/ns/Device.h"
#include "platform/ns/ExceptionHook.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ui/Application.h"

namespace {

// What the signal handler may read: plain values written before it can run.
std::atomic<int> documentsFd{-1};
std::atomic<long> zoneOffsetSeconds{0};

std::atomic<bool> handlingException{false};

// SIGTERM, SIGINT and SIGHUP (the terminal closed) are only noted in the handler: a byte down a
// pipe, which a watcher thread turns into the normal end on the main loop.
int terminationPipe[2] = {-1, -1};

void noteTermination(int) {
    const char byte = 1;
    const int saved = errno;
    const ssize_t written = ::write(terminationPipe[1], &byte, 1);
    (void)written;
    errno = saved;
}

void installTerminationSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (::pipe2(terminationPipe, O_CLOEXEC) != 0) return;
        std::thread([] {
            char byte = 0;
            ssize_t got;
            do {
                got = ::read(terminationPipe[0], &byte, 1);
            } while (got < 0 && errno == EINTR);
            if (got == 1) dispatch::mainQueue().async([] { ZVCrashReport::endOnTermination(); });
        }).detach();
        struct sigaction action = {};
        action.sa_handler = &noteTermination;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGHUP, &action, nullptr);
    });
}
std::atomic<uint64_t> reportCounter{0};

std::function<void()>& hostTermination() {
    static auto* end = new std::function<void()>;
    return *end;
}

// --- Async-signal-safe helpers: no allocation, no locks, no stdio. ---

struct Civil {
    int64_t year;
    unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a Gregorian date (Howard Hinnant's algorithm).
Civil civilFromSeconds(int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = int64_t(yoe) + era * 400 + (m <= 2 ? 1 : 0);
    return {y, m, d, unsigned(rest / 3600), unsigned(rest % 3600 / 60), unsigned(rest % 60)};
}

// Writes `value` as `width` decimal digits at `out`; returns the end.
char* putDigits(char* out, int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// "yyyy-MM-dd" into out (10 bytes).
char* putDay(char* out, const Civil& c) {
    out = putDigits(out, c.year, 4);
    *out++ = '-';
    out = putDigits(out, c.month, 2);
    *out++ = '-';
    return putDigits(out, c.day, 2);
}

// "yyyy-MM-dd HH:mm:ss" into out (19 bytes).
char* putStamp(char* out, const Civil& c) {
    out = putDay(out, c);
    *out++ = ' ';
    out = putDigits(out, c.hour, 2);
    *out++ = ':';
    out = putDigits(out, c.minute, 2);
    *out++ = ':';
    return putDigits(out, c.second, 2);
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= size_t(n);
    }
}

// --- The rest runs on ordinary threads. ---

std::string dayText(double seconds) {
    return ns::DateFormatter("yyyy-MM-dd").format(seconds);
}

std::string listDescription(const std::vector<std::string>& items) {
    std::string out = "(\n";
    for (size_t i = 0; i < items.size(); ++i) {
        out += "    \"" + items[i] + "\"";
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    return out + ")";
}

// Moves a crash file that cannot be used aside under a name no report or log has, and says so.
void setAside(const std::string& path, const std::string& why) {
    if (const auto aside = ns::files::setAside(path, ".unreadable"))
        ns::Log::error(path + " " + why + "; set aside as " + *aside);
    else
        ns::Log::error(path + " " + why + " and cannot be set aside");
}

// A folder or a FIFO where a crash file belongs is set aside: reading a FIFO waits for a writer
// that never comes, and a report's folder would be deleted whole. True when the path is free or
// a regular file.
bool setAsideUnlessFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    setAside(path, "is not a file");
    return false;
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

}  // namespace

std::string ZVCrashException::description() const {
    return reason.empty() ? name : name + ": " + reason;
}

void ZVCrashReport::crashHandler(int /*signal*/) {
    const int dir = documentsFd.load(std::memory_order_relaxed);
    if (dir < 0) return;
    const Civil now = civilFromSeconds(int64_t(::time(nullptr)) +
                                       zoneOffsetSeconds.load(std::memory_order_relaxed));
    char name[32] = "crashLog-";
    char* end = putDay(name + 9, now);
    std::memcpy(end, ".txt", 5);
    // Not blocking, and a file only: a FIFO in the log's place would hold the dying process.
    const int fd =
        ::openat(dir, name, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    char stamp[24];
    char* stampEnd = putStamp(stamp, now);
    *stampEnd++ = '\n';
    writeAll(fd, stamp, size_t(stampEnd - stamp));
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    writeAll(fd, "\n", 1);
    ::close(fd);
}

void ZVCrashReport::prepareSignalLog() {
    ns::paths::ensureSandbox();
    const int fd = ::open(ns::paths::documents().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int old = documentsFd.exchange(fd);
    if (old >= 0) ::close(old);
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    zoneOffsetSeconds.store(local.tm_gmtoff);
    // The first walk may load the unwinder and allocate; never let that happen in a handler.
    void* frames[4];
    (void)::backtrace(frames, 4);
}

void ZVCrashReport::ignoreWriteSignals() {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

void ZVCrashReport::installSignalHandler() {
    prepareSignalLog();
    ignoreWriteSignals();
    installTerminationSignal();
    framework::CrashHandler::registCrashHandler(&ZVCrashReport::crashHandler);
}

void ZVCrashReport::setTerminationHandler(std::function<void()> end) {
    hostTermination() = std::move(end);
}

void ZVCrashReport::endOnTermination() {
    if (const auto end = hostTermination()) end();
    auto& app = ui::Application::shared();
    app.enterBackground();
    app.terminate();
    std::fflush(nullptr);
    // Worker threads still run: static destructors must not race them.
    ::_exit(0);
}

void ZVCrashReport::installExceptionHandler(
    std::function<void(const ZVCrashException&)> terminate) {
    ns::setUncaughtExceptionHandler(
        [terminate = std::move(terminate)](const std::string& name, const std::string& reason,
                                           const std::vector<std::string>& stack) {
            if (terminate) terminate(ZVCrashException{name, reason, stack});
        });
}

void ZVCrashReport::terminateWithException(const ZVCrashException& exception,
                                           const std::function<void()>& willTerminate) {
    if (handlingException.exchange(true)) return;
    const double now = ns::Clock::now();
    const std::string stack = joinedLines(exception.callStackSymbols);
    ns::files::writeAtomically(ns::paths::caches() + "/" + exceptionFileName(now),
                               listDescription(exception.callStackSymbols));
    const std::string record = ns::DateFormatter("yyyy-MM-dd HH:mm:ss").format(now) + "\n" +
                               exception.description() + "\n" + stack + "\n";
    setAsideUnlessFile(crashLogPath(now));
    if (std::string why; !ns::files::append(crashLogPath(now), record, &why))
        ns::Log::error("cannot write the crash log " + crashLogPath(now) + ": " + why);

    Json::Value kept(Json::arrayValue);
    for (const auto& [key, value] : reportFields(exception)) {
        Json::Value field(Json::arrayValue);
        field.append(key);
        field.append(value);
        kept.append(field);
    }
    const std::string path = pendingReportsFolder() + "/" + std::to_string(int64_t(now * 1000)) +
                             "-" + std::to_string(reportCounter.fetch_add(1)) + ".json";
    if (!ns::files::writeAtomically(path, ns::json::compact(kept)))
        ns::Log::error("cannot keep the crash report: " + path);
    if (willTerminate) willTerminate();
    handlingException.store(false);
}

std::vector<std::pair<std::string, std::string>> ZVCrashReport::reportFields(
    const ZVCrashException& exception) {
    std::string bsns;
    if (auto channel = NSBundleExtension::channelDictionary();
        channel && (*channel)["bsns"].isString())
        bsns = (*channel)["bsns"].asString();
    return {
        {"os", "iOS"},
        {"apptype", "Varevaraz_" + bsns},
        {"device", UIDeviceExtension::keychainUDID()},
        {"manufacturer", "Apple"},
        {"model", UIDeviceExtension::platform()},
        {"platform", ns::Device::current().systemVersion},
        {"feedback", exception.description() + ", " + listDescription(exception.callStackSymbols)},
        {"uvid", UIApplicationExtension::UVID()},
        {"version", std::to_string(UIApplicationExtension::versionCode())},
    };
}

std::shared_ptr<net::Request> ZVCrashReport::submitCrashReport(
    const std::vector<std::pair<std::string, std::string>>& fields) {
    auto request = net::Request::create(crashReportUrl());
    request->setMultipart(true);
    for (const auto& [key, value] : fields) request->addPostValue(key, value);
    return request;
}

std::string ZVCrashReport::pendingReportsFolder() {
    return ns::paths::library() + "/CrashReports";
}

std::vector<std::string> ZVCrashReport::pendingReports() {
    std::vector<std::string> out;
    for (const auto& name : ns::files::list(pendingReportsFolder()))
        if (name.size() > 5 && name.ends_with(".json"))
            out.push_back(pendingReportsFolder() + "/" + name);
    return out;
}

void ZVCrashReport::submitPendingCrashReports() {
    for (const auto& path : pendingReports()) {
        if (!setAsideUnlessFile(path)) continue;
        // A report is some fields and one stack: kilobytes.
        constexpr uint64_t kReportFileLimitBytes = 1u << 20;
        const ns::files::ReadResult text = ns::files::read(path, kReportFileLimitBytes);
        if (text.status == ns::files::ReadStatus::kFailed) {
            // No permission, too many open files: no damage; it is sent at a later launch.
            ns::Log::error(path + " cannot be read now (" + text.reason + "); left as it is");
            continue;
        }
        const auto parsed = text ? ns::json::parse(text.bytes) : std::nullopt;
        std::vector<std::pair<std::string, std::string>> fields;
        if (parsed && parsed->isArray()) {
            for (const auto& field : *parsed)
                if (field.isArray() && field.size() == 2 && field[0].isString() &&
                    field[1].isString())
                    fields.emplace_back(field[0].asString(), field[1].asString());
        }
        if (fields.empty()) {
            // Nothing any server could use: set aside, it neither comes back every launch nor
            // is lost to whoever looks into the home.
            setAside(path, "is an unreadable crash report");
            continue;
        }
        auto request = submitCrashReport(fields);
        request->setFinished([path](net::Request& r) {
            if (r.status() >= 200 && r.status() < 300) ns::files::removeAll(path);
        });
        request->start();
    }
}

std::string ZVCrashReport::crashReportUrl() {
    return ServerHosts::apiEngineHost() + "/crashserver";
}

std::string ZVCrashReport::crashLogPath(double seconds) {
    return ns::paths::documents() + "/crashLog-" + dayText(seconds) + ".txt";
}

std::string ZVCrashReport::exceptionFileName(double seconds) {
    return sanitizedFileName(ns::DateFormatter::shortDate().format(seconds) + " " +
                             ns::DateFormatter::shortTime().format(seconds) + ".txt");
}

std::string ZVCrashReport::sanitizedFileName(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c == '/' || c == '\\' || c == ':' || (c >= 0 && c < 0x20)) c = '-';
    if (out == "." || out == "..") out = "-";
    return out;
}
