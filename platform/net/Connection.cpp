#include "platform/net/Connection.h"

#include <curl/curl.h>

#include <cctype>
#include <cmath>
#include <mutex>

#include "platform/net/Error.h"
#include "platform/net/NetworkThread.h"
#include "platform/ns/Json.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Text.h"

namespace net {
namespace {

constexpr std::string_view kHeaderBlanks = " \t\r\n\v\f";

}  // namespace

std::shared_ptr<Connection> Connection::create(URLRequest request,
                                               std::weak_ptr<ConnectionDelegate> delegate,
                                               ns::RunLoop& loop) {
    return std::make_shared<Connection>(std::move(request), std::move(delegate), loop);
}

Connection::Connection(URLRequest request, std::weak_ptr<ConnectionDelegate> delegate,
                       ns::RunLoop& loop)
    : request_(std::move(request)), delegate_(std::move(delegate)), loop_(loop) {}

Connection::~Connection() {
    curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

template <class F>
void Connection::post(F fn) {
    // Under the lock a cancel cannot slip in between the check and the post: once cancel()
    // has returned, the loop is never touched again and may go.
    std::lock_guard lock(postMutex_);
    if (cancelled_) return;
    loop_.post([self = shared_from_this(), fn = std::move(fn)] {
        if (self->cancelled_ || self->generation_ != detail::NetworkThread::generation()) return;
        if (auto delegate = self->delegate_.lock()) fn(*self, *delegate);
    });
}

void Connection::start() {
    if (transfer_) return;
    generation_ = detail::NetworkThread::generation();
    transfer_ = std::make_shared<detail::Transfer>();
    CURL* c = transfer_->easy;
    curl_easy_setopt(c, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request_.timeout * 1000));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT,
                     long(std::max<int64_t>(1, request_.lowSpeedBytesPerSecond)));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, long(std::ceil(request_.timeout))));
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request_.headers)
        list = curl_slist_append(list, (name + ": " + value).c_str());
    if (request_.rangeStart >= 0)
        list = curl_slist_append(
            list, ("Range: bytes=" + std::to_string(request_.rangeStart) + "-").c_str());
    headers_ = list;
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

    auto self = shared_from_this();
    transfer_->onHeader = [self, c](const char* line, size_t size) {
        std::string_view text(line, size);
        if (text.starts_with("HTTP/")) {
            self->response_ = URLResponse{};
            return;
        }
        const auto colon = text.find(':');
        if (colon != std::string_view::npos) {
            self->response_.headers[ns::text::trim(text.substr(0, colon), kHeaderBlanks)] =
                ns::text::trim(text.substr(colon + 1), kHeaderBlanks);
            return;
        }
        if (!ns::text::trim(text, kHeaderBlanks).empty()) return;
        // The blank line ends a header block; only the final reply's block is the response.
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 ||
            (status >= 300 && status < 400 && self->response_.headers.count("Location")))
            return;
        self->response_.status = int(status);
        self->response_.url = self->request_.url;
        auto length = self->response_.headers.find("Content-Length");
        // A length that is no count of bytes says nothing.
        if (length != self->response_.headers.end())
            self->response_.expectedContentLength =
                ns::json::textInteger(length->second, 0, INT64_MAX).value_or(-1);
        self->responseSent_ = true;
        self->post([response = self->response_](Connection& conn, ConnectionDelegate& d) {
            d.didReceiveResponse(conn, response);
        });
    };
    transfer_->onData = [self](const char* data, size_t size) {
        // Counted here, on the network thread, so that a reply without end stops at the bound
        // however far the delegate's thread lags behind.
        const int64_t bound = self->request_.maxBodyBytes;
        self->bodyBytes_ += int64_t(size);
        if (bound >= 0 && self->bodyBytes_ > bound) {
            self->tooLarge_ = true;
            return false;
        }
        self->post([chunk = Bytes(data, data + size)](Connection& conn, ConnectionDelegate& d) {
            d.didReceiveData(conn, chunk);
        });
        return !self->cancelled_.load();
    };
    transfer_->onDone = [self](int code) {
        if (code == CURLE_OK) {
            self->post([](Connection& conn, ConnectionDelegate& d) { d.didFinishLoading(conn); });
            return false;
        }
        ns::Error error =
            self->tooLarge_
                ? detail::makeError(
                      kDataLengthExceedsMaximum,
                      "reply larger than " + std::to_string(self->request_.maxBodyBytes) + " bytes")
                : detail::transferError(code, *self->transfer_);
        self->post([error](Connection& conn, ConnectionDelegate& d) { d.didFail(conn, error); });
        return false;
    };
    detail::NetworkThread::shared().add(transfer_);
}

void Connection::cancel() {
    {
        std::lock_guard lock(postMutex_);
        if (cancelled_.exchange(true) || !transfer_) return;
    }
    detail::NetworkThread::shared().remove(transfer_);
}

}  // namespace net
