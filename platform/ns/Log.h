#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ns {

// The application's log: stderr lines stamped with the clock's local time, or a sink a test
// installs to capture them.
class Log {
  public:
    enum class Level { kDebug, kInfo, kWarning, kError };
    using Sink = std::function<void(Level, std::string_view line)>;

    static void write(Level level, std::string_view message);
    static void debug(std::string_view message) { write(Level::kDebug, message); }
    static void info(std::string_view message) { write(Level::kInfo, message); }
    static void warning(std::string_view message) { write(Level::kWarning, message); }
    static void error(std::string_view message) { write(Level::kError, message); }

    // Replaces where lines go; an empty sink restores stderr. Returns the previous sink.
    static Sink setSink(Sink sink);
    // "2013-06-01 08:00:00.000 [W] message"
    static std::string format(Level level, std::string_view message);
};

namespace test {
// Collects log lines while alive (messages only, without stamps).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(std::string_view part) const;

  private:
    struct State;
    std::shared_ptr<State> state_;
    Log::Sink previous_;
};
}  // namespace test

}  // namespace ns
