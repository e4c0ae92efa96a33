#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include "platform/ns/Files.h"
#include "platform/ns/HomeFolders.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/UserDefaults.h"
#include "tests/fixtures/FifoRelease.h"
#include "tests/fixtures/FullDisk.h"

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

// Ways a store's file is found damaged at rest: cut, emptied, another shape, a broken UTF-8
// sequence, a NUL, or something else than a file in its place.
struct Damage {
    const char* name;
    std::function<void(const std::string& path)> apply;
};
std::vector<Damage> damages() {
    // Bytes put inside the file's first string (a key), where no JSON reader stops at them.
    const auto inside = [](std::string bytes) {
        return [bytes](const std::string& path) {
            std::string text = files::readAll(path).value();
            const size_t quote = text.find('"');
            ASSERT_NE(quote, std::string::npos);
            ASSERT_TRUE(files::writeAtomically(path, text.insert(quote + 1, bytes), 0600));
        };
    };
    const auto replace = [](std::function<std::string(const std::string&)> change) {
        return [change](const std::string& path) {
            const std::string text = files::readAll(path).value();
            ASSERT_TRUE(files::writeAtomically(path, change(text), 0600));
        };
    };
    return {
        {"cut", replace([](const std::string& t) { return t.substr(0, t.size() / 2); })},
        {"empty", replace([](const std::string&) { return std::string(); })},
        {"notAnObject", replace([](const std::string&) { return std::string("[1, 2]"); })},
        {"brokenUtf8", inside("\xe5\x8c")},
        {"nul", inside(std::string(1, '\0'))},
        {"folder",
         [](const std::string& path) {
             ASSERT_TRUE(files::removeAll(path));
             ASSERT_TRUE(files::makeDirectories(path + "/x"));
         }},
        {"fifo",
         [](const std::string& path) {
             ASSERT_TRUE(files::removeAll(path));
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         }},
    };
}

// A settings file that does not read is set aside, never written over, and the copy the save
// before the last one kept is read instead and put back as the file; the error names both.
TEST(UserDefaultsTest, ADamagedFileIsSetAsideAndItsLastGoodCopyRead) {
    for (const Damage& damage : damages()) {
        SCOPED_TRACE(damage.name);
        platform::test::Sandbox sandbox;
        const std::string path = UserDefaults::filePath();
        auto& d = UserDefaults::standard();
        d.setString("city", "北京");
        ASSERT_TRUE(d.synchronize());
        d.setString("zoom", "12");
        ASSERT_TRUE(d.synchronize());
        damage.apply(path);
        struct stat damaged;
        ASSERT_EQ(::lstat(path.c_str(), &damaged), 0);
        const std::string damagedBytes =
            S_ISREG(damaged.st_mode) ? files::readAll(path).value() : "";

        sandbox.restart();
        ns::test::LogCapture log;
        EXPECT_EQ(d.string("city"), "北京");
        EXPECT_EQ(d.string("zoom"), "");  // saved only in the damaged file
        EXPECT_TRUE(log.contains(path + " does not read")) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(log.contains("set aside as " + path + ".corrupt"));
        EXPECT_TRUE(log.contains(path + ".previous"));
        struct stat aside;
        ASSERT_EQ(::lstat((path + ".corrupt").c_str(), &aside), 0);
        EXPECT_EQ(aside.st_mode & S_IFMT, damaged.st_mode & S_IFMT);
        if (S_ISREG(aside.st_mode)) {
            EXPECT_EQ(files::readAll(path + ".corrupt"), damagedBytes);
        }
        // The good copy is the file again at once, and later saves leave the damaged one be.
        EXPECT_NE(files::readAll(path).value_or("").find("北京"), std::string::npos);
        d.setString("zoom", "13");
        ASSERT_TRUE(d.synchronize());
        sandbox.restart();
        EXPECT_EQ(d.string("zoom"), "13");
        ASSERT_EQ(::lstat((path + ".corrupt").c_str(), &aside), 0);
        EXPECT_EQ(aside.st_mode & S_IFMT, damaged.st_mode & S_IFMT);
    }
}

