#pragma once

// Whole launches of `zuvo` on a home of its own, for the benches that set homes side by side:
// each a fresh process started here, reaped for its CPU time, with its own peak memory.

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/Favourites/ZVFavouritesManager.h"

namespace bench {

struct Child {
    int status = -1;
    double cpuSeconds = 0;  // user and system, all its threads
    // Its own high-water mark (VmHWM), read from /proc while it runs: the rusage of a child
    // started from this process counts this process's pages too (its peak outlives the exec),
    // so a bench that has grown reads its own size there. 0 when it ended before a read.
    long peakKB = 0;
    std::string out;
};

// Runs `argv` with ZUVO_HOME set to `home` and its standard output kept (its errors dropped),
// and reaps it.
Child run(const std::vector<std::string>& argv, const std::string& home);

// Makes `home` one that has seen the first launch's slides and cached the city's tiles.
bool prime(const std::string& zuvo, const std::string& home);

struct Launch {
    double seconds = -1;  // to the complete home page, from the process's start
    double cpuSeconds = 0;
    long peakKB = 0;
};

// `zuvo --report-launch` in a window (DISPLAY must be set); none when it did not report a
// complete home page.
std::optional<Launch> launch(const std::string& zuvo, const std::string& home);

double median(std::vector<double> xs);

// `places` saved places spread over the square of `side` map units from (x, y), then `routes`
// saved routes, as the store writes them when a person saves them (newest last).
ZVFavouritesManager::Favourites savedPlacesAndRoutes(int places, int routes, double x, double y,
                                                     double side, std::mt19937& random);

}  // namespace bench
