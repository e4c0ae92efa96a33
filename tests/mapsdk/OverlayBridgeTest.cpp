#include <cmath>

#include "mapengine/map/view/MapView.h"
#include "mapsdk/QMPolylineView.h"
#include "mapsdk/engine/NQEOverlay.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

class OverlayBridge : public SdkTest {
  protected:
    OverlayBridge() { makeHost(); }
};

// A route line attached to a map host lands in the engine's overlay tile: 3 points wide on a
// scale-2 screen, where the host's projection puts it.
TEST_F(OverlayBridge, RouteLineReachesTheOverlayTile) {
    mapengine::MapView* engine = host->rizozuVovView();
    const auto tile = engine->getPyramid()->getLayer(18)->getTile(
        framework::Point3D<double>(500100, 300100, 0), 7);
    const VodizIva::Bound area = tile.getGeoBound();
    const double midY = (area.miny + area.maxy) / 2;
    const NVMMapPoint pts[] = {{area.minx - 50, midY}, {area.maxx + 50, midY}};
    auto view = QMPolylineView::initWithMapRectPoints(
        {{pts[0].x, midY - 1}, {pts[1].x - pts[0].x, 2}}, pts, 2);
    host->overlayLayer()->addOverlay(view->nativeOverlay());
    NQEOverlayWraper* wrapper = view->nativeOverlay()->attached();
    ASSERT_NE(wrapper, nullptr);

    int w = 0, h = 0;
    const std::vector<uint8_t> px = wrapper->renderPixels(tile, w, h);
    ASSERT_FALSE(px.empty());
    const int column = w / 2;
    int first = -1, count = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = &px[(size_t(y) * w + column) * 4];
        if (p[3] > 127) {
            EXPECT_EQ(p[0], 255);  // red first in the engine's byte order
            EXPECT_EQ(p[2], 0);
            if (first < 0) first = y;
            ++count;
        }
    }
    EXPECT_EQ(count, 6);
    EXPECT_NEAR(first + count / 2.0, h / 2.0, 1);

    // The view going away leaves an attached bridge that draws nothing.
    view.reset();
    const std::vector<uint8_t> empty = wrapper->renderPixels(tile, w, h);
    bool any = false;
    for (size_t i = 3; i < empty.size(); i += 4) any = any || empty[i] != 0;
    EXPECT_FALSE(any);
}

}  // namespace
