#pragma once

#include <cstdint>
#include <string>

// A saved place where its pin stands, as the store reads it for the map's index of pins and the
// index keeps it: handed from one to the other as it is, never copied.
struct ZVFavouriteSpot {
    std::string dataId;
    double x = 0, y = 0;
    // Larger is newer.
    uint64_t order = 0;
};
