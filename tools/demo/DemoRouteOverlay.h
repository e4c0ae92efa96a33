#pragma once

#include <filesystem>
#include <ostream>

// Plans a route across the sample city through the real route client against the city's route
// service, and shows the planned route and its alternatives on the application's map view with
// the route overlay (the chosen route in traffic colours over the pale alternatives): written to
// route-overlay.png under `outDir`.
void demoRouteOverlay(const std::filesystem::path& outDir, std::ostream& log);
