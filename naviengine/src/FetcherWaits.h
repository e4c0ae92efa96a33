#pragma once

#include <cstdint>

namespace norvi::map::naviengine::test {

// Counted process-wide, so that a test can tell what ended a wait without timing it on a machine
// whose load stretches every wait. How often transfers looked for a cancel: libcurl asks at
// least once a second while a transfer waits on the network, and a cancel ends the transfer at
// its next look.
uint64_t transferCancelLooks();
// How the pauses after failed transfers ended: cut short by a cancel or an ended session, or
// waited out.
uint64_t failurePausesCutShort();
uint64_t failurePausesWaitedOut();

}  // namespace norvi::map::naviengine::test
