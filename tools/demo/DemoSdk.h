#pragma once

#include <filesystem>
#include <ostream>

// The application's map view over the sample city, drawn through the map SDK in a 320x568
// window at scale 2, with a route-like line and a few engine-drawn markers: written to
// sdk-map.png under `outDir` on the manual clock.
void demoSdkMap(const std::filesystem::path& outDir, std::ostream& log);

// The same view in a desktop window on the real clock until it is closed; false (with the
// reason logged) when no window can be opened.
bool demoSdkWindow(const std::filesystem::path& outDir, std::ostream& log);
