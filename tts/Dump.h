#pragma once

#include <string>

#include "tts/jTTS.h"

// The analysis records of a text (UTF-8) as the front end leaves them, one line per sentence:
// prosodic words are separated by a space, prosodic phrases by " | ", each syllable is its
// character followed by its reading ("你ni2好hao3"), a symbol record by its character and its
// punctuation code in angle brackets, a letter by its character and code. For tools and tests.
std::string jtDumpAnalysis(JTTS_HANDLE handle, const std::string& utf8);
