#pragma once

#include <filesystem>
#include <ostream>

// Builds the UI kit's screens on a 320 x 480 phone (a base screen with a toast, an alert, and
// the kit's dialogs and bars as they land) and writes each as ui-kit-<name>.png.
void demoKit(const std::filesystem::path& out, std::ostream& log);
