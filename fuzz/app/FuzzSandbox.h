#pragma once

// The sandbox of a fuzz target: a fresh temporary folder named by ZUVO_HOME before anything
// reads it, so that decoders that reach a store (the defaults, the favourites database, the
// city pack cache) never write the user's own home. Removed at exit.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline const std::string& sandboxHome() {
    static const std::string home = [] {
        char folder[] = "/tmp/zuvo-fuzz-XXXXXX";
        const std::string made = ::mkdtemp(folder) != nullptr ? folder : "/tmp";
        ::setenv("ZUVO_HOME", made.c_str(), 1);
        if (made != "/tmp")
            std::atexit([] {
                std::error_code e;
                std::filesystem::remove_all(std::getenv("ZUVO_HOME"), e);
            });
        return made;
    }();
    return home;
}

}  // namespace fuzz
