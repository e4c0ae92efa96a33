#include "app/Share/ZVRouteShare.h"

#include <cstdio>

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Kit/ZVToastView.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Share/ZVShareTexts.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Text.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"

namespace {

using namespace ZVShareTexts;
namespace compose = platform::compose;

constexpr int kSlideDownEvent = 254;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The first `count` characters of UTF-8 text.
std::string firstCharacters(const std::string& text, size_t count) {
    size_t i = 0;
    for (size_t n = 0; i < text.size() && n < count; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

void alert(const char* title, const char* message) {
    auto a = std::make_shared<ui::AlertView>(title, message, std::weak_ptr<ui::AlertViewDelegate>(),
                                             "知道了", std::vector<std::string>{});
    a->show();
}

}  // namespace

// ---- the presenter ----

std::string ZVShareViewController::cutName(const std::string& name) {
    return editorLength(name) >= 7 ? firstCharacters(name, 5) + "..." : name;
}

std::string ZVShareViewController::contentWithStart(const std::string& start,
                                                    const std::string& end, float distance,
                                                    float charge, const std::string& timeInfo) {
    char km[32];
    std::snprintf(km, sizeof km, "%.1f", distance / 1000.0);
    const int yuan = static_cast<int>(charge);
    std::string text =
        cutName(start) + "到" + cutName(end) + "，" + km + "公里，预计" + timeInfo + "到达，";
    if (yuan >= 1) text += "收费" + std::to_string(yuan) + "元，";
    return text + kUrlPlaceholder + "。[" + kProductName + "]";
}

std::string ZVShareViewController::titleWithStart(const std::string& start,
                                                  const std::string& end) {
    return std::string(kProductName) + "分享：" + cutName(start) + "到" + cutName(end);
}

void ZVShareViewController::showShareViewInParentViewController(
    const std::shared_ptr<ui::ViewController>& parent, const std::string& title,
    const std::string& content, const std::string& url, const std::string& jsonResponse,
    const std::string& fromUrl, bool animated) {
    if (fromUrl.empty()) {
        ns::Log::error("分享线路时fromurl不能为nil");
        return;
    }
    if (shareRouteView_ || !parent) return;
    auto& view = *parent->view();
    const double h = ZVSharedView::kHeight;
    auto panel =
        ZVShareRouteView::make({0, view.bounds().height - h, ZVSharedView::kWidth, h}, parent);
    panel->title = title;
    panel->content = content;
    panel->url = url;
    panel->jsonResponse = jsonResponse;
    panel->fromUrl = fromUrl;
    view.addSubview(panel);
    shareRouteView_ = panel;
    if (animated) panel->layer().add(riseUpAnimationWithHeight(h), "riseUp");
}

std::shared_ptr<ui::KeyframeAnimation> ZVShareViewController::riseUpAnimationWithHeight(
    float height) {
    auto rise = ui::KeyframeAnimation::make("transform");
    rise->keyValues = {ui::Transform3D::translation(0, height, 0), ui::Transform3D::identity()};
    rise->keyTimes = {0, 1};
    rise->fillMode = ui::FillMode::kBoth;
    rise->removedOnCompletion = false;
    rise->duration = kRiseSeconds;
    return rise;
}

void ZVShareViewController::removeShareViewAnimated(bool animated,
                                                    std::function<void()> completion) {
    ZVUsageLog::sendEvenLogWithParam(kSlideDownEvent);
    slideAway(animated, true, std::move(completion));
}

void ZVShareViewController::removeShareViewAnimated(bool animated) {
    slideAway(animated, false, {});
}

void ZVShareViewController::slideAway(bool animated, bool hidePicker,
                                      std::function<void()> completion) {
    auto panel = shareRouteView_;
    if (!panel || !animated || !panel->superview()) {
        if (panel) panel->removeFromSuperview();
        shareRouteView_.reset();
        if (completion) completion();
        return;
    }
    const double bottom = panel->superview()->bounds().height;
    ui::View::animate(
        kRemoveSeconds,
        [panel, bottom] {
            const ui::Rect f = panel->frame();
            panel->setFrame({f.x, bottom, f.width, f.height});
        },
        [this, panel, hidePicker, completion](bool) {
            if (hidePicker) panel->hideWeiXinSelectView();
            panel->removeFromSuperview();
            if (shareRouteView_ == panel) shareRouteView_.reset();
            if (completion) completion();
        });
}

bool ZVShareViewController::isShown() const {
    return shareRouteView_ && shareRouteView_->superview();
}

// ---- the route panel ----

std::shared_ptr<ZVShareRouteView> ZVShareRouteView::make(const ui::Rect& frame,
                                                         std::weak_ptr<ui::ViewController> parent) {
    auto panel = std::make_shared<ZVShareRouteView>();
    panel->setUp(std::move(parent));
    panel->setFrame(frame);
    return panel;
}

bool ZVShareRouteView::holdsPlaceholder() const {
    return content.find(kUrlPlaceholder) != std::string::npos;
}

void ZVShareRouteView::onSMSSharedButtonTouched() {
    if (!compose::MessageComposer::canSendText())
        return alert("无法发送短信", "该设备无法发送短信");
    if (!holdsPlaceholder()) return showSMSViewController();
    isSharingSMS = true;
    getShareShortURL();
}

void ZVShareRouteView::onEMailSharedButtonTouched() {
    if (!compose::MailComposer::canSendMail())
        return alert("无邮件账户", "请设置邮件账户后再发送邮件分享。");
    if (!holdsPlaceholder()) return showEmailViewController();
    isSharingEmail = true;
    getShareShortURL();
}

void ZVShareRouteView::shareToThirdPlatform(int platform) {
    if (platform < kZVShareSinaWeibo || platform > kZVShareWeiXin) {
        ns::Log::error("invalid parameter");
        return;
    }
    shareBind_ = platform;
    if (holdsPlaceholder()) return getShareShortURL();
    if (platform == kZVShareWeiXin) return sendToWeiXin();
    openShareScreen(content, platform);
}

void ZVShareRouteView::sendToWeiXin() {
    auto& centre = ZVShareCenter::sharedInstance();
    centre.setWebPageURL(shortURL_);
    centre.setDelegate(std::dynamic_pointer_cast<ZVShareCenterDelegate>(
        std::static_pointer_cast<ZVSharedView>(shared_from_this())));
    centre.shareTo(kZVShareWeiXin, UIImageCommonExtension::imageWithName("icon_share_weixin.png"),
                   "分享一个线路给你", weiXinText(content, shortURL_.value_or("")));
}

void ZVShareRouteView::getShareShortURL() {
    if (auto vc = superViewController()) ZVActivityLoadingView::showInView(vc->view().get(), "");
    if (routeShortener_) routeShortener_->cancel();
    routeShortener_ = std::make_shared<ZVURLShortener>(url, jsonResponse);
    routeShortener_->fromURL = fromUrl;
    routeShortener_->delegate = std::dynamic_pointer_cast<ZVURLShortenerDelegate>(
        std::static_pointer_cast<ZVSharedView>(shared_from_this()));
    try {
        routeShortener_->shorten();
    } catch (const ns::Exception& e) {
        // A route without its page or reply cannot be shared; say so as for a lost link.
        ns::Log::error(e.reason);
        routeShortener_.reset();
        URLShortenerDidShortenURL(*std::make_shared<ZVURLShortener>("", ""), std::nullopt);
    }
}

void ZVShareRouteView::URLShortenerDidShortenURL(ZVURLShortener&,
                                                 const std::optional<std::string>& link) {
    ns::RunLoop::main().post([keep = std::move(routeShortener_)] {});
    shortURL_ = link;
    auto vc = superViewController();
    if (vc) ZVActivityLoadingView::hideFromView(vc->view().get());
    if (!link) {
        isSharingSMS = isSharingEmail = false;
        ZVToastView::showNetLinkError();
        return;
    }
    content = replaceAll(content, kUrlPlaceholder, *link);
    if (isSharingSMS) {
        showSMSViewController();
        isSharingSMS = false;
    } else if (isSharingEmail) {
        isSharingEmail = false;
        showEmailViewController();
    } else if (shareBind_ != kZVShareWeiXin && shareBind_ != 0) {
        openShareScreen(content, shareBind_);
    } else if (shareBind_ == kZVShareWeiXin) {
        ZVActivityLoadingView::hideFullScreenLoading();
        ZVActivityLoadingView::showFullScreenLoadingWithText(kPleaseWait);
        sendToWeiXin();
    }
}

void ZVShareRouteView::showSMSViewController() {
    auto composer = std::make_shared<compose::MessageComposer>();
    composer->setBody(content);
    composer->setDelegate(std::dynamic_pointer_cast<compose::MessageComposerDelegate>(
        std::static_pointer_cast<ZVSharedView>(shared_from_this())));
    composer->present(std::weak_ptr<const void>(superViewController()), true);
}

void ZVShareRouteView::showEmailViewController() {
    auto composer = std::make_shared<compose::MailComposer>();
    composer->setSubject(title);
    composer->setMessageBody(content, false);
    composer->setDelegate(std::dynamic_pointer_cast<compose::MailComposerDelegate>(
        std::static_pointer_cast<ZVSharedView>(shared_from_this())));
    composer->present();
}

// ---- the editing screen ----

ZVRouteAddressShareViewController::ZVRouteAddressShareViewController(const std::string& url,
                                                                     const ui::URLQuery& query)
    : url_(url), query_(query) {
    if (const auto it = query.find("share bind"); it != query.end()) {
        if (const auto* i = std::any_cast<int>(&it->second)) shareBind_ = *i;
        if (const auto* p = std::any_cast<ZVSharePlatform>(&it->second)) shareBind_ = *p;
        if (const auto* s = std::any_cast<std::string>(&it->second))
            shareBind_ = ns::json::textIntegerOf<int>(*s).value_or(0);
    }
    if (const auto it = query.find("share info"); it != query.end())
        if (const auto* s = std::any_cast<std::string>(&it->second)) shareInfo_ = *s;
}

void ZVRouteAddressShareViewController::loadView() {
    ZVBaseViewController::loadView();
    const auto sheet = ZVStyleSheet::globalSheet();
    view()->setBackgroundColor(sheet->faceTinColor());
    textView_ = std::make_shared<ui::TextView>(ui::Rect{14, 16, 288, 107});
    textView_->setFont(sheet->smallTextFont());
    textView_->setBackgroundColor(ui::Color::hex(0xFFFFFF));
    textView_->layer().setCornerRadius(10);
    textView_->showsHorizontalScrollIndicator = false;
    textView_->enablesReturnKeyAutomatically = true;
    textView_->setEditable(true);
    textView_->setText(shareInfo_);
    view()->addSubview(textView_);
}

void ZVRouteAddressShareViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    setCaption("分享");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    send_ = UIButtonExtentions::whiteGreenButtonWithImage("", "", [weak] {
        if (auto self = std::static_pointer_cast<ZVRouteAddressShareViewController>(weak.lock()))
            self->share();
    });
    send_->setTitle("发送", ui::control::kNormal);
    send_->setTitleColor(ui::Color::hex(0xFFFFFF), ui::control::kNormal);
    send_->titleLabel().setFont(ZVStyleSheet::globalSheet()->smallTextFont());
    send_->setFrame({8, 8, 50, 29});
    send_->setAutoresizingMask(ui::autoresizing::kFlexibleWidth);
    navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(send_));
    textView_->setDelegate(std::dynamic_pointer_cast<ui::TextViewDelegate>(
        std::static_pointer_cast<ZVRouteAddressShareViewController>(shared_from_this())));
    didChange(*textView_);
    textView_->becomeFirstResponder();
}

