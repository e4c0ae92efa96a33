#include "naviengine/src/NaviLogHook.h"

#include <atomic>

namespace norvi::map::naviengine {

namespace {
std::atomic<NaviLogWriter> gWriter{nullptr};
}

void SetNaviLogWriter(NaviLogWriter writer) {
    gWriter.store(writer);
}

void NaviLogEntry(int kind, const void* data) {
    if (data == nullptr) return;
    if (NaviLogWriter writer = gWriter.load()) writer(kind, data);
}

}  // namespace norvi::map::naviengine
