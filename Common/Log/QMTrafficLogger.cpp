#include "Common/Log/QMTrafficLogger.h"

#include <cstdlib>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/LogCodec.h"
#include "Common/Log/QMLoggerConfigurator.h"
#include "Common/Log/WebLoggerConfig.h"
#include "Common/Query/ServerHosts.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Reachability.h"
#include "platform/net/Request.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/Timer.h"

namespace {

constexpr const char* kCollectorPath = "/pv.gif?uigs_productid=quilba_traffic_collector";

void putVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void putString(std::string& out, int field, const std::string& s) {
    putVarint(out, (static_cast<uint64_t>(field) << 3) | 2);
    putVarint(out, s.size());
    out += s;
}

bool getVarint(const std::string& in, size_t& pos, uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= in.size()) return false;
        const auto b = static_cast<uint8_t>(in[pos++]);
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

// A configured value that would stop the logger (zero or less) keeps the default.
int64_t positiveOr(const Json::Value& group, const char* key, int64_t fallback) {
    const int64_t v = configurationInteger(group[key]);
    if (v <= 0) {
        ns::Log::warning(std::string("traffic logger setting ") + key + " " + std::to_string(v) +
                         " refused; kept " + std::to_string(fallback));
        return fallback;
    }
    return v;
}

std::shared_ptr<QMTrafficLogger>& slot() {
    static auto* s = new std::shared_ptr<QMTrafficLogger>;  // lives as long as the process
    return *s;
}

}  // namespace

std::string TrafficLogInfo::data() const {
    std::string out;
    if (hasDeviceId) putString(out, 1, deviceId);
    for (const auto& s : logData) putString(out, 2, s);
    out += unknownFields;
    return out;
}

std::unique_ptr<TrafficLogInfo> TrafficLogInfo::parseFromData(const std::string& bytes) {
    auto info = std::make_unique<TrafficLogInfo>();
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t start = pos;
        uint64_t key = 0;
        if (!getVarint(bytes, pos, key)) return nullptr;
        const uint64_t field = key >> 3;
        const uint64_t wire = key & 7;
        if (wire == 2) {
            uint64_t len = 0;
            if (!getVarint(bytes, pos, len) || len > bytes.size() - pos) return nullptr;
            const std::string value = bytes.substr(pos, len);
            pos += len;
            if (field == 1) {
                info->deviceId = value;
                info->hasDeviceId = true;
            } else if (field == 2) {
                info->logData.push_back(value);
            } else {
                info->unknownFields += bytes.substr(start, pos - start);
            }
        } else if (wire == 0) {
            uint64_t ignored = 0;
            if (!getVarint(bytes, pos, ignored)) return nullptr;
            info->unknownFields += bytes.substr(start, pos - start);
        } else if (wire == 1 || wire == 5) {
            const size_t n = wire == 1 ? 8 : 4;
            if (n > bytes.size() - pos) return nullptr;
            pos += n;
            info->unknownFields += bytes.substr(start, pos - start);
        } else {
            return nullptr;
        }
    }
    return info;
}

const std::shared_ptr<QMTrafficLogger>& QMTrafficLogger::sharedInstance() {
    static std::once_flag once;
    std::call_once(once, [] {
        slot() = std::make_shared<QMTrafficLogger>();
        platform::test::Sandbox::registerReset("traffic logger", [] { purgeSharedInstance(); });
    });
    return slot();
}

void QMTrafficLogger::purgeSharedInstance() {
    if (slot()) slot()->destroyUploadTimerForWWAN();
    slot() = std::make_shared<QMTrafficLogger>();
}

QMTrafficLogger::QMTrafficLogger() {
    prepareConfiguration();
}

void QMTrafficLogger::prepareConfiguration() {
    const auto config = QMLoggerConfigurator::sharedInstance().getConfiguration();
    if (!config) return;
    const Json::Value* found =
        ns::json::object(*config, {"response", "dataCollect", "trafficCollect"});
    if (!found) return;
    const Json::Value& group = *found;
    maxWWANUploadLogs_ = positiveOr(group, "maxUploadCount", 30);
    uploadInterval_ = positiveOr(group, "maxUploadTime", 60);
    const int64_t retries = configurationInteger(group["uploadRetryCount"]);
    maxRetry_ = retries < 0 ? 3 : retries;
    maxRetryTimeout_ = positiveOr(group, "uploadRetryDuration", 300);
}

std::string QMTrafficLogger::url() {
    return ServerHosts::logCollectorHost() + kCollectorPath;
}

int QMTrafficLogger::currentNetworkStatus() const {
    std::lock_guard lock(networkMutex_);
    return net::Reachability::internet().status();
}

void QMTrafficLogger::start() {
    if (running_) return;
    running_ = true;
    if (currentNetworkStatus() != net::kNotReachable) createUploadTimerForWWAN();
}

void QMTrafficLogger::stop() {
    if (!running_) return;
    uploadByWWANTimer();
    destroyUploadTimerForWWAN();
    running_ = false;
}

