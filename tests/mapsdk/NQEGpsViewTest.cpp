#include <climits>

#include "mapengine/map/view/MapView.h"
#include "mapsdk/engine/EngineBridges.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEGpsView.h"
#include "platform/gfx/Image.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

class LocationMarker : public SdkTest {
  protected:
    LocationMarker() {
        makeHost();
        host->mapController()->moveTo({500000, 300000}, {80, 60}, false, 0);
    }
    vodiziva::engine::core::GpsView& engineMarker() { return *host->rizozuVovView()->getGpsView(); }
};

TEST_F(LocationMarker, ColoursArePackedAlphaFirstAndSizesBecomePixels) {
    NQEGpsView* gps = host->gpsView();
    gps->setCircleFillColor(ui::Color{1, 0.5, 0, 1});
    EXPECT_EQ(uint32_t(engineMarker().getCircleFillColor()), 0xFFFF7F00u);
    EXPECT_DOUBLE_EQ(gps->circleFillColor().g, 127 / 255.0);
    gps->setCircleFillColor(std::nullopt);  // no colour: unchanged
    EXPECT_EQ(uint32_t(engineMarker().getCircleFillColor()), 0xFFFF7F00u);
    gps->setCircleEdgeColor(ui::Color{0, 0, 1, 0.5});
    EXPECT_EQ(uint32_t(engineMarker().getCircleEdgeColor()), 0x7F0000FFu);

    gps->setCircleRediosPixelMin(10.7);
    EXPECT_EQ(engineMarker().getCircleRediosPixelMin(), 21);
    EXPECT_DOUBLE_EQ(gps->circleRediosPixelMin(), 10.5);
    gps->setCircleEdgePixelWidth(3);
    EXPECT_EQ(engineMarker().getCircleEdgePixelWidth(), 6);
    EXPECT_EQ(gps->circleEdgePixelWidth(), 3);

    // Out of range: channels clamp instead of wrapping into their neighbours, sizes stay
    // within the engine's int and are never negative.
    gps->setCircleFillColor(ui::Color{-0.5, 2, 0, 1});
    EXPECT_EQ(uint32_t(engineMarker().getCircleFillColor()), 0xFF00FF00u);
    gps->setCircleRediosPixelMin(-1e300);
    EXPECT_EQ(engineMarker().getCircleRediosPixelMin(), 0);
    gps->setCircleRediosPixelMin(3.4e38);
    EXPECT_EQ(engineMarker().getCircleRediosPixelMin(), INT_MAX);
    gps->setCircleEdgePixelWidth(INT_MAX);
    EXPECT_EQ(engineMarker().getCircleEdgePixelWidth(), INT_MAX);
    gps->setCircleEdgePixelWidth(-3);
    EXPECT_EQ(engineMarker().getCircleEdgePixelWidth(), 0);

    gps->setMapPoint({1234, 5678});
    EXPECT_EQ(gps->mapPoint(), (NQEMapPoint{1234, 5678}));
    EXPECT_TRUE(gps->moveTo({1300, 5700}, true, 0.5));
    EXPECT_TRUE(gps->rotateTo(90, true, true, 0.5));

    auto image = gfx::Image::fromPixels(std::vector<uint8_t>(4 * 4 * 4, 0xFF), 4, 4, 2);
    gps->setPointView(image);
    EXPECT_EQ(gps->pointView(), image);
    gps->setPointViewVisable(true);
    EXPECT_TRUE(gps->pointViewVisable());
}

TEST_F(LocationMarker, SwappingAMarkersPictureAsksForAFrameShownOrHidden) {
    // Every picture set asks for a frame, as the marker's setters all do; the frame it wakes is
    // one drawn only where the marker is.
    NQEGpsView* gps = host->gpsView();
    auto a = gfx::Image::fromPixels(std::vector<uint8_t>(4 * 4 * 4, 0xFF), 4, 4, 2);
    auto b = gfx::Image::fromPixels(std::vector<uint8_t>(4 * 4 * 4, 0x80), 4, 4, 2);
    ASSERT_TRUE(pumpUntilPaused());
    gps->setPointView(a);
    EXPECT_TRUE(host->innerView()->isAnimating());
    ASSERT_TRUE(pumpUntilPaused());
    gps->setPointViewVisable(true);
    EXPECT_TRUE(host->innerView()->isAnimating());
    ASSERT_TRUE(pumpUntilPaused());
    gps->setPointView(b);
    EXPECT_TRUE(host->innerView()->isAnimating());
}

TEST_F(LocationMarker, ATapHitsWithinTwentyPointsOfGroundEdgesExcluded) {
    NQEGpsView* gps = host->gpsView();
    gps->setMapPoint({500000, 300000});
    const double r = float(20 * host->camera()->ratio());
    ASSERT_GT(r, 0);
    EXPECT_TRUE(gps->intersets({500000 + r * 0.99, 300000}));
    EXPECT_TRUE(gps->intersets({500000 - r * 0.99, 300000 + r * 0.99}));
    EXPECT_FALSE(gps->intersets({500000 + r, 300000}));
    EXPECT_FALSE(gps->intersets({500000, 300000 - r}));
}

struct Taps : NQEMapViewGestureListener, NQEMapPointClickListener {
    bool implementsClickedAt() const override { return takes; }
    void clickedAt(ui::Point) override { ++clicks; }
    void mapPointDidClickAt(NQEMapPoint) override { ++markerClicks; }
    bool takes = true;
    int clicks = 0, markerClicks = 0;
};

TEST_F(LocationMarker, ATapOnTheMarkerGoesToItsListenerInsteadOfTheMap) {
    auto taps = std::make_shared<Taps>();
    host->gpsView()->setClickListener(taps);
    const NQEMapPoint under = host->camera()->rayGround({40, 30});
    host->gpsView()->setMapPoint(under);
    zedor::core::AutoPtr<OCGestureListener> bridge(new OCGestureListener(host, taps));
    bridge->onClick(80, 60);
    EXPECT_EQ(taps->markerClicks, 1);
    EXPECT_EQ(taps->clicks, 0);
    bridge->onClick(300, 200);  // far from the marker
    EXPECT_EQ(taps->clicks, 1);
    // A gesture listener that takes no taps keeps them from the marker too.
    taps->takes = false;
    bridge->onClick(80, 60);
    EXPECT_EQ(taps->markerClicks, 1);
}

}  // namespace
