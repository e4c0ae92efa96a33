#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/UserDefaults.h"

namespace {

using ns::UserDefaults;
namespace files = ns::files;

TEST(UserDefaultsTest, TypedValuesWinOverRegisteredOnesAndSurviveARestart) {
    platform::test::Sandbox sandbox;
    auto& d = UserDefaults::standard();
    Json::Value registered(Json::objectValue);
    registered["map.traffic on"] = true;
    registered["refresh seconds"] = 60;
    d.registerDefaults(registered);
    EXPECT_TRUE(d.boolean("map.traffic on"));
    EXPECT_EQ(d.integer("refresh seconds"), 60);
    EXPECT_EQ(d.string("missing"), "");

    const int64_t big = (int64_t(1) << 53) + 1;
    d.setBool("map.traffic on", false);
    d.setInteger("user id", big);
    d.setDouble("zoom", 15.5);
    d.setString("city", "北京");
    d.setDate("last sync", 1370044800.5);
    d.setBytes("token", std::string("\x00\xFF\x10", 3));
    Json::Value history(Json::arrayValue);
    history.append("西单");
    d.setObject("history", history);
    d.setString("gone", "x");
    d.remove("gone");
    ASSERT_TRUE(d.synchronize());

    sandbox.restart();
    EXPECT_FALSE(d.boolean("map.traffic on"));
    EXPECT_EQ(d.integer("refresh seconds"), 0);  // registrations do not persist
    EXPECT_EQ(d.integer("user id"), big);
    EXPECT_EQ(d.doubleValue("zoom"), 15.5);
    EXPECT_EQ(d.string("city"), "北京");
    EXPECT_EQ(d.date("last sync").value(), 1370044800.5);
    EXPECT_EQ(d.bytes("token").value(), std::string("\x00\xFF\x10", 3));
    EXPECT_EQ(d.array("history")[0].asString(), "西单");
    EXPECT_TRUE(d.object("gone").isNull());
    EXPECT_TRUE(d.dictionary("city").empty());
}

TEST(UserDefaultsTest, EnteringTheBackgroundWritesThemOut) {
    platform::test::Sandbox sandbox;
    UserDefaults::standard().setString("k", "v");
    EXPECT_FALSE(files::exists(UserDefaults::filePath()));
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidEnterBackground);
    EXPECT_TRUE(files::exists(UserDefaults::filePath()));
}

TEST(UserDefaultsTest, CorruptFileReadsAsEmptyAndIsRewrittenWhole) {
    platform::test::Sandbox sandbox;
    ASSERT_TRUE(files::writeAtomically(UserDefaults::filePath(), "{\"city\": \"北"));
    ns::test::LogCapture log;
    auto& d = UserDefaults::standard();
    EXPECT_EQ(d.string("city"), "");
    EXPECT_TRUE(log.contains("defaults file unreadable"));
    d.setString("zoom", "12");
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(files::readAll(UserDefaults::filePath()).value(), "{\n  \"zoom\" : \"12\"\n}");
    // Only the file itself is left in the folder: no temporary copies.
    EXPECT_EQ(files::list(ns::paths::preferences()), std::vector<std::string>{"defaults.json"});
}

// A defaults file edited by hand or by another build may hold any number: beyond 64 bits the
// nearest end stands, never a wrapped or undefined value.
TEST(UserDefaultsTest, NumbersBeyondSixtyFourBitsReadAsTheNearestEnd) {
    platform::test::Sandbox sandbox;
    ASSERT_TRUE(files::writeAtomically(
        UserDefaults::filePath(),
        R"({"huge":18446744073709551615,"big":1e300,"small":-1e300,"whole":42.0,"half":2.5})"));
    auto& d = UserDefaults::standard();
    EXPECT_EQ(d.integer("huge"), INT64_MAX);
    EXPECT_EQ(d.integer("big"), INT64_MAX);
    EXPECT_EQ(d.integer("small"), INT64_MIN);
    EXPECT_EQ(d.integer("whole"), 42);
    EXPECT_EQ(d.integer("half"), 2);
}

TEST(UserDefaultsTest, SettersAndReadersOnManyThreadsAtOnce) {
    platform::test::Sandbox sandbox;
    auto& d = UserDefaults::standard();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&d, t] {
            for (int i = 0; i < 200; ++i) {
                d.setInteger("counter " + std::to_string(t), i);
                d.integer("counter " + std::to_string((t + 1) % 4));
                if (i % 50 == 0) d.synchronize();
            }
        });
    }
    for (auto& th : threads) th.join();
    ASSERT_TRUE(d.synchronize());
    sandbox.restart();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(d.integer("counter " + std::to_string(t)), 199);
}

