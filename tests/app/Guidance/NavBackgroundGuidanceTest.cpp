// Background guidance: the engine switches once per stay in the background, prompts become
// the one pending local notification, and the foreground brings everything back.
#include <gtest/gtest.h>

#include "Common/Log/WebLogger.h"
#include "app/Guidance/ZVNavBackgroundGuidance.h"
#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Application.h"

namespace {

struct Session : ZVNavBackgroundGuidanceDelegate {
    void navBackgroundGuidanceEngineToBackground() override { calls.push_back("bckgNavi"); }
    void navBackgroundGuidanceEngineToForeground() override { calls.push_back("resumeBckgNavi"); }
    void navBackgroundGuidanceFollowUser() override { calls.push_back("follow"); }
    std::vector<std::string> calls;
};

class NavBackgroundGuidance : public ::testing::Test {
  protected:
    NavBackgroundGuidance() {
        ns::ManualClock::install();
        ui::Application::shared().reset();
        WebLogger::ZuvoLogger().reset();
        guidance_ = ZVNavBackgroundGuidance::create(session_);
    }
    std::vector<int> events() {
        ns::RunLoop::main().runOnce();
        return WebLogger::ZuvoLogger().events();
    }

    platform::test::Sandbox sandbox_;
    std::shared_ptr<Session> session_ = std::make_shared<Session>();
    std::shared_ptr<ZVNavBackgroundGuidance> guidance_;
};

// Told twice before the application has reached the background, the engine switches twice;
// once it is there, a second word changes nothing.
TEST_F(NavBackgroundGuidance, ASecondEnterBackgroundSwitchesOnlyBeforeTheBackground) {
    struct Case {
        bool alreadyInBackground;
        int mapNavType;
        std::vector<std::string> calls;
        std::vector<int> events;
    };
    for (const Case& c : {Case{false, 2, {"bckgNavi", "bckgNavi"}, {1404, 1404}},
                          Case{true, 1, {"bckgNavi"}, {1414}}}) {
        ui::Application::shared().reset();
        WebLogger::ZuvoLogger().reset();
        session_->calls.clear();
        guidance_ = ZVNavBackgroundGuidance::create(session_);
        if (c.alreadyInBackground) ui::test::enterBackground();
        guidance_->applicationDidEnterBackground();
        guidance_->applicationDidEnterBackground();
        EXPECT_EQ(guidance_->mapNavType(), c.mapNavType);
        EXPECT_EQ(session_->calls, c.calls);
        EXPECT_EQ(events(), c.events);

        guidance_->applicationWillEnterForeground();
        guidance_->applicationWillEnterForeground();
        EXPECT_EQ(guidance_->mapNavType(), 0);
        std::vector<std::string> all = c.calls;
        all.insert(all.end(), {"resumeBckgNavi", "follow"});
        EXPECT_EQ(session_->calls, all);
    }
}

TEST_F(NavBackgroundGuidance, FollowsTheApplicationLifeCycleWhileObserving) {
    ui::test::becomeActive();
    guidance_->observeApplication();
    ui::test::enterBackground();
    EXPECT_EQ(guidance_->mapNavType(), 1);
    ui::test::becomeActive();
    EXPECT_EQ(guidance_->mapNavType(), 0);
    guidance_->stopObserving();
    ui::test::enterBackground();
    EXPECT_EQ(guidance_->mapNavType(), 0);
    EXPECT_EQ(session_->calls, (std::vector<std::string>{"bckgNavi", "resumeBckgNavi", "follow"}));
}

TEST_F(NavBackgroundGuidance, EachPromptReplacesThePendingNotification) {
    auto& app = ui::Application::shared();
    guidance_->showNavInfoBackground("前方路口右转");
    EXPECT_TRUE(app.scheduledLocalNotifications().empty());  // foreground: ignored
    EXPECT_TRUE(events().empty());

    ui::test::enterBackground();
    guidance_->applicationDidEnterBackground();
    guidance_->showNavInfoBackground("前方500米右转");
    guidance_->showNavInfoBackground("前方200米右转");
    const auto notes = app.scheduledLocalNotifications();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].alertBody, "前方200米右转");
    EXPECT_TRUE(notes[0].alertAction.empty());
    EXPECT_NEAR(notes[0].fireDate, ns::Clock::now() + 0.5, 1e-6);
    EXPECT_EQ(notes[0].userInfo["someKey"].asString(), "someValue");
    EXPECT_FALSE(notes[0].timeZone.empty());
    EXPECT_EQ(events(), (std::vector<int>{1414, 1415, 1415}));

    guidance_->applicationWillEnterForeground();
    guidance_->showNavInfoBackground("到达目的地");
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 1u);
}

}  // namespace
