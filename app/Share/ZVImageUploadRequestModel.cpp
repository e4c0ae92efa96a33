#include "app/Share/ZVImageUploadRequestModel.h"

#include <cstdio>

#include "Common/Query/ServerHosts.h"
#include "Common/Util/QMStringExtensions.h"
#include "platform/gfx/Image.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Digest.h"
#include "platform/ns/Json.h"
#include "platform/ns/Text.h"

namespace {

std::string escaped(const std::string& value) {
    return ns::text::percentEscape(value, "UTF-8").bytes;
}

}  // namespace

ZVImageUploadRequestModel::ZVImageUploadRequestModel(std::string appId,
                                                     std::shared_ptr<gfx::Image> image,
                                                     std::string sign)
    : appId_(std::move(appId)), image_(std::move(image)), sign_(std::move(sign)) {}

ZVImageUploadRequestModel::~ZVImageUploadRequestModel() {
    onFinish = nullptr;
    onFail = nullptr;
    onCancel = nullptr;
    cancel();
}

std::string ZVImageUploadRequestModel::keyFor(const std::string& appId, const std::string& sign,
                                              const std::string& t) {
    return ns::digest::md5Hex(std::string(kSalt) + appId + sign + t);
}

std::string ZVImageUploadRequestModel::createURL(std::optional<double> millis) const {
    char t[32];
    std::snprintf(t, sizeof t, "%.0f", millis ? *millis : ns::Clock::now() * 1000.0);
    return ServerHosts::imageStoreHost() + "/request?appid=" + escaped(appId_) +
           "&sign=" + escaped(sign_) + "&t=" + t + "&key=" + keyFor(appId_, sign_, t);
}

std::string ZVImageUploadRequestModel::body(const std::string& png) const {
    const std::string line = std::string("--") + kBoundary;
    std::string b;
    for (const auto& [name, value] : {std::pair{"appid", appId_}, std::pair{"sign_pic", sign_}}) {
        b += line + "\r\n";
        b += std::string("Content-Disposition: form-data; name=\"") + name + "\"\r\n\r\n";
        b += value + "\r\n";
    }
    b += line + "\r\n";
    b += "Content-Disposition: form-data; name=\"pic\"; filename=\"" + sign_ + "\"\r\n";
    b += "Content-Type: image/png\r\n\r\n";
    b += png;
    // The closing line ends with a line break too: form readers wait for it before they take
    // the form as closed.
    b += "\r\n" + line + "--\r\n";
    return b;
}

void ZVImageUploadRequestModel::load() {
    if (request_) return;
    std::vector<uint8_t> png;
    if (!image_ || !image_->encodePng(png)) {
        // Nothing to send: a failure the caller reports like a lost connection.
        if (onFail) onFail(*this, ns::Error("session", 0));
        return;
    }
    auto request = net::Request::create(createURL());
    request->setMethod("POST");
    request->setTimeout(kTimeoutSeconds);
    request->setMaxResponseBytes(kMaxReplyBytes);
    const std::string bytes = body(std::string(png.begin(), png.end()));
    request->setBody(net::Bytes(bytes.begin(), bytes.end()));
    request->setContentType(std::string("multipart/form-data; boundary=") + kBoundary);
    request->setFinished([this](net::Request& r) { handle(r, true); });
    request->setFailed([this](net::Request& r) { handle(r, false); });
    request_ = request;
    request->start();
}

void ZVImageUploadRequestModel::cancel() {
    if (!request_) return;
    auto request = std::move(request_);
    request->setFinished({});
    request->setFailed({});
    request->cancel();
    if (onCancel) onCancel(*this);
}

void ZVImageUploadRequestModel::handle(net::Request& request, bool finished) {
    if (&request != request_.get()) return;
    const auto keep = std::move(request_);
    const auto text = finished && request.status() == 200 ? request.responseString() : std::nullopt;
    if (!text || !parserJSONData(*text)) {
        if (onFail) onFail(*this, request.error() ? *request.error() : ns::Error("session", 0));
        return;
    }
    if (onFinish) onFinish(*this);
}

bool ZVImageUploadRequestModel::parserJSONData(const std::string& text) {
    const auto json = JSONObject(text);
    if (!json || !json->isArray() || json->empty() || !(*json)[0].isObject()) return false;
    const Json::Value& result = (*json)[0];
    // The status is read by its value, written as a number or as its text.
    const auto status =
        ns::json::integerOf<int>(result["status"], ns::json::IntegerForm::kNumberOrText);
    if (!status) return false;
    status_ = *status;
    imageURL_.reset();
    if (status_ != 0) return true;
    imageURL_ = ns::json::string(result, "url");
    // A size beyond any picture we send (or not a number) is left unknown, never made "inf".
    const Json::Value& info = ns::json::member(result, "info");
    if (const auto w = ns::json::number(ns::json::member(info, "width"), 0, kMaxImageSide))
        width_ = float(*w);
    if (const auto h = ns::json::number(ns::json::member(info, "height"), 0, kMaxImageSide))
        height_ = float(*h);
    return true;
}
