#pragma once

#include <cstdint>

namespace net::test {

// How many synchronous transfers, process-wide, were ended by their caller's cancel rather than
// by their own end: a test tells a caller that cancelled from one that waited the transfer out,
// whatever the machine's load.
uint64_t synchronousTransfersCancelled();

}  // namespace net::test
