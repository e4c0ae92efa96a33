// zuvo-say "前方路口右转" out.wav: speaks a text (UTF-8) into a WAV file through the same
// prompt-to-WAV layer that the guidance screen uses.
// zuvo-say --dump "前方300米右转": prints the front end's analysis records of the text.
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tts/jTTS.h"

namespace fs = std::filesystem;

namespace {

fs::path resourceFolder() {
    const char* env = std::getenv("ZUVO_RESOURCES");
    return env ? env : ZUVO_TTS_RESOURCES;
}

int dump(int argc, char** argv) {
    fs::path res = resourceFolder();
    std::vector<uint8_t> block(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    std::string dm = (res / "DMPackage.dat").string();
    int r = jTTSInit((res / "CNPackage.dat").string().c_str(), nullptr,
                     fs::exists(dm) ? dm.c_str() : nullptr, &h, block.data());
    if (r == 0) r = jTTSSetParam(h, PARAM_CODEPAGE, 65001);
    if (r != 0) {
        std::cerr << "zuvo-say: cannot load the speech package from " << res << " (" << r << ")\n";
        return 1;
    }
    for (int i = 2; i < argc; ++i) std::cout << tts::jtDumpAnalysis(h, argv[i]);
    if (argc == 2) {
        std::string line;
        while (std::getline(std::cin, line)) std::cout << tts::jtDumpAnalysis(h, line);
    }
    jTTSEnd(h);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "--dump")) return dump(argc, argv);
    if (argc != 3) {
        std::cerr
            << "usage: zuvo-say <text> <out.wav>\n"
               "       zuvo-say --dump [text...]   (texts from standard input when none given)\n"
               "  the speech package is looked up in $ZUVO_RESOURCES, else in the build tree\n";
        return 2;
    }
    fs::path resources = resourceFolder();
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
