// The crash log of fatal signals and the crash report of escaping exceptions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <mutex>
#include <thread>

#include "app/Shell/ZVCrashReport.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tests/fixtures/FifoRelease.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

class CrashReports : public ::testing::Test {
  protected:
    CrashReports() { ns::ManualClock::install(); }

    static size_t count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    static ZVCrashException exception(const std::string& reason) {
        return {"std::runtime_error", reason, {"0 zuvo frame_a", "1 zuvo frame_b"}};
    }

    platform::test::Sandbox sandbox_;
};

}  // namespace

TEST_F(CrashReports, SignalsAppendToTheDaysLogWithoutTheHeap) {
    ZVCrashReport::prepareSignalLog();
    ZVCrashReport::crashHandler(SIGSEGV);
    ZVCrashReport::crashHandler(SIGBUS);
    const std::string path = ZVCrashReport::crashLogPath(double(std::time(nullptr)));
    EXPECT_NE(path.find("/crashLog-"), std::string::npos);
    const auto text = ns::files::readAll(path);
    ASSERT_TRUE(text) << path;
    // Two records, each a stamp line "yyyy-MM-dd HH:mm:ss" and the stack, in one file.
    const std::string day = path.substr(path.size() - 14, 10);
    EXPECT_EQ(count(*text, day + " "), 2u);
    EXPECT_EQ(text->rfind(day, 0), 0u);
    EXPECT_EQ(ns::files::list(ns::paths::documents()).size(), 1u);
}

TEST_F(CrashReports, AFatalSignalThroughTheEngineHookLeavesARecord) {
    const std::string path = ZVCrashReport::crashLogPath(double(std::time(nullptr)));
    EXPECT_DEATH(
        {
            ZVCrashReport::installSignalHandler();
            // The hook hands the signal back to its default action, which a real fault
            // meets when the faulting instruction runs again.
            std::raise(SIGSEGV);
            std::raise(SIGSEGV);
        },
        "");
    const auto text = ns::files::readAll(path);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->empty());
}

TEST_F(CrashReports, ExceptionsWriteTheStackTheLogAndAReportForTheNextLaunch) {
    int terminated = 0;
    ZVCrashReport::terminateWithException(exception("first"), [&] {
        ++terminated;
        // An exception raised while the first is handled starts nothing.
        ZVCrashReport::terminateWithException(exception("nested"), [&] { ++terminated; });
    });
    ns::ManualClock::advance(3600);
    ZVCrashReport::terminateWithException(exception("second"), [&] { ++terminated; });
    EXPECT_EQ(terminated, 2);

    const auto log = ns::files::readAll(ZVCrashReport::crashLogPath(ns::Clock::now()));
    ASSERT_TRUE(log);
    EXPECT_EQ(count(*log, "std::runtime_error: "), 2u);
    EXPECT_LT(log->find("first"), log->find("second"));
    EXPECT_EQ(count(*log, "nested"), 0u);
    EXPECT_EQ(count(*log, "frame_b"), 2u);

    const auto cached = ns::files::list(ns::paths::caches());
    ASSERT_EQ(cached.size(), 2u);
    for (const auto& name : cached) EXPECT_EQ(name.find_first_of("/:"), std::string::npos) << name;
    EXPECT_EQ(ZVCrashReport::pendingReports().size(), 2u);
}

