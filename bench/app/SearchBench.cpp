// Keystroke to suggestions on screen: a character typed into the search input, the suggestion
// request to the sample city's service on loopback, its answer in the list and the window
// drawn. The keystrokes go back and forth between two texts, and each asks the service afresh
// (the run's reply cache is emptied before it).
// The median and the 90th percentile of the keystrokes are reported as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "Common/Query/CMAPIService.h"
#include "Common/Query/QMEngineRequest.h"
#include "app/Search/ZVSearchInputEnvironment.h"
#include "app/Search/ZVSearchInputViewController.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/net/DownloadCache.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/Window.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/fakeapi/CityApi.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/samplecity/SampleCity.h"

namespace {

constexpr const char* kKey = "bench-key";

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void BM_KeystrokeToSuggestionsShown(benchmark::State& state) {
    platform::test::Sandbox sandbox;
    static const tools::SampleCity city;
    static const tools::CityNet net(city);
    static const tools::CityPlaces places(city, net);
    tools::FakeApi api;
    tools::CityApi cityApi(net, places, kKey);
    if (!api.start() || !api.writeOverrideFile(ns::paths::documents())) {
        state.SkipWithError("cannot start the loopback service");
        return;
    }
    api.setOnChange([] { ns::RunLoop::main().wake(); });
    cityApi.attach(api);
    CMAPIService::setAppID("zuvo", kKey);
    ZuvoPreference::purgeSharedInstance();
    ZVSearchInputEnvironment e;
    e.currentCityName = [] { return std::optional<std::string>(tools::CityApi::kCityName); };
    e.historyKeywords = [] { return ZuvoPreference::sharedInstance().historyKeywords(); };
    ZVSearchInputEnvironment::install(std::move(e));

    ns::Device d;
    d.screen = {320, 480};
    d.scale = 2;
    ns::test::setDevice(d);
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto& navigator = ui::Navigator::shared();
    navigator.reset();
    navigator.setWindow(window);
    ZVScreenMap::registerScreens(navigator);
    navigator.open("Zuvo://search");
    auto input = std::dynamic_pointer_cast<ZVSearchInputViewController>(
        navigator.open("Zuvo://searchInput/0/0/0"));
    ns::RunLoop::main().runFor(1);
    if (!input || !input->inputField()) {
        state.SkipWithError("no search input screen");
        return;
    }

    // The keystrokes go back and forth between "人" and "人民": each one a new text.
    input->inputField()->becomeFirstResponder();
    ui::test::type("人");
    auto* list = input->tipsTableView();
    const auto answered = [&] {
        return list && list->tipsQuery()->isFinished() && !list->shownTips().empty();
    };
    ns::RunLoop::main().runUntil(answered, 10);
    std::vector<double> ms, answerMs;
    bool longer = true;
    for (auto _ : state) {
        state.PauseTiming();
        QMSessionDownloadCache()->clear();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (longer)
            ui::test::type("民");
        else
            ui::test::pressDelete();
        longer = !longer;
        const bool shown = ns::RunLoop::main().runUntil(answered, 10);
        const auto inList = std::chrono::steady_clock::now();
        window->snapshot();
        answerMs.push_back(std::chrono::duration<double, std::milli>(inList - start).count());
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!shown) {
            state.SkipWithError("no suggestions within 10 s");
            break;
        }
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p90_ms"] = percentile(ms, 0.9);
    // Of which the answer in the list, before the window is drawn.
    state.counters["answered_median_ms"] = percentile(answerMs, 0.5);
    state.counters["requests"] = double(api.seen("/tips/tip").size());
    navigator.reset();
    ZVSearchInputEnvironment::install({});
}

}  // namespace

BENCHMARK(BM_KeystrokeToSuggestionsShown)->Unit(benchmark::kMillisecond)->Iterations(60);
