#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "OverlayDrawing.h"
#include "mapengine/interface/ios/mapsdk/NVMCircleView.h"
#include "mapengine/interface/ios/mapsdk/NVMPolygonView.h"
#include "mapengine/interface/ios/mapsdk/NVMPolylineView.h"
#include "platform/ns/Notification.h"

namespace {

using sdk_test::drawTile;
using sdk_test::paintedInColumn;
using sdk_test::project;

constexpr gfx::Color kRed{1, 0, 0, 1};

// A horizontal line through the middle of a 64-pixel tile at the level, in map units.
std::shared_ptr<NVMPolylineView> lineAcrossTile(int level) {
    const double unitsPerPixel = std::exp2(18 - level) / 2;
    const double y = 1000 - 32 * unitsPerPixel;
    const NVMMapPoint pts[] = {{0, y}, {64 * unitsPerPixel, y}};
    auto view = NVMPolylineView::initWithPolyline(NVMPolyline::polylineWithPoints(pts, 2));
    project(*view);
    view->setStrokeColor(kRed);
    view->setLineWidth(3);
    return view;
}

TEST(OverlayViews, LineWidthIsInScreenPointsAtEveryLevel) {
    for (int level : {12, 17, 18}) {
        SCOPED_TRACE(level);
        auto view = lineAcrossTile(level);
        auto tile = drawTile(*view, level);
        EXPECT_EQ(paintedInColumn(*tile, 20), 6);
        EXPECT_EQ(tile->pixel(20, 32), gfx::argb(255, 255, 0, 0));
    }
}

TEST(OverlayViews, DashesAreInScreenPointsToo) {
    auto view = lineAcrossTile(17);  // zoom scale 0.5, drawn at 1 pixel a pixel-space unit
    view->setLineDashPattern({4, 2});
    view->setLineDashPhase(1);
    auto tile = drawTile(*view, 17);
    // [4, 2] from phase 1 at scale 0.5 is 8 on, 4 off from phase 2: on 0-5, off 6-9, on 10-17.
    std::string row;
    for (int x = 0; x < 24; ++x) row += gfx::alphaOf(tile->pixel(x, 32)) > 127 ? '#' : '.';
    EXPECT_EQ(row, "######....########....##");
}

TEST(OverlayViews, CircleViewDrawsTheEllipseOfItsBox) {
    auto circle = NVMCircle::circleWithCenterCoordinate({30, 116}, 10);
    circle->setBoundingMapRect({{0, 1000 - 64}, {64, 64}});  // the whole level-18 tile
    auto view = NVMCircleView::initWithCircle(circle);
    project(*view, 1000, 0.5);
    view->setFillColor(kRed);
    auto round = drawTile(*view, 18, 256);
    EXPECT_EQ(round->pixel(128, 128), gfx::argb(255, 255, 0, 0));
    EXPECT_EQ(round->pixel(128, 2), gfx::argb(255, 255, 0, 0));
    EXPECT_EQ(gfx::alphaOf(round->pixel(10, 10)), 0u);  // outside the circle, inside the box

    circle->setBoundingMapRect({{0, 1000 - 32}, {64, 32}});
    view->invalidatePath();
    auto flat = drawTile(*view, 18, 256);
    EXPECT_EQ(flat->pixel(2, 64), gfx::argb(255, 255, 0, 0));
    EXPECT_EQ(gfx::alphaOf(flat->pixel(128, 160)), 0u);
}

TEST(OverlayViews, PolygonHolesWoundTheOtherWayStayOpen) {
    const NVMMapPoint outer[] = {{0, 1000}, {64, 1000}, {64, 936}, {0, 936}};
    const NVMMapPoint hole[] = {{16, 984}, {16, 952}, {48, 952}, {48, 984}};
    auto polygon =
        NVMPolygon::polygonWithPoints(outer, 4, {NVMPolygon::polygonWithPoints(hole, 4)});
    auto view = NVMPolygonView::initWithPolygon(polygon);
    project(*view, 1000, 0.5);
    view->setFillColor(kRed);
    auto tile = drawTile(*view, 18, 256);
    EXPECT_EQ(tile->pixel(10, 10), gfx::argb(255, 255, 0, 0));
    EXPECT_EQ(gfx::alphaOf(tile->pixel(128, 128)), 0u);
}

TEST(OverlayViews, ViewsCheckTheirModelsType) {
    const NVMMapPoint pts[] = {{0, 0}, {1, 1}};
    auto line = NVMPolyline::polylineWithPoints(pts, 2);
    auto polygon = NVMPolygon::polygonWithPoints(pts, 2);
    auto expectAssert = [](auto make, const std::string& text) {
        try {
            make();
            ADD_FAILURE() << "no assertion";
        } catch (const ns::Exception& e) {
            EXPECT_EQ(e.name, "NSInternalInconsistencyException");
            EXPECT_NE(e.reason.find(text), std::string::npos) << e.reason;
            EXPECT_EQ(e.reason.rfind("overlay(<", 0), 0u) << e.reason;
        }
    };
    expectAssert([&] { NVMPolygonView::initWithOverlay(line); }, ") should be a NVMPolygn");
    expectAssert([&] { NVMPolylineView::initWithOverlay(polygon); }, ") should be a NVMPolyline");
    expectAssert([&] { NVMCircleView::initWithOverlay(line); }, ") is not a NVMCircle.");
    EXPECT_EQ(NVMPolylineView::initWithOverlay(line)->polyline(), line);
}

TEST(OverlayViews, BridgeAnswersForItsViewAndLetsGoOfIt) {
    const NVMMapPoint pts[] = {{10, 20}, {30, 60}};
    auto view = NVMPolylineView::initWithPolyline(NVMPolyline::polylineWithPoints(pts, 2));
    auto bridge = view->nativeOverlay();
    EXPECT_EQ(bridge->bound().height, 40);
    EXPECT_FALSE(bridge->checkAndTrigerClick({10, 20}));
    EXPECT_TRUE(view->canDrawMapRect({{0, 0}, {15, 25}}, 1));
    EXPECT_FALSE(view->canDrawMapRect({{100, 0}, {15, 25}}, 1));

    // Not on a map: every point is the origin.
    EXPECT_EQ(view->pointForMapPoint({500, 500}), (ns::Point{0, 0}));
    project(*view);
    EXPECT_EQ(view->rectForMapRect({{10, 900}, {30, 50}}), (ns::Rect{10, 50, 30, 50}));
    const NVMMapRect back = view->mapRectForRect({10, 50, 30, 50});
    EXPECT_EQ(back.origin.x, 10);
    EXPECT_EQ(back.origin.y, 900);
    EXPECT_EQ(back.size.height, 50);

    view.reset();
    EXPECT_FALSE(bridge->overlayView());
    EXPECT_EQ(bridge->bound().width, 0);
    auto ctx = gfx::Context::bitmap(4, 4);
    bridge->draw(*ctx, {}, 18);  // nothing to draw for, nothing drawn
}

TEST(OverlayViews, CoordinateSystemChangeRebuildsThePathOnTheNextDraw) {
    const NVMMapPoint ring[] = {{0, 1000}, {10, 1000}, {10, 990}};
    auto view = NVMPolygonView::initWithPolygon(NVMPolygon::polygonWithPoints(ring, 3));
    project(*view);
    const NVMPathRef before = view->path();
    ASSERT_TRUE(before);
    EXPECT_EQ(view->path(), before);  // built once
    project(*view, 2000);
    ns::NotificationCenter::defaultCenter().post(kQMMapViewCoordinateSystemWillChangeNotification,
                                                 nullptr);
    const NVMPathRef after = view->path();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->points()[0].y, 1000);
}

// The engine draws on its own thread while the main thread drops and rebuilds the path; the
// draw holds the path lock throughout, so neither sees the other half done.
TEST(OverlayViews, PolylineDrawsWhileThePathIsReplaced) {
    auto view = lineAcrossTile(18);
    std::atomic<bool> done{false};
    std::thread engine([&] {
        auto ctx = gfx::Context::bitmap(64, 64);
        for (int i = 0; i < 300; ++i) view->nativeOverlay()->draw(*ctx, {}, 18);
        done = true;
    });
    while (!done) {
        view->invalidatePath();
        view->setLineWidth(2);
    }
    engine.join();
    EXPECT_TRUE(view->path());
}

}  // namespace
