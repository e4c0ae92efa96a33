#include "mapengine/utility/utils/Logger.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zedor::utils {

namespace {
std::atomic<logger::Writer> gWriter{nullptr};

char levelLetter(int level) {
    switch (level) {
        case logger::LEVEL_VERBOSE:
            return 'V';
        case logger::LEVEL_DEBUG:
            return 'D';
        case logger::LEVEL_INFO:
            return 'I';
        case logger::LEVEL_WARN:
            return 'W';
        default:
            return 'E';
    }
}
}  // namespace

void logger::setWriter(Writer writer) {
    gWriter.store(writer);
}

void logger::log(int level, const core::String& tag, const core::String& message) {
    if (Writer writer = gWriter.load()) {
        writer(level, tag + ":" + message);
        return;
    }
    if (!isLogEnable(level)) return;
    // Standard output may be a program's answer (a script's result, a picture); the log never
    // mixes into it. One write a line, so that lines of two threads do not interleave.
    std::string line = std::string("[") + levelLetter(level) + "] ";
    line += tag;
    line += ':';
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool logger::isLogEnable(int level) {
    // Info and above, unless the environment's ZUVO_LOG names another level ("debug",
    // "warning", "error"): a program that keeps its terminal quiet asks for warnings.
    static const int least = [] {
        const char* named = std::getenv("ZUVO_LOG");
        const std::string_view v = named ? named : "";
        if (v == "debug") return int(LEVEL_DEBUG);
        if (v == "warning") return int(LEVEL_WARN);
        if (v == "error") return int(LEVEL_ERROR);
        return int(LEVEL_INFO);
    }();
    return level >= least;
}

void logger::info(const core::String& tag, const core::String& message) {
    log(LEVEL_INFO, tag, message);
}

void logger::warn(const core::String& tag, const core::String& message) {
    log(LEVEL_WARN, tag, message);
}

void logger::error(const core::String& tag, const core::String& message) {
    log(LEVEL_ERROR, tag, message);
}

void logger::debug(const core::String&, const core::String&) {}

void logger::debug(const core::String&) {}

}  // namespace zedor::utils
