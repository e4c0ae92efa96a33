#pragma once

// What the map engine needs from outside the process: HTTP transfers, the time and the
// addresses of its services. The host installs an environment (the map SDK installs one over
// the platform; tests install loopback or scripted ones); with none installed the engine uses
// its own curl client and the system clock, and knows no service address, so a fetch for an
// unnamed service fails at once instead of asking a name server.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace VodizIva {

// Header names compare without regard to case: servers spell "ETag", "Etag" or "etag".
struct HeaderNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using HeaderMap = std::map<std::string, std::string, HeaderNameLess>;

// The bounds of the engine's own transfers (tiles, pictures, traffic, styles and versions),
// kept here for every way a fetch is made. The city's largest vector tile is 145 KB, a picture
// tile is one 256-pixel image (256 KB as raw pixels), a style reply holds a few entries and a
// version reply a dozen bytes. A reply may hold 4 MB once decoded (a compressed one counts
// inflated), far above any of them; a larger one is hostile and fails like a cut transfer. (The
// library ends a reply whose headers pass 300 KB by itself.)
inline constexpr size_t kMaxFetchReplyBytes = size_t(4) << 20;
// However steadily the bytes come, a transfer ends as failed after this long.
inline constexpr int kFetchDeadlineSeconds = 30;
// Below a byte a second for this long, the engine's own client gives a transfer up.
inline constexpr long kFetchStallSeconds = 3;

namespace test {
// The engine's own client gives a stalled transfer up after `seconds` instead (whole seconds,
// kFetchStallSeconds again ends it), so a test sees a stall end without waiting out three.
void setFetchStallSeconds(long seconds);
}  // namespace test

struct FetchRequest {
    std::string url;
    bool post = false;
    std::string fields;  // a POST's form body
    std::map<std::string, std::string> headers;
    int timeoutSeconds = kFetchDeadlineSeconds;  // for the whole transfer
    size_t maxReplyBytes = kMaxFetchReplyBytes;
    // Polled while the transfer runs, from the fetching thread; true ends it early.
    std::function<bool()> cancelled;
};

// A reply larger than the request's bound, or whose body is shorter or longer than its declared
// length, is no reply: status 0 and no body, as for one that was cut.
struct FetchReply {
    long status = 0;  // 0 when no reply came (refused, cut, timed out, cancelled, too large)
    std::string body;
    HeaderMap headers;
};

// The service names the engine asks addresses for.
inline constexpr const char* kServiceMapData = "mapData";
inline constexpr const char* kServiceSatellite = "satellite";
inline constexpr const char* kServiceImageMap = "imageMap";
inline constexpr const char* kServiceECity = "ecity";
inline constexpr const char* kServiceTraffic = "traffic";

// A folder the engine keeps files in by names of its own, as its environment judged it: `path`
// reaches that folder for as long as this object lives.
struct OwnFolder {
    virtual ~OwnFolder() = default;
    std::string path;
};

// Each part defaults to what the engine does on its own (curl, the system clock, no service
// addresses), so a host overrides only what it provides.
class Env {
  public:
    virtual ~Env() = default;

    // One blocking transfer on the calling worker thread. It must return soon after
    // `request.cancelled()` turns true, so a map view can go while a fetch is in flight.
    virtual FetchReply fetch(const FetchRequest& request);
    // Milliseconds since the epoch, as the map's animations and refresh timers count them.
    virtual long long currentTimeMillis();
    // True while that time moves only when the host moves it. The host then wakes the engine's
    // timed waits itself (MapClock::wakeWaiters) each time it does, so no thread counts the
    // host's milliseconds out on the system clock.
    virtual bool clockIsManual();
    // The base address of a named service without a trailing "/"; empty when none is known.
    virtual std::string serviceAddress(const std::string& name);
    // The folder `folder` for the tile cache's database, which opens its files by names it picks
    // (whoever else could write in the folder could put a link at the name it makes next): made
    // when missing, readable and writable by this user alone, and judged. Null when it must not
    // be written in, with `why` naming it and why. On its own the engine refuses a link, a
    // folder of another user's or one others can write into; a host judges the way there too
    // and holds the folder.
    virtual std::unique_ptr<OwnFolder> ownFolder(const std::string& folder, std::string* why);

    // The installed environment; null when the engine runs on its defaults.
    static std::shared_ptr<Env> installed();
    // Null puts the defaults back. A fetch already running finishes on the environment it
    // began with.
    static void install(std::shared_ptr<Env> env);
};

}  // namespace VodizIva
