#pragma once

// Reply texts of the place search and route services, built the way the servers write them,
// for the query tests, the bench and the fake's canned replies.

#include <string>

namespace tools::replies {

// A place search reply: `places` items (a single object instead of a list when `asObject`),
// with the given paging counters and a point summary.
std::string placeSearch(int places, int curpage, int pagecount, bool asObject = false);

// A FINAL route reply wrapped in a callback: `steps` steps (the first has two sub-steps), two
// toll stations of 5.5 each in plain steps, four waypoints, segments with nested
// sub-segments, guidance points and cameras.
std::string finalRoute(int steps);

}  // namespace tools::replies
