// A fresh home's launch against a used one's: `zuvo --report-launch` to the complete home page,
// each a fresh process in a window (run under xvfb-run), its CPU time and its own peak memory.
//   - the fresh home has seen the first launch's slides and cached the city's tiles (a headless
//     run of a few seconds);
//   - the used home has also driven the guided trip across the city (`zuvo --headless --drive`),
//     which leaves what a journey leaves: the route and its searches remembered, the tiles it
//     passed cached, the map where it ended; its map is then put at level 18, as a journey
//     followed closely leaves it (the headless trip ends on an overview), with the store's own
//     writer; and it keeps what a person who uses the program keeps: home and company, 200
//     saved places and 20 saved routes (written with the favourites store's own writer), and a
//     full search history (30 places, the most the screen keeps).
// The launches go in alternating rounds, the two homes in turn (which goes first changes from
// round to round), so that a busy machine slows both alike; each ratio (used / fresh) is taken
// within a round and printed as the median over the rounds with its spread.
//   xvfb-run -a build/bench/launch_homes_bench [--zuvo FILE] [--rounds 9]
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/QMMapState.h"
#include "app/Shell/ZuvoPreference.h"
#include "bench/tools/ZuvoLaunch.h"
#include "platform/ns/KeyedArchive.h"
#include "platform/ns/Log.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/UserDefaults.h"
#include "tools/CommandLine.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

constexpr const char* kUsage =
    "usage: xvfb-run -a launch_homes_bench [--zuvo FILE] [--rounds N]\n"
    "  --zuvo FILE   the program launched (default: ../tools/zuvo/zuvo from this one)\n"
    "  --rounds N    rounds of one launch of each home (default 9)\n";

constexpr int kJourneyLevel = 18;
// The sample city's square, in map units (its south-west corner and side).
constexpr double kCityX = 400000, kCityY = 300000, kCitySide = 6400;
constexpr int kSavedPlaces = 200, kSavedRoutes = 20;

// Home, company, saved places and routes, written as the store writes them when a person saves
// them.
bool favourites(const std::string& home) {
    ZVFavouritesManager manager(home + "/Documents/favourites.sqlite3");
    std::mt19937 random(84);
    std::uniform_real_distribution<double> across(0, kCitySide);
    for (int type = 0; type < 2; ++type) {
        auto place = std::make_shared<ZVFavouriteMyPlace>();
        place->setCaption(type == 0 ? "家" : "公司");
        place->setAddress("城南路" + std::to_string(type + 1) + "号");
        place->setPlaceType(type);
        place->setDataId(type == 0 ? "home-place" : "company-place");
        place->setLongitude(kCityX + across(random));
        place->setLatitude(kCityY + across(random));
        type == 0 ? manager.setHome(place) : manager.setCompany(place);
    }
    ZVFavouritesManager::Favourites list =
        bench::savedPlacesAndRoutes(kSavedPlaces, kSavedRoutes, kCityX, kCityY, kCitySide, random);
    return manager.addFavourites(list) == int(list.size()) && manager.isHomeSet() &&
           manager.isCompanySet();
}

// The search history full, as the screen keeps it.
bool history(ZuvoPreference& preference) {
    std::mt19937 random(48);
    std::uniform_real_distribution<double> across(0, kCitySide);
    for (size_t i = 0; i < ZuvoPreference::kMaxHistoryItems; ++i) {
        auto place = std::make_shared<ZVPoi>();
        place->setDataID("searched-" + std::to_string(i));
        place->setName("搜索地点" + std::to_string(i));
        place->setAddress("城北路" + std::to_string(i) + "号");
        place->setCoordinate(
            std::make_shared<Coord>(kCityX + across(random), kCityY + across(random)));
        preference.addKeywordToHistory(place);
    }
    preference.saveHistoryKewords();
    return preference.historyKeywords().size() == ZuvoPreference::kMaxHistoryItems;
}

// What a person's use leaves in `home` beside the drive: its map at the level a closely
// followed journey leaves, the favourites and the search history.
bool livedIn(const std::string& home) {
    ::setenv("ZUVO_HOME", home.c_str(), 1);
    platform::test::Sandbox::resetAll();
    tools::forgetProcess();
    ZuvoPreference& preference = ZuvoPreference::sharedInstance();
    const auto state = preference.mapState();
    if (!state) return false;
    state->level = kJourneyLevel;
    preference.setMapState(state.get());
    return ns::UserDefaults::standard().synchronize() && favourites(home) && history(preference);
}

