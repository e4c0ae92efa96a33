#pragma once

// Recorded tracks: GPX, CSV ("t, lat, lon, acc, speed, course") and the guidance engine's fix
// log lines ("location:x,y accuracy:… speed:… time:… bearing:…"). A bad line ends the track:
// the fixes before it are kept and the line is named in `error`.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/loc/Location.h"

namespace loc {

struct Track {
    // Timestamps as recorded, seconds; they never go back.
    std::vector<Location> fixes;
    std::string error;  // empty when the whole text was read
    int errorLine = 0;
    bool complete() const { return error.empty(); }
};

// The guidance engine logs map coordinates; the caller supplies their conversion.
using MapToLonLat = std::function<std::pair<double, double>(double x, double y)>;

Track parseGpx(std::string_view text);
Track parseCsv(std::string_view text);
Track parseTrackLines(std::string_view text, const MapToLonLat& toLonLat);

}  // namespace loc
