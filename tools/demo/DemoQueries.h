#pragma once

#include <filesystem>
#include <ostream>

// Runs the server queries against the loopback fake's canned replies and logs what each one
// delivered: suggestions, weather, the place at a point and the upgrade record.
void demoQueries(const std::filesystem::path& out, std::ostream& log);
