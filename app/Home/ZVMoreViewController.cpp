#include "app/Home/ZVMoreViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Common/Log/WebLogger.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVUserCenterRequest.h"
#include "app/Kit/CAAnimationZuvo.h"
#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Kit/ZVSlideButton.h"
#include "app/Kit/ZVToastView.h"
#include "app/Shell/ZuvoAppChecks.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/net/Request.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StyledTextLabel.h"
#include "platform/ui/Window.h"

namespace {

const ui::Color kEntryColour = ui::Color::hex(0x94BA67);
const ui::Color kDarkGreen = ui::Color::hex(0x1A350E);
constexpr double kEntryXs[] = {15, 116, 217};
constexpr const char* kEntryURLs[] = {nullptr, "Zuvo://recommend", nullptr,
                                      nullptr, "Zuvo://feedback",  "Zuvo://about"};

bool tall() {
    return ui::Screen::main().bounds().height >= 568;
}
double down() {
    return tall() ? 40 : 0;
}
void logEvent(int event) {
    WebLogger::ZuvoLogger().sendEvenLogWithParam(event);
}

std::shared_ptr<ui::Label> label(const ui::Rect& frame, const std::string& text, double size,
                                 ui::Color colour) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setText(text);
    l->setFont(gfx::Font::system(size));
    l->setTextColor(colour);
    l->setBackgroundColor(ui::Color::clear());
    return l;
}

// The driving record's bubble: a rounded body with a small point on its top edge, up towards
// the button that opened it. The point's place is a position along the top edge between the
// corners, 45 at the left corner and 135 at the right, its centre there.
class RecordBubble : public ui::View {
  public:
    static constexpr double kRadius = 20;
    static constexpr double kPointWidth = 8, kPointHeight = 8;
    RecordBubble(const ui::Rect& frame, double pointAt) : ui::View(frame), pointAt_(pointAt) {
        setBackgroundColor(ui::Color::clear());
    }
    double pointX() const {
        const double r = std::min(kRadius, bounds().width / 2);
        return r + (pointAt_ - 45) / 90 * (bounds().width - 2 * r);
    }
    void draw(gfx::Context& ctx) override {
        const ui::Rect b = bounds();
        const double top = kPointHeight;
        const double r = std::min({kRadius, b.width / 2, (b.height - top) / 2});
        const double x = pointX();
        ctx.setFillColor(ui::Color::hex(0x806952));
        ctx.beginPath();
        ctx.moveTo(r, top);
        ctx.lineTo(x - kPointWidth / 2, top);
        ctx.lineTo(x, 0);
        ctx.lineTo(x + kPointWidth / 2, top);
        ctx.lineTo(b.width - r, top);
        ctx.arc(b.width - r, top + r, r, -M_PI / 2, 0, false);
        ctx.lineTo(b.width, b.height - r);
        ctx.arc(b.width - r, b.height - r, r, 0, M_PI / 2, false);
        ctx.lineTo(r, b.height);
        ctx.arc(r, b.height - r, r, M_PI / 2, M_PI, false);
        ctx.lineTo(0, top + r);
        ctx.arc(r, top + r, r, M_PI, 3 * M_PI / 2, false);
        ctx.closePath();
        ctx.fill();
    }

  private:
    double pointAt_;
};

std::string recordURL() {
    const auto& account = ZVAccountCenter::sharedInstance().account();
    return ServerHosts::apiEngineHost() +
           "/usercenter/navsync?format=json&token=" + escape(account ? account->token : "");
}

}  // namespace

const ZVMoreViewController::Entry ZVMoreViewController::kEntries[6] = {
    {"citybutton", "城市", 1606},         {"recommendbutton", "精品推荐", 1607},
    {"gradebutton", "评分", 1608},        {"newerbutton", "新手指南", 1609},
    {"feedbackbutton", "意见反馈", 1610}, {"aboutbutton", "关于", 1611},
};

std::vector<std::string> ZVMoreViewController::guideSlideNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= 5; ++i) names.push_back("about_slide" + std::to_string(i) + ".png");
    return names;
}

