// pan_frames: how smoothly the map pans in a desktop window. zuvo's map screen in a real window
// (Xvfb is enough; bench/pan_frames.sh starts one), a circular drag of the mouse driven through
// the X server by xdotool, and the main loop turned as the window host turns it, timing every
// frame the window shows while the finger is down.
//   pan_frames [--zoom-in N] [--seconds 10] [--radius 120] [--period 2.5] [--png FILE]
// (--zoom-in: taps of the map screen's zoom-in button before the drag.)
// Prints frames per second, the median, 99th percentile and worst frame, and where the main
// loop's time went (the map's GL frame and read-back, the window's repaint).
#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/GLView.h"
#include "platform/ui/Window.h"
#include "platform/ui/host/WindowHost.h"
#include "tools/CommandLine.h"
#include "tools/zuvo/ZuvoApp.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size()))) - 1);
    return v[i];
}

// The drag as an xdotool command file: press at the circle's start, go round, release.
std::string writeDrag(unsigned long window, double cx, double cy, double radius, double period,
                      double seconds) {
    char path[] = "/tmp/pan-frames-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    std::ofstream out(path);
    constexpr double kStep = 1.0 / 120;  // a mouse reporting at 120 Hz
    const auto at = [&](double t) {
        const double a = 2 * M_PI * t / period;
        return std::pair<int, int>(int(std::lround(cx + radius * std::cos(a))),
                                   int(std::lround(cy + radius * std::sin(a))));
    };
    auto [x0, y0] = at(0);
    out << "mousemove --window " << window << " " << x0 << " " << y0 << "\n";
    out << "mousedown 1\n";
    for (double t = kStep; t <= seconds; t += kStep) {
        auto [x, y] = at(t);
        out << "sleep " << kStep << "\n";
        out << "mousemove --window " << window << " " << x << " " << y << "\n";
    }
    out << "mouseup 1\n";
    return path;
}

