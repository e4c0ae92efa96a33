// From the launch to the first complete frame of the home page, headless, on a warm cache: the
// city's tiles already in the map's cache and the first-launch slides already seen (the city
// itself is written by the build). Each iteration is a fresh process state over the same home.
// The peak RSS counter (kB) covers the whole process, the cold first launch included; one launch
// in a window, with its private memory, is `zuvo --report-launch` on a used home.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "Common/Log/WebLogger.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Share/ZVShareCenter.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

using tools::launchToHomePage;

void BM_LaunchToFirstHomePageFrame(benchmark::State& state) {
    ns::Log::setSink([](ns::Log::Level, std::string_view) {});
    platform::test::Sandbox sandbox;
    // The first launch fills the tile cache and shows the slides once.
    if (launchToHomePage() < 0) state.SkipWithError("the first launch never settled");
    for (auto _ : state) {
        const double took = launchToHomePage();
        if (took < 0) state.SkipWithError("the home page never settled");
        state.SetIterationTime(took < 0 ? 0 : took);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kB"] = double(usage.ru_maxrss);
    ns::Log::setSink({});
}

}  // namespace

BENCHMARK(BM_LaunchToFirstHomePageFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
