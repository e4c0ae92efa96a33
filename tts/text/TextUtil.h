#pragma once

// Character classes and the wide-string, word-list and memory helpers that the front end's
// stages share. A wide string is an array of internal codes ending in 0; a byte string is GBK
// text (a byte above 0x80 starts a two-byte character) ending in 0; a list is an array of byte
// strings ending in an empty string. Case-insensitive comparisons fold ASCII letters only.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tts {

struct SYLINFO;

bool IsDBCLead(uint8_t b);
bool IsDBCLeadGB(uint8_t b);
bool IsDBCChar(uint16_t c);
bool IsDBCSymbolChar(uint16_t c);
bool IsGBArea(int area);
bool IsReturnChar(uint16_t c);
bool IsQuestionChar(uint16_t c);
bool IsColonChar(uint16_t c);
bool IsCommaChar(uint16_t c);
bool IsAlphaNumberChar(uint16_t c);
bool IsSBCAlphaNumberChar(uint16_t c);
bool IsSBCArithChar(uint16_t c);
bool IsLeftQuotationChar(uint16_t c);
bool IsRightQuotationChar(uint16_t c);
// 1 for an opening paired mark or an ASCII quote, 2 for a closing paired mark, else 0.
int GetMatchPunc(uint16_t c);
bool IsPunctCode(unsigned code);
bool IsNormalCode(unsigned code);
bool IsNormalSylCode(unsigned code);
bool IsEnglishPhoneCode(unsigned code);
bool IsEnglishPhraseChar(unsigned code);
bool IsProsodyTail(const SYLINFO& s);

// A number written in the text to speak (markup values, parts of dates): decimal digits in
// full, an optional leading "-"; `fallback` for anything else, beyond an int included. The text
// comes from anywhere (road names, replies), so no other front-end code converts its digits.
int TextNumber(std::string_view digits, int fallback);

// One character of a byte string; advances the pointer.
uint16_t GetNextByteChar(const char** p);
int wclen(const uint16_t* s);
int wclen2(const char* s);
int wcset2(uint16_t* out, const char* s);
int wcsetn2(uint16_t* out, const char* s, int n);
int wcsetn(uint16_t* out, const uint16_t* s, int n);
int wccmp2(const uint16_t* w, const char* s);
int wccmpi2(const uint16_t* w, const char* s);
int wccmpn2(const uint16_t* w, const char* s, int n);
int wccmpni2(const uint16_t* w, const char* s, int n);
int wcASCcmpni2(const uint16_t* w, const char* s, int n);
int wcHZcmpni2(const uint16_t* w, const char* s, int n);
int wcHzStrstr2(const uint16_t* w, int length, const char* s, int n);
bool wcInASCList(uint16_t c, const char* list);
bool wcInHZList(uint16_t c, const char* list);
bool wcInListEx(uint16_t c, const char* list);
bool wcInList(uint16_t c, const char* list);
int wcInListIndex(uint16_t c, const char* list);
bool InWordList(const uint16_t* w, const char* const* list);
bool CheckNextWord(const uint16_t* text, int pos, const char* word);
bool CheckNextWordInList(const uint16_t* text, int pos, const char* const* list);
uint16_t wcGetPrev(const uint16_t* text, int pos);
uint16_t wcGetNext(const uint16_t* text, int pos);
// Decimal value of at most n digits (the text may end earlier); -1 for a non-digit.
int wctoin(const uint16_t* w, int n);
uint16_t TO_WORD(const char* s);
bool wcIsHZ(uint16_t c, const char* s);
const char* jtstrchr(const char* s, char c);

int jtmemcmp(const void* a, const void* b, size_t n);
int jtstricmp(const char* a, const char* b);
int jtts_stricmp(const char* a, const char* b);
int jtts_strnicmp(const char* a, const char* b, size_t n);
// New block of newSize bytes holding the old block's first oldLength bytes; the old block is
// freed. None (and the old block kept) when newSize is 0 or there is no old block.
void* jtrealloc(void* old, size_t oldLength, size_t newSize);
uint32_t jtsqrt(uint32_t v);

}  // namespace tts
