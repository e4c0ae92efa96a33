// A lived-in home's favourites, at 0, 1,000, 10,000 and 50,000 saved places (and, beside any
// places, 1,000 saved routes), each home written with the favourites store's own writer over a
// home that has seen the first launch:
//   - the launch to the complete home page of `zuvo --report-launch`, each a fresh process in a
//     window (run under xvfb-run), and the peak resident memory of that zuvo process (its
//     rusage as it is reaped): the median of a few launches;
//   - the same launch after a place was saved and removed (the store written since the last
//     launch, which then reads every record again): the median of as many launches;
//   - in the application run headless in this process on the same home: the favourites screen
//     opened from the home page (from the open to the first frame that shows its rows), then
//     its list flung from the top to the bottom a screen a frame and back, each frame timed.
// Not a Google Benchmark program: each count is a home of its own and a few whole launches.
//   xvfb-run -a build/bench/favourites_scale_bench [--zuvo build/tools/zuvo/zuvo] [--runs 3]
//                                                  [--counts 0,1000,10000,50000]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/Screen/ZVFavouritesViewController.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "platform/ns/KeyedArchive.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Navigator.h"
#include "tools/zuvo/ZuvoApp.h"

extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;

// The sample city's square, in map units (its south-west corner and side).
constexpr double kCityX = 400000, kCityY = 300000, kCitySide = 6400;
constexpr int kSavedRoutes = 1000;
constexpr double kFrame = 1.0 / 60;

double seconds(Steady::duration d) {
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> xs) {
    if (xs.empty()) return -1;
    std::sort(xs.begin(), xs.end());
    return xs[xs.size() / 2];
}

double percentile(std::vector<double> xs, double p) {
    if (xs.empty()) return -1;
    std::sort(xs.begin(), xs.end());
    return xs[std::min(xs.size() - 1, size_t(p * double(xs.size())))];
}

struct Child {
    int status = -1;
    long peakKB = 0;
    std::string out;
};

// Runs `argv` with ZUVO_HOME set to `home`, its standard output kept, and reaps it.
Child run(const std::vector<std::string>& argv, const std::string& home) {
    Child child;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ZUVO_HOME=", 0) != 0) env.emplace_back(*e);
    env.push_back("ZUVO_HOME=" + home);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return child;
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        child.out.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    rusage usage{};
    int status = 0;
    ::wait4(pid, &status, 0, &usage);
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    child.peakKB = usage.ru_maxrss;
    return child;
}

// A home that has seen the first launch's slides and cached the city's tiles.
bool prime(const std::string& zuvo, const std::string& home) {
    const std::string script = home + "-prime.txt";
    std::ofstream(script) << "wait 1\n"
                          << "drag 300 240 20 240\nwait 1\n"
                          << "drag 300 240 20 240\nwait 1\n"
                          << "drag 300 240 20 240\nwait 1\n"
                          << "wait 2\n";
    const Child c = run({zuvo, "--headless", "--script", script, "--out", home + "-prime"}, home);
    std::filesystem::remove(script);
    std::filesystem::remove_all(home + "-prime");
    return c.status == 0;
}

