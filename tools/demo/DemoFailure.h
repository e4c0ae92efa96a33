#pragma once

#include <atomic>
#include <ostream>
#include <string>

namespace demo {

// Whether a step could not do its part: a wait for the map that ran out of time fails the run,
// whatever picture it leaves behind. The demo exits non-zero once a step has failed.
inline std::atomic<bool>& stepFailed() {
    static std::atomic<bool> failed{false};
    return failed;
}

// Says in the step's log why it failed, and fails the run.
inline void fail(std::ostream& log, const std::string& why) {
    log << "failed: " << why << "\n";
    stepFailed() = true;
}

}  // namespace demo
