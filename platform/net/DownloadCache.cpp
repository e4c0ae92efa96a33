#include "platform/net/DownloadCache.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstdlib>

#include "platform/ns/Clock.h"

namespace net {

bool HeaderLess::operator()(const std::string& a, const std::string& b) const {
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::optional<DownloadCache::Entry> DownloadCache::find(const std::string& url) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(url);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void DownloadCache::store(const std::string& url, Entry entry) {
    std::lock_guard lock(mutex_);
    entries_[url] = std::move(entry);
}

void DownloadCache::remove(const std::string& url) {
    std::lock_guard lock(mutex_);
    entries_.erase(url);
}

void DownloadCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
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