std::string ZVMoreViewController::navDistance(int64_t metres) {
    if (metres < 0) metres = 0;
    char value[32];
    const char* unit = "m";
    if (metres < 1000) {
        std::snprintf(value, sizeof value, "%d", int(metres));
    } else {
        std::snprintf(value, sizeof value, "%0.1f", double(metres) / 1000);
        unit = "km";
    }
    return std::string("导航里程<span class=\"textFont20\">") + value + "</span>" + unit;
}

std::string ZVMoreViewController::rankText(float rank) {
    if (rank < 0.05f) return "里程排名全国垫底哦";
    char text[64];
    std::snprintf(text, sizeof text, "里程领先全国%.0f%%的用户", double(rank) * 100);
    return text;
}

void ZVMoreViewController::loadView() {
    ZVBaseViewController::loadView();
    view()->setClipsToBounds(false);
    header_ = std::make_shared<ui::View>(ui::Rect{0, 0, 320, tall() ? 151.0 : 111.0});
    header_->setClipsToBounds(false);
    view()->addSubview(header_);
    view()->addSubview(label({17, 130 + down(), 150, 15}, "导航拥堵时自动绕行", 15, kDarkGreen));

    switch_ = std::make_shared<ZVSlideButton>(ui::Rect{210, 104 + down(), 98, 69});
    switch_->setOn(ZuvoPreference::sharedInstance().turnonAvoidTrafficJam());
    switch_->setAction([](ZVSlideButton& b) {
        ZuvoPreference::sharedInstance().setTurnonAvoidTrafficJam(b.on());
    });
    view()->addSubview(switch_);

    if (auto line = gfx::Image::named("horizonline")) {
        auto separator = std::make_shared<ui::ImageView>(line);
        separator->setFrame({0, 164 + down(), 320, 1});
        view()->addSubview(separator);
    }

    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    for (int i = 0; i < 6; ++i) {
        const Entry& e = kEntries[i];
        auto image = gfx::Image::named(e.image);
        auto button = UIButtonZuvoBoxButton::boxButtonWithImage(image, image, e.text);
        button->setFrame({kEntryXs[i % 3], (i < 3 ? 179 : 279) + down(), 89, 86});
        if (i == 0) button->setTag(kCityButtonTag);
        if (i == 5) button->setTag(kAboutButtonTag);
        if (auto* text = dynamic_cast<ui::Label*>(button->viewWithTag(kEntryLabelTag)))
            text->setTextColor(kEntryColour);
        button->addTarget(ui::control::kTouchUpInside, [this, weak, i](ui::Control&) {
            if (weak.lock()) onEntryButtonTouched(i);
        });
        button->addTarget(ui::control::kTouchDown, [](ui::Control& c) {
            if (auto* text = dynamic_cast<ui::Label*>(c.viewWithTag(kEntryLabelTag)))
                text->setTextColor(ui::Color::white(1));
        });
        button->addTarget(ui::control::kTouchDragExit, [](ui::Control& c) {
            if (auto* text = dynamic_cast<ui::Label*>(c.viewWithTag(kEntryLabelTag)))
                text->setTextColor(kEntryColour);
        });
        entries_[i] = button;
        view()->addSubview(button);
    }
    if (ZuvoPreference::sharedInstance().showApplicationUpgradeBadge()) {
        auto badge = std::make_shared<ui::ImageView>(gfx::Image::named("red_circle.png"));
        const ns::Size s = badge->image() ? badge->image()->size() : ns::Size{10, 10};
        badge->setFrame({79, 86 - 84, s.width, s.height});
        entries_[5]->addSubview(badge);
    }
}

void ZVMoreViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    setCaption("更多");
    view()->setBackgroundColor(ui::Color::white(1));
}

ui::Button* ZVMoreViewController::entryButton(int index) const {
    return index >= 0 && index < 6 ? entries_[index].get() : nullptr;
}

void ZVMoreViewController::onEntryButtonTouched(int index) {
    if (auto* text = dynamic_cast<ui::Label*>(entries_[index]->viewWithTag(kEntryLabelTag)))
        text->setTextColor(kEntryColour);
    logEvent(kEntries[index].event);
    switch (index) {
        case 0:
            openURL("Zuvo://city/" +
                        std::to_string(upgrableQuery_ && upgrableQuery_->upgradable() ? 1 : 0),
                    std::nullopt);
            return;
        case 2:
            ui::Application::shared().openURL(kReviewPage);
            return;
        case 3: {
            std::vector<std::shared_ptr<gfx::Image>> slides;
            for (const auto& name : guideSlideNames()) slides.push_back(gfx::Image::named(name));
            ZVInstructionManager::sharedInstance().showInstructionSlidesAnimated(true, slides, {});
            return;
        }
        default:
            openURL(kEntryURLs[index], std::nullopt);
            return;
    }
}

