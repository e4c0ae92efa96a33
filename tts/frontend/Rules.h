#pragma once

// Prosodic word rules and tone changes over the analysis records of one sentence (the array
// ends with its terminating record).
#include "tts/Engine.h"

namespace tts {

void ProsodyPostProcAll(TTSSTRUCTARRAY& records);
void TransSpell(TTSSTRUCTARRAY& records, bool neutralPass);
void Check33(TTSSTRUCT* records, int count);
// Breath groups (phrase starts cut by scores) and the boundary rules that correct them.
void SepBreathGroup(TTSSTRUCTARRAY& records);
void PhraseBoundaryRules(TTSSTRUCTARRAY& records);
// Polyphone rules: readings (and parts of speech) of characters with several readings.
void FixDuoYinZi(TTSENGINE* e, const std::vector<uint16_t>& text, CIARRAY& words,
                 std::vector<uint16_t>& py);
// The reading of a character (internal code) as a surname where it differs from its usual
// one (曾 zeng1, 单 shan4), else -1.
int SurnamePY(uint16_t ch);
// Readings of the segmented words that the markers and polyphone rules left open: from the
// words' dictionary entries (a domain word's from the domain dictionary, when one is given),
// person names by their name readings, else each character's own.
void GetSpellCode(TTSENGINE* e, const std::vector<uint16_t>& text, const CIARRAY& words,
                  std::vector<uint16_t>& py, const DICTIONARY* domain = nullptr);
// Word block regrouping: detaches characters that belong to a neighbour, then attaches
// one-character blocks to a neighbour. Both return the block count.
int SplitKuai(CIKUAIARRAY& blocks);
int CombineCiKuai(CIKUAIARRAY& blocks);

}  // namespace tts
