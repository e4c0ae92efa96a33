#pragma once

#include <filesystem>
#include <ostream>

// Replays the demo trip through a guidance session (planned from a recorded track against an
// in-process fake route service, on a manual clock) and writes its prompts to
// outDir/guidance.log, one line per prompt with the clock time and the distances.
void demoGuidance(const std::filesystem::path& outDir, std::ostream& log);
