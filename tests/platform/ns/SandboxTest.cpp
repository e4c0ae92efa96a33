#include "platform/ns/Sandbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/Record.h"
#include "platform/ns/RunLoop.h"
#include "tests/fixtures/FifoRelease.h"

namespace {

TEST(SandboxTest, GivesAFreshHomeAndPutsTheOldOneBack) {
    const char* before = std::getenv("ZUVO_HOME");
    const std::string previous = before != nullptr ? before : "";
    std::string root;
    {
        platform::test::Sandbox sandbox;
        root = sandbox.root();
        EXPECT_EQ(ns::paths::home(), root);
        for (const auto& p : {ns::paths::documents(), ns::paths::caches(), ns::paths::preferences(),
                              ns::paths::tmp()}) {
            EXPECT_TRUE(ns::files::isDirectory(p)) << p;
        }
        EXPECT_EQ(ns::paths::expandTilde("~/Documents/a"), root + "/Documents/a");
        ns::ManualClock::install();
    }
    EXPECT_FALSE(ns::files::exists(root));
    EXPECT_FALSE(ns::Clock::isManual());
    const char* after = std::getenv("ZUVO_HOME");
    EXPECT_EQ(after != nullptr ? after : "", previous);
}

TEST(SandboxTest, RestartResetsRegisteredStateAndKeepsFiles) {
    platform::test::Sandbox sandbox;
    int resets = 0;
    platform::test::Sandbox::registerReset("sandbox-test", [&] { ++resets; });
    platform::Record::add("sound", Json::Value("ding"));
    bool ran = false;
    ns::RunLoop::main().post([&] { ran = true; });
    ASSERT_TRUE(ns::files::writeAtomically(ns::paths::documents() + "/kept", "x"));

    sandbox.restart();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(platform::Record::entries().empty());
    ns::RunLoop::main().runOnce();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(ns::files::exists(ns::paths::documents() + "/kept"));

    ASSERT_TRUE(ns::files::writeAtomically(ns::paths::home() + "/keychain.json", "{}"));
    sandbox.reinstall();
    EXPECT_FALSE(ns::files::exists(ns::paths::documents() + "/kept"));
    EXPECT_TRUE(ns::files::isDirectory(ns::paths::documents()));
    EXPECT_TRUE(ns::files::exists(ns::paths::home() + "/keychain.json"));
    platform::test::Sandbox::registerReset("sandbox-test", [] {});
}

TEST(RecordTest, KeepsKindClockTimeAndDetailsAndWritesJsonLines) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install(5000.0);
    Json::Value url("tel:10086");
    platform::Record::add("openURL", url);
    ns::ManualClock::advance(1);
    platform::Record::add("badge", Json::Value(3));
    auto opened = platform::Record::entries("openURL");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].data.asString(), "tel:10086");
    EXPECT_DOUBLE_EQ(opened[0].time, 5000.0);
    EXPECT_EQ(platform::Record::entries().size(), 2u);

    const std::string path = sandbox.root() + "/platform.jsonl";
    ASSERT_TRUE(platform::Record::writeJsonLines(path));
    EXPECT_EQ(*ns::files::readAll(path),
              "{\"data\":\"tel:10086\",\"kind\":\"openURL\",\"time\":5000.0}\n"
              "{\"data\":3,\"kind\":\"badge\",\"time\":5001.0}\n");

    // A FIFO or a folder at the path is neither waited on nor written into, and is named.
    const std::string fifo = sandbox.root() + "/fifo.jsonl", folder = sandbox.root() + "/dir";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(ns::files::makeDirectories(folder));
    for (const std::string& at : {fifo, folder}) {
        ns::test::LogCapture log;
        fixtures::FifoRelease release(at, true);
        EXPECT_FALSE(platform::Record::writeJsonLines(at)) << at;
        EXPECT_FALSE(release.fired()) << at;
        EXPECT_TRUE(log.contains(at)) << at;
    }
}

TEST(LogTest, CaptureSeesMessagesAndLinesCarryTheLocalStamp) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install(1370044800.25);  // 2013-06-01 00:00:00.250 UTC
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    EXPECT_EQ(ns::Log::format(ns::Log::Level::kWarning, "低电量"),
              "2013-06-01 08:00:00.250 [W] 低电量");
    ns::test::LogCapture capture;
    ns::Log::info("loaded 3 packs");
    EXPECT_TRUE(capture.contains("3 packs"));
    EXPECT_EQ(capture.lines().size(), 1u);
}

}  // namespace
