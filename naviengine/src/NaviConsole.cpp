#include "naviengine/src/NaviConsole.h"

#include <atomic>
#include <cstdio>

namespace norvi::map::naviengine {

namespace {
std::atomic<NaviConsoleWriter> gWriter{nullptr};
}

void SetNaviConsoleWriter(NaviConsoleWriter writer) {
    gWriter.store(writer);
}

void NaviConsoleLine(NaviConsoleLevel level, const std::string& line) {
    if (NaviConsoleWriter writer = gWriter.load()) return writer(level, line);
    if (level == NaviConsoleLevel::kWarning) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace norvi::map::naviengine
