#include "app/Share/ZVTrafficShareViewController.h"

#include "Common/Log/WebLogger.h"
#include "Common/Query/ServerHosts.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Kit/ZVToastView.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Share/ZVShareTexts.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"

namespace {

using namespace ZVShareTexts;

constexpr int kOpenEvent = 36;
constexpr int kBackEvent = 37;
constexpr int kShareEvent = 2401;
constexpr double kPickerSeconds = 0.3;
constexpr double kMultiToastSeconds = 5;

struct ButtonLook {
    const char *bound, *unbound, *pressed;
};
constexpr ButtonLook kLooks[4] = {
    {"sina_weibo_bind.png", "sina_weibo_unbind.png", "sina_weibo_h.png"},
    {"tecent_weibo_bind.png", "tecent_weibo_unbind.png", "tecent_weibo_h.png"},
    {"qzone_bind.png", "qzone_unbind.png", "qzone_h.png"},
    {"weixin_bind.png", "weixin_unbind.png", "weixin_h.png"},
};

std::shared_ptr<gfx::Image> image(const std::string& name) {
    return UIImageCommonExtension::imageWithName(name);
}

const char* wordsOfLevel(int level) {
    static const char* const kWords[5] = {"畅通无阻哦！", "路况较好哦！", "轻微拥堵哦！",
                                          "比较拥堵哦！", "寸步难行哦！"};
    return kWords[std::clamp(level, 1, 5) - 1];
}

std::string platformName(int platform) {
    switch (platform) {
        case kZVShareSinaWeibo:
            return "新浪微博";
        case kZVShareTencentWeibo:
            return "腾讯微博";
        case kZVShareQZone:
            return "腾讯空间";
        case kZVShareRenren:
            return "人人网";
        default:
            return {};
    }
}

std::string joinNames(const std::vector<int>& platforms) {
    std::string out;
    for (int p : platforms) {
        const std::string name = platformName(p);
        if (name.empty()) continue;
        if (!out.empty()) out += "、";
        out += name;
    }
    return out;
}

template <typename T>
std::optional<T> queryValue(const ui::URLQuery& query, const char* key) {
    const auto it = query.find(key);
    if (it == query.end()) return std::nullopt;
    if (const auto* v = std::any_cast<T>(&it->second)) return *v;
    return std::nullopt;
}

}  // namespace

// ---- the panel ----

std::shared_ptr<ZVTrafficShareBindView> ZVTrafficShareBindView::make(const ui::Rect& frame) {
    auto view = std::make_shared<ZVTrafficShareBindView>(frame);
    view->setUp();
    return view;
}

ZVTrafficShareBindView::ZVTrafficShareBindView(const ui::Rect& frame) : ui::View(frame) {}

ZVTrafficShareBindView::~ZVTrafficShareBindView() {
    stopShines();
    ns::NotificationCenter::defaultCenter().removeAll(this);
    if (picker_) picker_->setSelectDelegate({});
}