void ZVMoreViewController::updateHeaderView(bool loggedIn) {
    for (auto& sub : std::vector<std::shared_ptr<ui::View>>(header_->subviews()))
        sub->removeFromSuperview();
    const double t = tall() ? 40 : 0;
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto background = std::make_shared<ui::View>(ui::Rect{0, -44, 320, 155 + t});
    background->setBackgroundColor(loggedIn ? ui::Color::white(1) : ui::Color::hex(0xDDEBC4));
    header_->addSubview(background);
    if (auto* nav = navigationController())
        nav->navigationBar().setBackgroundColor(loggedIn ? ui::Color::white(1)
                                                         : ui::Color::hex(0xB7E5FD));

    auto recordText = std::make_shared<ui::Button>();
    recordText->setTitle("导航里程", ui::control::kNormal);
    recordText->setTitleColor(kDarkGreen, ui::control::kNormal);
    recordText->titleLabel().setFont(gfx::Font::system(14));
    const double textWidth = gfx::Font::system(14).measure("导航里程").width;
    auto info = std::make_shared<ui::Button>();
    info->setTag(kInfoButtonTag);
    info->setImage(gfx::Image::named("small_exclamation_point.png"), ui::control::kNormal);
    info->setImage(gfx::Image::named("small_exclamation_point_touch.png"),
                   ui::control::kHighlighted);
    for (auto* b : {recordText.get(), info.get()})
        b->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
            if (weak.lock()) showNavRecord();
        });

    if (loggedIn) {
        auto avatar = std::make_shared<ui::ImageView>(gfx::Image::named("accountheadimage"));
        avatar->setFrame({13, tall() ? 30.0 : 8.0, 89, 86});
        header_->addSubview(avatar);
        const auto& account = ZVAccountCenter::sharedInstance().account();
        auto name = label({116, tall() ? 45.0 : 27.0, 206, 16}, account ? account->name : "", 15,
                          kDarkGreen);
        header_->addSubview(name);
        auto logoff = std::make_shared<ui::Button>(ui::Rect{251, tall() ? 45.0 : 17.0, 49, 29});
        logoff->setBackgroundImage(gfx::Image::named("logoffbuttonimage"), ui::control::kNormal);
        logoff->setBackgroundImage(gfx::Image::named("logoffbuttonimagehight"),
                                   ui::control::kHighlighted);
        logoff->setTitle("注销", ui::control::kNormal);
        logoff->setTitleColor(ui::Color::white(1), ui::control::kNormal);
        logoff->titleLabel().setFont(gfx::Font::system(15));
        logoff->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
            if (weak.lock()) onLogOffButtonTouched();
        });
        header_->addSubview(logoff);
        // The white header would otherwise run into the white switch row below it.
        if (auto line = gfx::Image::named("horizonline")) {
            auto separator = std::make_shared<ui::ImageView>(line);
            separator->setFrame({0, tall() ? 149.0 : 112.0, 320, 1});
            header_->addSubview(separator);
        }
        const double textY = name->frame().maxY() + 23;
        recordText->setFrame({116, textY, textWidth, 14});
        info->setFrame({116 + textWidth + 2, tall() ? name->frame().maxY() + 17 : 60.0, 18, 25});
    } else {
        auto login = std::make_shared<ui::Button>(ui::Rect{14, tall() ? 25.0 : 10.0, 292, 46});
        if (auto bg = gfx::Image::named("entrybutton"))
            login->setBackgroundImage(bg->stretchable(22, 22), ui::control::kNormal);
        login->setTitle("登   录", ui::control::kNormal);
        login->setTitleColor(kEntryColour, ui::control::kNormal);
        login->titleLabel().setFont(gfx::Font::boldSystem(24));
        login->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
            if (weak.lock()) onLoginButtonTouched();
        });
        header_->addSubview(login);
        const double lineY = tall() ? 86 : 62;
        auto line = label({0, lineY, 320, 12}, "登录后可以同步收藏的地点和路线,随时随地使用哦", 12,
                          kEntryColour);
        line->setTextAlignment(gfx::TextAlign::kCenter);
        header_->addSubview(line);
        recordText->setFrame({24, tall() ? lineY + 12 + 21 : 86.0, textWidth, 14});
        info->setFrame({24 + textWidth + 2, tall() ? lineY + 12 + 18 : 83.0, 18, 19});
    }
    header_->addSubview(recordText);
    header_->addSubview(info);
}

