#include "platform/net/Request.h"

#include <curl/curl.h>
#include <strings.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>

#include "platform/net/NetworkThread.h"
#include "platform/net/SynchronousCancels.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Text.h"

namespace net {
namespace {

constexpr std::string_view kHeaderBlanks = " \t\r\n\v\f";

std::mutex gDefaultsMutex;
std::string gUserAgent = "NorviNavi for iPhone";
double gTimeout = 20;

constexpr long kMaxRedirects = 5;

std::atomic<uint64_t> gSynchronousCancels{0};

// The charset parameter of a Content-Type value, without quotes; empty when none.
std::string charsetOf(const std::string& contentType) {
    std::string lower = contentType;
    for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto at = lower.find("charset=");
    if (at == std::string::npos) return {};
    std::string value = contentType.substr(at + 8);
    const auto end = value.find(';');
    if (end != std::string::npos) value.resize(end);
    value = ns::text::trim(value, kHeaderBlanks);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

using detail::makeError;

bool holdsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A name inside a quoted header parameter: a quote would end it early.
std::string quotedName(std::string_view name) {
    std::string out;
    for (char c : name) out += c == '"' ? std::string("%22") : std::string(1, c);
    return out;
}

bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

// A body shorter than its declared length the library reports itself (a partial file).
bool longerThanDeclared(CURL* c, const detail::Transfer& t) {
    curl_off_t declared = -1, received = 0;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &received);
    return declared != -1 && (received != declared || t.excess);
}

}  // namespace

// One attempt at the transfer, shared by the network thread and the request.
struct Request::Run {
    std::shared_ptr<detail::Transfer> transfer = std::make_shared<detail::Transfer>();
    curl_slist* headers = nullptr;
    DownloadCache::EntryPtr revalidating;
    // startSynchronous waits on these; start() does not use them.
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool transferEnded = false;  // false when the wait ended by a cancel or a reset

