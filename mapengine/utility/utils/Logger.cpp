#include "mapengine/utility/utils/Logger.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace zedor::utils {

void logger::log(int level, const core::String& tag, const core::String& message) {
    if (!isLogEnable(level)) return;
    std::cout << tag << ":" << message << "\n" << std::flush;
}

bool logger::isLogEnable(int level) {
    // The engine's lines are its developers' trace: warnings and errors only, unless the
    // environment's ZUVO_LOG asks for "debug" (everything but verbose) or "info".
    static const int least = [] {
        const char* named = std::getenv("ZUVO_LOG");
        const std::string_view v = named ? named : "";
        if (v == "debug") return int(LEVEL_DEBUG);
        if (v == "info") return int(LEVEL_INFO);
        if (v == "error") return int(LEVEL_ERROR);
        return int(LEVEL_WARN);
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
