// A deliberate race between our own thread and our own callback that the (uninstrumented) HTTP
// library calls on its worker thread. ThreadSanitizer must report it whatever the suppressions
// for the library's internals say: the test that runs this expects the report.
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "tools/CommandLine.h"
#include "tools/fakes/ListenOnLoopback.h"

namespace {

int shared = 0;  // written by both sides, with no ordering the tool can see
// Relaxed: they let the two writes take turns without ordering them for ThreadSanitizer.
std::atomic<bool> entered{false}, written{false};

}  // namespace

int main(int argc, char** argv) {
    if (const auto done =
            tools::checkWords(argc, argv, "tsan_callback_race", "usage: tsan_callback_race"))
        return *done;
    httplib::Server server;
    server.Get("/race", [](const httplib::Request&, httplib::Response& res) {
        shared = 1;
        entered.store(true, std::memory_order_relaxed);
        while (!written.load(std::memory_order_relaxed)) std::this_thread::yield();
        res.set_content("ok", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener = fixtures::listenOnLoopback(server);
    std::thread client([port] { httplib::Client("127.0.0.1", port).Get("/race"); });
    while (!entered.load(std::memory_order_relaxed)) std::this_thread::yield();
    shared = 2;
    written.store(true, std::memory_order_relaxed);
    client.join();
    server.stop();
    listener.join();
    std::printf("shared = %d\n", shared);
    return 0;
}
