#include "app/Home/ZVFeedbackViewController.h"

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/net/Request.h"
#include "platform/ns/Device.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr double kToastSeconds = 3;

std::string unsubmittedFeedback() {
    return ZuvoPreference::sharedInstance().unSubmitFeedback().value_or("");
}
void setUnsubmittedFeedback(const std::string& text) {
    auto& preference = ZuvoPreference::sharedInstance();
    preference.setUnSubmitFeedback(text.empty() ? std::nullopt : std::optional<std::string>(text));
    preference.commit();
}

std::string trimmed(const std::string& text, const char* blanks) {
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

ZVFeedbackViewController::ZVFeedbackViewController() = default;

ZVFeedbackViewController::~ZVFeedbackViewController() {
    for (auto token : observers_) ns::NotificationCenter::defaultCenter().remove(token);
    cancelRequest();
}

std::string ZVFeedbackViewController::trimmedOfBlanks(const std::string& text) {
    return trimmed(text, " \t");
}

std::vector<std::pair<std::string, std::string>> ZVFeedbackViewController::formFields(
    const std::string& text) {
    return {{"os", "iOS"},
            {"apptype", "phone"},
            {"product", "Zuvo"},
            {"device", UIDeviceExtension::keychainUDID()},
            {"manufacturer", "Apple"},
            {"model", UIDeviceExtension::platform()},
            {"platform", ns::Device::current().systemVersion},
            {"feedback", trimmedOfBlanks(text)},
            {"version", std::to_string(UIApplicationExtension::versionCode())}};
}

void ZVFeedbackViewController::loadView() {
    ZVBaseViewController::loadView();
    textView_ = std::make_shared<ui::TextView>(ui::Rect{14, 16, 288, 107});
    textView_->layer().setCornerRadius(10);
    textView_->setFont(gfx::Font::system(15));
    textView_->setBackgroundColor(ui::Color::white(1));
    textView_->setEditable(true);
    view()->addSubview(textView_);

    placeholder_ = std::make_shared<ui::Label>(ui::Rect{33, 27, 300, 18});
    placeholder_->setText("请填写你的意见、建议或遇到的问题");
    placeholder_->setTextColor(ui::Color::hex(0xB2B2B2));
    placeholder_->setFont(gfx::Font::system(15));
    placeholder_->setBackgroundColor(ui::Color::clear());

    const std::string draft = unsubmittedFeedback();
    if (!draft.empty())
        textView_->setText(draft);
    else
        view()->addSubview(placeholder_);

    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    submitButton_ = UIButtonExtentions::greenButtonWithTitle("提 交", [this, weak] {
        if (weak.lock()) submitFeedback();
    });
    submitButton_->setFrame({117, textView_->frame().maxY() + 3, 87, 37});
    submitButton_->setEnabled(!trimmed(textView_->text(), " \t\r\n").empty());
    view()->addSubview(submitButton_);
}

void ZVFeedbackViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    textView_->setDelegate(std::dynamic_pointer_cast<ui::TextViewDelegate>(shared_from_this()));
    setCaption("意见反馈");
    // A process in the background may be ended without another word: the text is kept when the
    // application leaves the foreground, not only when the screen goes.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto& center = ns::NotificationCenter::defaultCenter();
    for (const char* name : {ns::notify::kDidEnterBackground, ns::notify::kWillTerminate})
        observers_.push_back(center.addObserver(name, nullptr, [this, weak](const auto&) {
            if (weak.lock()) saveDraft();
        }));
}

void ZVFeedbackViewController::saveDraft() {
    if (!submitted_ && textView_) setUnsubmittedFeedback(trimmedOfBlanks(textView_->text()));
}

void ZVFeedbackViewController::viewDidAppear(bool animated) {
    ZVBaseViewController::viewDidAppear(animated);
    textView_->becomeFirstResponder();
}

bool ZVFeedbackViewController::placeholderShown() const {
    return placeholder_ && placeholder_->superview() != nullptr;
}

bool ZVFeedbackViewController::shouldChangeText(ui::TextView& tv, size_t, size_t length,
                                                const std::string& replacement) {
    const size_t now = QMUtf16(tv.text()).size();
    return now - std::min(length, now) + QMUtf16(replacement).size() <= kFeedbackMaxLength;
}

void ZVFeedbackViewController::didChange(ui::TextView&) {
    refreshPlaceholderAndButton();
}

void ZVFeedbackViewController::refreshPlaceholderAndButton() {
    const std::string& text = textView_->text();
    if (text.empty() && !placeholderShown())
        view()->addSubview(placeholder_);
    else if (!text.empty() && placeholderShown())
        placeholder_->removeFromSuperview();
    submitButton_->setEnabled(!trimmedOfBlanks(text).empty());
}

// One toast whether or not the keyboard shows: a failure that arrives with the keyboard
// already down still has to be told.
void ZVFeedbackViewController::toastOnce(const std::string& text) {
    ZVToastView::showToast(text, kToastSeconds, ui::Point{0, 0}, 1);
}

void ZVFeedbackViewController::submitFeedback() {
    const std::string text = trimmedOfBlanks(textView_->text());
    if (text.empty()) {
        toastOnce("请输入你的建议");
        return;
    }
    textView_->resignFirstResponder();
    cancelRequest();
    request_ = net::Request::create(ServerHosts::apiEngineHost() + kFeedbackPath);
    request_->setFormCharset(net::kGbk);
    request_->setTimeout(kFeedbackTimeoutSeconds);
    for (auto& [key, value] : formFields(text)) request_->addPostValue(key, value);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    request_->setFinished([this, weak](net::Request& r) {
        if (weak.lock() && &r == request_.get()) didFinishSubmitFeedback(r);
    });
    request_->setFailed([this, weak](net::Request& r) {
        if (weak.lock() && &r == request_.get()) didFailSubmitFeedback(r);
    });
    request_->start();
    showLoadingView();
}

void ZVFeedbackViewController::showLoadingView() {
    ZVActivityLoadingView::showInView(view().get(), "正在提交，请稍候");
}

void ZVFeedbackViewController::hideLoadingView() {
    if (isViewLoaded()) ZVActivityLoadingView::hideFromView(view().get());
}

void ZVFeedbackViewController::didFinishSubmitFeedback(net::Request& request) {
    // Only an accepted post is a sent opinion; anything else keeps the text for another try.
    if (request.status() < 200 || request.status() >= 300) return didFailSubmitFeedback(request);
    request_.reset();
    hideLoadingView();
    ZVToastView::showToast("已提交，感谢你的反馈!", kToastSeconds, ui::Point{0, 0}, 1);
    submitted_ = true;
    setUnsubmittedFeedback("");
    navigationBack();
}

void ZVFeedbackViewController::didFailSubmitFeedback(net::Request&) {
    request_.reset();
    hideLoadingView();
    toastOnce("网络不给力哦");
}

void ZVFeedbackViewController::viewWillDisappear(bool animated) {
    ZVBaseViewController::viewWillDisappear(animated);
    saveDraft();
    cancelRequest();
    hideLoadingView();
}

void ZVFeedbackViewController::cancelRequest() {
    if (!request_) return;
    request_->cancel();
    request_.reset();
}

void ZVFeedbackViewController::navigationBack() {
    if (auto* nav = navigationController()) nav->popViewController(true);
}
