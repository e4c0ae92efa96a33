#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "tests/mapengine/map/MapHarness.h"

using namespace map_test;

namespace {

constexpr double X0 = tools::SampleCity::kOriginX, Y0 = tools::SampleCity::kOriginY;

class MapViewEndToEnd : public CityMapTest {
  protected:
    void SetUp() override {
        CityMapTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        serveCity();
    }

    // Over the park.
    bool drawPark(gfx::Bitmap& frame, mapengine::MapView& view,
                  zedor::core::AutoPtr<Listener>& listener) {
        return drawCentred(frame, view, listener, center);
    }

    // Left of x = X0 + 2000 the view lies in service tile (401, 302) of data level 18.
    const framework::Point3D<double> center{X0 + 2060, Y0 + 2600, 0};
};

TEST_F(MapViewEndToEnd, DrawsTheCityThenTheSamePictureFromTheCache) {
    service->answer404(18, 401, 302);
    const framework::Point3D<double> park(X0 + 2060, Y0 + 2650, 0),
        minorRoad(X0 + 2100, Y0 + 2500, 0), missing(X0 + 1960, Y0 + 2620, 0);
    gfx::Bitmap first;
    {
        mapengine::MapView view;
        zedor::core::AutoPtr<Listener> listener(new Listener());
        ASSERT_TRUE(drawPark(first, view, listener));
        // MAP_TEST_PNG_DIR keeps the frame for a person to look at.
        const char* keep = std::getenv("MAP_TEST_PNG_DIR");
        const std::string png =
            ((keep != nullptr ? std::filesystem::path(keep) : folders.root) / "map-first.png")
                .string();
        ASSERT_TRUE(gfx::writePng(first, png));
        EXPECT_LE(channelDistance(rgbAt(first, view, park), 0xC8FACC), 8)
            << std::hex << rgbAt(first, view, park);
        EXPECT_LE(channelDistance(rgbAt(first, view, minorRoad), 0xFFFFFF), 8)
            << std::hex << rgbAt(first, view, minorRoad);
        EXPECT_LE(channelDistance(rgbAt(first, view, missing), 0xEFEFEF), 4)
            << std::hex << rgbAt(first, view, missing);
        view.setMapViewListener(nullptr);
    }
    EXPECT_GT(service->geometryServed.load(), 0);
    EXPECT_GT(service->geometryNotFound.load(), 0);

    service->stop();
    gfx::Bitmap second;
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    ASSERT_TRUE(drawPark(second, view, listener));
    view.setMapViewListener(nullptr);
    ASSERT_EQ(first.width(), second.width());
    int differing = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            if (channelDistance(first.getColor(x, y), second.getColor(x, y)) > 2) ++differing;
    EXPECT_EQ(differing, 0);
}

TEST_F(MapViewEndToEnd, AViewDestroyedMidLoadStopsItsThreads) {
    service->setStalled(true);
    {
        mapengine::MapView view;
        view.setSize(512, 512);
        view.setZoom(17);
        view.init();
        view.getController()->moveTo(center, framework::Point3D<double>(256, 256, 0), false, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (service->stalledRequests.load() == 0 && std::chrono::steady_clock::now() < deadline)
            view.draw();
        EXPECT_GT(service->stalledRequests.load(), 0);
    }
    service->setStalled(false);
}

TEST_F(MapViewEndToEnd, TwentyViewsInARow) {
    for (int i = 0; i < 20; ++i) {
        mapengine::MapView view;
        view.setSize(256, 256);
        view.setZoom(16 + i % 3);
        view.init();
        view.getController()->moveTo(center, framework::Point3D<double>(128, 128, 0), false, 0);
        view.draw();
    }
}

}  // namespace
