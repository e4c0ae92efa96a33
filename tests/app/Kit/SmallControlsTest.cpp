#include <gtest/gtest.h>

#include <json/reader.h>

#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVSlideButton.h"
#include "app/Kit/ZVUITools.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Kit/ZuvoExtensions.h"
#include "platform/phone/Composers.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using SmallControls = kit::testing::KitTest;

void device(const std::string& model, const std::string& machine) {
    ns::Device d = ns::Device::current();
    d.model = model;
    d.machine = machine;
    ns::test::setDevice(d);
}

TEST_F(SmallControls, DeviceCodesAndWhatTheDeviceCanDo) {
    struct Case {
        const char* model;
        const char* machine;
        int code;
        bool cannotPhone;
    };
    const Case cases[] = {
        {"iPhone Simulator", "x86_64", 1, false}, {"iPad", "iPad2,1", 11, true},
        {"iPod touch", "iPod4,1", 2, true},       {"iPhone", "iPhone3,1", 9, false},
        {"iPhone", "iPhone4,1", 10, false},       {"iPhone", "iPhone5,2", 12, false},
    };
    for (const auto& c : cases) {
        device(c.model, c.machine);
        EXPECT_EQ(ZVDeviceDetection::detectDevice(), c.code) << c.model << " " << c.machine;
        EXPECT_EQ(ZVDeviceDetection::isIPodTouch(), c.cannotPhone) << c.model;
    }
}

TEST_F(SmallControls, PhoneAndTextFallBackToTheSharedAlert) {
    EXPECT_EQ(ZVUITools::cleanPhoneNumber("+86 (10) 6255-1234"), "+861062551234");
    device("iPad", "iPad2,1");
    ZVUITools::sendSms("010-1234");
    ASSERT_TRUE(ZVUITools::sharedAlert());
    EXPECT_EQ(ZVUITools::sharedAlert()->message(), "sorry，该设备不能发送短信呦");
    EXPECT_EQ(ZVUITools::sharedAlert()->numberOfButtons(), 1);
    ZVUITools::showNoCancelAlertViewWithMessage("正在登录");
    EXPECT_EQ(ZVUITools::sharedAlert()->numberOfButtons(), 0);
    ZVUITools::closeAlertView();
    EXPECT_FALSE(ZVUITools::sharedAlert());
    runFor(0.5);  // the closed alerts fade out

    device("iPhone", "iPhone4,1");
    std::vector<std::pair<int, std::string>> seen;
    ns::NotificationCenter::defaultCenter().addObserver(
        kZVMessageNotification, nullptr, [&](const ns::Notification& n) {
            auto* m = static_cast<const ZVMessage*>(n.object);
            seen.emplace_back(m->type(), std::any_cast<std::string>(m->userInfo()));
        });
    ZVMessageCenter::postMessageWithType(3, std::string("info"));
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{3, "info"}}));
}

struct SmsScreen : ui::ViewController, platform::compose::MessageComposerDelegate {
    std::vector<platform::compose::Result> results;
    void didFinish(platform::compose::MessageComposer&, platform::compose::Result r) override {
        results.push_back(r);
    }
};

TEST_F(SmallControls, TextComposerGoesOverItsScreenWithTheGreenBar) {
    namespace compose = platform::compose;
    auto screen = std::make_shared<SmsScreen>();
    ZVUITools::sendSmsWithPhoneNumbers({"10086", "10010"}, "到了", screen);
    auto composer = compose::test::visibleMessageComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->presenter(), screen);
    EXPECT_TRUE(composer->animated());
    EXPECT_EQ(composer->barTint(), 0x94BA67u) << "the style sheet's naviTinColor";
    EXPECT_EQ(composer->recipients(), (std::vector<std::string>{"10086", "10010"}));
    EXPECT_EQ(composer->body(), "到了");
    ASSERT_TRUE(compose::test::finishMessage(compose::Result::kSent));
    EXPECT_EQ(screen->results, (std::vector<compose::Result>{compose::Result::kSent}));

    // Without a composer: the plain text link to the first number, or to none.
    compose::test::setCanSend(false, false);
    device("iPhone", "iPhone4,1");
    ZVUITools::sendSmsWithPhoneNumbers({}, "到了", screen);
    EXPECT_FALSE(compose::test::visibleMessageComposer());
}

