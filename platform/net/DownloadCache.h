#pragma once

// Replies kept in memory by URL, for requests that opt in with a policy.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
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

// Holds at most a given number of bytes (bodies, header names and values, URLs); storing past
// that lets the least recently stored or found replies go. Entries are handed out shared and
// never change, so a reader keeps its entry even after the cache has let it go.
class DownloadCache {
  public:
    struct Entry {
        int status = 200;
        Headers headers;
        Bytes data;
        double storedAt = 0;  // wall seconds
    };
    using EntryPtr = std::shared_ptr<const Entry>;

    static constexpr size_t kDefaultCapacityBytes = size_t(8) << 20;
    explicit DownloadCache(size_t capacityBytes = kDefaultCapacityBytes);

    // The stored reply, which becomes the most recently used; null when none.
    EntryPtr find(const std::string& url);
    // Stores the reply (replacing one for the same URL) and returns it as kept; a reply larger
    // than the whole capacity is returned but not kept.
    EntryPtr store(const std::string& url, Entry entry);
    void remove(const std::string& url);
    void clear();
    size_t sizeBytes() const;
    size_t capacityBytes() const { return capacity_; }
    // Within Cache-Control max-age or before Expires, on the clock.
    static bool isFresh(const Entry& entry);

  private:
    struct Slot {
        std::string url;
        EntryPtr entry;
        size_t cost = 0;
    };
    using Order = std::list<Slot>;  // most recently used first
    void eraseLocked(Order::iterator it);

    const size_t capacity_;
    mutable std::mutex mutex_;
    Order order_;
    std::unordered_map<std::string, Order::iterator> byUrl_;
    size_t size_ = 0;
};

}  // namespace net
