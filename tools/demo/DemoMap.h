#pragma once

#include <filesystem>
#include <ostream>

// Builds the sample city, serves it on loopback and draws the map at three views into
// map-*.png under `outDir`, then with the service stopped draws offline.png with a route line
// and the location marker, logging what it drew and how long each view took.
void demoMap(const std::filesystem::path& outDir, std::ostream& log);
