#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

#include "mapengine/map/view/MapView.h"
#include "mapsdk/NVMOverlay.h"
#include "mapsdk/NVMOverlayView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/gfx/Context.h"
#include "platform/ns/Notification.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

TEST(NVMShapes, BoundsCoordinatesAndRanges) {
    const NVMMapPoint pts[] = {{0, 0}, {10, 5}, {4, -3}};
    auto line = NVMPolyline::polylineWithPoints(pts, 3);
    const NVMMapRect b = line->boundingMapRect();
    EXPECT_EQ(b.origin.x, 0);
    EXPECT_EQ(b.origin.y, -3);
    EXPECT_EQ(b.size.width, 10);
    EXPECT_EQ(b.size.height, 8);
    const NVMCoordinate c = NVMCoordinateForMapPoint({5, 1});
    line->setCoordinate({40, 116});
    EXPECT_DOUBLE_EQ(line->coordinate().latitude, c.latitude);

    const NVMMapPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const NVMMapPoint out[] = {{5, 5}, {20, 5}, {20, 8}};
    auto hole = NVMPolygon::polygonWithPoints(out, 3);
    auto poly = NVMPolygon::polygonWithPoints(square, 4, {hole});
    EXPECT_EQ(poly->pointCount(), 4u);
    EXPECT_FALSE(NVMPolygon::isConvex(*poly));
    EXPECT_TRUE(NVMPolygon::isConvex(*NVMPolygon::polygonWithPoints(square, 4)));

    const NVMMapPoint five[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    auto shape = NVMPolyline::polylineWithPoints(five, 5);
    NVMCoordinate coords[3];
    shape->getCoordinates(coords, 2, 3);
    EXPECT_DOUBLE_EQ(coords[2].longitude, NVMCoordinateForMapPoint({4, 4}).longitude);
    EXPECT_THROW(shape->getCoordinates(coords, 3, 3), std::out_of_range);
}

TEST(NVMShapes, CirclesHaveFiniteBoundsEvenOnTheEquator) {
    for (double lat : {0.0, 39.9}) {
        auto circle = NVMCircle::circleWithCenterCoordinate({lat, 116.4}, 100);
        const NVMMapRect b = circle->boundingMapRect();
        ASSERT_TRUE(std::isfinite(b.origin.x) && std::isfinite(b.size.width)) << lat;
        EXPECT_NEAR(b.size.width, 200 * NVMMapPointsPerMeterAtLatitude(lat), 1e-6);
    }
    const NVMMapPoint o = NVMMapPointForCoordinate({39.9, 116.4});
    const double perMetre = NVMMapPointsPerMeterAtLatitude(39.9);
    auto fitted = NVMCircle::circleWithMapRect({o, {300 * 1.3, 200 * perMetre}});
    const double across = NVMDistanceBetweenPoints(o, {o.x + 300 * 1.3, o.y});
    EXPECT_NEAR(fitted->radius(), std::max(across, 200.0) / 2, 1.0);
}

// Draws overlay views onto a tile-sized context as the engine side does.
class OverlayViews : public SdkTest {
  protected:
    OverlayViews() { makeHost(); }
    std::shared_ptr<NVMPolylineView> redLine(double width) {
        const NVMMapPoint pts[] = {{500000, 300050}, {500200, 300050}};
        auto view = std::make_shared<NVMPolylineView>(NVMPolyline::polylineWithPoints(pts, 2));
        view->setStrokeColor(ui::Color::hex(0xFF0000));
        view->lineWidth = width;
        host->overlayLayer()->addOverlay(view->nativeOverlay());
        return view;
    }
    // Rows of the tile at `level` under map y 300050 that the line covers.
    int coveredRows(NVMPolylineView& view, int level) {
        auto tile = host->rizozuVovView()->getPyramid()->getLayer(level)->getTile(
            framework::Point3D<double>(500100, 300050, 0), 7);
        int w = 0, h = 0;
        auto* wrapper = view.nativeOverlay()->attached();
        const std::vector<uint8_t> px = wrapper->renderPixels(tile, w, h);
        // The column under map x 500100.
        const auto left = tile.getGeoLeftTop();
        const int column = int((500100 - left.x) / (tile.getGeoBound().getWidth() / w));
        int rows = 0;
        for (int y = 0; y < h; ++y) rows += px[(size_t(y) * w + column) * 4 + 3] > 128;
        return rows;
    }
};

TEST_F(OverlayViews, LineWidthsAreScreenPointsAtEveryLevel) {
    auto view = redLine(3);
    EXPECT_EQ(coveredRows(*view, 18), 6);
    EXPECT_EQ(coveredRows(*view, 15), 6);
}

TEST_F(OverlayViews, DashesAndWidthsAreDividedByTheZoomScale) {
    auto view = redLine(3);
    view->setLineDashPattern({4, 2});
    view->lineDashPhase = 1;
    auto ctx = gfx::Context::bitmap(8, 8);
    view->applyStrokePropertiesToContext(*ctx, 0.5f);
    // What reached the context is read back through a stroke's coverage: width 6 at scale 1.
    ctx->beginPath();
    ctx->moveTo(0, 4);
    ctx->lineTo(8, 4);
    EXPECT_TRUE(ctx->strokeContains({1, 6.5}));
    EXPECT_FALSE(ctx->strokeContains({1, 7.5}));
}

TEST_F(OverlayViews, TheWrongModelIsRefusedAndASwitchToECityRebuildsThePath) {
    const NVMMapPoint pts[] = {{0, 0}, {1, 1}, {2, 0}};
    const std::shared_ptr<NVMOverlay> line = NVMPolyline::polylineWithPoints(pts, 3);
    const std::shared_ptr<NVMOverlay> polygon3 = NVMPolygon::polygonWithPoints(pts, 3);
    char address[32];
    auto quoted = [&](const std::shared_ptr<NVMOverlay>& o, const char* cls) {
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(o.get()));
        return std::string("overlay(<") + cls + ": " + address + ">)";
    };
    const struct {
        std::function<void()> make;
        std::string message;
    } refusals[] = {
        {[&] { NVMPolygonView v(line); }, quoted(line, "NVMPolyline") + " should be a NVMPolygn"},
        {[&] { NVMPolylineView v(polygon3); },
         quoted(polygon3, "NVMPolygon") + " should be a NVMPolyline"},
        {[&] { NVMCircleView v(line); }, quoted(line, "NVMPolyline") + " is not a NVMCircle."},
        {[&] { NVMCircleView v(nullptr); }, "overlay((null)) is not a NVMCircle."},
    };
    for (const auto& r : refusals) {
        try {
            r.make();
            ADD_FAILURE() << "accepted: " << r.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), r.message);
        }
    }
    auto polygon = std::make_shared<NVMPolygonView>(NVMPolygon::polygonWithPoints(pts, 3));
    host->overlayLayer()->addOverlay(polygon->nativeOverlay());
    auto first = polygon->path();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), 4u);  // move, two lines, close
    EXPECT_EQ(polygon->path(), first);
    ns::NotificationCenter::defaultCenter().post("QMMapViewCoordinateSystemWillChangeNotification");
    EXPECT_NE(polygon->path(), first);
}

TEST_F(OverlayViews, APathReplacedWhileATileIsDrawnWaitsForIt) {
    auto view = redLine(3);
    auto tile = host->rizozuVovView()->getPyramid()->getLayer(18)->getTile(
        framework::Point3D<double>(500100, 300050, 0), 7);
    std::atomic<bool> stop{false};
    std::thread raster([&] {
        int w, h;
        while (!stop) view->nativeOverlay()->attached()->renderPixels(tile, w, h);
    });
    for (int i = 0; i < 200; ++i) view->invalidatePath();
    stop = true;
    raster.join();
    EXPECT_NE(view->path(), nullptr);
}

}  // namespace
