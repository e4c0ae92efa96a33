#include "Common/Log/QMLoggerConfigurator.h"

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/QMDataExtensions.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Reachability.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/Text.h"
#include "platform/ns/UserDefaults.h"

namespace {

constexpr const char* kLastUpdateDateKey = "QMLoggerConfiguratorLastUpdateDate";
constexpr const char* kUpdateIntervalKey = "QMLoggerConfiguratorUpdateInterval";
constexpr const char* kCacheFileName = "aZeidM";
constexpr const char* kServicePath = "/EvaluateService/traffic/road";
// Errors of a download: no reply at all, or a reply that is no configuration (an error page,
// too long, no text, not a document we read).
constexpr const char* kErrorDomain = "configurator";
constexpr int64_t kNoReply = -1;

std::string escaped(const std::string& value) {
    auto e = ns::text::percentEscape(value, "UTF-8");
    return e.ok() ? e.bytes : std::string();
}

// A configuration reads only when every group the loggers take is an object where it is
// present: a document with a group of another shape ("response" a text, a list or a number) is
// not one we understand, so it is refused at download and discarded at load, never kept to be
// read again at every launch.
bool readable(const Json::Value& document) {
    if (!document.isObject()) return false;
    const auto objectOrAbsent = [](const Json::Value& parent, const char* key) {
        const Json::Value& v = ns::json::member(parent, key);
        return v.isNull() || v.isObject();
    };
    if (!objectOrAbsent(document, "response")) return false;
    const Json::Value& response = ns::json::member(document, "response");
    if (!objectOrAbsent(response, "dataCollect") || !objectOrAbsent(response, "iosLoc"))
        return false;
    const Json::Value& groups = ns::json::member(response, "dataCollect");
    for (const char* group : {"userLog", "trafficCollect", "naviCollect"})
        if (!objectOrAbsent(groups, group)) return false;
    return true;
}

}  // namespace

QMLoggerConfigurator& QMLoggerConfigurator::sharedInstance() {
    static auto* configurator = [] {
        auto* c = new QMLoggerConfigurator;  // lives as long as the process
        platform::test::Sandbox::registerReset("logger configurator", [c] { c->reset(); });
        return c;
    }();
    return *configurator;
}

void QMLoggerConfigurator::tryToObtainConfiguration() {
    downloadConfigurationFromServerWithcompleteBlock(
        [this](const std::optional<std::string>& text, const std::optional<ns::Error>& error) {
            auto& defaults = ns::UserDefaults::standard();
            if (error || !text) {
                // A reply that is no configuration names no interval, so the next launch asks
                // again; a fetch that got no reply keeps the interval it had.
                if (error && error->domain == kErrorDomain && error->code != kNoReply)
                    defaults.remove(kUpdateIntervalKey);
                return;
            }
            saveConfigurationToDisk(*text);
            const Json::Value parsed = parseConfiguration(*text).value_or(Json::Value());
            const Json::Value& interval =
                ns::json::member(ns::json::member(parsed, "response"), "updateInterval");
            if (interval.isNumeric() || interval.isString())
                defaults.setObject(kUpdateIntervalKey, interval);
            else
                defaults.remove(kUpdateIntervalKey);
        });
}

void QMLoggerConfigurator::downloadConfigurationFromServerWithcompleteBlock(CompleteBlock block) {
    dispatch::globalQueue().async([this, block = std::move(block)] {
        auto& defaults = ns::UserDefaults::standard();
        if (const auto last = defaults.date(kLastUpdateDateKey)) {
            const Json::Value v = defaults.object(kUpdateIntervalKey);
            double interval = 0;
            if (v.isNumeric())
                interval = v.asDouble();
            else if (v.isString())
                interval = std::strtod(v.asCString(), nullptr);
            // A download stamped after now (the clock was set back) is of unknown age: stale.
            const double age = ns::Clock::now() - *last;
            if (age >= 0 && age < interval) return;
        }
        if (net::Reachability::internet().status() == net::kNotReachable) return;
        {
            std::lock_guard lock(mutex_);
            ++attempts_;
        }
        auto request = net::Request::create(remoteURL());
        std::optional<ns::Error> error;
        std::optional<std::string> text;
        const bool ok = request->startSynchronous();
        if (!ok) {
            error = request->error() ? *request->error() : ns::Error(kErrorDomain, kNoReply);
        } else if (request->status() < 200 || request->status() > 299) {
            // An error page is not a configuration: keep the one we have.
            error = ns::Error(kErrorDomain, request->status());
        } else if (request->responseData().size() > kMaxDocumentBytes) {
            error = ns::Error(kErrorDomain, -2);
        } else {
            text = request->responseString();
            if (!text) {
                error = ns::Error(kErrorDomain, -3);
            } else if (const auto parsed = parseConfiguration(*text);
                       !parsed || !parsed->isObject()) {
                error = ns::Error(kErrorDomain, -4);
                text.reset();
            }
        }
        if (error)
            ns::Log::warning("logger configuration not taken: " + error->domain + " " +
                             std::to_string(error->code));
        defaults.setDate(kLastUpdateDateKey, ns::Clock::now());
        block(text, error);
    });
}

