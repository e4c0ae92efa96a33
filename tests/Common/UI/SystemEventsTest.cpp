#include "Common/UI/SystemEvents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "platform/loc/LocationManager.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/phone/Telephony.h"
#include "tests/fixtures/FifoRelease.h"

namespace {

namespace tel = platform::telephony;

class SystemEvents : public ::testing::Test {
  protected:
    SystemEvents() { ns::RunLoop::main().reset(); }
    ~SystemEvents() override {
        tel::test::reset();
        loc::test::reset();
        ns::RunLoop::main().reset();
    }
    platform::test::Sandbox sandbox_;
};

struct OnlyDisconnected : QMCallEventCenterDelegate {
    int disconnected = 0;
    void callEventCenterDidReceivedCallStateDisconnectedEvent() override { ++disconnected; }
};

TEST_F(SystemEvents, CallsBecomeNoticesAndDelegateMessages) {
    ns::test::NotificationRecorder rec;
    auto delegate = std::make_shared<OnlyDisconnected>();
    QMCallEventCenter centre;
    centre.setDelegate(delegate);
    centre.prepare();
    tel::test::callEvent("1", tel::CallState::kIncoming);
    tel::test::callEvent("1", tel::CallState::kConnected);
    tel::test::callEvent("1", tel::CallState::kDisconnected);
    EXPECT_EQ(rec.names(), (std::vector<std::string>{"CTCallStateIncoming", "CTCallStateConnected",
                                                     "CTCallStateDisconnected"}));
    EXPECT_EQ(rec.seen()[0].object, &centre);
    EXPECT_EQ(delegate->disconnected, 1);
    centre.clean();
    tel::test::callEvent("2", tel::CallState::kDialing);
    EXPECT_EQ(rec.seen().size(), 3u);
    centre.prepare();  // a fresh handler after clean
    tel::test::callEvent("2", tel::CallState::kDisconnected);
    EXPECT_EQ(delegate->disconnected, 2);
}

TEST_F(SystemEvents, LocationNeedsServicesAndOnNewerSystemsAuthorisation) {
    struct Case {
        const char* version;
        bool enabled;
        int status;
        bool expected;
    };
    const Case cases[] = {
        {"6.1", true, loc::kAuthorized, true},
        {"6.1", true, loc::kDenied, false},
        {"4.2", true, loc::kDenied, true},
        {"6.1", false, loc::kAuthorized, false},
    };
    for (const auto& c : cases) {
        ns::Device d = ns::Device::current();
        d.systemVersion = c.version;
        ns::test::setDevice(d);
        loc::test::setLocationServicesEnabled(c.enabled);
        loc::test::setAuthorizationStatus(c.status);
        EXPECT_EQ(locationServicesEnabledForApplication(), c.expected) << c.version << c.status;
    }
}

TEST_F(SystemEvents, FileWatchersDeliverOnTheirRunLoop) {
    const std::string docs = ns::paths::documents();
    ns::test::NotificationRecorder rec(kDocumentDirectoryContentChangeNotification);
    QMFileShareNotifier notifier;
    ASSERT_TRUE(notifier.startNotifier());
    const std::string file = docs + "/shared.txt";
    std::ofstream(file) << "x";
    int deleted = 0;
    QMFileObserver observer(file, 0, [&](QMFileObserver&) { ++deleted; });
    observer.stopObserving();  // never started: nothing
    observer.startObserving();
    ASSERT_TRUE(observer.isObserving());
    std::remove(file.c_str());
    ns::RunLoop::main().runUntil([&] { return deleted > 0 && !rec.seen().empty(); }, 5);
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(rec.seen().empty());

    QMFileObserver missing(docs + "/nothing-here", 0, nullptr);
    missing.startObserving();
    EXPECT_FALSE(missing.isObserving());
}

TEST_F(SystemEvents, PosterRunsInOrderOnItsThreadAndCanWait) {
    QMActionPoster poster;
    std::vector<int> order;
    std::thread::id ran;
    poster.postAction([&] { order.push_back(1); });
    poster.postAction(
        [&] {
            order.push_back(2);
            ran = std::this_thread::get_id();
        },
        true);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_NE(ran, std::this_thread::get_id());
}

TEST_F(SystemEvents, UsageReportAppendsThreeLines) {
    auto& tracker = CMNetworkTracker::sharedInstance();
    EXPECT_TRUE(tracker.refreshUsage());
    const std::string path = ns::paths::documents() + "/usage.log";
    tracker.logToFile(path, false, false);
    tracker.logToFile(path, true, true);
    std::ifstream in(path);
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        if (lines % 3 == 1) {
            EXPECT_EQ(line.rfind("[WIFI] Sent: ", 0), 0u) << line;
        }
        ++lines;
    }
    EXPECT_EQ(lines, 6);
    tracker.logToFile(ns::paths::documents() + "/no/such/dir/x.log", true, false);  // no crash
}

// A FIFO or a folder where the report goes is neither waited on nor written into in silence:
// added to or replaced, the report is refused and the path named.
TEST_F(SystemEvents, AUsageReportGoesOnlyToARegularFile) {
    auto& tracker = CMNetworkTracker::sharedInstance();
    const std::string fifo = ns::paths::documents() + "/usage.fifo",
                      folder = ns::paths::documents() + "/usage.dir";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(ns::files::makeDirectories(folder));
    for (const std::string& path : {fifo, folder}) {
        for (const bool append : {true, false}) {
            ns::test::LogCapture log;
            fixtures::FifoRelease release(path, true);
            tracker.logToFile(path, append, false);
            EXPECT_FALSE(release.fired()) << path;
            EXPECT_TRUE(log.contains(path)) << path << (append ? " added to" : " replaced");
        }
        EXPECT_FALSE(ns::files::read(path, 1 << 20)) << path;
    }
}

}  // namespace
