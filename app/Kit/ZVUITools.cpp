#include "app/Kit/ZVUITools.h"

#include "app/Kit/ZVDeviceDetection.h"
#include "platform/fakes/Composers.h"
#include "platform/ns/Bundle.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

namespace {

std::shared_ptr<ui::AlertView>& shared() {
    static std::shared_ptr<ui::AlertView> alert;
    return alert;
}

void showShared(const std::string& message, const std::string& button) {
    ZVUITools::closeAlertView();
    const std::string title = "\n" + ns::Bundle::main().displayName();
    shared() = std::make_shared<ui::AlertView>(
        title, message, std::weak_ptr<ui::AlertViewDelegate>(), button, std::vector<std::string>{});
    shared()->show();
}

}  // namespace

std::string ZVUITools::cleanPhoneNumber(const std::string& number) {
    std::string out;
    for (char c : number) {
        if (c != ' ' && c != '(' && c != ')' && c != '-') out += c;
    }
    return out;
}

void ZVUITools::sendSms(const std::string& number) {
    if (ZVDeviceDetection::isIPodTouch()) {
        showAlertViewWithMessage("sorry，该设备不能发送短信呦");
        return;
    }
    ui::Application::shared().openURL("sms:" + cleanPhoneNumber(number));
}

void ZVUITools::makeCall(const std::string& number) {
    if (ZVDeviceDetection::isIPodTouch()) {
        showAlertViewWithMessage("sorry，该设备不能拨打电话呦");
        return;
    }
    ui::Application::shared().openURL("tel:" + cleanPhoneNumber(number));
}

void ZVUITools::sendSmsWithPhoneNumbers(
    const std::vector<std::string>& numbers, const std::string& body,
    std::weak_ptr<platform::compose::MessageComposerDelegate> delegate) {
    if (!platform::compose::MessageComposer::canSendText()) {
        sendSms(numbers.empty() ? std::string() : numbers.front());
        return;
    }
    auto composer = std::make_shared<platform::compose::MessageComposer>();
    composer->setDelegate(std::move(delegate));
    composer->setBody(body);
    composer->setRecipients(numbers);
    composer->present();
}

void ZVUITools::showAlertViewWithMessage(const std::string& message) {
    showShared(message, "确定");
}

void ZVUITools::showNoCancelAlertViewWithMessage(const std::string& message) {
    showShared(message, "");
}

void ZVUITools::closeAlertView() {
    if (!shared()) return;
    shared()->dismiss(0, true);
    shared().reset();
}

std::shared_ptr<ui::AlertView> ZVUITools::sharedAlert() {
    return shared();
}
