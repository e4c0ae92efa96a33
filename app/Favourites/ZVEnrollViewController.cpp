#include "app/Favourites/ZVEnrollViewController.h"

#include <any>

#include "Common/Log/WebLogger.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVStyleSheet.h"
#include "platform/ns/Device.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

// One countdown for every code screen of the process.
int gCounter = 0;

void logEvent(int event) {
    WebLogger::ZuvoLogger().sendLogWithEvent(event);
}

std::string queryText(const ui::URLQuery& query, const char* key) {
    auto it = query.find(key);
    if (it == query.end()) return {};
    if (const auto* s = std::any_cast<std::string>(&it->second)) return *s;
    if (const auto* c = std::any_cast<const char*>(&it->second)) return *c;
    return {};
}

void faceBackground(ui::View& root, const std::function<void()>& dismiss) {
    root.setBackgroundColor(ZVStyleSheet::globalSheet()->faceTinColor());
    auto button = std::make_shared<ui::Button>(root.bounds());
    button->addTarget(ui::control::kTouchUpInside, [dismiss](ui::Control&) { dismiss(); });
    root.addSubview(button);
}

}  // namespace

// Registration.

ZVEnrollViewController::ZVEnrollViewController(const std::string&, const ui::URLQuery&) {}

ZVEnrollViewController::~ZVEnrollViewController() {
    if (requestModel_) requestModel_->removeObserver(this);
}

void ZVEnrollViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    setCaption("注册");
    logEvent(2011);
    auto& root = *view();
    faceBackground(root, [this] {
        phone_->resignFirstResponder();
        password_->resignFirstResponder();
    });
    const bool tall = ns::Device::current().isTallScreen();
    const double w = root.bounds().width;
    const double phoneY = tall ? 25 : 14, passwordY = tall ? 76 : 65;
    phone_ = account_form::addRow(root, {16, phoneY, w - 32, account_form::kRowHeight}, "手机号码",
                                  kPhoneRow, kPhoneLabel, kPhoneField, 11);
    phone_->keyboardType = ui::TextField::KeyboardType::kNumberPad;
    phone_->returnKeyType = ui::TextField::ReturnKey::kNext;
    password_ = account_form::addRow(root, {16, passwordY, w - 32, account_form::kRowHeight},
                                     "密 码", kPasswordRow, kPasswordLabel, kPasswordField);
    password_->setPlaceholder("6-16位数字、字母或符号");
    password_->setSecureTextEntry(true);
    password_->returnKeyType = ui::TextField::ReturnKey::kDone;
    auto self = std::dynamic_pointer_cast<ZVEnrollViewController>(shared_from_this());
    phone_->setDelegate(self);
    password_->setDelegate(self);
    auto nextButton = UIButtonExtentions::greenButtonWithTitle("下一步", [this] { next(); });
    nextButton->setFrame({(w - 87) / 2, passwordY + account_form::kRowHeight + 21, 87, 35});
    nextButton->setTag(kNextButton);
    root.addSubview(nextButton);
    phone_->becomeFirstResponder();
}

void ZVEnrollViewController::viewDidUnload() {
    if (isViewLoaded()) ZVActivityLoadingView::hideFromView(view().get());
    ZVBaseViewController::viewDidUnload();
}

void ZVEnrollViewController::navigationBack() {
    logEvent(2012);
    if (auto* nav = navigationController()) nav->popViewController(true);
}

bool ZVEnrollViewController::shouldReturn(ui::TextField& field) {
    if (&field == phone_.get())
        password_->becomeFirstResponder();
    else
        next();
    return true;
}

void ZVEnrollViewController::next() {
    logEvent(2013);
    phone_->resignFirstResponder();
    password_->resignFirstResponder();
    const std::string phone = account_form::trimmed(phone_->text());
    const std::string password = account_form::trimmed(password_->text());
    if (phone.empty()) return account_form::showToast("还没输入手机号呦");
    if (password.empty()) return account_form::showToast("还没输入密码呦");
    if (!account_form::isMobileNumber(phone)) {
        phone_->setText("");
        password_->setText("");
        return account_form::showToast("请输入11位有效的手机号码哦");
    }
    if (requestModel_) {
        requestModel_->removeObserver(this);
        requestModel_->cancel();
    }
    ZVActivityLoadingView::showInView(view().get(), "");
    requestModel_ = ZVBaseJsonRequestModel::make<ZVEnrollRequestModel>(phone, password);
    requestModel_->addObserver(
        std::dynamic_pointer_cast<ZVRequestModelObserver>(shared_from_this()));
    requestModel_->load();
}

