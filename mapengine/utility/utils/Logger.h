#pragma once

#include "mapengine/utility/core/String.h"

namespace zedor::utils {

// The engine's console log: "[L] tag:message" lines on standard error (L the level's letter: V, D,
// I, W or E), info and above unless the environment's ZUVO_LOG names another level ("debug",
// "warning", "error"). A host that has a
// log of its own installs a writer, which then gets every line at its level instead.
class logger {
  public:
    enum LogLevel {
        LEVEL_VERBOSE = 0,
        LEVEL_DEBUG = 1,
        LEVEL_INFO = 2,
        LEVEL_WARN = 3,
        LEVEL_ERROR = 4
    };

    using Writer = void (*)(int level, const std::string& line);
    // Null puts standard error back.
    static void setWriter(Writer writer);

    static void log(int level, const core::String& tag, const core::String& message);
    static bool isLogEnable(int level);
    static void info(const core::String& tag, const core::String& message);
    static void warn(const core::String& tag, const core::String& message);
    static void error(const core::String& tag, const core::String& message);
    // Debug output is compiled out: prints nothing.
    static void debug(const core::String& tag, const core::String& message);
    static void debug(const core::String& message);
};

}  // namespace zedor::utils
