#include "app/Favourites/ZVLoginViewController.h"

#include <regex>
#include <typeinfo>

#include "Common/Log/WebLogger.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Kit/ZVToastView.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Device.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace account_form {
namespace {

bool isScreen(const ui::ViewController& vc, const char* name) {
    return std::string(typeid(vc).name()).find(name) != std::string::npos;
}

}  // namespace

std::shared_ptr<ZVInsetsTextField> addRow(ui::View& parent, const ui::Rect& frame,
                                          const std::string& label, int rowTag, int labelTag,
                                          int fieldTag, double labelX) {
    const auto sheet = ZVStyleSheet::globalSheet();
    auto row = std::make_shared<ui::ImageView>(frame);
    if (auto image = UIImageCommonExtension::imageWithName("textfield"))
        row->setImage(image->stretchable(21, 0));
    row->setUserInteractionEnabled(true);
    row->setTag(rowTag);
    auto separator =
        std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("seperatorH"));
    separator->setFrame({76, 6, 2, 35});
    row->addSubview(separator);
    auto title = std::make_shared<ui::Label>(labelX > 0 ? ui::Rect{labelX, 0, 60, kRowHeight}
                                                        : ui::Rect{0, 0, 76, kRowHeight});
    title->setText(label);
    title->setFont(gfx::Font::system(16));
    title->setTextAlignment(gfx::TextAlign::kCenter);
    title->setTextColor(sheet->darkGreenTextColor());
    title->setBackgroundColor(ui::Color::clear());
    title->setTag(labelTag);
    if (labelX > 0)
        title->sizeToFit(), title->setFrame({labelX, 0, title->frame().width, kRowHeight});
    row->addSubview(title);
    auto field = std::make_shared<ZVInsetsTextField>(ui::Rect{60, 0, frame.width - 60, kRowHeight});
    field->insetText = 20;
    field->insetPlaceHolder = 20;
    field->setFont(gfx::Font::system(16));
    field->setClearButtonMode(ui::TextField::ViewMode::kWhileEditing);
    field->setTag(fieldTag);
    row->addSubview(field);
    parent.addSubview(row);
    return field;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool isMobileNumber(const std::string& number) {
    static const std::regex kRule("(13[0-9]|14[57]|15[012356789]|18[02356789])\\d{8}");
    return number.size() == 11 && std::regex_match(number, kRule);
}

std::shared_ptr<ui::ViewController> returnPoint(const ui::ViewController& screen,
                                                bool* isFavourites) {
    auto* nav = screen.navigationController();
    if (!nav) return nullptr;
    for (const auto& vc : nav->viewControllers()) {
        const bool favourites = isScreen(*vc, "ZVFavouritesViewController");
        if (favourites || isScreen(*vc, "ZVMoreViewController")) {
            if (isFavourites) *isFavourites = favourites;
            return vc;
        }
    }
    return nullptr;
}

std::shared_ptr<ui::ViewController> settingsScreen(const ui::ViewController& screen) {
    auto* nav = screen.navigationController();
    if (!nav) return nullptr;
    for (const auto& vc : nav->viewControllers())
        if (isScreen(*vc, "ZVMoreViewController")) return vc;
    return nullptr;
}

bool stackHoldsFavourites(const ui::ViewController& screen) {
    auto* nav = screen.navigationController();
    if (!nav) return false;
    for (const auto& vc : nav->viewControllers())
        if (isScreen(*vc, "ZVFavouritesViewController")) return true;
    return false;
}

void showToast(const std::string& text, int maxSkipPageCount) {
    ZVToastView::showToast(text, kToastSeconds, {0, 0}, maxSkipPageCount);
}

}  // namespace account_form

namespace {

void logEvent(int event) {
    WebLogger::ZuvoLogger().sendLogWithEvent(event);
}

bool tall() {
    return ns::Device::current().isTallScreen();
}

}  // namespace

ZVLoginViewController::ZVLoginViewController(const std::string&, const ui::URLQuery&) {}

ZVLoginViewController::~ZVLoginViewController() {
    if (requestModel_) requestModel_->removeObserver(this);
}

void ZVLoginViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    setCaption("登录");
    logEvent(2001);
    auto& root = *view();
    root.setBackgroundColor(ui::Color::white(1));
    const auto sheet = ZVStyleSheet::globalSheet();
    const double w = root.bounds().width;
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, w, 222});
    header->setBackgroundColor(sheet->faceTinColor());
    header->setTag(kHeaderPanel);
    auto dismiss = std::make_shared<ui::Button>(header->bounds());
    dismiss->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) {
        account_->resignFirstResponder();
        password_->resignFirstResponder();
    });
    header->addSubview(dismiss);
    root.addSubview(header);
    const double accountY = tall() ? 25 : 14, passwordY = tall() ? 76 : 65;
    account_ = account_form::addRow(*header, {16, accountY, w - 32, account_form::kRowHeight},
                                    "帐 号", kAccountRow, kAccountLabel, kAccountField);
    account_->setPlaceholder("手机号或Zuvo账号");
    account_->keyboardType = ui::TextField::KeyboardType::kEmail;
    account_->returnKeyType = ui::TextField::ReturnKey::kNext;
    password_ = account_form::addRow(*header, {16, passwordY, w - 32, account_form::kRowHeight},
                                     "密 码", kPasswordRow, kPasswordLabel, kPasswordField);
    password_->setSecureTextEntry(true);
    password_->returnKeyType = ui::TextField::ReturnKey::kDone;
    auto self = std::dynamic_pointer_cast<ZVLoginViewController>(shared_from_this());
    account_->setDelegate(self);
    password_->setDelegate(self);

    forgot_ = std::make_shared<ui::Button>();
    forgot_->setTitle("忘记密码", ui::control::kNormal);
    forgot_->titleLabel().setFont(gfx::Font::system(15));
    forgot_->setTitleColor(sheet->greenTextColor(), ui::control::kNormal);
    forgot_->setTag(kForgotButton);
    const double forgotWidth = gfx::Font::system(15).measure("忘记密码").width;
    forgot_->setFrame({w - 32 - forgotWidth, passwordY, forgotWidth, account_form::kRowHeight});
    forgot_->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) { getPassword(); });
    header->addSubview(forgot_);

    const double buttonsY = passwordY + account_form::kRowHeight + 21;
    auto enrollButton = UIButtonExtentions::greenButtonWithTitle("注 册", [this] { enroll(); });
    enrollButton->setFrame({55, buttonsY, 87, 35});
    enrollButton->setTag(kEnrollButton);
    header->addSubview(enrollButton);
    auto loginButton = UIButtonExtentions::greenButtonWithTitle("登 录", [this] {
        logEvent(2004);
        login();
    });
    loginButton->setFrame({182, buttonsY, 87, 35});
    loginButton->setTag(kLoginButton);
    header->addSubview(loginButton);

    auto other = std::make_shared<ui::Label>();
    other->setText("使用其他账号登录：");
    other->setFont(gfx::Font::system(15));
    other->setTextColor(sheet->darkGreenTextColor());
    other->setBackgroundColor(ui::Color::clear());
    other->sizeToFit();
    other->setFrame(
        {14, 222 + (tall() ? 40.0 : 15.0), other->frame().width, other->frame().height});
    other->setTag(kOtherAccountsLabel);
    root.addSubview(other);
    struct Provider {
        const char* image;
        const char* highlighted;
        const char* title;
        const char* word;
        int tag, event;
        double x;
    };
    const Provider providers[] = {
        {"sina", "sina_hightlight", "新浪微博", "sina", kSinaButton, 2006, 10},
        {"qq", "qq_hightlight", "QQ", "qq", kQQButton, 2007, (w - 40) / 3 + 20},
        {"renren", "renren_hightlight", "人人", "renren", kRenrenButton, 2008,
         (w - 40) * 2 / 3 + 30},
    };
    const double providerY = other->frame().y + other->frame().height + 15;
    for (const auto& p : providers) {
        auto button = std::make_shared<ui::Button>(ui::Rect{p.x, providerY, 90, 87});
        if (auto image = UIImageCommonExtension::imageWithName(p.image)) {
            button->setImage(image, ui::control::kNormal);
            button->setImage(UIImageCommonExtension::imageWithName(p.highlighted),
                             ui::control::kHighlighted);
        } else {
            // Without the providers' pictures the buttons carry their names.
            button->setTitle(p.title, ui::control::kNormal);
            button->setTitleColor(sheet->darkGreenTextColor(), ui::control::kNormal);
            button->setBackgroundColor(sheet->faceTinColor());
        }
        button->setTag(p.tag);
        const std::string word = p.word;
        const int event = p.event;
        button->addTarget(ui::control::kTouchUpInside,
                          [this, word, event](ui::Control&) { thirdPartyLogin(word, event); });
        root.addSubview(button);
    }  // The account is what a person types first: the keys go there before any click.
    account_->becomeFirstResponder();
}

