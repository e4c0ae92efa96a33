#include "app/Share/ZVSharedView.h"

#include <cstdio>
#include <mutex>

#include "Common/Log/WebLogger.h"
#include "Common/Model/QMMarkedPlace.h"
#include "Common/Model/ZVFavourite.h"
#include "Common/Query/ServerHosts.h"
#include "Common/UI/UIKitExtensions.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Favourites/ZVPoiParam.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Share/ZVShareTexts.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/ViewController.h"

namespace {

using namespace ZVShareTexts;
namespace compose = platform::compose;

constexpr int kShareEvent = 2401;
constexpr int kSlideDownEvent = 254;
constexpr double kButtonSize = 60;
constexpr double kRowWidth = 4 * 60 + 3 * 18;

struct ButtonLook {
    const char *bound, *unbound, *pressed;
};
constexpr ButtonLook kLooks[6] = {
    {"sina_weibo_bind.png", "sina_weibo_unbind.png", "sina_weibo_h.png"},
    {"tecent_weibo_bind.png", "tecent_weibo_unbind.png", "tecent_weibo_h.png"},
    {"qzone_bind.png", "qzone_unbind.png", "qzone_h.png"},
    {"weixin_bind.png", "weixin_unbind.png", "weixin_h.png"},
    {"share_sms.png", "share_sms.png", "share_sms_h.png"},
    {"share_email.png", "share_email.png", "share_email_h.png"},
};
// The usage channel of a tap, by button; WeChat's own tap sends none.
constexpr int kChannels[6] = {0, 1, 2, -1, 6, 7};

std::mutex& composerLock() {
    static std::mutex m;
    return m;
}
std::shared_ptr<compose::MessageComposer>& preparedComposer() {
    static auto* slot = new std::shared_ptr<compose::MessageComposer>;
    return *slot;
}
std::function<ZVSharedView::MapState()>& mapStateProvider() {
    static auto* p = new std::function<ZVSharedView::MapState()>;
    return *p;
}

// The button a bind notification stands for: the networks the panel offers, by number.
std::optional<int> buttonOfPlatform(int platform) {
    if (platform >= kZVShareSinaWeibo && platform <= kZVShareWeiXin) return platform - 1;
    return std::nullopt;
}

std::shared_ptr<gfx::Image> image(const char* name) {
    return UIImageCommonExtension::imageWithName(name);
}

template <typename T>
bool isA(const std::any& object) {
    return std::any_cast<std::shared_ptr<T>>(&object) != nullptr;
}

}  // namespace

// ---- creation ----

void ZVSharedView::setMapStateProvider(std::function<MapState()> provider) {
    mapStateProvider() = std::move(provider);
}

ZVSharedView::MapState ZVSharedView::mapState() {
    return mapStateProvider() ? mapStateProvider()() : MapState{};
}

ZVSharedView::ZVSharedView() : ui::View(ui::Rect{0, 0, kWidth, kHeight}) {}

ZVSharedView::~ZVSharedView() {
    ns::NotificationCenter::defaultCenter().removeAll(this);
    if (shortener_) shortener_->cancel();
}

std::shared_ptr<ZVSharedView> ZVSharedView::initWithPoi(const std::any& poi,
                                                        std::weak_ptr<ui::ViewController> vc) {
    auto panel = std::make_shared<ZVSharedView>();
    const std::string name = PoiParam::getPoiName(poi).value_or("");
    const std::string address = PoiParam::getPoiAddress(poi).value_or("");
    bool nameOnly = isA<QMMarkedPlace>(poi);
    if (const auto* f = std::any_cast<std::shared_ptr<ZVFavourite>>(&poi); f && *f)
        nameOnly = (*f)->address.empty() || (*f)->type == ZVFavourite::kMarker;
    panel->shareContent_ = nameOnly ? name + "，" : name + "，" + address + "，";
    panel->caption_ = name;
    if (const auto c = PoiParam::getPoiCoord(poi)) panel->coordinate_ = NVMMapPoint{c->x(), c->y()};
    panel->shareTitle_ = std::string(kProductName) + "分享:" + name;
    panel->poi_ = poi;
    panel->setUp(std::move(vc));
    return panel;
}

std::shared_ptr<ZVSharedView> ZVSharedView::initWithlocationAndViewController(
    std::weak_ptr<ui::ViewController> vc) {
    auto panel = std::make_shared<ZVSharedView>();
    panel->shareContent_ = "我的位置,";
    panel->shareTitle_ = std::string(kProductName) + "分享:我的位置";
    panel->caption_ = "我的位置";
    panel->coordinate_ =
        NVMMapPointForCoordinate(mapState().userLocation.value_or(NVMCoordinate{}));
    panel->setUp(std::move(vc));
    return panel;
}