void ZVTrafficShareBindView::setUp() {
    const auto sheet = ZVStyleSheet::globalSheet();
    setBackgroundColor(sheet->faceTinColor());
    auto self = std::static_pointer_cast<ZVTrafficShareBindView>(shared_from_this());
    editorBackground_ = std::make_shared<ui::ImageView>(image("editor_share.png"));
    editorBackground_->setUserInteractionEnabled(true);
    addSubview(editorBackground_);
    editor_ = std::make_shared<ui::TextView>();
    editor_->setBackgroundColor(ui::Color::clear());
    editor_->setFont(sheet->smallTextFont());
    editor_->setEditable(true);
    editor_->setDelegate(std::weak_ptr<ui::TextViewDelegate>(self));
    editorBackground_->addSubview(editor_);
    label_ = std::make_shared<ui::Label>();
    label_->setText("分享到：");
    label_->setBackgroundColor(ui::Color::clear());
    label_->setTextColor(sheet->naviTitleColor());
    label_->setFont(gfx::Font::system(14));
    addSubview(label_);
    auto& centre = ZVShareCenter::sharedInstance();
    std::weak_ptr<View> weak = self;
    for (int i = 0; i < 4; ++i) {
        auto b = std::make_shared<ZVShareBindButton>(ui::Rect{0, 0, 60, 60});
        b->setTag(i);
        b->setBindImage(image(kLooks[i].bound));
        b->setUnbindImage(image(kLooks[i].unbound));
        b->setHighlightedImage(image(kLooks[i].pressed));
        b->setBindState((i < 3 ? centre.isAuthorized(i + 1) : centre.isWeiXinInstalled()) ? 1 : 0);
        b->addTarget(ui::control::kTouchUpInside, [weak, i](ui::Control&) {
            if (auto v = std::static_pointer_cast<ZVTrafficShareBindView>(weak.lock()))
                v->bindSingleThirdAccount(i);
        });
        addSubview(b);
        buttons_.push_back(b);
    }
    picker_ = ZVWeiXinShareSelectView::make({});
    picker_->setHidden(true);
    picker_->setSelectDelegate(std::weak_ptr<ZVWeiXinShareSelectViewDelegate>(self));
    addSubview(picker_);
    auto on = [weak](void (ZVTrafficShareBindView::*fn)(int)) {
        return [weak, fn](const ns::Notification& n) {
            auto v = std::static_pointer_cast<ZVTrafficShareBindView>(weak.lock());
            if (!v) return;
            const Json::Value& p = n.userInfo[kBindPlatformKey];
            ((*v).*fn)(ns::json::integerOf<int>(p).value_or(0));
        };
    };
    auto& nc = ns::NotificationCenter::defaultCenter();
    nc.addObserver(kNotificationBind, nullptr, on(&ZVTrafficShareBindView::bind), this);
    nc.addObserver(kNotificationUnbind, nullptr, on(&ZVTrafficShareBindView::unbind), this);
}

void ZVTrafficShareBindView::layoutSubviews() {
    const double W = bounds().width;
    editorBackground_->setFrame({22, 8, W - 44, 50});
    editor_->setFrame({10, -2, W - 44, 52});
    const ui::Size s = label_->sizeThatFits({W, 30});
    label_->setFrame({10, 8 + 50 + 10, s.width, s.height});
    const double top = label_->frame().y + s.height + 10;
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame({double(i) * 78 + (W - 294) / 2, top, 60, 60});
}

std::string ZVTrafficShareBindView::shareDescription(const std::string& destination,
                                                     const ZVTrafficSpans& spans) {
    // The sentence sits under the picture's stars: it says what they say, by the same measure,
    // or a person reads two verdicts of one road.
    return "现在" + destination + wordsOfLevel(ZVTrafficJam::level(spans));
}

void ZVTrafficShareBindView::setTrafficInfo(const ZVTrafficSpans& spans) {
    if (spans == trafficInfo_) return;
    trafficInfo_ = spans;
    if (!spans.empty()) editor_->setText(shareDescription(destination_, spans));
    setNeedsLayout();
}

std::shared_ptr<gfx::Image> ZVTrafficShareBindView::shareImage() {
    if (!shareImage_)
        if (auto d = delegate_.lock()) shareImage_ = d->trafficShareImage();
    return shareImage_;
}

std::optional<std::string> ZVTrafficShareBindView::defaultsKeyOfPlatform(int platform) {
    switch (platform) {
        case kZVShareSinaWeibo:
            return "key.defaults.sina";
        case kZVShareTencentWeibo:
            return "key.defaults.tencent";
        case kZVShareQZone:
            return "key.defaults.qzone";
        case kZVShareWeiXin:
            return "key.defaults.weixin";
        case kZVShareRenren:
            return "key.defaults.renren";
        default:
            return std::nullopt;
    }
}

void ZVTrafficShareBindView::saveBindState(bool state, int platform) {
    const auto key = defaultsKeyOfPlatform(platform);
    if (!key) return;
    auto& defaults = ns::UserDefaults::standard();
    defaults.setBool(*key, state);
    defaults.synchronize();
}

