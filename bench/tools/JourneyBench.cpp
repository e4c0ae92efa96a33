// The typed journey headless (tools/zuvo/journeys/typed.txt, driven on the manual clock
// against the city's loopback fakes), measured as one run of the application:
//   - the launch to the first complete frame of the home page, on the used home the journey left
//     (the slides seen, the tiles cached), in-process: the median of a few launches;
//   - the main thread's time per guidance fix while driving: the main loop's turns that
//     delivered a fix (beside those that drew a frame);
//   - the whole journey's CPU time, all threads, and the map frames it drew (most of that CPU
//     is the software GL driver drawing them);
//   - the peak resident memory, with the software GL driver's resident share apart.
// Not a Google Benchmark program: the journey is one long run.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gl/Context.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/LogLevel.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"
#include "tools/CommandLine.h"
#include "tools/zuvo/LaunchReport.h"
#include "tools/zuvo/Script.h"
#include "tools/zuvo/ZuvoApp.h"
#include "tools/zuvo/ZuvoGuidedTrip.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kLaunches = 5;
constexpr const char* kFixNotification = "VodizIvaNotificationDidReceiveUserLocation";

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Peak resident memory (VmHWM) in kB.
long long peakKB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    return 0;
}

// Paths of the files mapped into the process, from /proc/self/maps.
std::set<std::string> mappedFiles() {
    std::ifstream in("/proc/self/maps");
    std::set<std::string> files;
    for (std::string line; std::getline(in, line);)
        if (const size_t slash = line.find('/'); slash != std::string::npos)
            files.insert(line.substr(slash));
    return files;
}

// The files the software GL driver brings into the process: what bringing up a first context
// maps (the driver, LLVM and the libraries they need that zuvo does not link itself).
std::set<std::string> glDriverFiles() {
    const std::set<std::string> before = mappedFiles();
    gl::Context::create(1, 1);
    std::set<std::string> driver;
    for (const std::string& file : mappedFiles())
        if (!before.contains(file)) driver.insert(file);
    return driver;
}

// Resident kB of the software GL driver's files: those it brought in, and the GL libraries
// zuvo links (the dispatch libraries), from /proc/self/smaps.
long long glDriverResidentKB(const std::set<std::string>& driverFiles) {
    std::ifstream in("/proc/self/smaps");
    long long kb = 0, rss = 0;
    bool gl = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        if (line.find('-') < line.find(' ') && !std::isupper(static_cast<unsigned char>(line[0]))) {
            const size_t slash = line.find('/');
            const std::string file = slash == std::string::npos ? "" : line.substr(slash);
            gl = driverFiles.contains(file);
            for (const char* part : {"/dri/", "libgallium", "libLLVM", "libGL", "libEGL",
                                     "libglapi", "libOSMesa", "libgbm"})
                gl = gl || file.find(part) != std::string::npos;
            continue;
        }
        if (gl && std::sscanf(line.c_str(), "Rss: %lld kB", &rss) == 1) kb += rss;
    }
    return kb;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr const char* kUsage =
    "usage: journey_bench [--out DIR]\n"
    "Runs the typed journey (tools/zuvo/journeys/typed.txt) headless on the manual clock against\n"
    "the loopback fakes and reports its CPU time (all threads), the map frames it drew (in all\n"
    "and while the car drove), the launch to the home page, the main thread's time per guidance\n"
    "fix and the peak resident memory. CPU time is the figure to compare on a busy machine.\n"
    "  --out DIR   keep the journey's snapshots in DIR (a temporary folder otherwise)\n"
    "  --help      this text\n";