void ZVMoreViewController::onLoginButtonTouched() {
    logEvent(1601);
    openURL("Zuvo://login", std::nullopt);
}

void ZVMoreViewController::viewWillAppear(bool animated) {
    ZVBaseViewController::viewWillAppear(animated);
    auto& accounts = ZVAccountCenter::sharedInstance();
    updateHeaderView(accounts.isLogin());
    if (!accounts.isLogin()) return;
    if (request_) request_->cancel();
    request_.reset();
    auto& preference = ZuvoPreference::sharedInstance();
    if (preference.unpostNavRecordDistance() != 0)
        sendRecordRequest(ZuvoAppChecks::navRecordUrl(accounts.account()->token,
                                                      preference.unpostNavRecordDistance(),
                                                      preference.unpostNavRecordSaveTime()),
                          false);
    else
        sendRecordRequest(recordURL(), false);
}

void ZVMoreViewController::viewDidAppear(bool animated) {
    ZVBaseViewController::viewDidAppear(animated);
    cityUpgrableCheck();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    importedObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
        kNVMCityPackImportedNotification, nullptr, [this, weak](const auto&) {
            if (weak.lock()) cityUpgrableCheck();
        });
}

void ZVMoreViewController::viewDidDisappear(bool animated) {
    ZVBaseViewController::viewDidDisappear(animated);
    ns::NotificationCenter::defaultCenter().remove(importedObserver_);
    importedObserver_ = 0;
}

void ZVMoreViewController::navigationBack() {
    cancelUpgrableCheck();
    if (auto* nav = navigationController()) nav->popViewController(true);
    if (bubble_) bubble_->layer().removeAll();
}

// The driving record.

void ZVMoreViewController::sendRecordRequest(const std::string& url, bool reportFailure) {
    if (request_) request_->cancel();
    request_ = net::Request::create(url);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    net::Request* mine = request_.get();
    request_->setFinished([this, weak, mine](net::Request& r) {
        if (weak.lock() && &r == mine) didFinishRequest(r);
    });
    request_->setFailed([this, weak, mine, reportFailure](net::Request& r) {
        if (weak.lock() && &r == mine && reportFailure) didFailRequest(r);
    });
    request_->start();
}

ui::View* ZVMoreViewController::navRecordView() const {
    return bubble_.get();
}

void ZVMoreViewController::fillNavRecord() {
    if (!bubble_) return;
    auto& preference = ZuvoPreference::sharedInstance();
    const bool loggedIn = ZVAccountCenter::sharedInstance().isLogin();
    const int64_t distance =
        loggedIn ? preference.navRecordDistance() + preference.unpostNavRecordDistance()
                 : preference.unpostNavRecordDistance();
    // The figure stands out in the style sheet's larger text.
    distanceLabel_->setHTML(navDistance(distance));
    rankLabel_->setText(rankText(preference.navRecordRank()));
}

