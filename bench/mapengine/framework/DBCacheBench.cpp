// DBCache::get of a present key against a bare leveldb Get of the same key in a database with
// the same contents.
#include <benchmark/benchmark.h>
#include <leveldb/db.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
        VodizIva::DBCache::setCachePath(root + "/cache");
        leveldb::Options options;
        options.create_if_missing = true;
        leveldb::DB::Open(options, root + "/bare", &bare);
        for (int i = 0; i < kKeys; ++i) {
            std::string v = valueOf(i);
            VodizIva::DBCache::getInstance()->put(keyOf(i), v.data(), int(v.size()));
            bare->Put(leveldb::WriteOptions(), keyOf(i), v);
        }
    }
    ~Fixture() {
        delete bare;
        VodizIva::DBCache::setCachePath("");
        std::filesystem::remove_all(root);
    }
    std::string root;
    leveldb::DB* bare = nullptr;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_DBCacheGet(benchmark::State& state) {
    fixture();
    VodizIva::DBCache* cache = VodizIva::DBCache::getInstance();
    const std::string key = keyOf(4321);
    for (auto _ : state) {
        int length = 0;
        char* value = cache->get(key, length);
        benchmark::DoNotOptimize(value);
        std::free(value);
    }
}
BENCHMARK(BM_DBCacheGet);

void BM_LevelDBGet(benchmark::State& state) {
    leveldb::DB* db = fixture().bare;
    const std::string key = keyOf(4321);
    leveldb::ReadOptions options;
    options.verify_checksums = false;
    options.fill_cache = true;
    for (auto _ : state) {
        std::string value;
        db->Get(options, key, &value);
        benchmark::DoNotOptimize(value.data());
    }
}
BENCHMARK(BM_LevelDBGet);

}  // namespace
