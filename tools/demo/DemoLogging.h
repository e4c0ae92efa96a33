#pragma once

#include <filesystem>
#include <ostream>

// Usage and track logging against the log collector fake: a launch's worth of screen events,
// then the demo trip (the guidance step's recorded track) fed to the traffic and navigation
// loggers; prints what the collector received. Its home is outDir/logging-home.
void demoLogging(const std::filesystem::path& outDir, std::ostream& log);
