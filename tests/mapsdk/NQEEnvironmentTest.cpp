#include "mapsdk/engine/NQEEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mapengine/data/download/DownLoadTask.h"
#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/http/CHttpClient.h"
#include "mapengine/map/view/MapClock.h"
#include "mapengine/utility/utils/Logger.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/net/SynchronousCancels.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tests/mapengine/data/HostileTiles.h"
#include "tests/mapengine/framework/FakeTileServer.h"
#include "tests/mapengine/map/MapHarness.h"
#include "tests/mapsdk/SdkFixture.h"
#include "tools/fakes/ListenOnLoopback.h"

using framework_test::FakeTileServer;

namespace {

class SdkEnvironment : public ::testing::Test {
  protected:
    void SetUp() override {
        VodizIva::Env::install(nullptr);
        env_ = NQEEnvironment::installIfAbsent();
        ASSERT_TRUE(env_);
    }
    void TearDown() override { VodizIva::Env::install(nullptr); }

    std::shared_ptr<NQEEnvironment> env_;
};

TEST_F(SdkEnvironment, EngineTransfersGoThroughThePlatformNetwork) {
    FakeTileServer server;
    VodizIva::CHttpClient client;
    std::string body;
    ASSERT_EQ(client.Get(server.url("/tile/4"), body), 0);
    EXPECT_EQ(body, FakeTileServer::tileBody(4));
    EXPECT_EQ(client.getResponseEtag(), "\"tile-4\"");
    EXPECT_EQ(client.getResponseMaxAge(), 300);

    body.clear();
    ASSERT_EQ(client.Post(server.url("/echo"), "a=1&b=2", body), 0);
    EXPECT_EQ(body.substr(0, 12), "POST|a=1&b=2");

    // A missing tile and a refused connection both fail, with nothing appended.
    body.clear();
    EXPECT_NE(client.Get(server.url("/missing"), body), 0);
    EXPECT_EQ(client.statusCode, 404);
    EXPECT_NE(client.Get("http://127.0.0.1:1/tile/1", body), 0);
    EXPECT_EQ(client.statusCode, 0);
    EXPECT_EQ(body, "");
}

TEST_F(SdkEnvironment, AReplyCutAfterItsHeadersIsAFailureNotAShortBody) {
    httplib::Server server;
    server.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100, "application/octet-stream",
                                 [](size_t, size_t, httplib::DataSink& sink) {
                                     sink.write("0123456789", 10);
                                     return false;
                                 });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread = fixtures::listenOnLoopback(server);
    VodizIva::FetchRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/cut";
    const VodizIva::FetchReply reply = env_->fetch(request);
    server.stop();
    thread.join();
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.body, "");
}

// In the application the map's vector tile tasks fetch through the platform's network, with the
// bounds of the engine's own transfers.
TEST_F(SdkEnvironment, HostileTileRepliesFailWithinTheBoundAndLeaveNothingCached) {
    map_test::CityFolders folders;
    VodizIva::DBCache::setCachePath((folders.storage() / "cache").string());
    tools::FakeTileService service(
        folders.tiles(), [&](const std::string& c) { return folders.city.styleEntry(c); });
    ASSERT_TRUE(service.start());
    VodizIva::UrlConvertor::getInstance().setDefaultLayer(service.base(), service.base(), "vector");
    const auto [x, y] = folders.city.parkCentre();
    // The tile refers to its pyramid's layers: the pyramid lives as long as the tile.
    const vodiziva::engine::model::Pyramid pyramid;
    const auto park = pyramid.getLayer(17)->getTile(vodiziva::engine::model::Point(x, y, 0), 1);
    download_test::expectHostileTileRepliesFail(service, park, [&](VodizIva::GeoDownLoadResult& r) {
        VodizIva::GeometryPackage package;
        mapengine::DataReceivedNotify* quiet = nullptr;
        zedor::core::AutoPtr<VodizIva::DownLoadTask> task(
            VodizIva::DownLoadTaskFactory::getDownLoadTask(park, &package, quiet, &r));
        task->run(nullptr);
        return r.state.load();
    });
    service.stop();
    VodizIva::DBCache::setCachePath("");
}