std::shared_ptr<ZVSharedView> ZVSharedView::initWithAnnotation(
    const std::optional<std::string>& title, const std::optional<std::string>& subtitle,
    NVMCoordinate coordinate, std::weak_ptr<ui::ViewController> vc) {
    auto panel = std::make_shared<ZVSharedView>();
    if (title) panel->shareContent_ += *title + "，";
    if (subtitle) panel->shareContent_ += *subtitle + "，";
    panel->caption_ = title.value_or("");
    panel->coordinate_ = NVMMapPointForCoordinate(coordinate);
    panel->shareTitle_ = std::string(kProductName) + "分享:" + panel->caption_;
    panel->setUp(std::move(vc));
    return panel;
}

void ZVSharedView::setUp(std::weak_ptr<ui::ViewController> vc) {
    superViewController_ = std::move(vc);
    auto& centre = ZVShareCenter::sharedInstance();
    centre.setWebPageURL(std::nullopt);
    centre.setShareImage(nullptr);
    buildLook();
    std::weak_ptr<View> weak = weak_from_this();
    auto on = [weak](void (ZVSharedView::*fn)(int)) {
        return [weak, fn](const ns::Notification& n) {
            auto self = std::static_pointer_cast<ZVSharedView>(weak.lock());
            if (!self) return;
            const Json::Value& p = n.userInfo[kBindPlatformKey];
            ((*self).*fn)(ns::json::integerOf<int>(p).value_or(0));
        };
    };
    auto& nc = ns::NotificationCenter::defaultCenter();
    nc.addObserver(kNotificationBind, nullptr, on(&ZVSharedView::bind), this);
    nc.addObserver(kNotificationUnbind, nullptr, on(&ZVSharedView::unbind), this);
}

void ZVSharedView::buildLook() {
    setBackgroundColor(ui::Color::clear());
    auto handle = std::make_shared<ui::ImageView>(image("movetouchview.png"));
    handle->setFrame({0, 0, kWidth, kHandleHeight});
    handle->setBackgroundColor(ui::Color::clear());
    addSubview(handle);
    auto content =
        std::make_shared<ui::View>(ui::Rect{0, kHandleHeight, kWidth, kHeight - kHandleHeight});
    content->setTag(kContentTag);
    content->setBackgroundColor(ui::Color::hex(0xFFFFFF));
    addSubview(content);
    auto label = std::make_shared<ui::Label>(ui::Rect{22, 5, kWidth, 12});
    label->setText("分享到");
    label->setFont(gfx::Font::system(12));
    label->setTextColor(ui::Color::hex(0x363533));
    label->setBackgroundColor(ui::Color::clear());
    content->addSubview(label);
    auto& centre = ZVShareCenter::sharedInstance();
    const double left = (kWidth - kRowWidth) / 2;
    const double firstRow = label->frame().y + label->frame().height + 15;
    const double secondRow = firstRow + kButtonSize + 14;
    std::weak_ptr<View> weak = weak_from_this();
    for (int i = 0; i < 6; ++i) {
        const double x = left + (i < 4 ? i : i - 4) * 78;
        auto b = std::make_shared<ZVShareBindButton>(
            ui::Rect{x, i < 4 ? firstRow : secondRow, kButtonSize, kButtonSize});
        b->setTag(i);
        b->setBindImage(image(kLooks[i].bound));
        b->setUnbindImage(image(kLooks[i].unbound));
        b->setHighlightedImage(image(kLooks[i].pressed));
        int state = 0;
        if (i < 3) state = centre.isAuthorized(i + 1) ? 1 : 0;
        if (i == kButtonIndexWeiXin) state = centre.isWeiXinInstalled() ? 1 : 0;
        b->setBindState(state);
        b->addTarget(ui::control::kTouchUpInside, [weak, i](ui::Control&) {
            if (auto self = std::static_pointer_cast<ZVSharedView>(weak.lock())) self->share(i);
        });
        content->addSubview(b);
        buttons_.push_back(b);
    }
}

void ZVSharedView::createSharedMessageComposeViewController() {
    std::lock_guard lock(composerLock());
    if (!preparedComposer() && compose::MessageComposer::canSendText())
        preparedComposer() = std::make_shared<compose::MessageComposer>();
}

bool ZVSharedView::hasSharedMessageComposer() {
    std::lock_guard lock(composerLock());
    return preparedComposer() != nullptr;
}

