#pragma once

#include <json/value.h>

#include <memory>
#include <optional>
#include <string>

#include "Common/Query/QMEngineError.h"
#include "platform/net/DownloadCache.h"
#include "platform/net/Request.h"

// Requests for engine addresses, for the queries that keep their own request.
struct QMEngineRequest {
    static std::shared_ptr<net::Request> requestWithEngineUrl(const std::string& url) {
        return initWithEngineUrl(url, false);
    }
    // The URL as given, 20 s. With the cache, a fresh stored reply answers, else the server is
    // asked whether it changed; without it, the cache is neither read nor written.
    static std::shared_ptr<net::Request> initWithEngineUrl(const std::string& url, bool useCache);
    // The reply text, callback wrapper cut away, as JSON; `engineError` (when given) receives
    // the engine error inside it, or nothing.
    static std::optional<Json::Value> responseJsonWithEngineError(
        const net::Request& request, std::optional<QMEngineError>* engineError);
};

// Downloads kept in memory for the process (a restart forgets them): the engine requests'
// cache and the suggestion replies.
std::shared_ptr<net::DownloadCache> QMSharedDownloadCache();
std::shared_ptr<net::DownloadCache> QMSessionDownloadCache();