    ~Run() { curl_slist_free_all(headers); }
};

std::shared_ptr<Request> Request::create(std::string url) {
    return std::make_shared<Request>(std::move(url));
}

Request::Request(std::string url)
    : url_(std::move(url)),
      userAgent_(defaultUserAgent()),
      timeout_(defaultTimeout()),
      userInfo_(Json::objectValue) {}

Request::~Request() = default;

void Request::setDefaultUserAgent(std::string agent) {
    std::lock_guard lock(gDefaultsMutex);
    gUserAgent = std::move(agent);
}

std::string Request::defaultUserAgent() {
    std::lock_guard lock(gDefaultsMutex);
    return gUserAgent;
}

void Request::setDefaultTimeout(double seconds) {
    std::lock_guard lock(gDefaultsMutex);
    gTimeout = seconds;
}

double Request::defaultTimeout() {
    std::lock_guard lock(gDefaultsMutex);
    return gTimeout;
}

std::string Request::method() const {
    if (!method_.empty()) return method_;
    return body_ || !postValues_.empty() || !files_.empty() ? "POST" : "GET";
}

void Request::addRequestHeader(std::string name, std::string value) {
    for (auto& [n, v] : requestHeaders_) {
        if (::strcasecmp(n.c_str(), name.c_str()) == 0) {
            v = std::move(value);
            return;
        }
    }
    requestHeaders_.emplace_back(std::move(name), std::move(value));
}

void Request::addPostValue(std::string key, std::string value) {
    postValues_.emplace_back(std::move(key), std::move(value));
}

void Request::setPostValue(const std::string& key, std::string value) {
    std::erase_if(postValues_, [&](const auto& kv) { return kv.first == key; });
    addPostValue(key, std::move(value));
}

void Request::addData(std::string key, Bytes data, std::string fileName, std::string contentType) {
    files_.push_back(
        {std::move(key), std::move(fileName), std::move(contentType), std::move(data)});
}

void Request::setBody(Bytes body) {
    body_ = std::move(body);
}

void Request::appendBody(std::string_view bytes) {
    if (!body_) body_.emplace();
    body_->insert(body_->end(), bytes.begin(), bytes.end());
}

void Request::setDownloadCache(std::shared_ptr<DownloadCache> cache, CachePolicy policy) {
    cache_ = std::move(cache);
    cachePolicy_ = policy;
}

std::optional<Request::Body> Request::buildBody(ns::Error* error) const {
    Body out;
    if (body_) {
        out.bytes.assign(body_->begin(), body_->end());
    } else if (multipart_ || !files_.empty()) {
        // A line break in a part's header would start a header of the sender's choosing.
        auto refuse = [&](const std::string& what) {
            if (error != nullptr)
                *error = makeError(kCannotEncode, "multipart " + what + " holds a line break");
            return std::nullopt;
        };
        for (const auto& kv : postValues_)
            if (holdsLineBreak(kv.first))
                return refuse("field name \"" + quotedName(kv.first) + "\"");
        for (const auto& f : files_) {
            if (holdsLineBreak(f.key) || holdsLineBreak(f.fileName) ||
                holdsLineBreak(f.contentType))
                return refuse("file part \"" + quotedName(f.key) + "\"");
        }
        // The boundary must occur in no part, or a part could end the body early and forge
        // fields of its own.
        auto occurs = [&](const std::string& b) {
            for (const auto& [key, value] : postValues_)
                if (contains(key, b) || contains(value, b)) return true;
            for (const auto& f : files_) {
                std::string_view data(reinterpret_cast<const char*>(f.data.data()), f.data.size());
                if (contains(f.key, b) || contains(f.fileName, b) || contains(data, b)) return true;
            }
            return false;
        };
        std::string boundary = boundary_;
        for (unsigned n = 1; occurs(boundary); ++n) boundary = boundary_ + "-" + std::to_string(n);
        const std::string dash = "--" + boundary;
        for (const auto& [key, value] : postValues_) {
            out.bytes += dash + "\r\nContent-Disposition: form-data; name=\"" + quotedName(key) +
                         "\"\r\n\r\n" + value + "\r\n";
        }
        for (const auto& f : files_) {
            out.bytes += dash + "\r\nContent-Disposition: form-data; name=\"" + quotedName(f.key) +
                         "\"; filename=\"" + quotedName(f.fileName) +
                         "\"\r\nContent-Type: " + f.contentType + "\r\n\r\n";
            out.bytes.append(f.data.begin(), f.data.end());
            out.bytes += "\r\n";
        }
        out.bytes += dash + "--\r\n";
        out.contentType = "multipart/form-data; charset=" + formCharset_ + "; boundary=" + boundary;
    } else if (!postValues_.empty()) {
        for (const auto& [key, value] : postValues_) {
            const auto k = ns::text::percentEscape(key, formCharset_);
            const auto v = ns::text::percentEscape(value, formCharset_);
            if (!k.ok() || !v.ok()) {
                if (error != nullptr)
                    *error =
                        makeError(kCannotEncode, "form field \"" + key +
                                                     "\" cannot be written in " + formCharset_);
                return std::nullopt;
            }
            if (!out.bytes.empty()) out.bytes += '&';
            out.bytes += k.bytes + "=" + v.bytes;
        }
        out.contentType = "application/x-www-form-urlencoded; charset=" + formCharset_;
    }
    if (!contentType_.empty()) out.contentType = contentType_;
    return out;
}

std::shared_ptr<Request::Run> Request::makeRun(std::optional<ns::Error>& early) {
    if (!ns::text::convert("", kUtf8, formCharset_).ok()) {
        early = makeError(kCannotEncode, "unknown charset " + formCharset_);
        return nullptr;
    }
    ns::Error bodyError;
    auto body = buildBody(&bodyError);
    if (!body) {
        early = bodyError;
        return nullptr;
    }

    auto run = std::make_shared<Run>();
    CURL* c = run->transfer->easy;
    curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent_.c_str());
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    if (rejectsLongerBody_) run->transfer->watchExcess();
    // A time-out means no progress for that long; a server that trickles a few bytes at a
    // time still meets the deadline of the whole transfer.
    const long seconds = std::max(1L, long(std::ceil(timeout_)));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(timeout_ * 1000));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                     std::max(1L, long(timeout_ * kDeadlinePerTimeout * 1000)));
    const std::string m = method();
    if (m == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        if (m == "POST" || !body->bytes.empty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->bytes.size()));
            curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body->bytes.c_str());
        }
        if (m == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        if (m != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, m.c_str());
    }

    std::vector<std::pair<std::string, std::string>> headers = requestHeaders_;
    auto has = [&](const char* name) {
        for (const auto& h : headers)
            if (::strcasecmp(h.first.c_str(), name) == 0) return true;
        return false;
    };
    if (!body->contentType.empty() && !has("Content-Type"))
        headers.emplace_back("Content-Type", body->contentType);
    // An empty value drops the header: a raw body goes without curl's default form type, and
    // larger bodies go without waiting for a 100 Continue.
    if (m == "POST" && !has("Content-Type") && body->contentType.empty())
        headers.emplace_back("Content-Type", "");
    headers.emplace_back("Expect", "");
    if (rangeStart_ >= 0)
        headers.emplace_back("Range", "bytes=" + std::to_string(rangeStart_) + "-");
    if (cache_ && cachePolicy_ == CachePolicy::kFreshElseRevalidate) {
        if (auto entry = cache_->find(url_)) {
            auto etag = entry->headers.find("ETag");
            if (etag != entry->headers.end() && !has("If-None-Match"))
                headers.emplace_back("If-None-Match", etag->second);
            auto modified = entry->headers.find("Last-Modified");
            if (modified != entry->headers.end() && !has("If-Modified-Since"))
                headers.emplace_back("If-Modified-Since", modified->second);
            run->revalidating = std::move(entry);
        }
    }
    for (const auto& [name, value] : headers)
        run->headers =
            curl_slist_append(run->headers, (name + (value.empty() ? ":" : ": ") + value).c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, run->headers);

    // The callbacks keep the request alive while the network thread may still call them; the
    // thread drops them once the transfer is over.
    auto self = shared_from_this();
    run->transfer->onHeader = [self](const char* line, size_t size) {
        const auto guard = self->replyGuard();
        if (self->waitEnded()) return;
        std::string_view text(line, size);
        if (text.starts_with("HTTP/")) {
            // Each status line (a redirect, a 100 Continue) starts a new set of headers.
            self->responseHeaders_.clear();
            return;
        }
        const auto colon = text.find(':');
        if (colon == std::string_view::npos) return;
        std::string name = ns::text::trim(text.substr(0, colon), kHeaderBlanks);
        std::string value = ns::text::trim(text.substr(colon + 1), kHeaderBlanks);
        auto [it, fresh] = self->responseHeaders_.emplace(name, value);
        if (!fresh) it->second += ", " + value;
    };
    run->transfer->onData = [self](const char* data, size_t size) {
        const auto guard = self->replyGuard();
        if (self->waitEnded()) return false;
        // Counted as decoded: a small compressed reply may inflate without end.
        if (size > self->maxResponseBytes_ - self->responseData_.size()) {
            self->tooLarge_ = true;
            return false;
        }
        self->responseData_.insert(self->responseData_.end(), data, data + size);
        return !self->cancelled_.load();
    };
    run->transfer->onDone = [self](int code) { return self->onDone(code); };
    run->transfer->onAbandoned = [self] {
        if (!self->synchronous_) return;
        std::lock_guard lock(self->run_->mutex);
        self->run_->done = true;
        self->run_->cv.notify_all();
    };
    return run;
}