void ZVEnrollViewController::modelDidFinishLoad(ZVBaseJsonRequestModel& model) {
    ZVActivityLoadingView::hideFromView(view().get());
    if (&model != requestModel_.get()) return;
    auto clear = [this](bool phone) {
        if (phone) phone_->setText("");
        password_->setText("");
    };
    switch (model.errCode()) {
        case 0:
            break;
        case 111:
            clear(true);
            return account_form::showToast("这个号码已经注册过了，可以直接登录呦");
        case 112:
            clear(true);
            return account_form::showToast("请输入11位有效的手机号码哦");
        case 117:
            clear(false);
            return account_form::showToast("密码只限于6-16位哦");
        case 119:
            clear(false);
            return account_form::showToast("密码中不能包含特殊字符呦");
        case 120:
            clear(false);
            return account_form::showToast("密码只能是6-16位数字、字母或基本符号哦");
        default:
            return account_form::showToast("请求失败，请再试一次吧");
    }
    if (requestModel_->telephone.empty() || requestModel_->password.empty()) return;
    auto screen = std::dynamic_pointer_cast<ZVVerifyCodeInputViewController>(
        openURL("Zuvo://verifyCodeInput", ui::URLQuery{{"telephone", requestModel_->telephone}}));
    if (screen) screen->setPassword(requestModel_->password);
    logEvent(2014);
}

void ZVEnrollViewController::modelDidFailLoadWithError(ZVBaseJsonRequestModel&, const ns::Error&) {
    ZVActivityLoadingView::hideFromView(view().get());
    account_form::showToast("网络不给力哦");
}

void ZVEnrollViewController::modelDidCancelLoad(ZVBaseJsonRequestModel&) {
    ZVActivityLoadingView::hideFromView(view().get());
}

// Verification code.

ZVVerifyCodeInputViewController::ZVVerifyCodeInputViewController(const std::string&,
                                                                 const ui::URLQuery& query)
    : telephone_(queryText(query, "telephone")) {}

ZVVerifyCodeInputViewController::ZVVerifyCodeInputViewController(std::string telephone,
                                                                 std::string password)
    : telephone_(std::move(telephone)), password_(std::move(password)) {}

ZVVerifyCodeInputViewController::~ZVVerifyCodeInputViewController() {
    stopCountDown();
    for (ZVBaseJsonRequestModel* m : {static_cast<ZVBaseJsonRequestModel*>(confirmModel_.get()),
                                      static_cast<ZVBaseJsonRequestModel*>(verifyCodeModel_.get())})
        if (m) m->removeObserver(this);
}

int ZVVerifyCodeInputViewController::counter() {
    return gCounter;
}

void ZVVerifyCodeInputViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    setCaption("注册");
    logEvent(2015);
    auto& root = *view();
    faceBackground(root, [this] { code_->resignFirstResponder(); });
    const auto sheet = ZVStyleSheet::globalSheet();
    const double w = root.bounds().width;
    sent_ = std::make_shared<ui::Label>();
    sent_->setText("验证码已通过短信发送到你手机");
    sent_->setFont(gfx::Font::system(15));
    sent_->setTextColor(sheet->darkGreenTextColor());
    sent_->setBackgroundColor(ui::Color::clear());
    sent_->sizeToFit();
    sent_->setFrame({20, 30, sent_->frame().width, sent_->frame().height});
    sent_->setTag(kSentLabel);
    root.addSubview(sent_);
    code_ = account_form::addRow(root, {16, 65, w - 32, account_form::kRowHeight}, "验证码",
                                 kCodeRow, kCodeLabel, kCodeField);
    code_->setPlaceholder("请输入你收到的验证码");
    code_->returnKeyType = ui::TextField::ReturnKey::kDone;
    const double y = 65 + account_form::kRowHeight + 21;
    again_ = UIButtonExtentions::greenButtonWithTitle("", [this] { reget(); });
    again_->setFrame({(w / 2 - 96) / 2, y, 96, 35});
    again_->setTag(kAgainButton);
    countdown_ = std::make_shared<ui::Label>(ui::Rect{4, 0, 24, 35});
    countdown_->setFont(gfx::Font::system(12));
    countdown_->setTextColor(sheet->darkGreenTextColor());
    countdown_->setTextAlignment(gfx::TextAlign::kCenter);
    countdown_->setBackgroundColor(ui::Color::clear());
    countdown_->setTag(kCountdownLabel);
    again_->addSubview(countdown_);
    auto title = std::make_shared<ui::Label>(ui::Rect{28, 0, 64, 35});
    title->setText("重新获取");
    title->setFont(gfx::Font::boldSystem(15));
    title->setTextColor(ui::Color::white(1));
    title->setTextAlignment(gfx::TextAlign::kCenter);
    title->setBackgroundColor(ui::Color::clear());
    title->setTag(kAgainTitle);
    again_->addSubview(title);
    root.addSubview(again_);
    auto completeButton = UIButtonExtentions::greenButtonWithTitle("完 成", [this] { complete(); });
    completeButton->setFrame({w / 2 + (w / 2 - 87) / 2, y, 87, 35});
    completeButton->setTag(kCompleteButton);
    root.addSubview(completeButton);
    code_->becomeFirstResponder();
    countDown();
}

