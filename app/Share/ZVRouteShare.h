#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Common/Query/QMURLShortener.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Share/ZVShareCenter.h"
#include "app/Share/ZVSharedView.h"
#include "platform/ui/TextView.h"

namespace ui {
class KeyframeAnimation;
}

// The route share panel: the place panel's look, buttons and picker, with a text that holds
// "__URL__" until the route's short link has been fetched.
class ZVShareRouteView : public ZVSharedView, public ZVURLShortenerDelegate {
  public:
    static std::shared_ptr<ZVShareRouteView> make(const ui::Rect& frame,
                                                  std::weak_ptr<ui::ViewController> parent);

    std::string title, content, url, jsonResponse, fromUrl;
    bool isSharingSMS = false;
    bool isSharingEmail = false;

    void onSMSSharedButtonTouched() override;
    void onEMailSharedButtonTouched() override;
    void shareToThirdPlatform(int platform) override;
    void getShareShortURL() override;
    using ZVSharedView::URLShortenerDidShortenURL;
    void URLShortenerDidShortenURL(ZVURLShortener&,
                                   const std::optional<std::string>& link) override;

  protected:
    void showSMSViewController() override;
    void showEmailViewController() override;

  private:
    bool holdsPlaceholder() const;
    void sendToWeiXin();
    std::shared_ptr<ZVURLShortener> routeShortener_;
};

// The route screen's presenter: builds the route's share texts and slides the panel up from
// the bottom of the screen and away again.
class ZVShareViewController {
  public:
    static constexpr double kRiseSeconds = 0.2;
    static constexpr double kRemoveSeconds = 0.3;

    static std::string contentWithStart(const std::string& start, const std::string& end,
                                        float distance, float charge, const std::string& timeInfo);
    static std::string titleWithStart(const std::string& start, const std::string& end);
    // Names of 7 characters or more become their first 5 and "...".
    static std::string cutName(const std::string& name);
    // The panel's rise from `height` below its place to it.
    static std::shared_ptr<ui::KeyframeAnimation> riseUpAnimationWithHeight(float height);

    // Nothing while a panel is on show; an empty from-URL is refused.
    void showShareViewInParentViewController(const std::shared_ptr<ui::ViewController>& parent,
                                             const std::string& title, const std::string& content,
                                             const std::string& url,
                                             const std::string& jsonResponse,
                                             const std::string& fromUrl, bool animated);
    void removeShareViewAnimated(bool animated, std::function<void()> completion);
    void removeShareViewAnimated(bool animated);
    bool isShown() const;
    const std::shared_ptr<ZVShareRouteView>& shareRouteView() const { return shareRouteView_; }

  private:
    void slideAway(bool animated, bool hidePicker, std::function<void()> completion);
    std::shared_ptr<ZVShareRouteView> shareRouteView_;
};

// "Zuvo://routeAddressShare": the text to edit (at most 140 characters) and send to one
// microblog or QZone account.
class ZVRouteAddressShareViewController : public ZVBaseViewController,
                                          public ZVShareCenterDelegate,
                                          public ui::TextViewDelegate {
  public:
    static constexpr size_t kMaxLength = 140;

    ZVRouteAddressShareViewController(const std::string& url, const ui::URLQuery& query);

    const std::string& url() const { return url_; }
    const ui::URLQuery& query() const { return query_; }
    const std::string& shareInfo() const { return shareInfo_; }
    int shareBind() const { return shareBind_; }
    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
    const std::shared_ptr<ui::Button>& sendButton() const { return send_; }

    void loadView() override;
    void viewDidLoad() override;
    void share();
    void navigationBack() override;
    void succeedShareTo(int platform) override;
    void failedShareTo(int platform, const ns::Error& error) override;
    bool shouldChangeText(ui::TextView&, size_t location, size_t length,
                          const std::string& replacement) override;
    void didChange(ui::TextView&) override;
    // A touch beside the editor puts the keyboard away.
    void touchesBegan(const ui::Touches& touches) override;

  private:
    std::string url_;
    ui::URLQuery query_;
    std::string shareInfo_;
    int shareBind_ = 0;
    std::shared_ptr<ui::TextView> textView_;
    std::shared_ptr<ui::Button> send_;
};