// The engine's time-out is for the whole transfer, also where the platform counts its own
// time-outs from the last byte: a server sending a byte every 20 ms, far inside the platform's
// stall time, is left at the deadline.
TEST_F(SdkEnvironment, ATricklingReplyEndsAtTheEnginesDeadline) {
    httplib::Server server;
    server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(1000, "application/octet-stream",
                                 [](size_t, size_t, httplib::DataSink& sink) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                     return sink.write("t", 1);
                                 });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread = fixtures::listenOnLoopback(server);
    VodizIva::FetchRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/slow";
    request.timeoutSeconds = 1;
    const double start = ns::Clock::monotonic();
    const VodizIva::FetchReply reply = env_->fetch(request);
    const double took = ns::Clock::monotonic() - start;
    server.stop();
    thread.join();
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.body, "");
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 2.5);  // three times over before
}

TEST_F(SdkEnvironment, ACancelEndsAStalledTransferAtOnce) {
    FakeTileServer server;
    VodizIva::CHttpClient client;
    client.setRunningTaskId(3);
    std::string body;
    std::atomic<int> result{-1};
    std::thread worker([&] { result = client.Get(server.url("/stall"), body); });
    while (server.stalled == 0) std::this_thread::yield();
    const double start = ns::Clock::monotonic();
    client.cancel(3);
    worker.join();
    // Well inside the server's 20 s hold and the request's own time-out.
    EXPECT_LT(ns::Clock::monotonic() - start, 2.0);
    EXPECT_NE(result, 0);
    EXPECT_EQ(body, "");
}

TEST_F(SdkEnvironment, TheMapKeepsThePlatformsTimeAndTheHostsAddresses) {
    // The engine's gesture and timer threads wait for that time: on the manual clock they are
    // told it is manual and woken each time it moves, never left counting its milliseconds on
    // the system clock.
    struct Waiter : mapengine::ClockWaiter {
        void onClockAdvanced() override { ++wakes; }
        std::atomic<int> wakes{0};
    } waiter;
    mapengine::MapClock::addWaiter(&waiter);
    EXPECT_FALSE(mapengine::MapClock::manualInstalled());
    ns::ManualClock::install();
    EXPECT_TRUE(mapengine::MapClock::manualInstalled());
    const long long before = mapengine::MapClock::currentTimeMillis();
    EXPECT_EQ(before, ns::Clock::nowMs());
    const int wakes = waiter.wakes;
    ns::ManualClock::advance(5);
    EXPECT_EQ(mapengine::MapClock::currentTimeMillis() - before, 5000);
    EXPECT_GT(waiter.wakes, wakes);
    ns::ManualClock::uninstall();
    EXPECT_FALSE(mapengine::MapClock::manualInstalled());
    mapengine::MapClock::removeWaiter(&waiter);

    EXPECT_EQ(VodizIva::ServiceBases().mapData, "");
    env_->setServiceAddress(VodizIva::kServiceMapData, "http://127.0.0.1:8/data/");
    EXPECT_EQ(VodizIva::ServiceBases().mapData, "http://127.0.0.1:8/data");
    env_->setServiceAddress(VodizIva::kServiceMapData, "");
    EXPECT_EQ(VodizIva::ServiceBases().traffic, "");

    // A host's own environment is left in place.
    auto other = std::make_shared<VodizIva::Env>();
    VodizIva::Env::install(other);
    EXPECT_FALSE(NQEEnvironment::installIfAbsent());
    EXPECT_EQ(VodizIva::Env::installed(), other);
}

