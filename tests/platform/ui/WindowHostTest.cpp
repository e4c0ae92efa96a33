// The desktop window host, checked under a virtual X server: the window shows what the
// headless snapshot shows, a real mouse click reaches a button, Ctrl and a drag are two
// fingers, and typing reaches the first responder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ns/Files.h"
#include "platform/ui/host/WindowHost.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

// One fixture for the whole suite, as gtest asks of a suite spread over files.
using ScreensEndToEnd = testing::UiTest;

TEST_F(ScreensEndToEnd, Step6WindowHostUnderXvfbShowsTheSnapshotAndTakesAClick) {
    const std::string log = sandbox_.root() + "/check.log";
    const std::string command = std::string("xvfb-run -a -s '-screen 0 800x1200x24' ") +
                                ZUVO_WINDOW_CHECK + " > " + log + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command << "\n" << ns::files::readAll(log).value_or("(no log)");
}

TEST(WindowHost, NeverOpensWithoutADesktop) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedWayland = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string error;
    EXPECT_EQ(WindowHost::open(nullptr, &error), nullptr);
    EXPECT_NE(error.find("no desktop"), std::string::npos);
    error.clear();
    EXPECT_EQ(WindowHost::openInBackground().take(&error), nullptr);
    EXPECT_NE(error.find("no desktop"), std::string::npos);
    // Taking a window nobody started opening says so instead of waiting forever.
    EXPECT_EQ(WindowHost::Opening().take(&error), nullptr);
    EXPECT_NE(error.find("never opened"), std::string::npos);
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

}  // namespace
}  // namespace ui
