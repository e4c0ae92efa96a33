#include "tools/fakes/LoopbackServing.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ns/Log.h"

namespace fixtures {
namespace {

// The library keeps its listening socket to itself; a class derived from it may name the
// member, and the pointer so formed reads it in any server.
struct ListeningSocketOf : httplib::Server {
    static int of(httplib::Server& server) {
        constexpr auto member = &ListeningSocketOf::svr_sock_;
        return (server.*member).load();
    }
};

std::atomic<uint64_t> gTurnedAway{0};

// Cuts the watcher's accept short: the library may take the connection first, and an accept
// on its blocking socket would then wait for the next one.
const int kAcceptBound = SIGRTMIN + 7;
void cutShort(int) {}

// Whether one more descriptor could be had now: the library's accept fails when it cannot.
bool tableFull(int anyFd) {
    const int probe = ::fcntl(anyFd, F_DUPFD_CLOEXEC, 0);
    if (probe >= 0) {
        ::close(probe);
        return false;
    }
    return errno == EMFILE || errno == ENFILE;
}

// Reads what the client has sent (its request is normally all there once it connected), so
// that closing after the answer does not reset the connection before the client reads it.
void drain(int fd, std::chrono::milliseconds wait) {
    char buffer[4096];
    const auto end = std::chrono::steady_clock::now() + wait;
    std::string head;
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            if (head.size() < 65536) head.append(buffer, size_t(n));
            if (head.find("\r\n\r\n") != std::string::npos) continue;
        }
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
        if (n < 0 && head.find("\r\n\r\n") != std::string::npos) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, int(left.count()));
    }
}

void answerUnavailable(int fd) {
    drain(fd, std::chrono::milliseconds(200));
    const std::string body =
        std::string("the server is out of file descriptors: ") + std::strerror(EMFILE) + "\n";
    const std::string reply =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t n =
            ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        sent += size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    drain(fd, std::chrono::milliseconds(0));
}

// One thread for every server of the process: it watches their listening sockets and holds
// the one spare descriptor they share, an eventfd that also wakes it when the set changes.
class FullTableGuard {
  public:
    static FullTableGuard& shared() {
        // Never destroyed: servers may still stop while other statics go away at exit.
        static auto* guard = new FullTableGuard();
        return *guard;
    }

    void add(int fd) {
        std::lock_guard lock(mutex_);
        listening_.push_back(fd);
        ++generation_;
        wake();
        changed_.notify_all();
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }

