// The favourites store with 1,000 places: saving them all at once, listing them, and asking
// whether a place is a favourite (by data id, and by position for a place of another id). With
// 50,000 places, what the map's pins cost at launch: reading their positions (after another
// program's change, with the whole check of the file as it opens too), and the index the pins
// are chosen from.
// Medians: --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/Favourites/Map/ZVFavoritePinIndex.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "platform/ns/Files.h"
#include "platform/ns/Sandbox.h"

namespace {

constexpr int kFavourites = 1000;
constexpr int kManyPlaces = 50000;

ZVFavouritesManager::Favourites places(int count) {
    ZVFavouritesManager::Favourites list;
    for (int i = 0; i < count; ++i) {
        ZVFavouritePoi poi;
        // As long as a synchronised place's id: held outside the string.
        poi.dataId = "1_" + std::to_string(i) + "_b7f3c2a94e6d4f0a";
        poi.caption = "地点" + std::to_string(i);
        poi.address = "某路" + std::to_string(i) + "号";
        poi.longitude = 116.0 + (i % 1000) * 0.001;
        poi.latitude = 39.0 + (i / 1000) * 0.001;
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
    ZVFavouritesManager::Favourites list;
    explicit Filled(int count = kFavourites) : list(places(count)) { manager->addFavourites(list); }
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

void BM_PlacedFiftyThousand(benchmark::State& state) {
    Filled store(kManyPlaces);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.manager->database().placedFavourites(false));
}
BENCHMARK(BM_PlacedFiftyThousand)->Unit(benchmark::kMillisecond);

// As after another program's change: the note beside the file is for another state of it, and
// every record is read.
void BM_PlacedFiftyThousandAfterAChange(benchmark::State& state) {
    Filled store(kManyPlaces);
    auto one = places(1).front();
    one->dataId = "saved-and-removed";
    for (auto _ : state) {
        state.PauseTiming();
        store.manager->addFavourite(*one);
        store.manager->deleteFavouriteWithDataId(one->dataId);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.manager->database().placedFavourites(false));
    }
}
BENCHMARK(BM_PlacedFiftyThousandAfterAChange)->Unit(benchmark::kMillisecond);

// A launch's store after another program's change: opening it checks the file whole (every
// page), and the positions are read from every record.
void BM_OpenedFiftyThousandAfterAChange(benchmark::State& state) {
    Filled store(kManyPlaces);
    const std::string path = ns::paths::documents() + "/favourites.sqlite3";
    auto one = places(1).front();
    one->dataId = "saved-and-removed";
    for (auto _ : state) {
        state.PauseTiming();
        store.manager->addFavourite(*one);
        store.manager->deleteFavouriteWithDataId(one->dataId);
        state.ResumeTiming();
        ZVFavouritesManager opened(path);
        benchmark::DoNotOptimize(opened.database().placedFavourites(false));
    }
}
BENCHMARK(BM_OpenedFiftyThousandAfterAChange)->Unit(benchmark::kMillisecond);

void BM_PinIndexOfFiftyThousand(benchmark::State& state) {
    std::vector<ZVFavoritePinIndex::Spot> spots;
    for (int i = 0; i < kManyPlaces; ++i)
        spots.push_back({"1_" + std::to_string(i) + "_b7f3c2a94e6d4f0a", 2.2e8 + (i % 1000) * 117.0,
                         1.0e8 + (i / 1000) * 131.0, uint64_t(kManyPlaces - i)});
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = spots;
        state.ResumeTiming();
        ZVFavoritePinIndex index;
        index.assign(std::move(copy));
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_PinIndexOfFiftyThousand)->Unit(benchmark::kMillisecond);

}  // namespace