std::unique_lock<std::mutex> Request::replyGuard() {
    return synchronous_ ? std::unique_lock(run_->mutex) : std::unique_lock<std::mutex>();
}

bool Request::waitEnded() const {
    return synchronous_ && run_->done;
}

bool Request::onDone(int curlCode) {
    auto guard = replyGuard();
    // A synchronous caller that stopped waiting (a cancel) owns the reply fields again.
    if (waitEnded()) return false;
    CURL* c = run_->transfer->easy;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (curlCode == CURLE_OPERATION_TIMEDOUT && retriesUsed_ < retriesOnTimeout_ && !cancelled_) {
        ++retriesUsed_;
        run_->transfer->excess = false;
        responseHeaders_.clear();
        responseData_.clear();
        return true;
    }
    if (tooLarge_) {
        error_ = makeError(kDataLengthExceedsMaximum,
                           "reply larger than " + std::to_string(maxResponseBytes_) + " bytes");
        status_ = int(status);
        Bytes().swap(responseData_);
    } else if (curlCode != CURLE_OK) {
        error_ = detail::transferError(curlCode, *run_->transfer);
        status_ = int(status);
    } else if (rejectsLongerBody_ && status == 200 && longerThanDeclared(c, *run_->transfer)) {
        error_ = makeError(kBadServerResponse, "reply longer than its declared length");
        status_ = int(status);
        Bytes().swap(responseData_);
    } else if (status == 304 && run_->revalidating) {
        status_ = 200;
        cached_ = run_->revalidating;
        responseHeaders_.clear();
        usedCache_ = true;
    } else {
        status_ = int(status);
        if (cache_ && status_ == 200) {
            // The cache keeps the reply itself; the request reads it from there.
            cached_ = cache_->store(url_, {status_, std::move(responseHeaders_),
                                           std::move(responseData_), ns::Clock::now()});
            responseHeaders_.clear();
            responseData_.clear();
        }
    }
    if (synchronous_) {
        run_->done = true;
        run_->transferEnded = true;
        run_->cv.notify_all();
    } else {
        ns::RunLoop::main().post([self = shared_from_this()] { self->deliver(); });
    }
    return false;
}

