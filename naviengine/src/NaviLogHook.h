#pragma once

namespace norvi::map::naviengine {

// Where the route client hands its log entries (kind 0: a DownloadInfo record, kind 3: a text)
// to the engine's logger. The logger installs its writer at start; until then entries are
// dropped. Keeps the route client free of the logger's own dependencies.
using NaviLogWriter = void (*)(int kind, const void* data);

void SetNaviLogWriter(NaviLogWriter writer);
// Does nothing for a null data pointer or while no writer is installed.
void NaviLogEntry(int kind, const void* data);

}  // namespace norvi::map::naviengine