void ZVVerifyCodeInputViewController::viewDidUnload() {
    stopCountDown();
    if (isViewLoaded()) ZVActivityLoadingView::hideFromView(view().get());
    ZVBaseViewController::viewDidUnload();
}

void ZVVerifyCodeInputViewController::navigationBack() {
    logEvent(2016);
    stopCountDown();
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void ZVVerifyCodeInputViewController::stopCountDown() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void ZVVerifyCodeInputViewController::countDown() {
    stopCountDown();
    gCounter = kCountdownSeconds;
    countdown_->setText(std::to_string(gCounter));
    again_->setEnabled(false);
    std::weak_ptr<ZVVerifyCodeInputViewController> weak =
        std::dynamic_pointer_cast<ZVVerifyCodeInputViewController>(shared_from_this());
    timer_ = ns::Timer::scheduled(1, true, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
}

void ZVVerifyCodeInputViewController::tick() {
    --gCounter;
    if (gCounter <= 0) {
        stopCountDown();
        again_->setEnabled(true);
        countdown_->setText("");
    } else {
        countdown_->setText(std::to_string(gCounter));
    }
}

void ZVVerifyCodeInputViewController::complete() {
    logEvent(2017);
    code_->resignFirstResponder();
    const std::string code = account_form::trimmed(code_->text());
    if (code.empty()) return account_form::showToast("还没输入验证码呦");
    if (confirmModel_) confirmModel_->removeObserver(this);
    confirmModel_ = ZVBaseJsonRequestModel::make<ZVEnrollConfirmRequestModel>(telephone_, code);
    confirmModel_->addObserver(
        std::dynamic_pointer_cast<ZVRequestModelObserver>(shared_from_this()));
    confirmModel_->load();
    ZVActivityLoadingView::showInView(view().get(), "");
}

void ZVVerifyCodeInputViewController::reget() {
    logEvent(2018);
    countDown();
    sent_->setHidden(true);
    if (verifyCodeModel_) verifyCodeModel_->removeObserver(this);
    verifyCodeModel_ = ZVBaseJsonRequestModel::make<ZVEnrollRequestModel>(telephone_, password_);
    verifyCodeModel_->addObserver(
        std::dynamic_pointer_cast<ZVRequestModelObserver>(shared_from_this()));
    verifyCodeModel_->load();
    ZVActivityLoadingView::showInView(view().get(), "");
}

void ZVVerifyCodeInputViewController::modelDidFinishLoad(ZVBaseJsonRequestModel& model) {
    ZVActivityLoadingView::hideFromView(view().get());
    if (&model == verifyCodeModel_.get()) {
        sent_->setHidden(false);
        return;
    }
    if (&model != confirmModel_.get()) return;
    switch (model.errCode()) {
        case 0:
            break;
        case 115:
            code_->setText("");
            return account_form::showToast("验证码不正确哦");
        case 118:
            code_->setText("");
            return account_form::showToast("验证码失效啦，重新获取吧");
        default:
            return account_form::showToast("请求失败，请再试一次吧");
    }
    ns::NotificationCenter::defaultCenter().post(kNotifyUserEnroll, this);
    if (auto settings = account_form::settingsScreen(*this))
        if (auto* nav = navigationController()) nav->popToViewController(settings.get(), true);
}

void ZVVerifyCodeInputViewController::modelDidFailLoadWithError(ZVBaseJsonRequestModel&,
                                                                const ns::Error&) {
    ZVActivityLoadingView::hideFromView(view().get());
    account_form::showToast("网络不给力哦");
}

void ZVVerifyCodeInputViewController::modelDidCancelLoad(ZVBaseJsonRequestModel&) {
    ZVActivityLoadingView::hideFromView(view().get());
}
