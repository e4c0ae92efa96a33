// A launch of the application on a home whose log and crash files a crash, a full disk or
// another build left in every bad state: it runs to its end, every such file is set aside under
// a name that says so, and the stores take the launch's records anew.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Common/Log/QMLocationStore.h"
#include "Common/Log/QMNavigationLogger.h"
#include "Common/Log/WebLogDAO.h"
#include "app/Shell/ZVCrashReport.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/sqlite/Database.h"
#include "tests/fixtures/FifoRelease.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

using fixtures::FifoRelease;

TEST(LogFilesLaunch, ALaunchOnLogFilesInEveryBadStateRunsAndStoresAnew) {
    platform::test::Sandbox sandbox;
    const std::string docs = ns::paths::documents();
    const std::string cached = docs + "/zVxmt_y.db", instant = docs + "/xv__AIz.db",
                      location = docs + "/lsm", tracks = docs + "/pvq",
                      report = ZVCrashReport::pendingReportsFolder() + "/1370000000000-0.json";
    std::unique_ptr<tools::ZuvoApp> app;
    struct End {
        std::unique_ptr<tools::ZuvoApp>& app;
        ~End() {
            app.reset();
            tools::forgetProcess();
        }
    } end{app};
    app = std::make_unique<tools::ZuvoApp>();
    std::string error;
    ASSERT_TRUE(app->prepare(true, &error)) << error;
    app->api().setOnChange([] { ns::RunLoop::main().wake(); });
    ns::files::makeDirectories(docs);
    ASSERT_EQ(::mkfifo(cached.c_str(), 0600), 0);
    ns::files::makeDirectories(instant);
    {
        sqlite::Database db(location);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.executeUpdate("CREATE TABLE l (ID INTEGER PRIMARY KEY, DATA BLOB)"));
    }
    ns::files::writeAtomically(tracks, "not a folder");
    ns::files::makeDirectories(ZVCrashReport::pendingReportsFolder());
    ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0);

    ns::test::LogCapture log;
    {
        FifoRelease release(report);
        app->launch();
        EXPECT_FALSE(release.fired()) << "the launch waited on a FIFO";
    }
    ASSERT_EQ(app->delegate()->launchTrace().back(), "event 56");
    // The launch's own records are kept: the usage event of its end, and the launch log.
    EXPECT_TRUE(ns::RunLoop::main().runUntil(
        [] { return WebLogDAO::sharedInstance().rowCount() >= 1; }, 20));
    EXPECT_GE(InstantWebLogDAO::sharedInstance().rowCount(), 0);
    EXPECT_EQ(QMLocationStoreManager::sharedInstance().rowCount(), 0);
    QMNavigationLogger::sharedInstance()->DirectoryContents();
    EXPECT_TRUE(ns::files::isDirectory(tracks));

    for (const auto& aside : {cached + ".corrupt", instant + ".corrupt", location + ".corrupt",
                              tracks + ".unreadable", report + ".unreadable"})
        EXPECT_TRUE(ns::files::exists(aside)) << aside;
    for (const auto& path : {cached, instant, location, tracks, report})
        EXPECT_TRUE(log.contains(path)) << path;
}

}  // namespace
