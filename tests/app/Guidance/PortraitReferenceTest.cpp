// The guidance screen in portrait, as the driver sees it over the map (the map itself left
// out): the progress bar, the traffic bar with the car's position, the button columns and the
// jam notice, compared pixel by pixel with tests/app/Guidance/reference/app-nav-portrait.png
// (`./run test --update-images` rewrites it).
#include <unistd.h>

#include <filesystem>

#include "app/Guidance/QMNavigationProgressView.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/Image.h"
#include "tests/app/Guidance/GuidanceFixture.h"
#include "tests/tools/common/ReferenceImage.h"

using guidance_test::GuidanceTest;

namespace {

constexpr int kTolerance = 3;
constexpr int kOutliers = 40;

using PortraitReference = GuidanceTest;

// Text is drawn with one pinned font, set before any test of this program reads the font
// configuration, so the picture holds whichever tests ran before it in the same process.
[[maybe_unused]] ::testing::Environment* const kPinnedFonts =
    ::testing::AddGlobalTestEnvironment(new reference_image::PinnedFonts);

std::shared_ptr<DriveNavigationTrafficSegment> run(int level, double length) {
    auto s = std::make_shared<DriveNavigationTrafficSegment>();
    s->jamLevel = level;
    s->length = length;
    return s;
}

}  // namespace

TEST_F(PortraitReference, GuidanceScreenInPortrait) {
    ASSERT_EQ(gfx::FontRegistry::sharedInstance().defaultFontFile(), reference_image::kFontFile)
        << "text must be drawn with the pinned font (is fonts-wqy-microhei installed?)";
    routeInfo = std::make_shared<DriveNavigationInfo>();
    routeInfo->distance = 5000;
    auto nav = std::make_shared<ZVNavViewController>("Zuvo://nav", ui::URLQuery{});
    window->addSubview(nav->view());
    nav->view()->setBackgroundColor(gfx::Color::hex(0xF3EFE6));
    nav->routeInfo = routeInfo;
    nav->trafficInfo = {run(1, 1500), run(2, 500), run(4, 700), run(1, 2300)};
    nav->updateTrafficBarColor();
    ZVNaviInfo r;
    r.distToEnd = 3800;
    r.distToNaviPoint = 320;
    r.nextRoadName = "富强路";
    r.turnTo = 2;
    r.timeToEnd = 11 * 60 * 1000;
    r.percent = 0.24f;
    ZVNaviInfo start = r;
    start.distToEnd = 5000;
    // As a session starts, whatever a test before left in the process-wide flag.
    setIsFirstNavInfo(true);
    nav->handleNavInfo(start);
    nav->handleNavInfo(r);
    // The first record showed the arrival time; the timer's turn shows the remaining time,
    // which reads the same in every time zone.
    nav->setArriveTime();
    nav->driveTrafficGuidanceCallback(4, 2100);
    runFor(1);

    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("zuvo-nav-portrait-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(window->writeSnapshot(path.string(), 1));
    gfx::Bitmap frame;
    ASSERT_TRUE(reference_image::readPng(path, frame));
    std::filesystem::remove(path);
    const std::filesystem::path dir =
        std::filesystem::path(ZUVO_SOURCE_DIR) / "tests/app/Guidance/reference";
    const std::string failure =
        reference_image::compare(frame, dir, "app-nav-portrait", kTolerance, kOutliers);
    EXPECT_TRUE(failure.empty()) << failure;
}
