// Device codes, the message centre, phone numbers and the shared alert.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "app/Kit/ZVDeviceDetection.h"
#include "app/Kit/ZVMessageCenter.h"
#include "app/Kit/ZVUITools.h"
#include "platform/fakes/Composers.h"
#include "platform/ns/Device.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Record.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

class DeviceAndTools : public ui::testing::UiTest {
  protected:
    DeviceAndTools() {
        window->makeKeyAndVisible();
        platform::Record::clear();
        platform::compose::test::reset();
    }
    ~DeviceAndTools() override {
        ZVUITools::closeAlertView();
        runFor(1);  // let the dismissals finish, so nothing waits on a cleared loop
        ui::AlertView::removeAll();
        platform::compose::test::reset();
    }
    static void setDevice(const char* model, const char* machine) {
        ns::Device d = ns::Device::current();
        d.model = model;
        d.machine = machine;
        ns::test::setDevice(d);
    }
    static std::vector<std::string> openedURLs() {
        std::vector<std::string> urls;
        for (const auto& e : platform::Record::entries("app.openURL")) {
            urls.push_back(e.data["url"].asString());
        }
        return urls;
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
};

TEST_F(DeviceAndTools, ModelThenMachineDecideTheCode) {
    struct Case {
        const char* model;
        const char* machine;
        int code;
        bool cannotPhone;
    };
    for (const auto& c :
         {Case{"iPhone Simulator", "x86_64", 1, false}, Case{"iPad", "iPad2,1", 11, true},
          Case{"iPod touch", "iPod4,1", 2, true}, Case{"iPod", "iPod4,1", 2, true},
          Case{"iPhone", "iPhone3,1", 9, false}, Case{"iPhone", "iPhone4,1", 10, false},
          Case{"iPhone", "iPhone5,2", 12, false}}) {
        setDevice(c.model, c.machine);
        EXPECT_EQ(ZVDeviceDetection::detectDevice(), c.code) << c.model << " " << c.machine;
        EXPECT_EQ(ZVDeviceDetection::isIPodTouch(), c.cannotPhone) << c.model;
    }
    setDevice("iPhone Simulator", "x86_64");
    EXPECT_EQ(ZVDeviceDetection::returnDeviceName(true), "iPhone 3G");
    setDevice("iPhone", "iPhone2,1");
    EXPECT_EQ(ZVDeviceDetection::returnDeviceName(false), "Unknown");
}

TEST_F(DeviceAndTools, MessagesArePostedAsTheNotificationObject) {
    std::vector<std::pair<int, std::string>> got;
    auto token = ns::NotificationCenter::defaultCenter().addObserver(
        kZVMessageNotification, nullptr, [&](const ns::Notification& n) {
            const auto* m = static_cast<const ZVMessage*>(n.object);
            const auto* text = std::any_cast<std::string>(&m->userInfo());
            got.emplace_back(m->type(), text ? *text : "-");
        });
    ZVMessageCenter::postMessageWithType(3, std::string("logged in"));
    ZVMessageCenter::postMessageWithType(4);
    ns::NotificationCenter::defaultCenter().remove(token);
    EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{3, "logged in"}, {4, "-"}}));
}

TEST_F(DeviceAndTools, NumbersAreCleanedAndDevicesThatCannotPhoneSaySo) {
    EXPECT_EQ(ZVUITools::cleanPhoneNumber("+86 (10) 6288-1234 x"),
              "+86106288123"
              "4x");
    setDevice("iPhone", "iPhone4,1");
    ZVUITools::sendSms("138 0013-8000");
    ZVUITools::makeCall("(010)62881234");
    EXPECT_EQ(openedURLs(), (std::vector<std::string>{"sms:13800138000", "tel:01062881234"}));

    setDevice("iPad", "iPad2,1");
    ZVUITools::sendSms("13800138000");
    EXPECT_EQ(openedURLs().size(), 2u);
    ASSERT_NE(ZVUITools::sharedAlert(), nullptr);
    EXPECT_EQ(ZVUITools::sharedAlert()->message(), "sorry，该设备不能发送短信呦");
    ZVUITools::makeCall("13800138000");
    EXPECT_EQ(ZVUITools::sharedAlert()->message(), "sorry，该设备不能拨打电话呦");
    EXPECT_EQ(ui::AlertView::visible().size(), 1u);  // the second replaced the first
}

TEST_F(DeviceAndTools, TextsGoThroughTheComposerWhenTheDeviceCanText) {
    setDevice("iPhone", "iPhone4,1");
    platform::compose::test::setCanSend(true, false);
    ZVUITools::sendSmsWithPhoneNumbers({"10086", "10010"}, "路线分享", {});
    auto composer = platform::compose::test::visibleMessageComposer();
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->recipients(), (std::vector<std::string>{"10086", "10010"}));
    EXPECT_EQ(composer->body(), "路线分享");

    platform::compose::test::reset();
    platform::compose::test::setCanSend(false, false);
    ZVUITools::sendSmsWithPhoneNumbers({}, "x", {});
    EXPECT_EQ(openedURLs(), std::vector<std::string>{"sms:"});
}

TEST_F(DeviceAndTools, SharedAlertStaysUntilClosed) {
    ZVUITools::showNoCancelAlertViewWithMessage("正在登录");
    auto busy = ZVUITools::sharedAlert();
    EXPECT_EQ(busy->numberOfButtons(), 0);
    EXPECT_EQ(busy->title().front(), '\n');
    ZVUITools::showAlertViewWithMessage("登录失败");
    EXPECT_FALSE(busy->isVisible());
    auto failed = ZVUITools::sharedAlert();
    EXPECT_EQ(failed->buttonTitle(0), "确定");
    ASSERT_TRUE(failed->tapButton(0));
    runFor(1);
    EXPECT_EQ(ZVUITools::sharedAlert(), failed);  // pressed, yet still the shared one
    ZVUITools::closeAlertView();
    EXPECT_EQ(ZVUITools::sharedAlert(), nullptr);
}

}  // namespace
