#pragma once

// A loopback tile service for tests and the demo: answers the geometry, latest-version and
// style requests of the map data store from a tile folder written by the sample-city builder,
// and can answer 404, stall, or stop, and counts what it served.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "tools/fakes/LoopbackServing.h"

namespace httplib {
class Server;
}

namespace tools {

class FakeTileService {
  public:
    // `styleEntry` gives the reply entry of a layer code the service knows (empty: unknown).
    FakeTileService(std::filesystem::path tiles,
                    std::function<std::string(const std::string&)> styleEntry);
    ~FakeTileService();
    FakeTileService(const FakeTileService&) = delete;
    FakeTileService& operator=(const FakeTileService&) = delete;

    // Listens on 127.0.0.1 at a free port; false when it cannot.
    bool start();
    void stop();
    std::string base() const;

    // Geometry requests for "<dataLevel>/<x>/<y>" answer 404.
    void answer404(int dataLevel, int x, int y);
    // While stalled, geometry requests wait until released (or the service stops).
    void setStalled(bool stalled);
    // Geometry replies of a hostile server: kEndless sends the tile again and again without a
    // declared length; kInflating declares gzip and sends 48 KB that inflate to 48 MB; kLonger
    // declares the tile's length and sends ten bytes more; kShorter declares ten bytes more
    // than it sends.
    enum class Hostile { kNone, kEndless, kInflating, kLonger, kShorter };
    void setHostile(Hostile how);
    // Body bytes the geometry replies handed to their connections.
    std::atomic<size_t> geometryBytesSent{0};

    // Live traffic: `answer` gives the road ("road") or flow ("flow") payload of a traffic tile
    // "<zoom>/<level>_<x>_<y>" (empty: 404). Flow replies carry an ETag of their content and
    // max-age 200 s, and answer 304 to a matching If-None-Match.
    void setTraffic(
        std::function<std::string(const std::string& part, const std::string& tile)> answer);
    std::atomic<int> trafficRoadServed{0};
    std::atomic<int> trafficFlowServed{0};
    // Traffic requests answered 404, for want of a traffic answer.
    std::atomic<int> trafficNotFound{0};
    std::atomic<int> trafficFlowNotModified{0};

    // Small points: `answer` gives the reply body of "/seamless1/0/<document>/<tile path>.JS"
    // (empty: 404); each request's decoded document and tile path are kept in order.
    struct SmallPointRequest {
        std::string document;
        std::string tilePath;
    };
    void setSmallPoints(
        std::function<std::string(const std::string& document, const std::string& tilePath)>
            answer);
    std::vector<SmallPointRequest> smallPointRequests() const;

    // Picture tiles of the satellite (document 180), satellite road (189) and image map (188)
    // services, "/seamless1/0/<document>/<z>/<bx>/<by>/<x>_<y>.<ext>": 256-pixel pictures drawn
    // here, JPEG for "JPG", else PNG.
    std::atomic<int> pictureServed{0};

    std::atomic<int> geometryServed{0};
    std::atomic<int> geometryNotFound{0};
    std::atomic<int> versionServed{0};
    std::atomic<int> styleServed{0};
    std::atomic<int> stalledRequests{0};
    std::string lastStyleBody() const;

    static constexpr const char* kDataVersion = "20261201";
    static constexpr const char* kStyleVersion = "3";

  private:
    std::filesystem::path tiles_;
    std::function<std::string(const std::string&)> styleEntry_;
    std::unique_ptr<httplib::Server> server_;
    fixtures::LoopbackServing serving_;
    int port_ = 0;
    mutable std::mutex lock_;
    std::condition_variable released_;
    bool stalled_ = false;
    Hostile hostile_ = Hostile::kNone;
    bool stopping_ = false;
    std::set<std::string> notFound_;
    std::string lastStyleBody_;
    std::function<std::string(const std::string&, const std::string&)> traffic_;
    std::function<std::string(const std::string&, const std::string&)> smallPoints_;
    std::vector<SmallPointRequest> smallPointRequests_;
};

}  // namespace tools
