#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mapengine/interface/ios/mapsdk/QMMapSDKBundle.h"
#include "mapengine/interface/ios/mapsdk/QMScaleView.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Device.h"

namespace {

TEST(ScaleView, TextIsMetresBelowAKilometre) {
    EXPECT_EQ(QMScaleView::textForLength(500), "500米");
    EXPECT_EQ(QMScaleView::textForLength(1000), "1公里");
    EXPECT_EQ(QMScaleView::textForLength(25000), "25公里");
}

TEST(ScaleView, BarTakesTheNextShorterDistanceOnceWhenTooLong) {
    auto view = QMScaleView::initWithFrame({5, 5, 300, 300});
    EXPECT_EQ(view->frame(), ui::Rect{});
    view->setScaleSizes(QMScaleView::standardScaleSizes());
    struct Case {
        int level;
        double pointLength;
        float width;
        const char* text;
    } cases[] = {
        {13, 10, 50, "500米"},     // fits
        {13, 4, 50, "200米"},      // 125 > 90: one step down
        {12, 1, 500, "500米"},     // still too long after the one step
        {18, 0.05f, 200, "10米"},  // last level: nothing shorter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        view->setLevel(c.level);
        view->setPointLength(c.pointLength);
        view->sizeToFit();
        EXPECT_FLOAT_EQ(view->barWidth(), c.width);
        EXPECT_EQ(view->text(), c.text);
        EXPECT_DOUBLE_EQ(view->bounds().height, 24);
    }
    // No positive metres per point: the bar keeps what it had.
    view->setPointLength(0);
    view->setLevel(3);
    view->sizeToFit();
    EXPECT_EQ(view->text(), "10米");
}

TEST(ScaleView, LevelsOutsideTheListTakeItsNearestEntry) {
    auto view = QMScaleView::initWithFrame({});
    ASSERT_EQ(QMScaleView::ecityScaleSizes().size(), 18u);
    view->setScaleSizes(QMScaleView::ecityScaleSizes());
    view->setPointLength(0.1);
    view->setLevel(18);  // the e-city list has no entry for the last level
    view->sizeToFit();
    EXPECT_EQ(view->text(), "10米");
    EXPECT_FLOAT_EQ(view->barWidth(), 100);
    view->setPointLength(1e5);
    view->setLevel(-2);
    view->sizeToFit();
    EXPECT_EQ(view->text(), "2000公里");
}

TEST(ScaleView, WideTextWidensTheViewNotTheBarAndTheBarSitsAtTheOffset) {
    auto map = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
    auto view = QMScaleView::initWithFrame({});
    view->setScaleSizes(QMScaleView::standardScaleSizes());
    view->setLevel(0);
    view->setPointLength(5000000 / 4.0);  // a 4-point bar under "5000公里"
    view->layoutInMapView(*map, {10, 30});
    EXPECT_FLOAT_EQ(view->barWidth(), 4);
    EXPECT_GT(view->bounds().width, 20);
    EXPECT_DOUBLE_EQ(view->frame().x, 10);
    EXPECT_DOUBLE_EQ(view->frame().y + view->frame().height, 480 - 30);

    view->setLevel(13);
    view->setPointLength(10);
    view->sizeToFit();
    auto image = view->snapshot(1);
    ASSERT_TRUE(image);
    const double h = view->bounds().height;
    EXPECT_EQ(image->pixel(25, static_cast<int>(h - 3)), gfx::kBlack);       // the bar
    EXPECT_EQ(image->pixel(1, static_cast<int>(h - 6)), gfx::kBlack);        // left tick
    EXPECT_NE(image->pixel(25, static_cast<int>(h - 6)), gfx::kBlack);       // inside the bracket
    EXPECT_EQ(gfx::alphaOf(image->pixel(60, static_cast<int>(h - 3))), 0u);  // past the bar
}

TEST(ScaleView, ImagePathPrefersTheDoubleResolutionFileOnlyAtScaleTwo) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "sdk-bundle-test" / "VodizIva.bundle";
    fs::create_directories(dir);
    for (const char* f : {"compass.png", "compass@2x.png", "map_direction.png"})
        std::ofstream(dir / f) << "png";
    const ns::Bundle bundle(dir.string());

    ns::Device device = ns::Device::current();
    device.scale = 2;
    ns::test::setDevice(device);
    EXPECT_EQ(QMMapSDKBundle::pathForImageWithName(bundle, "compass"),
              (dir / "compass@2x.png").string());
    EXPECT_EQ(QMMapSDKBundle::pathForImageWithName(bundle, "map_direction"),
              (dir / "map_direction.png").string());
    EXPECT_EQ(QMMapSDKBundle::pathForImageWithName(bundle, "ecity_north"), std::nullopt);
    device.scale = 1;
    ns::test::setDevice(device);
    EXPECT_EQ(QMMapSDKBundle::pathForImageWithName(bundle, "compass"),
              (dir / "compass.png").string());
    ns::Device::reload();
    fs::remove_all(dir.parent_path());

    EXPECT_EQ(&QMMapSDKBundle::vodizIvaViewBundle(), &QMMapSDKBundle::vodizIvaViewBundle());
}

}  // namespace
