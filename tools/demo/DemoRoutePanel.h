#pragma once

#include <filesystem>
#include <ostream>

// The route details panel over a 320 x 568 phone with three planned routes: closed, half open,
// fully open and with its toll card, then the candidate list, each as route-panel-<name>.png.
void demoRoutePanel(const std::filesystem::path& out, std::ostream& log);
