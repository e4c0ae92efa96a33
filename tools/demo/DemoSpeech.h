#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Speaks a few guidance prompts through the prompt-to-WAV layer into outDir/prompt-*.wav.
void demoSpeech(const std::filesystem::path& outDir, std::ostream& log);

// Speaks each (name, text) into outDir/prompt-<name>.wav, logging each file and its length.
void speakPrompts(const std::filesystem::path& outDir, std::ostream& log,
                  const std::vector<std::pair<std::string, std::string>>& prompts);
