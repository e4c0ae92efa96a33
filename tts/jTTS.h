#pragma once

#include <cstdint>

// The speech synthesis engine's public face: plain functions with result codes. The caller
// allocates jTTSGetExtBufSize() bytes for the engine and passes them to jTTSInit; the same
// pointer is then the handle. The engine is not reentrant: one thread at a time.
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
