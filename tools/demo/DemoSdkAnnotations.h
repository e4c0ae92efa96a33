#pragma once

#include <filesystem>
#include <ostream>

// The map view over the served sample city with pins of each colour, a merged callout from a
// tap on three stacked markers, written to sdk-annotations.png under `outDir`.
void demoSdkAnnotations(const std::filesystem::path& outDir, std::ostream& log);
