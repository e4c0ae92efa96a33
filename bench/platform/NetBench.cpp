// 1,000 GETs to a loopback server: through the client (network thread, replies hopping to the
// main loop) against a bare curl multi loop on the calling thread with the same connection
// limit.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/net/Request.h"
#include "platform/ns/RunLoop.h"
#include "tools/fakes/ListenOnLoopback.h"

namespace {

constexpr int kRequests = 1000;
constexpr long kConnections = 6;

struct Server {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    Server() {
        // Room for the kept-alive connections of both clients at once.
        server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        // Without it Nagle and delayed ACKs put 40 ms into every kept-alive reply.
        server.set_tcp_nodelay(true);
        server.Get("/item", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(512, 'x'), "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = fixtures::listenOnLoopback(server);
    }
    ~Server() {
        server.stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/item"; }
};

Server& server() {
    static Server s;
    return s;
}

void BM_ClientGets(benchmark::State& state) {
    const std::string url = server().url();
    for (auto _ : state) {
        int done = 0;
        size_t bytes = 0;
        std::vector<std::shared_ptr<net::Request>> requests;
        requests.reserve(kRequests);
        for (int i = 0; i < kRequests; ++i) {
            auto r = net::Request::create(url);
            r->setFinished([&](net::Request& req) {
                bytes += req.responseData().size();
                ++done;
            });
            r->setFailed([&](net::Request&) { ++done; });
            r->start();
            requests.push_back(std::move(r));
        }
        ns::RunLoop::main().runUntil([&] { return done == kRequests; }, 60);
        if (bytes != size_t(kRequests) * 512) state.SkipWithError("short replies");
    }
}

size_t sink(char*, size_t size, size_t count, void* user) {
    *static_cast<size_t*>(user) += size * count;
    return size * count;
}

void BM_BareCurlMultiGets(benchmark::State& state) {
    const std::string url = server().url();
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kConnections);
    for (auto _ : state) {
        size_t bytes = 0;
        std::vector<CURL*> handles;
        for (int i = 0; i < kRequests; ++i) {
            CURL* c = curl_easy_init();
            curl_easy_setopt(c, CURLOPT_URL, url.c_str());
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &sink);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &bytes);
            curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
            curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
            curl_multi_add_handle(multi, c);
            handles.push_back(c);
        }
        int running = 1;
        while (running > 0) {
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
                if (m->msg == CURLMSG_DONE) curl_multi_remove_handle(multi, m->easy_handle);
            }
            if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (CURL* c : handles) {
            curl_multi_remove_handle(multi, c);
            curl_easy_cleanup(c);
        }
        if (bytes != size_t(kRequests) * 512) state.SkipWithError("short replies");
    }
    curl_multi_cleanup(multi);
}

}  // namespace

BENCHMARK(BM_ClientGets)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCurlMultiGets)->Unit(benchmark::kMillisecond)->UseRealTime();