std::shared_ptr<compose::MessageComposer> ZVSharedView::takeMessageComposer() {
    std::lock_guard lock(composerLock());
    auto composer = std::move(preparedComposer());
    return composer ? composer : std::make_shared<compose::MessageComposer>();
}

// ---- sliding ----

ui::View* ZVSharedView::pickerView() const {
    return superview() ? superview()->viewWithTag(kWeiXinSelectTag) : nullptr;
}

void ZVSharedView::scrollUpToView(ui::View& view, std::function<void()> finished) {
    hideWeiXinSelectView();
    const double h = view.bounds().height;
    setFrame({frame().x, h, frame().width, frame().height});
    view.addSubview(shared_from_this());
    view.setUserInteractionEnabled(false);
    ui::View::animate(
        kPanelSeconds,
        [this, h] {
            setFrame({frame().x, h - kHeight, frame().width, kHeight});
        },
        [v = view.weak_from_this(), finished](bool) {
            if (auto view = v.lock()) view->setUserInteractionEnabled(true);
            if (finished) finished();
        });
}

bool ZVSharedView::isOnScreen() const {
    const ui::View* parent = superview();
    return parent && !isHidden() && frame().y < parent->bounds().height;
}

void ZVSharedView::scrollDownFromView(ui::View& view, std::function<void()> finished, bool remove) {
    auto self = std::static_pointer_cast<ZVSharedView>(shared_from_this());
    auto v = view.weak_from_this();
    auto slide = [self, v, finished, remove] {
        auto view = v.lock();
        if (!view) return;
        ZVUsageLog::sendEvenLogWithParam(kSlideDownEvent);
        view->setUserInteractionEnabled(false);
        const double h = view->bounds().height;
        ui::View::animate(
            kPanelSeconds,
            [self, h] {
                self->setFrame({self->frame().x, h, self->frame().width, kHeight});
            },
            [self, v, finished, remove](bool) {
                if (auto view = v.lock()) view->setUserInteractionEnabled(true);
                if (remove) self->removeFromSuperview();
                if (finished) finished();
            });
    };
    if (remove && pickerView())
        hideWeiXinSelectView(slide);
    else
        slide();
}

void ZVSharedView::showWeiXinSelectView(std::function<void()> finished) {
    auto* parent = superview();
    if (!parent) {
        if (finished) finished();
        return;
    }
    const ui::Rect b = parent->bounds();
    auto picker = ZVWeiXinShareSelectView::make({0, b.height + ZVWeiXinShareSelectView::kHeight,
                                                 b.width, ZVWeiXinShareSelectView::kHeight});
    picker->setTag(kWeiXinSelectTag);
    picker->setBackgroundColor(ui::Color::clear());
    picker->setSelectDelegate(std::dynamic_pointer_cast<ZVWeiXinShareSelectViewDelegate>(
        std::static_pointer_cast<ZVSharedView>(shared_from_this())));
    parent->addSubview(picker);
    ui::View::animate(
        kPickerSeconds,
        [picker, b] {
            picker->setFrame({0, b.height - ZVWeiXinShareSelectView::kHeight, b.width,
                              ZVWeiXinShareSelectView::kHeight});
        },
        [finished](bool) {
            if (finished) finished();
        });
}

void ZVSharedView::hideWeiXinSelectView(std::function<void()> finished) {
    auto* picker = pickerView();
    if (!picker) {
        if (finished) finished();
        return;
    }
    if (picker->isHidden()) return;
    const ui::Rect b = superview()->bounds();
    const double h = ZVWeiXinShareSelectView::kHeight;
    picker->setFrame({0, b.height - h, b.width, h});
    auto keep = picker->shared_from_this();
    ui::View::animate(
        kPickerSeconds,
        [keep, b, h] {
            keep->setFrame({0, b.height + h, b.width, h});
        },
        [keep, finished](bool) {
            keep->setHidden(true);
            keep->removeFromSuperview();
            if (finished) finished();
        });
}

void ZVSharedView::touchesBegan(const ui::Touches&) {
    hideWeiXinSelectView();
}

// ---- targets ----

