#pragma once

#include <httplib.h>

#include <atomic>
#include <string>
#include <thread>

#include "tools/fakes/ListenOnLoopback.h"

namespace mapdata_test {

// A loopback map data service that answers every latest-version request with `version`.
class FakeVersionServer {
  public:
    explicit FakeVersionServer(std::string version) : version_(std::move(version)) {
        server_.Get(R"(/.*(getLatestVersion/|DataServlet/version/).*)",
                    [this](const httplib::Request&, httplib::Response& res) {
                        ++requests;
                        res.set_content(version_ + std::string(1, '\0') + "tail", "text/plain");
                    });
        // One request a connection: the engine pools its connections, which would hold the
        // server's stop for the whole keep-alive time (5 s of every test).
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = fixtures::listenOnLoopback(server_);
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~FakeVersionServer() {
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::atomic<int> requests{0};

  private:
    std::string version_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace mapdata_test
