// DBCache::get of present keys against a bare leveldb Get of the same keys in a database with
// the same contents, by one reader and by four readers at once.
#include <benchmark/benchmark.h>
#include <leveldb/db.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mapengine/framework/cache/DBCache.h"

namespace {

constexpr int kKeys = 10000;

std::string keyOf(int i) {
    return "tile_" + std::to_string(i % 19) + "_" + std::to_string(i);
}
std::string valueOf(int i) {
    return std::string(2048 + i % 512, char('a' + i % 26));
}

struct Fixture {
    Fixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "framework-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        // Both databases are written the same way and compacted before the cache opens its copy:
        // otherwise the first benchmark to run pays for the other's flushes and compactions.
        for (int i = 0; i < kKeys; ++i) keys.push_back(keyOf(i));
        for (const char* name : {"/cache", "/bare"}) {
            leveldb::Options options;
            options.create_if_missing = true;
            leveldb::DB* db = nullptr;
            leveldb::DB::Open(options, root + name, &db);
            for (int i = 0; i < kKeys; ++i) db->Put(leveldb::WriteOptions(), keyOf(i), valueOf(i));
            db->CompactRange(nullptr, nullptr);
            delete db;
        }
        VodizIva::DBCache::setCachePath(root + "/cache");
        leveldb::Options options;
        leveldb::DB::Open(options, root + "/bare", &bare);
    }
    ~Fixture() {
        delete bare;
        VodizIva::DBCache::setCachePath("");
        std::filesystem::remove_all(root);
    }
    std::string root;
    leveldb::DB* bare = nullptr;
    std::vector<std::string> keys;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Each reader walks its own stretch of keys, as download workers fetch different tiles.
const std::string& readerKey(const benchmark::State& state, int i) {
    return fixture().keys[size_t(state.thread_index() * 2503 + i * 7) % kKeys];
}

void BM_DBCacheGet(benchmark::State& state) {
    fixture();
    VodizIva::DBCache* cache = VodizIva::DBCache::getInstance();
    int i = 0;
    for (auto _ : state) {
        const std::string& key = readerKey(state, i++);
        int length = 0;
        char* value = cache->get(key, length);
        benchmark::DoNotOptimize(value);
        std::free(value);
    }
}
BENCHMARK(BM_DBCacheGet)->Threads(1)->Threads(4)->UseRealTime();

void BM_LevelDBGet(benchmark::State& state) {
    leveldb::DB* db = fixture().bare;
    leveldb::ReadOptions options;
    options.verify_checksums = false;
    options.fill_cache = true;
    int i = 0;
    for (auto _ : state) {
        const std::string& key = readerKey(state, i++);
        std::string value;
        db->Get(options, key, &value);
        benchmark::DoNotOptimize(value.data());
    }
}
BENCHMARK(BM_LevelDBGet)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
