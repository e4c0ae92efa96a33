// zuvo: the application on the sample city, with the tile, route and API services faked on
// loopback and the home folder under $ZUVO_HOME.
//   zuvo                                  in a desktop window until it is closed
//   zuvo --screenshot FILE                in a window until the map settles, its picture to FILE
//   zuvo --report-launch                  in a window until the home page is complete, then
//                                         prints when that was and the private memory, and ends
//   zuvo --headless --script FILE --out DIR
//                                         no window: the script's steps, snapshots into DIR
// The position: a fix standing on the street south of the people's park by default;
//   --track FILE    a recorded GPX, CSV or fix-log track instead
//   --at SPOT       standing (and with --drive, starting) at another of the city's named
//                   spots: park, mainRoad, minorRoad, buildings, metro or centre
//   --drive         standing there; once guidance starts, the car drives the route it runs
//                   on until guidance ends (in a script: its drive step; headless without a
//                   script: the first launch's screens, then the guided trip, into --out); at
//                   the end, what the log collector fake accepted from the usage and track
//                   loggers
//   --trip          with --drive in a window: the guided trip across the city to the lake
//                   starts by itself once there is a position
// The microphone: none by default (the voice search offers only the keyboard);
//   --mic FILE      it hears a 16 kHz WAV file, and the recognition service's loopback fake
//                   answers the phrases of the city it knows
// The user centre fake holds one account (ZuvoApp::kAccountPhone); with
//   --user-centre FILE  its accounts and favourites are read from FILE when it is there and
//                   written back at the end, so that a second home meets the same server
// The rest (--offline, --verbose) and one line for each option: `zuvo --help` (helpText).
// SIGTERM, Ctrl-C and SIGHUP (its terminal closed) end it as closing the window does.
// Exit status: 0 done, 1 the run failed, 2 bad arguments or a bad script line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Shell/ZVCrashReport.h"
#include "platform/gfx/Image.h"
#include "platform/gl/Context.h"
#include "platform/ns/Files.h"
#include "platform/ns/LogLevel.h"
#include "platform/ns/Timer.h"
#include "platform/ui/host/WindowHost.h"
#include "tools/CommandLine.h"
#include "tools/zuvo/LaunchReport.h"
#include "tools/zuvo/Script.h"
#include "tools/zuvo/ZuvoApp.h"
#include "tools/zuvo/ZuvoMicrophone.h"

namespace {

// Every option with a line or two of its own: what `--help` prints.
std::string helpText() {
    std::string phrases;
    for (const auto& words : tools::ZuvoMicrophone::knownPhrases())
        phrases += (phrases.empty() ? "\"" : ", \"") + words + "\"";
    return "usage: zuvo [OPTION]...\n"
           "The navigation application on the sample city, its services faked on this machine;\n"
           "in a desktop window unless --headless. The home folder is $ZUVO_HOME\n"
           "(default ~/.local/share/zuvo).\n"
           "\n"
           "Where the phone stands (a fix a second south of the people's park by default):\n"
           "  --at SPOT            stand at another of the city's spots: park, mainRoad,\n"
           "                       minorRoad, buildings, metro or centre\n"
           "  --track FILE         follow a recorded GPX, CSV or fix-log track instead\n"
           "  --drive              stand there, then drive the route guidance was started on\n"
           "                       (headless without --script: the guided trip across the city)\n"
           "  --trip               with --drive in a window: the guided trip to the lake starts\n"
           "                       by itself\n"
           "The phone's surroundings:\n"
           "  --mic FILE           the microphone hears FILE, a 16 kHz 16-bit PCM WAV in one or\n"
           "                       two channels; the loopback recogniser knows " +
           phrases +
           "\n"
           "  --user-centre FILE   the account server's accounts and favourites, read from FILE\n"
           "                       and written to it before each change is answered (a\n"
           "                       second home meets them)\n"
           "  --offline            no map tile service: download the city's pack (settings,\n"
           "                       城市) to see the map drawn from it\n"
           "  --verbose            debug lines on the terminal too (or ZUVO_LOG=debug)\n"
           "In a window:\n"
           "  --screenshot FILE    once the map settles, write the window's picture and quit\n"
           "  --report-launch      print when the home page was complete, then quit\n"
           "Without a window:\n"
           "  --headless           run a script's steps on a manual clock\n"
           "  --script FILE        the steps (tap, drag, type, wait, snapshot...; see\n"
           "                       tools/zuvo/Script.h)\n"
           "  --out DIR            where the snapshots, prompts and reports go\n"
           "  --help               this text\n"
           "Exit status: 0 done, 1 the run failed, 2 bad arguments or a bad script line.\n";
}

// A bad command line is one line naming what was not understood; the options are a --help away.
int usage(const std::string& bad) {
    return tools::refuseCommandLine("zuvo", bad, "zuvo --help lists the options");
}

// With fewer descriptors than this a launch would go on without its stores, its services and its
// map, each file it meets failing alike (at 16, some thirty lines of them), or stop at the first
// it needs (below 15, saying what failed but not why); the tests run it short of descriptors
// from 20 up.
constexpr rlim_t kFewestDescriptors = 20;

// One line, before anything is written, when the process may not hold enough of them.
bool tooFewDescriptors() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kFewestDescriptors)
        return false;
    std::fprintf(stderr,
                 "zuvo: %llu file descriptors are too few to start, it needs %llu (ulimit -n)\n",
                 static_cast<unsigned long long>(limit.rlim_cur),
                 static_cast<unsigned long long>(kFewestDescriptors));
    return true;
}

