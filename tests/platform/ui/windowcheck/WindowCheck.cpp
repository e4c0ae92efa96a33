// Opens the end-to-end screen in a desktop window, screenshots the X window with xwd, compares
// it with the headless snapshot, then through xdotool clicks the button, drags with Ctrl for
// two fingers, rolls the wheel and types to the first responder; last, an idle window sleeps
// until work from another thread wakes it. Exit 0 when all holds.
// Runs under Xvfb in CI:  xvfb-run -a -s "-screen 0 800x1200x24" ui_window_check
// With --show it only shows the screen until the window is closed, for a person to try.
#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/host/WindowHost.h"
#include "tests/platform/ui/ScreenScene.h"
#include "tests/platform/ui/windowcheck/XwdShot.h"
#include "tools/CommandLine.h"

using ui::testing::changedShare;
using ui::testing::kMaxChangedShare;
using ui::testing::readXwd;
using ui::testing::Shot;

namespace {

constexpr double kBoundSeconds = 10;

bool pumpUntil(ui::WindowHost& host, const std::function<bool()>& done) {
    const double end = ns::Clock::monotonic() + kBoundSeconds;
    while (ns::Clock::monotonic() < end) {
        if (!host.pump()) return false;
        ns::RunLoop::main().runOnce();
        if (done()) return true;
        ns::Clock::sleepFor(0.02);
    }
    return false;
}

std::string pixels(ui::Point p) {
    return std::to_string(int(p.x * 2)) + " " + std::to_string(int(p.y * 2));
}

// Takes keyboard text while first responder.
struct Typist : ui::View {
    std::string typed;
    bool canBecomeFirstResponder() const override { return true; }
    void insertText(const std::string& text) override { typed += text; }
};

// Ends the host's run(), from any thread.
void closeWindow() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// How many times the thread `tid` of this process has blocked: each wait that ended, once a
// wake-up; -1 when the kernel does not say.
long blockings(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

// A window with nothing to do sleeps with no deadline: its main thread is not woken once in a
// second of idleness (at most a few for the desktop's own events); and work posted from another
// thread wakes it at once. Empty when it holds, else what failed.
std::string checkSleepsUntilWorkComes(ui::WindowHost& host) {
    constexpr long kMostWakeUpsInAnIdleSecond = 5;
    const pid_t mainThread = gettid();
    std::atomic<bool> ran{false}, guarded{false};
    std::atomic<long> wakeUps{-1};
    std::thread poster([&] {
        const double end = ns::Clock::monotonic() + kBoundSeconds;
        while (!host.asleep() && ns::Clock::monotonic() < end) ns::Clock::sleepFor(0.005);
        // The second measured, not a wait for work: nothing is posted during it.
        const long before = blockings(mainThread);
        ns::Clock::sleepFor(1);
        const long after = blockings(mainThread);
        if (before >= 0 && after >= 0) wakeUps = after - before;
        ns::RunLoop::main().post([&] {
            ran = true;
            closeWindow();
        });
        // A guard against a host that never wakes: the check fails rather than hangs.
        while (!ran && ns::Clock::monotonic() < end + kBoundSeconds) ns::Clock::sleepFor(0.005);
        if (!ran) {
            guarded = true;
            closeWindow();
        }
    });
    host.run();
    poster.join();
    if (wakeUps < 0) return "the kernel does not count the main thread's wake-ups";
    if (wakeUps > kMostWakeUpsInAnIdleSecond)
        return "an idle window's main thread woke " + std::to_string(wakeUps) +
               " times in a second";
    if (guarded) return "work posted from another thread did not wake the sleeping window";
    return {};
}

// A GL frame that changed only in a square is repainted only around it, and the window then
// shows, pixel for pixel, what a whole repaint shows. Empty when it holds, else what failed.
std::string checkPartialRepaint(ui::testing::Scene& scene, ui::WindowHost& host) {
    // In the framebuffer's pixels, rows from the bottom, away from the quarters' edge.
    const ui::GLView::PixelRect square{100, 60, 132, 92};
    if (!scene.gl->makeCurrent()) return "no GL context";
    glEnable(GL_SCISSOR_TEST);
    glScissor(square.left, square.bottom, square.right - square.left, square.top - square.bottom);
    glClearColor(0.8f, 0.1f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    scene.gl->present(square);
    const uint64_t shown = host.framesShown();
    if (!pumpUntil(host, [&] { return host.framesShown() > shown; })) return "no repaint";
    const ui::Rect drawn = host.lastRepaint();
    // The square is 32 pixels a side; a pixel more each way is allowed for.
    if (drawn.width > 36 || drawn.height > 36)
        return "a square of 32 pixels repainted " + std::to_string(int(drawn.width)) + " x " +
               std::to_string(int(drawn.height)) + " pixels";
    auto whole = scene.window->snapshot(2);
    auto back = host.readBack();
    int differing = 0;
    for (int y = 0; y < back->pixelHeight(); ++y) {
        for (int x = 0; x < back->pixelWidth(); ++x)
            differing += (back->pixel(x, y) & 0xFFFFFF) != (whole->pixel(x, y) & 0xFFFFFF);
    }
    if (differing > 0)
        return std::to_string(differing) + " pixels differ from a whole repaint after a square's";
    return {};
}

int fail(const std::string& why) {
    std::cerr << "window check: " << why << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto done = tools::checkWords(argc, argv, "ui_window_check",
                                            "usage: ui_window_check [--show]", {"--show"}))
        return *done;
    const bool show = argc > 1 && std::string(argv[1]) == "--show";
    platform::test::Sandbox sandbox;
    ns::Device device;
    device.screen = {320, 568};
    device.scale = 2;
    ns::test::setDevice(device);

    auto scene = ui::testing::buildScene();
    // The desktop window opens on a thread of its own while the frame is drawn, as the
    // application opens it beside its launch; input then reaches it on this thread.
    auto opening = ui::WindowHost::openInBackground(scene->window.get());
    if (!ui::testing::drawGlFrame(*scene->gl)) return fail("no GL frame");
    auto headless = scene->window->snapshot(2);

    std::string error;
    auto host = opening.take(&error);
    if (!host) return fail("no window: " + error);
    if (show) return host->run();
    // Without a sound card nothing of SDL's audio is left running (its device watch).
    if (!host->audioAvailable() && SDL_WasInit(SDL_INIT_AUDIO) != 0)
        return fail("no sound card, yet SDL's audio stays up");
    if (!pumpUntil(*host, [&] { return host->framesShown() > 0; })) return fail("nothing shown");
    // Give the X server the frame before looking at it.
    for (int i = 0; i < 5; ++i) host->pump(), ns::Clock::sleepFor(0.02);

    const double readBack = changedShare(*headless, [&] {
        auto back = host->readBack();
        Shot s;
        s.width = back->pixelWidth(), s.height = back->pixelHeight();
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) s.rgb.push_back(back->pixel(x, y) & 0xFFFFFF);
        }
        return s;
    }());
    std::cerr << "window check: surface read-back differs in " << readBack * 100
              << " % of pixels\n";

