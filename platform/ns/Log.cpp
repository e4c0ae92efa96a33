#include "platform/ns/Log.h"

#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/HomeFolders.h"
#include "platform/ns/LogLevel.h"

namespace ns {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Log::Sink& sink() {
    static Log::Sink s;
    return s;
}

Log::Level levelFromEnvironment() {
    const char* named = std::getenv("ZUVO_LOG");
    const std::string_view v = named ? named : "";
    if (v == "debug") return Log::Level::kDebug;
    if (v == "warning") return Log::Level::kWarning;
    if (v == "error") return Log::Level::kError;
    return Log::Level::kInfo;
}

std::atomic<Log::Level>& least() {
    static std::atomic<Log::Level> l{levelFromEnvironment()};
    return l;
}

char levelLetter(Log::Level level) {
    switch (level) {
        case Log::Level::kDebug:
            return 'D';
        case Log::Level::kInfo:
            return 'I';
        case Log::Level::kWarning:
            return 'W';
        case Log::Level::kError:
            return 'E';
    }
    return '?';
}

}  // namespace

std::string Log::format(Level level, std::string_view message) {
    const double now = Clock::now();
    const int64_t totalMs = std::llround(now * 1000.0);
    time_t secs = time_t(totalMs / 1000);
    int ms = int(totalMs % 1000);
    struct tm local;
    localtime_r(&secs, &local);
    char stamp[48];
    size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    snprintf(stamp + n, sizeof stamp - n, ".%03d [%c] ", ms, levelLetter(level));
    std::string line(stamp);
    line.append(message);
    return line;
}

void setLogLevel(Log::Level l) {
    least().store(l);
}

Log::Level logLevel() {
    return least().load();
}

void quietEnginesUnlessAsked() {
    if (std::getenv("ZUVO_LOG")) return;
    ::setenv("ZUVO_LOG", "warning", 1);
    setLogLevel(Log::Level::kInfo);
}

void Log::write(Level level, std::string_view message) {
    // The locked home's files are named through its descriptor; a person reads its own name.
    std::string readable;
    if (message.find("/proc/self/fd/") != std::string_view::npos) {
        readable = paths::named(std::string(message));
        message = readable;
    }
    std::lock_guard<std::mutex> g(sinkMutex());
    if (sink()) {
        sink()(level, message);
        return;
    }
    if (level < least().load()) return;
    std::string line = format(level, message);
    line.push_back('\n');
    fwrite(line.data(), 1, line.size(), stderr);
}

Log::Sink Log::setSink(Sink s) {
    std::lock_guard<std::mutex> g(sinkMutex());
    Sink previous = std::move(sink());
    sink() = std::move(s);
    return previous;
}

namespace test {

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
    previous_ = Log::setSink([state = state_](Log::Level, std::string_view line) {
        std::lock_guard<std::mutex> g(state->mutex);
        state->lines.emplace_back(line);
    });
}

LogCapture::~LogCapture() {
    Log::setSink(std::move(previous_));
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> g(state_->mutex);
    return state_->lines;
}

bool LogCapture::contains(std::string_view part) const {
    std::lock_guard<std::mutex> g(state_->mutex);
    for (const auto& line : state_->lines) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

}  // namespace test
}  // namespace ns