void ZVTrafficShareBindView::bindSingleThirdAccount(int tag) {
    platform_ = tag + 1;
    auto& centre = ZVShareCenter::sharedInstance();
    if (tag < 3) {
        if (centre.isAuthorized(platform_))
            share();
        else
            centre.authorize(platform_);
        return;
    }
    if (centre.isWeiXinInstalled()) return showPicker();
    auto alert = ZVAlertView::alertViewWithTitle(
        "", kWeiXinMissing,
        std::dynamic_pointer_cast<ZVAlertViewDelegate>(
            std::static_pointer_cast<ZVTrafficShareBindView>(shared_from_this())),
        "取消", std::string("下载"));
    alert->show();
}

void ZVTrafficShareBindView::bindMultyThirdAccount(int tag) {
    const int platform = tag + 1;
    auto& b = *buttons_.at(tag);
    if (!ZVShareCenter::sharedInstance().isAuthorized(platform)) {
        ZVShareCenter::sharedInstance().authorize(platform);
        return;
    }
    if (b.bindState() == 2) {
        b.setBindState(1);
        saveBindState(false, platform);
    } else {
        b.setBindState(2);
        saveBindState(true, platform);
        stopShines();
    }
}

void ZVTrafficShareBindView::selectButton(int tag) {
    for (auto& b : buttons_) b->setBindState(b->tag() == tag ? 1 : 0);
}

void ZVTrafficShareBindView::startShines() {
    for (auto& b : buttons_) b->startShines();
}

void ZVTrafficShareBindView::stopShines() {
    for (auto& b : buttons_) b->stopShines();
}

void ZVTrafficShareBindView::alertViewClickedButtonAtIndex(ZVAlertView&, int index) {
    if (index == 0) return;
    ui::Application::shared().openURL(
        appStoreURL(ZVShareCenter::sharedInstance().getWeiXinInstallUrl()));
}

void ZVTrafficShareBindView::showPicker() {
    const ui::Rect b = bounds();
    const double h = ZVWeiXinShareSelectView::kHeight;
    picker_->setHidden(false);
    picker_->setFrame({0, b.height + h, b.width, h});
    auto p = picker_;
    ui::View::animate(kPickerSeconds, [p, b, h] { p->setFrame({0, b.height - h, b.width, h}); });
}

void ZVTrafficShareBindView::hidePicker() {
    if (picker_->isHidden()) return;
    const ui::Rect b = bounds();
    const double h = ZVWeiXinShareSelectView::kHeight;
    picker_->setFrame({0, b.height - h, b.width, h});
    auto p = picker_;
    ui::View::animate(
        kPickerSeconds,
        [p, b, h] {
            p->setFrame({0, b.height + h, b.width, h});
        },
        [p](bool) { p->setHidden(true); });
}

void ZVTrafficShareBindView::selectWeiXinFriend() {
    ZVShareCenter::sharedInstance().setScene(0);
    ZVShareCenter::sharedInstance().setShareToWeiXin(true);
    share();
    logShare(4);
}

void ZVTrafficShareBindView::selectWeiXinFriends() {
    ZVShareCenter::sharedInstance().setScene(1);
    ZVShareCenter::sharedInstance().setShareToWeiXin(true);
    share();
    logShare(3);
}

void ZVTrafficShareBindView::logShare(int channel) {
    WebLogger::sharedInstance().sendShareLogWithEventLevel(kShareEvent, 1, channel, 2, 2,
                                                           trafficLevel());
}