// Damaged again and again, with no good copy left: every damaged file stays, each under a name
// of its own, and the settings start empty.
TEST(UserDefaultsTest, WithoutAGoodCopyTheSettingsStartEmptyAndNothingIsWrittenOver) {
    platform::test::Sandbox sandbox;
    const std::string path = UserDefaults::filePath();
    auto& d = UserDefaults::standard();
    for (const char* bytes : {"{\"city\": \"北", "\x5a\x5a"}) {
        ASSERT_TRUE(files::writeAtomically(path, bytes));
        ASSERT_TRUE(files::writeAtomically(path + ".previous", "[]"));
        sandbox.restart();
        ns::test::LogCapture log;
        EXPECT_EQ(d.string("city"), "");
        EXPECT_TRUE(log.contains("does not read either")) << ::testing::PrintToString(log.lines());
        d.setString("zoom", "12");
        ASSERT_TRUE(d.synchronize());
    }
    EXPECT_EQ(files::readAll(path + ".corrupt"), "{\"city\": \"北");
    EXPECT_EQ(files::readAll(path + ".corrupt.1"), "\x5a\x5a");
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

// The stores of secrets keep every copy at their own mode, 0600: neither a settings file widened
// by hand nor a last good copy that is a link to a file others may read lends its mode to one.
TEST(KeychainTest, EveryCopyOfAStoreOfSecretsIsItsUsersAlone) {
    platform::test::Sandbox sandbox;
    const auto modeOf = [](const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    };
    const std::string settings = UserDefaults::filePath();
    ASSERT_TRUE(files::writeAtomically(settings, R"({"account.token":"T0K3N"})", 0644));
    auto& d = UserDefaults::standard();
    d.setString("city", "北京");
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(files::readAll(settings + ".previous"), R"({"account.token":"T0K3N"})");
    EXPECT_EQ(modeOf(settings + ".previous"), 0600u);
    EXPECT_EQ(modeOf(settings), 0600u);

    const std::string keychain = ns::Keychain::filePath();
    const std::string elsewhere = sandbox.root() + "/kept.json";
    ASSERT_TRUE(files::writeAtomically(elsewhere, R"({"KeyChainUDID":"ZGV2aWNlLTE="})", 0644));
    ASSERT_EQ(::symlink(elsewhere.c_str(), (keychain + ".previous").c_str()), 0);
    ASSERT_TRUE(files::writeAtomically(keychain, "{", 0600));
    EXPECT_EQ(ns::Keychain::get("KeyChainUDID"), "device-1");
    EXPECT_EQ(files::readAll(keychain), R"({"KeyChainUDID":"ZGV2aWNlLTE="})");
    EXPECT_EQ(modeOf(keychain), 0600u);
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
// The device id outlives a damaged keychain file: the copy the save before kept is read, and
// the damaged file is set aside, not overwritten by the next save.
TEST(KeychainTest, ADamagedFileIsSetAsideAndTheIdsKept) {
    for (const Damage& damage : damages()) {
        SCOPED_TRACE(damage.name);
        platform::test::Sandbox sandbox;
        const std::string path = ns::Keychain::filePath();
        ASSERT_TRUE(ns::Keychain::set("KeyChainUDID", "device-1"));
        ASSERT_TRUE(ns::Keychain::set("city", "北京"));
        damage.apply(path);
        ns::test::LogCapture log;
        EXPECT_EQ(ns::Keychain::get("KeyChainUDID"), "device-1");
        EXPECT_TRUE(log.contains("set aside as " + path + ".corrupt"))
            << ::testing::PrintToString(log.lines());
        ASSERT_TRUE(ns::Keychain::set("other", "x"));
        EXPECT_EQ(ns::Keychain::get("KeyChainUDID"), "device-1");
        EXPECT_TRUE(files::exists(path + ".corrupt"));
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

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

// A save the disk has no room for fails as a failure: the file it would replace stays as it was,
// what the store keeps in memory stays there (and is written once room returns), and an error
// names the file.
TEST(StoresOnAFullDisk, ASaveFailsKeepsTheLastGoodFileAndNamesIt) {
    struct Store {
        const char* name;
        std::function<std::string()> path;
        std::function<bool(const std::string& value)> save;
        // Whether the value of the failed save is still held, where the store holds one.
        std::function<bool(const std::string& value)> kept;
    };
    const Store stores[] = {
        {"settings", UserDefaults::filePath,
         [](const std::string& v) {
             UserDefaults::standard().setString("city", v);
             return UserDefaults::standard().synchronize();
         },
         [](const std::string& v) { return UserDefaults::standard().string("city") == v; }},
        {"keychain", ns::Keychain::filePath,
         [](const std::string& v) { return ns::Keychain::set("KeyChainUDID", v); }, nullptr},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.name);
        platform::test::Sandbox sandbox;
        ASSERT_TRUE(store.save("北京"));
        const std::string path = store.path();
        const auto before = files::readAll(path);
        ASSERT_TRUE(before);
        ns::test::LogCapture log;
        // Twice: after the first, the last good copy is already the file itself.
        for (int i = 0; i < 2; ++i) {
            fixtures::FullDisk full;
            EXPECT_FALSE(store.save("上海"));
        }
        EXPECT_EQ(files::readAll(path), before);
        // Nor is a half-written temporary, or one of the last good copy, left beside it.
        const std::string folder = path.substr(0, path.rfind('/'));
        const auto noTemporaries = [&folder] {
            for (const std::string& name : files::list(folder))
                EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        };
        noTemporaries();
        EXPECT_TRUE(log.contains(path)) << ::testing::PrintToString(log.lines());
        if (store.kept) {
            EXPECT_TRUE(store.kept("上海"));
        }
        ASSERT_TRUE(store.save("上海"));
        EXPECT_NE(files::readAll(path), before);
        noTemporaries();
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

// A program that uses the stores without a launch's start (the demo, a tool) opens its home as
// a launch does: the home and its folders are made, its user's alone whatever the umask, and the
// stores save there; a folder in it that others could write into is refused in one line naming
// it.
TEST(PlatformEndToEnd, AHomeOpenedWithoutALaunchGetsItsFoldersMadeAndJudged) {
    platform::test::Sandbox sandbox;
    const std::string home = sandbox.root() + "/out/demo/home";
    ::setenv("ZUVO_HOME", home.c_str(), 1);
    const mode_t umask = ::umask(022);
    std::string error;
    EXPECT_TRUE(ns::paths::openHome(&error)) << error;
    ::umask(umask);
    for (const std::string below :
         {"/out", "/out/demo", "/out/demo/home", "/out/demo/home/Documents",
          "/out/demo/home/Library", "/out/demo/home/Library/Caches",
          "/out/demo/home/Library/Preferences", "/out/demo/home/tmp"}) {
        struct stat st;
        ASSERT_EQ(::lstat((sandbox.root() + below).c_str(), &st), 0) << below;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << below;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << below;
    }
    sandbox.restart();
    UserDefaults::standard().setString("last city", "上海");
    EXPECT_TRUE(UserDefaults::standard().synchronize());
    EXPECT_EQ(UserDefaults::filePath().rfind(home + "/Library/Preferences/", 0), 0u);
    EXPECT_TRUE(files::exists(UserDefaults::filePath()));

    const std::string cache = home + "/Documents/cache";
    ASSERT_TRUE(files::makeDirectories(cache));
    ASSERT_EQ(::chmod(cache.c_str(), 0777), 0);
    EXPECT_FALSE(ns::paths::openHome(&error));
    EXPECT_EQ(error, "the home " + home + " is not safe to use: " + cache +
                         " can be written by others (mode 0777)");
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

// Reading never waits on a FIFO nor reads a device without end; a file past the reader's bound
// is refused whole (or, asked for its start, cut there).
TEST(FilesTest, ReadsOnlyRegularFilesWithinTheirBound) {
    platform::test::Sandbox sandbox;
    const std::string root = sandbox.root();
    ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0600), 0);
    ASSERT_TRUE(files::writeAtomically(root + "/ten", "0123456789"));
    ASSERT_EQ(::symlink("ten", (root + "/link").c_str()), 0);
    const struct {
        std::string path;
        uint64_t bound;
        files::ReadStatus status;
    } kCases[] = {
        {root + "/fifo", 100, files::ReadStatus::kNotRegular},
        {"/dev/zero", 100, files::ReadStatus::kNotRegular},
        {root, 100, files::ReadStatus::kNotRegular},
        {root + "/none", 100, files::ReadStatus::kMissing},
        {root + "/ten", 9, files::ReadStatus::kTooLarge},
        {root + "/ten", 10, files::ReadStatus::kRead},
        {root + "/link", 10, files::ReadStatus::kRead},
    };
    for (const auto& c : kCases) {
        const files::ReadResult r = files::read(c.path, c.bound);
        EXPECT_EQ(r.status, c.status) << c.path << " " << r.reason;
        if (r) {
            EXPECT_EQ(r.bytes, "0123456789");
        }
    }
    const files::ReadResult start = files::readLeading(root + "/ten", 4);
    EXPECT_TRUE(start && start.cut);
    EXPECT_EQ(start.bytes, "0123");
    ns::test::LogCapture log;
    EXPECT_FALSE(files::readAll(root + "/fifo"));
    EXPECT_TRUE(log.contains(root + "/fifo")) << ::testing::PrintToString(log.lines());
}

// An append never waits on a FIFO, nor writes into a folder's place: either is refused and left
// as it is.
TEST(FilesTest, AnAppendGoesOnlyToARegularFile) {
    platform::test::Sandbox sandbox;
    const std::string root = sandbox.root();
    ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0600), 0);
    ASSERT_TRUE(files::makeDirectories(root + "/folder"));
    for (const std::string& path : {root + "/fifo", root + "/folder"}) {
        struct stat before;
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        {
            fixtures::FifoRelease release(path, true);
            EXPECT_FALSE(files::append(path, "line\n")) << path;
            EXPECT_FALSE(release.fired()) << path;
        }
        struct stat after;
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << path;
        EXPECT_EQ(after.st_mode, before.st_mode) << path;
    }
}

// A disk that fills part way through an append takes none of it, so that the next append does
// not run on from a cut line.
TEST(FilesTest, AnAppendIsWrittenWholeOrNotAtAll) {
    platform::test::Sandbox sandbox;
    const std::string path = sandbox.root() + "/log.txt";
    ASSERT_TRUE(files::append(path, "one\n"));
    // The file size limit stands in for the full disk: the write stops at 10 bytes.
    struct rlimit was;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    struct rlimit room = was;
    room.rlim_cur = 10;
    const auto signalWas = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &room), 0);
    const bool appended = files::append(path, "two three four\n");
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, signalWas);
    EXPECT_FALSE(appended);
    EXPECT_EQ(files::readAll(path), "one\n");
    ASSERT_TRUE(files::append(path, "five\n"));
    EXPECT_EQ(files::readAll(path), "one\nfive\n");
}

