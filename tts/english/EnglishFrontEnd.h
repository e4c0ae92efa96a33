#pragma once

// The English front end (text to phones from the English package's lexicon and letter-to-sound
// trees) and the English embedded synthesiser (phones to recorded English units).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tts {

struct SYLINFO;

// English package layout written by its builder: the 44-byte header holds five {offset, size}
// slots at bytes 4..43. Slot 0: the lexicon (u32 entry count, then per entry u32 word offset,
// u8 word length, u32 pronunciation offset, u8 pronunciation length, offsets absolute, sorted
// by word; the words, each after one tag byte); slot 1: the pronunciations (internal phone
// numbers, one byte each); slot 2: the letter-to-sound trees; slot 3: the English voice header
// (coded audio after kEnglishVoiceData bytes); slot 4: the unit index (16-byte records).
constexpr int kEnglishHeader = 44;
constexpr int kEnglishVoiceData = 64;

struct ENGPHONE {
    int16_t phone;  // output phone number, -1 ends the list
    uint8_t wordStart;
    uint8_t stress;
};

struct ENGFE;
ENGFE* EngFE_Initial(FILE* file, int* error, const uint8_t* header, void* unused);
int EngFE_Free(ENGFE* h);
// 0 with the phone list; 4 invalid handle, 5 no text or tokens, 1000 an unknown phone.
int EngFE_GetPhoneList(ENGFE* h, const uint16_t* text, int count, std::vector<ENGPHONE>* out);
// The words a text expands to (numbers, units, dates, letters), one space between words.
std::string EngFE_ExpandText(ENGFE* h, const std::string& text);
int EngFE_PhoneName2ID(const char* name);
extern const char* const kEngOutputPhones[42];

struct ENGEMB;
int EngEmb_Initial(FILE* file, ENGEMB** out, const uint8_t* header, void* unused);
int EngEmb_Free(ENGEMB* s);
int EngEmb_Synth(ENGEMB* s, SYLINFO* units, int count);
int EngEmb_PhoneID2SylID(const std::vector<int>& phones);
uint32_t EngEmb_GetCurrentSample(const ENGEMB* s, int unit, int cls, int slot, int* distance);
// Unit numbers chosen for the chunks of the last run synthesised (for tests).
const std::vector<int>& EngEmb_LastUnits(const ENGEMB* s);

}  // namespace tts
