#include "platform/net/DownloadCache.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstdlib>

#include "platform/ns/Clock.h"

namespace net {

bool HeaderLess::operator()(const std::string& a, const std::string& b) const {
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

namespace {

size_t costOf(const std::string& url, const DownloadCache::Entry& entry) {
    size_t cost = url.size() + entry.data.size();
    for (const auto& [name, value] : entry.headers) cost += name.size() + value.size();
    return cost;
}

}  // namespace

DownloadCache::DownloadCache(size_t capacityBytes) : capacity_(capacityBytes) {}

DownloadCache::EntryPtr DownloadCache::find(const std::string& url) {
    std::lock_guard lock(mutex_);
    auto it = byUrl_.find(url);
    if (it == byUrl_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->entry;
}

DownloadCache::EntryPtr DownloadCache::store(const std::string& url, Entry entry) {
    const size_t cost = costOf(url, entry);
    auto kept = std::make_shared<const Entry>(std::move(entry));
    std::lock_guard lock(mutex_);
    if (auto it = byUrl_.find(url); it != byUrl_.end()) eraseLocked(it->second);
    if (cost > capacity_) return kept;
    while (size_ + cost > capacity_ && !order_.empty()) eraseLocked(std::prev(order_.end()));
    order_.push_front({url, kept, cost});
    byUrl_[url] = order_.begin();
    size_ += cost;
    return kept;
}

void DownloadCache::eraseLocked(Order::iterator it) {
    size_ -= it->cost;
    byUrl_.erase(it->url);
    order_.erase(it);
}

void DownloadCache::remove(const std::string& url) {
    std::lock_guard lock(mutex_);
    if (auto it = byUrl_.find(url); it != byUrl_.end()) eraseLocked(it->second);
}

void DownloadCache::clear() {
    std::lock_guard lock(mutex_);
    order_.clear();
    byUrl_.clear();
    size_ = 0;
}

size_t DownloadCache::sizeBytes() const {
    std::lock_guard lock(mutex_);
    return size_;
}

bool DownloadCache::isFresh(const Entry& entry) {
    const double now = ns::Clock::now();
    auto control = entry.headers.find("Cache-Control");
    if (control != entry.headers.end()) {
        const std::string& v = control->second;
        if (v.find("no-cache") != std::string::npos || v.find("no-store") != std::string::npos)
            return false;
        const auto at = v.find("max-age=");
        if (at != std::string::npos) return now < entry.storedAt + std::atof(v.c_str() + at + 8);
    }
    auto expires = entry.headers.find("Expires");
    if (expires != entry.headers.end()) {
        const time_t when = curl_getdate(expires->second.c_str(), nullptr);
        return when != -1 && now < double(when);
    }
    return false;
}

}  // namespace net