void ZVMoreViewController::showNavRecord() {
    const bool loggedIn = ZVAccountCenter::sharedInstance().isLogin();
    logEvent(loggedIn ? 1603 : 1602);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    cover_ =
        std::make_shared<ui::Button>(ui::Rect{0, 0, 320, ui::Screen::main().bounds().height - 20});
    cover_->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
        if (weak.lock()) bgButtonTouch();
    });
    view()->addSubview(cover_);
    ui::View* info = header_->viewWithTag(kInfoButtonTag);
    const double top = info ? info->frame().maxY() + 4 : (loggedIn ? 84.0 : 103.0);
    // The point sits under the button's centre as each header places it.
    bubble_ = std::make_shared<RecordBubble>(ui::Rect{47, top, 230, 137}, loggedIn ? 100.3 : 54.7);
    bubble_->setTag(kRecordBubbleTag);
    distanceLabel_ = std::make_shared<ui::StyledTextLabel>(ui::Rect{0, 39.5, 230, 20});
    distanceLabel_->setFont(gfx::Font::system(15));
    distanceLabel_->setTextColor(ui::Color::white(1));
    distanceLabel_->setBackgroundColor(ui::Color::clear());
    distanceLabel_->setTextAlignment(gfx::TextAlign::kCenter);
    rankLabel_ = label({0, 74.5, 230, 15}, "", 15, ui::Color::white(1));
    rankLabel_->setTextAlignment(gfx::TextAlign::kCenter);
    bubble_->addSubview(distanceLabel_);
    bubble_->addSubview(rankLabel_);
    if (loggedIn) {
        auto refresh = std::make_shared<ui::Button>(ui::Rect{195, 16, 20, 20});
        refresh->setTag(kRefreshTag);
        refresh->setImage(gfx::Image::named("refresh.png"), ui::control::kNormal);
        refresh->setImage(gfx::Image::named("refresh_highlight.png"), ui::control::kHighlighted);
        refresh->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
            if (weak.lock()) refreshNavRecord();
        });
        bubble_->addSubview(refresh);
    }
    fillNavRecord();
    view()->addSubview(bubble_);
    bubble_->layer().remove("popDownAnimation");
    bubble_->layer().add(CAAnimationZuvo::popUpAnimationWithView(bubble_.get(), bubbleOrigin()),
                         "popUpAnimation");
}

ui::Point ZVMoreViewController::bubbleOrigin() const {
    ui::View* info = header_->viewWithTag(kInfoButtonTag);
    if (!info) return {160, 100};
    const ui::Rect f = info->frame();
    return {f.midX(), f.maxY()};
}

bool ZVMoreViewController::takeDownPanel() {
    if (!bubble_) return false;
    bgButtonTouch();
    return true;
}

void ZVMoreViewController::bgButtonTouch() {
    spinRefreshButton(false);
    if (cover_) cover_->removeFromSuperview();
    cover_.reset();
    if (!bubble_) return;
    // The bubble shrinks back into the button and leaves when the motion ends.
    auto bubble = bubble_;
    bubble_.reset();
    bubble->layer().remove("popUpAnimation");
    auto down = CAAnimationZuvo::popDownAnimationWithView(bubble.get(), bubbleOrigin());
    std::weak_ptr<ui::View> weak = bubble;
    down->onStop = [weak](ui::Animation&, bool) {
        if (auto b = weak.lock()) b->removeFromSuperview();
    };
    bubble->layer().add(down, "popDownAnimation");
}

ui::View* ZVMoreViewController::refreshButton() const {
    return bubble_ ? bubble_->viewWithTag(kRefreshTag) : nullptr;
}

void ZVMoreViewController::spinRefreshButton(bool on) {
    ui::View* button = refreshButton();
    if (!button) return;
    if (!on) {
        button->layer().remove(kRefreshSpinKey);
        return;
    }
    auto spin = ui::BasicAnimation::make("transform.rotation.z");
    spin->from = 0.0;
    spin->to = M_PI;
    spin->duration = 0.5;
    spin->repeatCount = -1;
    button->layer().add(spin, kRefreshSpinKey);
}

void ZVMoreViewController::refreshNavRecord() {
    logEvent(1612);
    spinRefreshButton(true);
    sendRecordRequest(recordURL(), true);
}

void ZVMoreViewController::didFinishRequest(net::Request& request) {
    spinRefreshButton(false);
    const auto json = JSONObject(request.responseString().value_or(""));
    if (!json || !json->isObject()) return;
    const Json::Value& ret = QMJsonMember(*json, "ret");
    if (ret.isNull() || QMJsonInt(ret) != 0) return;
    // The record sits under "response", as in the shell's own upload reply.
    const Json::Value& record = QMJsonMember(*json, "response");
    auto& preference = ZuvoPreference::sharedInstance();
    preference.setNavRecordDistance(QMJsonInt(QMJsonMember(record, "totalDistance")));
    preference.setNavRecordSaveTime(QMJsonInt(QMJsonMember(record, "totalSavedTime")));
    preference.setNavRecordRank(float(QMJsonDouble(QMJsonMember(record, "totalDistanceRank"))));
    if (ZVAccountCenter::sharedInstance().isLogin()) {
        preference.setUnpostNavRecordDistance(0);
        preference.setUnpostNavRecordSaveTime(0);
    }
    if (bubble_) {
        fillNavRecord();
        ZVToastView::showToast("刷新成功", 1.5, {0, 0});
    }
}

