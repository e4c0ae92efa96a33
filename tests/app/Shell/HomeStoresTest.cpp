// The stores of a locked home: reached through the folder judged and locked, whatever its name
// leads to later, and written only through new files of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Files.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/UserDefaults.h"
#include "platform/sqlite/Database.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOther = 65534;

// A file of the other user's at `path`, made without the writer under test, whose temporaries'
// names the test counts on.
void theirs(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(ns::files::makeDirectories(fs::path(path).parent_path().string()));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    EXPECT_EQ(::fchown(fd, kOther, kOther), 0);
    ::close(fd);
}

// Runs `script` with sh as the other user; its process id.
pid_t runAsOther(const std::string& script) {
    std::vector<std::string> args = {
        "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c", script};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return ::posix_spawnp(&pid, "setpriv", nullptr, nullptr, argv.data(), ::environ) == 0 ? pid
                                                                                          : -1;
}

int waitFor(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid ? status : -1;
}

// A place of the person's, saved as a star on the map saves it.
bool save(const std::string& caption) {
    ZVFavouritePoi poi;
    poi.dataId = caption;
    poi.caption = caption;
    poi.longitude = 12960000;
    poi.latitude = 4830000;
    const auto f = poi.favourite();
    return f && ZVFavouritesManager::sharedInstance().addFavourite(*f);
}

std::vector<std::string> captions() {
    std::vector<std::string> out;
    for (const auto& f : ZVFavouritesManager::sharedInstance().addressFavourites())
        out.push_back(f->caption);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// The favourites store open in the locked home; then the home moved aside, and another user's
// folder put at its name holding a favourites file of theirs and the hot journal their SQLite
// left when it was killed mid-transaction. The person's next saves find no journal beside their
// store: their places stay, the file checks whole, and the other user's journal and file are
// neither played back nor removed.
TEST(HomeStores, TheFavouritesJournalIsLookedForInTheLockedHomeNotAtItsOldName) {
    ASSERT_EQ(::geteuid(), 0u) << "only root can give a folder to another user";
    platform::test::Sandbox sandbox;
    const std::string root = sandbox.root();
    ASSERT_EQ(::chmod(root.c_str(), 0711), 0);
    const std::string home = root + "/home";
    ASSERT_TRUE(ns::files::makeDirectories(home));
    ::setenv("ZUVO_HOME", home.c_str(), 1);
    std::string error;
    auto lock = ns::paths::HomeLock::take(&error);
    ASSERT_NE(lock, nullptr) << error;
    ns::paths::ensureSandbox();
    sandbox.restart();
    const std::vector<std::string> mine = {"MINE-1", "MINE-2", "MINE-3", "MINE-4"};
    for (const auto& caption : mine) ASSERT_TRUE(save(caption));

    const std::string aside = root + "/aside";
    ASSERT_EQ(::rename(home.c_str(), aside.c_str()), 0);
    const std::string theirs = home + "/Documents";
    ASSERT_TRUE(ns::files::makeDirectories(theirs));
    ASSERT_EQ(
        std::system(
            ("chown -R 65534:65534 " + home + " && chmod 0755 " + home + " " + theirs).c_str()),
        0);
    const pid_t maker = runAsOther(
        "cd " + theirs +
        " && sqlite3 favourites.sqlite3 \"CREATE TABLE t (a); WITH RECURSIVE c(x) AS (SELECT 1 "
        "UNION ALL SELECT x + 1 FROM c WHERE x < 3000) INSERT INTO t SELECT 'THEIRS-' || x || "
        "zeroblob(100) FROM c;\" && { printf 'PRAGMA cache_size = 2;\\nBEGIN;\\nUPDATE t SET a = "
        "a || zeroblob(50);\\n.system kill -9 $PPID\\n' | sqlite3 favourites.sqlite3; } "
        "2>/dev/null");
    ASSERT_GT(maker, 0);
    const int made = waitFor(maker);
    ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) == 137) << made;
    const std::string journal = theirs + "/favourites.sqlite3-journal";
    const auto planted = ns::files::readAll(journal);
    const auto theirFile = ns::files::readAll(theirs + "/favourites.sqlite3");
    ASSERT_TRUE(planted && planted->size() > 4096 && theirFile);

    EXPECT_TRUE(save("MINE-5"));
    std::vector<std::string> expected = mine;
    expected.push_back("MINE-5");
    EXPECT_EQ(captions(), expected);
    sqlite::Database check(aside + "/Documents/favourites.sqlite3");
    ASSERT_TRUE(check.open());
    auto integrity = check.executeQuery("PRAGMA integrity_check;");
    ASSERT_TRUE(integrity.next());
    EXPECT_EQ(integrity.text(0), "ok");
    integrity.close();
    check.close();
    // Compared whole, told by size: the files are hundreds of kilobytes.
    const auto journalNow = ns::files::readAll(journal);
    EXPECT_TRUE(journalNow == planted)
        << "their journal now holds " << (journalNow ? journalNow->size() : 0) << " bytes";
    const auto theirFileNow = ns::files::readAll(theirs + "/favourites.sqlite3");
    EXPECT_TRUE(theirFileNow == theirFile)
        << "their file now holds " << (theirFileNow ? theirFileNow->size() : 0) << " bytes";
    EXPECT_EQ(ns::files::list(theirs),
              (std::vector<std::string>{"favourites.sqlite3", "favourites.sqlite3-journal"}));
    lock.reset();
}

