#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <stdexcept>
#include "OverlayDrawing.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMCircleView.h"
#include "mapsdk/QMMultiLineOverlayView.h"
#include "mapsdk/QMPolygonView.h"
#include "mapsdk/QMPolylineView.h"
#include "platform/ns/Notification.h"

namespace {

using sdk_test::drawTile;
using sdk_test::project;

const NVMMapPoint kFive[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
const std::vector<int> kLevels = {0, 15, 12, 17, 0};

std::vector<double> xs(const std::vector<NVMMapPoint>& points) {
    std::vector<double> out;
    for (const auto& p : points) out.push_back(p.x);
    return out;
}

std::vector<double> xs(const QMPathRef& path) {
    std::vector<double> out;
    for (const auto& e : *path) out.push_back(e.x);
    return out;
}

TEST(MapRectOverlayViews, LevelsPickThePointsOfEachPath) {
    auto view = QMPolylineView::initWithMapRectPointsLevels({}, kFive, kLevels, 5);
    project(*view, 0);
    struct Case {
        int level;
        std::vector<double> points;
    } cases[] = {{12, {0, 2, 4}}, {15, {0, 1, 2, 4}}, {17, {0, 1, 2, 3, 4}}, {3, {0, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(xs(view->pointsForLevel(c.level)), c.points);
        const QMPathRef path = view->pathForLevel(c.level);
        EXPECT_EQ(xs(path), c.points);
        EXPECT_EQ(view->pathForLevel(c.level), path);  // built once per level
    }
    // A point appended later is drawn at every level, also where a path was built before.
    view->appendMapPoint({9, 0});
    EXPECT_EQ(xs(view->pathForLevel(12)), (std::vector<double>{0, 2, 4, 9}));
    EXPECT_EQ(xs(view->pathForLevel(14)), (std::vector<double>{0, 2, 4, 9}));
    view->removeLastPoint();
    EXPECT_EQ(xs(view->pathForLevel(12)), (std::vector<double>{0, 2, 4}));
}

TEST(MapRectOverlayViews, EnumerationReportsEndsAlwaysAndStopsWhenAsked) {
    std::vector<size_t> seen;
    auto record = [&](NVMMapPoint, size_t i, bool&) { seen.push_back(i); };
    QMMultiPointsOverlayView::enumeratePoints(kFive, &kLevels, 0, 2, 1, record);
    EXPECT_EQ(seen, (std::vector<size_t>{2, 2}));
    seen.clear();
    QMMultiPointsOverlayView::enumeratePoints(kFive, nullptr, 0, 0, 5,
                                              [&](NVMMapPoint, size_t i, bool& stop) {
                                                  seen.push_back(i);
                                                  stop = true;
                                              });
    EXPECT_EQ(seen, (std::vector<size_t>{0}));
    seen.clear();
    QMMultiPointsOverlayView::enumeratePoints(nullptr, nullptr, 0, 0, 5, record);
    QMMultiPointsOverlayView::enumeratePoints(kFive, nullptr, 0, 1, 0, record);
    EXPECT_TRUE(seen.empty());
    // A levels list shorter than the points counts the missing ones as drawn everywhere.
    const std::vector<int> shortLevels = {0, 18};
    QMMultiPointsOverlayView::enumeratePoints(kFive, &shortLevels, 10, 0, 5, record);
    EXPECT_EQ(seen, (std::vector<size_t>{0, 2, 3, 4}));
}

TEST(MapRectOverlayViews, WithoutLevelsEveryLevelDrawsTheGlobalPath) {
    auto view = QMPolylineView::initWithMapRectPoints({}, kFive, 5);
    project(*view, 0);
    EXPECT_EQ(view->lineWidth(), 3);
    EXPECT_EQ(view->lineCap(), 1);
    const QMPathRef global = view->globalPath();
    EXPECT_EQ(xs(global), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(view->pathForLevel(5), global);
    EXPECT_EQ(view->pathForLevel(18), global);

    ns::NotificationCenter::defaultCenter().post(kQMMapViewCoordinateSystemWillChangeNotification);
    EXPECT_NE(view->pathForLevel(5), global);
}

TEST(MapRectOverlayViews, PointEditsAndTheirBounds) {
    auto empty = QMMultiPointsOverlayView::initWithMapRectPoints({}, nullptr, 0);
    empty->removeLastPoint();
    EXPECT_EQ(empty->pointsCount(), 0u);
    EXPECT_FALSE(empty->globalPath());

    auto view = QMPolylineView::initWithMapRectPointsLevels({}, kFive, kLevels, 5);
    EXPECT_EQ(view->mapPointAtIndex(4).x, 4);
    try {
        view->mapPointAtIndex(5);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "index(5) is out of bound(0 ... 4)");
    }
    view->appendMapPoint({7, 7});
    EXPECT_EQ(view->levels()->back(), 0);
    EXPECT_EQ(view->pointsCount(), 6u);
    EXPECT_THROW(QMMultiPointsOverlayView::initWithMapPoints(kFive, 5), std::invalid_argument);
}

TEST(MapRectOverlayViews, PolygonRingAndCircleRectangle) {
    auto polygon = QMPolygonView::polygonViewWithMapRect({{0, 0}, {10, 20}});
    ASSERT_EQ(polygon->pointsCount(), 5u);
    const NVMMapPoint ring[] = {{0, 0}, {10, 0}, {10, 20}, {0, 20}, {0, 0}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(polygon->mapPointAtIndex(i).x, ring[i].x);
        EXPECT_EQ(polygon->mapPointAtIndex(i).y, ring[i].y);
    }
    EXPECT_EQ(polygon->mapRect().size.height, 20);
    EXPECT_EQ(polygon->lineWidth(), 1);
    EXPECT_TRUE(polygon->fillColor());

    auto circle = QMCircleView::initWithCenterMapPoint({100, 200});
    circle->setRadius(50);
    const NVMMapRect r = circle->mapRect();
    EXPECT_EQ(r.origin.x, 50);
    EXPECT_EQ(r.origin.y, 150);
    EXPECT_EQ(r.size.width, 100);
    EXPECT_EQ(r.size.height, 100);
    project(*circle, 1000);
    const QMPathRef before = circle->globalPath();
    circle->setCenterPoint({100, 300});
    EXPECT_NE(circle->globalPath(), before);
    EXPECT_EQ(circle->getBound().origin.y, 250);
}

TEST(MapRectOverlayViews, DelegationOverlayCoversTheViewsRectangle) {
    auto view = QMOverlayView::initWithMapRect({{0, 0}, {10, 10}});
    auto model = std::dynamic_pointer_cast<QMDelegationOverlay>(view->overlay());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->boundingMapRect().size.width, 10);
    EXPECT_TRUE(model->intersectsMapRect({{5, 5}, {10, 10}}));
    EXPECT_FALSE(model->intersectsMapRect({{10, 0}, {10, 10}}));  // touching only
    EXPECT_THROW(model->coordinate(), std::invalid_argument);
    view->setMapRect({{0, 0}, {30, 10}});
    EXPECT_EQ(view->nativeOverlay()->bound().width, 30);
    view.reset();
    EXPECT_EQ(model->boundingMapRect().size.width, 0);
}

TEST(MapRectOverlayViews, MultiLineStrokesEachLineAsItsOwnContour) {
    auto view = QMMultiLineOverlayView::initWithMapRect({});
    project(*view, 1000, 0.5);
    view->setStrokeColor(gfx::Color{1, 0, 0, 1});
    view->setLineWidth(2);
    const NVMMapPoint a[] = {{0, 990}, {64, 990}};
    const NVMMapPoint b[] = {{0, 970}, {64, 970}};
    view->addLinePoints(a, 2);
    view->addLinePoints(b, 2);
    ASSERT_EQ(view->globalPath()->size(), 4u);
    auto tile = drawTile(*view, 18, 256);
    EXPECT_EQ(tile->pixel(100, 40), gfx::argb(255, 255, 0, 0));
    EXPECT_EQ(tile->pixel(100, 120), gfx::argb(255, 255, 0, 0));
    EXPECT_EQ(gfx::alphaOf(tile->pixel(100, 80)), 0u);  // no joining segment between them
}

TEST(MapRectOverlayViews, RouteLineDrawsItsLevelsPointsInTheTile) {
    // Straight from (0, 1000) to (64, 1000), with a bend down to (32, 952) from level 16 on.
    const NVMMapPoint pts[] = {{0, 1000}, {32, 952}, {64, 1000}};
    auto view = QMPolylineView::initWithMapRectPointsLevels({}, pts, {0, 16, 0}, 3);
    project(*view, 1000, 0.5);
    auto bent = drawTile(*view, 16, 32);  // the bend runs from (0, 0) to (32, 48) here
    EXPECT_EQ(bent->pixel(16, 24), gfx::argb(255, 255, 0, 0));
    EXPECT_EQ(gfx::alphaOf(bent->pixel(16, 1)), 0u);
    auto straight = drawTile(*view, 15, 16);  // no bend: along the top edge
    EXPECT_EQ(gfx::alphaOf(straight->pixel(8, 12)), 0u);
    EXPECT_EQ(straight->pixel(8, 1), gfx::argb(255, 255, 0, 0));
}

// Points are appended on the main thread while the engine draws them on its own, and the view
// is let go of while the engine still holds its bridge.
TEST(MapRectOverlayViews, PointsGrowAndTheViewGoesWhileTheEngineDraws) {
    auto view = QMPolylineView::initWithMapRectPointsLevels({}, kFive, kLevels, 5);
    project(*view, 0);
    auto bridge = view->nativeOverlay();
    std::atomic<int> draws{0};
    std::atomic<bool> stop{false};
    std::thread engine([&] {
        auto ctx = gfx::Context::bitmap(16, 16);
        while (!stop) {
            bridge->draw(*ctx, {}, 12 + draws % 6);
            ++draws;
        }
    });
    size_t appended = 0;
    while (draws < 200) {
        view->appendMapPoint({double(appended % 50), 1});
        if (++appended % 3 == 0) view->removeLastPoint();
    }
    EXPECT_EQ(view->pointsCount(), 5 + appended - appended / 3);
    view.reset();
    const int afterwards = draws + 50;
    while (draws < afterwards) {
    }
    stop = true;
    engine.join();
    EXPECT_EQ(bridge->overlayView(), nullptr);
}

}  // namespace
