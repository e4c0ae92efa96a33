#include "app/Share/ZVTrafficTips.h"

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "platform/net/Request.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Text.h"

namespace {

// The code of a reply whose "ret" is a number out of range.
constexpr int kMalformedCode = -1;

const bool registered = [] {
    ns::ArchiveClasses::add<ZVTrafficTip>(ZVTrafficTip::kClassName);
    ns::ArchiveClasses::add<ZVTrafficTipLibrary>(ZVTrafficTipLibrary::kClassName);
    return true;
}();

// An array, or a single value taken as a list of one.
std::vector<const Json::Value*> listOf(const Json::Value& v) {
    std::vector<const Json::Value*> out;
    if (v.isArray()) {
        for (const auto& e : v) out.push_back(&e);
    } else if (!v.isNull()) {
        out.push_back(&v);
    }
    return out;
}

}  // namespace

void ZVTrafficTip::encode(ns::KeyedArchiver& coder) const {
    coder.encodeInt32("tip.level", level);
    coder.encodeString("tip.mark", mark);
    Json::Value list(Json::arrayValue);
    for (const auto& t : tips) list.append(t);
    coder.encodeArray("tip.tips", list);
}

bool ZVTrafficTip::init(ns::KeyedUnarchiver& decoder) {
    level = decoder.decodeInt32("tip.level");
    mark = decoder.decodeString("tip.mark");
    for (const auto& t : decoder.decodeArray("tip.tips"))
        if (t.isString()) tips.push_back(t.asString());
    return true;
}

void ZVTrafficTipLibrary::encode(ns::KeyedArchiver& coder) const {
    coder.encodeString("library.version", version);
    Json::Value list(Json::arrayValue);
    for (const auto& t : tips) list.append(ns::KeyedArchiver::value(*t));
    coder.encodeArray("library.tips", list);
}

bool ZVTrafficTipLibrary::init(ns::KeyedUnarchiver& decoder) {
    version = decoder.decodeString("library.version");
    for (const auto& v : decoder.decodeArray("library.tips"))
        if (auto tip = std::dynamic_pointer_cast<ZVTrafficTip>(ns::KeyedUnarchiver::object(v)))
            tips.push_back(tip);
    return true;
}

bool ZVTrafficTipLibrary::isValid() const {
    if (tips.size() != 5) return false;
    for (int level = 1; level <= 5; ++level) {
        const auto* list = tipsOfLevel(level);
        if (!list || list->empty()) return false;
    }
    return true;
}

const std::vector<std::string>* ZVTrafficTipLibrary::tipsOfLevel(int level) const {
    for (const auto& t : tips)
        if (t->level == level) return &t->tips;
    return nullptr;
}

std::string ZVTrafficTipLibrary::filePath() {
    return ns::paths::documents() + "/" + kFileName;
}

std::shared_ptr<ZVTrafficTipLibrary> ZVTrafficTipLibrary::readFile() {
    (void)registered;
    // Some dozens of tips with their pictures' addresses.
    constexpr uint64_t kLibraryFileLimitBytes = 4u << 20;
    return ns::KeyedUnarchiver::unarchiveFile<ZVTrafficTipLibrary>(filePath(),
                                                                   kLibraryFileLimitBytes);
}

ZVTrafficTipsUpdateRequestModel::~ZVTrafficTipsUpdateRequestModel() {
    onFinish = nullptr;
    onFail = nullptr;
    cancel();
}

std::vector<std::pair<std::string, std::string>> ZVTrafficTipsUpdateRequestModel::parameters()
    const {
    const std::string device = UIDeviceExtension::keychainUDID();
    std::vector<std::pair<std::string, std::string>> p = {
        {"deviceid", device},
        {"uvid", device},
        {"os", ns::Device::current().systemName},
        {"manufacturer", "Apple"},
        {"platform", ns::Device::current().systemVersion},
        {"version", std::to_string(UIApplicationExtension::versionCode())},
        {"product", ns::Bundle::main().displayName()},
    };
    if (const auto account = ZVAccountCenter::sharedInstance().account();
        account && ZVAccountCenter::sharedInstance().isLogin())
        p.emplace_back("userid", account->ID);
    if (version_) p.emplace_back("v", *version_);
    return p;
}

std::string ZVTrafficTipsUpdateRequestModel::createURL() const {
    std::string url = ServerHosts::apiEngineHost() + "/volatile/navitips/json";
    char sep = '?';
    for (const auto& [key, value] : parameters()) {
        url += sep + key + "=" + ns::text::percentEscape(value, "UTF-8").bytes;
        sep = '&';
    }
    return url;
}

void ZVTrafficTipsUpdateRequestModel::load() {
    if (request_) return;
    request_ = net::Request::create(createURL());
    request_->setTimeout(kTimeoutSeconds);
    request_->setFinished([this](net::Request& r) { handle(r, true); });
    request_->setFailed([this](net::Request& r) { handle(r, false); });
    request_->start();
}

void ZVTrafficTipsUpdateRequestModel::cancel() {
    if (!request_) return;
    auto request = std::move(request_);
    request->setFinished({});
    request->setFailed({});
    request->cancel();
}

void ZVTrafficTipsUpdateRequestModel::handle(net::Request& request, bool finished) {
    if (&request != request_.get()) return;
    const auto keep = std::move(request_);
    const auto text = finished && request.status() == 200 ? request.responseString() : std::nullopt;
    const auto json = text ? JSONObject(*text) : std::nullopt;
    if (!json || !json->isObject()) {
        if (onFail) onFail(*this, request.error() ? *request.error() : ns::Error("session", 0));
        return;
    }
    parserJSONData(*json);
    if (onFinish) onFinish(*this);
}

void ZVTrafficTipsUpdateRequestModel::parserJSONData(const Json::Value& json) {
    library_.reset();
    // A reply that is no object is malformed (jsoncpp throws on a member of anything else).
    if (!json.isObject()) {
        errCode_ = kMalformedCode;
        return;
    }
    // The code is read by its value, written as a number or as its text; one out of range or
    // not a number is a malformed reply: no tips from it.
    const Json::Value& ret = json["ret"];
    errCode_ = ret.isNull() ? 0
                            : ns::json::integerOf<int>(ret, ns::json::IntegerForm::kNumberOrText)
                                  .value_or(kMalformedCode);
    if (errCode_ != 0) return;
    const Json::Value& response = json["response"];
    if (!response.isObject() || !response.isMember("data")) return;
    auto library = std::make_shared<ZVTrafficTipLibrary>();
    library->version = response["v"].isString()    ? response["v"].asString()
                       : response["v"].isNumeric() ? response["v"].asString()
                                                   : std::string();
    for (const Json::Value* entry : listOf(response["data"])) {
        if (!entry->isObject()) continue;
        auto tip = std::make_shared<ZVTrafficTip>();
        const Json::Value& level = (*entry)["level"];
        const std::optional<int> read =
            level.isNull() ? 0
                           : ns::json::integerOf<int>(level, ns::json::IntegerForm::kNumberOrText);
        if (!read) continue;
        tip->level = *read;
        if ((*entry)["mark"].isString()) tip->mark = (*entry)["mark"].asString();
        for (const Json::Value* t : listOf((*entry)["tips"]))
            if (t->isString()) tip->tips.push_back(t->asString());
        library->tips.push_back(tip);
    }
    // An empty list would leave the pictures without tips: the held library stays instead.
    if (!library->tips.empty()) library_ = library;
}
