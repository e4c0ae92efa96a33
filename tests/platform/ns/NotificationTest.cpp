#include "platform/ns/Notification.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/ns/Observable.h"
#include "platform/ns/Sandbox.h"

namespace {

using ns::Notification;
using ns::NotificationCenter;

TEST(NotificationTest, PostsInRegistrationOrderToMatchingObservers) {
    platform::test::Sandbox sandbox;
    auto& center = NotificationCenter::defaultCenter();
    int sender = 0, other = 0;
    std::vector<std::string> calls;
    center.addObserver("notify.refresh", nullptr,
                       [&](const Notification&) { calls.push_back("named"); });
    center.addObserver("", nullptr,
                       [&](const Notification& n) { calls.push_back("any:" + n.name); });
    center.addObserver("notify.refresh", &sender, [&](const Notification& n) {
        calls.push_back("from sender " + n.userInfo["city"].asString());
    });
    center.addObserver("notify.refresh", &other,
                       [&](const Notification&) { calls.push_back("other"); });

    ns::Dictionary info(Json::objectValue);
    info["city"] = "北京";
    center.post("notify.refresh", &sender, info);
    EXPECT_EQ(calls, (std::vector<std::string>{"named", "any:notify.refresh", "from sender 北京"}));
}

TEST(NotificationTest, RemovedObserversAreNotCalledEvenMidPost) {
    platform::test::Sandbox sandbox;
    auto& center = NotificationCenter::defaultCenter();
    int owner = 0;
    int first = 0, second = 0, owned = 0;
    uint64_t secondToken = 0;
    center.addObserver("n", nullptr, [&](const Notification&) {
        ++first;
        center.remove(secondToken);
    });
    secondToken = center.addObserver("n", nullptr, [&](const Notification&) { ++second; });
    center.addObserver(
        "n", nullptr, [&](const Notification&) { ++owned; }, &owner);
    center.post("n");
    center.removeAll(&owner);
    center.post("n");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(owned, 1);

    sandbox.restart();  // a restart drops every observer
    center.post("n");
    EXPECT_EQ(first, 2);
}

TEST(NotificationTest, RecorderKeepsThePostingThread) {
    platform::test::Sandbox sandbox;
    ns::test::NotificationRecorder recorder;
    std::thread poster(
        [] { NotificationCenter::defaultCenter().post(ns::notify::kMemoryWarning); });
    const auto posterId = poster.get_id();
    poster.join();
    NotificationCenter::defaultCenter().post(ns::notify::kDidBecomeActive);
    auto seen = recorder.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, ns::notify::kMemoryWarning);
    EXPECT_EQ(seen[0].thread, posterId);
    EXPECT_EQ(seen[1].thread, std::this_thread::get_id());
}

TEST(ObservableTest, ObserversSeeOldAndNewValues) {
    ns::Observable<int> mode(0);
    std::vector<std::pair<int, int>> changes;
    uint64_t token = mode.observe([&](int o, int n) { changes.emplace_back(o, n); });
    mode.set(1);
    mode = 2;
    mode.willChange() += 5;  // changed in place, reported once
    mode.didChange();
    mode.unobserve(token);
    mode.set(9);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 7}}));
    EXPECT_EQ(mode.get(), 9);
}

}  // namespace
