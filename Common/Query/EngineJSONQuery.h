#pragma once

#include <json/value.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/net/Request.h"
#include "platform/ns/Error.h"

// A minimal JSON query with hooks for subclasses; older than the query layer's base. Main
// thread only; freeing it cancels its request, so no hook runs on a freed query.
class EngineJSONQuery {
  public:
    explicit EngineJSONQuery(std::string url = {}) : url_(std::move(url)) {}
    virtual ~EngineJSONQuery();
    EngineJSONQuery(const EngineJSONQuery&) = delete;
    EngineJSONQuery& operator=(const EngineJSONQuery&) = delete;

    virtual std::string url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    void setEncoding(const std::string&) {}  // accepted and ignored

    // An asynchronous GET of `url` with the HTTP client's defaults; a run in flight is dropped.
    void execute();
    void cancel();

  protected:
    virtual bool needParseEngineError() const { return true; }
    virtual void handleError(const ns::Error&) {}
    // The parsed reply, or nothing when it is no JSON.
    virtual void handleJSON(const std::optional<Json::Value>&) {}

  private:
    void handle(net::Request& request, bool finished);

    std::string url_;
    std::shared_ptr<net::Request> request_;
};
