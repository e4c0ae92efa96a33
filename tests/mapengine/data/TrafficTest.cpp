#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/model/Pyramid.h"
#include "mapengine/data/traffic/DownLoadTranfficTask.h"
#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/geometry/PointSequence.h"
#include "mapengine/framework/http/CHttpClient.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/utility/core/System.h"
#include "tools/mapwriter/TrafficWriters.h"

using namespace VodizIva;

namespace {

using vodiziva::engine::model::Tile;

Tile trafficTile(int dataLevel, double x, double y) {
    static vodiziva::engine::model::Pyramid pyramid;
    return pyramid.getLayer(dataLevel - 1)->getTile(vodiziva::engine::model::Point(x, y, 0), 8);
}

struct Decoded {
    std::vector<Feature*> roads;
    int ok = 0;
    ~Decoded() {
        for (Feature* f : roads) delete f;
    }
};

void decode(int dataLevel, const std::string& payload, Decoded& out) {
    DownLoadTranfficTask task(nullptr, nullptr);
    task.info = trafficTile(dataLevel, 402000, 302000);
    VectorStream s;
    s.setData(payload);
    out.ok = task.getTranfficRoad(s, out.roads);
}

PointSequence* pointsOf(Feature* f) {
    return static_cast<GeoLine*>(f->geometry)->getPointSequence();
}

}  // namespace

TEST(TrafficRoads, PointsAreMovedByTheLevelsOffset) {
    fixtures::TrafficRoad road;
    road.points = {
        {4000000, 3000000, 0, 50}, {4001000, 3000000, 255, 255}, {4002000, 3000000, 64, 100}};
    const std::string payload = fixtures::trafficRoads({road});
    struct Case {
        int level;
        unsigned points;
        double firstX;
    } cases[] = {
        {11, 2, 400000 + 100},  // offset 200 at 50 % along angle 0
        {12, 2, 400000 + 50},   // the 255/255 point is left out
        {17, 3, 400000},        // no offset: every point kept unshifted
    };
    for (const Case& c : cases) {
        Decoded d;
        decode(c.level, payload, d);
        ASSERT_EQ(d.ok, 1) << c.level;
        ASSERT_EQ(d.roads.size(), 1u) << c.level;
        EXPECT_EQ(pointsOf(d.roads[0])->size(), c.points) << c.level;
        EXPECT_NEAR(pointsOf(d.roads[0])->getPointX(0), c.firstX, 1e-3) << c.level;
        EXPECT_EQ(d.roads[0]->attribute->ints[2], c.level);
    }
    Decoded d;
    decode(11, payload, d);
    EXPECT_NEAR(pointsOf(d.roads[0])->getPointX(1), 400200 + 200 * std::cos(64 * 0.025), 1e-2);
    EXPECT_NEAR(pointsOf(d.roads[0])->getPointY(1), 300000 + 200 * std::sin(64 * 0.025), 1e-2);
}

TEST(TrafficRoads, DroppedRoadKeepsTheOthersFlowBytes) {
    fixtures::TrafficRoad shortRoad;
    shortRoad.points = {{10, 10, 255, 255}, {20, 20, 0, 0}};
    const std::string payload = fixtures::trafficRoads(
        {fixtures::trafficRoad({{0, 0}, {10, 0}}), shortRoad,
         fixtures::trafficRoad({{0, 5}, {10, 5}}), fixtures::trafficRoad({{0, 9}, {9, 9}})});
    Decoded d;
    decode(12, payload, d);
    ASSERT_EQ(d.roads.size(), 3u);
    VectorStream flow;
    flow.setData(fixtures::trafficFlow({1, 2, 3}));
    std::vector<unsigned char> codes;
    ASSERT_EQ(DownLoadTranfficTask::getTranfficFlow(flow, codes), 1);
    DownLoadTranfficTask::matchRoadFlow(d.roads, codes);
    EXPECT_EQ(d.roads[0]->attribute->name, "t_green");
    EXPECT_EQ(d.roads[1]->attribute->name, "t_red");   // road 2 keeps its own byte
    EXPECT_EQ(d.roads[2]->attribute->name, "t_grey");  // beyond the flow bytes
    EXPECT_EQ(TranfficUrlBuilder::getLayerCode(7), "t_grey");
}

