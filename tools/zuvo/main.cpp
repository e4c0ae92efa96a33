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
// Exit status: 0 done, 1 the run failed, 2 bad arguments or a bad script line.

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Kit/ZVInstructionManager.h"
#include "platform/gfx/Image.h"
#include "platform/gl/Context.h"
#include "platform/ns/Files.h"
#include "platform/ns/Timer.h"
#include "platform/ui/host/WindowHost.h"
#include "tools/zuvo/LaunchReport.h"
#include "tools/zuvo/Script.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: zuvo [--track FILE | [--at SPOT] [--drive [--trip]]] [--mic FILE]\n"
                 "            [--user-centre FILE]\n"
                 "            [--screenshot FILE | --report-launch]\n"
                 "       zuvo [--track FILE | [--at SPOT] [--drive]] [--mic FILE] --headless\n"
                 "            --script FILE --out DIR\n"
                 "       zuvo --drive [--mic FILE] --headless --out DIR\n");
    return 2;
}

// What `--headless --drive` runs without a script of its own.
constexpr const char* kDriveScript =
    "wait 1\ndrag 300 240 20 240\nwait 1\ndrag 300 240 20 240\nwait 1\n"
    "drag 300 240 20 240\nwait 2\ntap 98 294\nwait 1\nguide app-nav\n";

int headless(const std::string& scriptPath, const std::string& out,
             const tools::ZuvoPosition& position, const std::string& mic,
             const std::string& userCentre) {
    const auto text = scriptPath.empty() ? std::optional<std::string>(kDriveScript)
                                         : ns::files::readAll(scriptPath);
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
    std::string error;
    if (!app.prepare(true, &error)) {
        std::fprintf(stderr, "zuvo: %s\n", error.c_str());
        return 1;
    }
    app.launch();
    const bool ok = app.run(script, out, &error);
    if (position.kind == tools::ZuvoPosition::kDrive)
        std::printf("zuvo: %s\n", app.collectorReport().c_str());
    app.shutDown();
    if (!ok) {
        std::fprintf(stderr, "zuvo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int windowed(const std::string& screenshot, bool reportLaunch, const tools::ZuvoPosition& position,
             bool guidedTrip, const std::string& mic, const std::string& userCentre) {
    if (!ui::WindowHost::desktopAvailable()) {
        std::fprintf(stderr, "zuvo: no desktop (DISPLAY or WAYLAND_DISPLAY); try --headless\n");
        return 1;
    }
    tools::ZuvoApp app;
    app.setPosition(position);
    app.setDriveEachGuidance(true);
    app.setMicrophone(mic);
    app.setUserCentreState(userCentre);
    std::string error;
    // Loading and setting up the GL driver is the longest single step of a launch; it runs
    // beside the rest of the set-up and the application's launch instead of at the first frame.
    // The home page's full-screen pictures are decoded meanwhile too (the page would decode
    // them at its load otherwise). The driver's loading holds the dynamic loader's lock, which
    // every new thread takes as well: both threads start once the services' threads run, so
    // that no thread start waits for the driver.
    std::jthread warmUp, pictures;
    // The desktop's window opens meanwhile too: its set-up is mostly waiting on the display
    // server and the session bus.
    ui::WindowHost::Opening opening;
    const bool prepared = app.prepare(false, &error, [&warmUp, &pictures, &opening] {
        opening = ui::WindowHost::openInBackground();
        pictures = std::jthread([] { ZVNewHomePageViewController::preloadPictures(); });
        warmUp = std::jthread([] { gl::Context::create(1, 1); });
    });
    if (!prepared) {
        std::fprintf(stderr, "zuvo: %s\n", error.c_str());
        return 1;
    }
    if (pictures.joinable()) pictures.join();
    app.launch();
    auto host = opening.take(&error);
    if (warmUp.joinable()) warmUp.join();
    if (!host) {
        std::fprintf(stderr, "zuvo: no window: %s\n", error.c_str());
        return 1;
    }
    std::shared_ptr<ns::Timer> trip;
    if (guidedTrip) trip = ns::Timer::scheduled(2, true, [&app] { app.startGuidedTrip(); });
    if (screenshot.empty() && !reportLaunch) {
        const int status = host->run();
        if (position.kind == tools::ZuvoPosition::kDrive)
            std::printf("zuvo: %s\n", app.collectorReport().c_str());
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
        std::printf("%s\n", tools::launchReport(app.lastChange()).c_str());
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
    bool isHeadless = false, reportLaunch = false, guidedTrip = false;
    std::string script, out, screenshot, mic, userCentre;
    tools::ZuvoPosition position{tools::ZuvoPosition::kFixed, ""};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--headless")
            isHeadless = true;
        else if (arg == "--script" && hasValue)
            script = argv[++i];
        else if (arg == "--out" && hasValue)
            out = argv[++i];
        else if (arg == "--report-launch")
            reportLaunch = true;
        else if (arg == "--screenshot" && hasValue)
            screenshot = argv[++i];
        else if (arg == "--track" && hasValue && position.kind == tools::ZuvoPosition::kFixed &&
                 position.at.empty())
            position = {tools::ZuvoPosition::kTrack, argv[++i]};
        else if (arg == "--mic" && hasValue && mic.empty())
            mic = argv[++i];
        else if (arg == "--user-centre" && hasValue && userCentre.empty())
            userCentre = argv[++i];
        else if (arg == "--at" && hasValue && position.kind != tools::ZuvoPosition::kTrack &&
                 position.at.empty())
            position.at = argv[++i];
        else if (arg == "--drive" && position.kind == tools::ZuvoPosition::kFixed)
            position.kind = tools::ZuvoPosition::kDrive;
        else if (arg == "--trip")
            guidedTrip = true;
        else
            return usage();
    }
    if (guidedTrip && (isHeadless || position.kind != tools::ZuvoPosition::kDrive)) return usage();
    if (isHeadless) {
        if (reportLaunch) return usage();
        if (out.empty()) return usage();
        if (script.empty() && position.kind != tools::ZuvoPosition::kDrive) return usage();
        return headless(script, out, position, mic, userCentre);
    }
    if (!script.empty() || !out.empty() || (reportLaunch && !screenshot.empty())) return usage();
    return windowed(screenshot, reportLaunch, position, guidedTrip, mic, userCentre);
}
