#include "Common/Log/WebLogger.h"

#include <cstdio>
#include <cstdlib>

#include "Common/Identity/DeviceIdentity.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Json.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace {

WebLogger::AccountSource& accountSource() {
    static auto* s = new WebLogger::AccountSource;  // lives as long as the process
    return *s;
}

int32_t leadingInteger(const std::string& text) {
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

WebLogger& WebLogger::sharedInstance() {
    static auto* logger = [] {
        auto* l = new WebLogger;  // lives as long as the process
        platform::test::Sandbox::registerReset("web logger", [l] { l->reset(); });
        return l;
    }();
    return *logger;
}

WebLogger& WebLogger::ZuvoLogger() {
    static std::mutex mutex;
    WebLogger& logger = sharedInstance();
    std::lock_guard lock(mutex);
    if (!logger.tracking_) logger.installAccountTracking();
    return logger;
}

void WebLogger::setAccountSource(AccountSource source) {
    accountSource() = std::move(source);
}

void WebLogger::installAccountTracking() {
    tracking_ = true;
    auto& center = ns::NotificationCenter::defaultCenter();
    center.addObserver(
        "notify.login", nullptr, [this](const ns::Notification&) { copyAccount(); }, this);
    center.addObserver(
        "notify.logout", nullptr, [this](const ns::Notification&) { accountType_ = -1; }, this);
    center.addObserver(
        "notify.enroll", nullptr, [this](const ns::Notification&) { accountType_ = 0; }, this);
    copyAccount();
}

void WebLogger::copyAccount() {
    if (!accountSource()) return;
    const auto info = accountSource()();
    if (!info) return;
    account_ = info->ID;
    accountType_ = info->accountType;
}

void WebLogger::setBsns(const std::optional<std::string>& v) {
    std::lock_guard lock(idMutex_);
    bsns_ = v;
}

void WebLogger::setUvid(const std::optional<std::string>& v) {
    std::lock_guard lock(idMutex_);
    uvid_ = v;
}

void WebLogger::setDeviceID(const std::optional<std::string>& v) {
    std::lock_guard lock(idMutex_);
    deviceID_ = v;
}

std::optional<std::string> WebLogger::bsns() const {
    std::lock_guard lock(idMutex_);
    return bsns_;
}

std::optional<std::string> WebLogger::uvid() const {
    std::lock_guard lock(idMutex_);
    return uvid_;
}

std::optional<std::string> WebLogger::deviceID() const {
    std::lock_guard lock(idMutex_);
    return deviceID_;
}

std::string WebLogger::product() const {
    const Json::Value& env = UIApplicationExtension::environments();
    const Json::Value& v = env.isObject() ? env["_product.id"] : Json::Value::nullSingleton();
    return v.isString() ? v.asString() : std::string();
}

std::string WebLogger::version() const {
    return ns::Bundle::main().version();
}

void WebLogger::sendLogWithParams(const Json::Value& params, bool isInstant) {
    buildAndSend(params, isInstant, Entry::kLog);
}

void WebLogger::buildAndSend(const Json::Value& params, bool isInstant, Entry::Kind kind) {
    if (!ns::isMainThread()) {
        // Records are numbered and stamped on main; a caller elsewhere keeps its record.
        dispatch::mainQueue().async(
            [params, isInstant, kind] { sharedInstance().buildAndSend(params, isInstant, kind); });
        return;
    }
    Json::Value record(Json::objectValue);
    record["t"] = Json::UInt64(static_cast<uint64_t>(ns::Clock::now() * 1000.0));
    record["i"] = static_cast<Json::Int>(++logIndex_);
    if (page_) record["p"] = *page_;
    if (params.isObject()) {
        for (const auto& key : params.getMemberNames()) {
            const std::string& stored = key == "event" ? "e" : key == "page" ? "p" : key;
            record[stored] = params[key];
        }
    }
    if (coordinate_) {
        char loc[96];
        std::snprintf(loc, sizeof loc, "%f,%f", coordinate_->x(), coordinate_->y());
        record["loc"] = loc;
    }
    if (userid_) record["userid"] = *userid_;
    if (account_) record["a"] = *account_;
    if (accountType_ >= 0) record["at"] = std::to_string(accountType_);

    auto& factory = UploadControllerProxyFactory::sharedInstance();
    auto proxy = isInstant ? factory.uploadControllerProxyForInstantLogs()
                           : factory.uploadControllerProxyForCachedLogs();
    proxy->uploadLogWithParams(record);

    sent_.push_back({std::move(record), isInstant, kind});
    if (sent_.size() > kRecentRecords) sent_.pop_front();
}

void WebLogger::sendLogWithParamsAndKeys(std::initializer_list<std::string> valuesAndKeys) {
    Json::Value fields(Json::objectValue);
    for (auto it = valuesAndKeys.begin();
         it != valuesAndKeys.end() && it + 1 != valuesAndKeys.end(); it += 2)
        fields[*(it + 1)] = *it;
    sendLogWithParams(fields, false);
}

void WebLogger::sendInstantLogWithParamsAndKeys(std::initializer_list<std::string> valuesAndKeys) {
    Json::Value fields(Json::objectValue);
    for (auto it = valuesAndKeys.begin();
         it != valuesAndKeys.end() && it + 1 != valuesAndKeys.end(); it += 2)
        fields[*(it + 1)] = *it;
    sendLogWithParams(fields, true);
}

void WebLogger::addParam(const std::string& value, const std::string& key) {
    addParam(Json::Value(value), key);
}

void WebLogger::addParam(const Json::Value& value, const std::string& key) {
    if (!ns::isMainThread()) {
        dispatch::mainQueue().async([value, key] { sharedInstance().addParam(value, key); });
        return;
    }
    if (value.isNull() || key.empty()) return;
    pending_[key] = value;
}

void WebLogger::sendLog() {
    if (!ns::isMainThread()) {
        // The pending fields were added on main; they are sent there, in order.
        dispatch::mainQueue().async([] { sharedInstance().sendLog(); });
        return;
    }
    const Json::Value fields = pending_;
    pending_ = Json::Value(Json::objectValue);
    sendLogWithParams(fields, false);
}

Json::Value WebLogger::generalFields() const {
    Json::Value v(Json::objectValue);
    if (const auto d = deviceID()) v["d"] = *d;
    const ns::Device device = ns::Device::current();
    if (!device.machine.empty()) v["pf"] = device.machine;
    if (!device.systemVersion.empty()) v["os"] = device.systemVersion;
    if (const std::string p = product(); !p.empty()) v["pd"] = leadingInteger(p);
    if (const auto b = bsns()) v["b"] = leadingInteger(*b);
    if (const auto u = uvid()) v["u"] = *u;
    if (const std::string ver = version(); !ver.empty()) v["v"] = ver;
    if (const auto vd = UIDeviceExtension::venderID()) v["vd"] = *vd;
    return v;
}

void WebLogger::sendWithGeneralFields(const Json::Value& params, bool launch) {
    Json::Value fields = generalFields();
    if (launch) fields["launchTimes"] = std::to_string(launchTimes_);
    if (params.isObject())
        for (const auto& key : params.getMemberNames()) fields[key] = params[key];
    buildAndSend(fields, true, launch ? Entry::kLaunch : Entry::kRegisterPush);
}

void WebLogger::sendLaunchLogWithExtParams(const Json::Value& params) {
    sendWithGeneralFields(params, true);
}

void WebLogger::sendRegisterPushLogWithExtParams(const Json::Value& params) {
    sendWithGeneralFields(params, false);
}

void WebLogger::sendFields(std::initializer_list<std::pair<const char*, int>> fields) {
    Json::Value v(Json::objectValue);
    for (const auto& [key, value] : fields) v[key] = std::to_string(value);
    sendLogWithParams(v, false);
}

void WebLogger::sendEvenLogWithParam(int event) {
    addParam(std::to_string(event), "event");
    sendLog();
}

void WebLogger::sendMapLogWithEvent(int event, int action) {
    sendFields({{"event", event}, {"action", action}});
}
void WebLogger::sendMapLogWithEvent(int event, int action, int by) {
    sendFields({{"event", event}, {"action", action}, {"by", by}});
}
void WebLogger::sendMapLogWithEventPage(int event, int action, int page) {
    sendFields({{"event", event}, {"action", action}, {"page", page}});
}
void WebLogger::sendMapLogWithEventPage(int event, int action, int page, int by) {
    sendFields({{"event", event}, {"action", action}, {"page", page}, {"by", by}});
}
void WebLogger::sendMapLogWithEventFor(int event, int action, int forValue) {
    sendFields({{"event", event}, {"action", action}, {"for", forValue}});
}
void WebLogger::sendMapLogWithEventFor(int event, int action, int forValue, int by) {
    sendFields({{"event", event}, {"action", action}, {"for", forValue}, {"by", by}});
}
void WebLogger::sendFavouriteLogWithEventSource(int event, int action, int type, int source) {
    sendFields({{"event", event}, {"action", action}, {"type", type}, {"source", source}});
}
void WebLogger::sendFavouriteLogWithEvent(int event, int action, int type, int detail) {
    sendFields({{"event", event}, {"action", action}, {"type", type}, {"detail", detail}});
}
void WebLogger::sendFavouriteLogWithEvent(int event, int action, int type, int detail, int source,
                                          int page) {
    sendFields({{"event", event},
                {"action", action},
                {"type", type},
                {"detail", detail},
                {"source", source},
                {"page", page}});
}
void WebLogger::sendFavouriteLogWithEventIndex(int event, int action, int type, int detail,
                                               int index) {
    sendFields({{"event", event},
                {"action", action},
                {"type", type},
                {"detail", detail},
                {"index", index}});
}
void WebLogger::sendShareLogWithEvent(int event, int state, int channel) {
    sendFields({{"event", event}, {"state", state}, {"channel", channel}});
}
void WebLogger::sendShareLogWithEvent(int event, int state, int type, int by) {
    sendFields({{"event", event}, {"state", state}, {"type", type}, {"by", by}});
}
void WebLogger::sendShareLogWithEventDetail(int event, int state, int type, int by, int detail) {
    sendFields(
        {{"event", event}, {"state", state}, {"type", type}, {"by", by}, {"detail", detail}});
}
void WebLogger::sendShareLogWithEventLevel(int event, int state, int type, int by, int level) {
    sendFields({{"event", event}, {"state", state}, {"type", type}, {"by", by}, {"level", level}});
}
void WebLogger::sendShareLogWithEventDetail(int event, int state, int channel, int type, int by,
                                            int detail) {
    sendFields({{"event", event},
                {"state", state},
                {"channel", channel},
                {"type", type},
                {"by", by},
                {"detail", detail}});
}
void WebLogger::sendShareLogWithEventLevel(int event, int state, int channel, int type, int by,
                                           int level) {
    sendFields({{"event", event},
                {"state", state},
                {"channel", channel},
                {"type", type},
                {"by", by},
                {"level", level}});
}
void WebLogger::sendSearchLogWithEvent(int event, int action, int from) {
    sendFields({{"event", event}, {"action", action}, {"from", from}});
}
void WebLogger::sendSearchLogWithEvent(int event, int action, int from, int by) {
    sendFields({{"event", event}, {"action", action}, {"from", from}, {"by", by}});
}
void WebLogger::sendSearchLogWithEvent(int event, int action, int from, int by,
                                       const std::optional<std::string>& keyword) {
    Json::Value v(Json::objectValue);
    v["event"] = std::to_string(event);
    v["action"] = std::to_string(action);
    v["from"] = std::to_string(from);
    v["by"] = std::to_string(by);
    v["keyword"] = keyword.value_or("");
    sendLogWithParams(v, false);
}
void WebLogger::sendSearchLogWithEvent(int event, int action, int from, int by, int state) {
    sendFields(
        {{"event", event}, {"action", action}, {"from", from}, {"by", by}, {"state", state}});
}
void WebLogger::sendVoiceLogWithEvent(int event, int state) {
    sendFields({{"event", event}, {"state", state}});
}
void WebLogger::sendVoiceLogWithEvent(int event, int state, int action) {
    sendFields({{"event", event}, {"state", state}, {"action", action}});
}

namespace {
// A record's event, written as a number or as its text; one reading for both lookups below.
std::optional<int> eventOf(const WebLogger::Entry& e) {
    return ns::json::integerOf<int>(e.fields["e"], ns::json::IntegerForm::kNumberOrText);
}
}  // namespace

std::vector<int> WebLogger::events() const {
    std::vector<int> out;
    for (const auto& e : sent_)
        if (const auto code = eventOf(e)) out.push_back(*code);
    return out;
}

std::vector<WebLogger::Entry> WebLogger::logsWithEvent(int event) const {
    std::vector<Entry> out;
    for (const auto& e : sent_)
        if (eventOf(e) == event) out.push_back(e);
    return out;
}

void WebLogger::reset() {
    ns::NotificationCenter::defaultCenter().removeAll(this);
    sent_.clear();
    pending_ = Json::Value(Json::objectValue);
    logIndex_ = 0;
    userid_.reset();
    account_.reset();
    page_.reset();
    accountType_ = -1;
    product_.clear();
    version_.clear();
    launchTimes_ = 0;
    coordinate_.reset();
    tracking_ = false;
    std::lock_guard lock(idMutex_);
    bsns_.reset();
    uvid_.reset();
    deviceID_.reset();
}
