#include "Common/Query/QMEngineRequest.h"

#include <mutex>

#include "Common/Query/CMEngineQuery.h"
#include "Common/Util/QMStringExtensions.h"
#include "platform/ns/Sandbox.h"

namespace {

struct Caches {
    std::mutex mutex;
    std::shared_ptr<net::DownloadCache> shared = std::make_shared<net::DownloadCache>();
    std::shared_ptr<net::DownloadCache> session = std::make_shared<net::DownloadCache>();
};

Caches& caches() {
    static Caches* made = [] {
        auto* c = new Caches;
        platform::test::Sandbox::registerReset("download caches", [c] {
            std::lock_guard<std::mutex> g(c->mutex);
            c->shared->clear();
            c->session->clear();
        });
        return c;
    }();
    return *made;
}

}  // namespace

std::shared_ptr<net::DownloadCache> QMSharedDownloadCache() {
    std::lock_guard<std::mutex> g(caches().mutex);
    return caches().shared;
}

std::shared_ptr<net::DownloadCache> QMSessionDownloadCache() {
    std::lock_guard<std::mutex> g(caches().mutex);
    return caches().session;
}

std::shared_ptr<net::Request> QMEngineRequest::initWithEngineUrl(const std::string& url,
                                                                 bool useCache) {
    auto request = net::Request::create(url);
    request->setTimeout(20);
    if (useCache)
        request->setDownloadCache(QMSharedDownloadCache(), net::CachePolicy::kFreshElseRevalidate);
    return request;
}

std::optional<Json::Value> QMEngineRequest::responseJsonWithEngineError(
    const net::Request& request, std::optional<QMEngineError>* engineError) {
    auto text = QMGetJSONString(request.responseString());
    std::optional<Json::Value> json = text ? JSONObject(*text) : std::nullopt;
    if (engineError != nullptr) *engineError = engineErrorFromJSON(json);
    return json;
}