void ZVSharedView::share(int tag) {
    auto& centre = ZVShareCenter::sharedInstance();
    if (tag >= 0 && tag < 6 && kChannels[tag] >= 0)
        WebLogger::sharedInstance().sendShareLogWithEvent(kShareEvent, 1, kChannels[tag]);
    switch (tag) {
        case kButtonIndexSinaWeibo:
        case kButtonIndexTecentWeibo:
        case kButtonIndexQZone: {
            hideWeiXinSelectView();
            const int platform = tag + 1;
            if (centre.isAuthorized(platform))
                shareToThirdPlatform(platform);
            else
                centre.authorize(platform);
            return;
        }
        case kButtonIndexWeiXin: {
            if (!centre.isWeiXinInstalled()) {
                auto alert = ZVAlertView::alertViewWithTitle(
                    "", kWeiXinMissing,
                    std::dynamic_pointer_cast<ZVAlertViewDelegate>(
                        std::static_pointer_cast<ZVSharedView>(shared_from_this())),
                    "取消", std::string("下载"));
                alert->show();
                return;
            }
            auto weak = std::static_pointer_cast<ZVSharedView>(shared_from_this());
            std::weak_ptr<ZVSharedView> w = weak;
            if (auto* parent = superview())
                scrollDownFromView(
                    *parent,
                    [w] {
                        if (auto self = w.lock()) self->showWeiXinSelectView();
                    },
                    false);
            else
                showWeiXinSelectView();
            return;
        }
        case kButtonIndexSMS:
            hideWeiXinSelectView();
            return onSMSSharedButtonTouched();
        case kButtonIndexEmail:
            hideWeiXinSelectView();
            return onEMailSharedButtonTouched();
        default:
            return;
    }
}

void ZVSharedView::alertViewClickedButtonAtIndex(ZVAlertView&, int index) {
    if (index == 0) return;
    ui::Application::shared().openURL(
        appStoreURL(ZVShareCenter::sharedInstance().getWeiXinInstallUrl()));
}

void ZVSharedView::selectWeiXinFriend() {
    WebLogger::sharedInstance().sendShareLogWithEvent(kShareEvent, 0, 4);
    ZVShareCenter::sharedInstance().setScene(0);
    ZVShareCenter::sharedInstance().setShareToWeiXin(true);
    shareToThirdPlatform(kZVShareWeiXin);
}

void ZVSharedView::selectWeiXinFriends() {
    WebLogger::sharedInstance().sendShareLogWithEvent(kShareEvent, 0, 3);
    ZVShareCenter::sharedInstance().setScene(1);
    ZVShareCenter::sharedInstance().setShareToWeiXin(true);
    shareToThirdPlatform(kZVShareWeiXin);
}

void ZVSharedView::shareToThirdPlatform(int platform) {
    if (platform < kZVShareSinaWeibo || platform > kZVShareWeiXin) {
        ns::Log::error("invalid parameter");
        return;
    }
    shareBind_ = platform;
    if (!createUrl_) return getShareShortURL();
    if (platform == kZVShareWeiXin) {
        ZVActivityLoadingView::hideFullScreenLoading();
        ZVActivityLoadingView::showFullScreenLoadingWithText(kPleaseWait);
        return shareToWeiXin(shareContent_, "分享一个地点给你");
    }
    openShareScreen(shareContent_, platform);
}

void ZVSharedView::shareToWeiXin(const std::string& content, const std::string& caption) {
    auto& centre = ZVShareCenter::sharedInstance();
    centre.setWebPageURL(shortURL_);
    centre.setDelegate(std::dynamic_pointer_cast<ZVShareCenterDelegate>(
        std::static_pointer_cast<ZVSharedView>(shared_from_this())));
    centre.shareTo(kZVShareWeiXin, image("icon_share_weixin.png"), caption,
                   weiXinText(content, shortURL_.value_or("")));
}

void ZVSharedView::openShareScreen(const std::string& text, int platform) {
    ui::URLAction action;
    action.path = "Zuvo://routeAddressShare";
    action.query["share info"] = text;
    action.query["share bind"] = platform;
    action.animated = true;
    action.transition = ui::animation::kTransitionCurlUp;
    ui::Navigator::shared().open(action);
}

// ---- the short link ----

std::string ZVSharedView::longURL() const {
    const std::string site = ServerHosts::mapSiteHost();
    if (poi_.has_value())
        if (const auto uid = PoiParam::getPoiuid(poi_)) return site + "/#uids=" + *uid;
    const MapState map = mapState();
    char buf[160];
    std::snprintf(buf, sizeof buf, "/#c=%f,%f,%d&tip=", map.center.x, map.center.y, map.level);
    std::string url = site + buf + escape(caption_);
    std::snprintf(buf, sizeof buf, ",%f,%f", coordinate_.x, coordinate_.y);
    return url + buf;
}

