// The stores of a locked home: reached through the folder judged and locked, whatever its name
// leads to later, and written only through new files of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Files.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/UserDefaults.h"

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

}  // namespace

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
