#include "tools/fakes/FakeTileService.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/fakes/HostileReplies.h"
#include "tools/imagewriter/ImageWriters.h"

namespace tools {

namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return "";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void putInt(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

// A field pattern in greens and browns, different per tile, with a grey road through it (or,
// for the transparent road layer, the road alone).
std::string picture(long long x, long long y, bool roadsOnly, bool jpeg) {
    constexpr int kSize = 256;
    fixtures::Pixels rgba(size_t(kSize) * kSize * 4);
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            uint8_t* p = &rgba[(size_t(py) * kSize + px) * 4];
            const long long fx = (x * kSize + px) / 48, fy = (y * kSize + py) / 40;
            const unsigned h = unsigned((fx * 73856093) ^ (fy * 19349663)) % 5;
            const uint8_t field[5][3] = {
                {96, 128, 72}, {120, 140, 80}, {150, 130, 95}, {80, 110, 70}, {135, 120, 90}};
            const bool road = (px + py / 3) % 128 < 6;
            const uint8_t* c = field[h];
            const uint8_t grey[3] = {190, 188, 180};
            if (road) c = grey;
            p[0] = c[0], p[1] = c[1], p[2] = c[2];
            p[3] = roadsOnly && !road ? 0 : 255;
        }
    const fixtures::Pixels bytes = jpeg ? fixtures::encodeJpeg(rgba, kSize, kSize, 80, false)
                                        : fixtures::encodePngOf(rgba, kSize, kSize);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

FakeTileService::FakeTileService(std::filesystem::path tiles,
                                 std::function<std::string(const std::string&)> styleEntry)
    : tiles_(std::move(tiles)),
      styleEntry_(std::move(styleEntry)),
      server_(std::make_unique<httplib::Server>()) {
    // How long a new connection's request may take to arrive: with none at all (the library's
    // 10 ms poll) a client that a loaded machine kept from writing for longer got its
    // connection closed unanswered ("Server returned nothing"). So that no idle kept-alive
    // connection holds stop() up that long, every reply closes its connection, but the one
    // that sends more than it declared: what is left past it must come on a live connection.
    server_->set_keep_alive_timeout(10);
    server_->set_post_routing_handler([this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> g(lock_);
        if (hostile_ != Hostile::kLonger) res.set_header("Connection", "close");
    });
    server_->Get(R"(/.*getLatestVersion/.*)", [this](const httplib::Request& req,
                                                     httplib::Response& res) {
        ++versionServed;
        // Style version requests carry a style id after the data version path.
        const bool style = req.path.size() > 2 &&
                           req.path.compare(req.path.size() - 2, 2, "/0") == 0 &&
                           std::count(req.path.begin(), req.path.end(), '/') > 7;
        res.set_content(std::string(style ? kStyleVersion : kDataVersion) + std::string(1, '\0'),
                        "text/plain");
    });
    server_->Get(R"(/data/.*/(\d+)/(-?\d+)/(-?\d+))", [this](const httplib::Request& req,
                                                             httplib::Response& res) {
        const std::string level = req.matches[1], x = req.matches[2], y = req.matches[3];
        const std::string key = level + "/" + x + "/" + y;
        Hostile hostile = Hostile::kNone;
        {
            std::unique_lock<std::mutex> g(lock_);
            if (stalled_) {
                ++stalledRequests;
                released_.wait(g, [this] { return !stalled_ || stopping_; });
            }
            if (stopping_) {
                res.status = 503;
                return;
            }
            if (notFound_.count(key) != 0) {
                ++geometryNotFound;
                res.status = 404;
                return;
            }
            hostile = hostile_;
        }
        const std::string bytes = readFile(tiles_ / level / (x + "_" + y + ".dat"));
        if (bytes.empty()) {
            ++geometryNotFound;
            res.status = 404;
            return;
        }
        ++geometryServed;
        // The counter outlives every reply: the service joins its thread before it goes.
        std::shared_ptr<std::atomic<size_t>> sent(&geometryBytesSent, [](auto*) {});
        const fixtures::HostileReply how[] = {
            fixtures::HostileReply::kNone, fixtures::HostileReply::kEndless,
            fixtures::HostileReply::kInflating, fixtures::HostileReply::kLonger,
            fixtures::HostileReply::kShorter};
        fixtures::serveHostile(how[int(hostile)], bytes, res, sent);
    });
    server_->Get(R"(/TrafficDataServer/DataServlet/version/.*)", [](const httplib::Request&,
                                                                    httplib::Response& res) {
        res.set_content(std::string(kDataVersion) + std::string(1, '\0'), "text/plain");
    });
    server_->Get(R"(/TrafficDataServer/DataServlet/(road|flow)/\d+/\d+/(\d+/-?\d+_-?\d+_-?\d+))",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     const std::string part = req.matches[1], tile = req.matches[2];
                     std::function<std::string(const std::string&, const std::string&)> answer;
                     {
                         std::lock_guard<std::mutex> g(lock_);
                         if (stopping_) {
                             res.status = 503;
                             return;
                         }
                         answer = traffic_;
                     }
                     const std::string body = answer ? answer(part, tile) : "";
                     if (body.empty()) {
                         ++trafficNotFound;
                         res.status = 404;
                         return;
                     }
                     if (part == "road") {
                         ++trafficRoadServed;
                         res.set_content(body, "application/octet-stream");
                         return;
                     }
                     ++trafficFlowServed;
                     const std::string etag =
                         "\"" + std::to_string(std::hash<std::string>()(body)) + "\"";
                     res.set_header("ETag", etag);
                     res.set_header("Cache-Control", "max-age=200");
                     if (req.get_header_value("If-None-Match") == etag) {
                         ++trafficFlowNotModified;
                         res.status = 304;
                         return;
                     }
                     res.set_content(body, "application/octet-stream");
                 });
    server_->Get(R"(/seamless1/0/(180|188|189)/\d+/M?\d+/M?\d+/(M?\d+)_(M?\d+)\.(JPG|png|PNG))",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     ++pictureServed;
                     const auto number = [](const std::string& t) {
                         return t[0] == 'M' ? -std::stoll(t.substr(1)) : std::stoll(t);
                     };
                     const bool jpeg = req.matches[4] == "JPG";
                     const bool roads = req.matches[1] == "189";
                     res.set_content(
                         picture(number(req.matches[2]), number(req.matches[3]), roads, jpeg),
                         jpeg ? "image/jpeg" : "image/png");
                 });
    server_->Get(R"(/seamless1/0/([^/]*)/(.*)\.JS)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     const std::string document = req.matches[1], tile = req.matches[2];
                     std::function<std::string(const std::string&, const std::string&)> answer;
                     {
                         std::lock_guard<std::mutex> g(lock_);
                         smallPointRequests_.push_back({document, tile});
                         answer = smallPoints_;
                     }
                     const std::string body = answer ? answer(document, tile) : "";
                     if (body.empty()) {
                         res.status = 404;
                         return;
                     }
                     res.set_content(body, "text/javascript; charset=utf-8");
                 });
    server_->Post(R"(/special/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        ++styleServed;
        {
            std::lock_guard<std::mutex> g(lock_);
            lastStyleBody_ = req.body;
        }
        const std::string prefix = "layercode=";
        if (req.body.compare(0, prefix.size(), prefix) != 0) {
            res.status = 400;
            return;
        }
        std::vector<std::string> entries;
        std::stringstream codes(req.body.substr(prefix.size()));
        for (std::string code; std::getline(codes, code, '|');) {
            const std::string e = styleEntry_ ? styleEntry_(code) : "";
            if (!e.empty()) entries.push_back(e);
        }
        std::string body;
        putInt(body, uint32_t(entries.size()));
        for (const std::string& e : entries) {
            putInt(body, uint32_t(e.size()));
            body += e;
        }
        res.set_content(body, "application/octet-stream");
    });
}