void ZVSharedView::getShareShortURL() {
    if (shortener_) shortener_->cancel();
    shortener_ = std::make_shared<QMURLShortener>(
        longURL(), std::dynamic_pointer_cast<QMURLShortenerDelegate>(
                       std::static_pointer_cast<ZVSharedView>(shared_from_this())));
    shortener_->shorten();
    if (auto d = delegate()) d->ZVSharedViewStartQueryUrl(*this);
}

void ZVSharedView::URLShortenerDidShortenURL(QMURLShortener&,
                                             const std::optional<std::string>& link) {
    // Let go on a later turn: the request is still reporting.
    ns::RunLoop::main().post([keep = std::move(shortener_)] {});
    shortURL_ = link;
    if (!link) {
        ZVToastView::showNetLinkError();
    } else {
        if (!createUrl_) {
            shareContent_ += *link + "。[" + kProductName + "]";
            createUrl_ = true;
        }
        if (touchedButton_ == kSmsButton)
            showSMSViewController();
        else if (touchedButton_ == kEmailButton)
            showEmailViewController();
        else if (shareBind_ == kZVShareWeiXin)
            shareToWeiXin(shareContent_, "分享一个地点给你");
        else if (shareBind_ != 0)
            openShareScreen(shareContent_, shareBind_);
    }
    if (auto d = delegate()) d->ZVSharedViewFinishQueryUrl(*this, false);
}

// ---- SMS and mail ----

void ZVSharedView::onSMSSharedButtonTouched() {
    if (!compose::MessageComposer::canSendText()) {
        auto alert = std::make_shared<ui::AlertView>("无法发送短信", "该设备无法发送短信",
                                                     std::weak_ptr<ui::AlertViewDelegate>(),
                                                     "知道了", std::vector<std::string>{});
        alert->show();
        return;
    }
    if (createUrl_) return showSMSViewController();
    touchedButton_ = kSmsButton;
    getShareShortURL();
}

void ZVSharedView::onEMailSharedButtonTouched() {
    if (!compose::MailComposer::canSendMail()) {
        auto alert = std::make_shared<ui::AlertView>(
            "无邮件账户", "请设置邮件账户后再发送邮件分享。",
            std::weak_ptr<ui::AlertViewDelegate>(), "知道了", std::vector<std::string>{});
        alert->show();
        return;
    }
    if (createUrl_) return showEmailViewController();
    touchedButton_ = kEmailButton;
    getShareShortURL();
}

void ZVSharedView::showSMSViewController() {
    // Spent once shown, so that a later network share is not taken for another SMS.
    touchedButton_.reset();
    auto composer = takeMessageComposer();
    composer->setBody(shareContent_);
    composer->setDelegate(std::dynamic_pointer_cast<compose::MessageComposerDelegate>(
        std::static_pointer_cast<ZVSharedView>(shared_from_this())));
    composer->present(std::weak_ptr<const void>(superViewController()), true);
    dispatch::globalQueue().async([] { createSharedMessageComposeViewController(); });
}

void ZVSharedView::showEmailViewController() {
    touchedButton_.reset();
    auto composer = std::make_shared<compose::MailComposer>();
    composer->setSubject(shareTitle_);
    composer->setMessageBody(shareContent_, false);
    composer->setDelegate(std::dynamic_pointer_cast<compose::MailComposerDelegate>(
        std::static_pointer_cast<ZVSharedView>(shared_from_this())));
    composer->present();
}

// ---- accounts and results ----

void ZVSharedView::bind(int platform) {
    if (platform <= 0) {
        ns::Log::error("error");
        return;
    }
    const auto index = buttonOfPlatform(platform);
    if (!index) return;
    buttons_[*index]->setBindState(1);
    share(*index);
}

void ZVSharedView::unbind(int platform) {
    if (platform <= 0) {
        ns::Log::error("error");
        return;
    }
    if (const auto index = buttonOfPlatform(platform)) buttons_[*index]->setBindState(0);
}

void ZVSharedView::succeedShareTo(int platform) {
    showResult(platform, nullptr);
    hidePickerAfterAnswer();
}

void ZVSharedView::failedShareTo(int platform, const ns::Error& error) {
    showResult(platform, &error);
    hidePickerAfterAnswer();
}

void ZVSharedView::hidePickerAfterAnswer() {
    std::weak_ptr<ZVSharedView> weak = std::static_pointer_cast<ZVSharedView>(shared_from_this());
    hideWeiXinSelectView([weak] {
        auto self = weak.lock();
        if (!self || !self->superview()) return;
        if (self->frame().y < self->superview()->bounds().height) return;
        if (auto d = self->delegate()) d->ZVSharedViewDidGoDown(*self);
    });
}
