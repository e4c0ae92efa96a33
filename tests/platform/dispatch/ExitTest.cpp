// Work on the global queues still running when the process exits finishes before the statics
// it reads are destroyed. Run in a process of its own (this program again, told by the
// environment to play the child), where the static is made before the queues' threads start,
// as the engine's settings are.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/dispatch/Queue.h"
#include "platform/ns/Files.h"

namespace {

constexpr const char* kChildVariable = "ZUVO_DISPATCH_EXIT_CHILD";

struct Settings {
    std::string text = "settings";
    ~Settings() { text = "destroyed"; }
};

// The child's part: work still under way when main returns, reading a static made before the
// queues' threads start.
void leaveWorkRunningAtExit(const std::string& out) {
    static Settings settings;
    static const std::string path = out;
    static std::atomic<bool> started{false};
    dispatch::globalQueue().async([] {
        started = true;
        // Still at work when main returns.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ofstream(path) << settings.text;
    });
    while (!started) std::this_thread::yield();
}

TEST(GlobalQueueAtExit, WorkUnderWayFinishesBeforeTheStaticsItReadsGo) {
    if (const char* child = std::getenv(kChildVariable)) return leaveWorkRunningAtExit(child);
    const std::string out = ::testing::TempDir() + "/dispatch-exit.txt";
    std::remove(out.c_str());
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(kChildVariable) + "=" + out + " " + self +
                                " --gtest_filter=GlobalQueueAtExit.* >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ns::files::readAll(out).value_or("not written"), "settings");
}

}  // namespace
