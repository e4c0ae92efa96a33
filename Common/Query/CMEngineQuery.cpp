#include "Common/Query/CMEngineQuery.h"

#include <strings.h>

#include "Common/Query/NetworkActivity.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMStringExtensions.h"
#include "platform/ns/RunLoop.h"

std::optional<std::string> QMGetJSONString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const size_t first = text->find('{');
    const size_t last = text->rfind('}');
    if (first == std::string::npos || last == std::string::npos || last < first)
        return std::nullopt;
    return text->substr(first, last - first + 1);
}

std::optional<QMEngineError> engineErrorFromJSON(const std::optional<Json::Value>& reply) {
    if (!reply || !reply->isObject()) return std::nullopt;
    const Json::Value* object = nullptr;
    bool fatal = false;
    if (reply->isMember("Error")) {
        object = &(*reply)["Error"];
        fatal = true;
    } else if (const Json::Value& response = QMJsonMember(*reply, "response");
               response.isObject()) {
        if (response.isMember("Error")) {
            object = &response["Error"];
        } else if (response.isMember("error")) {
            object = &response["error"];
        }
    }
    if (object == nullptr) return std::nullopt;
    // An error entry that is not an object still says the engine failed; it just has no
    // id or message to tell.
    QMEngineError error(int32_t(QMJsonInt(QMJsonMember(*object, "id"))),
                        QMJsonText(QMJsonMember(*object, "msg")));
    if (!object->isObject() && object->isString()) error.setMsg(object->asString());
    error.setFatal(fatal);
    return error;
}

CMEngineQuery::CMEngineQuery(std::string url) : url_(std::move(url)) {}

CMEngineQuery::~CMEngineQuery() {
    cancel();
}

void CMEngineQuery::addPostValue(const std::optional<std::string>& value,
                                 const std::optional<std::string>& key) {
    // A missing value is left out: sending the word "null" would post a value nobody gave.
    if (!key || !value) return;
    postParams_[*key] = *value;
}

void CMEngineQuery::executeAsynchronous() {
    synchronous_ = false;
    performQuery();
}

void CMEngineQuery::executeSynchronous() {
    synchronous_ = true;
    performQuery();
}

void CMEngineQuery::cancel() {
    if (!request_) return;
    std::shared_ptr<CMEngineQuery> keep = std::move(self_);
    // A request delivering right now (a hook that cancels or runs the query again) keeps its
    // callbacks: they must not be destroyed under it. Cancelling it still drops a reply that
    // has arrived but not been delivered yet.
    if (!delivering_) {
        request_->setFinished({});
        request_->setFailed({});
    }
    request_->cancel();
    request_.reset();
    if (indicatorShown_) {
        NetworkActivity::hide();
        indicatorShown_ = false;
    }
    // `keep` may hold the last reference: this object can end with this scope.
}

void CMEngineQuery::performQuery() {
    cancel();
    prepareForQuery();
    if (!postParams_.empty()) httpMethod_ = "POST";
    const std::string address = url();
    auto request = net::Request::create(address);
    if (strcasecmp(httpMethod_.c_str(), "POST") == 0) {
        request->setMethod("POST");
        request->setFormCharset(encoding_);
        for (const auto& [key, value] : postParams_) request->addPostValue(key, value);
    } else {
        request->setMethod("GET");
    }
    request->setDefaultResponseCharset(encoding_);
    request->setTimeout(timeOutInterval_);
    request_ = request;
    self_ = weak_from_this().lock();
    if (networkIndicatorEnabled_) {
        NetworkActivity::show();
        indicatorShown_ = true;
    }
    queryWillBePerformed(*request);

    if (synchronous_) {
        request->startSynchronous();
        ns::performOnMain([this, request] { handleResponseOfRequest(*request); }, true);
        return;
    }
    auto done = [this](net::Request& r) { handleResponseOfRequest(r); };
    request->setFinished(done);
    request->setFailed(done);
    request->start();
}

void CMEngineQuery::handleResponseOfRequest(net::Request& request) {
    if (&request != request_.get()) return;
    // Held until the end: the hooks may drop the owner's reference.
    std::shared_ptr<CMEngineQuery> keep = std::move(self_);
    // Hidden first, so that a hook that runs the query again keeps its own indicator.
    if (indicatorShown_) {
        NetworkActivity::hide();
        indicatorShown_ = false;
    }
    std::optional<ns::Error> error = request.error();
    if (!error && request.status() != 200) error = ns::Error(kCMHttpErrorDomain, request.status());
    delivering_ = true;
    fireDelegateWithError(error);
    delivering_ = false;
}

void CMEngineQuery::fireDelegateWithError(const std::optional<ns::Error>& error) {
    if (error) {
        engineQuery(*this, *error);
    } else {
        engineQueryDidFinish(*this);
    }
}

bool CMEngineQuery::isFinished() const {
    return request_ && request_->isFinished();
}

int CMEngineQuery::responseStatusCode() const {
    return request_ ? request_->status() : 0;
}

const net::Bytes* CMEngineQuery::responseData() const {
    return request_ ? &request_->responseData() : nullptr;
}

std::optional<std::string> CMEngineQuery::responseString() const {
    if (!request_) return std::nullopt;
    return request_->responseString();
}

std::optional<Json::Value> CMEngineJsonQuery::responseJson() const {
    std::optional<std::string> text = responseString();
    if (!text) return std::nullopt;
    if (!responseSupposeToBeJson_) text = QMGetJSONString(text);
    if (!text) return std::nullopt;
    return JSONObject(*text);
}

void CMEngineJsonQuery::engineQueryDidFinish(CMEngineQuery&) {
    const std::optional<Json::Value> json = responseJson();
    if (needHandleEngineError_) {
        if (auto engineError = engineErrorFromJSON(json)) {
            engineJsonQueryResponseWithError(*this, engineError->error());
            return;
        }
    }
    engineJsonQueryResponseWithJson(*this, json);
}

void CMEngineJsonQuery::engineQuery(CMEngineQuery&, const ns::Error& error) {
    engineJsonQueryResponseWithError(*this, error);
}

std::shared_ptr<void> CMEnginePBQuery::PBObject() const {
    if (!messageClass_) return nullptr;
    const net::Bytes* data = responseData();
    if (data == nullptr) return nullptr;
    return messageClass_(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

void CMEnginePBQuery::engineQueryDidFinish(CMEngineQuery&) {
    enginePBQueryDidFinishWithObject(*this, PBObject());
}

void CMEnginePBQuery::engineQuery(CMEngineQuery&, const ns::Error& error) {
    enginePBQueryDidFinishWithError(*this, error);
}
