// The typed journey in a desktop window: zuvo on the sample city driven only by xdotool, as a
// person at the desktop drives it: the first launch's slides swiped, the upgrade offer closed,
// "滨江站" typed into the search input and its suggestion clicked, the second of the three
// routes chosen and started, until the guidance screen shows. The window's picture of the input
// with its suggestions is checked against the headless snapshot of the same screen. Exit 0 when
// all holds. Runs under Xvfb:  xvfb-run -a -s "-screen 0 800x1200x24" zuvo_window_journey
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "app/Guidance/ZVNavViewController.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVSearchInputViewController.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "platform/ui/host/WindowHost.h"
#include "tests/platform/ui/windowcheck/XwdShot.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

// Each step of the journey is given this long on the real clock (planning runs on threads).
constexpr double kStepSeconds = 30;

int fail(const std::string& why) {
    std::cerr << "window journey: " << why << "\n";
    return 1;
}

struct Desk {
    ui::WindowHost& host;
    std::string window;  // "--window ID "
    double scale = 2;

    // The window and the main loop turned until `done`, or false at the bound or when the
    // window closed.
    bool until(const std::function<bool()>& done, double seconds = kStepSeconds) {
        const double end = ns::Clock::monotonic() + seconds;
        while (ns::Clock::monotonic() < end) {
            if (!host.pump()) return false;
            ns::RunLoop::main().runOnce();
            if (done()) return true;
            ns::Clock::sleepFor(0.01);
        }
        return false;
    }
    void idle(double seconds) {
        until([] { return false; }, seconds);
    }
    std::string at(double x, double y) const {
        return window + std::to_string(int(x * scale)) + " " + std::to_string(int(y * scale));
    }
    bool xdotool(const std::string& args) {
        const std::string command = "xdotool " + args;
        const bool ok = std::system(command.c_str()) == 0;
        if (!ok) std::cerr << "window journey: xdotool failed: " << command << "\n";
        return ok;
    }
    // A click at a point of the screen, in points.
    bool click(double x, double y) {
        if (!xdotool("mousemove " + at(x, y) + " click 1")) return false;
        idle(0.3);
        return true;
    }
    // A finger swiped from one point to another over a quarter of a second.
    bool swipe(double x1, double y1, double x2, double y2) {
        std::string args = "mousemove " + at(x1, y1) + " mousedown 1";
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i)
            args += " sleep 0.03 mousemove " +
                    at(x1 + (x2 - x1) * i / kSteps, y1 + (y2 - y1) * i / kSteps);
        args += " mouseup 1";
        if (!xdotool(args)) return false;
        idle(0.3);
        return true;
    }
};

template <typename T>
T* top() {
    return dynamic_cast<T*>(ui::Navigator::shared().topViewController());
}

ZVRouteViewController* routeScreen() {
    for (const auto& vc : ui::Navigator::shared().rootViewController()->viewControllers())
        if (auto* r = dynamic_cast<ZVRouteViewController*>(vc.get())) return r;
    return nullptr;
}

bool alertShown() {
    ui::Window* window = ui::Application::shared().keyWindow();
    if (!window) return false;
    for (const auto& v : window->subviews())
        if (dynamic_cast<ZVAlertView*>(v.get())) return true;
    return false;
}

}  // namespace

