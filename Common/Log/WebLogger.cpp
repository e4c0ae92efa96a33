#include "Common/Log/WebLogger.h"

#include <json/writer.h>

#include <algorithm>

#include "platform/ns/Log.h"

namespace {

std::string compact(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;
    return Json::writeString(b, v);
}

Json::Value integers(std::initializer_list<std::pair<const char*, int>> fields) {
    Json::Value v(Json::objectValue);
    for (const auto& [key, value] : fields) v[key] = std::to_string(value);
    return v;
}

// The controllers that will upload stored logs; until then they only have a name.
class NamedListener : public SystemEventListener {
  public:
    explicit NamedListener(const char* name) : name_(name) {}
    const char* listenerName() const override { return name_; }

  private:
    const char* name_;
};

}  // namespace

WebLogger& WebLogger::sharedInstance() {
    static auto* logger = new WebLogger;  // lives as long as the process
    return *logger;
}

void WebLogger::record(Entry entry) {
    ns::Log::debug("usage log " + compact(entry.fields) + (entry.instant ? " (instant)" : ""));
    sent_.push_back(std::move(entry));
}

Json::Value WebLogger::generalFields() const {
    Json::Value v(Json::objectValue);
    if (bsns_) v["bsns"] = *bsns_;
    if (userid_) v["userid"] = *userid_;
    if (account_) v["account"] = *account_;
    v["product"] = product_;
    v["version"] = version_;
    v["launchTimes"] = std::to_string(launchTimes_);
    v["uvid"] = uvid_;
    return v;
}

void WebLogger::sendLogWithParamsAndKeys(std::initializer_list<std::string> valuesAndKeys) {
    Json::Value fields(Json::objectValue);
    for (auto it = valuesAndKeys.begin();
         it != valuesAndKeys.end() && it + 1 != valuesAndKeys.end(); it += 2)
        fields[*(it + 1)] = *it;
    record({fields, false, Entry::kLog});
}

void WebLogger::sendInstantLogWithParams(const Json::Value& params) {
    sendLogWithParams(params, true);
}

void WebLogger::sendLogWithParams(const Json::Value& params, bool isInstant) {
    record({params, isInstant, Entry::kLog});
}

void WebLogger::addParam(const std::string& value, const std::string& key) {
    pending_[key] = value;
}

void WebLogger::sendLog() {
    if (pending_.empty()) return;
    record({pending_, false, Entry::kLog});
    pending_ = Json::Value(Json::objectValue);
}

void WebLogger::sendLaunchLogWithExtParams(const Json::Value& params) {
    Json::Value fields = generalFields();
    for (const auto& key : params.getMemberNames()) fields[key] = params[key];
    record({fields, true, Entry::kLaunch});
}

void WebLogger::sendRegisterPushLogWithExtParams(const Json::Value& params) {
    Json::Value fields = generalFields();
    for (const auto& key : params.getMemberNames()) fields[key] = params[key];
    record({fields, true, Entry::kRegisterPush});
}

void WebLogger::sendEvenLogWithParam(int event) {
    record({integers({{"event", event}}), true, Entry::kLog});
}

void WebLogger::sendMapLogWithEvent(int event, int action) {
    record({integers({{"event", event}, {"action", action}}), true, Entry::kLog});
}

void WebLogger::sendMapLogWithEvent(int event, int action, int by) {
    record({integers({{"event", event}, {"action", action}, {"by", by}}), true, Entry::kLog});
}

void WebLogger::sendSearchLogWithEvent(int event, int action, int from) {
    record({integers({{"event", event}, {"action", action}, {"from", from}}), true, Entry::kLog});
}

void WebLogger::sendSearchLogWithEvent(int event, int action, int from, int by) {
    record({integers({{"event", event}, {"action", action}, {"from", from}, {"by", by}}), true,
            Entry::kLog});
}

void WebLogger::sendSearchLogWithEvent(int event, int action, int from, int by, int state) {
    record(
        {integers(
             {{"event", event}, {"action", action}, {"from", from}, {"by", by}, {"state", state}}),
         true, Entry::kLog});
}

std::vector<int> WebLogger::events() const {
    std::vector<int> out;
    for (const auto& e : sent_) {
        const Json::Value& ev = e.fields["event"];
        if (ev.isString())
            out.push_back(std::atoi(ev.asCString()));
        else if (ev.isIntegral())
            out.push_back(ev.asInt());
    }
    return out;
}

std::vector<WebLogger::Entry> WebLogger::logsWithEvent(int event) const {
    std::vector<Entry> out;
    const std::string code = std::to_string(event);
    for (const auto& e : sent_) {
        const Json::Value& ev = e.fields["event"];
        if ((ev.isString() && ev.asString() == code) || (ev.isIntegral() && ev.asInt() == event))
            out.push_back(e);
    }
    return out;
}

void WebLogger::reset() {
    *this = WebLogger{};
}

WebLoggerConfig& WebLoggerConfig::sharedInstance() {
    static auto* config = new WebLoggerConfig;
    return *config;
}

QMLoggerConfigurator& QMLoggerConfigurator::sharedInstance() {
    static auto* configurator = new QMLoggerConfigurator;
    return *configurator;
}

SystemEventProvider& SystemEventProvider::sharedSystemEventProvder() {
    static auto* provider = new SystemEventProvider;
    return *provider;
}

void SystemEventProvider::addListener(const std::shared_ptr<SystemEventListener>& listener) {
    if (!listener) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
    listeners_.push_back(listener);
}

UploadControllerProxyFactory& UploadControllerProxyFactory::sharedInstance() {
    static auto* factory = new UploadControllerProxyFactory;
    return *factory;
}

std::shared_ptr<SystemEventListener>
UploadControllerProxyFactory::uploadControllerProxyForCachedLogs() {
    if (!cached_) cached_ = std::make_shared<NamedListener>("CachedLogsUploadController");
    return cached_;
}

std::shared_ptr<SystemEventListener>
UploadControllerProxyFactory::uploadControllerProxyForInstantLogs() {
    if (!instant_) instant_ = std::make_shared<NamedListener>("InstantLogsUploadController");
    return instant_;
}

const std::shared_ptr<QMTrafficLogger>& QMTrafficLogger::sharedInstance() {
    static auto* logger = new std::shared_ptr<QMTrafficLogger>(std::make_shared<QMTrafficLogger>());
    return *logger;
}

const std::shared_ptr<QMNavigationLogger>& QMNavigationLogger::sharedInstance() {
    static auto* logger =
        new std::shared_ptr<QMNavigationLogger>(std::make_shared<QMNavigationLogger>());
    return *logger;
}
