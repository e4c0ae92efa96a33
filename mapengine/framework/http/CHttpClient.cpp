#include "mapengine/framework/http/CHttpClient.h"

#include <curl/curl.h>

#include <vector>

#include "mapengine/utility/core/String.h"
#include "mapengine/utility/utils/StringOpt.h"

namespace VodizIva {
namespace {

constexpr int kResultOk = 0;
constexpr int kResultFailed = 52;
constexpr size_t kRefuse = size_t(-1);
// Ten years: a longer max-age is no max-age.
constexpr long long kLongestMaxAgeSeconds = 10LL * 366 * 24 * 3600;

std::string trimmed(std::string s) {
    return std::move(trim(s));
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

CHttpClient::CHttpClient() {
    static CurlGlobal global;
    curl_ = curl_easy_init();
}

CHttpClient::~CHttpClient() {
    if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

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
    CURL* c = static_cast<CURL*>(curl_);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip,deflate");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_POST, 0L);
    // A handle that posted before would otherwise keep posting.
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
}

void CHttpClient::setPostOptions(const std::string& url, const std::string& fields) {
    url_ = url;
    post_ = true;
    fields_ = fields;
    CURL* c = static_cast<CURL*>(curl_);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(fields.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, fields.c_str());
}

int CHttpClient::doHttpRequest() {
    if (std::shared_ptr<Env> env = Env::installed()) return fetchThrough(*env);
    CURL* c = static_cast<CURL*>(curl_);
    responseHeaders_.clear();
    setRequestHeader("Connection", "Keep-Alive");
    statusCode = 0;
    int result = kResultFailed;
    if (c != nullptr) {
        curl_easy_setopt(c, CURLOPT_READFUNCTION, nullptr);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CHttpClient::OnWriteData);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &CHttpClient::OnWriteHeader);
        curl_easy_setopt(c, CURLOPT_WRITEHEADER, this);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 3L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(timeout));
        curl_easy_setopt(c, CURLOPT_TIMEOUT, long(timeout));
        curl_easy_setopt(c, CURLOPT_PROXY, nullptr);
        // The progress callback lets a cancel stop a transfer that receives nothing.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CHttpClient::OnProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);

        curl_slist* headers = nullptr;
        for (const auto& [name, value] : requestHeaders_)
            headers = curl_slist_append(headers, (name + ":" + value).c_str());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        CURLcode code = curl_easy_perform(c);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headers);

        if (code == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &statusCode);
        if (code == CURLE_OK && statusCode == 200 && !cancelled()) result = kResultOk;
    }
    if (result != kResultOk && body != nullptr) body->clear();
    // Stays armed: a task makes several requests (versions, then its tile) and a cancel must
    // end whichever is running; the task disarms the client when it ends.
    return result;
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
        if (ok)
            body->append(reply.body);
        else
            body->clear();
    }
    return ok ? kResultOk : kResultFailed;
}

size_t CHttpClient::OnWriteData(void* data, size_t size, size_t count, void* client) {
    auto* self = static_cast<CHttpClient*>(client);
    if (self == nullptr || data == nullptr || self->cancelled() || self->body == nullptr)
        return kRefuse;
    self->body->append(static_cast<const char*>(data), size * count);
    return count;
}

size_t CHttpClient::OnWriteHeader(void* data, size_t size, size_t count, void* client) {
    auto* self = static_cast<CHttpClient*>(client);
    if (self == nullptr || data == nullptr || self->cancelled() || self->body == nullptr)
        return kRefuse;
    if (size * count == 0) return count;
    std::string line = trimmed(std::string(static_cast<const char*>(data), size * count));
    if (line.empty()) return count;
    size_t colon = line.find(':');
    // emplace keeps the first value of a repeated name.
    if (colon == std::string::npos)
        self->responseHeaders_.emplace(line, "");
    else
        self->responseHeaders_.emplace(trimmed(line.substr(0, colon)),
                                       trimmed(line.substr(colon + 1)));
    return count;
}

int CHttpClient::OnProgress(void* client, long long, long long, long long, long long) {
    auto* self = static_cast<CHttpClient*>(client);
    return (self != nullptr && self->cancelled()) ? 1 : 0;
}

}  // namespace VodizIva
