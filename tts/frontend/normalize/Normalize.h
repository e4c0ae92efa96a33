#pragma once

// Text normalisation and the English side of the front end, shared by the pipeline and its
// tests.
#include <vector>

#include "tts/Engine.h"
#include "tts/text/Words.h"

namespace tts {

// Normalises the word blocks of one sentence in place; 0, or ERR_MEMORY (3) when memory ran
// out (the sentence then keeps the blocks it had).
int SpecialCharProc(TTSENGINE* e, CIKUAIARRAY& blocks, const TAGINFO* tags, const TTSCFG& def,
                    const TTSCFG& run, bool english);

// Number readers: cardinal (reading 2, 12 leading zero spoken, 13 lone 2 read 两) and digit by
// digit (reading 1 telephone style, 11 years and codes) with a grouping type.
void ConvertNumStr(const WText& s, int reading, CIKUAIARRAY& out);
void ConvertTelStr(int type, const WText& s, int reading, CIKUAIARRAY& out);
void AddDigitCiKuai(int type, CIKUAIARRAY& out, const WText& s, int reading);
int GetPunctCode(uint16_t c);

// The symbol library entry of a character.
struct SymbolInfo {
    WText name;
    int rule = 2;
    int pause = 0;
};
bool FindSymbol(TTSENGINE* e, uint16_t c, SymbolInfo* out);

// English strings inside Chinese text.
void SubstEnglishString(TTSENGINE* e, CIKUAIARRAY& blocks);
void EnglishProc(TTSENGINE* e, CIKUAIARRAY& blocks, bool english, bool allEnglish, int engMode);

}  // namespace tts
