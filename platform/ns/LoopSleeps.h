#pragma once

#include <cstdint>

namespace ns::test {

// How many times a run loop has gone to sleep for want of work on the calling thread: a test
// tells a loop that saw its answer at once from one that slept until something woke it,
// whatever the machine's load.
uint64_t loopSleepsOnThisThread();

}  // namespace ns::test
