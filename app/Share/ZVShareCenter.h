#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ns/Error.h"

namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}
class ZVImageUploadRequestModel;
class ZVTrafficTipLibrary;
class ZVTrafficTipsUpdateRequestModel;

// Platform numbers of the social networks; SMS and mail have none.
enum ZVSharePlatform : int {
    kZVShareSinaWeibo = 1,
    kZVShareTencentWeibo = 2,
    kZVShareQZone = 3,
    kZVShareWeiXin = 4,
    kZVShareRenren = 5,
};

// Posted with {"bind platform": number} when an account was logged in or out.
inline constexpr const char* kNotificationBind = "notification.bind";
inline constexpr const char* kNotificationUnbind = "notification.unbind";
inline constexpr const char* kBindPlatformKey = "bind platform";

class ZVShareCenterDelegate {
  public:
    virtual ~ZVShareCenterDelegate() = default;
    virtual void succeedShareTo(int /*platform*/) {}
    virtual void failedShareTo(int /*platform*/, const ns::Error&) {}
    // The end of a multi-share: the platforms that succeeded and those that failed.
    virtual void shareSucceed(const std::vector<int>& /*succeeded*/,
                              const std::vector<int>& /*failed*/) {}
    virtual void startUploadImage(const std::shared_ptr<gfx::Image>&) {}
    virtual void stopUploadImage(const std::shared_ptr<gfx::Image>&) {}
};

// Stands between the share screens and the five networks' clients: restores and stores their
// authorisations, posts, turns every network's reply into one success or failure for its
// delegate, uploads a picture when a network takes only a link, and keeps the traffic tips.
// Main thread. The delegate is held weakly, so a screen that went away hears nothing more.
class ZVShareCenter {
  public:
    static constexpr const char* kSinaWeiboAppKey = "7415820963";
    static constexpr const char* kWeiXinAppId = "wx93b1c4e08a5f2d67";
    static constexpr const char* kUploadAppId = "39264018";
    static constexpr const char* kWeiXinInstallUrl = "http://itunes.apple.com/cn/app/weixin";
    static constexpr const char* kServerErrorTip = "sorry,服务器连接失败,请稍后重试";

    // A network client as far as the centre keeps it: what an authorisation record restores.
    struct Client {
        std::optional<std::string> accessToken, userID, name, refreshToken, openID;
        std::optional<double> expirationDate;  // wall seconds since 1970
    };

    // The Sina Weibo client, as far as the application delegate talks to it.
    class SinaWeibo {
      public:
        // An unfinished single sign-on ends as cancelled.
        void applicationDidBecomeActive() { ++activations_; }
        int activations() const { return activations_; }

      private:
        int activations_ = 0;
    };

    static ZVShareCenter& sharedInstance();