TEST_F(SmallControls, SlideSwitchLogsEachMoveAndAlwaysTellsTheAction) {
    std::vector<int> events;
    ZVUsageLog::setSink([&](int e) { events.push_back(e); });
    auto sw = std::make_shared<ZVSlideButton>(ui::Rect{200, 100, 110, 35});
    window_->addSubview(sw);
    int actions = 0;
    sw->setAction([&](ZVSlideButton&) { ++actions; });
    sw->setOn(true);
    EXPECT_TRUE(events.empty());
    sw->switchBlueView(sw->firstButton());  // already on: no move, no log, still told
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(actions, 1);
    sw->switchBlueView(sw->secondButton());
    runFor(0.4);
    EXPECT_FALSE(sw->on());
    EXPECT_EQ(sw->sliderView().frame().x,
              sw->backGroundView().frame().width - 3 - sw->sliderView().frame().width);
    sw->switchBlueView(sw->firstButton());
    runFor(0.4);
    EXPECT_TRUE(sw->on());
    EXPECT_EQ(sw->sliderView().frame().x, 3);
    EXPECT_EQ(events, (std::vector<int>{1604, 1605}));
    EXPECT_EQ(actions, 3);
    EXPECT_EQ(sw->firstButton().currentTitle(), "开启");
    ZVUsageLog::setSink(nullptr);
}

TEST_F(SmallControls, BoxButtonsCarryTheirCaption) {
    auto box = UIButtonZuvoBoxButton::boxButtonWithImage(nullptr, nullptr, "离线地图");
    EXPECT_EQ(box->bounds(), (ui::Rect{0, 0, 89, 86}));
    auto* caption = dynamic_cast<ui::Label*>(box->viewWithTag(UIButtonZuvoBoxButton::kCaptionTag));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->frame(), (ui::Rect{0, 60, 89, 15}));
    EXPECT_TRUE(box->backgroundImage(ui::control::kNormal));
    EXPECT_TRUE(UIButtonZuvoBoxButton::smallButton()->backgroundImage(ui::control::kHighlighted));
}

TEST(ZuvoExtensions, JsonTextAlwaysParsesBack) {
    using ZuvoExtensions::jsonStringWithObject;
    Json::Value doc(Json::objectValue);
    doc["name"] = "路\\段 \"东\"\n\t\x01";
    doc["count"] = 3;  // numbers alone have no text: the entry is dropped
    Json::Value list(Json::arrayValue);
    list.append("a");
    list.append(Json::Value());
    doc["list"] = list;
    auto text = jsonStringWithObject(doc);
    ASSERT_TRUE(text);
    Json::Value back;
    Json::Reader reader;
    ASSERT_TRUE(reader.parse(*text, back)) << *text;
    EXPECT_EQ(back["name"], doc["name"]);
    EXPECT_FALSE(back.isMember("count"));
    EXPECT_EQ(back["list"].size(), 1u);
    EXPECT_FALSE(jsonStringWithObject(Json::Value(5)));
}

TEST(ZuvoExtensions, ListsDatesAndWeekdays) {
    Json::Value d(Json::objectValue);
    d["one"]["id"] = 1;
    d["many"].append(1);
    EXPECT_EQ(ZuvoExtensions::arrayForKey(d, "one")->size(), 1u);
    EXPECT_EQ((*ZuvoExtensions::arrayForKey(d, "one"))[0]["id"], 1);
    EXPECT_EQ(ZuvoExtensions::arrayForKey(d, "many")->size(), 1u);
    EXPECT_FALSE(ZuvoExtensions::arrayForKey(d, "none"));
    ns::DateComponents c;
    c.month = 3;
    c.day = 3;
    c.weekday = 1;
    EXPECT_EQ(ZuvoExtensions::zuvoStyleDate(c), "03/03");
    EXPECT_EQ(ZuvoExtensions::zuvoStypeWeek(c), "星期日");
    c.weekday = 0;
    EXPECT_EQ(ZuvoExtensions::zuvoStypeWeek(c), "星期一");
    const double t =
        *ZuvoExtensions::toDateWithFormat("2013-06-01 08:00:00", "yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(ZuvoExtensions::toString(t), "2013-06-01 08:00:00");
    EXPECT_FALSE(ZuvoExtensions::toDateWithFormat("June", "yyyy-MM-dd"));
}

}  // namespace