bool Request::serveFromCache() {
    if (!cache_ || cachePolicy_ == CachePolicy::kDoNotRead) return false;
    auto entry = cache_->find(url_);
    if (!entry) return false;
    if (cachePolicy_ == CachePolicy::kFreshElseRevalidate && !DownloadCache::isFresh(*entry))
        return false;
    status_ = entry->status;
    cached_ = std::move(entry);
    usedCache_ = true;
    return true;
}

void Request::start() {
    synchronous_ = false;
    generation_ = detail::NetworkThread::generation();
    if (!serveFromCache()) {
        std::optional<ns::Error> early;
        run_ = makeRun(early);
        if (run_) {
            detail::NetworkThread::shared().add(run_->transfer);
            return;
        }
        error_ = std::move(early);
    }
    ns::RunLoop::main().post([self = shared_from_this()] { self->deliver(); });
}

bool Request::startSynchronous() {
    return startSynchronous(nullptr);
}

bool Request::startSynchronous(const std::function<bool()>& cancelled) {
    synchronous_ = true;
    if (serveFromCache()) {
        finishedFlag_ = true;
        return true;
    }
    std::optional<ns::Error> early;
    run_ = makeRun(early);
    if (!run_) {
        error_ = std::move(early);
        return false;
    }
    detail::NetworkThread::shared().add(run_->transfer);
    {
        // Bounded by the transfer's own time-out, which curl keeps. The poll is of the caller's
        // flag, not a wait for time to pass, so it runs on real time even under a manual clock.
        std::unique_lock lock(run_->mutex);
        while (!run_->done) {
            if (cancelled && cancelled()) {
                ++gSynchronousCancels;
                lock.unlock();
                cancel();
                lock.lock();
                break;
            }
            run_->cv.wait_for(lock, std::chrono::milliseconds(cancelled ? 20 : 1000));
        }
        // Under the lock: from here on the network thread leaves the reply alone, also when
        // the transfer ends after all before the cancel reaches it.
        if (cancelled_ || !run_->transferEnded) error_ = makeError(kCancelled, "cancelled");
    }
    finishedFlag_ = true;
    return !error_;
}

void Request::deliver() {
    if (cancelled_ || generation_ != detail::NetworkThread::generation()) return;
    finishedFlag_ = true;
    const Callback& fn = error_ ? failed_ : finished_;
    if (fn) fn(*this);
    if (queueDone_) queueDone_(*this);
}

void Request::cancel() {
    if (cancelled_.exchange(true) || !run_) return;
    detail::NetworkThread::shared().remove(run_->transfer);
    if (synchronous_) {
        std::lock_guard lock(run_->mutex);
        run_->done = true;
        run_->cv.notify_all();
    }
}

bool Request::isCancelled() const {
    return cancelled_;
}

bool Request::isFinished() const {
    return finishedFlag_;
}

std::string Request::responseHeader(const std::string& name) const {
    const Headers& headers = responseHeaders();
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::optional<std::string> Request::responseString() const {
    std::string charset = charsetOf(responseHeader("Content-Type"));
    if (charset.empty()) charset = defaultCharset_;
    const Bytes& data = responseData();
    std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    auto text = ns::text::convert(bytes, charset, kUtf8);
    if (!text.ok()) {
        ns::Log::warning("reply from " + url_ + " is not valid " + charset + " text");
        return std::nullopt;
    }
    return std::move(text.bytes);
}

std::optional<ContentRange> Request::contentRange() const {
    // "bytes 100-199/1000" or "bytes 100-199/*"; every number whole and within 64 bits (sscanf
    // would take an overflow as undefined).
    const std::string v = responseHeader("Content-Range");
    constexpr std::string_view kUnit = "bytes ";
    std::string_view text(v);
    if (text.substr(0, kUnit.size()) != kUnit) return std::nullopt;
    text.remove_prefix(kUnit.size());
    const size_t dash = text.find('-'), slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
        return std::nullopt;
    const auto first = ns::json::textInteger(text.substr(0, dash), 0, INT64_MAX);
    const auto last = ns::json::textInteger(text.substr(dash + 1, slash - dash - 1), 0, INT64_MAX);
    if (!first || !last || *last < *first) return std::nullopt;
    ContentRange r;
    r.first = *first;
    r.last = *last;
    const std::string_view total = text.substr(slash + 1);
    if (total != "*") {
        const auto t = ns::json::textInteger(total, 0, INT64_MAX);
        if (!t) return std::nullopt;
        r.total = *t;
    }
    return r;
}

size_t transfersInFlight() {
    return detail::NetworkThread::shared().inFlight();
}

uint64_t test::synchronousTransfersCancelled() {
    return gSynchronousCancels.load();
}

}  // namespace net