int main() {
    platform::test::Sandbox sandbox;
    tools::ZuvoApp app;
    app.setPosition({tools::ZuvoPosition::kFixed, ""});
    std::string error;
    if (!app.prepare(false, &error)) return fail(error);
    auto host = ui::WindowHost::open(nullptr, &error);
    if (!host) return fail("no window: " + error);
    app.launch();
    const uint64_t id = host->nativeWindowId();
    if (id == 0) return fail("not an X11 window");
    Desk desk{*host, "--window " + std::to_string(id) + " "};
    if (!desk.until([&] { return host->framesShown() > 0; })) return fail("nothing shown");
    if (auto shown = host->readBack()) desk.scale = shown->pixelWidth() / 320.0;

    auto& slides = ZVInstructionManager::sharedInstance();
    if (!desk.until([&] { return slides.isShowingInstrunction(); }))
        return fail("the first launch's slides never came");
    for (int page = 0; page < 3 && slides.isShowingInstrunction(); ++page) {
        if (!desk.swipe(300, 240, 20, 240)) return 1;
        desk.idle(0.7);
    }
    if (!desk.until([&] { return !slides.isShowingInstrunction(); }))
        return fail("the slides did not swipe away");
    // The upgrade check's offer: "取消".
    if (!desk.until(alertShown)) return fail("no upgrade offer after the slides");
    if (!desk.click(98, 294) || !desk.until([] { return !alertShown(); }))
        return fail("the upgrade offer did not close");
    desk.idle(1);

    // The go-to button: no microphone here, so the typed input opens.
    if (!desk.click(157, 160) ||
        !desk.until([] { return top<ZVSearchInputViewController>() != nullptr; }))
        return fail("the go-to button did not open the typed input");
    desk.idle(1);
    // Keys go to the focused window; without a window manager nobody focuses it but us.
    if (!desk.xdotool("windowfocus --sync " + std::to_string(id))) return 1;
    // Characters off the keyboard map are typed through a key xdotool maps to each one for a
    // moment: the window reads its keys meanwhile, not after the map is put back.
    const std::string typed = sandbox.root() + "/typed";
    if (std::system(("(xdotool type --delay 400 滨江站; touch " + typed + ") &").c_str()) != 0)
        return fail("cannot start xdotool");
    if (!desk.until([&] { return ns::files::exists(typed); })) return fail("xdotool did not end");
    desk.idle(3);

    // The same screen as the headless program draws it, against what the desktop shows.
    ui::Window* window = ui::Application::shared().keyWindow();
    auto headless = window ? window->snapshot(desk.scale) : nullptr;
    if (!headless) return fail("no headless snapshot");
    host->pump();
    const std::string shotPath = sandbox.root() + "/window.xwd";
    if (std::system(("xwd -silent -id " + std::to_string(id) + " -out " + shotPath).c_str()) != 0)
        return fail("xwd failed");
    const auto shot = ui::testing::readXwd(shotPath);
    if (!shot) return fail("cannot read " + shotPath);
    const double share = ui::testing::changedShare(*headless, *shot);
    std::cerr << "window journey: the typed input differs from its headless snapshot in "
              << share * 100 << " % of pixels\n";
    if (share > ui::testing::kMaxChangedShare) {
        headless->writePng(sandbox.root() + "/headless.png");
        return fail("the window does not show the headless snapshot of the typed input");
    }

    // The first suggestion: the routes are planned on the engine's threads.
    if (!desk.click(160, 132) ||
        !desk.until([] { return routeScreen() && routeScreen()->firstRoute(); }))
        return fail("the suggestion did not open the routes");
    const auto& params = routeScreen()->routeParams();
    const auto end = params.find(kNavMapRouteParamEndName);
    if (end == params.end() || std::any_cast<std::string>(end->second) != "滨江站")
        return fail("the routes do not lead to the typed station");
    desk.idle(2);
    // The second route's tab and its start button.
    if (!desk.click(160, 400)) return 1;
    desk.idle(1.5);
    if (!desk.click(160, 455) || !desk.until([] { return top<ZVNavViewController>() != nullptr; }))
        return fail("the second route's start did not open the guidance screen");
    const auto& guided = top<ZVNavViewController>()->routeInfo;
    if (!guided || guided->routeId.size() < 2 ||
        guided->routeId.compare(guided->routeId.size() - 2, 2, "-1") != 0)
        return fail("guidance was not given the second route");
    std::cerr << "window journey: the guidance screen shows\n";
    app.shutDown();
    return 0;
}
