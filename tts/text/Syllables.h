#pragma once

namespace tts {

// The Mandarin syllable inventory shared by the front end, the back end and the package
// builder: a syllable code is the syllable's index times 5 plus its tone slot (0..3 are
// tones 1..4, 4 the neutral tone).
constexpr int sizePinYin = 417;
extern const char* const arrayPinYin[sizePinYin];

// Syllable code of a spelling ending in a tone digit ("zhong1"), or -1.
int WhichPinYin(const char* text);

// Splits a code below 4200 into syllable index and tone slot; other codes stay whole with
// tone 255. Returns the tone.
int GetSylAndToneByCode(unsigned code, int* syl, int* tone);

// Splits a spelling with its tone digit into initial and final the way the duration tables
// key them; returns the final's first letter.
char GetShengYun(const char* spelling, char* initial, char* final);
// Class of an initial (-1 for none or an unknown one) and of a final (0 for an unknown one).
int WhichShengmu(const char* initial);
int WhichYunmu(const char* final);

}  // namespace tts
