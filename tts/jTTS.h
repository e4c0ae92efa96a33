#pragma once

// The speech engine's one public header. Outside tts/ the tree includes only this file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- the synthesis interface -------------------------------------------------------------
// Plain functions with result codes. The caller allocates jTTSGetExtBufSize() bytes for the
// engine and passes them to jTTSInit; the same pointer is then the handle. The engine is not
// reentrant: one thread at a time.
using JTTS_HANDLE = void*;

enum JTTSResult : int {
    ERR_NONE = 0,
    ERR_NOTINIT = 2,
    ERR_MEMORY = 3,
    ERR_OPENLIB = 4,
    ERR_BADSIZE = 6,
    ERR_NOSENTENCE = 7,
    ERR_MORETEXT = 6,
    ERR_INVALIDPARAM = 8,
    ERR_SESSION = 9,
    ERR_CODEPAGE = 11,
    ERR_ENCODING = 17,
};

enum JTTSParam : int {
    PARAM_CODEPAGE = 0,
    PARAM_PITCH = 1,
    PARAM_VOLUME = 2,
    PARAM_SPEED = 3,
    PARAM_PUNCTUATION = 4,
    PARAM_DIGIT = 5,
    PARAM_ENGLISH = 6,
    PARAM_TAG = 7,
    PARAM_WAVEFORMAT = 8,
};

int jTTSGetExtBufSize();
int jTTSInit(const char* cnPackage, const char* enPackage, const char* domainPackage,
             JTTS_HANDLE* outHandle, void* block);
int jTTSSetParam(JTTS_HANDLE handle, int param, int value);
int jTTSSessionStart(JTTS_HANDLE handle, const char* text);
int jTTSSessionGetData(JTTS_HANDLE handle, void* buffer, uint32_t* length, int bufferIndex);
int jTTSSessionGetReadBytes(JTTS_HANDLE handle, uint32_t* count);
int jTTSSessionStop(JTTS_HANDLE handle);
int jTTSEnd(JTTS_HANDLE handle);

// ---- the prompt-to-WAV layer -------------------------------------------------------------
// One process-wide engine and one temporary WAV file, reused for every prompt. Callers keep the
// calls apart (one serial queue); only TTSAudioStopGetData may be called from another thread.

// Where the packages ("CNPackage.dat", "DMPackage.dat") and the caches folder are. By default
// the resources folder is $ZUVO_RESOURCES (else "resources"); the caches folder has none: the
// host names it (the application's caches, in its home), and until then no prompt is written.
void TTSAudioSetLocations(const std::string& resourceFolder, const std::string& cacheFolder);

int TTSAudioInit();
void TTSAudioStopGetData();
void TTSAudioEnd();
// Synthesises the prompt (UTF-8) into the temporary file; returns its path, or "" on failure.
std::string TTSAudioFileForText(const std::string& text);
int TTSPrepareAudioFile();
void TTSCloseAudioFile();
void WWHWriteHeader(FILE* file);
void WWHEditHeader(FILE* file);

namespace tts {

// The sample rate the prompt WAV's header states.
constexpr uint32_t kPromptWavRate = 44100;

// Starts an engine in `block` (jTTSGetExtBufSize() bytes) as the prompt layer starts its own: the
// packages in `resources`, the prompts' volume, speed, wave format and code page. 0, or the
// engine's error with nothing left to end.
int StartPromptEngine(const std::string& resources, JTTS_HANDLE* handle, void* block);

// Whether the voice package ("CNPackage.dat") in `folder` loads as the first prompt loads it;
// when it does not, `why` names the file. The prompt-to-WAV layer's engine is not touched.
bool VoicePackageLoads(const std::string& folder, std::string* why);

// The analysis records of a text (UTF-8) as the front end leaves them, one line per sentence:
// prosodic words are separated by a space, prosodic phrases by " | ", each syllable is its
// character followed by its reading ("你ni2好hao3"), a symbol record by its character and its
// punctuation code in angle brackets, a letter by its character and code. For tools and tests.
std::string jtDumpAnalysis(JTTS_HANDLE handle, const std::string& utf8);
// The back end's plan of a text, one line per syllable: its character and reading, its place in
// its prosodic word and phrase, the planned durations of its initial and final, the planned
// pitch range and the length of the recorded unit chosen for it; a blank line ends a sentence.
std::string jtDumpPlan(JTTS_HANDLE handle, const std::string& utf8);
// A whole text spoken in 16-bit samples at the handle's wave format, for tools.
std::vector<int16_t> jtSpeakSamples(JTTS_HANDLE handle, const std::string& utf8);

}  // namespace tts

// ---- for the package builder -------------------------------------------------------------
// The layout of the packages the engine reads, the syllable inventory that numbers the units,
// the symbols of the symbol library and the tagger's tag set.
#include "tts/frontend/TagSet.h"
#include "tts/package/PackageFormat.h"
#include "tts/package/SymbolTable.h"
#include "tts/text/Syllables.h"