    std::shared_ptr<ZVShareCenterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZVShareCenterDelegate> d) { delegate_ = std::move(d); }
    void setRootViewController(std::weak_ptr<ui::ViewController> vc) { root_ = std::move(vc); }
    std::shared_ptr<ui::ViewController> rootViewController() const { return root_.lock(); }

    const std::shared_ptr<gfx::Image>& shareImage() const { return shareImage_; }
    void setShareImage(std::shared_ptr<gfx::Image> image) { shareImage_ = std::move(image); }
    const std::string& shareContent() const { return shareContent_; }
    void setShareContent(std::string text) { shareContent_ = std::move(text); }
    const std::string& shareCaption() const { return shareCaption_; }
    void setShareCaption(std::string text) { shareCaption_ = std::move(text); }
    const std::optional<std::string>& webPageURL() const { return webPageURL_; }
    void setWebPageURL(std::optional<std::string> url) { webPageURL_ = std::move(url); }
    // The WeChat target: 0 a friend's chat, 1 the moments.
    int scene() const { return scene_; }
    void setScene(int scene) { scene_ = scene; }
    bool multiShare() const { return multiShare_; }
    void setMultiShare(bool on) { multiShare_ = on; }
    void setShareToSinaWeibo(bool on) { selected_[kZVShareSinaWeibo] = on; }
    void setShareToTencentWeibo(bool on) { selected_[kZVShareTencentWeibo] = on; }
    void setShareToQzone(bool on) { selected_[kZVShareQZone] = on; }
    void setShareToWeiXin(bool on) { selected_[kZVShareWeiXin] = on; }
    void setShareToRenRen(bool on) { selected_[kZVShareRenren] = on; }
    bool shareToWeiXin() const { return selected(kZVShareWeiXin); }

    SinaWeibo& sinaWeibo() { return sinaWeibo_; }
    // The client of a network with a stored authorisation, restored on first use.
    const Client& client(int platform);

    bool isAuthorized(int platform);
    void authorize(int platform);
    void cancelAuthorize(int platform);

    void shareTo(int platform, std::shared_ptr<gfx::Image> image, const std::string& caption,
                 const std::string& description);
    void shareWithImage(std::shared_ptr<gfx::Image> image, const std::string& text);
    // Stops a running picture upload.
    void cancelShare();
    bool isUploading() const;

    // A network's call-back URL: both the Sina Weibo and the WeChat clients see it; true when
    // either took it.
    bool handleOpenURL(const std::string& url);
    const std::vector<std::string>& handledURLs() const { return urls_; }

    bool isWeiXinInstalled();
    bool isWeiXinSupportApi();
    std::string getWeiXinInstallUrl() const { return kWeiXinInstallUrl; }

    // The traffic tips: the download at launch, the library held and one tip for a jam level.
    void trafficShareTipsUpdate();
    void cancelTrafficTipsUpdate();
    std::shared_ptr<ZVTrafficTipLibrary> trafficTipLibrary();
    void updateTrafficTipLibrary(std::shared_ptr<ZVTrafficTipLibrary> library);
    std::string randomTrafficShareTip(int level);
    // The built-in tips of the bundle, by level; used while the library cannot serve.
    std::map<int, std::vector<std::string>> trafficShareTips();
    const ZVTrafficTipsUpdateRequestModel* tipsRequest() const { return tipsRequest_.get(); }
    // Makes the draws repeatable.
    void seedRandom(uint32_t seed) { random_.seed(seed); }

    // What a new process starts with (tests).
    void reset();

  private:
    ZVShareCenter();
    static const char* networkWord(int platform);
    void restore(int platform);
    void store(int platform);
    void drop(int platform);
    void postBind(const char* name, int platform);
    bool selected(int platform) const;

    void post(int platform, const std::shared_ptr<gfx::Image>& image, const std::string& text);
    void postSinaWeibo(const std::shared_ptr<gfx::Image>& image, const std::string& text);
    void postTencentWeibo(const std::shared_ptr<gfx::Image>& image, const std::string& text);
    void postQZone(const std::shared_ptr<gfx::Image>& image, const std::string& text);
    void postRenren(const std::shared_ptr<gfx::Image>& image, const std::string& text);
    void shareToQzoneWithImageURL(const std::string& url, float width, float height,
                                  const std::string& text);
    void shareToWeiXinWithTitle(const std::string& title, const std::shared_ptr<gfx::Image>& thumb,
                                const std::string& url, const std::string& text);
    void shareToWeiXinLinkText(const std::shared_ptr<gfx::Image>& thumb, const std::string& text);
    void uploadImage(const std::shared_ptr<gfx::Image>& image);
    void onUploadFinished(ZVImageUploadRequestModel& request);
    void onQZoneTopic(const Json::Value& reply);
    void onWeiXinResponse(const Json::Value& reply);

    void succeed(int platform);
    void fail(int platform, const ns::Error& error);
    void countResult(int platform, bool ok);

    std::weak_ptr<ZVShareCenterDelegate> delegate_;
    std::weak_ptr<ui::ViewController> root_;
    SinaWeibo sinaWeibo_;
    std::map<int, Client> clients_;
    std::shared_ptr<gfx::Image> shareImage_;
    std::string shareContent_, shareCaption_;
    std::optional<std::string> webPageURL_;
    int platform_ = 0;
    int scene_ = 0;
    bool multiShare_ = false;
    std::map<int, bool> selected_, results_;
    unsigned total_ = 0, succeeded_ = 0, failed_ = 0;
    std::optional<Json::Value> lastTencentReply_;
    std::shared_ptr<ZVImageUploadRequestModel> upload_;
    std::unique_ptr<ZVTrafficTipsUpdateRequestModel> tipsRequest_;
    std::shared_ptr<ZVTrafficTipLibrary> library_;
    std::optional<std::map<int, std::vector<std::string>>> builtInTips_;
    std::mt19937 random_;
    std::mutex mutex_;
    std::vector<std::string> urls_;
};