struct Column {
    std::vector<double> seconds, cpu, peakMB;
};

std::string spread(std::vector<double> r) {
    if (r.empty()) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", bench::median(r),
                  *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()));
    return text;
}

std::vector<double> ratios(const std::vector<double>& of, const std::vector<double>& to) {
    std::vector<double> r;
    for (size_t i = 0; i < of.size() && i < to.size(); ++i)
        if (of[i] > 0 && to[i] > 0) r.push_back(of[i] / to[i]);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::string zuvo =
        (std::filesystem::path(argv[0]).parent_path() / "../tools/zuvo/zuvo").string();
    int rounds = 9;
    const std::optional<tools::Options> words = tools::readOptions(
        argc, argv, "launch_homes_bench", "launch_homes_bench --help lists the options",
        {{"--zuvo", "FILE"}, {"--rounds", "N"}});
    if (!words) return 2;
    if (words->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    for (const auto& [option, value] : words->given) {
        if (option == "--zuvo")
            zuvo = value;
        else
            rounds = std::max(1, std::atoi(value.c_str()));
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "launch_homes_bench: no DISPLAY; run under xvfb-run -a\n");
        return 1;
    }
    ns::Log::setSink([](ns::Log::Level, std::string_view) {});
    char pattern[] = "/tmp/zuvo-homes-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string work = pattern;
    const std::string fresh = work + "/fresh", used = work + "/used";
    std::filesystem::create_directories(fresh);
    std::filesystem::create_directories(used);
    const bool made =
        bench::prime(zuvo, fresh) &&
        bench::run({zuvo, "--headless", "--drive", "--out", work + "/trip"}, used).status == 0 &&
        livedIn(used);
    std::filesystem::remove_all(work + "/trip");
    // One launch of each unmeasured: what a first launch after the set-up writes is not what a
    // launch costs.
    if (!made || !bench::launch(zuvo, fresh) || !bench::launch(zuvo, used)) {
        std::fprintf(stderr, "launch_homes_bench: the homes could not be made\n");
        std::filesystem::remove_all(work);
        return 1;
    }
    Column columns[2];
    const std::string* homes[2] = {&fresh, &used};
    int failed = 0;
    for (int r = 0; r < rounds; ++r) {
        std::optional<bench::Launch> l[2];
        for (int k = 0; k < 2; ++k) {
            const int h = (r + k) % 2;
            l[h] = bench::launch(zuvo, *homes[h]);
        }
        if (!l[0] || !l[1]) {
            ++failed;
            continue;
        }
        for (int h = 0; h < 2; ++h) {
            columns[h].seconds.push_back(l[h]->seconds);
            columns[h].cpu.push_back(l[h]->cpuSeconds);
            columns[h].peakMB.push_back(double(l[h]->peakKB) / 1024);
        }
    }
    std::filesystem::remove_all(work);
    if (columns[0].seconds.empty()) {
        std::fprintf(stderr, "launch_homes_bench: no round had both launches complete\n");
        return 1;
    }
    std::printf(
        "%zu rounds (%d with a failed launch left out); medians, and used / fresh as the "
        "median of the rounds' ratios (lowest-highest)\n",
        columns[0].seconds.size(), failed);
    std::printf("%-6s %10s %8s %9s\n", "home", "launch_s", "cpu_s", "peak_MB");
    const char* names[2] = {"fresh", "used"};
    for (int h = 0; h < 2; ++h)
        std::printf("%-6s %10.3f %8.3f %9.1f\n", names[h], bench::median(columns[h].seconds),
                    bench::median(columns[h].cpu), bench::median(columns[h].peakMB));
    std::printf("used / fresh: launch %s, CPU %s, peak memory %s\n",
                spread(ratios(columns[1].seconds, columns[0].seconds)).c_str(),
                spread(ratios(columns[1].cpu, columns[0].cpu)).c_str(),
                spread(ratios(columns[1].peakMB, columns[0].peakMB)).c_str());
    return failed > 0 ? 1 : 0;
}