void QMTrafficLogger::addLog(const QMStoringLog& log) {
    if (!running_) return;
    if (storedLocations_.size() < kMaxCacheNum - 1) {
        storedLocations_.push_back(log.locationInfo().polyLineString());
        uploadByWWANGeneral();
        return;
    }
    const size_t drop = static_cast<size_t>(kMaxCacheNum * 0.1);
    storedLocations_.erase(storedLocations_.begin(),
                           storedLocations_.begin() + static_cast<std::ptrdiff_t>(
                                                          std::min(drop, storedLocations_.size())));
}

void QMTrafficLogger::uploadByWWANGeneral() {
    const int status = currentNetworkStatus();
    if ((status == net::kReachableViaWWAN || status == net::kReachableViaWiFi) &&
        static_cast<int64_t>(storedLocations_.size()) > maxWWANUploadLogs_)
        uploadLogInRange(static_cast<size_t>(maxWWANUploadLogs_));
}

void QMTrafficLogger::uploadByWWANTimer() {
    if (currentNetworkStatus() != net::kNotReachable && !storedLocations_.empty())
        uploadLogInRange(storedLocations_.size());
}

void QMTrafficLogger::createUploadTimerForWWAN() {
    if (timer_) return;
    std::weak_ptr<QMTrafficLogger> weak = weak_from_this();
    timer_ = ns::Timer::scheduled(static_cast<double>(uploadInterval_), true, [weak] {
        if (auto self = weak.lock()) self->uploadByWWANTimer();
    });
}

void QMTrafficLogger::destroyUploadTimerForWWAN() {
    if (!timer_) return;
    timer_->invalidate();
    timer_.reset();
}

std::vector<std::string> QMTrafficLogger::columnsFromLocations(
    const std::vector<std::string>& texts) {
    std::vector<std::vector<double>> columns(6);
    std::vector<int64_t> times;
    for (const auto& text : texts) {
        size_t start = 0;
        for (int i = 0; i < 6; ++i) {
            const size_t comma = text.find(',', start);
            const std::string field =
                text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (i == 4)
                times.push_back(std::strtoll(field.c_str(), nullptr, 10));
            else
                columns[i].push_back(std::strtod(field.c_str(), nullptr));
            start = comma == std::string::npos ? text.size() : comma + 1;
        }
    }
    return {logcodec::encodePointsWithPrecision(columns[0], 1),
            logcodec::encodePointsWithPrecision(columns[1], 1),
            logcodec::encodePointsWithPrecision(columns[2], 0),
            logcodec::encodePointsWithPrecision(columns[3], 0),
            logcodec::encodeLongPointsWithPrecision(times, 0),
            logcodec::encodePointsWithPrecision(columns[5], 0)};
}

std::string QMTrafficLogger::pbLogFromLocations(const std::vector<std::string>& texts) {
    TrafficLogInfo info;
    info.deviceId = UIDeviceExtension::keychainUDID();
    info.hasDeviceId = true;
    info.logData = columnsFromLocations(texts);
    return info.data();
}

void QMTrafficLogger::uploadLogInRange(size_t count) {
    if (uploading_) return;
    uploading_ = true;
    count = std::min(count, storedLocations_.size());
    std::vector<std::string> batch(storedLocations_.begin(),
                                   storedLocations_.begin() + static_cast<std::ptrdiff_t>(count));
    storedLocations_.erase(storedLocations_.begin(),
                           storedLocations_.begin() + static_cast<std::ptrdiff_t>(count));
    uploadPbLog(std::move(batch));
}

void QMTrafficLogger::uploadPbLog(std::vector<std::string> batch) {
    std::weak_ptr<QMTrafficLogger> weak = weak_from_this();
    const std::string target = url(), pd = pdCode_;
    const double timeout = static_cast<double>(maxRetryTimeout_);
    const int retries = static_cast<int>(maxRetry_);
    dispatch::globalQueue().async([weak, batch = std::move(batch), target, pd, timeout, retries] {
        const std::string message = pbLogFromLocations(batch);
        const std::string body = "pd=" + pd + "&pv=1&info=" + message;
        auto request = net::Request::create(target);
        request->setTimeout(timeout);
        request->setRetriesOnTimeout(retries);
        request->setBody(net::Bytes(body.begin(), body.end()));
        // The message's raw bytes follow the fields: say so, so that nothing reads the body
        // as an escaped form.
        request->setContentType("application/octet-stream");
        request->setFinished([weak, batch](net::Request& r) {
            if (auto self = weak.lock())
                self->requestEnded(batch, r.status() >= 200 && r.status() <= 299);
        });
        request->setFailed([weak, batch](net::Request&) {
            if (auto self = weak.lock()) self->requestEnded(batch, false);
        });
        request->start();
    });
}

void QMTrafficLogger::requestEnded(std::vector<std::string> batch, bool delivered) {
    uploading_ = false;
    if (delivered) {
        ++delivered_;
        return;
    }
    // The batch goes back in front for the next trigger, as far as the bound leaves room.
    const size_t room =
        kMaxCacheNum - 1 > storedLocations_.size() ? kMaxCacheNum - 1 - storedLocations_.size() : 0;
    const size_t keep = std::min(room, batch.size());
    storedLocations_.insert(storedLocations_.begin(),
                            batch.end() - static_cast<std::ptrdiff_t>(keep), batch.end());
    ns::Log::warning("traffic upload failed; " + std::to_string(keep) + " fixes kept");
}
