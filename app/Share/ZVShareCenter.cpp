#include "app/Share/ZVShareCenter.h"

#include <algorithm>

#include "Common/Identity/DeviceIdentity.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Share/ZVAuthorize.h"
#include "app/Share/ZVImageUploadRequestModel.h"
#include "app/Share/ZVTrafficTips.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/phone/Social.h"

namespace {

using platform::social::Sdk;
using platform::social::Service;

constexpr double kDefaultTokenSeconds = 30 * 24 * 3600.0;
constexpr int kWeiXinUserCancelled = -2;

Sdk& sdk(int platform) {
    switch (platform) {
        case kZVShareSinaWeibo:
            return Sdk::of(Service::kSinaWeibo);
        case kZVShareTencentWeibo:
            return Sdk::of(Service::kTencentWeibo);
        case kZVShareQZone:
            return Sdk::of(Service::kQQConnect);
        case kZVShareRenren:
            return Sdk::of(Service::kRenren);
        default:
            return Sdk::of(Service::kWeChat);
    }
}

bool validPlatform(int platform) {
    return platform >= kZVShareSinaWeibo && platform <= kZVShareRenren;
}

std::optional<std::string> textOf(const Json::Value& v) {
    if (v.isString()) return v.asString();
    if (const auto whole = ns::json::integer(v, INT64_MIN, INT64_MAX))
        return std::to_string(*whole);
    if (v.isDouble()) return std::to_string(v.asDouble());
    return std::nullopt;
}

// The code of a reply whose code is no int (a number out of range, a fraction, a garbled text,
// any other type): never a success.
constexpr int kMalformedCode = -1;

// An absent code says nothing went wrong (a success need not carry its secondary codes).
int integer(const Json::Value& v) {
    if (v.isNull()) return 0;
    return ns::json::integerOf<int>(v, ns::json::IntegerForm::kNumberOrText)
        .value_or(kMalformedCode);
}

// A code every reply carries: without it the reply is malformed.
int requiredInteger(const Json::Value& v) {
    return v.isNull() ? kMalformedCode : integer(v);
}

// The SDK's own failure: an integer "error" that is not 0.
std::optional<int> sdkFailure(const Json::Value& reply) {
    const Json::Value& e = ns::json::member(reply, "error");
    if (!e.isIntegral()) return std::nullopt;
    const int code = integer(e);
    return code != 0 ? std::optional<int>(code) : std::nullopt;
}

bool unexpired(const ZVShareCenter::Client& c) {
    return c.expirationDate && *c.expirationDate > ns::Clock::now();
}

bool hasText(const std::optional<std::string>& s) {
    return s && !s->empty();
}

// The picture as a file a client uploads from; empty without a picture.
std::string imageFile(const std::shared_ptr<gfx::Image>& image) {
    if (!image) return {};
    const std::string path = ns::paths::tmp() + "/share-" + QMGenerateUUID() + ".png";
    return image->writePng(path) ? path : std::string();
}

}  // namespace

ZVShareCenter& ZVShareCenter::sharedInstance() {
    static auto* centre = new ZVShareCenter;
    return *centre;
}

ZVShareCenter::ZVShareCenter() : random_(std::random_device{}()) {
    Sdk::of(Service::kWeChat).registerApp(kWeiXinAppId);
}

void ZVShareCenter::reset() {
    delegate_.reset();
    root_.reset();
    sinaWeibo_ = SinaWeibo{};
    clients_.clear();
    shareImage_.reset();
    shareContent_.clear();
    shareCaption_.clear();
    webPageURL_.reset();
    platform_ = scene_ = 0;
    multiShare_ = false;
    selected_.clear();
    results_.clear();
    total_ = succeeded_ = failed_ = 0;
    lastTencentReply_.reset();
    upload_.reset();
    tipsRequest_.reset();
    library_.reset();
    builtInTips_.reset();
    urls_.clear();
}

// ---- clients and authorisations ----

const char* ZVShareCenter::networkWord(int platform) {
    switch (platform) {
        case kZVShareSinaWeibo:
            return "sina";
        case kZVShareTencentWeibo:
            return "tencent";
        case kZVShareQZone:
            return "qzone";
        case kZVShareRenren:
            return "renren";
        default:
            return nullptr;
    }
}

const ZVShareCenter::Client& ZVShareCenter::client(int platform) {
    if (!clients_.count(platform)) restore(platform);
    return clients_[platform];
}