void ZVTrafficShareBindView::share() {
    const std::string text = editor_->text();
    if (text.empty() && !shareImage()) {
        ZVToastView::showToast(kEmptyShareToast, 2, ui::Point{0, 0});
        return;
    }
    auto& centre = ZVShareCenter::sharedInstance();
    centre.setDelegate(std::dynamic_pointer_cast<ZVShareCenterDelegate>(
        std::static_pointer_cast<ZVTrafficShareBindView>(shared_from_this())));
    std::string caption, description;
    if (platform_ == kZVShareWeiXin) {
        ZVActivityLoadingView::hideFullScreenLoading();
        ZVActivityLoadingView::showFullScreenLoadingWithText(kPleaseWait);
        caption = "分享路况信息给你";
        description = text;
    } else {
        description = text + "（分享自@" + kProductName + "）" + ServerHosts::mapSiteHost() +
                      kProductPagePath;
        ZVActivityLoadingView::hideFromView(superview());
        ZVActivityLoadingView::showInView(superview(), kPleaseWait);
    }
    centre.shareTo(platform_, shareImage(), caption, description);
    logShare(platform_ <= kZVShareQZone ? platform_ - 1 : platform_);
}

void ZVTrafficShareBindView::cancelShare() {
    ZVShareCenter::sharedInstance().cancelShare();
    imageUploading_ = false;
    ZVActivityLoadingView::hideFromView(superview());
}

void ZVTrafficShareBindView::bind(int platform) {
    if (platform < 1) {
        ns::Log::error("error");
        return;
    }
    if (platform > int(buttons_.size())) return;
    buttons_[platform - 1]->setBindState(1);
    saveBindState(true, platform);
    platform_ = platform;
    share();
}

void ZVTrafficShareBindView::unbind(int platform) {
    if (platform < 1) {
        ns::Log::error("error");
        return;
    }
    if (platform > int(buttons_.size())) return;
    buttons_[platform - 1]->setBindState(0);
    saveBindState(false, platform);
}

void ZVTrafficShareBindView::startUploadImage(const std::shared_ptr<gfx::Image>&) {
    imageUploading_ = true;
}

void ZVTrafficShareBindView::stopUploadImage(const std::shared_ptr<gfx::Image>&) {
    imageUploading_ = false;
    ZVActivityLoadingView::hideFromView(superview());
    ZVActivityLoadingView::hideFullScreenLoading();
}

void ZVTrafficShareBindView::succeedShareTo(int platform) {
    ZVActivityLoadingView::hideFromView(superview());
    showResult(platform, nullptr);
}

void ZVTrafficShareBindView::failedShareTo(int platform, const ns::Error& error) {
    ZVActivityLoadingView::hideFromView(superview());
    showResult(platform, &error);
}

void ZVTrafficShareBindView::shareSucceed(const std::vector<int>& succeeded,
                                          const std::vector<int>& failed) {
    ZVActivityLoadingView::hideFromView(superview());
    const std::string good = joinNames(succeeded), bad = joinNames(failed);
    std::string text;
    if (!good.empty()) text = good + "分享成功";
    if (!bad.empty()) text += (text.empty() ? "" : "，") + bad + "分享失败。";
    if (bad.empty()) text += "。";
    ZVToastView::showToast(text, kMultiToastSeconds, ui::Point{0, 0}, 1);
}

bool ZVTrafficShareBindView::shouldChangeText(ui::TextView& view, size_t, size_t length,
                                              const std::string& replacement) {
    return editorLength(view.text()) + editorLength(replacement) - length <= kMaxLength;
}

void ZVTrafficShareBindView::didChange(ui::TextView& view) {
    const bool blank = view.text().find_first_not_of(' ') == std::string::npos;
    if (auto d = delegate_.lock()) d->setShareButtonEnable(!blank);
}

// The screen's view moves to its place at once and is drawn where it was, the drawing then
// following it there: the editor rises with the keyboard and the picture goes up out of sight.
void ZVTrafficShareBindView::slideScreen(bool up) {
    auto* screen = superview();
    if (!screen) return;
    const ui::Rect f = screen->frame();
    if (up && !restY_) restY_ = f.y;
    const double rest = restY_.value_or(f.y), k = ui::Keyboard::height();
    if (!up) restY_.reset();
    screen->setFrame({f.x, up ? rest - k : rest, f.width, f.height});
    screen->setTransform(ui::AffineTransform::translation(0, up ? k : -k));
    ui::View::animate(kKeyboardSlideSeconds,
                      [screen] { screen->setTransform(ui::AffineTransform::identity()); });
}