void ZVMoreViewController::didFailRequest(net::Request&) {
    if (!bubble_) return;
    spinRefreshButton(false);
    ZVToastView::showToast("网络不给力哦", 3, {0, 0});
}

// Logging off.

void ZVMoreViewController::onLogOffButtonTouched() {
    alert_ = std::make_shared<ZVAlertView>(
        "确认注销", "注销后本地与账号相关的信息将被删除",
        std::dynamic_pointer_cast<ZVAlertViewDelegate>(shared_from_this()), "取 消", "注 销");
    alert_->show();
}

void ZVMoreViewController::alertViewClickedButtonAtIndex(ZVAlertView&, int index) {
    alert_.reset();
    if (index == 0) return;
    // Logged off when the user centre has answered, whatever it says, or could not be reached;
    // only a cancelled request leaves the user logged in.
    struct Observer : ZVRequestModelObserver {
        std::function<void(bool)> ended;
        void modelDidFinishLoad(ZVBaseJsonRequestModel&) override { ended(true); }
        void modelDidFailLoadWithError(ZVBaseJsonRequestModel&, const ns::Error&) override {
            ended(true);
        }
        void modelDidCancelLoad(ZVBaseJsonRequestModel&) override { ended(false); }
    };
    auto observer = std::make_shared<Observer>();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    observer->ended = [this, weak](bool logOff) {
        if (!weak.lock()) return;
        if (isViewLoaded()) ZVActivityLoadingView::hideFromView(view().get());
        if (logOff) finishLogout();
    };
    const auto account = ZVAccountCenter::sharedInstance().account();
    logoutObserver_ = observer;
    logoutRequest_ = ZVBaseJsonRequestModel::make<ZVLogoutRequestModel>(account ? account->token
                                                                                : std::string());
    logoutRequest_->addObserver(logoutObserver_);
    ZVActivityLoadingView::showInView(view().get(), "");
    logoutRequest_->load();
}

void ZVMoreViewController::finishLogout() {
    ZVAccountCenter::sharedInstance().logout();
    updateHeaderView(false);
    auto& preference = ZuvoPreference::sharedInstance();
    preference.setNavRecordDistance(0);
    preference.setNavRecordSaveTime(0);
    preference.setNavRecordRank(0);
    preference.commit();
    ns::NotificationCenter::defaultCenter().post(kNotifyLogout, this);
    WebLogger::ZuvoLogger().sendLogWithEvent(2022);
}

// City pack update mark.

void ZVMoreViewController::cityUpgrableCheck() {
    auto& service = NVMCityPackService::sharedInstance();
    const auto packs = service.downloadedCityPacks();
    if (packs.empty()) return;
    cancelUpgrableCheck();
    upgrableQuery_ = std::make_shared<NVMUpgradableCityPackQuery>(service, packs);
    upgrableQuery_->setUpgradableDelegate(
        std::dynamic_pointer_cast<NVMUpgradableCityPackQueryDelegate>(shared_from_this()));
    upgrableQuery_->start();
}

void ZVMoreViewController::cancelUpgrableCheck() {
    if (!upgrableQuery_) return;
    upgrableQuery_->cancel();
    upgrableQuery_->setUpgradableDelegate({});
    upgrableQuery_.reset();
}

void ZVMoreViewController::upgradableCityPackQuery(NVMUpgradableCityPackQuery&, bool available,
                                                   const std::vector<NVMCityPackPtr>&) {
    ui::Button* city = entries_[0].get();
    ui::View* mark = city->viewWithTag(kCityMarkTag);
    if (available && !mark) {
        auto badge = std::make_shared<ui::ImageView>(gfx::Image::named("red_circle.png"));
        const ns::Size s = badge->image() ? badge->image()->size() : ns::Size{10, 10};
        badge->setFrame({city->bounds().width - s.width / 2, -s.height / 2, s.width, s.height});
        badge->setTag(kCityMarkTag);
        city->addSubview(badge);
    } else if (!available && mark) {
        mark->removeFromSuperview();
    }
}
