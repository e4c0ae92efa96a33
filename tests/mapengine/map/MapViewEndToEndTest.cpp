#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "mapengine/data/layer/BoundUtil.h"
#include "tests/mapengine/map/MapHarness.h"

using namespace map_test;

namespace {

class MapViewEndToEnd : public CityMapTest {
  protected:
    void SetUp() override {
        CityMapTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        serveCity();
    }

    // Over the park and the minor street south of it, until the buildings have risen.
    bool drawPark(gfx::Bitmap& frame, mapengine::MapView& view,
                  zedor::core::AutoPtr<Listener>& listener) {
        if (!drawCentred(frame, view, listener, center)) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (view.draw() != 0 && std::chrono::steady_clock::now() < deadline)
            listener->waitRendered(listener->renderedCount(), 16);
        return gl->readPixels(frame);
    }

    const framework::Point3D<double> park = point(folders.city.parkCentre());
    const framework::Point3D<double> minorRoad = point(folders.city.minorRoadPoint());
    const framework::Point3D<double> center{(park.x + minorRoad.x) / 2, (park.y + minorRoad.y) / 2,
                                            0};
};

TEST_F(MapViewEndToEnd, DrawsTheCityThenTheSamePictureFromTheCache) {
    // The park's middle lies just east of a service tile border of data level 18; the tile
    // west of it is missing.
    const double size = VodizIva::BoundUtil::tileSize(tools::SampleCity::serviceLevel(18));
    const framework::Point3D<double> parkPoint = inPark(folders.city),
                                     missing(park.x - 80, center.y, 0);
    ASSERT_EQ(int(parkPoint.x / size), int(missing.x / size) + 1);
    ASSERT_EQ(int(minorRoad.x / size), int(parkPoint.x / size));
    service->answer404(18, int(missing.x / size), int(missing.y / size));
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
        EXPECT_LE(channelDistance(rgbAt(first, view, parkPoint), kParkColour), 8)
            << std::hex << rgbAt(first, view, parkPoint);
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
