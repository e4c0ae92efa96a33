#pragma once

// The application's asynchronous HTTP request. start() runs it on the network thread and
// delivers finished or failed on the main queue, in the order the transfers end; cancel()
// is silent. Status codes are not failures: a 404 finishes with status() 404.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Charset.h"
#include "platform/net/DownloadCache.h"
#include "platform/net/Error.h"
#include "platform/ns/Error.h"

namespace net {

struct ContentRange {
    int64_t first = 0;
    int64_t last = 0;
    int64_t total = -1;  // -1 for "*"
};

class Request : public std::enable_shared_from_this<Request> {
  public:
    using Callback = std::function<void(Request&)>;

    static std::shared_ptr<Request> create(std::string url);
    explicit Request(std::string url);
    ~Request();

    // Process-wide defaults, taken by requests created afterwards.
    static void setDefaultUserAgent(std::string agent);
    static std::string defaultUserAgent();
    static void setDefaultTimeout(double seconds);
    static double defaultTimeout();

    const std::string& url() const { return url_; }
    // GET unless a body is set (then POST), or whatever is set here.
    void setMethod(std::string method) { method_ = std::move(method); }
    std::string method() const;
    void addRequestHeader(std::string name, std::string value);
    void setUserAgent(std::string agent) { userAgent_ = std::move(agent); }
    // Seconds without progress before the request times out (kTimeout). However steadily the
    // bytes come, the whole transfer, each retry anew, ends with the same error after
    // kDeadlinePerTimeout times this.
    static constexpr double kDeadlinePerTimeout = 3;
    void setTimeout(double seconds) { timeout_ = seconds; }
    double timeout() const { return timeout_; }
    // The most bytes the reply may hold once decoded (a compressed reply counts inflated); a
    // larger one stops there and fails with kDataLengthExceedsMaximum. Replies are kept in
    // memory, so this is small by default: large downloads stream through a Connection.
    static constexpr size_t kDefaultMaxResponseBytes = size_t(4) << 20;
    void setMaxResponseBytes(size_t bytes) { maxResponseBytes_ = bytes; }
    size_t maxResponseBytes() const { return maxResponseBytes_; }
    // A body shorter than its declared length always fails; with this on, so does one that goes
    // on past it (kBadServerResponse), where otherwise the reply is cut at the length.
    void setRejectsLongerBody(bool on) { rejectsLongerBody_ = on; }
    void setRetriesOnTimeout(int count) { retriesOnTimeout_ = count; }
    int retryCount() const { return retriesUsed_; }
    void setUserInfo(ns::Dictionary info) { userInfo_ = std::move(info); }
    const ns::Dictionary& userInfo() const { return userInfo_; }
    // Asks for the bytes from `offset` on ("Range: bytes=n-").
    void setRangeStart(int64_t offset) { rangeStart_ = offset; }

    // Bodies. Form fields are sent URL-encoded in the form charset, or as multipart parts
    // when multipart is on or a file part is added; a raw body goes as it is.
    void addPostValue(std::string key, std::string value);
    void setPostValue(const std::string& key, std::string value);
    void setFormCharset(std::string charset) { formCharset_ = std::move(charset); }
    void setMultipart(bool on) { multipart_ = on; }
    void setBoundary(std::string boundary) { boundary_ = std::move(boundary); }
    void addData(std::string key, Bytes data, std::string fileName = "file",
                 std::string contentType = "application/octet-stream");
    void setBody(Bytes body);
    void appendBody(std::string_view bytes);
    // Overrides the Content-Type that goes with the body, whatever the body is.
    void setContentType(std::string type) { contentType_ = std::move(type); }

    // The charset for reply text when the reply names none (UTF-8 unless set).
    void setDefaultResponseCharset(std::string charset) { defaultCharset_ = std::move(charset); }
    void setDownloadCache(std::shared_ptr<DownloadCache> cache, CachePolicy policy);

