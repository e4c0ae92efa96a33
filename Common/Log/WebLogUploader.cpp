#include "Common/Log/WebLogUploader.h"

#include <atomic>
#include <cstdlib>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/LogCodec.h"
#include "Common/Log/WebLogger.h"
#include "Common/Log/WebLoggerConfig.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/QMDataExtensions.h"
#include "platform/net/Request.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"

namespace {

constexpr const char* kCollectorPath = "/pv.gif?uigs_productid=quilba_userlog_collector";
std::atomic<double> gTimeoutSeconds{180.0};

}  // namespace

LogUploader::~LogUploader() {
    clearRequest();
}

void LogUploader::setTimeoutSeconds(double seconds) {
    gTimeoutSeconds = seconds;
}

double LogUploader::timeoutSeconds() {
    return gTimeoutSeconds;
}

std::string LogUploader::baseURL() {
    return ServerHosts::logCollectorHost() + kCollectorPath;
}

uint32_t LogUploader::retryCount() {
    return WebLoggerConfig::sharedInstance().retryCount();
}

bool LogUploader::isUploading() const {
    std::lock_guard lock(mutex_);
    return isUploading_;
}

void LogUploader::setIsUploading(bool v) {
    std::lock_guard lock(mutex_);
    isUploading_ = v;
}

RowRange LogUploader::range() const {
    std::lock_guard lock(mutex_);
    return range_;
}

void LogUploader::setRange(RowRange r) {
    std::lock_guard lock(mutex_);
    range_ = r;
}

void LogUploader::setUploadDelegate(std::weak_ptr<LogUploaderDelegate> d) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(d);
}

void LogUploader::reset() {
    std::lock_guard lock(mutex_);
    range_ = {};
}

void LogUploader::clearRequest() {
    std::lock_guard lock(mutex_);
    if (!request_) return;
    request_->setFinished(nullptr);
    request_->setFailed(nullptr);
    request_->cancel();
    request_.reset();
}

void LogUploader::uploadLogWithParams(const FormFields& params, RowRange range) {
    std::lock_guard lock(mutex_);
    isUploading_ = true;
    range_ = range;
    clearRequest();
    auto request = net::Request::create(baseURL());
    request->setFormCharset("GBK");
    request->setTimeout(timeoutSeconds());
    request->setRetriesOnTimeout(static_cast<int>(retryCount()));
    for (const auto& [key, value] : params) request->addPostValue(key, value);
    request->setFinished([this](net::Request& r) { requestDidFinish(r); });
    request->setFailed([this](net::Request& r) { didFailedWithError(r); });
    request_ = request;
    request->start();
}

void LogUploader::requestDidFinish(net::Request& request) {
    std::lock_guard lock(mutex_);
    if (request_.get() != &request) return;  // an older request's late answer
    isUploading_ = false;
    const int status = request.status();
    clearRequest();
    // Only the collector's acceptance delivers a batch; an error page leaves its rows stored.
    if (status >= 200 && status <= 299) {
        delayNotifyFinish();
    } else {
        ns::Log::warning("usage log upload answered " + std::to_string(status) +
                         "; rows kept for the next try");
        delayNotifyError();
    }
}

void LogUploader::didFailedWithError(net::Request& request) {
    std::lock_guard lock(mutex_);
    if (request_.get() != &request) return;
    isUploading_ = false;
    clearRequest();
    delayNotifyError();
}

void LogUploader::delayNotifyFinish() {
    std::lock_guard lock(mutex_);
    const RowRange r = range_;
    if (auto d = delegate_.lock()) d->didUploadLogsWithRowRange(r);
}

void LogUploader::delayNotifyError() {
    std::lock_guard lock(mutex_);
    const RowRange r = range_;
    reset();
    if (auto d = delegate_.lock()) d->didFailUploadLogsWithRowRange(r);
}

FormFields WebLogFormatter::packedHttpParamsFromDatas(const std::vector<std::string>& datas,
                                                      int64_t remainLogCount,
                                                      bool shouldEncry) const {
    return packedHttpParamsFromContent(packedLogsFromDatas(datas, remainLogCount, shouldEncry));
}

std::string WebLogFormatter::packedLogsFromDatas(const std::vector<std::string>& datas,
                                                 int64_t remainLogCount, bool shouldEncry) const {
    Json::Value logs(Json::arrayValue);
    int bad = 0;
    for (const auto& data : datas) {
        if (auto v = dataJSONObject(data))
            logs.append(std::move(*v));
        else
            ++bad;
    }
    if (bad > 0)
        ns::Log::warning("usage log batch: " + std::to_string(bad) +
                         " stored rows were not JSON and were left out");
    Json::Value envelope = packLogs(logs);
    if (remainLogCount >= 0) envelope["r"] = Json::Int64(remainLogCount);
    const std::string json = ns::json::compact(envelope);
    if (!shouldEncry) return json;
    return logcodec::packedPayload(json);
}

Json::Value WebLogFormatter::packLogs(const Json::Value& logs) const {
    auto& logger = WebLogger::sharedInstance();
    Json::Value envelope(Json::objectValue);
    if (const auto d = logger.deviceID()) envelope["d"] = *d;
    envelope["kd"] = UIDeviceExtension::keychainUDID();
    if (const auto b = logger.bsns())
        envelope["b"] = static_cast<int32_t>(std::strtol(b->c_str(), nullptr, 10));
    if (const auto u = logger.uvid()) envelope["u"] = *u;
    envelope["l"] = logs;
    return envelope;
}

FormFields WebLogFormatter::packedHttpParamsFromContent(const std::string& content) const {
    const auto& config = WebLoggerConfig::sharedInstance();
    FormFields fields;
    fields["info"] = content;
    fields["pd"] = config.appID();
    fields["pv"] = config.protocolVersion();
    return fields;
}

std::string WebLogFormatter::encryDataWithBase64AndMoveBits(const std::string& bytes) {
    return logcodec::encryDataWithBase64AndMoveBits(bytes);
}

std::string WebLogFormatter::decryDataWithBase64AndMoveBits(const std::string& text) {
    return logcodec::decryDataWithBase64AndMoveBits(text);
}

std::string WebLogFormatter::packedLogFromDictionary(const Json::Value& log,
                                                     bool shouldEncry) const {
    Json::Value logs(Json::arrayValue);
    logs.append(log);
    const std::string json = ns::json::compact(packLogs(logs));
    return shouldEncry ? logcodec::packedPayload(json) : json;
}

FormFields WebLogFormatter::packedHttpParamsFromDictionary(const Json::Value& log,
                                                           bool shouldEncry) const {
    return packedHttpParamsFromContent(packedLogFromDictionary(log, shouldEncry));
}
