// The city pack screen opened on its download manager over a table of 400 packs, to its first
// frame on the 320 × 480 window.
#include <benchmark/benchmark.h>

#include "app/CityPack/NVMCityPackService.h"
#include "app/CityPack/Screen/ZVCityViewController.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kPacks = 400;

void OpenOnFourHundredPacks(benchmark::State& state) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install();
    ns::Device d;
    d.screen = {320, 480};
    d.scale = 2;
    ns::test::setDevice(d);
    net::test::set(net::kReachableViaWiFi);
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto& navigator = ui::Navigator::shared();
    navigator.setWindow(window);
    navigator.map("Zuvo://root",
                  [](const ui::URLMatch&) { return std::make_shared<ui::ViewController>(); });
    navigator.map("Zuvo://city/(initWithUpdateAvailable:)", [](const ui::URLMatch& m) {
        return std::make_shared<ZVCityViewController>(m.flag(0));
    });
    navigator.open("Zuvo://root");
    auto& service = NVMCityPackService::sharedInstance();
    service.reset();
    std::vector<NVMCityPackPtr> downloading, downloaded;
    for (int i = 0; i < kPacks; ++i) {
        auto p = std::make_shared<NVMCityPack>("城" + std::to_string(i));
        p->setVersion("1");
        p->setSize(3 << 20);
        p->setDownloadStartTime(i);
        p->setDownloadCompelteTime(i);
        (i % 2 ? downloaded : downloading).push_back(p);
    }
    service.setDownloading(downloading);
    service.setDownloaded(downloaded);
    for (auto _ : state) {
        navigator.open("Zuvo://city/1");
        auto frame = window->snapshot();
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        navigator.rootViewController()->popViewController(false);
        ns::RunLoop::main().runOnce();
        state.ResumeTiming();
    }
    navigator.reset();
}
BENCHMARK(OpenOnFourHundredPacks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