void ZVLoginViewController::viewDidUnload() {
    hideLoading();
    ZVBaseViewController::viewDidUnload();
}

void ZVLoginViewController::navigationBack() {
    logEvent(2002);
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void ZVLoginViewController::enroll() {
    logEvent(2009);
    openURL("Zuvo://enroll", std::nullopt);
}

void ZVLoginViewController::getPassword() {
    logEvent(2010);
    openURL("Zuvo://passwordReset", std::nullopt);
}

void ZVLoginViewController::thirdPartyLogin(const std::string& provider, int event) {
    logEvent(event);
    openURL("Zuvo://thirdPartyLogin", ui::URLQuery{{"provider", provider}});
}

void ZVLoginViewController::login() {
    account_->resignFirstResponder();
    password_->resignFirstResponder();
    const std::string account = account_form::trimmed(account_->text());
    const std::string password = account_form::trimmed(password_->text());
    if (account.empty()) return account_form::showToast("还没输入账号呦");
    if (password.empty()) return account_form::showToast("还没输入密码呦");
    if (requestModel_) requestModel_->removeObserver(this);
    requestModel_ =
        ZVBaseJsonRequestModel::make<ZVLoginRequestModel>(account, ZVUserCenterDigest(password));
    requestModel_->addObserver(
        std::dynamic_pointer_cast<ZVRequestModelObserver>(shared_from_this()));
    requestModel_->load();
    ZVActivityLoadingView::showInView(view().get(), "");
}

void ZVLoginViewController::hideLoading() {
    if (isViewLoaded()) ZVActivityLoadingView::hideFromView(view().get());
}

void ZVLoginViewController::modelDidFinishLoad(ZVBaseJsonRequestModel& model) {
    if (&model != requestModel_.get()) return;
    hideLoading();
    switch (model.errCode()) {
        case 0:
            break;
        case 102:
            account_->setText("");
            password_->setText("");
            return account_form::showToast("这个账号还没有注册过呦");
        case 101:
        case 103:
            password_->setText("");
            return account_form::showToast("账号或密码出错啦");
        case 104:
            password_->setText("");
            return account_form::showToast("密码只能是6-16位数字或字母哦");
        default:
            return account_form::showToast("请求失败，请再试一次吧");
    }
    // A 0 that stored no account has logged nobody in.
    const auto* account = dynamic_cast<const ZVAccountRequestModel*>(&model);
    if (!account || !account->accountStored())
        return account_form::showToast("请求失败，请再试一次吧");
    ns::NotificationCenter::defaultCenter().post(kNotifyUserLogin, this);
    account_->resignFirstResponder();
    password_->resignFirstResponder();
    if (!account_form::stackHoldsFavourites(*this)) account_form::showToast("登录成功", 1);
    if (auto* nav = navigationController()) nav->popViewController(true);
    logEvent(2005);
}

void ZVLoginViewController::modelDidFailLoadWithError(ZVBaseJsonRequestModel& model,
                                                      const ns::Error&) {
    if (&model != requestModel_.get()) return;
    hideLoading();
    account_form::showToast("网络不给力哦");
}

void ZVLoginViewController::modelDidCancelLoad(ZVBaseJsonRequestModel& model) {
    if (&model == requestModel_.get()) hideLoading();
}

bool ZVLoginViewController::shouldChangeCharacters(ui::TextField& field, size_t, size_t,
                                                   const std::string& replacement) {
    if (&field == password_.get())
        forgot_->setHidden(!(replacement.empty() && ns::text::utf16Length(field.text()) <= 1));
    return true;
}

bool ZVLoginViewController::shouldClear(ui::TextField& field) {
    if (&field == password_.get()) forgot_->setHidden(false);
    return true;
}

bool ZVLoginViewController::shouldReturn(ui::TextField& field) {
    if (&field == account_.get()) {
        password_->becomeFirstResponder();
    } else {
        logEvent(2003);
        login();
    }
    return true;
}
