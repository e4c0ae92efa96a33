// The demo's route overlay step waits until the map it shows is at rest, and the map comes to
// rest: the location marker, hidden there, still blinks once a second of the clock, and its
// marker-only frames are no map still changing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tools/demo/DemoFailure.h"
#include "tools/demo/DemoRouteOverlay.h"

namespace {

TEST(DemoRouteOverlayEndToEnd, SettlesWithinItsBoundAndWritesThePicture) {
    const std::filesystem::path out = std::filesystem::path(::testing::TempDir()) /
                                      ("route-overlay-" + std::to_string(::getpid()));
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::ostringstream log;
    demoRouteOverlay(out, log);
    EXPECT_FALSE(demo::stepFailed()) << log.str();
    EXPECT_NE(log.str().find(", settled after "), std::string::npos) << log.str();
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "route-overlay.png")) << log.str();
    std::filesystem::remove_all(out);
}

}  // namespace
