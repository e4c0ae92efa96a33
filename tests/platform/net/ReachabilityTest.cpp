// Reachability on Linux: the environment's answer, the test override, and change notices
// posted on main only to monitors that watch, polled on the clock.
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace {

class ReachabilityTest : public ::testing::Test {
  protected:
    void SetUp() override { ns::ManualClock::install(); }
    void TearDown() override { unsetenv("ZUVO_NETWORK"); }
    platform::test::Sandbox sandbox_;
};

TEST_F(ReachabilityTest, StatusFollowsTheEnvironmentAndPollingNoticesChanges) {
    auto& internet = net::Reachability::internet();
    auto& wifi = net::Reachability::localWiFi();
    setenv("ZUVO_NETWORK", "mobile", 1);
    EXPECT_EQ(internet.status(), net::kReachableViaWWAN);
    EXPECT_EQ(wifi.status(), net::kNotReachable) << "the local link counts Wi-Fi only";
    setenv("ZUVO_NETWORK", "wifi", 1);
    EXPECT_EQ(wifi.status(), net::kReachableViaWiFi);

    ns::test::NotificationRecorder notices(net::kReachabilityChangedNotification);
    EXPECT_TRUE(internet.startNotifier());
    EXPECT_FALSE(internet.startNotifier());
    setenv("ZUVO_NETWORK", "none", 1);
    ns::RunLoop::main().runFor(net::Reachability::kPollSeconds - 1);
    EXPECT_TRUE(notices.seen().empty()) << "the change is seen at the next poll";
    ns::RunLoop::main().runFor(1);
    ASSERT_EQ(notices.seen().size(), 1u);
    EXPECT_EQ(notices.seen()[0].object, &internet);
    EXPECT_EQ(notices.seen()[0].thread, std::this_thread::get_id());
    ns::RunLoop::main().runFor(30);
    EXPECT_EQ(notices.seen().size(), 1u) << "no change, no notice";
}

TEST_F(ReachabilityTest, TestOverridePostsOnMainForWatchingMonitors) {
    auto& internet = net::Reachability::internet();
    internet.startNotifier();
    ns::test::NotificationRecorder notices(net::kReachabilityChangedNotification);
    std::thread([] { net::test::set(net::kReachableViaWWAN, true); }).join();
    EXPECT_EQ(internet.status(), net::kReachableViaWWAN);
    EXPECT_TRUE(internet.connectionRequired());
    EXPECT_EQ(net::Reachability::localWiFi().status(), net::kNotReachable);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !notices.seen().empty(); }, 10));
    EXPECT_EQ(notices.seen().size(), 1u) << "the Wi-Fi monitor is not watching";
    EXPECT_EQ(notices.seen()[0].thread, std::this_thread::get_id());

    internet.stopNotifier();
    net::test::set(net::kReachableViaWiFi);
    ns::RunLoop::main().runFor(10);
    EXPECT_EQ(notices.seen().size(), 1u);
}

}  // namespace
