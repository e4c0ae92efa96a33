#include "app/Kit/ZVUITools.h"

#include <algorithm>

#include "platform/ns/Bundle.h"
#include "platform/ns/Device.h"
#include "platform/ns/Notification.h"
#include "platform/phone/Composers.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

namespace {

std::shared_ptr<ui::AlertView>& shared() {
    static auto* alert = new std::shared_ptr<ui::AlertView>;  // lives as long as the process
    return *alert;
}

std::string alertTitle() {
    return "\n" + ns::Bundle::main().displayName();
}

void showShared(const std::string& message, const std::string& button) {
    ZVUITools::closeAlertView();
    std::vector<std::string> none;
    auto alert = std::make_shared<ui::AlertView>(
        alertTitle(), message, std::weak_ptr<ui::AlertViewDelegate>(), button, none);
    shared() = alert;
    alert->show();
}

}  // namespace

int ZVDeviceDetection::detectDevice() {
    const ns::Device d = ns::Device::current();
    if (d.model == "iPhone Simulator") return 1;
    if (d.model == "iPad") return 11;
    if (d.model == "iPod Touch" || d.model == "iPod touch" || d.model == "iPod") return 2;
    const std::pair<const char*, int> machines[] = {
        {"iPhone1,1", 6}, {"iPhone1,2", 7}, {"iPhone2,1", 8}, {"iPhone3,1", 9}, {"iPhone4,1", 10}};
    for (const auto& [machine, code] : machines) {
        if (d.machine == machine) return code;
    }
    return 12;
}

bool ZVDeviceDetection::isIPodTouch() {
    const int code = detectDevice();
    return code == 2 || code == 11;
}

std::string ZVDeviceDetection::returnDeviceName(bool threeG) {
    switch (detectDevice()) {
        case 1:
            return threeG ? "iPhone 3G" : "iPhone Simulator";
        case 2:
            return "iPod Touch";
        case 6:
            return "iPhone";
        case 7:
            return "iPhone 3G";
        case 9:
            return "iPhone 4";
        case 10:
            return "iPhone 4S";
        case 12:
            return "iPad2";
        default:
            return "Unknown";
    }
}

void ZVMessageCenter::postMessageWithType(int32_t type, std::any userInfo) {
    ZVMessage message;
    message.setType(type);
    if (userInfo.has_value()) message.setUserInfo(std::move(userInfo));
    ns::NotificationCenter::defaultCenter().post(kZVMessageNotification, &message);
}

std::string ZVUITools::cleanPhoneNumber(const std::string& number) {
    std::string out;
    std::copy_if(number.begin(), number.end(), std::back_inserter(out),
                 [](char c) { return c != ' ' && c != '(' && c != ')' && c != '-'; });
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

void ZVUITools::sendSmsWithPhoneNumbers(const std::vector<std::string>& numbers,
                                        const std::string& body) {
    if (!platform::compose::MessageComposer::canSendText()) {
        sendSms(numbers.empty() ? std::string() : numbers.front());
        return;
    }
    auto composer = std::make_shared<platform::compose::MessageComposer>();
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
    auto& alert = shared();
    if (!alert) return;
    alert->dismiss(0, true);
    alert.reset();
}

ui::AlertView* ZVUITools::sharedAlert() {
    return shared().get();
}
