// The application's life cycle, URL opening and notifications, all recorded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ns/Clock.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Record.h"
#include "platform/ui/Application.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

using Applications = testing::UiTest;

struct Delegate : ApplicationDelegate {
    std::vector<std::string> calls;
    bool didFinishLaunching(Application&, const Json::Value&) override {
        return add("launch"), true;
    }
    void willResignActive(Application&) override { add("resign"); }
    void didEnterBackground(Application&) override { add("background"); }
    void willEnterForeground(Application&) override { add("foreground"); }
    void didBecomeActive(Application&) override { add("active"); }
    void didReceiveMemoryWarning(Application&) override { add("memory"); }
    bool openURL(Application&, const std::string& url, const std::string&) override {
        add("open " + url);
        return url.rfind("zuvo:", 0) == 0;
    }
    void didReceiveLocalNotification(Application&, const LocalNotification& n) override {
        add("local " + n.alertBody);
    }
    void didReceiveRemoteNotification(Application&, const Json::Value& p) override {
        add("remote " + p["aps"]["alert"].asString());
    }
    void didRegisterForRemoteNotifications(Application&, const std::string& token) override {
        add("token " + token);
    }
    void add(const std::string& s) { calls.push_back(s); }
};

TEST_F(Applications, LifeCycleGoesThroughInactiveBothWaysAndPostsInStep) {
    auto d = std::make_shared<Delegate>();
    ns::test::NotificationRecorder posted;
    auto& app = Application::shared();
    app.launch(d);
    EXPECT_EQ(app.state(), ApplicationState::kActive);
    test::enterBackground();
    EXPECT_EQ(app.state(), ApplicationState::kBackground);
    test::enterBackground();  // already there: nothing more
    test::becomeActive();
    test::memoryWarning();
    EXPECT_EQ(d->calls, (std::vector<std::string>{"launch", "active", "resign", "background",
                                                  "foreground", "active", "memory"}));
    EXPECT_EQ(posted.names(), (std::vector<std::string>{
                                  ns::notify::kDidFinishLaunching, ns::notify::kDidBecomeActive,
                                  ns::notify::kWillResignActive, ns::notify::kDidEnterBackground,
                                  ns::notify::kWillEnterForeground, ns::notify::kDidBecomeActive,
                                  ns::notify::kMemoryWarning}));
}

TEST_F(Applications, UrlsAreRecordedBothWays) {
    auto d = std::make_shared<Delegate>();
    auto& app = Application::shared();
    app.launch(d);
    EXPECT_TRUE(app.openURL("tel:10086"));
    EXPECT_FALSE(app.openURL("weixin://share"));
    test::setOpenableSchemes({"weixin"});
    EXPECT_TRUE(app.openURL("weixin://share"));
    const auto opened = platform::Record::entries("app.openURL");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[1].data["url"].asString(), "weixin://share");
    EXPECT_FALSE(opened[1].data["opened"].asBool());
    EXPECT_TRUE(test::openIncoming("zuvo://route", "com.example"));
    EXPECT_FALSE(test::openIncoming("other://x"));
    EXPECT_EQ(platform::Record::entries("app.incomingURL").size(), 2u);
}

TEST_F(Applications, LocalNotificationsFireOnTheClockWhereTheStateSays) {
    auto d = std::make_shared<Delegate>();
    auto& app = Application::shared();
    app.launch(d);
    LocalNotification ahead;
    ahead.alertBody = "前方右转";
    ahead.fireDate = ns::Clock::now() + 10;
    app.scheduleLocalNotification(ahead);
    LocalNotification later = ahead;
    later.alertBody = "later";
    later.fireDate = ns::Clock::now() + 20;
    app.scheduleLocalNotification(later);
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 2u);
    runFor(10);
    EXPECT_EQ(d->calls.back(), "local 前方右转");  // active: the application hears it
    test::enterBackground();
    runFor(10);
    const auto shown = platform::Record::entries("app.localNotification.shown");
    ASSERT_EQ(shown.size(), 1u);  // in the background the system shows it instead
    EXPECT_EQ(shown[0].data["alertBody"].asString(), "later");
    EXPECT_TRUE(app.scheduledLocalNotifications().empty());

    app.scheduleLocalNotification(later);
    app.cancelAllLocalNotifications();
    runFor(60);
    EXPECT_EQ(platform::Record::entries("app.localNotification.shown").size(), 1u);

    test::deliverRemoteNotification(Json::Value(Json::objectValue), "abc");
    Json::Value payload;
    payload["aps"]["alert"] = "hi";
    test::deliverRemoteNotification(payload);
    EXPECT_EQ(d->calls.back(), "remote hi");
    EXPECT_EQ(d->calls[d->calls.size() - 3], "token abc");
}

TEST_F(Applications, DeviceFlagsAndBackgroundTasksAreKept) {
    auto& app = Application::shared();
    app.setBadgeNumber(3);
    app.setIdleTimerDisabled(true);
    app.setNetworkActivityIndicatorVisible(true);
    EXPECT_EQ(platform::Record::entries("app.badge").back().data["badge"].asInt(), 3);
    EXPECT_TRUE(app.idleTimerDisabled());
    const uint64_t a = app.beginBackgroundTask(), b = app.beginBackgroundTask();
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    app.endBackgroundTask(a);
    EXPECT_EQ(app.backgroundTasks(), 1u);
    sandbox_.restart();  // a fresh process forgets all of it
    EXPECT_EQ(app.badgeNumber(), 0);
    EXPECT_EQ(app.backgroundTasks(), 0u);
}

}  // namespace
}  // namespace ui
