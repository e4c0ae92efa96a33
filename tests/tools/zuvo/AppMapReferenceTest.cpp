// The application's own map on the sample city, as `zuvo` shows it: street names and points of
// interest are labelled as in the SDK's demo, and the picture is compared pixel by pixel with
// tests/tools/zuvo/reference/app-map.png (`./run test --update-images` rewrites it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "app/Shell/ZuvoAppDelegate.h"
#include "mapengine/annot/LabelCache.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Sandbox.h"
#include "tests/tools/common/ReferenceImage.h"
#include "tools/samplecity/SampleCity.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

constexpr int kTolerance = 3;
// Labels at the picture's edge may land a pixel away when tiles arrive in another order.
constexpr int kOutliers = 40;

struct Labels {
    int streets = 0, points = 0;
};

Labels placedLabels(int level) {
    using vodiziva::engine::annot::LabelCache;
    Labels out;
    std::lock_guard<std::mutex> lock(LabelCache::instance().mutex());
    for (auto& [tile, set] : LabelCache::instance().sets()) {
        if (tile.getLevel() != level) continue;
        for (auto& label : set->labels) {
            if (label->pointFlag == 0)
                ++out.streets;
            else if (!label->name.empty() && label->kind != "district")
                ++out.points;
        }
    }
    return out;
}

class AppMapReference : public ::testing::Test {
  protected:
    // Labels are drawn with one pinned font, read before anything else reads the configuration.
    static void SetUpTestSuite() {
        fonts = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                          ("zuvo-app-fonts-" + std::to_string(::getpid())));
        reference_image::pinFonts(*fonts);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(*fonts, ec);
        delete fonts;
    }
    ~AppMapReference() override { app.reset(); }

    static std::filesystem::path* fonts;
    platform::test::Sandbox sandbox;
    std::unique_ptr<tools::ZuvoApp> app;
};

std::filesystem::path* AppMapReference::fonts = nullptr;

TEST_F(AppMapReference, StreetNamesAndPointsOfInterestAreLabelled) {
    ASSERT_EQ(gfx::FontRegistry::sharedInstance().defaultFontFile(), reference_image::kFontFile)
        << "labels must be drawn with the pinned font (is fonts-wqy-microhei installed?)";
    app = std::make_unique<tools::ZuvoApp>();
    std::string error;
    ASSERT_TRUE(app->prepare(true, &error)) << error;
    app->launch();
    for (int page = 0; page < 3; ++page) {
        app->drag(300, 240, 20, 240);
        app->advance(1);
    }
    app->open("Zuvo://map");
    app->advance(1);
    auto& map = app->delegate()->mapView();
    ASSERT_TRUE(map && map->window());
    const auto block = tools::SampleCity().buildingBlock();
    map->setCenterCoordinateLevel({block.first, block.second}, 18, false);
    ASSERT_TRUE(app->settle());
    // Labels are placed tile by tile as the tiles come, each against those already placed, so
    // the first placement follows the order in which the tile server answered. Turning the map
    // to another label zone and back places every tile's labels again in one pass, in the
    // tiles' own order, with all their data at hand: the same labels every run.
    for (const double angle : {180.0, 0.0}) {
        map->setMapViewAngle(angle, false);
        ASSERT_TRUE(app->settle());
    }

    const Labels labels = placedLabels(18);
    EXPECT_GT(labels.streets, 0);
    EXPECT_GT(labels.points, 0);

    const auto picture = map->createSnapshotWithRect(map->bounds());
    ASSERT_NE(picture, nullptr);
    const std::string path = sandbox.root() + "/app-map.png";
    ASSERT_TRUE(picture->writePng(path));
    gfx::Bitmap frame;
    ASSERT_TRUE(reference_image::readPng(path, frame));
    const std::filesystem::path dir =
        std::filesystem::path(ZUVO_SOURCE_DIR) / "tests/tools/zuvo/reference";
    const std::string failure =
        reference_image::compare(frame, dir, "app-map", kTolerance, kOutliers);
    EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
