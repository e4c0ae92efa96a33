#pragma once

// The fixture of the journey tests: zuvo prepared and launched in a home of its own, one of
// the scripts of tools/zuvo/journeys/ run into the sandbox, and what the process keeps between
// launches forgotten afterwards.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Route/ZVRouteViewController.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/KeptPicture.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/zuvo/Script.h"
#include "tools/zuvo/ZuvoApp.h"

namespace tools::test {

// The route screen on the navigation stack once it has planned its first route (the engine's
// threads plan it, so it may land after a script's last step); null when the application's
// clock has moved `seconds` and the engine's threads, which run on real time, have still not
// answered after `realSeconds` (a guard against a hang: a loaded machine takes its time).
// `seconds` stays short: past it the application's clock keeps pace with real time, and a
// clock run far ahead of a loaded machine's answer would reach the route screen's own 30 s
// give-up on a stalled service, which cancels the search.
inline ZVRouteViewController* routeScreenWithARoute(double seconds = 2, double realSeconds = 180) {
    const auto routeScreen = []() -> ZVRouteViewController* {
        for (const auto& vc : ui::Navigator::shared().rootViewController()->viewControllers())
            if (auto* r = dynamic_cast<ZVRouteViewController*>(vc.get())) return r;
        return nullptr;
    };
    const auto planned = [&] { return routeScreen() && routeScreen()->firstRoute(); };
    if (ns::RunLoop::main().runUntil(planned, seconds)) return routeScreen();
    // Past the clock's bound the clock keeps pace with the real time the answer takes.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(realSeconds));
    while (!planned() && std::chrono::steady_clock::now() < end)
        ns::RunLoop::main().runUntil(planned, 0.05);
    return planned() ? routeScreen() : nullptr;
}

class Journey : public ::testing::Test {
  protected:
    ~Journey() override {
        app.reset();
        forgetProcess();
    }

    // Prepared and launched at `position` (standing at the city's spot `at`, or the default
    // one), the microphone hearing `mic` when one is given.
    bool launch(ZuvoPosition::Kind position, std::string* error, const std::string& mic = "",
                const std::string& at = "") {
        app = std::make_unique<ZuvoApp>();
        app->setPosition({position, "", at});
        app->setDriveEachGuidance(driveEachGuidance);
        if (!mic.empty()) app->setMicrophone(mic);
        if (!app->prepare(true, error)) return false;
        app->api().setOnChange([] { ns::RunLoop::main().wake(); });
        kept = ui::testing::KeptPicture(1);
        app->setFrameHook([this] {
            // The window host's turn at each frame, as the desktop window repaints there.
            if (keepPicture) kept.repaint();
            if (onFrame) onFrame();
        });
        app->launch();
        return true;
    }

    // Launched standing in the city (the microphone hearing `mic` when one is given), on Wi-Fi (the
    // home page's cards ask the network first, and the suite runs where only loopback is up), past
    // the first launch's slides and the upgrade offer.
    bool launchPastTheFirstScreens(std::string* error, const std::string& mic = "") {
        net::test::set(net::kReachableViaWiFi);
        if (!launch(ZuvoPosition::kFixed, error, mic)) return false;
        for (int page = 0;
             page < 10 && ZVInstructionManager::sharedInstance().isShowingInstrunction(); ++page) {
            app->drag(300, 240, 20, 240);
            app->advance(1);
        }
        // The upgrade offer comes with the answer to a request asked once the slides are gone,
        // which a loaded machine's loopback may give after many frames: the clock waits for it.
        for (int i = 0; i < 40 && !alert(); ++i) {
            app->advance(0.25);
            app->giveRealTime(0.25);
        }
        for (int i = 0; i < 5 && alert(); ++i) {
            alert()->dismiss();
            app->advance(0.5);
        }
        app->advance(1);
        return true;
    }

    static ZVAlertView* alert() {
        for (const auto& v : ui::Application::shared().keyWindow()->subviews())
            if (auto* a = dynamic_cast<ZVAlertView*>(v.get())) return a;
        return nullptr;
    }

    static ParsedScript script(const std::string& name) {
        const auto text = ns::files::readAll(std::string(ZUVO_SOURCE_DIR) +
                                             "/tools/zuvo/journeys/" + name + ".txt");
        if (!text) return {{}, ScriptError{0, "no journey " + name}};
        return parseScript(*text);
    }

    bool run(const std::string& name, std::string* error) {
        return app->run(script(name), out(), error);
    }

