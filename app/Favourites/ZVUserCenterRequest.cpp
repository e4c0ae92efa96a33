#include "app/Favourites/ZVUserCenterRequest.h"

#include <algorithm>
#include <cctype>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Error.h"
#include "platform/net/Request.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Device.h"
#include "platform/ns/Digest.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"

namespace {

// A long favourites list comes back whole in one reply. The largest a user's favourites need:
// 10,000 saved routes at some 1.5 KB each (a place takes some 200 bytes), so 16 MB.
constexpr size_t kMaxReplyBytes = size_t(16) << 20;
// Favourites take some 15 bytes of text per value; a reply much denser than that (a list of
// bare zeros) would cost the tree a hundred times its bytes, and is refused before parsing.
constexpr size_t kMinBytesPerValue = 8;
constexpr size_t kValuesOfASmallReply = 4096;

bool blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

std::string ZVUserCenterBase() {
    return ServerHosts::apiEngineHost();
}

std::string ZVUserCenterDigest(const std::string& text) {
    return ns::digest::md5Hex(text);
}

ZVBaseJsonRequestModel::~ZVBaseJsonRequestModel() {
    parseCanceled_ = true;
    if (request_) request_->cancel();
}

void ZVBaseJsonRequestModel::addObserver(const std::weak_ptr<ZVRequestModelObserver>& observer) {
    auto o = observer.lock();
    if (!o) return;
    for (const auto& w : observers_)
        if (w.lock() == o) return;
    observers_.push_back(observer);
}

void ZVBaseJsonRequestModel::removeObserver(const ZVRequestModelObserver* observer) {
    std::erase_if(observers_, [&](const auto& w) {
        auto o = w.lock();
        return !o || o.get() == observer;
    });
}

template <typename F>
void ZVBaseJsonRequestModel::tell(F&& message) {
    // An observer may drop this model while it is told; keep both alive for the round.
    auto self = shared_from_this();
    const auto observers = observers_;
    for (const auto& w : observers)
        if (auto o = w.lock()) message(*o);
}

void ZVBaseJsonRequestModel::setParameterValue(const std::string& value, const std::string& key) {
    const std::string encoded = urlEncode(value);
    for (auto& [k, v] : postParameters_)
        if (k == key) {
            v = encoded;
            return;
        }
    postParameters_.emplace_back(key, encoded);
}

void ZVBaseJsonRequestModel::generatePostParameters() {
    const std::string device = UIDeviceExtension::keychainUDID();
    if (!device.empty()) {
        setParameterValue(device, "deviceid");
        setParameterValue(device, "uvid");
    }
    const ns::Device d = ns::Device::current();
    if (!d.systemName.empty()) setParameterValue(d.systemName, "os");
    setParameterValue("Apple", "manufacturer");
    if (!d.systemVersion.empty()) setParameterValue(d.systemVersion, "platform");
    setParameterValue(std::to_string(UIApplicationExtension::versionCode()), "version");
    const Json::Value name = ns::Bundle::main().info("CFBundleName");
    setParameterValue(name.isString() ? name.asString() : "Zuvo", "product");
    const auto account = ZVAccountCenter::sharedInstance().account();
    if (account && !account->ID.empty()) setParameterValue(account->ID, "userid");
}

std::string ZVBaseJsonRequestModel::urlEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string ZVBaseJsonRequestModel::generatePostBody(
    const std::vector<std::pair<std::string, std::string>>& parameters) {
    std::string body;
    for (const auto& [key, value] : parameters) {
        if (value.empty() || blank(value)) continue;
        if (!body.empty()) body += '&';
        body += key + "=" + value;
    }
    return body;
}

void ZVBaseJsonRequestModel::load() {
    if (loading_) return;
    parseCanceled_ = false;
    generatePostParameters();
    std::string target = URL_;
    if (!bPost_) {
        std::string query;
        for (const auto& [key, value] : postParameters_)
            query += (query.empty() ? "" : "&") + key + "=" + value;
        if (!query.empty()) target += (target.find('?') == std::string::npos ? "?" : "&") + query;
    }
    if (request_) request_->cancel();
    request_ = net::Request::create(target);
    request_->setTimeout(kTimeoutSeconds);
    request_->setMaxResponseBytes(kMaxReplyBytes);
    request_->addRequestHeader("Connection", "Keep-Alive");
    request_->addRequestHeader("Accept-Encoding", "gzip");
    if (bPost_) {
        request_->setMethod("POST");
        const std::string body = generatePostBody();
        request_->setBody(net::Bytes(body.begin(), body.end()));
        request_->setContentType(contentType());
    }
    std::weak_ptr<ZVBaseJsonRequestModel> weak = shared_from_this();
    auto* sent = request_.get();
    request_->setFinished([weak, sent](net::Request&) {
        auto self = weak.lock();
        if (self && self->request_.get() == sent) self->onReply();
    });
    request_->setFailed([weak, sent](net::Request& r) {
        auto self = weak.lock();
        if (!self || self->request_.get() != sent || !self->loading_) return;
        self->loading_ = false;
        const ns::Error error = r.error().value_or(ns::Error(net::kErrorDomain, r.status()));
        self->tell([&](ZVRequestModelObserver& o) { o.modelDidFailLoadWithError(*self, error); });
    });
    loading_ = true;
    tell([&](ZVRequestModelObserver& o) { o.modelDidStartLoad(*this); });
    if (loading_) request_->start();
}

void ZVBaseJsonRequestModel::onReply() {
    if (!loading_) return;
    loading_ = false;
    const int status = request_->status();
    std::optional<Json::Value> root;
    if (status >= 200 && status < 300) {
        const auto& data = request_->responseData();
        root = ns::json::parse(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
            data.size() / kMinBytesPerValue + kValuesOfASmallReply);
    }
    if (!root) {
        const ns::Error error = status >= 200 && status < 300
                                    ? ns::Error(net::kErrorDomain, net::kCannotDecode)
                                    : ns::Error(net::kErrorDomain, status);
        tell([&](ZVRequestModelObserver& o) { o.modelDidFailLoadWithError(*this, error); });
        return;
    }
    json_ = std::move(*root);
    if (!parseAsynchronise_) {
        parserJSONData();
        tell([&](ZVRequestModelObserver& o) { o.modelDidFinishLoad(*this); });
        return;
    }
    parsing_ = true;
    auto self = shared_from_this();
    dispatch::globalQueue().async([self] {
        self->tell([&](ZVRequestModelObserver& o) { o.modelAsynchronizeParseStart(*self); });
        self->parserJSONData();
        dispatch::mainQueue().async([self] { self->finishParse(); });
    });
}

void ZVBaseJsonRequestModel::finishParse() {
    parsing_ = false;
    tell([&](ZVRequestModelObserver& o) { o.modelAsynchronizeParseFinish(*this); });
    tell([&](ZVRequestModelObserver& o) { o.modelDidFinishLoad(*this); });
}

void ZVBaseJsonRequestModel::cancel() {
    parseCanceled_ = true;
    if (!loading_) return;
    loading_ = false;
    if (request_) request_->cancel();
    didCancelRequest();
    tell([&](ZVRequestModelObserver& o) { o.modelDidCancelLoad(*this); });
}

int ZVBaseJsonRequestModel::errCode() const {
    // A code out of range is a malformed reply, as a missing one is.
    return ns::json::integerOf<int>(QMJsonMember(json_, "ret"),
                                    ns::json::IntegerForm::kNumberOrText)
        .value_or(kNoResultCode);
}

std::string ZVBaseJsonRequestModel::errMsg() const {
    return QMJsonText(QMJsonMember(json_, "msg")).value_or("");
}

ns::Error ZVBaseJsonRequestModel::err() const {
    Json::Value info(Json::objectValue);
    info["msg"] = errMsg();
    return ns::Error("session", errCode(), info);
}

std::optional<Json::Value> replaceNSNull(const Json::Value& value) {
    if (value.isNull() || (value.isString() && value.asString() == "<null>")) return std::nullopt;
    return value;
}

// Account operations.

std::string ZVAccountRequestModel::createURL() {
    return ZVUserCenterBase() + "/usercenter/secure/" + operation_;
}

std::string ZVAccountRequestModel::field(const char* key) const {
    return QMJsonText(QMJsonMember(QMJsonMember(json(), "response"), key)).value_or("");
}

void ZVAccountRequestModel::parserJSONData() {
    accountStored_ = false;
    if (errCode() != 0) return;
    const Json::Value& response = QMJsonMember(json(), "response");
    const Json::Value& token = QMJsonMember(response, "token");
    if (!token.isString() || token.asString().empty()) {
        ns::Log::warning("user centre: a successful reply without a token; nothing stored");
        return;
    }
    auto account = ZVAccountCenter::sharedInstance().account().value_or(ZVAccount{});
    const std::pair<const char*, std::string ZVAccount::*> fields[] = {
        {"userId", &ZVAccount::ID}, {"name", &ZVAccount::name},        {"token", &ZVAccount::token},
        {"key", &ZVAccount::key},   {"accountType", &ZVAccount::type},
    };
    for (const auto& [key, member] : fields)
        if (auto text = QMJsonText(QMJsonMember(response, key))) account.*member = *text;
    ZVAccountCenter::sharedInstance().setAccount(account);
    accountStored_ = true;
}

void ZVLoginRequestModel::generatePostParameters() {
    ZVBaseJsonRequestModel::generatePostParameters();
    setParameterValue(uid, "uid");
    setParameterValue(password, "passwd");
}

void ZVEnrollRequestModel::generatePostParameters() {
    ZVBaseJsonRequestModel::generatePostParameters();
    setParameterValue(telephone, "mobile");
    setParameterValue(password, "passwd");
}

void ZVEnrollConfirmRequestModel::generatePostParameters() {
    ZVBaseJsonRequestModel::generatePostParameters();
    setParameterValue(telephone, "mobile");
    setParameterValue(verifyCode, "regcode");
}

void ZVLogoutRequestModel::generatePostParameters() {
    ZVBaseJsonRequestModel::generatePostParameters();
    setParameterValue(token, "token");
}
