#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {
class AlertView;
}
namespace platform::compose {
class MessageComposerDelegate;
}

// Phone numbers, text messages, calls, and the one shared alert for busy and failure
// messages. Main thread only.
struct ZVUITools {
    // Without blanks, brackets and dashes.
    static std::string cleanPhoneNumber(const std::string& number);
    // Devices that cannot text or phone say so in the shared alert instead.
    static void sendSms(const std::string& number);
    static void makeCall(const std::string& number);
    // The message composer when the device can text, else the messages application with the
    // first number.
    static void sendSmsWithPhoneNumbers(
        const std::vector<std::string>& numbers, const std::string& body,
        std::weak_ptr<platform::compose::MessageComposerDelegate> delegate);

    // Each first closes the shared alert it replaces.
    static void showAlertViewWithMessage(const std::string& message);
    // No button: only closeAlertView takes it away.
    static void showNoCancelAlertViewWithMessage(const std::string& message);
    static void closeAlertView();
    static std::shared_ptr<ui::AlertView> sharedAlert();
};
