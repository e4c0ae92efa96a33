#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tools/fakes/ListenOnLoopback.h"

namespace framework_test {

// A loopback tile service: /tile/<n> answers a small body with Last-Modified, ETag and
// max-age=300, and 304 to a request carrying the tile's ETag; /stall sends headers and then
// nothing until the server is released; /echo returns the request's method, body and headers.
class FakeTileServer {
  public:
    static constexpr const char* kLastModified = "Sun, 06 Nov 1994 08:49:37 GMT";

    FakeTileServer() {
        server_.Get(R"(/tile/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            ++tileRequests;
            std::string n = req.matches[1];
            std::string etag = "\"tile-" + n + "\"";
            if (req.get_header_value("If-None-Match") == etag) {
                res.status = 304;
                return;
            }
            res.set_header("Last-Modified", kLastModified);
            res.set_header("ETag", etag);
            res.set_header("Cache-Control", "max-age=300");
            res.set_content(tileBody(std::stoi(n)), "application/octet-stream");
        });
        server_.Get("/missing",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server_.Get("/headers", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Etag", "   abc   ");
            res.set_header("Cache-Control", "public, max-age=300");
            res.set_content("x", "text/plain");
        });
        // /control?v=TEXT answers TEXT as its Cache-Control.
        server_.Get("/control", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Cache-Control", req.get_param_value("v"));
            res.set_content("x", "text/plain");
        });
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            std::string text =
                req.method + "|" + req.body + "|" + req.get_header_value("If-Modified-Since");
            res.set_content(text, "text/plain");
        };
        server_.Get("/echo", echo);
        server_.Post("/echo", echo);
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    ++stalled;
                    cv_.notify_all();
                    // Hold the reply open without a byte until released (bounded so a broken test
                    // ends).
                    cv_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
                    sink.done();
                    return true;
                });
        });
        // One request a connection: a client that pools connections (the platform's network
        // thread does) would otherwise hold the server's stop for its keep-alive time.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = fixtures::listenOnLoopback(server_);
        // stop() before the accept loop runs would be lost and leave the thread listening.
        while (!server_.is_running()) std::this_thread::yield();
    }

    ~FakeTileServer() {
        release();
        server_.stop();
        thread_.join();
    }

    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    static std::string tileBody(int n) {
        return "tile-body-" + std::to_string(n) + std::string(size_t(n), '#');
    }

    std::atomic<int> tileRequests{0};
    std::atomic<int> stalled{0};

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
};

}  // namespace framework_test
