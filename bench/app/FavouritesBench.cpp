// The favourites store with 1,000 places: saving them all at once, listing them, and asking
// whether a place is a favourite (by data id, and by position for a place of another id).
// Medians: --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/Favourites/ZVFavouritesManager.h"
#include "platform/ns/Files.h"
#include "platform/ns/Sandbox.h"

namespace {

constexpr int kFavourites = 1000;

ZVFavouritesManager::Favourites places(int count) {
    ZVFavouritesManager::Favourites list;
    for (int i = 0; i < count; ++i) {
        ZVFavouritePoi poi;
        poi.dataId = "1_" + std::to_string(i);
        poi.caption = "地点" + std::to_string(i);
        poi.address = "某路" + std::to_string(i) + "号";
        poi.longitude = 116.0 + i * 0.001;
        poi.latitude = 39.0 + i * 0.001;
        list.push_back(poi.favourite());
    }
    return list;
}

std::unique_ptr<ZVFavouritesManager> freshStore() {
    ns::paths::ensureSandbox();
    const std::string path = ns::paths::documents() + "/favourites.sqlite3";
    ns::files::removeAll(path);
    return std::make_unique<ZVFavouritesManager>(path);
}

struct Filled {
    platform::test::Sandbox sandbox;
    std::unique_ptr<ZVFavouritesManager> manager = freshStore();
    ZVFavouritesManager::Favourites list = places(kFavourites);
    Filled() { manager->addFavourites(list); }
};

void BM_AddThousandInOneTransaction(benchmark::State& state) {
    platform::test::Sandbox sandbox;
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = freshStore();
        auto list = places(kFavourites);
        state.ResumeTiming();
        benchmark::DoNotOptimize(manager->addFavourites(list));
    }
}
BENCHMARK(BM_AddThousandInOneTransaction)->Unit(benchmark::kMillisecond);

void BM_ListThousand(benchmark::State& state) {
    Filled store;
    for (auto _ : state) benchmark::DoNotOptimize(store.manager->favourites());
}
BENCHMARK(BM_ListThousand)->Unit(benchmark::kMillisecond);

void BM_IsFavouriteByDataId(benchmark::State& state) {
    Filled store;
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.manager->isFavourite(*store.list[i++ % kFavourites]));
}
BENCHMARK(BM_IsFavouriteByDataId)->Unit(benchmark::kMicrosecond);

void BM_IsFavouriteByPosition(benchmark::State& state) {
    Filled store;
    // Same positions, other ids: every look-up misses the id and finds the position.
    auto others = places(kFavourites);
    for (auto& f : others) f->dataId = "other-" + f->dataId;
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.manager->isFavourite(*others[i++ % kFavourites]));
}
BENCHMARK(BM_IsFavouriteByPosition)->Unit(benchmark::kMicrosecond);

}  // namespace
