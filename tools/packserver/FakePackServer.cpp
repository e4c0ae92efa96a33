#include "tools/packserver/FakePackServer.h"

#include <httplib.h>
#include <json/writer.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <utility>

#include "tools/mapwriter/OfflinePackageWriter.h"

namespace tools {

struct StallGate {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int held = 0;  // transfers waiting at the gate
    void wait() {
        std::unique_lock lock(mutex);
        ++held;
        released.wait(lock, [&] { return open; });
        --held;
    }
    // True once released; otherwise returns after `ms`.
    bool waitFor(int ms) {
        std::unique_lock lock(mutex);
        return released.wait_for(lock, std::chrono::milliseconds(ms), [&] { return open; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
};

namespace {
std::string gzip(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// What a hostile reply sends at most, so that a client without bounds still ends.
constexpr size_t kHostileLimitBytes = size_t(48) << 20;

// Made once: compressing tens of megabytes for every request would itself stall the reply.
const std::string& inflatingBody() {
    static const std::string* body = new std::string(gzip(std::string(kHostileLimitBytes, '\0')));
    return *body;
}

void serveHostile(FakePackServer::Hostile how, const std::shared_ptr<std::string>& bytes,
                  const std::shared_ptr<StallGate>& gate, httplib::Response& res) {
    using Hostile = FakePackServer::Hostile;
    switch (how) {
        case Hostile::kShortTotal:
            res.set_header("Content-Range", "bytes 0-9/10");
            res.set_content(*bytes, "application/octet-stream");
            break;
        case Hostile::kEndless:
            res.set_chunked_content_provider(
                "application/octet-stream", [bytes](size_t offset, httplib::DataSink& sink) {
                    if (offset >= kHostileLimitBytes || bytes->empty()) return false;
                    const size_t at = offset % bytes->size();
                    const size_t n = std::min(size_t(64 * 1024), bytes->size() - at);
                    return sink.write(bytes->data() + at, n);
                });
            break;
        case Hostile::kInflating:
            res.set_header("Content-Encoding", "gzip");
            res.set_content(inflatingBody(), "application/octet-stream");
            break;
        case Hostile::kLonger:
            res.set_content(*bytes + *bytes, "application/octet-stream");
            break;
        case Hostile::kTrickle:
            res.set_content_provider(
                bytes->size(), "application/octet-stream",
                [bytes, gate](size_t offset, size_t length, httplib::DataSink& sink) {
                    if (gate->waitFor(500)) return false;
                    return sink.write(bytes->data() + offset, std::min<size_t>(2, length));
                });
            break;
        case Hostile::kGarbledTotal:
            res.set_header("Content-Range", "bytes 0-" + std::to_string(bytes->size() - 1) + "/1x" +
                                                std::to_string(bytes->size()));
            res.set_content(*bytes, "application/octet-stream");
            break;
        case Hostile::kNone:
            break;
    }
}

std::string compact(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

// The catalogue's own cities, which it lists beside the packs added to it. Each is served as a
// package of its own that names it: a pack the catalogue lists is one the server has.
struct ListedCity {
    const char* name;
    const char* province;
    const char* unique;  // the file's name without ".vec", as its meta names it
};
constexpr ListedCity kListed[] = {{"全国概要", "全国", "overview"},
                                  {"河口市", "河西省", "hekou"},
                                  {"海港市", "海港市", "haigang"}};
constexpr double kListedX = 12950000, kListedY = 4850000;
constexpr int kListedLevel = 11;
constexpr double kListedHalfSide = 2000;

std::string listedPackage(const ListedCity& c) {
    fixtures::OfflinePackageSpec spec;
    spec.uniqueName = c.unique;
    spec.minx = kListedX - kListedHalfSide, spec.maxx = kListedX + kListedHalfSide;
    spec.miny = kListedY - kListedHalfSide, spec.maxy = kListedY + kListedHalfSide;
    spec.meta = fixtures::cityMetaRecord(c.unique, c.province, c.name, kListedX, kListedY,
                                         kListedLevel, "1");
    return fixtures::offlinePackage(spec);
}

Json::Value plainCity(const char* name, const char* oi, const std::string& url, int size,
                      bool hot) {
    Json::Value c(Json::objectValue);
    c["name"] = name;
    c["oi"] = oi;
    c["version"] = "1";
    if (!url.empty()) c["url"] = url;
    c["size"] = size;
    c["x"] = kListedX;
    c["y"] = kListedY;
    c["level"] = kListedLevel;
    c["e"] = 1;
    c["bus"] = 1;
    c["hot"] = hot ? 1 : 0;
    return c;
}
}  // namespace

FakePackServer::FakePackServer()
    : server_(std::make_unique<httplib::Server>()), gate_(std::make_shared<StallGate>()) {
    for (const ListedCity& c : kListed) {
        Pack p;
        p.name = c.name;
        p.version = "1";
        p.file = std::string(c.unique) + ".vec";
        p.bytes = listedPackage(c);
        listed_.push_back(std::move(p));
    }
}

FakePackServer::~FakePackServer() {
    stop();
}

std::string FakePackServer::base() const {
    return "http://" + host_ + ":" + std::to_string(port_);
}

Json::Value FakePackServer::cityJSON(const Pack& p, const std::string& url) {
    Json::Value c(Json::objectValue);
    c["name"] = p.name;
    c["oi"] = "y";
    c["version"] = p.version;
    c["url"] = url;
    c["size"] = Json::Int64(p.bytes.size());
    c["x"] = p.x;
    c["y"] = p.y;
    c["level"] = p.level;
    c["e"] = 1;
    c["bus"] = 0;
    c["hot"] = p.hot ? 1 : 0;
    return c;
}

Json::Value FakePackServer::catalogue() const {
    std::lock_guard lock(mutex_);
    Json::Value resp(Json::objectValue);
    resp["error"] = 0;
    resp["dversion"] = catalogueVersion_;
    const auto listedSize = [this](const char* file) {
        for (const Pack& p : listed_)
            if (p.file == file) return int(p.bytes.size());
        return 0;
    };
    resp["all"] = plainCity("全国概要", "q", base() + "/packs/overview.vec",
                            listedSize("overview.vec"), false);
    Json::Value east(Json::objectValue), west(Json::objectValue);
    east["name"] = "江东省";
    east["oi"] = "j";
    west["name"] = "河西省";
    west["oi"] = "h";
    for (auto* p : {&east, &west}) {
        (*p)["level"] = 7;
        (*p)["x"] = 12900000.0;
        (*p)["y"] = 4800000.0;
        (*p)["citys"] = Json::Value(Json::arrayValue);
    }
    east["citys"].append(plainCity("无图县", "w", "", 10, true));
    west["citys"].append(
        plainCity("河口市", "h", base() + "/packs/hekou.vec", listedSize("hekou.vec"), true));
    resp["city"] = Json::Value(Json::arrayValue);
    resp["city"].append(
        plainCity("海港市", "h", base() + "/packs/haigang.vec", listedSize("haigang.vec"), true));
    // A province of neither name is listed after the two, as a province of its own.
    std::vector<Json::Value> others;
    for (const auto& p : packs_) {
        const auto city = cityJSON(p, base() + "/packs/" + p.file);
        if (p.province.empty()) {
            resp["city"].append(city);
        } else if (p.province == east["name"].asString() || p.province == west["name"].asString()) {
            (p.province == west["name"].asString() ? west : east)["citys"].append(city);
        } else {
            auto it = std::find_if(others.begin(), others.end(), [&](const Json::Value& o) {
                return o["name"].asString() == p.province;
            });
            if (it == others.end()) {
                Json::Value o = east;
                o["name"] = p.province;
                o["citys"] = Json::Value(Json::arrayValue);
                others.push_back(o);
                it = std::prev(others.end());
            }
            (*it)["citys"].append(city);
        }
    }
    resp["province"] = Json::Value(Json::arrayValue);
    resp["province"].append(east);
    resp["province"].append(west);
    for (const auto& o : others) resp["province"].append(o);
    Json::Value hot(Json::arrayValue);
    for (const auto& p : packs_)
        if (p.hot) hot.append(p.name);
    hot.append("海港市");
    hot.append("无图县");  // listed hot but without a pack: left out
    hot.append("不在目录");
    resp["hot"] = hot;
    Json::Value root(Json::objectValue);
    root["response"] = resp;
    return root;
}

bool FakePackServer::start() {
    return start("127.0.0.1", 0);
}

bool FakePackServer::start(const std::string& host, int port) {
    auto& s = *server_;
    // The server library's default lets a second socket of the same user listen on a port
    // already taken, and the two would then share its connections: a port kept from an earlier
    // run must be free or not be had at all. The connections of an earlier run still closing
    // on it do not count, as long as that run's sockets said so too (its closed connections
    // keep what their listener said).
    s.set_socket_options([](int sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (port > 0) {
        if (!s.bind_to_port(host.c_str(), port)) return false;
        port_ = port;
    } else {
        port_ = s.bind_to_any_port(host.c_str());
        if (port_ <= 0) return false;
    }
    host_ = host;
    if (!routed_) route();
    return serving_.start(s);
}

void FakePackServer::route() {
    routed_ = true;
    auto& s = *server_;
    // One request per connection, so that stopping never waits out a kept-alive one.
    s.set_keep_alive_max_count(1);
    s.Get("/CityPack/allcitypack", [this](const httplib::Request& req, httplib::Response& res) {
        std::string body = compact(catalogue());
        bool stall = false;
        {
            std::lock_guard lock(mutex_);
            ++catalogueFetches_;
            lastCatalogueVersion_ = req.get_param_value("dversion");
            seen_.push_back({req.path, req.get_header_value("Range")});
            if (truncateCatalogue_) {
                truncateCatalogue_ = false;
                body.resize(body.size() / 2);
            }
            stall = stallCatalogue_;
            if (replacedCatalogue_) body = std::move(*std::exchange(replacedCatalogue_, {}));
        }
        // Bounded, so that a forgotten stall never outlives its test by much.
        if (stall) gate_->waitFor(60 * 1000);
        res.set_header("Content-Encoding", "gzip");
        res.set_content(gzip(body), "application/json");
    });
    s.Get("/citypackserver", [this](const httplib::Request& req, httplib::Response& res) {
        Json::Value reply(Json::objectValue);
        reply["list"] = Json::Value(Json::arrayValue);
        std::lock_guard lock(mutex_);
        lastQuery_ = req.target;
        seen_.push_back({req.path, {}});
        for (const auto& p : newer_) {
            const auto c = cityJSON(p, base() + "/packs/" + p.file);
            Json::Value cached(Json::objectValue);
            cached["Name"] = c["name"];
            cached["Version"] = c["version"];
            cached["FirstLetter"] = "Y";
            cached["Size"] = c["size"];
            cached["Url"] = c["url"];
            cached["X"] = c["x"];
            cached["Y"] = c["y"];
            cached["Level"] = c["level"];
            reply["list"].append(cached);
        }
        res.set_content(compact(reply), "application/json");
    });
    s.Get(R"(/packs/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string file = req.matches[1];
        std::lock_guard lock(mutex_);
        seen_.push_back({req.path, req.get_header_value("Range")});
        const Pack* pack = nullptr;
        for (const auto& p : packs_)
            if (p.file == file) pack = &p;
        for (const auto& p : listed_)
            if (!pack && p.file == file) pack = &p;
        if (!pack) {
            for (const auto& p : newer_)
                if (p.file == file) pack = &p;
        }
        if (!pack || std::count(notFound_.begin(), notFound_.end(), file)) {
            res.status = 404;
            return;
        }
        auto bytes = std::make_shared<std::string>(pack->bytes);
        if (auto it = hostile_.find(file); it != hostile_.end() && it->second != Hostile::kNone) {
            serveHostile(it->second, bytes, gate_, res);
            return;
        }
        size_t from = 0;
        const bool ignore = std::count(ignoreRange_.begin(), ignoreRange_.end(), file) > 0;
        if (!req.ranges.empty() && !ignore)
            from = size_t(std::max<ssize_t>(req.ranges[0].first, 0));
        if (from > bytes->size()) {
            res.status = 416;
            return;
        }
        size_t stopAt = bytes->size();
        if (auto it = cuts_.find(file); it != cuts_.end()) {
            stopAt = std::max(from, size_t(double(bytes->size()) * it->second));
            cuts_.erase(it);
        }
        if (ignore) {
            // Sent chunked, so the HTTP library cannot slice it to the Range asked for.
            res.status = 200;
            res.set_chunked_content_provider(
                "application/octet-stream",
                [bytes, stopAt](size_t offset, httplib::DataSink& sink) {
                    if (offset >= stopAt) {
                        if (stopAt < bytes->size()) return false;
                        sink.done();
                        return true;
                    }
                    const size_t n = std::min(size_t(64 * 1024), stopAt - offset);
                    sink.write(bytes->data() + offset, n);
                    return true;
                });
            return;
        }
        // A Range the server honours is sliced by the HTTP library itself (206 and its
        // Content-Range); offsets below are from the start of the file.
        size_t stallAt = bytes->size();
        if (auto it = stalls_.find(file); it != stalls_.end())
            stallAt = size_t(double(bytes->size()) * it->second);
        auto gate = gate_;
        res.set_content_provider(
            bytes->size(), "application/octet-stream",
            [bytes, stopAt, stallAt, gate](size_t offset, size_t length, httplib::DataSink& sink) {
                if (offset >= stopAt) return false;
                if (offset >= stallAt) gate->wait();
                length = std::min(length, stallAt > offset ? stallAt - offset : length);
                const size_t n = std::min({length, size_t(64 * 1024), stopAt - offset});
                sink.write(bytes->data() + offset, n);
                return true;
            });
    });
}

void FakePackServer::stop() {
    releaseStalls();
    serving_.stop();
}

void FakePackServer::addPack(Pack pack) {
    std::lock_guard lock(mutex_);
    packs_.push_back(std::move(pack));
}
void FakePackServer::setCatalogueVersion(std::string v) {
    std::lock_guard lock(mutex_);
    catalogueVersion_ = std::move(v);
}
void FakePackServer::cutNextAt(const std::string& file, double fraction) {
    std::lock_guard lock(mutex_);
    cuts_[file] = fraction;
}
void FakePackServer::stallAt(const std::string& file, double fraction) {
    std::lock_guard lock(mutex_);
    stalls_[file] = fraction;
}
void FakePackServer::releaseStalls() {
    gate_->release();
}
int FakePackServer::heldTransfers() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->held;
}
void FakePackServer::setNotFound(const std::string& file) {
    std::lock_guard lock(mutex_);
    notFound_.push_back(file);
}
void FakePackServer::setIgnoreRange(const std::string& file, bool ignore) {
    std::lock_guard lock(mutex_);
    ignoreRange_.erase(std::remove(ignoreRange_.begin(), ignoreRange_.end(), file),
                       ignoreRange_.end());
    if (ignore) ignoreRange_.push_back(file);
}
void FakePackServer::setHostile(const std::string& file, Hostile how) {
    if (how == Hostile::kInflating) inflatingBody();
    std::lock_guard lock(mutex_);
    hostile_[file] = how;
}
void FakePackServer::stallCatalogue() {
    std::lock_guard lock(mutex_);
    stallCatalogue_ = true;
}
void FakePackServer::truncateNextCatalogue() {
    std::lock_guard lock(mutex_);
    truncateCatalogue_ = true;
}
void FakePackServer::replaceNextCatalogue(std::string body) {
    std::lock_guard lock(mutex_);
    replacedCatalogue_ = std::move(body);
}
void FakePackServer::setNewer(std::vector<Pack> newer) {
    std::lock_guard lock(mutex_);
    newer_ = std::move(newer);
}
std::vector<FakePackServer::Seen> FakePackServer::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}
std::string FakePackServer::lastCatalogueVersion() const {
    std::lock_guard lock(mutex_);
    return lastCatalogueVersion_;
}
int FakePackServer::catalogueFetches() const {
    std::lock_guard lock(mutex_);
    return catalogueFetches_;
}
std::string FakePackServer::lastQuery() const {
    std::lock_guard lock(mutex_);
    return lastQuery_;
}

}  // namespace tools
