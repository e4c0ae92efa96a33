#pragma once

#include <string>

namespace norvi::map::naviengine {

// The engine's own diagnostic lines (a cache file not there yet, a trigger distance taken). The
// host hands them to its log, where debug lines are kept off the terminal unless asked for;
// without a host's writer, debug lines are dropped and warnings go to stderr. Keeps the engine
// free of the host's logging.
enum class NaviConsoleLevel { kDebug, kWarning };
using NaviConsoleWriter = void (*)(NaviConsoleLevel level, const std::string& line);

void SetNaviConsoleWriter(NaviConsoleWriter writer);
void NaviConsoleLine(NaviConsoleLevel level, const std::string& line);

}  // namespace norvi::map::naviengine
