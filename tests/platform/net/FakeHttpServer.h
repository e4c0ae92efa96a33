#pragma once

// A loopback HTTP server for the client's tests: it logs every request it receives and can
// hold replies back until the test releases them, so time-outs and cancels need no sleeps.
#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/fakes/ListenOnLoopback.h"

namespace nettest {

struct SeenRequest {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;
    std::string parts;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

class FakeHttpServer {
  public:
    FakeHttpServer() {
        // One request per connection: a kept-alive socket would hold the server's stop for
        // its whole idle time-out.
        server_.set_keep_alive_max_count(1);
        // Logged before the reply goes out, so a client that has its answer finds it here.
        server_.set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex_);
            // Multipart bodies reach handlers as parts; list them as name=filename:content.
            std::string parts;
            for (const auto& [name, part] : req.files)
                parts += name + "=" + part.filename + ":" + part.content + "\n";
            seen_.push_back({req.method, req.path, req.body, req.headers, parts});
            changed_.notify_all();
            if (onChange_) onChange_();
        });
    }
    ~FakeHttpServer() {
        release();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    httplib::Server& server() { return server_; }
    // Called on a server thread whenever a request is logged or held, so that a waiting
    // run loop can be woken to look again.
    void setOnChange(std::function<void()> fn) { onChange_ = std::move(fn); }
    // Binds to a free loopback port and serves; handlers must be set before.
    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = fixtures::listenOnLoopback(server_);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // For handlers: blocks until release() (or the server goes).
    void holdUntilReleased() {
        std::unique_lock lock(mutex_);
        ++held_;
        changed_.notify_all();
        if (onChange_) onChange_();
        changed_.wait(lock, [this] { return released_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int held() const {
        std::lock_guard lock(mutex_);
        return held_;
    }

    std::vector<SeenRequest> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::vector<SeenRequest> seen(const std::string& path) const {
        std::vector<SeenRequest> out;
        for (auto& r : seen())
            if (r.path == path) out.push_back(r);
        return out;
    }

  private:
    httplib::Server server_;
    std::function<void()> onChange_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SeenRequest> seen_;
    int held_ = 0;
    bool released_ = false;
};

}  // namespace nettest
