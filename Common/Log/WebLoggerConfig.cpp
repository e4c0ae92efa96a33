#include "Common/Log/WebLoggerConfig.h"

#include <cstdlib>

#include "Common/Log/QMLoggerConfigurator.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Sandbox.h"

namespace {

// A server value outside these bounds would stop uploads for good or flood the collector:
// batch sizes from 1 to 5000 rows, thresholds and caps from 1 to 100000 rows, up to 20 retries.
constexpr int64_t kMaxBatchRows = 5000;
constexpr int64_t kMaxStoreRows = 100000;
constexpr int64_t kMaxRetries = 20;

template <typename T>
void setCount(std::atomic<T>& slot, int64_t v, int64_t max, const char* name) {
    if (v <= 0) {
        ns::Log::warning(std::string("usage log setting ") + name + " " + std::to_string(v) +
                         " refused; kept " + std::to_string(slot.load()));
        return;
    }
    slot = static_cast<T>(v > max ? max : v);
}

}  // namespace

WebLoggerConfig& WebLoggerConfig::sharedInstance() {
    static auto* config = [] {
        auto* c = new WebLoggerConfig;  // lives as long as the process
        platform::test::Sandbox::registerReset("web logger config", [c] { c->reset(); });
        return c;
    }();
    return *config;
}

std::string WebLoggerConfig::appID() const {
    std::lock_guard lock(mutex_);
    return appID_;
}

std::string WebLoggerConfig::protocolVersion() const {
    std::lock_guard lock(mutex_);
    return protocolVersion_;
}

std::string WebLoggerConfig::encryKey() const {
    std::lock_guard lock(mutex_);
    return encryKey_;
}

void WebLoggerConfig::setMinPostCount(int64_t v) {
    setCount(minPostCount_, v, kMaxBatchRows, "minPostCount");
}
void WebLoggerConfig::setNormalPostCount(int64_t v) {
    setCount(normalPostCount_, v, kMaxBatchRows, "normalPostCount");
}
void WebLoggerConfig::setMaxPostCount(int64_t v) {
    setCount(maxPostCount_, v, kMaxBatchRows, "maxPostCount");
}
void WebLoggerConfig::setMinReactSize(int64_t v) {
    setCount(minReactSize_, v, kMaxStoreRows, "minReactSize");
}
void WebLoggerConfig::setAlertSize(int64_t v) {
    setCount(alertSize_, v, kMaxStoreRows, "alertSize");
}
void WebLoggerConfig::setLocalCacheSize(int64_t v) {
    setCount(localCacheSize_, v, kMaxStoreRows, "localCacheSize");
}

void WebLoggerConfig::setRetryCount(int64_t v) {
    // No retry at all is a sane choice; a negative count is not.
    if (v < 0) {
        ns::Log::warning("usage log setting retryCount " + std::to_string(v) + " refused");
        return;
    }
    retryCount_ = static_cast<uint32_t>(v > kMaxRetries ? kMaxRetries : v);
}

void WebLoggerConfig::setAppID(const std::string& id) {
    std::lock_guard lock(mutex_);
    appID_ = id;
}

void WebLoggerConfig::setProtocolVersion(const std::string& v) {
    std::lock_guard lock(mutex_);
    protocolVersion_ = v;
}

void WebLoggerConfig::setEncryKey(const std::string& v) {
    std::lock_guard lock(mutex_);
    encryKey_ = v;
}

int64_t configurationInteger(const Json::Value& v) {
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (const auto whole = ns::json::integer(v, INT64_MIN, INT64_MAX)) return *whole;
    if (v.isDouble()) {
        const double d = v.asDouble();
        if (!(d == d)) return 0;
        if (d >= 9.2e18) return INT64_MAX;
        if (d <= -9.2e18) return INT64_MIN;
        return static_cast<int64_t>(d);
    }
    if (v.isString()) return std::strtoll(v.asCString(), nullptr, 10);
    return 0;
}

void WebLoggerConfig::applyUserLogConfiguration(const Json::Value& userLog) {
    if (!userLog.isObject()) return;
    auto with = [&](const char* key, auto&& set) {
        if (userLog.isMember(key)) set(configurationInteger(userLog[key]));
    };
    with("cacheLimit", [this](int64_t v) { setAlertSize(v); });
    with("maxCacheLimit", [this](int64_t v) { setLocalCacheSize(v); });
    with("uploadRetryCount", [this](int64_t v) { setRetryCount(v); });
    with("minWifiUploadCount", [this](int64_t v) { setNormalPostCount(v); });
    with("maxWifiUploadCount", [this](int64_t v) { setMaxPostCount(v); });
    with("overflowUploadCount", [this](int64_t v) { setMinPostCount(v); });
}

void WebLoggerConfig::setupWebLoggerConfiguration() {
    setUp_ = true;
    const auto config = QMLoggerConfigurator::sharedInstance().getConfiguration();
    if (!config) return;
    if (const Json::Value* userLog =
            ns::json::object(*config, {"response", "dataCollect", "userLog"}))
        applyUserLogConfiguration(*userLog);
}

void WebLoggerConfig::reset() {
    minPostCount_ = 50;
    normalPostCount_ = 100;
    maxPostCount_ = 500;
    minReactSize_ = 500;
    alertSize_ = 2000;
    localCacheSize_ = 4000;
    localEncryOn_ = true;
    retryCount_ = 5;
    setUp_ = false;
    std::lock_guard lock(mutex_);
    appID_ = "2";
    protocolVersion_ = "1";
    encryKey_ = "QlemTuvaRopkBexy";
}
