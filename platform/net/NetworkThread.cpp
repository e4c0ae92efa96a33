#include "platform/net/NetworkThread.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/net/Error.h"
#include "platform/ns/Sandbox.h"

namespace net::detail {
namespace {

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->onData && !t->onData(data, n)) return CURL_WRITEFUNC_ERROR;
    return n;
}

size_t writeHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->onHeader) t->onHeader(data, n);
    return n;
}

// The callbacks hold their owner; dropping them once the transfer is over lets it go.
void release(Transfer& t) {
    t.onHeader = nullptr;
    t.onData = nullptr;
    t.onDone = nullptr;
    t.onAbandoned = nullptr;
}

curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto* t = static_cast<Transfer*>(user);
    const curl_socket_t socket = ::socket(address->family, address->socktype, address->protocol);
    t->socketError = socket == CURL_SOCKET_BAD ? errno : 0;
    return socket;
}

int traceExcess(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type == CURLINFO_TEXT &&
        std::string_view(data, size).find("Excess found") != std::string_view::npos)
        static_cast<Transfer*>(user)->excess = true;
    return 0;
}

// Bytes past the declared length that came after it wait unread on the kept connection (it is
// still the transfer's until the handle leaves the multi handle). Such a connection is shut
// down, so that the library finds it dead instead of reading them as the next reply.
bool bytesWaitPastTheReply(CURL* easy, bool excess) {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
        socket == CURL_SOCKET_BAD)
        return excess;
    char byte = 0;
    excess = excess || ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    if (excess) ::shutdown(socket, SHUT_RDWR);
    return excess;
}

constexpr long kMaxHostConnections = 6;

// Addresses come from servers (a city pack's "url", a redirect's Location): the web is all
// they may name. Without this the library would read "file:///etc/passwd" into the reply, or
// speak FTP and the other protocols it was built with, first hand or after a redirect.
constexpr const char* kWebProtocols = "http,https";

void allowOnlyWebProtocols(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kWebProtocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

ns::Error makeError(int code, std::string description) {
    ns::Dictionary info(Json::objectValue);
    info["NSLocalizedDescription"] = std::move(description);
    return ns::Error(kErrorDomain, code, std::move(info));
}

ns::Error transferError(int curlCode, const Transfer& transfer) {
    // Out of descriptors, the request fails at once, and says so.
    if (curlCode == CURLE_COULDNT_CONNECT && transfer.socketError != 0)
        return makeError(kConnectionFailed, std::string("cannot open a socket: ") +
                                                std::strerror(transfer.socketError));
    int code = kConnectionFailed;
    switch (curlCode) {
        case CURLE_OPERATION_TIMEDOUT:
            code = kTimeout;
            break;
        case CURLE_URL_MALFORMAT:
            code = kBadURL;
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return makeError(kUnsupportedURL, std::string("only http and https addresses are "
                                                          "opened: ") +
                                                  curl_easy_strerror(CURLcode(curlCode)));
        case CURLE_BAD_CONTENT_ENCODING:
            code = kCannotDecode;
            break;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_RECV_ERROR:
            code = kBadServerResponse;
            break;
        default:
            break;
    }
    return makeError(code, curl_easy_strerror(CURLcode(curlCode)));
}

Transfer::Transfer() {
    static CurlGlobal global;
    easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &writeHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    allowOnlyWebProtocols(easy);
}

void Transfer::watchExcess() {
    watchingExcess = true;
    excess = false;
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &traceExcess);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
}

Transfer::~Transfer() {
    curl_easy_cleanup(easy);
}

std::atomic<uint64_t> gGeneration{1};

NetworkThread& NetworkThread::shared() {
    // Never destroyed: requests may still finish while other statics go away at exit.
    static auto* instance = [] {
        auto* thread = new NetworkThread();
        platform::test::Sandbox::registerReset("net.transfers", [thread] { thread->removeAll(); });
        return thread;
    }();
    return *instance;
}

uint64_t NetworkThread::generation() {
    return gGeneration.load();
}

void NetworkThread::removeAll() {
    {
        std::lock_guard lock(mutex_);
        ++gGeneration;
        removeAll_ = true;
    }
    curl_multi_wakeup(multi_);
}

NetworkThread::NetworkThread() {
    static CurlGlobal global;
    multi_ = curl_multi_init();
    // A handful of kept-alive connections per server, as the phone's loader had; transfers
    // beyond them wait inside curl for a free one.
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
    thread_ = std::thread([this] { loop(); });
}

NetworkThread::~NetworkThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
}

void NetworkThread::add(std::shared_ptr<Transfer> transfer) {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        transfer->generation = gGeneration.load();
        // One wake-up takes every add queued until the thread gets to them.
        wake = toAdd_.empty();
        toAdd_.push_back(std::move(transfer));
        ++inFlight_;
    }
    if (wake) curl_multi_wakeup(multi_);
}

void NetworkThread::remove(const std::shared_ptr<Transfer>& transfer) {
    {
        std::lock_guard lock(mutex_);
        toRemove_.push_back(transfer);
    }
    curl_multi_wakeup(multi_);
}

void NetworkThread::applyChanges() {
    std::vector<std::shared_ptr<Transfer>> adds, removes;
    bool all = false;
    uint64_t current = 0;
    {
        std::lock_guard lock(mutex_);
        adds.swap(toAdd_);
        removes.swap(toRemove_);
        all = std::exchange(removeAll_, false);
        current = gGeneration.load();
    }
    if (all) {
        // Only what began before the reset goes; what a new test started since stays.
        auto drop = [&](Transfer& t) {
            if (t.onAbandoned) t.onAbandoned();
            release(t);
            --inFlight_;
        };
        std::erase_if(adds, [&](const auto& t) {
            if (t->generation == current) return false;
            drop(*t);
            return true;
        });
        std::erase_if(active_, [&](const auto& entry) {
            if (entry.second->generation == current) return false;
            curl_multi_remove_handle(multi_, entry.first);
            drop(*entry.second);
            return true;
        });
    }
    for (auto& t : adds) {
        // A transfer removed before the thread saw it never starts.
        if (std::find(removes.begin(), removes.end(), t) != removes.end()) {
            --inFlight_;
            continue;
        }
        curl_multi_add_handle(multi_, t->easy);
        active_.emplace(t->easy, std::move(t));
    }
    for (auto& t : removes) {
        auto it = active_.find(t->easy);
        if (it != active_.end()) {
            curl_multi_remove_handle(multi_, t->easy);
            active_.erase(it);
            --inFlight_;
        }
        release(*t);
    }
}

void NetworkThread::finish(void* easy, int code) {
    auto it = active_.find(easy);
    if (it == active_.end()) return;
    std::shared_ptr<Transfer> t = std::move(it->second);
    if (t->watchingExcess && code == CURLE_OK) t->excess = bytesWaitPastTheReply(easy, t->excess);
    curl_multi_remove_handle(multi_, easy);
    active_.erase(it);
    if (t->onDone && t->onDone(code)) {
        curl_multi_add_handle(multi_, easy);
        active_.emplace(easy, std::move(t));
        return;
    }
    release(*t);
    // After onDone, so that whoever sees nothing in flight also finds the answer posted.
    --inFlight_;
}

void NetworkThread::loop() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        applyChanges();
        int running = 0;
        curl_multi_perform(multi_, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
            if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
        }
        // Woken by add/remove; the bound lets curl run its own time-outs.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, t] : active_) curl_multi_remove_handle(multi_, easy);
    active_.clear();
}

}  // namespace net::detail
