#pragma once

#include <cstdio>
#include <string>

// The prompt-to-WAV layer: one process-wide engine and one temporary WAV file, reused for every
// prompt. Callers keep the calls apart (one serial queue); only TTSAudioStopGetData may be
// called from another thread.

// Where the packages ("CNPackage.dat", "DMPackage.dat") and the caches folder are. By default
// the resources folder is $ZUVO_RESOURCES (else "resources") and the caches folder is
// $ZUVO_HOME/Library/Caches (else ~/.local/share/zuvo/Library/Caches).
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
