#pragma once

// The engine's records and the functions its stages share. Internal to the engine and its
// tests; callers use tts/jTTS.h.
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tts/codec/G729Decoder.h"
#include "tts/jTTS.h"
#include "tts/package/PackageFormat.h"

namespace tts {

// Leaves the elements of a vector that grows uninitialised, for tables that are read over at
// once (the default allocator clears them first).
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// ---- configuration and sessions ----------------------------------------------------------

struct TTSCFG {
    uint16_t reserved0;
    uint16_t codePage;
    int16_t domainPrompt;
    int16_t pitch;
    int16_t volume;
    int16_t speed;
    int16_t puncMode;
    int16_t digitMode;
    int16_t engMode;
    uint16_t tagMode;
    int16_t waveFormat;
    uint16_t reserved1;
};

struct TAGNODE {
    int32_t position;
    int16_t span;
    int16_t type;
    int32_t value;
    int32_t textOffset;
    int32_t textLength;
    TAGNODE* next;
};

struct TEXTSEGMENT {
    TEXTSEGMENT* prev;
    TEXTSEGMENT* next;
    uint8_t* base;
    int32_t start;
    int32_t length;
    uint32_t zero;
    TTSCFG def;
    TTSCFG run;
    uint32_t markup;
    int16_t domain;
    TAGNODE* tags;
};

// One markup event of a sentence; `text` holds the argument converted to internal codes.
struct TAGINFO {
    uint16_t type;
    int32_t value;
    uintptr_t data;  // text pointer, or for a mark the packed (length | offset << 8)
};

constexpr int kSentenceUnits = 100;
constexpr uint16_t kSentenceBegin = 0xFAD7;
constexpr uint16_t kSentenceEnd = 0xFBD7;

// ---- front end records -------------------------------------------------------------------

struct CI {
    float fProb;
    int16_t nStart;
    int16_t nLen;
    int16_t nType;
    int16_t nDict;
    uint16_t nCiXin;
    int16_t py[20];
};

struct CIKUAI {
    uint16_t wc[20];
    int16_t py[20];
    int16_t nLen;
    int16_t nType;
    int16_t nDict;
    uint16_t nCiXin;
    uint16_t nCharCiXin[20];
    uint16_t nCharIndex[20];
    int16_t nReadFlag;
    int16_t nReadMode;
    uint16_t wKuaiFlag;
};

struct TTSSTRUCT {
    uint16_t CH;
    uint16_t iCode;
    uint16_t wFlag;
    int16_t nScore;
    uint8_t nPosInPW;
    uint8_t nPWLen;
    uint8_t nPWIndex;
    uint8_t nPWCount;
    uint8_t nPPIndex;
    uint8_t nPPCount;
    int16_t nPitch;
    int16_t nSpeed;
    int16_t nVolume;
    int16_t nPause;
    uint16_t reserved;
    const void* pszPhrase;
    uint16_t nCiXin;
    uint16_t nIndex;
    uint8_t nStress;
    uint8_t nRunFlag;
    uint16_t reserved2;
};

// ---- back end records --------------------------------------------------------------------

struct UNITINFO {
    uint8_t raw[20];
    uint16_t length() const { return pkg::rd16(raw + 2); }
    uint32_t offset() const { return pkg::rd32(raw + 4); }
    uint8_t u(int at) const { return raw[at]; }
    int16_t prevCode() const { return static_cast<int16_t>(pkg::rd16(raw + 12)); }
    int16_t nextCode() const { return static_cast<int16_t>(pkg::rd16(raw + 14)); }
};

struct SYLCANDIDATE {
    uint32_t flag;
    UNITINFO* unit;
};

struct SYLINFO {
    uint16_t code;
    char ch[3];
    uint8_t reserved[3];
    uint32_t dataOffset;
    uint32_t dataLength;
    uint8_t stress;
    uint8_t runFlag;
    uint8_t wordPos;
    uint8_t phrasePos;
    int16_t prevSyl;
    int16_t nextSyl;
    uint8_t prevTone;
    uint8_t nextTone;
    uint8_t posInWord, wordLen;
    uint8_t posInPhrase, phraseLen;
    uint8_t phraseIndex, phraseCount;
    uint8_t span;
    uint8_t reserved2;
    int16_t candCount;
    SYLCANDIDATE* cands;
    int32_t unitTotal;
    int16_t lowPitch;
    int16_t highPitch;
    int16_t initialClass;
    int16_t initialDur;
    int16_t finalClass;
    int16_t finalDur;
    int16_t score;
    int16_t chosen;
    uint16_t pitch, speed, volume;
    uint16_t pause;
    uint16_t flags;
    uint16_t reserved3;
    const void* text;
    // the syllable as it is spoken: its pitch at the start, middle and end of its voiced part
    // (Hz, 0 when the unit is played as recorded), its length (ms) and where its sound starts in
    // the sentence's output (bytes)
    int16_t f0[3];
    int16_t shapeMs;
    uint32_t startByte;
};

// Input samples a rate conversion keeps between chunks: the longest filter's length.
constexpr int kConvHistory = 48;

struct CONVSTATE {
    int16_t history[kConvHistory];  // the newest input samples, oldest first
    int32_t skip;                   // input samples the next output lies beyond the history
    int32_t phase;                  // its fractional position, in steps of 1/L
};

struct MODSTATE {
    uint32_t rate;
    uint32_t carried;
    int32_t inputOffset;
    int32_t templateStart;
    uint32_t lastChunk;
    uint32_t reserved;
};

constexpr int kPlayBufferBytes = 4096;

// Samples (10 ms at 8000 Hz) by which two units of one prosodic word overlap: the cross-fade
// also covers the few milliseconds a unit's decoder needs to build up its sound.
constexpr int kJoinOverlap = 80;

struct PLAYSTATE {
    uint32_t unused[2];
    SYLINFO* units;
    int32_t count;
    int32_t cursor;
    uint32_t consumed;
    uint32_t progress;
    int32_t pieceLength;
    uint8_t* output;
    int32_t capacity;
    int32_t writePos;
    uint32_t markCount;
    uint32_t markLimit;
    uint8_t* coded;
    int16_t* samples;
    G729_HANDLEDATA decoder;
    MODSTATE mod;
    CONVSTATE conv;
    int32_t markPassed;  // index of the mark record that ended the previous pull, -1 none
    // a unit changed in pitch or speed is changed whole and then delivered in pieces
    int16_t* modified;
    int32_t modifiedCount;
    int32_t modifiedAt;
    // the end of a unit held back to overlap the start of the next unit of the same prosodic
    // word, so that syllables of a word join without a gap
    int16_t joinTail[kJoinOverlap];
    int32_t joinTailCount;
    uint32_t sentenceBytes;  // output written since the sentence began
};

// ---- libraries ---------------------------------------------------------------------------

struct CODETABLE {
    FILE* file;
    uint32_t size;
    uint32_t offset;
    uint32_t tableOffset;
};

struct UNICODETABLE {
    FILE* file;
    uint32_t size;
    uint32_t offset;
    uint16_t rangeCount;
    uint32_t rangeOffset;
    uint16_t pairCount;
    uint32_t pairOffset;
    uint32_t directOffset;
};

struct DICTIONARY {
    FILE* file;
    uint32_t size;
    uint32_t offset;
    uint32_t dataOffset;
    uint32_t dataOffset2;
    uint32_t perCharCodes;
    uint32_t sizeMinus;
    uint32_t wordCount;
    uint32_t wordOffsetArray;
    uint32_t firstIndexTable;
};

struct SYMBOLLIB {
    FILE* file[4];
    uint32_t size;
    uint32_t offset;
    uint16_t poolLength;
};

struct PRULELIB {
    FILE* file;
    uint32_t offset;
    uint16_t keys[41];
    uint32_t blocks[41];
};

struct GENERICLIB {
    CODETABLE gbk;
    CODETABLE big5;
    UNICODETABLE unicode;
    void* sjis;
    DICTIONARY dict;
    void* context;
    SYMBOLLIB symbol;
    PRULELIB prule;
    // the tagger's 50 x 50 transition matrix from the package; empty: the built-in values
    std::vector<float> tagTransitions;
};

struct VOICEHEADER {
    FILE* file;
    uint32_t headerOffset;
    uint16_t dataOffset;
    uint16_t secondWord;
    uint32_t rate;
};

struct UNITLIB {
    FILE* file;
    uint32_t size;
    uint32_t offset;
};

// The domain package's whole recorded prompts: texts held in memory, audio read on demand.
struct DOMAINPROMPT {
    uint32_t textAt;      // index of the first character in the pool
    uint16_t textLength;  // bytes
    uint16_t mask;        // position classes at which the prompt may be used
    uint32_t audioStart;
    uint32_t audioEnd;
};
struct DOMAINVOCLIB {
    uint8_t header[296];
    std::vector<DOMAINPROMPT> prompts;
    std::vector<uint16_t> pool;
    uint32_t count;
    uint32_t audioOffset;  // absolute file offset of the audio data
    FILE* file;
    bool loaded;
};

// Duration and pitch model of a voice (tables of the voice; empty ones leave targets at 0).
struct TIMEINFO {
    int16_t key;  // initial class + 1, 0 without initial
    int16_t finalClass;
    int16_t tone;
    int16_t dur[12];  // word position + 4 x phrase position
};
struct PLANMODEL {
    const TIMEINFO* sheng = nullptr;
    int shengCount = 0;
    const int16_t* shengIdx = nullptr;  // 23 entries
    const TIMEINFO* yun = nullptr;
    int yunCount = 0;
    const int16_t* yunIdx = nullptr;
    const int32_t (*pitch)[6] = nullptr;  // 720 rows
};

struct SPEECHLIB {
    VOICEHEADER cnVoice;
    VOICEHEADER enVoice;
    void* enSynth;
    uint32_t unitIndexOffset;
    uint32_t unitCount;
    UNITLIB units;
    uint32_t unitDataOffset;
    G729_TABLES codec;
    bool codecLoaded;
    DOMAINVOCLIB domain;
    // the voice's planning model read from the package, and the view the planner reads; its
    // tables are read over storage that is never cleared first
    std::vector<TIMEINFO, UninitialisedAllocator<TIMEINFO>> planSheng, planYun;
    std::vector<int16_t> planShengIdx, planYunIdx;
    std::vector<std::array<int32_t, 6>, UninitialisedAllocator<std::array<int32_t, 6>>> planPitch;
    PLANMODEL plan;
};

struct JTTSSESSIONDATA {
    uint32_t magic;
    TEXTSEGMENT* first;
    TEXTSEGMENT* current;
    TEXTSEGMENT* previous;
    int32_t consumed;
    int32_t readPos;
    int32_t endMarker;
    struct TTSENGINESESSION* engine;
    int32_t lastPos;
};

struct TTSENGINESESSION {
    uint32_t magic;
    uint32_t zero;
    TEXTSEGMENT* segment;
    int32_t textPos;
    int32_t domain;
    PLAYSTATE play;
    SYLINFO* units;
    int32_t unitCapacity;
    TAGNODE* tagCursor;
    uint8_t carry[kPlayBufferBytes];  // prepared audio not yet taken by the caller
    uint32_t carryAt;
    uint32_t carryLen;
    int32_t error;  // the front end's code once a sentence could not be analysed (ERR_MEMORY)
};

constexpr uint32_t kSessionMagic = 0x5354544A;

struct JTTSHANDLEDATA {
    JTTSSESSIONDATA* current;
    uint8_t reserved[8];
    uint32_t initOk;
    JTTSSESSIONDATA session;
    TTSCFG cfg;
    uint16_t voiceRate;
};

// The engine's real state: the caller's 464-byte block only points here, so the block's size
// does not depend on the width of pointers.
struct TTSENGINE {
    GENERICLIB* generic;
    void* english;
    DICTIONARY* domainDict;
    SPEECHLIB* speech;
    JTTSHANDLEDATA handle;
    FILE* cnFile;
    FILE* enFile;
    FILE* dmFile;
    uint8_t cnHeader[184];
    uint8_t enHeader[44];
    uint8_t dmHeader[20];
    uint16_t sentence[kSentenceUnits];
    // the texts of the English runs of the sentence last analysed, read by its records
    std::deque<std::string> phraseTexts;
};

struct JTTSGLOBALDATA {
    uint32_t initialised;
    uint8_t reserved[100];
    TTSENGINE* engine;
    uint8_t unused[464 - 4 - 100 - sizeof(TTSENGINE*) - 4];
};
static_assert(sizeof(JTTSGLOBALDATA) == 464, "the caller's block is 464 bytes");

// ---- package (libraries and lookups) -----------------------------------------------------

bool jtReadAt(FILE* file, uint32_t offset, void* buf, uint32_t n);
int LoadGenericLib(TTSENGINE* e);
int LoadSpeechLib(TTSENGINE* e, SPEECHLIB* lib);
// A voice header (the Chinese one, or an English package's slot 3): 0, or 4 when it cannot be
// read. `rate` gets the voice's sample rate.
int LoadHeaderVocLib(VOICEHEADER* v, FILE* file, uint32_t offset, uint32_t size, uint32_t* rate);
// The domain package's dictionary when its header announces one (always 0), and its recorded
// prompts (11 when not announced, else the result of LoadDomainVocLib).
int LoadDomainDataLib(TTSENGINE* e);
int LoadDomainSpeechLib(TTSENGINE* e, DOMAINVOCLIB* lib);
bool IsValidDictionary(const DICTIONARY* d);
int jtLoadDictionary(DICTIONARY* d, FILE* file, int perChar, uint32_t offset, uint32_t size);
int LoadGBKLib(CODETABLE* t, FILE* file, uint32_t offset, uint32_t size);
int LoadUnicodeLib(UNICODETABLE* t, FILE* file, uint32_t offset, uint32_t size);
int LoadSymbolLib(SYMBOLLIB* s, FILE* file, uint32_t offset, uint32_t size);
int LoadPRuleLib(PRULELIB* p, FILE* file, uint32_t offset);
// Our own inner files: 0, or 6 when the size or the contents do not fit.
int LoadTagTransitions(GENERICLIB* g, FILE* file, uint32_t offset, uint32_t size);
int LoadPlanModel(SPEECHLIB* lib, FILE* file, uint32_t offset, uint32_t size);
uint16_t ConvertCodeCodeLib(const CODETABLE* t, uint16_t ch);
uint16_t UnicodeLibConvertCode(const UNICODETABLE* t, uint32_t cp);
uint16_t Big5ConvertCodeCodeLib(const CODETABLE* t, uint16_t ch);

struct WORDITEM {
    uint8_t len;
    uint8_t subCount;
    uint16_t chars[20];
};
struct SUBITEM {
    uint16_t tag;
    uint32_t freq;
    uint16_t py[20];
};
using MatchCallback = void (*)(const WORDITEM& item, const SUBITEM* subs, int subCount, void* a,
                               void* b);
void GetAllMatch(TTSENGINE* e, const DICTIONARY* d, const uint16_t* text, int textLen,
                 MatchCallback cb, void* a, void* b);
uint32_t GetMatchItemOffset(const DICTIONARY* d, const uint16_t* text, int len, WORDITEM* head);
int MatchPOSFromItemOffset(const DICTIONARY* d, uint32_t itemOffset, int tag, const WORDITEM& head,
                           SUBITEM* out);
uint16_t GetPinyin(const DICTIONARY* d, uint16_t ch, int tag);

// ---- domain prompts ----------------------------------------------------------------------

// 0, 4 without a file, 5 cut short, 8 out of memory, or kDomainPromptWithoutText.
constexpr int kDomainPromptWithoutText = 6;
int LoadDomainVocLib(DOMAINVOCLIB* lib, FILE* file, uint32_t offset);
void FreeDomainVocLib(DOMAINVOCLIB* lib);
// 0 match (consumed gets the records taken), -1 the sentence is smaller, 1 greater.
int CheckDomainText(const SYLINFO* units, int available, const uint16_t* text, int length,
                    int* consumed);
int MatchSegment(const DOMAINVOCLIB* lib, const SYLINFO* units, int i, int end, int* posClass,
                 int* consumed);
bool ConvertSegmentCode(const DOMAINVOCLIB* lib, const SYLINFO* units, uint16_t* codes, int end);
int GetDomainCodeInfo(const DOMAINVOCLIB* lib, int index, uint32_t* position, uint32_t* length);
uint32_t DomainVocLibGetData(const DOMAINVOCLIB* lib, uint8_t* buffer, uint32_t position,
                             uint32_t length);

// ---- character sets ----------------------------------------------------------------------

int GetAreaCode(uint16_t c);
uint16_t GBKToDBC(const TTSENGINE* e, uint16_t c);
uint16_t UnicodeToDBC(const TTSENGINE* e, uint32_t cp);
uint16_t GetNextChar(const TTSENGINE* e, int codePage, const uint8_t* text, int32_t* pos,
                     int32_t end);
bool IsNumberChar(uint16_t c);
bool IsAlphaChar(uint16_t c);
bool IsSBCAlphaChar(uint16_t c);
bool IsSBCNumberChar(uint16_t c);
bool IsSpaceChar(uint16_t c);
bool IsDBCChineseChar(uint16_t c);
bool IsDotChar(uint16_t c);

// ---- text segments and sentences ---------------------------------------------------------

int ConvertTextToSegment(const char* text, const TTSCFG& cfg, TEXTSEGMENT** out);
void FreeTextSegments(TEXTSEGMENT* first);
int GetSentence(TTSENGINE* e, TEXTSEGMENT* seg, int32_t* textPos, TAGNODE** cursor,
                uint16_t* sentence, TAGINFO* tags, int* tagCount);

// ---- front end and back end --------------------------------------------------------------

using CIARRAY = std::vector<CI>;
using CIKUAIARRAY = std::vector<CIKUAI>;
// Part-of-speech tagging of the segmented words (hidden Markov model over tag bigrams); a word
// whose reading is still open takes the readings of its chosen dictionary entry.
int DoTag(TTSENGINE* e, const uint16_t* text, CIARRAY& words);
float ejTTS_GetPossibility(uint16_t prev, uint16_t cur);
// The same with the engine's package matrix when the package carries one.
float ejTTS_GetPossibility(const TTSENGINE* e, uint16_t prev, uint16_t cur);
// Merges word blocks or marks joins by the weighted patterns of the prosody rule library.
int ProsodyRuleDetect(TTSENGINE* e, CIKUAIARRAY& blocks);
void PurgeCiKuaiArray(CIKUAIARRAY& blocks);

// Piece lengths of a long word without a dictionary split pattern.
std::vector<int> SplitCiForUnknow(int n);
std::vector<int> SplitCiForTrans(const uint16_t* wc, int n);

// Analysis records of one sentence; grows beyond 100 records when a sentence needs more.
using TTSSTRUCTARRAY = std::vector<TTSSTRUCT>;
// 0, or ERR_MEMORY when a stage ran out of memory (the records are then built from what the
// stages had).
int AnalysisText(TTSENGINE* e, int useDomain, const uint16_t* sentence, const TAGINFO* tags,
                 TTSSTRUCTARRAY* out, const TTSCFG& defaults, const TTSCFG& running);
int SelSyllable(TTSENGINE* e, int domain, const TTSSTRUCT* records, int count, SYLINFO* units,
                int* outCount);
int TTS2Syl(const TTSSTRUCT* records, int count, SYLINFO* units, int* outCount);
void NewPlanTime(TTSENGINE* e, SYLINFO* units, int count);
void NewPlanPitch(TTSENGINE* e, SYLINFO* units, int count);
// Tone contours and spoken lengths of the syllables of a sentence (f0, shapeMs).
void PlanTones(SYLINFO* units, int count);
// A decoded unit spoken at the syllable's contour and length: `outCount` samples.
std::vector<int16_t> ShapeSyllable(const int16_t* in, int count, const SYLINFO& r, int outCount,
                                   int rate);

extern PLANMODEL g_planModel;
void CalPitch(SYLINFO* rec, const int32_t* coeff, int x);
int GetAllSylInfo(TTSENGINE* e, SPEECHLIB* lib, SYLINFO* units, int count);
int GetSylInfo(TTSENGINE* e, SPEECHLIB* lib, SYLINFO* rec, SYLINFO* next, int normalCount);
int SelectSyls(SYLINFO* units, int count, TTSENGINE* e);
void ClearSylInfos(SYLINFO* units, int count);
int GetHighPitchPos(const SYLINFO& s);
int CalDeltaPitchCost(const SYLINFO* list, int count, int i, const UNITINFO& u);

// ---- waveform and output -----------------------------------------------------------------

int jtTTS_GetDataSegment(TTSENGINE* e, PLAYSTATE* play);
int jtTTS_GetWavFormat(int voiceRate, int format, int* rate, int* bits);
int ConvertFormat(TTSENGINE* e, int voiceRate, int format, int16_t* samples, int count,
                  uint8_t* output, CONVSTATE* state);
void jtTTS_AddWindow(int16_t* samples, int count, bool fadeIn, bool fadeOut);
int jtTTS_SpeedFactor(int v);
int jtTTS_PitchFactor(int v);
int jtTTS_VolumeFactor(int v);

// ---- test seams --------------------------------------------------------------------------
// Failures that tests cannot provoke from outside: memory running out at one place of the
// engine, and a disk filling up under the prompt-to-WAV layer.
enum class AllocSite { None, Normalization, EnglishFrontEnd };
// Makes every allocation at the site fail until it is set back to None.
void SetAllocationFailure(AllocSite site);
bool AllocationFails(AllocSite site);
// The prompt-to-WAV layer writes its file through this function (std::fwrite unless replaced;
// null restores it).
using FileWriter = size_t (*)(const void* data, size_t size, size_t count, FILE* file);
void SetPromptWavWriter(FileWriter write);

}  // namespace tts