double percentile99(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<tools::Options> words = tools::readOptions(
        argc, argv, "journey_bench", "journey_bench --help lists the options", {{"--out", "DIR"}});
    if (!words) return 2;
    if (words->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string out;
    for (const auto& given : words->given) out = given.value;
    // The report is the terminal's only text, as zuvo keeps the engines' trace off it.
    ns::quietEnginesUnlessAsked();
    ns::Log::setSink([](ns::Log::Level, std::string_view) {});
    platform::test::Sandbox sandbox;
    if (out.empty()) out = sandbox.root() + "/out";
    const auto text =
        ns::files::readAll(std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo/journeys/typed.txt");
    if (!text) {
        std::fprintf(stderr, "journey bench: no typed journey script\n");
        return 1;
    }

    // The journey, with each turn of the main loop timed and the turns delivering a fix marked.
    const double cpu0 = cpuSeconds();
    const auto wall0 = Steady::now();
    // Turns that delivered a fix, apart by whether the map drew a frame in them too, and turns
    // that only drew a frame.
    std::vector<double> fixTurnsMs, fixFrameTurnsMs, frameTurnsMs;
    bool sawFix = false, driving = false;
    // Map frames drawn in all, and while the car drove with the fixes it drove on.
    uint64_t journeyFrames = 0, drivingFrames = 0, drivingFixes = 0;
    std::set<std::string> driverFiles;
    Steady::time_point last = Steady::now();
    {
        tools::ZuvoApp app;
        app.setPosition({tools::ZuvoPosition::kDrive, ""});
        std::string error;
        // As zuvo does at its launch, the driver is brought up on its own once the services
        // run: what that maps is the driver's.
        if (!app.prepare(true, &error, [&driverFiles] { driverFiles = glDriverFiles(); })) {
            std::fprintf(stderr, "journey bench: %s\n", error.c_str());
            return 1;
        }
        app.launch();
        ns::NotificationCenter::defaultCenter().addObserver(kFixNotification, nullptr,
                                                            [&](const auto&) { sawFix = true; });
        const uint64_t frames0 = gl::Context::framesPresented();
        uint64_t frames = frames0;
        app.setFrameHook([&] {
            const auto now = Steady::now();
            const uint64_t presented = gl::Context::framesPresented();
            const bool drew = presented != frames;
            frames = presented;
            driving = app.trip() && app.trip()->guiding();
            if (driving) {
                drivingFrames += presented - frames0 - journeyFrames;
                drivingFixes += sawFix;
                const double ms = std::chrono::duration<double, std::milli>(now - last).count();
                if (!sawFix) {
                    if (drew) frameTurnsMs.push_back(ms);
                } else
                    (drew ? fixFrameTurnsMs : fixTurnsMs).push_back(ms);
            }
            journeyFrames = presented - frames0;
            sawFix = false;
            last = Steady::now();
        });
        if (!app.run(tools::parseScript(*text), out, &error)) {
            std::fprintf(stderr, "journey bench: %s\n", error.c_str());
            return 1;
        }
        journeyFrames = gl::Context::framesPresented() - frames0;
        app.setFrameHook({});
        app.shutDown();
    }
    const double journeyCpu = cpuSeconds() - cpu0;
    const double journeyWall = std::chrono::duration<double>(Steady::now() - wall0).count();
    const long long peakAfterJourney = peakKB(), glAfterJourney = glDriverResidentKB(driverFiles);

    std::vector<double> launches;
    for (int i = 0; i < kLaunches; ++i) {
        const double s = tools::launchToHomePage();
        if (s < 0) {
            std::fprintf(stderr, "journey bench: the home page never settled\n");
            return 1;
        }
        launches.push_back(s * 1000);
    }
    tools::forgetProcess();

    const double frameMs = median(frameTurnsMs);
    std::printf("typed journey, headless on the manual clock:\n");
    std::printf("  whole journey: %.1f s CPU (all threads), %.1f s wall\n", journeyCpu,
                journeyWall);
    std::printf(
        "  map frames drawn: %llu (%.1f ms CPU each, all of the journey's CPU counted); %llu "
        "while the car drove %llu fixes\n",
        static_cast<unsigned long long>(journeyFrames),
        journeyFrames ? journeyCpu * 1000 / double(journeyFrames) : 0.0,
        static_cast<unsigned long long>(drivingFrames),
        static_cast<unsigned long long>(drivingFixes));
    std::printf(
        "  launch to the home page complete (used home, in-process): median %.0f ms of %d "
        "(min %.0f, max %.0f)\n",
        median(launches), kLaunches, *std::min_element(launches.begin(), launches.end()),
        *std::max_element(launches.begin(), launches.end()));
    // Fixes arrive on a timer of their own. A turn that delivered a fix and drew no frame is
    // the main thread's whole work for the fix; where the timer fell in the same turn as a
    // frame, the fix's share is that turn less a frame turn's median.
    std::vector<double> fixWork = fixTurnsMs;
    for (double ms : fixFrameTurnsMs) fixWork.push_back(std::max(0.0, ms - frameMs));
    std::printf(
        "  main thread per guidance fix: %.2f ms median, %.2f ms p99 over %zu fixes (%zu "
        "turns with the fix alone: %.2f ms median; %zu with a frame too: %.2f ms median; a "
        "turn drawing a frame: %.2f ms median over %zu)\n",
        median(fixWork), percentile99(fixWork), fixWork.size(), fixTurnsMs.size(),
        median(fixTurnsMs), fixFrameTurnsMs.size(), median(fixFrameTurnsMs), frameMs,
        frameTurnsMs.size());
    std::printf(
        "  peak RSS after the journey: %lld kB; the software GL driver's resident share "
        "%lld kB; without it %lld kB\n",
        peakAfterJourney, glAfterJourney, peakAfterJourney - glAfterJourney);
    std::printf("  peak RSS after %d more launches: %lld kB\n", kLaunches, peakKB());
    return 0;
}
