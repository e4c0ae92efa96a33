#pragma once

// Replies of a hostile server, for the loopback fakes: a body without end, a small compressed
// body that inflates to far more than any reply, and bodies longer or shorter than the length
// they declare. Each stops at kHostileLimitBytes, so that a client without bounds still ends.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

namespace fixtures {

inline constexpr size_t kHostileLimitBytes = size_t(48) << 20;

enum class HostileReply { kNone, kEndless, kInflating, kLonger, kShorter };

inline std::string gzipOf(const std::string& data) {
    std::string out;
    httplib::detail::gzip_compressor z;
    z.compress(data.data(), data.size(), true, [&out](const char* bytes, size_t n) {
        out.append(bytes, n);
        return true;
    });
    return out;
}

// kHostileLimitBytes of zeros, gzipped once: compressing them for every request would itself
// stall the reply.
inline const std::string& inflatingBody() {
    static const std::string* body = new std::string(gzipOf(std::string(kHostileLimitBytes, 0)));
    return *body;
}

// Answers with `body` the hostile way `how` says; `sent` (when given) counts the body bytes
// handed to the connection. kLonger declares the body's length and sends ten bytes more in the
// same write; kShorter declares ten bytes more than it sends, then drops the connection.
inline void serveHostile(HostileReply how, std::string body, httplib::Response& res,
                         std::shared_ptr<std::atomic<size_t>> sent = nullptr) {
    if (body.empty()) body = "x";
    auto bytes = std::make_shared<const std::string>(std::move(body));
    const auto count = [sent](size_t n) {
        if (sent) *sent += n;
    };
    switch (how) {
        case HostileReply::kEndless:
            res.set_chunked_content_provider(
                "application/octet-stream", [bytes, count](size_t offset, httplib::DataSink& sink) {
                    if (offset >= kHostileLimitBytes) return false;
                    const size_t at = offset % bytes->size();
                    const size_t n = std::min(size_t(64 * 1024), bytes->size() - at);
                    count(n);
                    return sink.write(bytes->data() + at, n);
                });
            break;
        case HostileReply::kInflating:
            res.set_header("Content-Encoding", "gzip");
            count(inflatingBody().size());
            res.set_content(inflatingBody(), "application/octet-stream");
            break;
        case HostileReply::kLonger:
            res.set_content_provider(
                bytes->size(), "application/octet-stream",
                [bytes, count](size_t offset, size_t, httplib::DataSink& sink) {
                    const std::string sent = *bytes + "0123456789";
                    count(sent.size());
                    return offset == 0 && sink.write(sent.data(), sent.size());
                });
            break;
        case HostileReply::kShorter:
            res.set_content_provider(
                bytes->size() + 10, "application/octet-stream",
                [bytes, count](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset >= bytes->size()) return false;
                    count(bytes->size() - offset);
                    sink.write(bytes->data() + offset, bytes->size() - offset);
                    return true;
                });
            break;
        case HostileReply::kNone:
            count(bytes->size());
            res.set_content(*bytes, "application/octet-stream");
            break;
    }
}

}  // namespace fixtures