bool ZVRouteAddressShareViewController::shouldChangeText(ui::TextView& view, size_t, size_t length,
                                                         const std::string& replacement) {
    return editorLength(view.text()) + editorLength(replacement) - length <= kMaxLength;
}

void ZVRouteAddressShareViewController::didChange(ui::TextView& view) {
    shareInfo_ = view.text();
    const bool blank = view.text().find_first_not_of(' ') == std::string::npos;
    send_->setEnabled(!blank);
}

void ZVRouteAddressShareViewController::touchesBegan(const ui::Touches&) {
    if (textView_ && textView_->isEditing()) textView_->resignFirstResponder();
}

void ZVRouteAddressShareViewController::share() {
    ZVActivityLoadingView::hideFromView(view().get());
    ZVActivityLoadingView::showInView(view().get(), kPleaseWait);
    auto& centre = ZVShareCenter::sharedInstance();
    centre.setDelegate(std::dynamic_pointer_cast<ZVShareCenterDelegate>(
        std::static_pointer_cast<ZVRouteAddressShareViewController>(shared_from_this())));
    centre.shareTo(shareBind_, nullptr, shareBind_ == kZVShareWeiXin ? "分享链接给你" : "",
                   shareInfo_);
}

void ZVRouteAddressShareViewController::navigationBack() {
    ZVActivityLoadingView::hideFromView(view().get());
    textView_->resignFirstResponder();
    if (auto* nav = navigationController())
        nav->popViewController(true, ui::animation::kTransitionCurlDown);
}

void ZVRouteAddressShareViewController::succeedShareTo(int platform) {
    ZVActivityLoadingView::hideFromView(view().get());
    textView_->resignFirstResponder();
    showResult(platform, nullptr);
    if (auto* nav = navigationController())
        nav->popViewController(true, ui::animation::kTransitionCurlDown);
}

void ZVRouteAddressShareViewController::failedShareTo(int platform, const ns::Error& error) {
    ZVActivityLoadingView::hideFromView(view().get());
    ZVToastView::showToast(failureToast(error.code), kResultToastSeconds, ui::Point{0, 0}, 1);
    (void)platform;
}