// The home named through a link, locked; then the folder the link lies in given to another user,
// who re-points the link at a folder of their own in a tight loop while 200 saves of the
// settings and the search history run. Every name a save could take in their folder holds a
// file of theirs made first, and links of theirs stand at the names of the settings' next
// temporaries in the home itself: no file of theirs receives a store's bytes, and every save
// lands in the home locked.
TEST(HomeStores, SavesReachTheLockedHomeWhileAnotherUserRepointsItsName) {
    ASSERT_EQ(::geteuid(), 0u) << "only root can give a folder to another user";
    platform::test::Sandbox sandbox;
    const std::string root = sandbox.root();
    ASSERT_EQ(::chmod(root.c_str(), 0711), 0);
    const std::string p = root + "/p";
    const std::string real = p + "/real";
    ASSERT_TRUE(ns::files::makeDirectories(real));
    ASSERT_EQ(::chmod(p.c_str(), 0755), 0);
    ASSERT_EQ(::symlink("real", (p + "/zlink").c_str()), 0);
    ::setenv("ZUVO_HOME", (p + "/zlink").c_str(), 1);
    std::string error;
    auto lock = ns::paths::HomeLock::take(&error);
    ASSERT_NE(lock, nullptr) << error;
    ns::paths::ensureSandbox();
    sandbox.restart();

    const std::string other = root + "/theirs";
    const std::string victim = other + "/victim";
    theirs(victim, "theirs\n");
    const std::string pid = std::to_string(::getpid());
    for (const char* file :
         {"/Library/Preferences/defaults.json", "/Library/Preferences/defaults.json.previous",
          "/Documents/history.txt"}) {
        theirs(other + file, "theirs\n");
        for (int n = 0; n < 1000; ++n)
            theirs(other + file + ".tmp" + pid + "." + std::to_string(n), "");
    }
    for (int n = 0; n < 50; ++n)
        ASSERT_EQ(::symlink(victim.c_str(), (real + "/Library/Preferences/defaults.json.tmp" + pid +
                                             "." + std::to_string(n))
                                                .c_str()),
                  0);
    ASSERT_EQ(std::system(("chown -R 65534:65534 " + other).c_str()), 0);
    ASSERT_EQ(::lchown(p.c_str(), kOther, kOther), 0);

    const pid_t flipper = runAsOther("cd " + p +
                                     " && while :; do ln -sfn ../theirs zlink; ln -sfn real zlink; "
                                     "done");
    ASSERT_GT(flipper, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code ec;
    while (fs::read_symlink(p + "/zlink", ec).string() != "../theirs" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    ZuvoPreference& prefs = ZuvoPreference::sharedInstance();
    for (int i = 0; i < 200; ++i) {
        defaults.setString("account.token", "T0K3N-" + std::to_string(i));
        EXPECT_TRUE(defaults.synchronize()) << i;
        auto place = std::make_shared<ZVPoi>();
        place->setName("SECRET-PLACE-" + std::to_string(i));
        place->setDataID("d" + std::to_string(i));
        prefs.addKeywordToHistory(place);
    }
    ::kill(flipper, SIGKILL);
    int status = 0;
    ::waitpid(flipper, &status, 0);

    for (const auto& entry : fs::recursive_directory_iterator(other, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string bytes = ns::files::readAll(entry.path().string()).value_or("");
        EXPECT_EQ(bytes.find("T0K3N"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("SECRET-PLACE"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(ns::files::readAll(victim), "theirs\n");
    EXPECT_NE(ns::files::readAll(real + "/Library/Preferences/defaults.json")
                  .value_or("")
                  .find("T0K3N-199"),
              std::string::npos);
    EXPECT_NE(
        ns::files::readAll(real + "/Documents/history.txt").value_or("").find("SECRET-PLACE-199"),
        std::string::npos);
    lock.reset();
}
