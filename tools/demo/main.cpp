// The demo: runs the main job on the embedded default data and writes what a person would look
// at under the output folder given as the argument: map PNGs, the guidance prompts of a
// replayed trip, spoken prompts as WAV, and demo.log with what each step did. With --window it
// shows the map view in a desktop window instead, until the window is closed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ns/Files.h"
#include "platform/ns/LogLevel.h"
#include "tools/CommandLine.h"
#include "tools/demo/DemoFailure.h"

#ifdef ZUVO_DEMO_MAP
#include "tools/demo/DemoMap.h"
#endif
#ifdef ZUVO_DEMO_SDK_ANNOTATIONS
#include "tools/demo/DemoSdkAnnotations.h"
#endif
#ifdef ZUVO_DEMO_GUIDANCE
#include "tools/demo/DemoGuidance.h"
#include "tools/demo/DemoLogging.h"
#endif
#ifdef ZUVO_DEMO_SPEECH
#include "tools/demo/DemoSpeech.h"
#endif
#ifdef ZUVO_DEMO_CITY_ROUTE
#include "tools/demo/DemoCityRoute.h"
#endif
#ifdef ZUVO_DEMO_QUERIES
#include "tools/demo/DemoQueries.h"
#endif
#ifdef ZUVO_DEMO_ROUTE_OVERLAY
#include "tools/demo/DemoRouteOverlay.h"
#endif
#ifdef ZUVO_DEMO_KIT
#include "tools/demo/DemoKit.h"
#endif
#ifdef ZUVO_DEMO_SDK
#include "tools/demo/DemoSdk.h"
#endif
#ifdef ZUVO_DEMO_ROUTE_PANEL
#include "tools/demo/DemoRoutePanel.h"
#endif
#ifdef ZUVO_DEMO_HOME
#include "tools/demo/DemoHome.h"
#endif
#ifdef ZUVO_DEMO_FAVOURITES
#include "tools/demo/DemoFavourites.h"
#endif

namespace {

using Step = std::function<void(const std::filesystem::path&, std::ostream&)>;

#if defined(ZUVO_DEMO_GUIDANCE) && defined(ZUVO_DEMO_SPEECH)
// Speaks the prompts of the replayed trip, read back from guidance.log, whose lines are
// "HH:MM:SS  next N m  end M m  <prompt>", into prompt-trip-NN.wav.
void speakTripPrompts(const std::filesystem::path& out, std::ostream& log) {
    std::ifstream in(out / "guidance.log");
    std::vector<std::pair<std::string, std::string>> prompts;
    const std::string marker = " m  ";
    for (std::string line; std::getline(in, line);) {
        const size_t end = line.find("  end ");
        const size_t text = end == std::string::npos ? end : line.find(marker, end);
        if (text == std::string::npos) continue;
        char name[32];
        std::snprintf(name, sizeof name, "trip-%02zu", prompts.size() + 1);
        prompts.emplace_back(name, line.substr(text + marker.size()));
    }
    speakPrompts(out, log, prompts);
}
#endif

// Writes each line both to the terminal and to demo.log.
class TeeBuf : public std::streambuf {
  public:
    TeeBuf(std::streambuf* a, std::streambuf* b) : a_(a), b_(b) {}

  protected:
    int overflow(int c) override {
        if (c == EOF) return !EOF;
        return a_->sputc(static_cast<char>(c)) == EOF || b_->sputc(static_cast<char>(c)) == EOF
                   ? EOF
                   : c;
    }
    int sync() override { return a_->pubsync() | b_->pubsync(); }

  private:
    std::streambuf* a_;
    std::streambuf* b_;
};

}  // namespace

int main(int argc, char** argv) {
    // The map engine's trace (info) stays off the terminal and the demo's own lines on it, as in
    // zuvo, unless ZUVO_LOG asks otherwise.
    ns::quietEnginesUnlessAsked();
    if (const auto done = tools::checkWords(
            argc, argv, "zuvo_demo", "usage: zuvo_demo [--window] [output folder]", {"--window"}))
        return *done;
    std::string folder = "out/demo";
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--window")
            window = true;
        else
            folder = arg;
    }
    const std::filesystem::path out = std::filesystem::absolute(folder);
    std::filesystem::create_directories(out);
    // The screens keep their stores (usage log, settings) in a home of the demo's own, never in
    // the user's; the steps with stores of their own set theirs and come back to it.
    ::setenv("ZUVO_HOME", (out / "demo-home").c_str(), 1);
    ns::paths::ensureSandbox();
    std::ofstream file(out / "demo.log");
    TeeBuf tee(std::cout.rdbuf(), file.rdbuf());
    std::ostream log(&tee);

    if (window) {
#ifdef ZUVO_DEMO_SDK
        return demoSdkWindow(out, log) ? 0 : 1;
#else
        log << "zuvo demo: this build has no map view to show\n";
        return 1;
#endif
    }
    std::vector<std::pair<std::string, Step>> steps;
#ifdef ZUVO_DEMO_MAP
    steps.emplace_back("map", demoMap);
#endif
#ifdef ZUVO_DEMO_SDK
    steps.emplace_back("map view", demoSdkMap);
#endif
#ifdef ZUVO_DEMO_SDK_ANNOTATIONS
    steps.emplace_back("map view annotations", demoSdkAnnotations);
#endif
#ifdef ZUVO_DEMO_GUIDANCE
    steps.emplace_back("guidance", demoGuidance);
#endif
#ifdef ZUVO_DEMO_CITY_ROUTE
    steps.emplace_back("city route", demoCityRoute);
#endif
#ifdef ZUVO_DEMO_ROUTE_OVERLAY
    steps.emplace_back("route overlay", demoRouteOverlay);
#endif
#ifdef ZUVO_DEMO_SPEECH
    steps.emplace_back("speech", demoSpeech);
#endif
#if defined(ZUVO_DEMO_GUIDANCE) && defined(ZUVO_DEMO_SPEECH)
    steps.emplace_back("trip prompts spoken", speakTripPrompts);
#endif
#ifdef ZUVO_DEMO_LOGGING
    steps.emplace_back("usage and track logging", demoLogging);
#endif
#ifdef ZUVO_DEMO_QUERIES
    steps.emplace_back("server queries", demoQueries);
#endif
#ifdef ZUVO_DEMO_KIT
    steps.emplace_back("ui kit", demoKit);
#endif
#ifdef ZUVO_DEMO_ROUTE_PANEL
    steps.emplace_back("route panel", demoRoutePanel);
#endif
#ifdef ZUVO_DEMO_HOME
    steps.emplace_back("home widgets", demoHome);
#endif
#ifdef ZUVO_DEMO_FAVOURITES
    steps.emplace_back("favourites screen", demoFavourites);
#endif
    for (const auto& [name, step] : steps) {
        const auto start = std::chrono::steady_clock::now();
        log << "== " << name << "\n";
        step(out, log);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        log << "== " << name << " done in " << ms.count() << " ms\n";
    }
    log << "zuvo demo: output in " << out.string() << "\n";
    log.flush();
    if (demo::stepFailed()) {
        std::cerr << "zuvo demo: a step failed; its line above says why\n";
        return 1;
    }
    return 0;
}