// The tile cache's database opens files by names it picks: its folder is given to it only as
// judged, by the SDK's environment and by the engine's own alike. A folder others could write
// into, another user's, or a link in its place, is refused in one line naming it, and root's file
// linked at the names the database makes first keeps its bytes. A folder that is missing is made
// the user's alone and keeps tiles.
TEST(TileCacheFolder, OneOthersCouldWriteInIsNeverGivenToTheDatabase) {
    namespace fs = std::filesystem;
    platform::test::Sandbox sandbox;
    const std::string victim = sandbox.root() + "/victim";
    const std::string elsewhere = sandbox.root() + "/elsewhere";
    ASSERT_TRUE(ns::files::writeAtomically(victim, "root's own", 0600));
    ASSERT_TRUE(ns::files::makeDirectories(elsewhere));
    static std::vector<std::string>* kept = nullptr;
    std::vector<std::string> lines;
    const struct {
        const char* name;
        mode_t mode;
        bool theirs;
        bool link;
        const char* refused;
    } kCases[] = {
        {"everyone can write into it", 0777, false, false, " can be written by others"},
        {"another user's", 0755, true, false, " belongs to another user (uid 65534)"},
        {"a link to a folder", 0700, false, true, " is a link"},
    };
    // A folder can be given to another user only where one exists (as root, not in a namespace
    // that maps root alone).
    const std::string probe = sandbox.root() + "/probe";
    ASSERT_TRUE(ns::files::makeDirectories(probe));
    const bool otherUsers = ::lchown(probe.c_str(), 65534, 65534) == 0;
    int n = 0;
    for (const bool sdk : {true, false}) {
        VodizIva::Env::install(nullptr);
        if (sdk) {
            ASSERT_TRUE(NQEEnvironment::installIfAbsent());
        }
        kept = &lines;
        zedor::utils::logger::setWriter([](int, const std::string& l) { kept->push_back(l); });
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (sdk ? " (the SDK's)" : " (the engine's own)"));
            if (c.theirs && !otherUsers) continue;
            const std::string folder = sandbox.root() + "/storage" + std::to_string(++n) + "/cache";
            ASSERT_TRUE(ns::files::makeDirectories(fs::path(folder).parent_path()));
            if (c.link) {
                ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
            } else {
                ASSERT_TRUE(ns::files::makeDirectories(folder));
                for (const char* name : {"MANIFEST-000001", "000001.dbtmp", "000003.log"}) {
                    ASSERT_EQ(::symlink(victim.c_str(), (folder + "/" + name).c_str()), 0);
                }
                ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
                if (c.theirs) {
                    ASSERT_EQ(std::system(("chown -hR 65534:65534 " + folder).c_str()), 0);
                }
            }
            lines.clear();
            VodizIva::DBCache::setCachePath(folder);
            EXPECT_FALSE(VodizIva::DBCache::getInstance()->put("k", "v", 1));
            VodizIva::DBCache::setCachePath("");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(folder + c.refused), std::string::npos) << lines[0];
            EXPECT_EQ(ns::files::readAll(victim), "root's own");
            EXPECT_EQ(ns::files::list(elsewhere), std::vector<std::string>{});
            if (!c.link) {
                EXPECT_EQ(
                    ns::files::list(folder),
                    (std::vector<std::string>{"000001.dbtmp", "000003.log", "MANIFEST-000001"}));
            }
        }
        const std::string fresh = sandbox.root() + "/fresh" + std::to_string(++n) + "/cache";
        ASSERT_TRUE(ns::files::makeDirectories(fs::path(fresh).parent_path()));
        ASSERT_EQ(::chmod(fs::path(fresh).parent_path().c_str(), 0755), 0);
        VodizIva::DBCache::setCachePath(fresh);
        EXPECT_TRUE(VodizIva::DBCache::getInstance()->put("k", "v", 1));
        VodizIva::DBCache::setCachePath("");
        struct stat st;
        ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        zedor::utils::logger::setWriter(nullptr);
    }
    VodizIva::Env::install(nullptr);
}

// A map data service that takes every request and never answers it.
class SilentService {
  public:
    SilentService() {
        server_.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink&) {
                std::unique_lock<std::mutex> lock(mutex_);
                ++held;
                cv_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; });
                return false;
            });
        });
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = fixtures::listenOnLoopback(server_);
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~SilentService() {
        {
            std::lock_guard<std::mutex> g(mutex_);
            done_ = true;
            cv_.notify_all();
        }
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::atomic<int> held{0};

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
};

class SdkMapGoes : public sdk_test::SdkTest {};

TEST_F(SdkMapGoes, WithoutWaitingForATransferInFlight) {
    SilentService service;
    VodizIva::Env::install(nullptr);
    NQEMapView::setUpEngine();
    NQEMapView::setDefaultLayerWithGeoHost((service.base() + "/geometry").c_str(),
                                           (service.base() + "/style").c_str(), "vector");
    makeHost();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (service.held == 0 && std::chrono::steady_clock::now() < until) {
        ns::ManualClock::advance(1.0 / 60);
        ns::RunLoop::main().runOnce();
    }
    ASSERT_GT(service.held, 0);
    const uint64_t cancelled = net::test::synchronousTransfersCancelled();
    window.reset();
    host.reset();
    // What ended the transfer, not how long the map took to go: its going cancelled it, rather
    // than waiting for the service (which holds it 20 s) or for the transfer's own time-out.
    EXPECT_GE(net::test::synchronousTransfersCancelled() - cancelled, 1u);
    VodizIva::Env::install(nullptr);
}

}  // namespace
