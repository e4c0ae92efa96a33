#pragma once

#include <memory>
#include <string>

#include "app/Kit/ZVBaseViewController.h"
#include "platform/phone/Composers.h"

namespace ui {
class Button;
}

// Explains the password reset by SMS and opens the composer addressed to the account service.
class ZVPasswordResetViewController : public ZVBaseViewController,
                                      public platform::compose::MessageComposerDelegate {
  public:
    // The account service's number for resets and its name for its accounts.
    static constexpr const char* kResetNumber = "106900008888";
    static constexpr const char* kServiceName = "Zuvo账号";

    ZVPasswordResetViewController(const std::string& url = {}, const ui::URLQuery& query = {});

    void viewDidLoad() override;
    void navigationBack() override;
    void getVerifyCode();
    ui::Button& sendButton() { return *send_; }

    void didFinish(platform::compose::MessageComposer& composer,
                   platform::compose::Result result) override;

  private:
    std::shared_ptr<ui::Button> send_;
    std::shared_ptr<platform::compose::MessageComposer> composer_;
};

// Logs in through a social network's pages at the account service; the last page, on the user
// centre, carries the account.
class ZVThirdPartyLoginViewController : public ZVBaseWebViewController {
  public:
    static constexpr const char* kAccountService = "http://open.zuvomap.com";
    static constexpr const char* kAppId = "100273";
    static constexpr const char* kConnectionError = "连接过程中出现错误，请返回";

    // Opened by its screen URL, the page address is made from the query's "provider".
    ZVThirdPartyLoginViewController(const std::string& url, const ui::URLQuery& query);

    static std::string loginPageURL(const std::string& provider);
    static std::string captionFor(const std::string& provider);
    const std::string& provider() const { return provider_; }

    void viewDidLoad() override;
    void navigationBack() override;
    void didStartLoad(ui::WebView& web) override;
    void didFinishLoad(ui::WebView& web) override;
    void didFailLoad(ui::WebView& web, const ns::Error& error) override;

  private:
    // True when the page logged the user in.
    bool readAccount(const std::string& text);
    std::string provider_;
};