    // The process ended as a person ends it, the next launch to come on the home it left;
    // that launch's pictures and prompts go to out()'s "again" folder.
    void endOnTheSameHome() {
        app.reset();
        forgetProcess();
        pass = "/again";
    }

    std::string out() const { return sandbox.root() + "/out" + pass; }

    // The journey `name` again as the next launch on the home the last one left, in a process
    // of its own (`zuvo --headless` with `arguments`, on Wi-Fi when `onWiFi`) whose pictures
    // and prompts go to out() after endOnTheSameHome; false with what it said when it does not
    // run to its end.
    ::testing::AssertionResult runAgainInItsOwnProcess(const std::string& name,
                                                       const std::string& arguments,
                                                       bool onWiFi = false) {
        const auto steps = ns::files::readAll(std::string(ZUVO_SOURCE_DIR) +
                                              "/tools/zuvo/journeys/" + name + ".txt");
        if (!steps) return ::testing::AssertionFailure() << "no journey " << name;
        const std::string cancel = "\ntap 98 294\n";
        const size_t at = steps->find(cancel);
        const std::string later = sandbox.root() + "/" + name + "-later.txt";
        if (!ns::files::writeAtomically(
                later, at == std::string::npos ? *steps : steps->substr(at + cancel.size())))
            return ::testing::AssertionFailure() << "cannot write " << later;
        const std::string log = sandbox.root() + "/zuvo.log";
        // The network the machine has is not what the journeys are about (only loopback is up
        // where the suite runs); those that need one are on Wi-Fi, as their first run was.
        const std::string command = std::string(onWiFi ? "ZUVO_NETWORK=wifi " : "") + ZUVO_BIN +
                                    " --headless " + arguments + " --script " + later + " --out " +
                                    out() + " > " + log + " 2>&1";
        const int status = std::system(command.c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << ns::files::readAll(log).value_or("");
    }

    // Every prompt of the drive kept as a WAV, from the start to the one that speaks of the
    // arrival.
    void expectPromptsToArrival(const std::string& folder,
                                const char* arrival = "到达目的地") const {
        const std::string dir = out() + "/" + folder;
        const auto prompts = ns::files::readAll(dir + "/prompts.txt").value_or("");
        EXPECT_EQ(prompts.rfind("01.wav  出发", 0), 0u) << prompts;
        EXPECT_NE(prompts.find(arrival), std::string::npos) << prompts;
        // Arrival times spoken ("…，08:03到达", "到达时间08:03") are of the application's clock,
        // which the drive has just moved on: within minutes of it, whatever the real time.
        std::tm local{};
        // With no application here, the clock a process of its own stopped at on the home.
        const double stopped = std::strtod(
            ns::files::readAll(sandbox.root() + "/.headless-clock").value_or("0").c_str(), nullptr);
        const std::time_t at = std::time_t(app ? ns::Clock::now() : stopped);
        localtime_r(&at, &local);
        const int minuteOfDay = local.tm_hour * 60 + local.tm_min;
        static const std::regex clock("([0-2][0-9]):([0-5][0-9])");
        for (std::sregex_iterator m(prompts.begin(), prompts.end(), clock), end; m != end; ++m) {
            const int spoken = std::stoi((*m)[1]) * 60 + std::stoi((*m)[2]);
            const int apart = std::abs(spoken - minuteOfDay) % (24 * 60);
            EXPECT_LE(std::min(apart, 24 * 60 - apart), 15) << m->str() << " in " << prompts;
        }
        const auto wav = ns::files::readAll(dir + "/01.wav").value_or("");
        EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
        EXPECT_GT(wav.size(), 16000u) << "half a second of 16-bit speech at least";
    }

    void expectShots(std::initializer_list<const char*> names) const {
        for (const char* name : names)
            EXPECT_TRUE(ns::files::exists(out() + "/" + name + ".png")) << name;
    }

    platform::test::Sandbox sandbox;
    std::unique_ptr<ZuvoApp> app;
    // The window's picture kept as the desktop window keeps it, repainted at every frame with
    // what the window's damage says changed, when `keepPicture`; `onFrame` runs after it.
    bool keepPicture = false;
    // At scale 1: a whole repaint costs a quarter of one at 2, and catches what damage misses.
    ui::testing::KeptPicture kept{1};
    std::function<void()> onFrame;
    // Under out(): "" on the first launch, "/again" after endOnTheSameHome.
    std::string pass;
    // As in a window: the car drives each guidance as it starts, without a drive step.
    bool driveEachGuidance = false;
};

}  // namespace tools::test
