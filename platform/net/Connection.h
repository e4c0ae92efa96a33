#pragma once

// A streaming download: the reply arrives as it comes, in chunks, on the run loop of the
// thread that asked (city packs run all their downloads on one thread). No cache; resuming
// is the caller's Range.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/DownloadCache.h"
#include "platform/ns/Error.h"

namespace ns {
class RunLoop;
}

namespace net {

namespace detail {
struct Transfer;
}

struct URLRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    double timeout = 30;      // seconds without progress
    int64_t rangeStart = -1;  // "Range: bytes=n-" when >= 0
    // Fewer bytes a second than this, for `timeout` seconds, is no progress either: a server
    // sending a byte now and then cannot hold a download for ever.
    int64_t lowSpeedBytesPerSecond = 1;
    // The most body bytes (counted decoded) the reply may bring; past them the transfer stops
    // and fails with kDataLengthExceedsMaximum before they reach the delegate. -1: no bound.
    int64_t maxBodyBytes = -1;
};

struct URLResponse {
    std::string url;
    int status = 0;
    Headers headers;
    // Content-Length of this reply, -1 when the server sent none.
    int64_t expectedContentLength = -1;
};

class Connection;

class ConnectionDelegate {
  public:
    virtual ~ConnectionDelegate() = default;
    virtual void didReceiveResponse(Connection&, const URLResponse&) {}
    virtual void didReceiveData(Connection&, const Bytes&) {}
    virtual void didFinishLoading(Connection&) {}
    virtual void didFail(Connection&, const ns::Error&) {}
};

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    // The delegate is not owned; its messages run on `loop`'s thread.
    static std::shared_ptr<Connection> create(URLRequest request,
                                              std::weak_ptr<ConnectionDelegate> delegate,
                                              ns::RunLoop& loop);
    Connection(URLRequest request, std::weak_ptr<ConnectionDelegate> delegate, ns::RunLoop& loop);
    ~Connection();

    const URLRequest& request() const { return request_; }
    void start();
    // Nothing reaches the delegate after this, when called on the loop's thread; from any
    // thread, nothing more is posted to the loop once it returns. A loop must outlive the
    // connections it serves until they have finished, failed or been cancelled.
    void cancel();

  private:
    template <class F>
    void post(F fn);

    URLRequest request_;
    std::weak_ptr<ConnectionDelegate> delegate_;
    ns::RunLoop& loop_;
    std::shared_ptr<detail::Transfer> transfer_;
    void* headers_ = nullptr;  // curl_slist*
    std::mutex postMutex_;
    std::atomic<bool> cancelled_{false};
    uint64_t generation_ = 0;  // of the network thread when started
    // Network-thread state.
    URLResponse response_;
    bool responseSent_ = false;
    int64_t bodyBytes_ = 0;
    bool tooLarge_ = false;
};

}  // namespace net
