#include "app/Favourites/ZVPasswordResetViewController.h"

#include <any>

#include "Common/Log/WebLogger.h"
#include "Common/UI/UIKitExtensions.h"
#include "Common/Util/JsonAccess.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVLoginViewController.h"
#include "app/Favourites/ZVUserCenterRequest.h"
#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Kit/ZVToastView.h"
#include "app/Kit/ZVUITools.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Json.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StyledTextLabel.h"
#include "platform/ui/WebView.h"

namespace compose = platform::compose;

namespace {

void logEvent(int event) {
    WebLogger::ZuvoLogger().sendLogWithEvent(event);
}

std::shared_ptr<ui::Label> label(const std::string& text, double size, ui::Color colour) {
    auto l = std::make_shared<ui::Label>();
    l->setText(text);
    l->setFont(gfx::Font::system(size));
    l->setTextColor(colour);
    l->setBackgroundColor(ui::Color::clear());
    return l;
}

std::string oauthPage() {
    return ZVUserCenterBase() + "/usercenter/secure/oauth2";
}

}  // namespace

// Password reset.

ZVPasswordResetViewController::ZVPasswordResetViewController(const std::string&,
                                                             const ui::URLQuery&) {}

void ZVPasswordResetViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    setCaption("密码重置");
    logEvent(2019);
    auto& root = *view();
    const auto sheet = ZVStyleSheet::globalSheet();
    root.setBackgroundColor(sheet->faceTinColor());
    const double w = root.bounds().width;
    // The new password is what the message brings: those words stand out in the darker green.
    auto first = std::make_shared<ui::StyledTextLabel>();
    first->setHTML(
        "<span class=\"middleText\">发送<span class=\"darkGreenText\">新密码</span>至指定号码"
        "</span>");
    first->setFont(sheet->middleTextFont());
    first->setTextColor(sheet->greenTextColor());
    first->setBackgroundColor(ui::Color::clear());
    const double firstHeight = first->sizeThatFits({w - 71, 0}).height;
    first->setFrame({71, 62, w - 71, firstHeight});
    root.addSubview(first);
    auto second = label("收到重置成功短信后即可使用新密码登录", sheet->smallTextFont().pointSize(),
                        sheet->greenTextColor());
    second->setFrame({25, first->frame().maxY() + 16, w - 25, 18});
    root.addSubview(second);
    auto cartoon =
        std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("cartoon_pwd"));
    cartoon->setFrame({81, second->frame().y + 18 + 15, 160, 143});
    root.addSubview(cartoon);
    send_ =
        UIButtonExtentions::greenButtonWithTitle("发送短信重置密码", [this] { getVerifyCode(); });
    send_->setFrame({(w - 147) / 2, cartoon->frame().y + 143 + 35, 147, 35});
    root.addSubview(send_);
}

void ZVPasswordResetViewController::navigationBack() {
    logEvent(2020);
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void ZVPasswordResetViewController::getVerifyCode() {
    logEvent(2021);
    if (!compose::MessageComposer::canSendText() || ZVDeviceDetection::isIPodTouch()) {
        ZVToastView::showToast("sorry，该设备不能发送短信呦", 2, {0, 0});
        return;
    }
    composer_ = std::make_shared<compose::MessageComposer>();
    composer_->setDelegate(
        std::dynamic_pointer_cast<compose::MessageComposerDelegate>(shared_from_this()));
    composer_->setBarTint(0x5C7A3A);
    composer_->setRecipients({kResetNumber});
    composer_->present(shared_from_this(), true);
}

void ZVPasswordResetViewController::didFinish(compose::MessageComposer&, compose::Result result) {
    if (result == compose::Result::kFailed)
        ZVToastView::showToast("短信发送失败", 1, {0, 0});
    else if (result == compose::Result::kSent)
        ZVToastView::showToast(std::string(kServiceName) + "提醒你：恭喜你，重置密码成功！", 1,
                               {0, 0});
    composer_.reset();
}

// Social-network login.

ZVThirdPartyLoginViewController::ZVThirdPartyLoginViewController(const std::string& url,
                                                                 const ui::URLQuery& query)
    : ZVBaseWebViewController([&] {
          auto it = query.find("provider");
          const auto* word = it == query.end() ? nullptr : std::any_cast<std::string>(&it->second);
          const bool screenURL = url.empty() || url.rfind("Zuvo://", 0) == 0;
          return screenURL ? loginPageURL(word ? *word : "") : url;
      }()) {
    auto it = query.find("provider");
    if (it != query.end())
        if (const auto* word = std::any_cast<std::string>(&it->second)) provider_ = *word;
}

std::string ZVThirdPartyLoginViewController::loginPageURL(const std::string& provider) {
    return std::string(kAccountService) +
           "/openlogin/request.action?provider=" + ZVBaseJsonRequestModel::urlEncode(provider) +
           "&ru=" + ZVBaseJsonRequestModel::urlEncode(oauthPage()) + "&appid=" + kAppId +
           "&type=mobile";
}

std::string ZVThirdPartyLoginViewController::captionFor(const std::string& provider) {
    if (provider == "qq") return "使用QQ账号登录";
    if (provider == "sina") return "使用新浪微博账号登录";
    if (provider == "renren") return "使用人人账号登录";
    return {};
}

void ZVThirdPartyLoginViewController::viewDidLoad() {
    webView().scalesPageToFit = false;
    ZVBaseWebViewController::viewDidLoad();
    setCaption(captionFor(provider_));
}

void ZVThirdPartyLoginViewController::navigationBack() {
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void ZVThirdPartyLoginViewController::didStartLoad(ui::WebView& web) {
    web.setHidden(true);
}

void ZVThirdPartyLoginViewController::didFinishLoad(ui::WebView& web) {
    const std::string text = web.evaluate("document.body.innerText");
    if (text == kConnectionError) {
        // This screen was pushed, not presented: leaving it is a pop.
        if (auto* nav = navigationController()) nav->popViewController(true);
        return;
    }
    if (web.request().url.find(oauthPage() + "?") == std::string::npos) {
        web.setHidden(false);
        return;
    }
    if (!readAccount(text)) return;
    ns::NotificationCenter::defaultCenter().post(kNotifyUserLogin, this);
    bool favourites = false;
    auto back = account_form::returnPoint(*this, &favourites);
    if (!back) return;
    if (!favourites) account_form::showToast("登录成功", 1);
    if (auto* nav = navigationController()) nav->popToViewController(back.get(), true);
}

bool ZVThirdPartyLoginViewController::readAccount(const std::string& text) {
    auto root = ns::json::parse(text);
    if (!root || !root->isObject()) return false;
    // Only an explicit 0 logs in: a page without a result is not a success.
    const Json::Value& ret = (*root)["ret"];
    if (ns::json::integer(ret, 0, 0, ns::json::IntegerForm::kNumberOrText) != 0) return false;
    const Json::Value& response = QMJsonMember(*root, "response");
    auto account = ZVAccountCenter::sharedInstance().account().value_or(ZVAccount{});
    auto field = [&](const char* key) {
        return QMJsonText(QMJsonMember(response, key)).value_or("");
    };
    account.name = field("name");
    account.ID = field("userId");
    account.key = field("key");
    account.token = field("token");
    account.type = field("accountType");
    if (account.type.empty()) account.type = "thirdplatform";
    ZVAccountCenter::sharedInstance().setAccount(account);
    return true;
}

void ZVThirdPartyLoginViewController::didFailLoad(ui::WebView&, const ns::Error&) {
    account_form::showToast("登录失败", 1);
}