// A spot is known once the city is read; it is judged before a window or a home is tried. A city
// that does not read is the run's failure, said where the run meets it.
bool unknownSpot(const tools::ZuvoPosition& position) {
    if (position.at.empty()) return false;
    const std::optional<tools::CityOutline> city = tools::loadCity(nullptr);
    if (!city || city->anchor(position.at)) return false;
    std::fprintf(stderr, "zuvo: the sample city has no spot named %s\n", position.at.c_str());
    return true;
}

// What the terminal shows at the end of a run, however it ends: with `--drive`, what the log
// collector accepted from the drive.
void printEndOfRun(tools::ZuvoApp& app, const tools::ZuvoPosition& position) {
    if (position.kind == tools::ZuvoPosition::kDrive)
        std::printf("zuvo: %s\n", app.collectorReport().c_str());
}

// SIGTERM, Ctrl-C and SIGHUP end the application as closing the window or the script's end does:
// the end-of-run lines, then shutDown, which also writes the user centre's file; for as long as
// `app` lives. Worker threads still run: static destructors must not race them.
struct EndOnSignals {
    EndOnSignals(tools::ZuvoApp& app, const tools::ZuvoPosition& position) {
        ZVCrashReport::setTerminationHandler([&app, position] {
            printEndOfRun(app, position);
            app.shutDown();
            std::fflush(nullptr);
            ::_exit(0);
        });
    }
    ~EndOnSignals() { ZVCrashReport::setTerminationHandler({}); }
    EndOnSignals(const EndOnSignals&) = delete;
    EndOnSignals& operator=(const EndOnSignals&) = delete;
};

// A script is lines of steps; the longest journey is a few kilobytes.
constexpr uint64_t kScriptFileLimitBytes = 1u << 20;

// What `--headless --drive` runs without a script of its own.
constexpr const char* kDriveScript =
    "wait 1\ndrag 300 240 20 240\nwait 1\ndrag 300 240 20 240\nwait 1\n"
    "drag 300 240 20 240\nwait 2\ntap 98 294\nwait 1\nguide app-nav\n";