FakeTileService::~FakeTileService() {
    stop();
}

bool FakeTileService::start() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = false;
    }
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    return serving_.start(*server_);
}

void FakeTileService::stop() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    released_.notify_all();
    serving_.stop();
}

std::string FakeTileService::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeTileService::answer404(int dataLevel, int x, int y) {
    std::lock_guard<std::mutex> g(lock_);
    notFound_.insert(std::to_string(dataLevel) + "/" + std::to_string(x) + "/" + std::to_string(y));
}

void FakeTileService::setStalled(bool stalled) {
    {
        std::lock_guard<std::mutex> g(lock_);
        stalled_ = stalled;
    }
    released_.notify_all();
}

void FakeTileService::setHostile(Hostile how) {
    if (how == Hostile::kInflating) fixtures::inflatingBody();
    std::lock_guard<std::mutex> g(lock_);
    hostile_ = how;
}

void FakeTileService::setTraffic(
    std::function<std::string(const std::string&, const std::string&)> answer) {
    std::lock_guard<std::mutex> g(lock_);
    traffic_ = std::move(answer);
}

std::string FakeTileService::lastStyleBody() const {
    std::lock_guard<std::mutex> g(lock_);
    return lastStyleBody_;
}

}  // namespace tools

namespace tools {

void FakeTileService::setSmallPoints(
    std::function<std::string(const std::string&, const std::string&)> answer) {
    std::lock_guard<std::mutex> g(lock_);
    smallPoints_ = std::move(answer);
}

std::vector<FakeTileService::SmallPointRequest> FakeTileService::smallPointRequests() const {
    std::lock_guard<std::mutex> g(lock_);
    return smallPointRequests_;
}

}  // namespace tools
