#include <cmath>

#include "mapengine/map/view/MapView.h"
#include "mapsdk/engine/NQECamera.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

using CameraWrappers = SdkTest;

TEST_F(CameraWrappers, ScreenPositionsArePointsAndTheEngineSeesPixels) {
    makeHost();
    mapengine::Camera* engineCamera = host->rizozuVovView()->getCamera();
    NQECamera* camera = host->camera();
    ASSERT_TRUE(host->mapController()->moveTo({500000, 300000}, {80, 60}, false, 0));
    const auto ground = engineCamera->rayGround(framework::Point3D<double>(20, 40, 0));
    const NQEMapPoint g = camera->rayGround({10, 20});
    EXPECT_DOUBLE_EQ(g.x, ground.x);
    EXPECT_DOUBLE_EQ(g.y, ground.y);
    const auto px = engineCamera->rayScreen(framework::Point3D<double>(g.x, g.y, 0));
    const ui::Point back = camera->rayScreen(g);
    EXPECT_DOUBLE_EQ(back.x, px.x / 2);
    EXPECT_DOUBLE_EQ(back.y, px.y / 2);
    EXPECT_NEAR(back.x, 10, 0.5);
    EXPECT_NEAR(back.y, 20, 0.5);
    // The map point moved to the anchor lies under the screen's middle.
    const ui::Point middle = camera->rayScreen({500000, 300000});
    EXPECT_NEAR(middle.x, 80, 0.5);
    EXPECT_NEAR(middle.y, 60, 0.5);
    EXPECT_EQ(camera->size().width, 160);
    EXPECT_EQ(camera->size().height, 120);
}

TEST_F(CameraWrappers, TimesAreTruncatedToWholeMilliseconds) {
    makeHost();
    ASSERT_TRUE(host->mapController()->moveTo({600000, 200000}, {80, 60}, false, 0.0009));
    const ui::Point middle = host->camera()->rayScreen({600000, 200000});
    EXPECT_NEAR(middle.x, 80, 0.5);
    ASSERT_TRUE(host->mapController()->zoomTo(15, false, 0));
    EXPECT_DOUBLE_EQ(host->camera()->zoom(), 15);
    ASSERT_TRUE(host->mapController()->rotateZTo(350, false, false, 0));
    ASSERT_TRUE(host->mapController()->rotateZTo(10, true, true, 1));
    EXPECT_TRUE(host->mapController()->isAnimating());
}

TEST_F(CameraWrappers, PyramidSizesAndTheGroundRatioFollowTheECityLayer) {
    makeHost();
    NQEPyramid* pyramid = host->pyramid();
    EXPECT_EQ(pyramid->levelRange().location, 0);
    EXPECT_EQ(pyramid->levelRange().length, 19);
    EXPECT_DOUBLE_EQ(pyramid->tileGeoWidthInLevel(18), 125);
    EXPECT_DOUBLE_EQ(pyramid->tileGeoWidthInLevel(17), 250);
    EXPECT_DOUBLE_EQ(pyramid->pointGeoWidthInLevel(18), 2 * pyramid->pixelGeoWidthInLevel(18));
    const double vectorPixel = pyramid->pixelGeoWidthInLevel(18);
    host->mapController()->moveTo({12900000, 4800000}, {80, 60}, false, 0);
    const double ratio = host->camera()->ratio();
    EXPECT_GT(ratio, 0);

    host->setLayer(5, true);
    EXPECT_NEAR(host->camera()->ratio(), ratio / 2, ratio * 1e-5);
    EXPECT_NE(vectorPixel, 1.0);
    EXPECT_DOUBLE_EQ(pyramid->pixelGeoWidthInLevel(18), 1.0);
    EXPECT_DOUBLE_EQ(pyramid->tileGeoWidthInLevel(18), 125);
}

TEST_F(CameraWrappers, GestureSwitchesAndTheZoomCentreReachTheEngine) {
    makeHost();
    mapengine::MapGesture* g = host->rizozuVovView()->getGesture();
    struct Switch {
        void (NQEMapView::*set)(bool);
        bool (NQEMapView::*get)();
        bool (mapengine::MapGesture::*engine)() const;
    };
    const Switch switches[] = {
        {&NQEMapView::setEnableScroll, &NQEMapView::enableScroll,
         &mapengine::MapGesture::isScrollEnabled},
        {&NQEMapView::setEnableZoom, &NQEMapView::enableZoom,
         &mapengine::MapGesture::isZoomEnabled},
        {&NQEMapView::setEnableRotateZ, &NQEMapView::enableRotateZ,
         &mapengine::MapGesture::isRotateZEnabled},
        {&NQEMapView::setEnableRotateX, &NQEMapView::enableRotateX,
         &mapengine::MapGesture::isRotateXEnabled},
        {&NQEMapView::setEnableZoomCenter, &NQEMapView::enableZoomCenter,
         &mapengine::MapGesture::isZoomCenterEnabled},
    };
    for (const Switch& s : switches)
        for (bool on : {false, true}) {
            (host.get()->*s.set)(on);
            EXPECT_EQ((host.get()->*s.get)(), on);
            EXPECT_EQ((g->*s.engine)(), on);
        }
    host->setZoomCenter({30, 45.5});
    EXPECT_DOUBLE_EQ(g->getZoomCenter().x, 60);
    EXPECT_DOUBLE_EQ(g->getZoomCenter().y, 91);
    EXPECT_DOUBLE_EQ(host->zoomCenter().y, 45.5);
}

}  // namespace
