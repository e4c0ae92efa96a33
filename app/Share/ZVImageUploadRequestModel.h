#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ns/Error.h"

namespace gfx {
class Image;
}
namespace net {
class Request;
}

// One signed multipart upload of a PNG to the image store, answered with the stored picture's
// address and size. Main thread; freeing it cancels the request.
class ZVImageUploadRequestModel {
  public:
    static constexpr const char* kBoundary = "AaB03x";
    static constexpr const char* kSalt = "kravtep";
    static constexpr double kTimeoutSeconds = 15;
    // Sent through the upload endpoint's query; a reply beyond this is a failed upload.
    static constexpr size_t kMaxReplyBytes = size_t(1) << 20;
    // The largest side, in pixels, the store's answer may give a picture; beyond is no size.
    static constexpr double kMaxImageSide = 65536;

    ZVImageUploadRequestModel(std::string appId, std::shared_ptr<gfx::Image> image,
                              std::string sign);
    ~ZVImageUploadRequestModel();
    ZVImageUploadRequestModel(const ZVImageUploadRequestModel&) = delete;
    ZVImageUploadRequestModel& operator=(const ZVImageUploadRequestModel&) = delete;

    const std::string& appId() const { return appId_; }
    const std::shared_ptr<gfx::Image>& image() const { return image_; }
    const std::string& sign() const { return sign_; }

    // The upload address signed at `millis` since 1970 (now when not given); every value goes
    // through URL escaping, so an id or sign with "&" or "#" cannot cut the query.
    std::string createURL(std::optional<double> millis = std::nullopt) const;
    static std::string keyFor(const std::string& appId, const std::string& sign,
                              const std::string& t);
    // The multipart body for the picture's PNG bytes.
    std::string body(const std::string& png) const;

    // Completion, on main: finished (status and fields set), failed (no usable reply) or
    // cancelled.
    std::function<void(ZVImageUploadRequestModel&)> onFinish;
    std::function<void(ZVImageUploadRequestModel&, const ns::Error&)> onFail;
    std::function<void(ZVImageUploadRequestModel&)> onCancel;

    void load();
    void cancel();
    bool isLoading() const { return request_ != nullptr; }

    // From the reply: an array whose first element holds "status", "url" and "info". False
    // when the reply has no such object.
    bool parserJSONData(const std::string& text);
    int status() const { return status_; }
    const std::optional<std::string>& imageURL() const { return imageURL_; }
    float width() const { return width_; }
    float height() const { return height_; }
    // The base's error form: domain "session", code "ret" (0 for an array) and message.
    ns::Error err() const { return ns::Error("session", 0); }

  private:
    void handle(net::Request& request, bool finished);

    std::string appId_;
    std::shared_ptr<gfx::Image> image_;
    std::string sign_;
    std::shared_ptr<net::Request> request_;
    int status_ = -1;
    std::optional<std::string> imageURL_;
    float width_ = 0, height_ = 0;
};
