#include "mapengine/framework/http/CHttpClient.h"

#include <vector>

#include "mapengine/utility/utils/StringOpt.h"

namespace VodizIva {
namespace {

constexpr int kResultOk = 0;
constexpr int kResultFailed = 52;
// Ten years: a longer max-age is no max-age.
constexpr long long kLongestMaxAgeSeconds = 10LL * 366 * 24 * 3600;

}  // namespace

CHttpClient::CHttpClient() = default;
CHttpClient::~CHttpClient() = default;

int CHttpClient::Get(const std::string& url, std::string& sink) {
    body = &sink;
    setGetOptions(url);
    return doHttpRequest();
}

int CHttpClient::Post(const std::string& url, const std::string& fields, std::string& sink) {
    body = &sink;
    setPostOptions(url, fields);
    return doHttpRequest();
}

void CHttpClient::setRequestHeader(std::string name, std::string value) {
    requestHeaders_[std::move(name)] = std::move(value);
}

void CHttpClient::setRequestLastModified(std::string value) {
    setRequestHeader("If-Modified-Since", std::move(value));
}

void CHttpClient::setRequestEtag(std::string value) {
    setRequestHeader("If-None-Match", std::move(value));
}

std::string CHttpClient::getResponseHeader(std::string name) {
    auto it = responseHeaders_.find(name);
    return it == responseHeaders_.end() ? std::string() : it->second;
}

std::string CHttpClient::getResponseLastModified() {
    return getResponseHeader("Last-Modified");
}
std::string CHttpClient::getResponseEtag() {
    return getResponseHeader("Etag");
}
std::string CHttpClient::getResponseExpires() {
    return getResponseHeader("Expires");
}

long long CHttpClient::getResponseMaxAge() {
    std::string control = getResponseHeader("Cache-Control");
    if (control.empty()) return 0;
    std::vector<std::string> parts;
    StringOpt::Split(parts, control, '=');
    if (parts.size() != 2 || parts[0] != "max-age") return 0;
    // Bounded so that the caller's milliseconds cannot overflow; beyond is no max-age.
    return StringOpt::ReadInteger(parts[1], 0, kLongestMaxAgeSeconds).value_or(0);
}

void CHttpClient::setRunningTaskId(int taskId) {
    runningTaskId = taskId;
    cancelCheck = true;
}

bool CHttpClient::cancelled() const {
    return cancelCheck && cancelMark == runningTaskId;
}

void CHttpClient::setGetOptions(const std::string& url) {
    url_ = url;
    post_ = false;
    fields_.clear();
}

void CHttpClient::setPostOptions(const std::string& url, const std::string& fields) {
    url_ = url;
    post_ = true;
    fields_ = fields;
}

int CHttpClient::doHttpRequest() {
    // Without a host's environment the engine's own one fetches, with the same bounds.
    static Env defaults;
    std::shared_ptr<Env> env = Env::installed();
    return fetchThrough(env ? *env : defaults);
}

int CHttpClient::fetchThrough(Env& env) {
    responseHeaders_.clear();
    setRequestHeader("Connection", "Keep-Alive");
    FetchRequest request;
    request.url = url_;
    request.post = post_;
    request.fields = fields_;
    request.headers = requestHeaders_;
    request.timeoutSeconds = timeout;
    request.cancelled = [this] { return cancelled(); };
    FetchReply reply = env.fetch(request);
    statusCode = reply.status;
    responseHeaders_ = std::move(reply.headers);
    const bool ok = statusCode == 200 && !cancelled();
    if (body != nullptr) {
        if (!ok)
            body->clear();
        else if (body->empty())
            *body = std::move(reply.body);
        else
            body->append(reply.body);
    }
    return ok ? kResultOk : kResultFailed;
}

}  // namespace VodizIva
