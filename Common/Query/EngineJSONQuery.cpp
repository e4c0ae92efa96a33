#include "Common/Query/EngineJSONQuery.h"

#include "Common/Query/CMEngineQuery.h"
#include "Common/Util/QMStringExtensions.h"

EngineJSONQuery::~EngineJSONQuery() {
    cancel();
}

void EngineJSONQuery::execute() {
    cancel();
    request_ = net::Request::create(url());
    request_->setFinished([this](net::Request& r) { handle(r, true); });
    request_->setFailed([this](net::Request& r) { handle(r, false); });
    request_->start();
}

void EngineJSONQuery::cancel() {
    if (!request_) return;
    request_->setFinished({});
    request_->setFailed({});
    request_->cancel();
    request_.reset();
}

void EngineJSONQuery::handle(net::Request& request, bool finished) {
    if (&request != request_.get()) return;
    // Hooks may free the query (the older queries free themselves after their outcome), so
    // nothing of `this` is touched after them.
    const auto keep = std::move(request_);
    if (!finished) {
        handleError(request.error().value_or(ns::Error(kCMQueryErrorDomain, 0)));
        return;
    }
    const auto text = QMGetJSONString(request.responseString());
    const std::optional<Json::Value> json = text ? JSONObject(*text) : std::nullopt;
    if (needParseEngineError()) {
        if (const auto engineError = engineErrorFromJSON(json)) {
            handleError(engineError->error());
            return;
        }
    }
    handleJSON(json);
}