void ZVShareCenter::restore(int platform) {
    Client& c = clients_[platform];
    const char* word = networkWord(platform);
    if (!word) return;
    const auto record = ZVAuthorize::load(ZVAuthorize::defaultsKey(word));
    if (!record) return;
    c.accessToken = record->accessToken;
    c.expirationDate = record->expirationDate;
    if (platform == kZVShareSinaWeibo) c.userID = record->userID;
    if (platform == kZVShareTencentWeibo || platform == kZVShareQZone) c.openID = record->openID;
    if (platform == kZVShareTencentWeibo) {
        c.refreshToken = record->refreshToken;
        c.name = record->name;
    }
}

void ZVShareCenter::store(int platform) {
    const Client& c = client(platform);
    ZVAuthorize record;
    record.accessToken = c.accessToken;
    record.expirationDate = c.expirationDate;
    if (platform == kZVShareSinaWeibo) record.userID = c.userID;
    if (platform == kZVShareTencentWeibo || platform == kZVShareQZone) record.openID = c.openID;
    if (platform == kZVShareTencentWeibo) {
        record.name = c.name;
        record.refreshToken = c.refreshToken;
    }
    record.store(ZVAuthorize::defaultsKey(networkWord(platform)));
}

void ZVShareCenter::drop(int platform) {
    client(platform);
    clients_[platform] = Client{};
    store(platform);
}

