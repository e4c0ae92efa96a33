// The client and a loopback fake in one process with its descriptor table full: a request is
// answered or fails at once, with what went wrong, instead of lasting its time-out.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/net/Error.h"
#include "platform/net/Request.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/fakes/LoopbackServing.h"

namespace {

// Fills the process's descriptor table but for `free` places, under a limit lowered for the
// purpose; both are as they were once it goes.
class FullTable {
  public:
    explicit FullTable(int free) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        // Room for what the process holds, well short of the usual limit, so that filling
        // it takes a few hundred descriptors.
        const int highest = ::fcntl(0, F_DUPFD, 0);
        ::close(highest);
        rlimit lowered = saved_;
        lowered.rlim_cur = rlim_t(highest + 256);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (;;) {
            const int fd = ::eventfd(0, EFD_CLOEXEC);
            if (fd < 0) break;
            fillers_.push_back(fd);
        }
        for (int i = 0; i < free && !fillers_.empty(); ++i) {
            ::close(fillers_.back());
            fillers_.pop_back();
        }
    }
    ~FullTable() {
        for (int fd : fillers_) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    size_t filled() const { return fillers_.size(); }

  private:
    rlimit saved_{};
    std::vector<int> fillers_;
};

struct TileOutcome {
    bool failed = false;
    std::string body;
    std::string error;
};

TileOutcome fetchTile(const std::string& url) {
    auto request = net::Request::create(url);
    // Long enough for a loaded machine, short enough that a wait on it ends the test.
    request->setTimeout(8);
    std::atomic<bool> done{false};
    request->setFinished([&](net::Request&) { done = true; });
    request->setFailed([&](net::Request&) { done = true; });
    request->start();
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return done.load(); }, 60)) << url;
    TileOutcome o;
    o.body = request->responseString().value_or("");
    if (request->error()) {
        o.failed = true;
        o.error = request->error()->localizedDescription();
    }
    return o;
}

TEST(OutOfDescriptors, ARequestIsAnsweredOrFailsAtOnceWithItsError) {
    platform::test::Sandbox sandbox;
    httplib::Server server;
    // As the fakes in zuvo: a connection for each request, so that each needs a socket.
    server.set_keep_alive_max_count(1);
    server.Get("/tile", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("tile", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    fixtures::LoopbackServing serving;
    ASSERT_TRUE(serving.start(server));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/tile";
    {
        // The client's socket, then a full table: the fake has no place to accept with. (No
        // request has been made yet: the client's library would close a kept connection here
        // and so free a place.) The socket is made first: a place freed for it could be taken
        // by another thread of the process before it.
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(client, 0) << std::strerror(errno);
        FullTable table(0);
        ASSERT_GT(table.filled(), 0u);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        const std::string get = "GET /tile HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        ASSERT_EQ(::send(client, get.data(), get.size(), MSG_NOSIGNAL), ssize_t(get.size()));
        // Bounded by what a wait for a free descriptor would take: for ever, here.
        std::string reply;
        char buffer[1024];
        for (pollfd p{client, POLLIN, 0}; ::poll(&p, 1, 5000) == 1;) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            reply.append(buffer, size_t(n));
        }
        ::close(client);
        // Another thread of the process may free a place meanwhile, and the fake then serves
        // the request itself; either way it is answered.
        if (reply.rfind("HTTP/1.1 200 ", 0) == 0) {
            EXPECT_NE(reply.find("tile"), std::string::npos) << reply;
        } else {
            EXPECT_EQ(reply.rfind("HTTP/1.1 503 ", 0), 0u) << reply;
            EXPECT_NE(reply.find("out of file descriptors: Too many open files"), std::string::npos)
                << reply;
            EXPECT_GE(fixtures::LoopbackServing::turnedAway(), 1u);
        }
    }
    // With room the fake answers as ever (and the client's own thread is up before the table
    // fills).
    ASSERT_TRUE(fixtures::LoopbackServing::watcherRests());
    EXPECT_EQ(fetchTile(url).body, "tile");

    {
        // None: the client cannot open its socket, and says why.
        FullTable table(0);
        const TileOutcome o = fetchTile(url);
        // As above, a place freed meanwhile lets the request through.
        if (o.failed)
            EXPECT_NE(o.error.find("cannot open a socket: Too many open files"), std::string::npos)
                << o.error;
        else
            EXPECT_EQ(o.body, "tile");
    }
    // Once descriptors come free the fake serves again: it took its spare back.
    ASSERT_TRUE(fixtures::LoopbackServing::watcherRests());
    EXPECT_EQ(fetchTile(url).body, "tile");
    serving.stop();
}

}  // namespace