std::optional<Json::Value> QMLoggerConfigurator::parseConfiguration(const std::string& text) {
    auto v = dataJSONObject(text);
    if (!v || !readable(*v)) return std::nullopt;
    return v;
}

std::optional<Json::Value> QMLoggerConfigurator::getConfiguration() {
    const std::string path = localCachePath();
    std::lock_guard lock(mutex_);
    if (configDict_) return configDict_;
    if (!ns::files::exists(path)) return std::nullopt;
    // No larger than the download it keeps, which is refused past kMaxDocumentBytes.
    const auto bytes = ns::files::readAll(path, kMaxDocumentBytes);
    if (!bytes) return std::nullopt;
    if (bytes->size() <= kMaxDocumentBytes) configDict_ = parseConfiguration(decodeData(*bytes));
    if (!configDict_) {
        // Kept, a file that does not read would be read again at every launch: it goes, and
        // with it the date of its download, so that a sound one is asked for at the next.
        ns::Log::warning("stored logger configuration does not read; discarded");
        if (!ns::files::removeAll(path)) ns::Log::warning("cannot remove " + path);
        ns::UserDefaults::standard().remove(kLastUpdateDateKey);
    }
    return configDict_;
}

void QMLoggerConfigurator::saveConfigurationToDisk(const std::string& text) {
    const std::string path = localCachePath();
    std::lock_guard lock(mutex_);
    if (!ns::files::writeAtomically(path, encodeData(text)))
        ns::Log::warning("logger configuration could not be written to " + path);
}

bool QMLoggerConfigurator::fileExistAtPath(const std::string& path) {
    return ns::files::exists(path);
}

std::string QMLoggerConfigurator::pathInDocumentWithName(const std::string& name) {
    return ns::paths::documents() + "/" + name;
}

std::string QMLoggerConfigurator::remoteURL() {
    std::string device = platForm();
    std::lock_guard lock(propertyMutex_);
    if (remoteURL_.empty())
        remoteURL_ = ServerHosts::engineConfigHost() + kServicePath + "?device=" + escaped(device) +
                     "&net=" + escaped(currentNet()) + "&sdkver=" + escaped(sdkVersion());
    return remoteURL_;
}

void QMLoggerConfigurator::setRemoteURL(const std::string& url) {
    std::lock_guard lock(propertyMutex_);
    remoteURL_ = url;
}

std::string QMLoggerConfigurator::localCachePath() {
    std::lock_guard lock(propertyMutex_);
    if (localCachePath_.empty()) localCachePath_ = pathInDocumentWithName(kCacheFileName);
    return localCachePath_;
}

void QMLoggerConfigurator::setLocalCachePath(const std::string& path) {
    std::lock_guard lock(propertyMutex_);
    localCachePath_ = path;
}

std::string QMLoggerConfigurator::currentNet() {
    return net::Reachability::internet().status() == net::kReachableViaWiFi ? "wifi" : "offline";
}

std::string QMLoggerConfigurator::platForm() {
    std::lock_guard lock(propertyMutex_);
    if (platForm_.empty()) {
        platForm_ = UIDeviceExtension::platform();
        if (const auto comma = platForm_.find(','); comma != std::string::npos)
            platForm_.resize(comma);
    }
    return platForm_;
}

int QMLoggerConfigurator::attempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

void QMLoggerConfigurator::reset() {
    {
        std::lock_guard lock(mutex_);
        configDict_.reset();
        attempts_ = 0;
    }
    std::lock_guard lock(propertyMutex_);
    remoteURL_.clear();
    localCachePath_.clear();
    platForm_.clear();
}
