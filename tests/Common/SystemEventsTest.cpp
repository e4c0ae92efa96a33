// Call events, the location check, the action poster, the byte counters and file watches.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/System/CLLocationManagerCommon.h"
#include "Common/System/CMNetworkTracker.h"
#include "Common/System/QMActionPoster.h"
#include "Common/System/QMCallEventCenter.h"
#include "Common/System/QMFileObserver.h"
#include "platform/fakes/Telephony.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using platform::telephony::CallState;
namespace tel = platform::telephony::test;

struct HearsHangUps : QMCallEventCenterDelegate {
    int hangUps = 0;
    void callEventCenterDidReceivedCallStateDisconnectedEvent() override { ++hangUps; }
};

struct HearsAll : QMCallEventCenterDelegate {
    std::vector<std::string> heard;
    void callEventCenterDidReceivedCallStateIncomingEvent() override {
        heard.push_back("incoming");
    }
    void callEventCenterDidReceivedCallStateDialingEvent() override { heard.push_back("dialing"); }
    void callEventCenterDidReceivedCallStateConnectedEvent() override {
        heard.push_back("connected");
    }
    void callEventCenterDidReceivedCallStateDisconnectedEvent() override {
        heard.push_back("disconnected");
    }
};

class SystemEvents : public ui::testing::UiTest {
  protected:
    SystemEvents() { tel::reset(); }
    ~SystemEvents() override {
        tel::reset();
        loc::test::reset();
    }
};

TEST_F(SystemEvents, CallEventsArePostedThenToldToTheDelegate) {
    ns::test::NotificationRecorder recorder;
    QMCallEventCenter centre;
    auto delegate = std::make_shared<HearsHangUps>();
    centre.setDelegate(delegate);
    centre.prepare();
    for (auto state : {CallState::kIncoming, CallState::kConnected, CallState::kDisconnected}) {
        tel::callEvent("c1", state);
    }
    std::vector<std::string> calls;
    for (const auto& seen : recorder.seen()) {
        if (seen.name.rfind("CTCallState", 0) == 0) {
            calls.push_back(seen.name);
            EXPECT_EQ(seen.object, &centre);
        }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{CTCallStateIncoming, CTCallStateConnected,
                                               CTCallStateDisconnected}));
    EXPECT_EQ(delegate->hangUps, 1);

    auto all = std::make_shared<HearsAll>();
    centre.setDelegate(all);
    centre.clean();
    tel::callEvent("c2", CallState::kIncoming);
    EXPECT_TRUE(all->heard.empty());
    centre.prepare();  // after clean, listening starts afresh
    tel::callEvent("c2", CallState::kDialing);
    EXPECT_EQ(all->heard, std::vector<std::string>{"dialing"});
}

TEST_F(SystemEvents, CentreGoneWithoutCleanHearsNothingMore) {
    auto all = std::make_shared<HearsAll>();
    {
        QMCallEventCenter centre;
        centre.setDelegate(all);
        centre.prepare();
    }
    tel::callEvent("c3", CallState::kIncoming);  // would reach a freed centre
    EXPECT_TRUE(all->heard.empty());
}

TEST_F(SystemEvents, LocationNeedsAuthorisationOnlyAfterSystem42) {
    struct Case {
        bool enabled;
        const char* version;
        int status;
        bool expected;
    };
    for (const auto& c :
         {Case{false, "6.1", 3, false}, Case{true, "6.1", 3, true}, Case{true, "6.1", 2, false},
          Case{true, "4.3", 0, false}, Case{true, "4.2", 2, true}, Case{true, "4.1", 0, true}}) {
        ns::Device d = ns::Device::current();
        d.systemVersion = c.version;
        ns::test::setDevice(d);
        loc::test::setLocationServicesEnabled(c.enabled);
        loc::test::setAuthorizationStatus(c.status);
        EXPECT_EQ(locationServicesEnabledForApplication(), c.expected)
            << c.enabled << " " << c.version << " " << c.status;
    }
}

TEST_F(SystemEvents, ActionPosterRunsInOrderOnItsThreadAndCanWait) {
    std::vector<int> order;
    std::thread::id ranOn;
    {
        QMActionPoster poster;
        poster.postAction([&] { order.push_back(1); });
        poster.postAction(
            [&] {
                order.push_back(2);
                ranOn = std::this_thread::get_id();
            },
            true);
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        EXPECT_NE(ranOn, std::this_thread::get_id());
        poster.postAction([&] { order.push_back(3); });
    }  // what was posted before the poster went still ran
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(SystemEvents, NetworkCountersSumByInterfaceKindAndWrapAt32Bits) {
    auto& tracker = CMNetworkTracker::sharedInstance();
    bool readable = true;
    tracker.setInterfaceReader([&]() -> std::optional<std::vector<CMNetworkTracker::Interface>> {
        if (!readable) return std::nullopt;
        return std::vector<CMNetworkTracker::Interface>{{"en0", 4000000000u, 100},
                                                        {"en1", 400000000u, 2048},
                                                        {"pdp_ip0", 300, 1536},
                                                        {"lo0", 999, 999}};
    });
    ASSERT_TRUE(tracker.refreshUsage());
    EXPECT_EQ(tracker.bytesSentViaWIFI(), uint64_t(uint32_t(4400000000u)));
    EXPECT_EQ(tracker.bytesReceivedViaWIFI(), 2148u);
    EXPECT_EQ(tracker.bytesSentViaWWAN(), 300u);
    EXPECT_EQ(tracker.bytesReceivedViaWWAN(), 1536u);
    readable = false;
    EXPECT_FALSE(tracker.refreshUsage());
    EXPECT_EQ(tracker.bytesSentViaWWAN(), 300u);

    const std::string path = ns::paths::documents() + "/usage.txt";
    tracker.logToFile(path, false, false);
    tracker.logToFile(path, true, false);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], "[WWAN] Sent: 300(300.0B), Received: 1536(1.5K)");
    EXPECT_EQ(lines[3].rfind("----- Update time: ", 0), 0u);
    tracker.logToFile("/nonexistent/dir/usage.txt", true, false);  // nothing, no crash
    tracker.setInterfaceReader({});
}

TEST_F(SystemEvents, FileObserverTellsItsActionWhenTheFileIsDeleted) {
    const std::string path = ns::paths::documents() + "/watched.txt";
    ns::paths::ensureSandbox();
    std::ofstream(path) << "x";
    int told = 0;
    QMFileObserver observer(path, 7, [&](QMFileObserver& o) {
        EXPECT_EQ(o.event(), 7);
        ++told;
    });
    observer.stopObserving();  // never started: nothing
    observer.startObserving();
    ASSERT_TRUE(observer.isObserving());
    ASSERT_TRUE(ns::files::removeAll(path));
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return told == 1; }, 5));

    QMFileObserver missing(ns::paths::documents() + "/none", 1, [&](QMFileObserver&) {});
    missing.startObserving();
    EXPECT_FALSE(missing.isObserving());
}

TEST_F(SystemEvents, DocumentsNotifierPostsWhenEntriesChange) {
    QMFileShareNotifier notifier;
    ns::paths::ensureSandbox();
    ASSERT_TRUE(notifier.startNotifier());
    ns::test::NotificationRecorder recorder(kDocumentDirectoryContentChangeNotification);
    std::ofstream(ns::paths::documents() + "/new.txt") << "x";
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return !recorder.seen().empty(); }, 5));
}

}  // namespace
