#pragma once

// Replies kept in memory by URL, for requests that opt in with a policy.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace net {

struct HeaderLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
// Reply headers by case-insensitive name.
using Headers = std::map<std::string, std::string, HeaderLess>;
using Bytes = std::vector<uint8_t>;

enum class CachePolicy {
    kDoNotRead,            // always ask the server (the default); replies are still stored
    kUseAnyCached,         // a stored reply, however old, without asking
    kFreshElseRevalidate,  // a fresh stored reply, else ask with Last-Modified/ETag
};

class DownloadCache {
  public:
    struct Entry {
        int status = 200;
        Headers headers;
        Bytes data;
        double storedAt = 0;  // wall seconds
    };

    std::optional<Entry> find(const std::string& url) const;
    void store(const std::string& url, Entry entry);
    void remove(const std::string& url);
    void clear();
    // Within Cache-Control max-age or before Expires, on the clock.
    static bool isFresh(const Entry& entry);

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace net