TEST_F(CrashReports, FileNamesLoseSeparators) {
    const std::pair<const char*, const char*> cases[] = {
        {"13/6/1 上午8:00.txt", "13-6-1 上午8-00.txt"},
        {"a\\b\nc", "a-b-c"},
        {"..", "-"},
        {"13-6-1 下午3-05.txt", "13-6-1 下午3-05.txt"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ZVCrashReport::sanitizedFileName(in), out);
    EXPECT_EQ(ZVCrashReport::exceptionFileName(ns::Clock::now()).find_first_of("/:"),
              std::string::npos);
}

TEST_F(CrashReports, TheNextLaunchPostsKeptReportsUntilTheServerTakesThem) {
    tools::FakeApi fake;
    fake.setOnChange([] { ns::RunLoop::main().post([] {}); });
    ASSERT_TRUE(fake.start());
    ASSERT_TRUE(fake.writeOverrideFile(ns::paths::documents()));
    ZVCrashReport::terminateWithException(exception("boom"), {});
    ASSERT_EQ(ZVCrashReport::pendingReports().size(), 1u);

    fake.scriptAll("/crashserver", {{500, "busy"}, {200, "ok"}});
    ZVCrashReport::submitPendingCrashReports();
    ASSERT_TRUE(
        ns::RunLoop::main().runUntil([&] { return fake.seen("/crashserver").size() == 1; }, 20));
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(ZVCrashReport::pendingReports().size(), 1u);

    ZVCrashReport::submitPendingCrashReports();
    ASSERT_TRUE(
        ns::RunLoop::main().runUntil([&] { return ZVCrashReport::pendingReports().empty(); }, 20));
    const auto posts = fake.seen("/crashserver");
    ASSERT_EQ(posts.size(), 2u);
    const auto& post = posts.back();
    EXPECT_EQ(post.method, "POST");
    EXPECT_NE(post.headers.at("Content-Type").find("multipart/form-data"), std::string::npos);
    EXPECT_EQ(post.param("os"), "iOS");
    EXPECT_EQ(post.param("manufacturer"), "Apple");
    EXPECT_EQ(post.param("apptype").rfind("Varevaraz_", 0), 0u);
    EXPECT_EQ(post.param("feedback").rfind("std::runtime_error: boom, (\n", 0), 0u);
    EXPECT_NE(post.param("feedback").find("frame_a"), std::string::npos);
    // The fields go in their documented order.
    const auto body =
        ZVCrashReport::submitCrashReport(ZVCrashReport::reportFields(exception("order")))
            ->buildBody();
    ASSERT_TRUE(body);
    size_t at = 0;
    for (const char* name : {"os", "apptype", "device", "manufacturer", "model", "platform",
                             "feedback", "uvid", "version"}) {
        const size_t found = body->bytes.find("name=\"" + std::string(name) + "\"", at);
        ASSERT_NE(found, std::string::npos) << name;
        at = found;
    }
}

using fixtures::FifoRelease;

// What a crash, a full disk or another hand leaves among the kept reports: a cut one, random
// bytes, a folder and a FIFO under report names. The launch sends the good one and sets the
// others aside unsent (a folder whole), naming each, instead of deleting or waiting on them.
TEST_F(CrashReports, KeptReportsThatCannotBeReadAreSetAsideAndTheGoodOneSent) {
    tools::FakeApi fake;
    fake.setOnChange([] { ns::RunLoop::main().post([] {}); });
    ASSERT_TRUE(fake.start());
    ASSERT_TRUE(fake.writeOverrideFile(ns::paths::documents()));
    fake.scriptAll("/crashserver", {{200, "ok"}});
    ZVCrashReport::terminateWithException(exception("boom"), {});
    ASSERT_EQ(ZVCrashReport::pendingReports().size(), 1u);
    const std::string folder = ZVCrashReport::pendingReportsFolder();
    const auto good = ns::files::readAll(ZVCrashReport::pendingReports()[0]);
    ASSERT_TRUE(good);
    const std::string cut = folder + "/a.json", noise = folder + "/b.json",
                      dir = folder + "/c.json", fifo = folder + "/d.json";
    ns::files::writeAtomically(cut, good->substr(0, good->size() / 2));
    ns::files::writeAtomically(noise, std::string("\x8b\x1f\xff\x00\x13", 5));
    ns::files::makeDirectories(dir);
    ns::files::writeAtomically(dir + "/inside", "kept");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    ns::test::LogCapture log;
    {
        FifoRelease release(fifo, false);
        ZVCrashReport::submitPendingCrashReports();
        EXPECT_FALSE(release.fired());
    }
    ASSERT_TRUE(
        ns::RunLoop::main().runUntil([&] { return ZVCrashReport::pendingReports().empty(); }, 20));
    EXPECT_EQ(fake.seen("/crashserver").size(), 1u);
    for (const auto& path : {cut, noise, dir, fifo}) {
        EXPECT_TRUE(ns::files::exists(path + ".unreadable")) << path;
        EXPECT_TRUE(log.contains(path + " is")) << path;
    }
    EXPECT_EQ(ns::files::readAll(dir + ".unreadable/inside"), "kept");
}

// A FIFO where the day's crash log belongs holds neither the fatal signal's handler nor the
// exception's path; the exception's record goes to a new log, the FIFO set aside.
TEST_F(CrashReports, ACrashLogThatIsNoFileHoldsNoCrash) {
    ZVCrashReport::prepareSignalLog();
    const std::string signalLog = ZVCrashReport::crashLogPath(double(std::time(nullptr)));
    ASSERT_EQ(::mkfifo(signalLog.c_str(), 0600), 0);
    {
        FifoRelease release(signalLog, true);
        ZVCrashReport::crashHandler(SIGSEGV);
        EXPECT_FALSE(release.fired());
    }
    ns::files::removeAll(signalLog);

    const std::string log = ZVCrashReport::crashLogPath(ns::Clock::now());
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    ns::test::LogCapture said;
    {
        FifoRelease release(log, true);
        ZVCrashReport::terminateWithException(exception("boom"), {});
        EXPECT_FALSE(release.fired());
    }
    const auto text = ns::files::readAll(log);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("std::runtime_error: boom"), std::string::npos);
    EXPECT_TRUE(ns::files::exists(log + ".unreadable"));
    EXPECT_TRUE(said.contains(log + " is not a file"));
    EXPECT_EQ(ZVCrashReport::pendingReports().size(), 1u);
}
