#pragma once

#include <filesystem>
#include <ostream>

// Speaks a few guidance prompts through the prompt-to-WAV layer into outDir/prompt-*.wav.
void demoSpeech(const std::filesystem::path& outDir, std::ostream& log);
