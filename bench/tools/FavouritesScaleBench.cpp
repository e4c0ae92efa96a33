// A lived-in home's favourites, at 0, 1,000, 10,000 and 50,000 saved places (and, beside any
// places, 1,000 saved routes), each home written with the favourites store's own writer over a
// home that has seen the first launch:
//   - the launch to the complete home page of `zuvo --report-launch`, each a fresh process in a
//     window (run under xvfb-run), its CPU time and its own peak resident memory;
//   - the same launch after a place was saved and removed by another program (the store
//     written since the last launch, which then checks the file and reads every record again);
//   - in the application run headless in this process on the same home: the favourites screen
//     opened from the home page (from the open to the first frame that shows its rows), then
//     its list flung from the top to the bottom a screen a frame and back, each frame timed.
// The launches go in alternating rounds, every home once a round, so that a busy machine slows
// them alike: each ratio to the empty home is taken within a round, and the median over the
// rounds is printed with its spread. The homes go in one order in a round and the other way
// round in the next, so that none is always the first after the machine's rest or another's.
// With --beside FILE, a second build is launched on the same homes in the same rounds, each home
// by one build and then the other (the other first in the next round): its own table, and each
// of its figures against the first build's within the round.
// Not a Google Benchmark program: each count is a home of its own and a few whole launches.
//   xvfb-run -a build/bench/favourites_scale_bench [--zuvo FILE] [--beside FILE] [--runs 3]
//                                                  [--counts 0,1000,10000,50000]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/Screen/ZVFavouritesViewController.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "bench/tools/ZuvoLaunch.h"
#include "platform/ns/KeyedArchive.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Navigator.h"
#include "tools/CommandLine.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

using Steady = std::chrono::steady_clock;

// The sample city's square, in map units (its south-west corner and side).
constexpr double kCityX = 400000, kCityY = 300000, kCitySide = 6400;
constexpr int kSavedRoutes = 1000;
constexpr double kFrame = 1.0 / 60;

double seconds(Steady::duration d) {
    return std::chrono::duration<double>(d).count();
}

double percentile(std::vector<double> xs, double p) {
    if (xs.empty()) return -1;
    std::sort(xs.begin(), xs.end());
    return xs[std::min(xs.size() - 1, size_t(p * double(xs.size())))];
}

// `places` saved places spread over the city and, with any, the saved routes, written as the
// store writes them when a person saves them (newest last).
bool fill(const std::string& home, int places) {
    if (places == 0) return true;
    ZVFavouritesManager manager(home + "/Documents/favourites.sqlite3");
    std::mt19937 random(84);
    ZVFavouritesManager::Favourites list =
        bench::savedPlacesAndRoutes(places, kSavedRoutes, kCityX, kCityY, kCitySide, random);
    return manager.addFavourites(list) == int(list.size());
}

// A place saved and removed, as in a run before the launch: the store is not as the last
// launch left it.
bool change(const std::string& home) {
    ZVFavouritesManager manager(home + "/Documents/favourites.sqlite3");
    ZVFavouritePoi poi;
    poi.dataId = "saved-and-removed";
    poi.caption = "一时收藏";
    poi.longitude = kCityX;
    poi.latitude = kCityY;
    auto f = poi.favourite();
    return manager.addFavourite(*f) && manager.deleteFavouriteWithDataId(poi.dataId);
}

struct Screen {
    size_t pins = 0;
    double openSeconds = -1;
    double wholeSeconds = -1;  // until the list's every id was at hand
    std::vector<double> frames;
    int rows = 0;
    std::string top, bottom;
};

std::string titleOf(ui::TableViewCell* cell) {
    return cell ? cell->textLabel().text() : std::string();
}