    void setFinished(Callback fn) { finished_ = std::move(fn); }
    void setFailed(Callback fn) { failed_ = std::move(fn); }

    void start();
    // Runs the request on the network thread and waits for it; calls no callback. Returns
    // whether it finished (no error).
    bool startSynchronous();
    // The same, ended early (as a cancel) once `cancelled` turns true; it is polled from the
    // waiting thread a few times a second, so a caller that may have to give up on a stalled
    // server is not held until the time-out.
    bool startSynchronous(const std::function<bool()>& cancelled);
    void cancel();
    bool isCancelled() const;
    bool isFinished() const;

    // The reply, valid once finished or failed.
    int status() const { return status_; }
    const Headers& responseHeaders() const { return cached_ ? cached_->headers : responseHeaders_; }
    std::string responseHeader(const std::string& name) const;
    const Bytes& responseData() const { return cached_ ? cached_->data : responseData_; }
    // The reply as UTF-8 from its charset, else the default one; nullopt (and a logged line)
    // when that charset is unknown or the bytes do not decode.
    std::optional<std::string> responseString() const;
    std::optional<ContentRange> contentRange() const;
    bool didUseCachedResponse() const { return usedCache_; }
    const std::optional<ns::Error>& error() const { return error_; }

    // The body as it goes on the wire, and its Content-Type; an error when a field cannot be
    // written in the form charset, or a multipart key, file name or type holds a line break.
    struct Body {
        std::string bytes;
        std::string contentType;
    };
    std::optional<Body> buildBody(ns::Error* error = nullptr) const;

  private:
    friend class RequestQueue;
    struct Run;
    std::shared_ptr<Run> makeRun(std::optional<ns::Error>& early);
    bool onDone(int curlCode);
    // A synchronous request's reply is written by the network thread and read by the waiting
    // caller: the network thread writes it under the run's lock, and only while the caller
    // still waits.
    std::unique_lock<std::mutex> replyGuard();
    bool waitEnded() const;
    bool serveFromCache();
    void deliver();

    std::string url_;
    std::string method_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    std::string userAgent_;
    double timeout_;
    size_t maxResponseBytes_ = kDefaultMaxResponseBytes;
    bool rejectsLongerBody_ = false;
    int retriesOnTimeout_ = 0;
    int retriesUsed_ = 0;
    ns::Dictionary userInfo_;
    int64_t rangeStart_ = -1;

    std::vector<std::pair<std::string, std::string>> postValues_;
    struct FilePart {
        std::string key, fileName, contentType;
        Bytes data;
    };
    std::vector<FilePart> files_;
    std::string formCharset_ = kUtf8;
    bool multipart_ = false;
    std::string boundary_ = "0xKhTmLbOuNdArY";
    std::optional<Bytes> body_;
    std::string contentType_;
    std::string defaultCharset_ = kUtf8;
    std::shared_ptr<DownloadCache> cache_;
    CachePolicy cachePolicy_ = CachePolicy::kDoNotRead;

    Callback finished_, failed_;
    Callback queueDone_;  // the queue's own hook, after the callbacks above

    // Written on the network thread while running, read on main after delivery.
    int status_ = 0;
    Headers responseHeaders_;
    Bytes responseData_;
    // The reply as the cache holds it, shared rather than copied; it stands for the two above.
    std::shared_ptr<const DownloadCache::Entry> cached_;
    bool tooLarge_ = false;  // the transfer was stopped at maxResponseBytes_
    bool usedCache_ = false;
    std::optional<ns::Error> error_;
    std::shared_ptr<Run> run_;
    std::atomic<bool> cancelled_{false};
    bool finishedFlag_ = false;
    bool synchronous_ = false;
    uint64_t generation_ = 0;  // of the network thread when started
};

// Requests and connections of the process started and not yet over: tools that drive the
// application wait for none before they look, so that a loaded machine shows what an idle one
// would.
size_t transfersInFlight();

}  // namespace net
