#include "Common/Query/QMURLShortener.h"

#include "Common/Query/CMEngineQuery.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMStringExtensions.h"

namespace {

void drop(std::shared_ptr<net::Request>& request) {
    if (!request) return;
    request->setFinished({});
    request->setFailed({});
    request->cancel();
    request.reset();
}

std::optional<std::string> tinyCode(const std::optional<std::string>& json) {
    if (!json) return std::nullopt;
    const auto parsed = JSONObject(*json);
    if (!parsed) return std::nullopt;
    return QMJsonText(QMJsonMember(*parsed, "tinyurl"));
}

}  // namespace

QMURLShortener::~QMURLShortener() {
    cancel();
}

std::string QMURLShortener::shortenRequestUrlForUrl(const std::string& url) {
    return ServerHosts::searchEngineHost() + "/service/tinyurl/json?url=" + escape(url) + "&cb=_";
}

void QMURLShortener::shorten() {
    cancel();
    request_ = net::Request::create(shortenRequestUrlForUrl(url));
    request_->setTimeout(20);
    request_->setFinished([this](net::Request& r) { handle(r, true); });
    request_->setFailed([this](net::Request& r) { handle(r, false); });
    request_->start();
}

void QMURLShortener::cancel() {
    drop(request_);
}

std::optional<std::string> QMURLShortener::shortenedURLFromResponse(
    const std::optional<std::string>& text) {
    const auto code = tinyCode(QMGetJSONString(text));
    if (!code) return std::nullopt;
    return ServerHosts::mapSiteHost() + "/u/" + *code;
}

void QMURLShortener::handle(net::Request& request, bool finished) {
    if (&request != request_.get()) return;
    const auto keep = std::move(request_);
    const auto link = finished ? shortenedURLFromResponse(request.responseString()) : std::nullopt;
    if (auto d = delegate.lock()) d->URLShortenerDidShortenURL(*this, link);
}

ZVURLShortener::~ZVURLShortener() {
    cancel();
}

std::string ZVURLShortener::requestAddress() {
    return ServerHosts::searchEngineHost() + "/service/navtinyurlcreate/json";
}

void ZVURLShortener::shorten() {
    if (URL.empty())
        throw ns::Exception("NSInternalInconsistencyException", "shorten请求时URL不能为空");
    if (jsonResponse.empty())
        throw ns::Exception("NSInternalInconsistencyException",
                            "shorten请求时jsonResponse不能为空");
    cancel();
    request_ = net::Request::create(requestAddress());
    request_->setMethod("POST");
    request_->setFormCharset("GBK");
    request_->addPostValue("request", URL);
    request_->addPostValue("response", jsonResponse);
    request_->addPostValue("type", "nav");
    request_->addPostValue("cb", "JSONONLY");
    if (!fromURL.empty()) request_->addPostValue("fromurl", fromURL);
    request_->setTimeout(20);
    request_->setFinished([this](net::Request& r) { handle(r, true); });
    request_->setFailed([this](net::Request& r) { handle(r, false); });
    request_->start();
}

void ZVURLShortener::cancel() {
    drop(request_);
}

std::optional<std::string> ZVURLShortener::shortenedURLFromResponse(
    const std::optional<std::string>& text) {
    const auto code = tinyCode(text);
    if (!code) return std::nullopt;
    return ServerHosts::mapSiteHost() + "/t/" + escape(*code);
}

void ZVURLShortener::handle(net::Request& request, bool finished) {
    if (&request != request_.get()) return;
    const auto keep = std::move(request_);
    const auto link = finished ? shortenedURLFromResponse(request.responseString()) : std::nullopt;
    if (auto d = delegate.lock()) d->URLShortenerDidShortenURL(*this, link);
}