TEST(TrafficRoads, MalformedPayloadsAreRefused) {
    auto previous = framework::setCheckHandler([](const char*, const char*, const char*) {});
    fixtures::TrafficRoad negative = fixtures::trafficRoad({{0, 0}, {1, 1}});
    negative.countOverride = -2;
    fixtures::TrafficRoad lying = fixtures::trafficRoad({{0, 0}, {1, 1}});
    lying.countOverride = 3000;
    const std::string good =
        fixtures::trafficRoads({fixtures::trafficRoad({{0, 0}, {10, 0}, {20, 0}})});
    for (const std::string& bad :
         {fixtures::trafficRoads({negative}), fixtures::trafficRoads({lying}),
          std::string("\x80\x00", 2), std::string("\x00", 1)}) {
        Decoded d;
        decode(12, bad, d);
        EXPECT_EQ(d.ok, 0);
        EXPECT_TRUE(d.roads.empty());
    }
    Decoded empty;
    decode(12, std::string("\x00\x00", 2), empty);
    EXPECT_EQ(empty.ok, 1);
    for (size_t cut = 0; cut < good.size(); ++cut) {
        Decoded d;
        decode(12, good.substr(0, cut), d);
        EXPECT_TRUE(d.roads.empty() || d.ok == 1);
    }
    for (size_t i = 0; i < good.size() * 8; ++i) {
        std::string bad = good;
        bad[i / 8] = char(bad[i / 8] ^ (1 << (i % 8)));
        Decoded d;
        decode(12, bad, d);
    }
    std::vector<unsigned char> codes;
    for (const std::string& bad :
         {std::string("\x00\x05\x01", 3), std::string("\xFF\xFF", 2), std::string("\x00", 1)}) {
        VectorStream s;
        s.setData(bad);
        EXPECT_EQ(DownLoadTranfficTask::getTranfficFlow(s, codes), 0);
    }
    framework::setCheckHandler(previous);
}