    // The watcher is to let go of `fd`: the generation that no longer has it.
    uint64_t remove(int fd) {
        std::lock_guard lock(mutex_);
        std::erase(listening_, fd);
        wake();
        changed_.notify_all();
        return ++generation_;
    }
    // Whether the watcher, woken now, has come round to its wait holding its spare, waiting at
    // most `bound`: a connection it took on a full table's word is answered by then.
    bool rest(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable() || listening_.empty()) return true;
        const uint64_t before = rounds_;
        wake();
        return seen_.wait_for(lock, bound, [&] { return rounds_ > before; });
    }
    // Whether the watcher has let go of what `generation` dropped, waiting at most `bound`.
    bool letGo(uint64_t generation, std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        return seen_.wait_for(lock, bound,
                              [&] { return acknowledged_ >= generation || !thread_.joinable(); });
    }

  private:
    FullTableGuard() { spare_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

    void wake() {
        if (spare_ >= 0) ::eventfd_write(spare_, 1);
    }

    void run() {
        struct sigaction action {};
        action.sa_handler = &cutShort;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(kAcceptBound, &action, nullptr);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = kAcceptBound;
        event._sigev_un._tid = ::gettid();
        timed_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        bool waitForLibrary = false;
        for (;;) {
            std::vector<int> watched;
            int spare = -1;
            uint64_t generation = 0;
            {
                std::unique_lock lock(mutex_);
                acknowledged_ = generation_;
                seen_.notify_all();
                changed_.wait(lock,
                              [&] { return !listening_.empty() || generation_ > acknowledged_; });
                if (generation_ > acknowledged_) continue;
                watched = listening_;
                generation = generation_;
                if (spare_ < 0) spare_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
                spare = spare_;
                if (spare >= 0) {
                    ++rounds_;
                    seen_.notify_all();
                }
            }
            std::vector<pollfd> polled;
            for (int fd : watched) polled.push_back({fd, POLLIN, 0});
            if (spare >= 0) polled.push_back({spare, POLLIN, 0});
            // A waiting connection the table has room for is the library's to take: look
            // again a moment later. Without the spare nothing can wake this thread.
            const int timeout = waitForLibrary ? 5 : spare < 0 ? 10 : -1;
            waitForLibrary = false;
            if (::poll(polled.data(), polled.size(), timeout) <= 0) continue;
            if (spare >= 0 && (polled.back().revents & POLLIN)) {
                eventfd_t count = 0;
                ::eventfd_read(spare, &count);
            }
            for (size_t i = 0; i < watched.size(); ++i) {
                if (!(polled[i].revents & POLLIN)) continue;
                if (!tableFull(watched[i])) {
                    waitForLibrary = true;
                    continue;
                }
                turnAway(watched[i], generation);
            }
        }
    }

    void turnAway(int listening, uint64_t generation) {
        {
            std::lock_guard lock(mutex_);
            // A server stopping meanwhile: its socket is no longer this thread's to take from.
            if (spare_ < 0 || generation_ != generation) return;
            ::close(spare_);
            spare_ = -1;
        }
        // The listening socket is the library's and blocks; the connection is taken only if
        // it still waits, as the library cannot have taken it without the spare's place.
        pollfd waiting{listening, POLLIN, 0};
        int fd = -1;
        if (timed_ && ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN)) {
            itimerspec bound{};
            bound.it_value.tv_nsec = 50'000'000;
            ::timer_settime(timer_, 0, &bound, nullptr);
            fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            const itimerspec off{};
            ::timer_settime(timer_, 0, &off, nullptr);
        }
        if (fd >= 0) {
            // Counted before the answer, which the client may look at the count on.
            if (gTurnedAway++ == 0)
                ns::Log::warning(std::string("a loopback service turned a connection away: the "
                                             "process is out of file descriptors (") +
                                 std::strerror(EMFILE) + ")");
            answerUnavailable(fd);
            ::close(fd);
        }
        std::lock_guard lock(mutex_);
        spare_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable seen_;
    std::vector<int> listening_;
    uint64_t generation_ = 0;
    uint64_t acknowledged_ = 0;
    uint64_t rounds_ = 0;  // waits begun holding the spare
    int spare_ = -1;
    timer_t timer_{};
    bool timed_ = false;
    std::thread thread_;
};

}  // namespace

bool LoopbackServing::start(httplib::Server& server) {
    stop();
    server_ = &server;
    thread_ = std::thread([&server] { server.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    if (!server.is_running()) return false;
    listening_ = ListeningSocketOf::of(server);
    if (listening_ >= 0) FullTableGuard::shared().add(listening_);
    return true;
}

void LoopbackServing::stop() {
    if (server_ == nullptr) return;
    // The watcher lets go of the socket before the library closes it: its number may be
    // another's at once. Its accept is bounded, and the library's stop wakes it as well.
    auto& guard = FullTableGuard::shared();
    const uint64_t without = listening_ >= 0 ? guard.remove(listening_) : 0;
    const bool letGo = listening_ < 0 || guard.letGo(without, std::chrono::milliseconds(500));
    listening_ = -1;
    server_->stop();
    if (!letGo) guard.letGo(without, std::chrono::milliseconds(500));
    if (thread_.joinable()) thread_.join();
    server_ = nullptr;
}

bool LoopbackServing::watcherRests() {
    return FullTableGuard::shared().rest(std::chrono::seconds(10));
}

uint64_t LoopbackServing::turnedAway() {
    return gTurnedAway.load();
}

}  // namespace fixtures