// A save replaces a regular file or makes one; a FIFO, a device or a folder in its place is
// refused and left as it is, and a symbolic link is written through to the file it names.
TEST(FilesTest, ASaveReplacesOnlyARegularFileAndWritesThroughALink) {
    platform::test::Sandbox sandbox;
    const std::string root = sandbox.root();
    ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0600), 0);
    ASSERT_TRUE(files::makeDirectories(root + "/folder"));
    ns::test::LogCapture log;
    for (const std::string& path : {root + "/fifo", root + "/folder"}) {
        struct stat before;
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        EXPECT_FALSE(files::writeAtomically(path, "{}")) << path;
        EXPECT_TRUE(log.contains(path)) << path;
        struct stat after;
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << path;
    }
    ASSERT_TRUE(files::makeDirectories(root + "/real"));
    ASSERT_TRUE(files::writeAtomically(root + "/real/state.json", "old"));
    ASSERT_EQ(::symlink("real/state.json", (root + "/hop").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/hop").c_str(), (root + "/state.json").c_str()), 0);
    ASSERT_TRUE(files::writeAtomically(root + "/state.json", "new"));
    struct stat link;
    ASSERT_EQ(::lstat((root + "/state.json").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(files::readAll(root + "/real/state.json"), "new");
    ASSERT_EQ(::symlink("/dev/null", (root + "/device").c_str()), 0);
    EXPECT_FALSE(files::writeAtomically(root + "/device", "x"));
    EXPECT_TRUE(files::list(root + "/real") == std::vector<std::string>{"state.json"});
}

}  // namespace