namespace {

// A loopback traffic service: road geometry, flow codes with validators, the version texts and
// the style entries of the traffic codes.
class TrafficService {
  public:
    TrafficService() {
        server.Get(R"(/TrafficDataServer/DataServlet/version/.*)",
                   [](const httplib::Request&, httplib::Response& res) {
                       res.set_content(std::string("7\0", 2), "text/plain");
                   });
        server.Get(R"(/.*getLatestVersion/.*)",
                   [](const httplib::Request&, httplib::Response& res) {
                       res.set_content(std::string("3\0", 2), "text/plain");
                   });
        server.Get(R"(/TrafficDataServer/DataServlet/road/.*)",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       ++roads;
                       // A validator left over from a flow request would make this a 304.
                       if (!req.get_header_value("If-None-Match").empty()) {
                           ++roadsWithValidators;
                           res.status = 304;
                           return;
                       }
                       if (failRoads) {
                           res.status = 500;
                           return;
                       }
                       res.set_content(payload(roadPayload), "application/octet-stream");
                   });
        server.Get(R"(/TrafficDataServer/DataServlet/flow/.*)",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       ++flows;
                       res.set_header("Cache-Control", "max-age=200");
                       res.set_header("ETag", "\"flow-1\"");
                       if (req.get_header_value("If-None-Match") == "\"flow-1\"") {
                           ++notModified;
                           res.status = 304;
                           return;
                       }
                       res.set_content(payload(flowPayload), "application/octet-stream");
                   });
        server.Post(R"(/special/.*)", [](const httplib::Request& req, httplib::Response& res) {
            std::string body, codes = req.body.substr(req.body.find('=') + 1);
            std::vector<std::string> entries;
            for (size_t at = 0; at <= codes.size();) {
                const size_t bar = std::min(codes.find('|', at), codes.size());
                const std::string e = fixtures::trafficStyleEntry(codes.substr(at, bar - at));
                if (!e.empty()) entries.push_back(e);
                at = bar + 1;
            }
            auto put = [&](uint32_t v) {
                for (int s = 24; s >= 0; s -= 8) body.push_back(char((v >> s) & 0xFF));
            };
            put(uint32_t(entries.size()));
            for (const std::string& e : entries) put(uint32_t(e.size())), body += e;
            res.set_content(body, "application/octet-stream");
        });
        // Idle keep-alive connections would hold stop() up until they time out (whole seconds):
        // none closes them once no request follows within the library's 10 ms poll.
        server.set_keep_alive_timeout(0);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~TrafficService() {
        server.stop();
        thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Set by the test between requests, read by the server's threads.
    void setPayloads(std::string roads, std::string flow) {
        std::lock_guard<std::mutex> lock(payloadLock);
        roadPayload = std::move(roads);
        flowPayload = std::move(flow);
    }
    std::string payload(const std::string& which) {
        std::lock_guard<std::mutex> lock(payloadLock);
        return which;
    }
    std::mutex payloadLock;
    std::string roadPayload, flowPayload;
    std::atomic<int> roads{0}, flows{0}, notModified{0}, roadsWithValidators{0};
    std::atomic<bool> failRoads{false};
};

class CountingNotify : public mapengine::DataReceivedNotify {
  public:
    int notifyDataRecived() override { return ++calls; }
    std::atomic<int> calls{0};
};

class TrafficTaskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int run = 0;
        root = std::filesystem::temp_directory_path() /
               ("zuvo-traffic-" + std::to_string(::getpid()) + "-" + std::to_string(run++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        DBCache::setCachePath((root / "cache").string());
        service.setPayloads(
            fixtures::trafficRoads({fixtures::trafficRoad({{401500, 302100}, {402500, 302100}}),
                                    fixtures::trafficRoad({{401500, 302300}, {402500, 302300}})}),
            fixtures::trafficFlow({3, 1}));
        UrlConvertor::getInstance().regConvertor(new TranfficUrlBuilder(
            service.base(), service.base() + "/TrafficDataServer/DataServlet/version/10000",
            service.base(), "3"));
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    int run(const Tile& tile, GeoDownLoadResult& result) {
        zedor::core::AutoPtr<DownLoadTask> task(
            DownLoadTaskFactory::getDownLoadTask(tile, &package, &notify, &result));
        EXPECT_NE(dynamic_cast<DownLoadTranfficTask*>(task.getPointer()), nullptr);
        task->http = &client;
        task->run(nullptr);
        return result.state;
    }
    // Moves the expiry of the cached flow record of `tile` to `fromNowMs` from now.
    void expireFlow(const Tile& tile, long long fromNowMs = -1) {
        const std::string key = UrlConvertor::getInstance().getGeoSaveKey(NetLayerInfoEx(tile), 1);
        int n = 0;
        char* raw = DBCache::getInstance()->get(key, n);
        ASSERT_NE(raw, nullptr);
        std::string record(raw, size_t(n));
        std::free(raw);
        VectorStream s;
        s.setData(record);
        s.setPosition(0);
        int length = 0;
        s.readInt(length);
        VectorStream when;
        when.writeLong(zedor::core::System::currentTimeMillis() + fromNowMs);
        record.replace(4 + size_t(length), 8, when.data());
        DBCache::getInstance()->put(key, record.data(), int(record.size()));
    }

    TrafficService service;
    std::filesystem::path root;
    GeometryPackage package;
    CHttpClient client;
    CountingNotify notify;
};

}  // namespace

TEST_F(TrafficTaskTest, RoadsNamedByFlowStyledByTheServiceAndFlowRevalidatedAfterExpiry) {
    const Tile tile = trafficTile(16, 402000, 302200);
    GeoDownLoadResult first;
    ASSERT_EQ(run(tile, first), mapengine::TileResult::STATE_DONE);
    ASSERT_EQ(first.layers.size(), 1u);
    ASSERT_EQ(first.layers[0]->features.size(), 2u);
    Feature* jam = first.layers[0]->features[0];
    EXPECT_EQ(jam->attribute->name, "t_red");
    ASSERT_NE(jam->geometryStyle, nullptr);
    EXPECT_EQ(first.layers[0]->features[1]->attribute->name, "t_green");
    EXPECT_GT(first.expireTime.load(), zedor::core::System::currentTimeMillis());
    EXPECT_EQ(service.roads.load(), 1);
    EXPECT_EQ(service.flows.load(), 1);

    GeoDownLoadResult second;  // fresh flow record: no request at all
    ASSERT_EQ(run(tile, second), mapengine::TileResult::STATE_DONE);
    EXPECT_EQ(service.roads.load(), 1);
    EXPECT_EQ(service.flows.load(), 1);

    expireFlow(tile);
    GeoDownLoadResult third;  // expired: revalidated, the server answers 304
    ASSERT_EQ(run(tile, third), mapengine::TileResult::STATE_DONE);
    EXPECT_EQ(service.flows.load(), 2);
    EXPECT_EQ(service.notModified.load(), 1);
    EXPECT_EQ(service.roads.load(), 1);
    ASSERT_EQ(third.layers.size(), 1u);
    EXPECT_EQ(third.layers[0]->features[0]->attribute->name, "t_red");
    EXPECT_EQ(notify.calls.load(), 3);

    // A record expiring further ahead than a flow may live (the clock was set back) is stale.
    expireFlow(tile, 400000);
    GeoDownLoadResult fourth;
    ASSERT_EQ(run(tile, fourth), mapengine::TileResult::STATE_DONE);
    EXPECT_EQ(service.flows.load(), 3);

    // The client's last request carried the flow's ETag; the road request goes without it.
    const std::string roadKey = UrlConvertor::getInstance().getGeoSaveKey(NetLayerInfoEx(tile), 0);
    DBCache::getInstance()->remove(roadKey.data(), int(roadKey.size()));
    GeoDownLoadResult fifth;
    ASSERT_EQ(run(tile, fifth), mapengine::TileResult::STATE_DONE);
    EXPECT_EQ(service.roads.load(), 2);
    EXPECT_EQ(service.roadsWithValidators.load(), 0);
}

TEST_F(TrafficTaskTest, LowLevelsHaveNoTrafficAndFailedRoadsFailTheTask) {
    GeoDownLoadResult low;
    EXPECT_EQ(run(trafficTile(10, 402000, 302200), low), mapengine::TileResult::STATE_DONE);
    EXPECT_TRUE(low.layers.empty());
    EXPECT_EQ(service.roads.load(), 0);

    service.failRoads = true;
    GeoDownLoadResult failed;
    EXPECT_EQ(run(trafficTile(15, 402000, 302200), failed), mapengine::TileResult::STATE_CANCELLED);
    service.failRoads = false;
    GeoDownLoadResult again;  // the claim was released and nothing was cached
    EXPECT_EQ(run(trafficTile(15, 402000, 302200), again), mapengine::TileResult::STATE_DONE);
    EXPECT_EQ(service.roads.load(), 2);

    service.setPayloads(fixtures::trafficRoads({}), fixtures::trafficFlow({3, 1}));
    GeoDownLoadResult none;
    EXPECT_EQ(run(trafficTile(14, 402000, 302200), none), mapengine::TileResult::STATE_DONE);
    EXPECT_TRUE(none.layers.empty());
}

TEST_F(TrafficTaskTest, ARoadPayloadThatDoesNotDecodeIsFetchedAgain) {
    auto previous = framework::setCheckHandler([](const char*, const char*, const char*) {});
    const Tile tile = trafficTile(15, 402000, 302200);
    service.setPayloads(std::string("\x00\x05\x01", 3), fixtures::trafficFlow({3, 1}));
    GeoDownLoadResult broken;
    EXPECT_EQ(run(tile, broken), mapengine::TileResult::STATE_CANCELLED);
    service.setPayloads(
        fixtures::trafficRoads({fixtures::trafficRoad({{401500, 302100}, {402500, 302100}})}),
        fixtures::trafficFlow({3}));
    GeoDownLoadResult mended;
    EXPECT_EQ(run(tile, mended), mapengine::TileResult::STATE_DONE);
    EXPECT_EQ(service.roads.load(), 2);
    ASSERT_EQ(mended.layers.size(), 1u);
    EXPECT_EQ(mended.layers[0]->features.size(), 1u);
    framework::setCheckHandler(previous);
}