// The favourites screen in the application headless on `home`, in this process.
std::optional<Screen> favouritesScreen(const std::string& home) {
    ::setenv("ZUVO_HOME", home.c_str(), 1);
    // The shared stores of the home before go.
    platform::test::Sandbox::resetAll();
    tools::forgetProcess();
    tools::ZuvoApp app;
    std::string error;
    if (!app.prepare(true, &error)) {
        std::fprintf(stderr, "favourites_scale_bench: %s\n", error.c_str());
        return std::nullopt;
    }
    app.launch();
    if (!app.settle()) return std::nullopt;
    Screen screen;
    screen.pins = ZVFavoriteMap::sharedInstance().favoritePois().size();
    auto& navigator = ui::Navigator::shared();
    const auto start = Steady::now();
    app.open("Zuvo://favourites");
    auto* shown = dynamic_cast<ZVFavouritesViewController*>(navigator.topViewController());
    // Until a frame has drawn its rows.
    for (int i = 0; i < 600 && (!shown || shown->favouriteTableView().visibleCells().empty());
         ++i) {
        app.advance(kFrame);
        shown = dynamic_cast<ZVFavouritesViewController*>(navigator.topViewController());
    }
    if (!shown) return std::nullopt;
    app.advance(kFrame);
    screen.openSeconds = seconds(Steady::now() - start);
    // A long list opens on its first rows; the fling waits for the whole list (a minute at
    // most, a guard against a hang).
    while (!shown->favorPois().complete() && Steady::now() - start < std::chrono::minutes(1))
        app.advance(kFrame);
    screen.wholeSeconds = seconds(Steady::now() - start);
    app.advance(1);  // the slide in ends
    ui::TableView& table = shown->favouriteTableView();
    screen.rows = table.numberOfRows(0);
    const double page = table.bounds().height;
    const double end = std::max(0.0, table.contentSize().height - page);
    // A fling a screen a frame from the top, a jump to the end, and a fling up from there; a
    // few hundred frames each way.
    constexpr int kFlingFrames = 300;
    auto frame = [&](double y) {
        const auto t = Steady::now();
        table.setContentOffset({0, y});
        app.advance(kFrame);
        screen.frames.push_back(seconds(Steady::now() - t));
    };
    for (int i = 0; i < kFlingFrames && i * page < end; ++i) frame(i * page);
    frame(end);
    table.layoutIfNeeded();
    const auto rows = table.indexPathsForVisibleRows();
    if (!rows.empty()) screen.bottom = titleOf(table.cellForRow(rows.back()));
    for (int i = 1; i < kFlingFrames && end - i * page > 0; ++i) frame(end - i * page);
    frame(0);
    table.layoutIfNeeded();
    screen.top = titleOf(table.cellForRow({0, 2}));
    app.shutDown();
    return screen;
}

constexpr const char* kUsage =
    "usage: xvfb-run -a favourites_scale_bench [--zuvo FILE] [--beside FILE] [--runs N]\n"
    "                                          [--counts N,N,...]\n"
    "  --zuvo FILE      the program launched (default: ../tools/zuvo/zuvo from this one)\n"
    "  --beside FILE    another build launched in turn with it on the same homes\n"
    "  --runs N         rounds of launches, each home once a round (default 3)\n"
    "  --counts N,...   the homes' saved places (default 0,1000,10000,50000; the first is the\n"
    "                   home the others are set against)\n";

// The median of per-round ratios and their spread, "1.02 (0.98-1.07)".
std::string ratios(const std::vector<double>& of, const std::vector<double>& to) {
    std::vector<double> r;
    for (size_t i = 0; i < of.size() && i < to.size(); ++i)
        if (of[i] > 0 && to[i] > 0) r.push_back(of[i] / to[i]);
    if (r.empty()) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", bench::median(r),
                  *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()));
    return text;
}

// What the rounds measured of one home, a value a round (-1 where a launch failed).
struct Rounds {
    std::vector<double> seconds, cpu, peakMB, changed, changedCpu;
};

void record(const std::optional<bench::Launch>& l, std::vector<double>& seconds,
            std::vector<double>* cpu, std::vector<double>* peakMB) {
    seconds.push_back(l ? l->seconds : -1);
    if (cpu) cpu->push_back(l ? l->cpuSeconds : -1);
    if (peakMB) peakMB->push_back(l ? double(l->peakKB) / 1024 : -1);
}

double medianOf(const std::vector<double>& xs) {
    std::vector<double> kept;
    for (double x : xs)
        if (x >= 0) kept.push_back(x);
    return bench::median(kept);
}

// One build's table; false when a home's launches never reached the page.
bool printTable(const std::string& program, const std::vector<int>& counts,
                const std::vector<Rounds>& measured) {
    if (!program.empty()) std::printf("%s\n", program.c_str());
    std::printf("%8s %9s %19s %7s %19s %8s %8s %10s %19s %7s %19s\n", "places", "launch_s",
                "x_base", "cpu_s", "x_base_cpu", "peak_MB", "+MB", "changed_s", "x_base", "cpu_s",
                "x_base_cpu");
    const Rounds& base = measured[0];
    bool reached = true;
    for (size_t h = 0; h < measured.size(); ++h) {
        const Rounds& m = measured[h];
        if (medianOf(m.seconds) < 0) {
            std::fprintf(stderr, "favourites_scale_bench: no launch of %d reached its page\n",
                         counts[h]);
            reached = false;
        }
        std::printf("%8d %9.3f %19s %7.3f %19s %8.1f %+8.1f %10.3f %19s %7.3f %19s\n", counts[h],
                    medianOf(m.seconds), ratios(m.seconds, base.seconds).c_str(), medianOf(m.cpu),
                    ratios(m.cpu, base.cpu).c_str(), medianOf(m.peakMB),
                    medianOf(m.peakMB) - medianOf(base.peakMB), medianOf(m.changed),
                    ratios(m.changed, base.seconds).c_str(), medianOf(m.changedCpu),
                    ratios(m.changedCpu, base.cpu).c_str());
        std::fflush(stdout);
    }
    return reached;
}

}  // namespace

