#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class AlertView;
class ViewController;
}  // namespace ui

// The device model reduced to a small code, and whether it can phone or send texts.
struct ZVDeviceDetection {
    static int detectDevice();
    // An iPod touch or an iPad: neither phones nor sends texts.
    static bool isIPodTouch();
    static bool isOS4() { return true; }
    static std::string returnDeviceName(bool threeG);
};

// A typed application message; posted as the object of the notification "Zuvo.message".
class ZVMessage {
  public:
    int32_t type() const { return type_; }
    void setType(int32_t t) { type_ = t; }
    const std::any& userInfo() const { return userInfo_; }
    void setUserInfo(std::any info) { userInfo_ = std::move(info); }

  private:
    int32_t type_ = 0;
    std::any userInfo_;
};

inline constexpr const char* kZVMessageNotification = "Zuvo.message";

struct ZVMessageCenter {
    static void postMessageWithType(int32_t type, std::any userInfo = {});
};

// Phone and text helpers, and the one shared platform alert for busy and failure messages.
struct ZVUITools {
    static std::string cleanPhoneNumber(const std::string& number);
    static void sendSms(const std::string& number);
    static void makeCall(const std::string& number);
    // The composer goes over `delegate`, which hears how it ended when it is a composer
    // delegate.
    static void sendSmsWithPhoneNumbers(const std::vector<std::string>& numbers,
                                        const std::string& body,
                                        const std::shared_ptr<ui::ViewController>& delegate);
    static void showAlertViewWithMessage(const std::string& message);
    // No button: only closeAlertView takes it away.
    static void showNoCancelAlertViewWithMessage(const std::string& message);
    static void closeAlertView();
    static ui::AlertView* sharedAlert();
};
