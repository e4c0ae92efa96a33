#pragma once

// A loopback fake of the city pack services: the gzip catalogue ("/CityPack/allcitypack"),
// the update query ("/citypackserver") and the pack files ("/packs/<file>") with Range
// support. Faults on demand: a transfer cut at a fraction of the file, 404 for a named pack,
// a full 200 answering a Range request, a truncated catalogue.
#include <json/value.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "tools/fakes/LoopbackServing.h"

namespace httplib {
class Server;
}

namespace tools {

class FakePackServer {
  public:
    struct Pack {
        std::string name;      // city name, as the package's meta record names it
        std::string version;   // catalogue version
        std::string file;      // served as /packs/<file>
        std::string bytes;     // the package
        std::string province;  // empty: a direct city
        bool hot = false;
        double x = 0, y = 0;
        int level = 12;
    };
    struct Seen {
        std::string path;
        std::string range;  // the Range header, empty when none
    };

    FakePackServer();
    ~FakePackServer();
    // Binds 127.0.0.1 on a free port; false when that fails.
    bool start();
    // Binds `host` (a loopback address) at `port`, or on a free port when it is 0; false when
    // that fails. A port asked for is never shared with a server already listening there.
    bool start(const std::string& host, int port);
    void stop();
    int port() const { return port_; }
    const std::string& host() const { return host_; }
    std::string base() const;  // "http://<host>:<port>"

    // The catalogue: two provinces, an "all" entry, a direct city, hot names, a province
    // city without "url", plus the packs added here. Every pack it lists with a "url" is served
    // (the built-in ones as small packages of their own), unless a fault below says otherwise.
    void addPack(Pack pack);
    void setCatalogueVersion(std::string v);
    // The next transfer of `file` stops after this fraction of the whole file.
    void cutNextAt(const std::string& file, double fraction);
    // Transfers of `file` stall after this fraction until releaseStalls() (or stop()).
    void stallAt(const std::string& file, double fraction);
    void releaseStalls();
    // How many transfers are held at a stall now: their clients wait on them on purpose.
    int heldTransfers() const;
    void setNotFound(const std::string& file);
    // Range requests for `file` get the whole file with status 200.
    void setIgnoreRange(const std::string& file, bool ignore);
    // Hostile transfers of `file`: kEndless sends the pack again and again without a declared
    // length; kInflating declares gzip and sends a small body that inflates to many times the
    // pack; kLonger declares and sends the pack twice over; kTrickle sends two bytes every
    // half second. Each ends by itself after some tens of megabytes or at stop(). kGarbledTotal
    // sends the pack whole with a Content-Range whose total is no number, kShortTotal with one
    // whose total is ten bytes.
    enum class Hostile {
        kNone,
        kEndless,
        kInflating,
        kLonger,
        kTrickle,
        kGarbledTotal,
        kShortTotal
    };
    void setHostile(const std::string& file, Hostile how);
    // Catalogue requests stall before their reply until releaseStalls() (or stop()).
    void stallCatalogue();
    // The next catalogue reply is cut short (not valid JSON).
    void truncateNextCatalogue();
    // The next catalogue reply is this text instead (what a hostile server writes).
    void replaceNextCatalogue(std::string body);
    // The update query lists this pack as newer (empty list when none).
    void setNewer(std::vector<Pack> newer);

    std::vector<Seen> seen() const;
    int catalogueFetches() const;
    std::string lastQuery() const;
    // The "dversion" the last catalogue request carried, decoded ("" when none).
    std::string lastCatalogueVersion() const;
    Json::Value catalogue() const;

  private:
    static Json::Value cityJSON(const Pack& p, const std::string& url);
    void route();
    std::unique_ptr<httplib::Server> server_;
    fixtures::LoopbackServing serving_;
    std::string host_ = "127.0.0.1";
    int port_ = 0;
    bool routed_ = false;
    mutable std::mutex mutex_;
    std::vector<Pack> packs_, newer_;
    std::vector<Pack> listed_;  // the catalogue's own cities, made once, never changed
    std::string catalogueVersion_ = "20131201";
    std::map<std::string, double> cuts_, stalls_;
    std::map<std::string, Hostile> hostile_;
    std::shared_ptr<struct StallGate> gate_;
    std::vector<std::string> notFound_, ignoreRange_;
    bool truncateCatalogue_ = false;
    bool stallCatalogue_ = false;
    std::optional<std::string> replacedCatalogue_;
    std::vector<Seen> seen_;
    int catalogueFetches_ = 0;
    std::string lastQuery_;
    std::string lastCatalogueVersion_;
};

}  // namespace tools
