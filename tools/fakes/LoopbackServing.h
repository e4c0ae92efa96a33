#pragma once

// Serves a bound cpp-httplib server on a thread of its own, and keeps its clients from waiting
// on it while the process is out of file descriptors.
//
// The fakes run inside the process of the client they serve. When the client's socket takes
// the last free descriptor, the library's accept fails with EMFILE and it retries until a
// descriptor comes free, while the connection waits in the listen queue; a client holding the
// last descriptors while it waits frees none, and each request lasted its whole time-out. A
// watcher of ours keeps one spare descriptor for every such server: when a connection waits
// while the table is full it gives the spare up, takes the connection, answers it 503 naming
// the want of descriptors, closes it and takes the spare back.
#include <cstdint>
#include <thread>

namespace httplib {
class Server;
}

namespace fixtures {

class LoopbackServing {
  public:
    LoopbackServing() = default;
    ~LoopbackServing() { stop(); }
    LoopbackServing(const LoopbackServing&) = delete;
    LoopbackServing& operator=(const LoopbackServing&) = delete;

    // Serves `server`, bound already, until stop(); true once its accept loop runs (stopping a
    // server whose thread has not yet entered it would be lost, and the join would then hang).
    bool start(httplib::Server& server);
    // Stops the server and waits for its thread; nothing when it is not serving.
    void stop();

    // Connections of every such server answered 503 for want of descriptors, in this process.
    static uint64_t turnedAway();
    // Waits (a few seconds at most) until the watcher is back at its wait with its spare, so
    // that it no longer acts on a full table it saw before descriptors came free: held up
    // between that look and its accept, it would take and turn away a connection made since.
    static bool watcherRests();

  private:
    httplib::Server* server_ = nullptr;
    int listening_ = -1;
    std::thread thread_;
};

}  // namespace fixtures