    if (const std::string why = checkPartialRepaint(*scene, *host); !why.empty()) return fail(why);
    std::cerr << "window check: a GL frame changed in a square repainted only around it\n";
    headless = scene->window->snapshot(2);

    const uint64_t id = host->nativeWindowId();
    if (id == 0) return fail("not an X11 window");
    const std::string shotPath = sandbox.root() + "/window.xwd";
    const std::string xwd = "xwd -silent -id " + std::to_string(id) + " -out " + shotPath;
    if (std::system(xwd.c_str()) != 0) return fail("xwd failed: " + xwd);
    auto shot = readXwd(shotPath);
    if (!shot) return fail("cannot read " + shotPath);
    const double share = changedShare(*headless, *shot);
    std::cerr << "window check: the X window differs in " << share * 100 << " % of pixels\n";
    if (share > kMaxChangedShare) {
        headless->writePng(sandbox.root() + "/headless.png");
        return fail("the window does not show the snapshot");
    }

    const std::string window = "--window " + std::to_string(id) + " ";
    const std::string click =
        "xdotool mousemove " + window + pixels(ui::testing::kButtonFrame.center()) + " click 1";
    if (std::system(click.c_str()) != 0) return fail("xdotool failed: " + click);
    if (!pumpUntil(*host, [&] { return scene->presses == 1; })) {
        return fail("the click never reached the button");
    }
    std::cerr << "window check: the click reached the button\n";

    // Ctrl and a drag are two fingers mirrored about the window's centre.
    std::vector<std::pair<ui::TouchPhase, std::vector<ui::Point>>> seen;
    scene->gl->addGestureRecognizer(std::make_shared<ui::TouchRecognizer>(
        [&](ui::TouchPhase phase, const ui::Touches& touches, size_t) {
            std::vector<ui::Point> at;
            for (const ui::Touch* t : touches) at.push_back(t->location);
            seen.emplace_back(phase, at);
        }));
    const ui::Point from = ui::testing::kGlFrame.center(), to{from.x + 40, from.y + 30};
    // Keys go to the focused window; without a window manager nobody focuses it but us.
    const std::string focus = "xdotool windowfocus --sync " + std::to_string(id);
    if (std::system(focus.c_str()) != 0) return fail("xdotool failed: " + focus);
    const std::string pinch = "xdotool mousemove " + window + pixels(from) +
                              " keydown ctrl mousedown 1 mousemove " + window + pixels(to) +
                              " mouseup 1 keyup ctrl";
    if (std::system(pinch.c_str()) != 0) return fail("xdotool failed: " + pinch);
    if (!pumpUntil(*host,
                   [&] { return !seen.empty() && seen.back().first == ui::TouchPhase::kEnded; })) {
        return fail("the two-finger drag never ended");
    }
    const auto& [phase, began] = seen.front();
    const ui::Point centre = scene->window->bounds().center();
    if (phase != ui::TouchPhase::kBegan || began.size() != 2 ||
        std::abs(began[0].x + began[1].x - 2 * centre.x) > 1 ||
        std::abs(began[0].y + began[1].y - 2 * centre.y) > 1) {
        return fail("ctrl and a drag did not make two fingers about the centre: " +
                    std::to_string(began.size()) + " fingers, phase " + std::to_string(int(phase)));
    }
    std::cerr << "window check: ctrl and a drag made two fingers about the centre\n";