int main(int argc, char** argv) {
    std::string zuvo =
        (std::filesystem::path(argv[0]).parent_path() / "../tools/zuvo/zuvo").string();
    std::string beside;
    int runs = 3;
    std::vector<int> counts = {0, 1000, 10000, 50000};
    const std::optional<tools::Options> words = tools::readOptions(
        argc, argv, "favourites_scale_bench", "favourites_scale_bench --help lists the options",
        {{"--zuvo", "FILE"}, {"--beside", "FILE"}, {"--runs", "N"}, {"--counts", "N,N,..."}});
    if (!words) return 2;
    if (words->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    for (const auto& [option, value] : words->given) {
        if (option == "--zuvo") {
            zuvo = value;
        } else if (option == "--beside") {
            beside = value;
        } else if (option == "--runs") {
            runs = std::max(1, std::atoi(value.c_str()));
        } else {
            counts.clear();
            std::stringstream list(value);
            for (std::string n; std::getline(list, n, ',');) counts.push_back(std::stoi(n));
        }
    }
    if (counts.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "favourites_scale_bench: no DISPLAY; run under xvfb-run -a\n");
        return 1;
    }
    ns::Log::setSink([](ns::Log::Level, std::string_view) {});
    char pattern[] = "/tmp/zuvo-favscale-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string work = pattern;
    std::vector<std::string> homes;
    for (const int count : counts) {
        homes.push_back(work + "/home-" + std::to_string(count));
        std::filesystem::create_directories(homes.back());
        // One launch unmeasured: the store as its writer left it is a change too.
        if (!bench::prime(zuvo, homes.back()) || !fill(homes.back(), count) ||
            !bench::launch(zuvo, homes.back())) {
            std::fprintf(stderr, "favourites_scale_bench: the home of %d could not be made\n",
                         count);
            std::filesystem::remove_all(work);
            return 1;
        }
    }
    std::vector<std::string> programs = {zuvo};
    if (!beside.empty()) programs.push_back(beside);
    // [program][home]
    std::vector<std::vector<Rounds>> measured(programs.size(), std::vector<Rounds>(counts.size()));
    for (int r = 0; r < runs; ++r) {
        std::vector<std::pair<size_t, size_t>> order;  // (program, home)
        for (size_t h = 0; h < homes.size(); ++h)
            for (size_t p = 0; p < programs.size(); ++p) order.emplace_back(p, h);
        if (r % 2 == 1) std::reverse(order.begin(), order.end());
        for (const auto& [p, h] : order) {
            Rounds& m = measured[p][h];
            record(bench::launch(programs[p], homes[h]), m.seconds, &m.cpu, &m.peakMB);
        }
        for (const auto& [p, h] : order) {
            Rounds& m = measured[p][h];
            std::optional<bench::Launch> l;
            if (change(homes[h])) l = bench::launch(programs[p], homes[h]);
            record(l, m.changed, &m.changedCpu, nullptr);
        }
    }
    std::printf(
        "%d rounds; medians, and ratios to the home of %d places as the median of the "
        "rounds' (lowest-highest)\n",
        runs, counts[0]);
    int status = 0;
    for (size_t p = 0; p < programs.size(); ++p)
        if (!printTable(programs.size() > 1 ? programs[p] : "", counts, measured[p])) status = 1;
    if (programs.size() > 1) {
        std::printf("%s against %s, each figure's ratio within a round\n", beside.c_str(),
                    zuvo.c_str());
        std::printf("%8s %19s %19s %19s %19s\n", "places", "launch", "launch_cpu", "changed",
                    "changed_cpu");
        for (size_t h = 0; h < homes.size(); ++h) {
            const Rounds &a = measured[0][h], &b = measured[1][h];
            std::printf("%8d %19s %19s %19s %19s\n", counts[h],
                        ratios(b.seconds, a.seconds).c_str(), ratios(b.cpu, a.cpu).c_str(),
                        ratios(b.changed, a.changed).c_str(),
                        ratios(b.changedCpu, a.changedCpu).c_str());
        }
        std::fflush(stdout);
    }
    // Headless in this process, after every launch: it grows this process, not theirs.
    for (size_t h = 0; h < homes.size(); ++h) {
        const auto screen = favouritesScreen(homes[h]);
        if (!screen) {
            std::printf("%8d the favourites screen did not open\n", counts[h]);
            status = 1;
            continue;
        }
        std::printf(
            "%8d %zu pins on the home page; favourites screen: opens in %.3f s, whole "
            "after %.3f s, %d rows; %zu frames, p50 %.4f s, max %.4f s; top \"%s\", "
            "bottom \"%s\"\n",
            counts[h], screen->pins, screen->openSeconds, screen->wholeSeconds, screen->rows,
            screen->frames.size(), percentile(screen->frames, 0.5), percentile(screen->frames, 1.0),
            screen->top.c_str(), screen->bottom.c_str());
        std::fflush(stdout);
    }
    std::filesystem::remove_all(work);
    return status;
}
