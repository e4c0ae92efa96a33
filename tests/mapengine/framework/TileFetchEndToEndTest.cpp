// Cache and HTTP client together, as the data store's download workers use them: a pool of two
// workers, each with its own client, fetches tiles from a loopback service into the cache.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/env/Env.h"
#include "mapengine/framework/http/CHttpClient.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/utility/core/LazyPeriodRunner.h"
#include "mapengine/utility/core/ThreadPool.h"
#include "tests/mapengine/framework/FakeTileServer.h"
#include "tests/mapengine/framework/TestSupport.h"

using namespace zedor::core;
using framework_test::FakeTileServer;
using VodizIva::CHttpClient;
using VodizIva::DBCache;

namespace {

constexpr int kTiles = 20;

std::string keyOf(int n) {
    return "tile/" + std::to_string(n);
}

// Each worker owns one client for its whole life.
class ClientThreadFactory : public ThreadFactory {
  public:
    AutoPtr<Thread> createThread() override {
        AutoPtr<Thread> thread(new Thread());
        thread->threadData = new CHttpClient();
        thread->threadDataRelease = [](void* data) { delete static_cast<CHttpClient*>(data); };
        ++created;
        return thread;
    }
    std::atomic<int> created{0};
};

// Counts its runs, and how many tiles had been fetched when the latest run began.
class CountingRunner : public LazyPeriodRunner {
  public:
    explicit CountingRunner(const std::atomic<int>& fetched) : fetched_(fetched) {}
    void onPeriodRun() override {
        fetchedAtRun = fetched_.load();
        ++runs;
    }
    std::atomic<int> runs{0}, fetchedAtRun{-1};

  private:
    const std::atomic<int>& fetched_;
};

// A cache record: validators, max-age and body, through the engine's stream.
struct Record {
    std::string lastModified, etag, body;
    long long maxAge = 0;

    std::string encode() const {
        VodizIva::VectorStream s;
        s.writeStringUTF8(lastModified);
        s.writeStringUTF8(etag);
        s.writeLong(maxAge);
        s.writeStringUTF8(body);
        return s.data();
    }
    static bool decode(const std::string& bytes, Record& out) {
        VodizIva::VectorStream s;
        s.setData(bytes);
        s.readStringUTF8(out.lastModified);
        s.readStringUTF8(out.etag);
        s.readLong(out.maxAge);
        s.readStringUTF8(out.body);
        return !s.hasError() && s.position() == s.size();
    }
};

bool readRecord(const std::string& key, Record& out) {
    int length = 0;
    char* value = DBCache::getInstance()->get(key, length);
    if (value == nullptr) return false;
    std::string bytes(value, size_t(length));
    std::free(value);
    return Record::decode(bytes, out);
}

class FetchTask : public Runnable {
  public:
    FetchTask(std::string url, std::string key, LazyPeriodRunner* runner, std::atomic<int>* fetched)
        : url_(std::move(url)), key_(std::move(key)), runner_(runner), fetched_(fetched) {}

    void run(Thread* worker) override {
        auto* client = static_cast<CHttpClient*>(worker->threadData);
        std::string body;
        if (client->Get(url_, body) == 0) {
            Record r{client->getResponseLastModified(), client->getResponseEtag(), body,
                     client->getResponseMaxAge()};
            std::string bytes = r.encode();
            if (DBCache::getInstance()->put(key_, bytes.data(), int(bytes.size()))) ++*fetched_;
        }
        runner_->notifyRun();
    }

  private:
    std::string url_, key_;
    LazyPeriodRunner* runner_;
    std::atomic<int>* fetched_;
};

class StallTask : public Runnable {
  public:
    StallTask(std::string url, std::atomic<int>* result, std::atomic<long long>* ms)
        : url_(std::move(url)), result_(result), ms_(ms) {}
    void run(Thread* worker) override {
        auto* client = static_cast<CHttpClient*>(worker->threadData);
        std::string body;
        auto start = std::chrono::steady_clock::now();
        *result_ = client->Get(url_, body);
        *ms_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
    }

  private:
    std::string url_;
    std::atomic<int>* result_;
    std::atomic<long long>* ms_;
};

}  // namespace

TEST(TileFetchEndToEnd, PoolFetchesTilesIntoCacheAndRevalidates) {
    framework_test::TempDir dir;
    FakeTileServer server;
    const std::string cachePath = dir.path() + "/cache";
    DBCache::setCachePath(cachePath);

    std::atomic<int> fetched{0};
    CountingRunner runner(fetched);
    runner.setPeriodInterval(20);
    runner.start();

    ThreadPool pool;
    AutoPtr<ClientThreadFactory> factory(new ClientThreadFactory());
    pool.setThreadFactory(AutoPtr<ThreadFactory>(factory.getPointer()));
    pool.setThreadSize(2);
    pool.setMaxTaskSize(64);

    std::atomic<int> stallResult{-1};
    std::atomic<long long> stallMs{0};
    VodizIva::test::setFetchStallSeconds(1);
    for (int n = 0; n < kTiles; ++n)
        ASSERT_EQ(
            pool.execute(AutoPtr<Runnable>(new FetchTask(server.url("/tile/" + std::to_string(n)),
                                                         keyOf(n), &runner, &fetched)),
                         0),
            1);
    ASSERT_EQ(
        pool.execute(AutoPtr<Runnable>(new StallTask(server.url("/stall"), &stallResult, &stallMs)),
                     0),
        1);
    pool.shutDown();
    VodizIva::test::setFetchStallSeconds(VodizIva::kFetchStallSeconds);

    EXPECT_EQ(factory->created, 2);
    EXPECT_EQ(fetched, kTiles);
    EXPECT_EQ(server.tileRequests, kTiles);
    // The stalled reply was given up by the low-speed limit (1 byte/s over the second given).
    EXPECT_EQ(stallResult, 52);
    EXPECT_GE(stallMs, 800);
    EXPECT_LT(stallMs, 10000);

    // The runner ran after the last notification, folding the notifications together (on a
    // busy machine its first run may come after them all, which is one run for them all).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (runner.fetchedAtRun < kTiles && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(runner.fetchedAtRun, kTiles);
    EXPECT_LE(runner.runs, 1 + kTiles);
    runner.quit();
    runner.join();

    auto expectAllTiles = [&] {
        for (int n = 0; n < kTiles; ++n) {
            Record r;
            ASSERT_TRUE(readRecord(keyOf(n), r)) << n;
            EXPECT_EQ(r.body, FakeTileServer::tileBody(n));
            EXPECT_EQ(r.etag, "\"tile-" + std::to_string(n) + "\"");
            EXPECT_EQ(r.lastModified, FakeTileServer::kLastModified);
            EXPECT_EQ(r.maxAge, 300);
        }
    };
    expectAllTiles();
    DBCache::setCachePath(dir.path() + "/elsewhere");
    EXPECT_FALSE(DBCache::getInstance()->exists(keyOf(0)));
    DBCache::setCachePath(cachePath);
    expectAllTiles();

    // A conditional GET with the stored validators: not modified, nothing to store.
    Record r;
    ASSERT_TRUE(readRecord(keyOf(7), r));
    CHttpClient client;
    client.setRequestLastModified(r.lastModified);
    client.setRequestEtag(r.etag);
    std::string body;
    EXPECT_EQ(client.Get(server.url("/tile/7"), body), 52);
    EXPECT_EQ(client.statusCode, 304);
    EXPECT_EQ(body, "");

    DBCache::setCachePath("");
}