TEST(KeychainTest, KeepsIdsInAPrivateFileThatOutlivesAReinstall) {
    platform::test::Sandbox sandbox;
    EXPECT_FALSE(ns::Keychain::get("KeyChainUDID"));
    ASSERT_TRUE(ns::Keychain::set("KeyChainUDID", "0F1E2D3C"));
    struct stat st;
    ASSERT_EQ(::stat(ns::Keychain::filePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    sandbox.reinstall();
    EXPECT_EQ(ns::Keychain::get("KeyChainUDID").value(), "0F1E2D3C");
    ASSERT_TRUE(ns::Keychain::remove("KeyChainUDID"));
    EXPECT_FALSE(ns::Keychain::get("KeyChainUDID"));
}

// Items are kept in Base64; a device id an earlier engine build wrote as plain text reads as
// itself, and anything else that is not Base64 reads as no item.
TEST(KeychainTest, APlainTextIdFromAnEarlierBuildStillReads) {
    platform::test::Sandbox sandbox;
    ASSERT_TRUE(ns::Keychain::set("KeyChainUDID", "0f1e2d3c"));
    EXPECT_NE(ns::files::readAll(ns::Keychain::filePath()).value_or("").find("MGYxZTJkM2M="),
              std::string::npos);
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"A1B2C3D4-E5F6-4A1B-8C2D-0123456789AB", "A1B2C3D4-E5F6-4A1B-8C2D-0123456789AB"},
        {"a&b=c", std::nullopt},
    };
    for (const auto& [stored, read] : cases) {
        ASSERT_TRUE(ns::files::writeAtomically(
            ns::Keychain::filePath(), std::string(R"({"KeyChainUDID":")") + stored + "\"}", 0600));
        EXPECT_EQ(ns::Keychain::get("KeyChainUDID"), read) << stored;
    }
}

// The issue's first end-to-end step.
TEST(PlatformEndToEnd, SandboxRestartAndReinstall) {
    platform::test::Sandbox sandbox;
    auto& d = UserDefaults::standard();
    Json::Value registered(Json::objectValue);
    registered["voice on"] = true;
    d.registerDefaults(registered);
    d.setString("last city", "上海");
    d.setInteger("launches", 3);
    ASSERT_TRUE(d.synchronize());
    ASSERT_TRUE(ns::Keychain::set("KeyChainUDID", "device-1"));
    ASSERT_TRUE(files::writeAtomically(ns::paths::documents() + "/pack.dat", "pack"));

    sandbox.restart();
    EXPECT_EQ(d.string("last city"), "上海");
    EXPECT_EQ(d.integer("launches"), 3);
    EXPECT_FALSE(d.boolean("voice on"));  // registered again by the app on each launch
    EXPECT_TRUE(files::exists(ns::paths::documents() + "/pack.dat"));

    sandbox.reinstall();
    EXPECT_EQ(d.string("last city"), "");
    EXPECT_FALSE(files::exists(ns::paths::documents() + "/pack.dat"));
    EXPECT_FALSE(files::exists(UserDefaults::filePath()));
    EXPECT_EQ(ns::Keychain::get("KeyChainUDID").value(), "device-1");
}

TEST(FilesTest, FoldersWalkAndLines) {
    platform::test::Sandbox sandbox;
    const std::string root = ns::paths::documents();
    ASSERT_TRUE(files::makeDirectories(root + "/a/b"));
    ASSERT_TRUE(files::writeAtomically(root + "/a/b/1.dat", "x"));
    ASSERT_TRUE(files::writeAtomically(root + "/a/2.dat", "yy"));
    ASSERT_TRUE(files::writeAtomically(root + "/a/3.tmp", ""));
    ASSERT_TRUE(files::append(root + "/log.txt", "one\r\ntwo\n"));
    ASSERT_TRUE(files::append(root + "/log.txt", "three"));
    EXPECT_EQ(files::walk(root, "dat"),
              (std::vector<std::string>{root + "/a/2.dat", root + "/a/b/1.dat"}));
    EXPECT_EQ(files::list(root + "/a"), (std::vector<std::string>{"2.dat", "3.tmp", "b"}));
    EXPECT_EQ(files::size(root + "/a/2.dat").value(), 2u);
    EXPECT_EQ(files::readLines(root + "/log.txt").value(),
              (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(files::move(root + "/a", root + "/c"));
    EXPECT_TRUE(files::copy(root + "/c", root + "/d"));
    EXPECT_TRUE(files::exists(root + "/d/b/1.dat"));
    EXPECT_TRUE(files::removeAll(root + "/c"));
    EXPECT_FALSE(files::exists(root + "/c"));
    EXPECT_FALSE(files::readAll(root + "/missing"));
    EXPECT_FALSE(files::readAll(root));  // a folder is not a file
    EXPECT_FALSE(files::writeAtomically("/proc/zuvo-no-such-place/x", "x"));
}

}  // namespace
