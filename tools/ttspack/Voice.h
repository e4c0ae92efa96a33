#pragma once

// The voice side of the Chinese package: recording syllables in context with the speech
// synthesiser's library, cutting them at its own timing events, measuring and coding them, and
// fitting the duration and pitch planning tables to what was measured.
#include <string>
#include <vector>

#include "tools/ttspack/PackTool.h"

namespace ttspack {

constexpr int kFirstLetterCode = 4200;

// One recorded unit.
struct Take {
    int code = 0;
    int wordPos = 3, phrasePos = 2;  // where it was spoken (unit record fields 16 and 17)
    int prevCode = -1, nextCode = -1;
    int phraseIndex = 1, phraseLength = 1;  // its place among the syllables of its phrase
    int lowPitch = 0, highPitch = 0, startPitch = 0, endPitch = 0;  // Hz
    int initialMs = 0, finalMs = 0;
    std::vector<uint8_t> coded;  // G.729 frames
};

// Records every code (syllables in five contexts, letters alone) on `workers` processes.
// Takes that failed are left out; the result is ordered by code, a code's single-syllable take
// last.
std::vector<Take> recordUnits(const std::vector<int>& codes, int workers);

// Speech of a whole phrase from the synthesiser's command, as levelled G.729 frames; false when
// nothing usable came out.
bool recordPhrase(const std::string& espeak, const std::string& text, std::vector<uint8_t>* coded);
// The same phrase spoken by the engine with the Chinese package just built: the domain's
// recordings then carry the voice's own tones and pace.
bool recordPhraseInVoice(const std::string& cnPackage, const std::string& text,
                         std::vector<uint8_t>* coded);

// The planning model: duration records of initials and finals and the pitch coefficients,
// fitted to the measured takes. Layout: u32 initial record count, u32 final record count,
// 23 s16 group starts of each table, the records (15 s16 each: initial class + 1, final class,
// tone slot, 12 durations by word position + 4 x phrase position), then 720 rows of six s32
// pitch coefficients.
Bytes buildPlanModel(const std::vector<Take>& takes, std::string* summary);

}  // namespace ttspack
