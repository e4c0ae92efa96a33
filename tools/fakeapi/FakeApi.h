#pragma once

// A loopback fake of the application's API, geocoding, search and user-centre hosts: one
// server routed by path, replies scripted per test (status, body, a hold until released, a
// real delay, a cut in the middle of the body), a log of every request, and canned replies
// for the demo. `writeOverrideFile` points the application's endpoint table at it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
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
struct Request;
struct Response;
}  // namespace httplib

namespace tools {

class FakeApi {
  public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json; charset=utf-8";
        // Wait until release() (or the fake stops) before answering: time-outs and cancels
        // without sleeping.
        bool hold = false;
        // Real seconds to wait before answering; for the demo's pacing, not for tests.
        double delaySeconds = 0;
        // Announce the whole body but send only its first half, then drop the connection.
        bool cut = false;
        // The same after this many bytes instead of half (when not negative).
        int64_t cutAt = -1;
    };

    struct Seen {
        std::string method;
        std::string path;
        std::string target;  // the request line's target as sent: path and raw query
        std::multimap<std::string, std::string>
            params;  // decoded query and form fields (multipart too)
        std::string body;
        std::map<std::string, std::string> headers;
        int status = 0;  // what the fake answered; 0 while the reply is not decided
        std::multimap<std::string, std::string> fileNames;  // of multipart file parts, by field
        std::string param(const std::string& key) const;
    };

    FakeApi();
    ~FakeApi();
    FakeApi(const FakeApi&) = delete;
    FakeApi& operator=(const FakeApi&) = delete;

    // Listens on 127.0.0.1 at a free port; false when it cannot.
    bool start();
    void stop();
    // "http://127.0.0.1:<port>".
    std::string base() const;

    // Replies for a path, served in order; the last one keeps answering once the others are
    // used. A path with no script answers 404.
    void script(const std::string& path, Reply reply);
    void scriptAll(const std::string& path, std::vector<Reply> replies);
    void clearScripts();
    // Drops the replies scripted for one path.
    void unscript(const std::string& path);
    // The recommended-apps page's path and the text it shows.
    static constexpr const char* kRecommendPagePath = "/m/appRec/index.html";
    static std::string recommendPageText();
    // The demo's replies for suggestions, weather, reverse geocoding, the upgrade file, the
    // feedback and crash report posts, the driving record and the recommended-apps page.
    void installCannedReplies();
    // Answers requests whose path has no script (nullopt leaves them unanswered, 404), such as
    // replies worked out from the sample city; runs on a server thread.
    using Answerer = std::function<std::optional<Reply>(const Seen&)>;
    void setAnswerer(Answerer answerer);

    // From now on a request to `path` must carry the signature the API servers check (the path,
    // every other parameter sorted by key as key and value, then `appKey`, as upper-case MD5
    // in "sign"); one that does not is answered 403 with {"code":403}.
    void requireSignature(const std::string& appKey, const std::string& path = "/tips/tip");

    std::vector<Seen> seen() const;
    std::vector<Seen> seen(const std::string& path) const;
    void clearSeen();
    // Called on a server thread whenever a request is logged or starts waiting, so that a
    // test waiting on its run loop can be woken to look again.
    void setOnChange(std::function<void()> fn);

    // Requests waiting for release() now, and the count ever held.
    int holding() const;
    int heldTotal() const;
    void release();

    // Writes "ServerUrlConfig.plist" into `documentsFolder` with every host and the route,
    // upgrade and rate addresses on this fake.
    bool writeOverrideFile(const std::string& documentsFolder) const;
    // What that file holds.
    std::string overrideFileText() const;

  private:
    void serve(const httplib::Request& req, httplib::Response& res);
    // Logs the request at `index` of seen() in `generation` and decides the reply.
    void answer(const httplib::Request& req, httplib::Response& res, size_t& index,
                uint64_t& generation);

    std::unique_ptr<httplib::Server> server_;
    fixtures::LoopbackServing serving_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, std::deque<Reply>> scripts_;
    std::vector<Seen> seen_;
    uint64_t seenGeneration_ = 0;  // moves on at every clearSeen
    int holding_ = 0;
    int heldTotal_ = 0;
    uint64_t releaseGeneration_ = 0;
    bool stopping_ = false;
    std::function<void()> onChange_;
    std::map<std::string, std::string> signingKeys_;  // by path
    Answerer answerer_;
};

}  // namespace tools
