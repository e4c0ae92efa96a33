#include "mapengine/utility/utils/Logger.h"

#include <iostream>

namespace zedor::utils {

void logger::log(int level, const core::String& tag, const core::String& message) {
    if (!isLogEnable(level)) return;
    std::cout << tag << ":" << message << "\n" << std::flush;
}

bool logger::isLogEnable(int level) {
    return level > 1;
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
