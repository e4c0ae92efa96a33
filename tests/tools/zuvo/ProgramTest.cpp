// The zuvo program itself: a headless script's snapshots, a bad script line, and the desktop
// window under a virtual X server.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/ns/Files.h"
#include "platform/ns/Sandbox.h"

namespace {

class ZuvoProgram : public ::testing::Test {
  protected:
    // Runs zuvo with `args` in a home of its own; the exit status, output in `log`.
    int run(const std::string& args, const std::string& prefix = "") {
        const std::string command = prefix + "env ZUVO_HOME=" + home() + " " + ZUVO_BIN + " " +
                                    args + " > " + logPath() + " 2>&1";
        const int status = std::system(command.c_str());
        log = ns::files::readAll(logPath()).value_or("");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string home() const { return sandbox.root() + "/zuvo-home"; }
    std::string logPath() const { return sandbox.root() + "/zuvo.log"; }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = sandbox.root() + "/" + name;
        ns::files::writeAtomically(path, text);
        return path;
    }

    platform::test::Sandbox sandbox;
    std::string log;
};

}  // namespace

TEST_F(ZuvoProgram, AHeadlessScriptWritesEachSnapshot) {
    const std::string script = write("s.txt", "wait 1\nsnapshot first\ndrag 300 240 20 240\n");
    const std::string out = sandbox.root() + "/out";
    ASSERT_EQ(run("--headless --script " + script + " --out " + out), 0) << log;
    const auto image = gfx::Image::fromFile(out + "/first.png", 1);
    ASSERT_NE(image, nullptr) << log;
    EXPECT_EQ(image->size(), (ns::Size{640, 960}));
}

TEST_F(ZuvoProgram, ABadScriptLineStopsBeforeAnythingRuns) {
    const std::string script = write("bad.txt", "wait 1\n\ntap 10 ten\nsnapshot never\n");
    const std::string out = sandbox.root() + "/out";
    EXPECT_EQ(run("--headless --script " + script + " --out " + out), 2);
    EXPECT_NE(log.find("bad.txt:3: \"ten\" is not a number"), std::string::npos) << log;
    EXPECT_FALSE(ns::files::exists(out + "/never.png"));
    EXPECT_FALSE(ns::files::exists(home()));
}

TEST_F(ZuvoProgram, OpensADesktopWindowUnderXvfb) {
    const std::string shot = sandbox.root() + "/window.png";
    ASSERT_EQ(run("--screenshot " + shot, "xvfb-run -a -s '-screen 0 800x1200x24' "), 0) << log;
    const auto image = gfx::Image::fromFile(shot, 1);
    ASSERT_NE(image, nullptr) << log;
    EXPECT_GE(image->pixelWidth(), 320);
}
