#include <gtest/gtest.h>
#include <leveldb/db.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/utility/utils/Logger.h"
#include "tests/fixtures/FifoRelease.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/PassingConditions.h"
#include "tests/mapengine/framework/TestSupport.h"

using VodizIva::DBCache;

namespace {

std::string read(DBCache* c, const std::string& key) {
    int length = -1;
    char* value = c->get(key, length);
    std::string out = value ? std::string(value, size_t(length)) : std::string();
    std::free(value);
    return out;
}

class DBCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DBCache::setCachePath(dir_.path() + "/cache");
        cache_ = DBCache::getInstance();
    }
    void TearDown() override { DBCache::setCachePath(""); }
    framework_test::TempDir dir_;
    DBCache* cache_ = nullptr;
};

}  // namespace

TEST_F(DBCacheTest, PutGetRemoveExists) {
    int length = -1;
    EXPECT_EQ(cache_->get("missing", length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(cache_->exists("missing"));

    std::string binaryKey("k\0y", 3);
    EXPECT_TRUE(cache_->put(binaryKey.data(), 3, "v\0w", 3));
    EXPECT_EQ(read(cache_, binaryKey), std::string("v\0w", 3));

    EXPECT_TRUE(cache_->put("empty", "", 0));
    EXPECT_EQ(cache_->get("empty", length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(cache_->exists("empty"));

    EXPECT_TRUE(cache_->remove(binaryKey.data(), 3));
    EXPECT_TRUE(cache_->remove("never", 5));
    EXPECT_FALSE(cache_->exists(binaryKey.data(), 3));
}

TEST_F(DBCacheTest, RemoveAllContainMatchesAnywhere) {
    for (const char* key : {"abcx", "xabc", "xxabcxx", "abx", "acb", "zzz"})
        cache_->put(key, "1", 1);
    EXPECT_TRUE(cache_->removeAllContain("abc"));
    for (const char* key : {"abcx", "xabc", "xxabcxx"}) EXPECT_FALSE(cache_->exists(key)) << key;
    for (const char* key : {"abx", "acb", "zzz"}) EXPECT_TRUE(cache_->exists(key)) << key;
}

TEST_F(DBCacheTest, DeletedFolderFailsQuietly) {
    cache_->put("k", "v", 1);
    std::filesystem::remove_all(dir_.path() + "/cache");
    int length = -1;
    EXPECT_FALSE(cache_->put("k2", "v", 1));
    EXPECT_EQ(cache_->get("k", length), nullptr);
    EXPECT_FALSE(cache_->remove("k", 1));
    EXPECT_FALSE(cache_->exists("k"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/cache"));
}

TEST_F(DBCacheTest, ReadsStopAsSoonAsTheFolderIsRemoved) {
    cache_->put("k", "v", 1);
    ASSERT_EQ(read(cache_, "k"), "v");
    const auto removedAt = std::chrono::steady_clock::now();
    std::filesystem::remove_all(dir_.path() + "/cache");
    // Only reads from here: a read must not answer from the deleted database for a while after.
    int length = -1;
    auto waited = std::chrono::steady_clock::duration::zero();
    for (;;) {
        char* value = cache_->get("k", length);
        const bool present = cache_->exists("k");
        std::free(value);
        waited = std::chrono::steady_clock::now() - removedAt;
        if ((value == nullptr && !present) || waited > std::chrono::seconds(5)) break;
        std::this_thread::yield();
    }
    // The watch reports on its own thread, which a loaded machine may not run for a while; the
    // bound tells a missed removal (reads going on until the loop gives up) from a late one.
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_EQ(length, 0);
    // Setting the same path again makes a new database where the removed one was.
    DBCache::setCachePath(dir_.path() + "/cache");
    EXPECT_FALSE(cache_->exists("k"));
    EXPECT_TRUE(cache_->put("k2", "w", 1));
    EXPECT_EQ(read(cache_, "k2"), "w");
}

TEST_F(DBCacheTest, AnEntryThatCannotBeReadIsAbsent) {
    const std::string folder = dir_.path() + "/cache";
    cache_->put("tile", "bytes", 5);
    // Reopening turns the log into a table file; the table's footer is then damaged.
    DBCache::setCachePath(dir_.path() + "/other");
    DBCache::setCachePath(folder);
    DBCache::setCachePath(dir_.path() + "/other");
    int tables = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".ldb") continue;
        std::filesystem::resize_file(entry.path(), std::filesystem::file_size(entry.path()) - 8);
        ++tables;
    }
    ASSERT_GT(tables, 0);
    DBCache::setCachePath(folder);
    int length = -1;
    EXPECT_EQ(cache_->get("tile", length), nullptr);
    EXPECT_FALSE(cache_->exists("tile"));
    // Fetched again, it is stored and read as usual.
    EXPECT_TRUE(cache_->put("tile", "fresh", 5));
    EXPECT_EQ(read(cache_, "tile"), "fresh");
}

TEST_F(DBCacheTest, SwitchingPathKeepsInstanceAndData) {
    cache_->put("a", "1", 1);
    DBCache::setCachePath(dir_.path() + "/cache");  // same path: nothing happens
    EXPECT_EQ(read(cache_, "a"), "1");
    DBCache::setCachePath(dir_.path() + "/other");
    EXPECT_EQ(DBCache::getInstance(), cache_);
    EXPECT_FALSE(cache_->exists("a"));
    cache_->put("b", "2", 1);
    DBCache::setCachePath(dir_.path() + "/cache");
    EXPECT_EQ(read(cache_, "a"), "1");
    EXPECT_FALSE(cache_->exists("b"));
}

TEST_F(DBCacheTest, SwitchingPathWhileOthersUseTheCache) {
    // Readers and writers keep using the instance they hold while the folder flips back and forth.
    std::atomic<bool> stop{false};
    std::atomic<int> operations{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i % 50);
                cache_->put(key, "value", 5);
                read(cache_, key);
                cache_->exists(key);
                ++operations;
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        int before = operations;
        DBCache::setCachePath(dir_.path() + (i % 2 ? "/cache" : "/other"));
        while (operations < before + 10) std::this_thread::yield();
    }
    stop = true;
    for (auto& w : workers) w.join();
    DBCache::setCachePath(dir_.path() + "/cache");
    EXPECT_TRUE(cache_->put("after", "x", 1));
    EXPECT_EQ(read(cache_, "after"), "x");
}

// A cache another process holds open is sound: it is neither repaired nor set aside, and this
// process goes without until it is free.
TEST_F(DBCacheTest, ACacheHeldElsewhereIsLeftAsItIs) {
    const std::string folder = dir_.path() + "/cache";
    ASSERT_TRUE(cache_->put("a", "1", 1));
    DBCache::setCachePath(dir_.path() + "/other");
    leveldb::DB* holder = nullptr;
    ASSERT_TRUE(leveldb::DB::Open(leveldb::Options(), folder, &holder).ok());
    DBCache::setCachePath(folder);
    EXPECT_FALSE(cache_->put("b", "2", 1));
    EXPECT_FALSE(std::filesystem::exists(folder + ".corrupt"));
    delete holder;
    DBCache::setCachePath(dir_.path() + "/other");
    DBCache::setCachePath(folder);
    EXPECT_EQ(read(cache_, "a"), "1");
}

// Repair keeps what it can read; what does not open even then is set aside, every time under a
// name of its own, and an empty cache works in its place.
TEST_F(DBCacheTest, ACacheThatDoesNotOpenIsRepairedOrSetAsideAndStartedEmpty) {
    namespace fs = std::filesystem;
    const std::string folder = dir_.path() + "/cache";
    ASSERT_TRUE(cache_->put("a", "1", 1));
    DBCache::setCachePath(dir_.path() + "/other");
    std::ofstream(folder + "/CURRENT", std::ios::trunc) << "MANIFEST-999999\n";
    DBCache::setCachePath(folder);
    EXPECT_EQ(read(cache_, "a"), "1");
    EXPECT_FALSE(fs::exists(folder + ".corrupt"));

    for (const char* aside : {".corrupt", ".corrupt.1"}) {
        DBCache::setCachePath(dir_.path() + "/other");
        fs::remove_all(folder);
        std::ofstream(folder) << aside;
        DBCache::setCachePath(folder);
        EXPECT_TRUE(fs::is_regular_file(folder + aside));
        EXPECT_TRUE(cache_->put("b", "2", 1));
        EXPECT_EQ(read(cache_, "b"), "2");
        EXPECT_FALSE(cache_->exists("a"));
    }
}

// Too many open files or a full disk at the opening say nothing of what the cache holds: it is
// left as it is (neither repaired nor set aside), this run keeps no tiles, and the next opening
// has every tile it held.
TEST_F(DBCacheTest, APassingConditionAtTheOpeningLeavesTheCacheAsItIs) {
    namespace fs = std::filesystem;
    const std::string folder = dir_.path() + "/cache";
    const char* const conditions[] = {"too many open files", "a full disk"};
    for (const char* condition : conditions) {
        SCOPED_TRACE(condition);
        ASSERT_TRUE(cache_->put("a", "1", 1));
        DBCache::setCachePath("");
        {
            std::shared_ptr<void> passing;
            if (condition == conditions[0])
                passing = std::make_shared<fixtures::FewDescriptors>();
            else
                passing = std::make_shared<fixtures::FullDisk>();
            DBCache::setCachePath(folder);
            EXPECT_FALSE(cache_->put("b", "2", 1));
        }
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos)
                << entry.path();
        DBCache::setCachePath("");
        DBCache::setCachePath(folder);
        EXPECT_EQ(read(cache_, "a"), "1");
        EXPECT_TRUE(cache_->put("b", "2", 1));
    }
}

// The database opens its files without O_NONBLOCK: a FIFO under one of their names is set aside
// with the folder, named in the log, and an empty cache works in its place, without any wait.
TEST_F(DBCacheTest, AFifoInTheCacheFolderIsSetAsideWithoutWaitingOnIt) {
    namespace fs = std::filesystem;
    const std::string folder = dir_.path() + "/cache";
    std::vector<std::string> lines;
    static std::vector<std::string>* kept = nullptr;
    kept = &lines;
    zedor::utils::logger::setWriter([](int, const std::string& l) { kept->push_back(l); });
    const char* const names[] = {"CURRENT", "000099.log"};
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(cache_->put("a", "1", 1));
        DBCache::setCachePath(dir_.path() + "/other");
        const std::string fifo = folder + "/" + names[i];
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        lines.clear();
        {
            fixtures::FifoRelease release(fifo);
            DBCache::setCachePath(folder);
            EXPECT_FALSE(release.fired()) << "waited on the FIFO";
        }
        const std::string aside = folder + (i == 0 ? ".corrupt" : ".corrupt.1");
        EXPECT_EQ(fs::status(aside + "/" + names[i]).type(), fs::file_type::fifo);
        EXPECT_TRUE(cache_->put("b", "2", 1));
        EXPECT_EQ(read(cache_, "b"), "2");
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.find(fifo) != std::string::npos; }),
            1);
    }
    zedor::utils::logger::setWriter(nullptr);
}

TEST(DBCache, EmptyPathFailsEveryOperation) {
    DBCache::setCachePath("");
    DBCache* c = DBCache::getInstance();
    int length = -1;
    EXPECT_FALSE(c->put("k", "v", 1));
    EXPECT_EQ(c->get("k", length), nullptr);
    EXPECT_FALSE(c->removeAllContain("k"));
}