void ZVShareCenter::postBind(const char* name, int platform) {
    ns::Dictionary info(Json::objectValue);
    info[kBindPlatformKey] = platform;
    ns::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

bool ZVShareCenter::isAuthorized(int platform) {
    switch (platform) {
        case kZVShareSinaWeibo:
        case kZVShareRenren:
            return hasText(client(platform).accessToken) && unexpired(client(platform));
        case kZVShareTencentWeibo:
            return unexpired(client(platform));
        case kZVShareQZone:
            return hasText(client(platform).accessToken) && unexpired(client(platform)) &&
                   hasText(client(platform).openID);
        case kZVShareWeiXin:
            return true;
        default:
            ns::Log::error("error authorize platform.");
            return false;
    }
}

void ZVShareCenter::authorize(int platform) {
    if (platform == kZVShareWeiXin) return;
    if (!validPlatform(platform)) {
        ns::Log::error("error authorize platform.");
        return;
    }
    if (isAuthorized(platform)) return;
    sdk(platform).logIn([this, platform](const Json::Value& reply) {
        if (sdkFailure(reply)) return;  // cancelled, refused or failed: nothing changes
        Client& c = clients_[platform];
        c.accessToken = textOf(ns::json::member(reply, "accessToken")).value_or("token");
        c.expirationDate =
            ns::Clock::now() + ns::json::number(ns::json::member(reply, "expiresIn"), -1e12, 1e12)
                                   .value_or(kDefaultTokenSeconds);
        if (platform == kZVShareSinaWeibo)
            c.userID = textOf(ns::json::member(reply, "userID")).value_or("user");
        if (platform == kZVShareTencentWeibo || platform == kZVShareQZone)
            c.openID = textOf(ns::json::member(reply, "openID")).value_or("openid");
        if (platform == kZVShareTencentWeibo) {
            c.name = textOf(ns::json::member(reply, "name"));
            c.refreshToken = textOf(ns::json::member(reply, "refreshToken"));
        }
        store(platform);
        postBind(kNotificationBind, platform);
    });
}

void ZVShareCenter::cancelAuthorize(int platform) {
    if (platform == kZVShareWeiXin) return;
    if (!validPlatform(platform)) {
        ns::Log::error("error authorize platform.");
        return;
    }
    const bool always = platform == kZVShareTencentWeibo || platform == kZVShareQZone;
    if (!always && !isAuthorized(platform)) return;
    sdk(platform).logOut();
    drop(platform);
    postBind(kNotificationUnbind, platform);
}

// ---- sharing ----

bool ZVShareCenter::selected(int platform) const {
    const auto it = selected_.find(platform);
    return it != selected_.end() && it->second;
}

void ZVShareCenter::shareTo(int platform, std::shared_ptr<gfx::Image> image,
                            const std::string& caption, const std::string& description) {
    if (!validPlatform(platform)) {
        ns::Log::error("error share platform!!!");
        return;
    }
    platform_ = platform;
    shareCaption_ = caption;
    shareContent_ = description;
    shareImage_ = image;
    if (platform != kZVShareWeiXin) {
        post(platform, image, description);
    } else if (webPageURL_) {
        shareToWeiXinWithTitle(caption, image, *webPageURL_, description);
    } else {
        uploadImage(image);
    }
}

void ZVShareCenter::post(int platform, const std::shared_ptr<gfx::Image>& image,
                         const std::string& text) {
    if (!isAuthorized(platform)) {
        // Callers ask first; answering keeps a screen from waiting for ever.
        ns::Log::error("error!");
        fail(platform, ns::Error("分享失败", 0));
        return;
    }
    switch (platform) {
        case kZVShareSinaWeibo:
            return postSinaWeibo(image, text);
        case kZVShareTencentWeibo:
            return postTencentWeibo(image, text);
        case kZVShareQZone:
            return postQZone(image, text);
        case kZVShareRenren:
            return postRenren(image, text);
        default:
            return;
    }
}

void ZVShareCenter::postSinaWeibo(const std::shared_ptr<gfx::Image>& image,
                                  const std::string& text) {
    Json::Value request(Json::objectValue);
    request["method"] = "POST";
    request["path"] = image ? "statuses/upload.json" : "statuses/update.json";
    request["params"]["status"] = text;
    if (image) request["params"]["pic"] = imageFile(image);
    sdk(kZVShareSinaWeibo).sendRequest(request, [this](const Json::Value& reply) {
        if (const auto code = sdkFailure(reply))
            return fail(kZVShareSinaWeibo, ns::Error("sinaweibo", *code));
        const int code = integer(ns::json::member(reply, "error_code"));
        if (code == 0 || code == 20032) return succeed(kZVShareSinaWeibo);
        if (code == 21315 || code == 21327 || code == 21332) drop(kZVShareSinaWeibo);
        fail(kZVShareSinaWeibo, ns::Error(ns::json::string(reply, "error").value_or(""), code));
    });
}

void ZVShareCenter::postTencentWeibo(const std::shared_ptr<gfx::Image>& image,
                                     const std::string& text) {
    auto done = [this](const Json::Value& reply) {
        if (const auto code = sdkFailure(reply))
            return fail(kZVShareTencentWeibo, ns::Error("tencentweibo", *code));
        const int ret = integer(ns::json::member(reply, "ret"));
        const int errcode = integer(ns::json::member(reply, "errcode"));
        const auto previous = std::move(lastTencentReply_);
        lastTencentReply_ = reply;
        if (ret != 0 || errcode != 0) {
            if (ret == 3) drop(kZVShareTencentWeibo);
            return fail(kZVShareTencentWeibo, ns::Error("分享失败", errcode));
        }
        const auto id = textOf(ns::json::member(ns::json::member(reply, "data"), "id"));
        const auto time = textOf(ns::json::member(ns::json::member(reply, "data"), "time"));
        if (previous && id && time &&
            textOf(ns::json::member(ns::json::member(*previous, "data"), "id")) == id &&
            textOf(ns::json::member(ns::json::member(*previous, "data"), "time")) == time)
            return fail(kZVShareTencentWeibo, ns::Error("重复发送", 67));
        succeed(kZVShareTencentWeibo);
    };
    if (image)
        sdk(kZVShareTencentWeibo).postPicture(text, imageFile(image), done);
    else
        sdk(kZVShareTencentWeibo).postText(text, done);
}

void ZVShareCenter::postQZone(const std::shared_ptr<gfx::Image>& image, const std::string& text) {
    shareContent_ = text;
    if (!image) {
        Json::Value request(Json::objectValue);
        request["call"] = "add_topic";
        request["con"] = text;
        sdk(kZVShareQZone).sendRequest(request, [this](const Json::Value& reply) {
            onQZoneTopic(reply);
        });
    } else if (webPageURL_) {
        shareToQzoneWithImageURL(*webPageURL_, float(image->size().width),
                                 float(image->size().height), text);
    } else {
        uploadImage(image);
    }
}

void ZVShareCenter::shareToQzoneWithImageURL(const std::string& url, float width, float height,
                                             const std::string& text) {
    Json::Value request(Json::objectValue);
    request["call"] = "add_topic";
    request["con"] = text;
    request["richtype"] = "1";
    request["richval"] = "url=" + url + "&width=" + std::to_string(int(width)) +
                         "&height=" + std::to_string(int(height));
    request["third_source"] = "1";
    sdk(kZVShareQZone).sendRequest(request, [this](const Json::Value& reply) {
        onQZoneTopic(reply);
    });
}

void ZVShareCenter::onQZoneTopic(const Json::Value& reply) {
    const Json::Value& data = ns::json::member(reply, "data");
    if (!data.isObject()) {
        if (const auto code = sdkFailure(reply)) fail(kZVShareQZone, ns::Error("qqconnect", *code));
        return;
    }
    const int ret = requiredInteger(ns::json::member(data, "ret"));
    if (ret == 0) return succeed(kZVShareQZone);
    if (ret >= 100013 && ret <= 100016) drop(kZVShareQZone);
    fail(kZVShareQZone, ns::Error(ns::json::string(data, "msg").value_or(""), ret));
}

void ZVShareCenter::postRenren(const std::shared_ptr<gfx::Image>& image, const std::string& text) {
    auto done = [this](const Json::Value& reply) {
        if (const auto code = sdkFailure(reply))
            return fail(kZVShareRenren, ns::Error("renren", *code));
        succeed(kZVShareRenren);
    };
    if (image) {
        sdk(kZVShareRenren).postPicture(text, imageFile(image), done);
        return;
    }
    Json::Value request(Json::objectValue);
    request["method"] = "status.set";
    request["status"] = text;
    sdk(kZVShareRenren).sendRequest(request, done);
}

namespace {

Json::Value thumbOf(const std::shared_ptr<gfx::Image>& image) {
    Json::Value thumb(Json::objectValue);
    if (image) {
        thumb["width"] = image->size().width;
        thumb["height"] = image->size().height;
    }
    return thumb;
}

}  // namespace

void ZVShareCenter::shareToWeiXinWithTitle(const std::string& title,
                                           const std::shared_ptr<gfx::Image>& thumb,
                                           const std::string& url, const std::string& text) {
    Json::Value message(Json::objectValue);
    if (scene_ == 1) {
        message["title"] = text;
    } else {
        message["title"] = title;
        message["description"] = text;
    }
    message["thumb"] = thumbOf(thumb);
    message["mediaObject"]["type"] = "webpage";
    message["mediaObject"]["webpageUrl"] = url;
    Json::Value request(Json::objectValue);
    request["type"] = "SendMessageToWXReq";
    request["bText"] = false;
    request["scene"] = scene_;
    request["message"] = message;
    sdk(kZVShareWeiXin).sendRequest(request, [this](const Json::Value& reply) {
        onWeiXinResponse(reply);
    });
}

void ZVShareCenter::shareToWeiXinLinkText(const std::shared_ptr<gfx::Image>& thumb,
                                          const std::string& text) {
    Json::Value message(Json::objectValue);
    message["title"] = "分享一个链接给你";
    message["description"] = text;
    message["thumb"] = thumbOf(thumb);
    message["mediaObject"]["type"] = "appExtend";
    message["mediaObject"]["url"] = webPageURL_.value_or("");
    Json::Value request(Json::objectValue);
    request["type"] = "SendMessageToWXReq";
    request["bText"] = false;
    request["text"] = text;
    request["scene"] = scene_;
    request["message"] = message;
    sdk(kZVShareWeiXin).sendRequest(request, [this](const Json::Value& reply) {
        onWeiXinResponse(reply);
    });
}

void ZVShareCenter::onWeiXinResponse(const Json::Value& reply) {
    const Json::Value& code = ns::json::member(reply, "errCode").isNull()
                                  ? ns::json::member(reply, "error")
                                  : ns::json::member(reply, "errCode");
    const int errCode = requiredInteger(code);
    // On the phone the way to WeChat and back passes the background, which closes the
    // "请稍候…" box the share put up; an answer that comes without leaving the application
    // closes it itself, whatever it says, so that the screen under it answers again.
    ZVActivityLoadingView::hideFullScreenLoading();
    if (errCode == kWeiXinUserCancelled) return;
    // Straight to the delegate: a multi-share does not wait for WeChat.
    auto d = delegate();
    if (!d) return;
    if (errCode == 0) {
        d->succeedShareTo(kZVShareWeiXin);
    } else {
        d->failedShareTo(kZVShareWeiXin,
                         ns::Error(ns::json::string(reply, "errStr").value_or(""), errCode));
    }
}

// ---- picture upload ----

void ZVShareCenter::uploadImage(const std::shared_ptr<gfx::Image>& image) {
    cancelShare();
    auto request =
        std::make_shared<ZVImageUploadRequestModel>(kUploadAppId, image, QMGenerateUUID() + ".png");
    // The model must outlive the call that reports on it: it goes on a later turn.
    auto release = [this]() {
        std::shared_ptr<ZVImageUploadRequestModel> keep = std::move(upload_);
        ns::RunLoop::main().post([keep] {});
    };
    request->onFinish = [this, release](ZVImageUploadRequestModel& r) {
        release();
        onUploadFinished(r);
    };
    request->onFail = [this, release](ZVImageUploadRequestModel& r, const ns::Error&) {
        release();
        if (auto d = delegate()) d->stopUploadImage(r.image());
        ZVToastView::showNetLinkError();
        if (multiShare_) countResult(platform_, false);
    };
    request->onCancel = [this](ZVImageUploadRequestModel& r) {
        if (auto d = delegate()) d->stopUploadImage(r.image());
    };
    upload_ = request;
    if (auto d = delegate()) d->startUploadImage(image);
    request->load();
}

void ZVShareCenter::onUploadFinished(ZVImageUploadRequestModel& request) {
    if (auto d = delegate()) d->stopUploadImage(request.image());
    if (request.status() != 0 || !request.imageURL()) return fail(platform_, request.err());
    webPageURL_ = request.imageURL();
    if (platform_ == kZVShareWeiXin)
        shareToWeiXinWithTitle(shareCaption_, request.image(), *webPageURL_, shareContent_);
    else if (platform_ == kZVShareQZone)
        shareToQzoneWithImageURL(*webPageURL_, request.width(), request.height(), shareContent_);
}

void ZVShareCenter::cancelShare() {
    auto keep = std::move(upload_);
    if (keep && keep->isLoading()) keep->cancel();
}

bool ZVShareCenter::isUploading() const {
    return upload_ && upload_->isLoading();
}

// ---- results ----

void ZVShareCenter::succeed(int platform) {
    results_[platform] = true;
    if (multiShare_) return countResult(platform, true);
    if (auto d = delegate()) d->succeedShareTo(platform);
}

void ZVShareCenter::fail(int platform, const ns::Error& error) {
    results_[platform] = false;
    if (multiShare_) return countResult(platform, false);
    if (auto d = delegate()) d->failedShareTo(platform, error);
}

void ZVShareCenter::countResult(int platform, bool ok) {
    std::vector<int> good, bad;
    {
        std::lock_guard lock(mutex_);
        if (platform == kZVShareWeiXin || total_ == 0) return;
        (ok ? succeeded_ : failed_) += 1;
        if (succeeded_ + failed_ != total_) return;
        total_ = 0;
        for (int p : {kZVShareSinaWeibo, kZVShareTencentWeibo, kZVShareRenren, kZVShareQZone}) {
            if (!selected(p)) continue;
            (results_[p] ? good : bad).push_back(p);
        }
    }
    if (auto d = delegate()) d->shareSucceed(good, bad);
}

void ZVShareCenter::shareWithImage(std::shared_ptr<gfx::Image> image, const std::string& text) {
    results_.clear();
    shareImage_ = image;
    shareContent_ = text;
    std::vector<int> posting;
    {
        std::lock_guard lock(mutex_);
        succeeded_ = failed_ = total_ = 0;
        // WeChat answers the delegate itself, and a network without an account cannot post:
        // counting either would leave the share unfinished for ever.
        for (int p : {kZVShareRenren, kZVShareSinaWeibo, kZVShareTencentWeibo, kZVShareQZone}) {
            if (!selected(p)) continue;
            if (isAuthorized(p)) {
                posting.push_back(p);
                ++total_;
            } else {
                results_[p] = false;
            }
        }
    }
    if (posting.empty()) {
        std::vector<int> bad;
        for (int p : {kZVShareSinaWeibo, kZVShareTencentWeibo, kZVShareRenren, kZVShareQZone})
            if (selected(p)) bad.push_back(p);
        if (!bad.empty())
            if (auto d = delegate()) d->shareSucceed({}, bad);
    }
    for (int p : posting) {
        platform_ = p;
        post(p, image, text);
    }
    if (!selected(kZVShareWeiXin)) return;
    platform_ = kZVShareWeiXin;
    if (!image)
        shareToWeiXinLinkText(image, text);
    else if (webPageURL_)
        shareToWeiXinWithTitle("分享路况信息给你", image, *webPageURL_, text);
    else
        uploadImage(image);
}

// ---- call-back URLs and WeChat ----

// Both clients always see the URL. A call-back belongs to one of them only, so the other
// always declines it: requiring both to take it would report every call-back as unhandled.
// The URL is handled when either client took it.
bool ZVShareCenter::handleOpenURL(const std::string& url) {
    urls_.push_back(url);
    const bool sina = Sdk::of(Service::kSinaWeibo).handleOpenURL(url);
    const bool weixin = Sdk::of(Service::kWeChat).handleOpenURL(url);
    return sina || weixin;
}

bool ZVShareCenter::isWeiXinInstalled() {
    return Sdk::of(Service::kWeChat).isAppInstalled();
}

bool ZVShareCenter::isWeiXinSupportApi() {
    return Sdk::of(Service::kWeChat).isApiSupported();
}

// ---- traffic tips ----

void ZVShareCenter::trafficShareTipsUpdate() {
    cancelTrafficTipsUpdate();
    const auto library = trafficTipLibrary();
    tipsRequest_ = std::make_unique<ZVTrafficTipsUpdateRequestModel>(library ? library->version
                                                                             : std::string("0"));
    tipsRequest_->onFinish = [this](ZVTrafficTipsUpdateRequestModel& r) {
        if (r.errCode() == 0)
            updateTrafficTipLibrary(r.library());
        else if (r.errCode() == 102)
            ZVToastView::showToast(kServerErrorTip, 3, ui::Point{0, 0});
    };
    tipsRequest_->onFail = [](ZVTrafficTipsUpdateRequestModel&, const ns::Error&) {
        ZVToastView::showNetLinkError();
    };
    tipsRequest_->load();
}

void ZVShareCenter::cancelTrafficTipsUpdate() {
    if (tipsRequest_) tipsRequest_->cancel();
    tipsRequest_.reset();
}

std::shared_ptr<ZVTrafficTipLibrary> ZVShareCenter::trafficTipLibrary() {
    std::lock_guard lock(mutex_);
    if (!library_) library_ = ZVTrafficTipLibrary::readFile();
    return library_;
}

void ZVShareCenter::updateTrafficTipLibrary(std::shared_ptr<ZVTrafficTipLibrary> library) {
    if (!library) return;
    {
        std::lock_guard lock(mutex_);
        library_ = library;
    }
    dispatch::globalQueue().async([library] {
        if (!ns::KeyedArchiver::archiveToFile(*library, ZVTrafficTipLibrary::filePath()))
            ns::Log::error("cannot write the traffic tip library");
    });
}

std::map<int, std::vector<std::string>> ZVShareCenter::trafficShareTips() {
    std::lock_guard lock(mutex_);
    if (!builtInTips_) {
        builtInTips_.emplace();
        const auto path = ns::Bundle::main().path("TrafficShareTips", "plist");
        const Json::Value root = path ? ns::plist::readFile(*path) : Json::Value();
        if (!root.isObject() || root.size() != 1 || !root["TrafficShareTips"].isObject()) {
            ns::Log::error("invalid bundle resouce.");
        } else {
            const Json::Value& tips = root["TrafficShareTips"];
            for (const auto& key : tips.getMemberNames()) {
                auto& list = (*builtInTips_)[integer(Json::Value(key))];
                for (const auto& t : tips[key])
                    if (t.isString()) list.push_back(t.asString());
            }
        }
    }
    return *builtInTips_;
}

std::string ZVShareCenter::randomTrafficShareTip(int level) {
    const auto library = trafficTipLibrary();
    const std::vector<std::string>* list =
        library && library->isValid() ? library->tipsOfLevel(level) : nullptr;
    std::map<int, std::vector<std::string>> builtIn;
    if (!list || list->empty()) {
        // Until the first update brings the library, the built-in tips are the ones to use: only
        // a library that is there and wrong is an error.
        if (library || ns::files::exists(ZVTrafficTipLibrary::filePath()))
            ns::Log::error("read wrong traffic share tips.");
        else
            ns::Log::debug("read wrong traffic share tips.");
        builtIn = trafficShareTips();
        list = &builtIn[level];
    }
    if (list->empty()) return {};
    std::uniform_int_distribution<uint32_t> draw;
    return (*list)[draw(random_) % list->size()];
}