// `places` saved places spread over the city and, with any, the saved routes, written as the
// store writes them when a person saves them (newest last).
bool fill(const std::string& home, int places) {
    if (places == 0) return true;
    ZVFavouritesManager manager(home + "/Documents/favourites.sqlite3");
    std::mt19937 random(84);
    std::uniform_real_distribution<double> across(0, kCitySide);
    ZVFavouritesManager::Favourites list;
    list.reserve(size_t(places) + kSavedRoutes);
    for (int i = 0; i < places; ++i) {
        ZVFavouritePoi poi;
        poi.dataId = "place-" + std::to_string(i);
        poi.caption = "收藏地点" + std::to_string(i);
        poi.address = "城南路" + std::to_string(i % 400) + "号";
        poi.city = "样城";
        poi.longitude = kCityX + across(random);
        poi.latitude = kCityY + across(random);
        list.push_back(poi.favourite());
    }
    for (int i = 0; i < kSavedRoutes; ++i) {
        ZVFavouriteNavi navi;
        navi.name = "路线" + std::to_string(i);
        navi.driveNaviInfo = std::make_shared<DriveNavigationInfo>();
        navi.driveNaviInfo->start = "站前";
        navi.driveNaviInfo->end = navi.name;
        navi.driveNaviInfo->routeId = "route-" + std::to_string(i);
        auto f = std::make_shared<ZVFavourite>();
        f->dataId = "route-" + std::to_string(i);
        f->caption = navi.name;
        f->type = ZVFavourite::kDriveRoute;
        f->data = ns::KeyedArchiver::archivedData(navi);
        list.push_back(f);
    }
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

struct Launch {
    double seconds = -1;
    long peakKB = 0;
};

std::optional<Launch> launch(const std::string& zuvo, const std::string& home) {
    const Child c = run({zuvo, "--report-launch"}, home);
    static const std::regex after("([0-9.]+) s after the process started");
    std::smatch m;
    if (c.status != 0 || !std::regex_search(c.out, m, after)) return std::nullopt;
    return Launch{std::stod(m[1]), c.peakKB};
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

}  // namespace

int main(int argc, char** argv) {
    std::string zuvo =
        (std::filesystem::path(argv[0]).parent_path() / "../tools/zuvo/zuvo").string();
    int runs = 3;
    std::vector<int> counts = {0, 1000, 10000, 50000};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--zuvo") {
            zuvo = argv[i + 1];
        } else if (arg == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (arg == "--counts") {
            counts.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string n; std::getline(list, n, ',');) counts.push_back(std::stoi(n));
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "favourites_scale_bench: no DISPLAY; run under xvfb-run -a\n");
        return 1;
    }
    ns::Log::setSink([](ns::Log::Level, std::string_view) {});
    char pattern[] = "/tmp/zuvo-favscale-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string work = pattern;
    std::optional<Launch> base;
    std::printf("%8s %10s %10s %9s %12s %12s %10s %10s %10s %9s\n", "places", "launch_s", "peak_MB",
                "x_base", "+MB_base", "screen_s", "frame_p50", "frame_max", "changed_s", "x_base");
    int status = 0;
    for (const int count : counts) {
        const std::string home = work + "/home-" + std::to_string(count);
        std::filesystem::create_directories(home);
        if (!prime(zuvo, home) || !fill(home, count)) {
            std::fprintf(stderr, "favourites_scale_bench: the home of %d could not be made\n",
                         count);
            return 1;
        }
        std::vector<double> times, peaks;
        for (int r = 0; r < runs; ++r) {
            if (auto l = launch(zuvo, home)) {
                times.push_back(l->seconds);
                peaks.push_back(double(l->peakKB) / 1024);
            }
        }
        if (times.empty()) {
            std::fprintf(stderr, "favourites_scale_bench: no launch of %d reached its page\n",
                         count);
            status = 1;
            continue;
        }
        const Launch now{median(times), long(median(peaks) * 1024)};
        if (!base) base = now;
        std::vector<double> changedTimes;
        for (int r = 0; r < runs; ++r)
            if (change(home))
                if (auto l = launch(zuvo, home)) changedTimes.push_back(l->seconds);
        const double changed = changedTimes.empty() ? -1 : median(changedTimes);
        const auto screen = favouritesScreen(home);
        std::printf("%8d %10.3f %10.1f %9.2f %12.1f %12.3f %10.4f %10.4f %10.3f %9.2f\n", count,
                    now.seconds, double(now.peakKB) / 1024, now.seconds / base->seconds,
                    double(now.peakKB - base->peakKB) / 1024, screen ? screen->openSeconds : -1.0,
                    screen ? percentile(screen->frames, 0.5) : -1.0,
                    screen ? percentile(screen->frames, 1.0) : -1.0, changed,
                    changed / base->seconds);
        if (screen)
            std::printf(
                "         %zu pins on the home page; favourites screen: %d rows (whole after "
                "%.3f s), %zu frames, top \"%s\", bottom \"%s\"\n",
                screen->pins, screen->rows, screen->wholeSeconds, screen->frames.size(),
                screen->top.c_str(), screen->bottom.c_str());
        std::fflush(stdout);
        std::filesystem::remove_all(home);
    }
    std::filesystem::remove_all(work);
    return status;
}
