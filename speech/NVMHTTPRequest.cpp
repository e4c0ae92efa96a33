#include "speech/NVMHTTPRequest.h"

#include "platform/net/Error.h"
#include "platform/net/Request.h"
#include "platform/net/RequestQueue.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "speech/NVMRequest.h"

NVMHTTPRequest::NVMHTTPRequest(NVMSettingConfig config)
    : config_(std::move(config)),
      networkQueue_(std::make_unique<net::RequestQueue>(config_.MAX_THREAD_AMOUNT)) {
    // The queue lives inside this object and is reset before it goes, so `this` outlives
    // every callback it makes.
    networkQueue_->setStarted([this](net::Request& r) { requestStarted_tl(r); });
    networkQueue_->setFinished([this](net::Request& r) { requestFinished_tl(r); });
    networkQueue_->setFailed([this](net::Request& r) { requestFailed_tl(r); });
    networkQueue_->setEmpty([this] { queueFinished_tl(false, nullptr); });
}

NVMHTTPRequest::~NVMHTTPRequest() {
    stopRequestQueue();
}

int NVMHTTPRequest::attemptOf(const net::Request& request) {
    const auto& count = request.userInfo()["req_count"];
    return count.isString() ? ns::json::textIntegerOf<int>(count.asString()).value_or(1) : 1;
}

std::string NVMHTTPRequest::nameOf(const net::Request& request) {
    const auto& name = request.userInfo()["req_name"];
    return name.isString() ? name.asString() : std::string();
}

int NVMHTTPRequest::count() const {
    return networkQueue_->count();
}

void NVMHTTPRequest::postRequestQueue(std::shared_ptr<net::Request> request, bool retry) {
    if (!retry) return doPostRequestQueue(std::move(request));
    this->retry(*request);
}

void NVMHTTPRequest::doPostRequestQueue(std::shared_ptr<net::Request> request) {
    if (stopped_) return;
    const bool idle = networkQueue_->count() == 0;
    networkQueue_->add(std::move(request));
    if (idle) networkQueue_->go();
}

void NVMHTTPRequest::requestStarted_tl(net::Request& /*request*/) {}

void NVMHTTPRequest::requestFinished_tl(net::Request& request) {
    if (stopped_) return;
    ns::Log::debug("request is finished, reqName is " + nameOf(request));
    if (request.status() == 200) {
        if (auto d = delegate_.lock()) d->requestDemoSuccFinished(request);
        return;
    }
    retry(request);
}

void NVMHTTPRequest::requestFailed_tl(net::Request& request) {
    if (stopped_) return;
    ns::Log::debug("request is failed---reqName is " + nameOf(request) + ", reqCount is " +
                   std::to_string(attemptOf(request)));
    if (attemptOf(request) < config_.HTTP_RETRY_TIMES) return retry(request);
    queueFinished_tl(true, &request);
}

void NVMHTTPRequest::retry(net::Request& request) {
    const int attempt = attemptOf(request);
    if (attempt >= config_.HTTP_RETRY_TIMES) return queueFinished_tl(true, &request);
    auto again = net::Request::create(request.url());
    again->setMethod("POST");
    again->setTimeout(config_.connectionTimeoutSeconds());
    // The service tells a voice package by its type; a retry without it would be refused.
    again->addRequestHeader("Content-Type", kVoiceContentType);
    if (auto body = request.buildBody(); body && !body->bytes.empty())
        again->setBody(net::Bytes(body->bytes.begin(), body->bytes.end()));
    ns::Dictionary info(Json::objectValue);
    info["req_name"] = nameOf(request);
    info["req_count"] = std::to_string(attempt + 1);
    again->setUserInfo(info);
    request.setFinished(nullptr);
    request.setFailed(nullptr);
    request.cancel();
    doPostRequestQueue(again);
}

void NVMHTTPRequest::queueFinished_tl(bool failed, const net::Request* request) {
    auto d = delegate_.lock();
    if (failed && request != nullptr) {
        std::string why = "status " + std::to_string(request->status());
        int code = 0;
        if (request->error()) {
            why = request->error()->localizedDescription();
            code = int(request->error()->code);
        }
        ns::Log::debug("queue is finished,because " + why);
        if (d) d->queueDemoFailFinishedStatus(true, code);
        return;
    }
    if (d) d->queueDemoSuccFinishedStatus(true);
}

void NVMHTTPRequest::stopRequestQueue() {
    stopped_ = true;
    delegate_.reset();
    networkQueue_->cancelAll();
    networkQueue_->reset();
}