void ZVTrafficShareBindView::didBeginEditing(ui::TextView&) {
    slideScreen(true);
}

void ZVTrafficShareBindView::didEndEditing(ui::TextView&) {
    slideScreen(false);
}

void ZVTrafficShareBindView::touchesBegan(const ui::Touches&) {
    if (editor_->isEditing()) editor_->resignFirstResponder();
    hidePicker();
    stopShines();
}

// ---- the screen ----

ZVTrafficShareViewController::ZVTrafficShareViewController(const std::string& url,
                                                           const ui::URLQuery& query)
    : url_(url), query_(query) {
    route_ = queryValue<DriveNavigationInfoPtr>(query, "route info").value_or(nullptr);
    spans_ = queryValue<ZVTrafficSpans>(query, "traffic info").value_or(ZVTrafficSpans{});
    destination_ = queryValue<std::string>(query, "destination").value_or("");
    ZVUsageLog::sendEvenLogWithParam(kOpenEvent);
    ZVShareCenter::sharedInstance().setWebPageURL(std::nullopt);
}

void ZVTrafficShareViewController::loadView() {
    ZVBaseViewController::loadView();
    auto& root = *view();
    const double W = root.bounds().width, H = root.bounds().height;
    const double keyboard = ui::Keyboard::kHeight;
    constexpr double kToolbarHeight = 44;
    auto strip = std::make_shared<ui::View>(ui::Rect{0, -kToolbarHeight, W, kToolbarHeight});
    strip->setBackgroundColor(ui::Color::hex(0xFFFFFF));
    root.addSubview(strip);
    overview_ = std::make_shared<ZVTrafficShareOverview>(ui::Rect{0, 0, W, keyboard});
    overview_->setTrafficInfo(spans_);
    overview_->setRouteInfo(route_);
    overview_->setDestination(destination_);
    root.addSubview(overview_);
    bindView_ = ZVTrafficShareBindView::make({0, keyboard, W, H - keyboard});
    bindView_->setDestination(destination_);
    bindView_->setTrafficInfo(spans_);
    bindView_->setRouteInfo(route_);
    bindView_->setDelegate(std::dynamic_pointer_cast<ZVTrafficShareBindViewDelegate>(
        std::static_pointer_cast<ZVTrafficShareViewController>(shared_from_this())));
    root.addSubview(bindView_);
}

void ZVTrafficShareViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    setCaption("分享");
    view()->setBackgroundColor(ui::Color::hex(0xFFFFFF));
}

std::shared_ptr<gfx::Image> ZVTrafficShareViewController::trafficShareImage() {
    if (!overview_) return nullptr;
    overview_->layoutIfNeeded();
    return overview_->snapshot(1);
}

void ZVTrafficShareViewController::setShareButtonEnable(bool on) {
    if (const auto& item = navigationItem().rightBarButtonItem()) item->enabled = on;
}

int ZVTrafficShareViewController::trafficLevel() const {
    return 5 - (overview_ ? overview_->trafficJamLevel() : 1);
}

void ZVTrafficShareViewController::share() {
    if (!bindView_) return;
    bindView_->share();
    for (const auto& b : bindView_->bindButtons())
        if (b->bindState() == 2)
            WebLogger::sharedInstance().sendShareLogWithEventLevel(kShareEvent, 1, b->tag(), 2, 2,
                                                                   trafficLevel());
}

void ZVTrafficShareViewController::navigationBack() {
    if (bindView_ && bindView_->imageUploading()) {
        bindView_->stopUploadImage(bindView_->shareImage());
        bindView_->cancelShare();
    } else if (auto* nav = navigationController()) {
        nav->popViewController(true);
    }
    ZVUsageLog::sendEvenLogWithParam(kBackEvent);
}
