// zuvo-say "前方路口右转" out.wav: speaks a text (UTF-8) into a WAV file through the same
// prompt-to-WAV layer that the guidance screen uses.
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "tts/PromptWav.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr
            << "usage: zuvo-say <text> <out.wav>\n"
               "  the speech package is looked up in $ZUVO_RESOURCES, else in the build tree\n";
        return 2;
    }
    namespace fs = std::filesystem;
    const char* env = std::getenv("ZUVO_RESOURCES");
    fs::path resources = env ? env : ZUVO_TTS_RESOURCES;
    fs::path scratch = fs::temp_directory_path() / ("zuvo-say-" + std::to_string(::getpid()));
    TTSAudioSetLocations(resources.string(), scratch.string());
    if (!TTSAudioInit()) {
        std::cerr << "zuvo-say: cannot load the speech package from " << resources << "\n";
        return 1;
    }
    std::string path = TTSAudioFileForText(argv[1]);
    int rc = 0;
    std::error_code ec;
    if (path.empty() || !fs::copy_file(path, argv[2], fs::copy_options::overwrite_existing, ec)) {
        std::cerr << "zuvo-say: synthesis failed" << (ec ? ": " + ec.message() : "") << "\n";
        rc = 1;
    }
    TTSAudioEnd();
    TTSCloseAudioFile();
    fs::remove_all(scratch, ec);
    return rc;
}