// The window's visible GL view (the map), the largest when there are several.
ui::GLView* findMap(ui::View* view) {
    if (view == nullptr || view->isHidden()) return nullptr;
    if (auto* gl = dynamic_cast<ui::GLView*>(view)) return gl;
    ui::GLView* best = nullptr;
    for (const auto& sub : view->subviews()) {
        ui::GLView* gl = findMap(sub.get());
        if (gl && (!best || gl->bounds().width * gl->bounds().height >
                                best->bounds().width * best->bounds().height))
            best = gl;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10, radius = 120, period = 2.5;
    int zoomIns = 0;
    std::string png;
    constexpr const char* kHint =
        "usage: pan_frames [--seconds S] [--radius PX] [--period S] [--zoom-in N] [--png FILE]";
    const std::optional<tools::Options> words = tools::readOptions(argc, argv, "pan_frames", kHint,
                                                                   {{"--seconds", "S"},
                                                                    {"--radius", "PX"},
                                                                    {"--period", "S"},
                                                                    {"--zoom-in", "N"},
                                                                    {"--png", "FILE"}});
    if (!words) return 2;
    if (words->help) {
        std::printf("%s\n", kHint);
        return 0;
    }
    for (const auto& [option, value] : words->given) {
        if (option == "--seconds")
            seconds = std::atof(value.c_str());
        else if (option == "--radius")
            radius = std::atof(value.c_str());
        else if (option == "--period")
            period = std::atof(value.c_str());
        else if (option == "--zoom-in")
            zoomIns = std::atoi(value.c_str());
        else
            png = value;
    }
    if (!ui::WindowHost::desktopAvailable()) {
        std::fprintf(stderr, "pan_frames: no DISPLAY (run it through bench/pan_frames.sh)\n");
        return 1;
    }
    tools::ZuvoApp app;
    app.setPosition({tools::ZuvoPosition::kFixed, ""});
    std::string error;
    if (!app.prepare(false, &error)) {
        std::fprintf(stderr, "pan_frames: %s\n", error.c_str());
        return 1;
    }
    app.launch();
    auto host = ui::WindowHost::open(nullptr, &error);
    if (!host) {
        std::fprintf(stderr, "pan_frames: no window: %s\n", error.c_str());
        return 1;
    }
    app.setFrameHook([&] { host->pump(); });
    // Past the first launch's slides and the upgrade prompt to the map screen, settled, on the
    // real clock so that their animations run out.
    const auto turnFor = [&](double realSeconds) {
        const auto end = Clock::now() + std::chrono::milliseconds(int(realSeconds * 1000));
        while (Clock::now() < end) {
            ns::RunLoop::main().runOnce();
            host->pump();
            SDL_Delay(5);
        }
    };
    app.settle();
    app.tap(294, 46);  // the slides' close button
    turnFor(2);
    app.tap(98, 294);  // "取消" on the upgrade prompt
    turnFor(1);
    app.open("Zuvo://map");
    turnFor(1);
    for (int i = 0; i < zoomIns; ++i) {
        app.tap(38, 391);  // the zoom-in button
        turnFor(0.5);
    }
    app.settle();
    app.setFrameHook({});

    const unsigned long window = host->nativeWindowId();
    const double scale = ui::Screen::main().scale();
    const double width = ui::Screen::main().bounds().width * scale,
                 height = ui::Screen::main().bounds().height * scale;
    const std::string drag = writeDrag(window, width / 2.0, height / 2.0, radius, period, seconds);
    if (window == 0 || drag.empty()) {
        std::fprintf(stderr, "pan_frames: no X11 window to drive\n");
        return 1;
    }
    const char* args[] = {"xdotool", drag.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdotool", nullptr, nullptr, const_cast<char**>(args), environ) != 0) {
        std::fprintf(stderr, "pan_frames: cannot run xdotool\n");
        return 1;
    }

    // The window host's own loop, timed.
    ns::RunLoop& loop = ns::RunLoop::main();
    std::vector<Clock::time_point> shown;
    Clock::duration inPump{}, inLoop{}, waiting{};
    ui::GLView* map = findMap(ui::Window::keyWindow());
    if (map == nullptr) {
        std::fprintf(stderr, "pan_frames: no map on screen\n");
        return 1;
    }
    // A frame is a repaint of the window showing a map frame it has not shown before.
    const gfx::Image* mapFrame = map->lastFrame().get();
    uint64_t framesBefore = host->framesShown();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        const auto t0 = Clock::now();
        if (!host->pump()) break;
        const auto t1 = Clock::now();
        if (host->framesShown() != framesBefore) {
            framesBefore = host->framesShown();
            if (map->lastFrame().get() != mapFrame) shown.push_back(t1);
            mapFrame = map->lastFrame().get();
        }
        loop.runOnce();
        const auto t2 = Clock::now();
        const double due = loop.nextDue() - ns::Clock::monotonic();
        const double wait = std::clamp(due, 0.0, 1.0 / 60);
        SDL_WaitEventTimeout(nullptr, int(wait * 1000));
        const auto t3 = Clock::now();
        if (!shown.empty()) inPump += t1 - t0, inLoop += t2 - t1, waiting += t3 - t2;
    }
    std::remove(drag.c_str());
    if (!png.empty()) {
        const auto shot = host->readBack();
        if (!shot || !shot->writePng(png)) std::fprintf(stderr, "pan_frames: no picture\n");
    }
    app.shutDown();
    if (shown.size() < 2) {
        std::fprintf(stderr, "pan_frames: the window showed %zu frames\n", shown.size());
        return 1;
    }
    std::vector<double> frames;
    for (size_t i = 1; i < shown.size(); ++i) frames.push_back(ms(shown[i] - shown[i - 1]));
    const double total = ms(shown.back() - shown.front());
    const double median = percentile(frames, 0.5), p99 = percentile(frames, 0.99),
                 worst = *std::max_element(frames.begin(), frames.end());
    std::printf("circular drag, radius %.0f px, %.1f s a turn, over %.2f s: %zu frames\n", radius,
                period, total / 1000, frames.size());
    std::printf("%.1f fps, frame median %.1f ms, p99 %.1f ms, worst %.1f ms, over 50 ms: %zd\n",
                double(frames.size()) * 1000 / total, median, p99, worst,
                std::count_if(frames.begin(), frames.end(), [](double f) { return f > 50; }));
    std::printf("main loop: window repaint %.0f ms, run loop (map frame) %.0f ms, idle %.0f ms\n",
                ms(inPump), ms(inLoop), ms(waiting));
    return 0;
}
