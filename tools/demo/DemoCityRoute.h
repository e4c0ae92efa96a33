#pragma once

#include <filesystem>
#include <ostream>

// Plans one route across the sample city through the real route client against the route
// service answering from the city, and draws the city's streets with the route the client
// parsed (and the service's alternatives) as outDir/route-city.png.
void demoCityRoute(const std::filesystem::path& outDir, std::ostream& log);