    // The right button is two fingers without a key.
    seen.clear();
    const std::string twist = "xdotool mousemove " + window + pixels(from) +
                              " mousedown 3 mousemove " + window + pixels(to) + " mouseup 3";
    if (std::system(twist.c_str()) != 0) return fail("xdotool failed: " + twist);
    if (!pumpUntil(*host,
                   [&] { return !seen.empty() && seen.back().first == ui::TouchPhase::kEnded; })) {
        return fail("the right-button drag never ended");
    }
    if (seen.front().second.size() != 2) return fail("the right button did not make two fingers");
    std::cerr << "window check: the right button made two fingers\n";

    // A wheel notch up is two fingers spreading about the pointer; down, closing.
    for (const int button : {4, 5}) {
        seen.clear();
        const ui::Point p{from.x - 30, from.y + 20};
        const std::string wheel =
            "xdotool mousemove " + window + pixels(p) + " click " + std::to_string(button);
        if (std::system(wheel.c_str()) != 0) return fail("xdotool failed: " + wheel);
        if (!pumpUntil(*host, [&] {
                return !seen.empty() && seen.back().first == ui::TouchPhase::kEnded;
            })) {
            return fail("the wheel made no pinch");
        }
        const auto spread = [](const std::vector<ui::Point>& f) {
            return f.size() == 2 ? std::hypot(f[1].x - f[0].x, f[1].y - f[0].y) : 0.0;
        };
        const auto& first = seen.front().second;
        const auto& last = seen.back().second;
        if (first.size() != 2 || last.size() != 2 ||
            std::abs((first[0].x + first[1].x) / 2 - p.x) > 1 ||
            std::abs((first[0].y + first[1].y) / 2 - p.y) > 1)
            return fail("the wheel's fingers are not about the pointer");
        if ((button == 4) != (spread(last) > spread(first)))
            return fail("wheel button " + std::to_string(button) + " pinched the wrong way");
    }
    std::cerr << "window check: the wheel pinched about the pointer\n";

    // Notches rolled faster than a pinch runs zoom as far as slow ones: those that come while
    // one runs pinch together after it.
    seen.clear();
    const std::string roll =
        "xdotool mousemove " + window + pixels(from) + " click --repeat 3 --delay 60 4";
    if (std::system(roll.c_str()) != 0) return fail("xdotool failed: " + roll);
    const auto zoomed = [&] {
        double scale = 1, began = 0;
        for (const auto& [phase, at] : seen) {
            const double d = at.size() == 2 ? std::hypot(at[1].x - at[0].x, at[1].y - at[0].y) : 0;
            if (phase == ui::TouchPhase::kBegan) began = d;
            if (phase == ui::TouchPhase::kEnded && began > 0) scale *= d / began;
        }
        return scale;
    };
    const double threeNotches = std::pow(1.25, 3);
    pumpUntil(*host, [&] { return zoomed() > threeNotches * 0.99; });
    if (std::abs(zoomed() - threeNotches) > 0.01)
        return fail("three quick wheel notches spread the fingers " + std::to_string(zoomed()) +
                    " times, not " + std::to_string(threeNotches));
    std::cerr << "window check: every quick wheel notch pinched\n";

    // The desktop's keyboard types: the phone's takes no room.
    if (ui::Keyboard::height() != 0 || ui::Keyboard::frame().height != 0)
        return fail("the phone's keyboard takes room in a desktop window");

    // Typed text goes to the first responder.
    auto typist = std::make_shared<Typist>();
    scene->window->addSubview(typist);
    typist->becomeFirstResponder();
    const std::string type = "xdotool type --delay 20 zuvo";
    if (std::system(type.c_str()) != 0) return fail("xdotool failed: " + type);
    if (!pumpUntil(*host, [&] { return typist->typed == "zuvo"; })) {
        return fail("typing reached the first responder as \"" + typist->typed + "\"");
    }
    std::cerr << "window check: typing reached the first responder\n";

    // Last, as it closes the window.
    if (const std::string why = checkSleepsUntilWorkComes(*host); !why.empty()) return fail(why);
    std::cerr << "window check: an idle window slept until work from another thread woke it\n";
    return 0;
}
