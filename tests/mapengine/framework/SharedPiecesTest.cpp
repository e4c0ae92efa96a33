#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mapengine/framework/crash/CrashHandler.h"
#include "mapengine/framework/holder/LinkPtr.h"
#include "mapengine/framework/holder/PriorityCache.h"
#include "mapengine/framework/holder/SwapPtr.h"
#include "mapengine/framework/md5/MD5.h"

TEST(MD5, KnownDigests) {
    EXPECT_STREQ(framework::MDString(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_STREQ(framework::MDString("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_STREQ(
        framework::MDString(
            "12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
        "57edf4a22be3c955ac49da2e2107b67a");
}

namespace {

struct Recorder : framework::CacheListener<int, std::string>, framework::Comparator<int> {
    void onCacheNodeRemoved(int key, std::string value) override {
        removed.emplace_back(key, value);
    }
    int compare(const int& a, const int& b) override { return a - b; }
    std::vector<std::pair<int, std::string>> removed;
};

}  // namespace

TEST(PriorityCache, EvictsLastInPriorityAndReportsReplacements) {
    Recorder r;
    {
        framework::PriorityCache<int, std::string> cache;
        cache.setCacheListener(&r);
        cache.setPriorityComparator(&r);
        cache.setVolume(2);
        cache.put(3, "three");
        cache.put(1, "one");
        EXPECT_EQ(cache.getFree(), 0);
        cache.put(2, "two");
        ASSERT_EQ(r.removed.size(), 1u);
        EXPECT_EQ(r.removed[0], std::make_pair(3, std::string("three")));
        cache.put(1, "uno");
        ASSERT_EQ(r.removed.size(), 2u);
        EXPECT_EQ(r.removed[1], std::make_pair(1, std::string("one")));
        EXPECT_EQ(cache.get(1), "uno");

        cache.setVolume(1);  // eviction waits for the next put
        EXPECT_EQ(cache.getFree(), -1);
        cache.clear();
        EXPECT_EQ(r.removed.size(), 4u);
        cache.put(5, "five");
    }
    EXPECT_EQ(r.removed.size(), 4u);  // destruction reports nothing
}

namespace {

struct Counted {
    explicit Counted(int v, std::vector<int>* freed) : value(v), freed_(freed) {}
    ~Counted() { freed_->push_back(value); }
    int value;
    std::vector<int>* freed_;
};

}  // namespace

TEST(SwapPtr, HandsOverAndFreesOnlyOlderValues) {
    std::vector<int> freed;
    framework::SwapPtr<Counted> swap;
    EXPECT_EQ(swap.get(), nullptr);
    ASSERT_TRUE(swap.put(new Counted(1, &freed)));
    EXPECT_EQ(swap.get()->value, 1);
    EXPECT_EQ(swap.get()->value, 1);  // no new value: the same again, nothing freed
    EXPECT_TRUE(freed.empty());
    ASSERT_TRUE(swap.put(new Counted(2, &freed)));
    EXPECT_EQ(swap.get()->value, 2);
    EXPECT_EQ(freed, std::vector<int>{1});
    ASSERT_TRUE(swap.put(new Counted(3, &freed)));
    auto* refused = new Counted(99, &freed);
    EXPECT_FALSE(swap.put(refused));  // both full: the producer keeps it
    freed.clear();
    EXPECT_EQ(swap.get()->value, 3);
    EXPECT_EQ(freed, std::vector<int>{2});
    swap.release();
    EXPECT_EQ(swap.get(), nullptr);
    ASSERT_TRUE(swap.put(new Counted(4, &freed)));
    EXPECT_EQ(swap.get()->value, 4);  // after release, as from a new buffer
    delete refused;                   // still the producer's
}

// The drawing side frees both lists (a layer switch hiding every base layer) while the refresh
// thread hands over new ones. A release that ran between the producer's look at the slots and
// its store left the newest list in the slot the consumer frees, so that the next get() freed
// the new list and returned an older one, whose nodes the refresh thread had already let go.
TEST(SwapPtr, AReleaseBesideAHandOverNeverMakesGetReturnAnOlderValue) {
    struct Item {
        long seq;
    };
    framework::SwapPtr<Item> swap;
    std::atomic<long> lastPut{-1};
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (long seq = 0; !stop.load(); ++seq) {
            auto* item = new Item{seq};
            while (!swap.put(item))
                if (stop.load()) {
                    delete item;
                    return;
                }
            lastPut.store(seq);
        }
    });
    long stale = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (long i = 0; i < 3000000 && stale == 0 && std::chrono::steady_clock::now() < deadline;
         ++i) {
        if (i % 3 == 0) {
            swap.release();
            continue;
        }
        // Whatever was handed over before this get() began is the oldest it may return.
        const long handed = lastPut.load();
        if (Item* item = swap.get(); item != nullptr && item->seq < handed) ++stale;
    }
    stop.store(true);
    producer.join();
    EXPECT_EQ(stale, 0) << "get() returned a value older than one handed over before it";
}

TEST(LinkPtr, AdvancesOneNodeAtATime) {
    int a = 1, b = 2, c = 3;
    framework::LinkPtr<int> link;
    link.set(&a);
    link.set(&b);
    link.set(&c);
    EXPECT_EQ(link.next(), &b);
    EXPECT_EQ(link.next(), &c);
    EXPECT_EQ(link.next(), &c);
}

namespace {

// Handlers run in signal context: they only write their name.
void say(const char* text) {
    const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}
void first(int) {
    say("first\n");
}
void second(int) {
    say("second\n");
}
void previous(int) {
    say("previous\n");
}

// Registers two handlers over a previous function handler for SIGSEGV, then raises it: both
// handlers, then the previous one, and the process ends by the signal.
[[noreturn]] void crashChild(int sig) {
    signal(sig, &previous);
    framework::CrashHandler::registCrashHandler(&second);
    framework::CrashHandler::registCrashHandler(&first);
    framework::CrashHandler::registCrashHandler(&first);
    raise(sig);
    say("still running\n");
    _exit(0);
}

// Ending and a broken pipe are left to the application.
[[noreturn]] void registerAndReport() {
    framework::CrashHandler::registCrashHandler(&first);
    bool ok = true;
    for (int sig : {SIGTERM, SIGPIPE}) {
        struct sigaction now = {};
        sigaction(sig, nullptr, &now);
        ok = ok && now.sa_sigaction != &framework::framework_signal_action;
    }
    struct sigaction segv = {};
    sigaction(SIGSEGV, nullptr, &segv);
    ok = ok && segv.sa_sigaction == &framework::framework_signal_action;
    _exit(ok ? 0 : 1);
}

}  // namespace

TEST(CrashHandler, CallsHandlersInAddressOrderThenPreviousThenEndsByTheSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool firstIsLower = reinterpret_cast<void*>(&first) < reinterpret_cast<void*>(&second);
    const std::string order =
        firstIsLower ? "first\nsecond\nprevious\n$" : "second\nfirst\nprevious\n$";
    // A signal sent from outside returns to running code; the hook must still end the process.
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(crashChild(sig), ::testing::KilledBySignal(sig), order);
    }
}

TEST(CrashHandler, TakesOnlyCrashSignals) {
    EXPECT_EXIT(registerAndReport(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(framework::framework_capture_signal_count, 6);
    EXPECT_EQ(framework::framework_capture_signals[1], SIGBUS);
}