int headless(const std::string& scriptPath, const std::string& out,
             const tools::ZuvoPosition& position, const std::string& mic,
             const std::string& userCentre, bool offline) {
    const auto text = scriptPath.empty() ? std::optional<std::string>(kDriveScript)
                                         : ns::files::readAll(scriptPath, kScriptFileLimitBytes);
    if (!text) {
        std::fprintf(stderr, "zuvo: cannot read %s\n", scriptPath.c_str());
        return 2;
    }
    const tools::ParsedScript script = tools::parseScript(*text);
    if (script.error) {
        std::fprintf(stderr, "zuvo: %s:%d: %s\n", scriptPath.c_str(), script.error->line,
                     script.error->reason.c_str());
        return 2;
    }
    tools::ZuvoApp app;
    app.setPosition(position);
    app.setMicrophone(mic);
    app.setUserCentreState(userCentre);
    app.setOffline(offline);
    const EndOnSignals signals(app, position);
    std::string error;
    if (!app.prepare(true, &error)) {
        std::fprintf(stderr, "zuvo: %s\n", error.c_str());
        return app.askedForTheImpossible() ? 2 : 1;
    }
    app.launch();
    const bool ok = app.run(script, out, &error);
    printEndOfRun(app, position);
    app.shutDown();
    if (!ok) {
        std::fprintf(stderr, "zuvo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int windowed(const std::string& screenshot, bool reportLaunch, const tools::ZuvoPosition& position,
             bool guidedTrip, const std::string& mic, const std::string& userCentre, bool offline) {
    if (!ui::WindowHost::desktopAvailable()) {
        std::fprintf(stderr, "zuvo: no desktop (DISPLAY or WAYLAND_DISPLAY); try --headless\n");
        return 1;
    }
    // Without a session bus the desktop library would fork a helper to start one (or, where
    // none is installed, fork only to fail) while the window opens, and the copy of this
    // process's memory map holds up its other threads; nothing here needs a bus that is not
    // running already.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1);
    tools::ZuvoApp app;
    app.setPosition(position);
    app.setDriveEachGuidance(true);
    app.setMicrophone(mic);
    app.setUserCentreState(userCentre);
    app.setOffline(offline);
    const EndOnSignals signals(app, position);
    std::string error;
    // The home page's full-screen pictures are decoded beside the rest of the set-up, a thread
    // each (the page would decode them at its load otherwise), and the desktop's window opens
    // meanwhile too: its set-up is mostly waiting on the display server. Both start as soon as
    // the set-up has put the environment they read in place, before the city and its services.
    // The promise of when the GL driver was in outlives the thread that keeps it.
    std::promise<tools::Moment> glLoaded;
    std::jthread warmUp;
    std::vector<std::jthread> pictures;
    ui::WindowHost::Opening opening;
    const bool prepared = app.prepare(false, &error, [&pictures, &opening] {
        opening = ui::WindowHost::openInBackground();
        for (const std::string& name : ZVNewHomePageViewController::fullScreenPictures())
            pictures.emplace_back([&name] { gfx::Image::named(name); });
    });
    if (!prepared) {
        std::fprintf(stderr, "zuvo: %s\n", error.c_str());
        return app.askedForTheImpossible() ? 2 : 1;
    }
    for (std::jthread& picture : pictures) picture.join();
    app.launch();
    auto host = opening.take(&error);
    if (!host) {
        std::fprintf(stderr, "zuvo: no window: %s\n", error.c_str());
        return 1;
    }
    // The home page is drawn with Cairo and covers the map: it goes to the screen before the GL
    // driver is loaded. Loading the driver is the longest single step of a launch, and beside
    // the launch it slowed it down: it maps, protects and relocates some hundred megabytes of
    // libraries, and each such change to the address space holds up this process's other
    // threads. It starts now, on a thread of its own, while the run loop goes on with the page's
    // requests.
    // Its context is dropped there; the map makes its own on this thread at its first frame,
    // waiting for the driver if it is still loading.
    host->pump();
    const tools::Moment firstPicture =
        host->framesShown() > 0 ? std::chrono::steady_clock::now() : tools::Moment{};
    std::future<tools::Moment> glDriverIn = glLoaded.get_future();
    warmUp = std::jthread([&glLoaded] {
        gl::Context::create(1, 1);
        glLoaded.set_value(std::chrono::steady_clock::now());
    });
    std::shared_ptr<ns::Timer> trip;
    if (guidedTrip) trip = ns::Timer::scheduled(2, true, [&app] { app.startGuidedTrip(); });
    if (screenshot.empty() && !reportLaunch) {
        const int status = host->run();
        printEndOfRun(app, position);
        return status;
    }
    bool open = true;
    app.setFrameHook([&] { open = open && host->pump(); });
    const bool settled = app.settle();
    if (reportLaunch) {
        app.setFrameHook({});
        // The first launch's slides cover the home page: its launch is not the one measured.
        if (!open || !settled || host->framesShown() == 0 ||
            ZVInstructionManager::sharedInstance().isShowingInstrunction()) {
            std::fprintf(stderr, "zuvo: the home page was not shown complete%s\n",
                         ZVInstructionManager::sharedInstance().isShowingInstrunction()
                             ? " (the first launch's slides cover it)"
                             : "");
            return 1;
        }
        // The map was drawn, so the driver is in, or nearly.
        std::printf("%s\n",
                    tools::launchReport(app.lastChange(), firstPicture, glDriverIn.get()).c_str());
        // Whoever reads the report through a pipe sees it while the window still shows.
        std::fflush(stdout);
        return 0;
    }
    host->pump();
    const auto shot = host->readBack();
    if (!open || !shot || host->framesShown() == 0 || !shot->writePng(screenshot)) {
        std::fprintf(stderr, "zuvo: no picture of the window in %s\n", screenshot.c_str());
        return 1;
    }
    app.setFrameHook({});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is written: the home's lock, the clock file and the user centre's file are
    // written before the application starts.
    ZVCrashReport::ignoreWriteSignals();
    const std::optional<tools::Options> words =
        tools::readOptions(argc, argv, "zuvo", "zuvo --help lists the options",
                           {{"--headless"},
                            {"--verbose"},
                            {"--offline"},
                            {"--trip"},
                            {"--report-launch"},
                            {"--drive"},
                            {"--script", "FILE"},
                            {"--out", "DIR"},
                            {"--screenshot", "FILE"},
                            {"--track", "FILE"},
                            {"--mic", "FILE"},
                            {"--user-centre", "FILE"},
                            {"--at", "SPOT"}});
    if (!words) return 2;
    bool isHeadless = false, reportLaunch = false, offline = false, verbose = false,
         guidedTrip = false;
    std::string script, out, screenshot, mic, userCentre;
    tools::ZuvoPosition position{tools::ZuvoPosition::kFixed, ""};
    for (const auto& [arg, value] : words->given) {
        if (arg == "--headless") {
            isHeadless = true;
        } else if (arg == "--verbose") {
            // The engine's logs read the same variable when they first write.
            ::setenv("ZUVO_LOG", "debug", 1);
            ns::setLogLevel(ns::Log::Level::kDebug);
            verbose = true;
        } else if (arg == "--offline") {
            offline = true;
        } else if (arg == "--trip") {
            guidedTrip = true;
        } else if (arg == "--report-launch") {
            reportLaunch = true;
        } else if (arg == "--drive") {
            if (position.kind != tools::ZuvoPosition::kFixed)
                return usage("--drive cannot go with --track");
            position.kind = tools::ZuvoPosition::kDrive;
        } else if (arg == "--script") {
            script = value;
        } else if (arg == "--out") {
            out = value;
        } else if (arg == "--screenshot") {
            screenshot = value;
        } else if (arg == "--mic") {
            mic = value;
        } else if (arg == "--user-centre") {
            userCentre = value;
        } else if (arg == "--track") {
            if (position.kind == tools::ZuvoPosition::kDrive || !position.at.empty())
                return usage("--track cannot go with --at or --drive");
            position = {tools::ZuvoPosition::kTrack, value};
        } else {
            if (position.kind == tools::ZuvoPosition::kTrack)
                return usage("--at cannot go with --track");
            position.at = value;
        }
    }
    // Asked for with other words, every one of them understood.
    if (words->help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    // The engine's trace (info) stays off the terminal, the program's own progress lines on it,
    // unless ZUVO_LOG or --verbose asks otherwise.
    if (!verbose) ns::quietEnginesUnlessAsked();
    if (guidedTrip && (isHeadless || position.kind != tools::ZuvoPosition::kDrive))
        return usage("--trip goes with --drive in a window");
    if (isHeadless) {
        if (reportLaunch || !screenshot.empty())
            return usage("--headless has no window for --report-launch or --screenshot");
        if (out.empty()) return usage("--headless needs --out DIR");
        if (script.empty() && position.kind != tools::ZuvoPosition::kDrive)
            return usage("--headless needs --script FILE (or --drive)");
        if (tooFewDescriptors()) return 1;
        if (unknownSpot(position)) return 2;
        return headless(script, out, position, mic, userCentre, offline);
    }
    if (!script.empty() || !out.empty()) return usage("--script and --out go with --headless");
    if (reportLaunch && !screenshot.empty())
        return usage("--report-launch and --screenshot cannot go together");
    if (tooFewDescriptors()) return 1;
    if (unknownSpot(position)) return 2;
    return windowed(screenshot, reportLaunch, position, guidedTrip, mic, userCentre, offline);
}
