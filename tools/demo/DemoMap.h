#pragma once

#include <filesystem>
#include <ostream>

// Builds the sample city, serves it on loopback and draws the map at three views into
// map-*.png under `outDir`; then, from the city's offline package alone, draws offline.png
// with a route line and the location marker. Logs what it drew and how long each view took.
void demoMap(const std::filesystem::path& outDir, std::ostream& log);
