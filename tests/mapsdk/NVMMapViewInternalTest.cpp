#include "mapsdk/NVMMapViewInternal.h"

#include <algorithm>
#include <cmath>

#include "mapsdk/NVMOverlay.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMScaleView.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

loc::Location fixAt(NVMMapPoint p) {
    const NVMCoordinate c = NVMCoordinateForMapPoint(p);
    loc::Location fix;
    fix.latitude = c.latitude;
    fix.longitude = c.longitude;
    fix.horizontalAccuracy = 10;
    return fix;
}

struct TypeDelegate : QMMapViewDelegate {
    void mapViewDidChangeMapType(NVMMapViewInternal&, int type, int old) override {
        changes.emplace_back(type, old);
    }
    std::vector<std::pair<int, int>> changes;
};

class MapViewTest : public SdkTest {
  protected:
    MapViewTest() {
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
        window->addSubview(map);
        window->makeKeyAndVisible();
        map->setDelegate(delegate);
        recorder = std::make_unique<ns::test::NotificationRecorder>();
    }
    ~MapViewTest() override { map.reset(); }
    // Frame-sized turns: the engine's threads keep the loop busy while a frame is drawn.
    static void pump(double seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) {
            ns::ManualClock::advance(1.0 / 60);
            ns::RunLoop::main().runOnce();
        }
    }
    std::vector<std::string> coordinateNotices() {
        std::vector<std::string> out;
        for (const auto& n : recorder->seen())
            if (n.name.rfind("QMMapViewCoordinateSystem", 0) == 0) out.push_back(n.name);
        return out;
    }

    std::shared_ptr<NVMMapViewInternal> map;
    std::shared_ptr<TypeDelegate> delegate = std::make_shared<TypeDelegate>();
    std::unique_ptr<ns::test::NotificationRecorder> recorder;
};

TEST_F(MapViewTest, MapTypesSwitchLayersAndOnlyECityChangesTheCoordinateSystem) {
    EXPECT_EQ(map->mapType(), 0);
    map->setMapType(0);
    map->setMapType(1);
    EXPECT_EQ(map->mapType(), 1);
    EXPECT_TRUE(coordinateNotices().empty());
    map->setMapType(2);
    EXPECT_EQ(map->mapType(), 2);
    map->rizozuVovView()->setLayer(1, true);
    EXPECT_EQ(map->mapType(), 0);

    map->setShowsTraffic(true);
    map->setMapType(3);
    EXPECT_EQ(map->mapType(), 3);
    EXPECT_FALSE(map->showsTraffic());
    EXPECT_EQ(map->mapViewAngle(), 0);
    ASSERT_NE(map->ecityDirectionView(), nullptr);
    EXPECT_EQ(map->ecityDirectionView()->superview(), map.get());
    // Both indicators have their pictures, the label right of the arrow's top.
    EXPECT_EQ(map->ecityDirectionView()->bounds().width, 24);
    ASSERT_NE(map->ecityNorthLabelView(), nullptr);
    EXPECT_EQ(map->ecityNorthLabelView()->bounds().width, 14);
    const ui::Rect arrow = map->ecityDirectionView()->frame();
    EXPECT_NEAR(map->ecityNorthLabelView()->frame().x, arrow.x + arrow.width, 1);
    EXPECT_EQ(coordinateNotices(),
              (std::vector<std::string>{kQMMapViewCoordinateSystemWillChangeNotification,
                                        kQMMapViewCoordinateSystemDidChangeNotification}));
    EXPECT_EQ(delegate->changes, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 0}}));

    try {
        map->setMapType(7);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unsupported map type: 7");
    }
    EXPECT_EQ(map->mapType(), 3);
    EXPECT_EQ(delegate->changes.size(), 3u);

    map->setMapType(-1);
    EXPECT_EQ(map->mapType(), -1);
    EXPECT_EQ(map->ecityDirectionView(), nullptr);
    EXPECT_EQ(coordinateNotices().size(), 4u);
}

TEST_F(MapViewTest, TheScaleBarFollowsTheLevelAndClampsTheECityList) {
    map->layoutIfNeeded();
    window->layoutTree();
    ASSERT_NE(map->scaleView(), nullptr);
    EXPECT_EQ(map->scaleView()->scaleSizes().size(), 19u);
    map->setMapType(3);
    ns::RunLoop::main().runOnce();
    ASSERT_EQ(map->scaleView()->scaleSizes().size(), 18u);
    // Level 18 is beyond the e-city list: its last entry stands.
    map->scaleView()->setLevel(18);
    map->scaleView()->setPointLength(1);
    map->scaleView()->sizeToFit();
    EXPECT_EQ(map->scaleView()->text(), "10米");

    map->setScaleView(nullptr);
    EXPECT_EQ(map->scaleView(), nullptr);
    map->setupScaleView();
    ASSERT_NE(map->scaleView(), nullptr);
    EXPECT_EQ(map->scaleView()->superview(), map.get());
    // Its bottom-left corner sits at the offset from the map's bottom-left corner.
    const ui::Rect f = map->scaleView()->frame();
    EXPECT_DOUBLE_EQ(f.x, 10);
    EXPECT_DOUBLE_EQ(f.y + f.height, 480 - 10);
}

TEST_F(MapViewTest, TheCompassTurnsWithTheMapAndShowsOnlyWhileTrackingWithHeading) {
    map->setShowsCompass(true);
    auto first = map->compassView();
    map->setShowsCompass(true);
    EXPECT_EQ(map->compassView(), first);
    // The bundle's picture gives the button its size: without it nothing could show.
    ASSERT_NE(first->image(), nullptr);
    EXPECT_EQ(first->bounds().width, 36);
    EXPECT_EQ(first->bounds().height, 36);
    map->startUpdateLocation();
    loc::test::pushLocation(fixAt(map->centerCoordinate()));
    map->setUserTrackingMode(2, false);
    map->setMapViewAngle(90, false);
    EXPECT_NEAR(map->mapViewAngle(), 90, 1e-9);
    EXPECT_EQ(first->superview(), map.get());
    EXPECT_FALSE(first->isHidden());
    EXPECT_GT(first->frame().width, 0);
    EXPECT_NEAR(first->transform().b, 1.0, 1e-9);  // a quarter turn
    // Out of heading mode it fades over half a second, then leaves the view at full alpha.
    map->setUserTrackingMode(0, true, false);
    map->setMapViewAngle(0, false);
    EXPECT_EQ(first->superview(), map.get());
    pump(0.25);
    EXPECT_LT(first->layer().presentation().opacity, 1.0);
    pump(0.3);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(first->alpha(), 1.0);
    // Back in heading mode during the fade, it stays.
    map->setUserTrackingMode(2, true, false);
    map->setMapViewAngle(10, false);
    map->setUserTrackingMode(0, true, false);
    map->setMapViewAngle(0, false);
    map->setUserTrackingMode(2, true, false);
    map->setMapViewAngle(20, true);
    pump(0.6);
    EXPECT_EQ(first->superview(), map.get());
    EXPECT_EQ(first->alpha(), 1.0);
    map->setShowsCompass(false);
    EXPECT_FALSE(map->showsCompass());
}

// The map view answers the tile service's descriptors of what it shows; calls for a limited
// area, tile saturation and a scheduled traffic refresh are taken and change nothing.
TEST_F(MapViewTest, TileDescriptorsAndTheCallsItIgnores) {
    map->setCenterCoordinateLevel({500000, 300000}, 15, false);
    const double tw = map->rizozuVovView()->pyramid()->tileGeoWidthInLevel(15);
    const NVMMapRect inside{{tw * 10 + 1, tw * 20 + 1}, {tw / 4, tw / 4}};
    const auto one = map->tileMetaDatasInMapRect(inside, 15);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ(one->begin()->imageX(), 10);
    EXPECT_EQ(one->begin()->layerId(), 728 - 15);
    EXPECT_FALSE(map->tileMetaDatasInMapRect({{0, 0}, {0, tw}}, 15));

    const auto visible = map->tileMetaDatas();
    ASSERT_TRUE(visible);
    EXPECT_EQ(*visible, *map->tileMetaDatasInMapRect(map->visiableMapRect(), 15));
    EXPECT_GE(visible->size(), 2u);

    const NVMMapPoint centre = map->centerCoordinate();
    map->setAvailableMapRect({{0, 0}, {10, 10}});
    map->setTileImageSaturation(0.5f, 2);
    map->scheduleRefreshTrafficAtDate(1000);
    EXPECT_EQ(map->availableMapRect().size.width, 0);
    EXPECT_EQ(map->tileImageSaturationForType(2), 0);
    EXPECT_EQ(map->centerCoordinate().x, centre.x);
    EXPECT_EQ(map->centerCoordinate().y, centre.y);
}

// A shape is an annotation model: the map shows a point shape like any other annotation, and
// its views hear of changes to its texts and place.
TEST_F(MapViewTest, ShapesAreAnnotations) {
    auto point = std::make_shared<NVMPointAnnotation>();
    point->setCoordinate(NVMCoordinateForMapPoint({500000, 300000}));
    point->setTitle("站台");
    map->addAnnotation(point);
    const auto list = map->annotations();
    EXPECT_NE(std::find(list.begin(), list.end(), point), list.end());
    std::vector<std::string> keys;
    point->addObserver(this, [&](NVMAnnotation&, const std::string& key) { keys.push_back(key); });
    point->setTitle("");
    point->setCoordinate(NVMCoordinateForMapPoint({500100, 300000}));
    EXPECT_EQ(point->title(), std::nullopt);
    EXPECT_EQ(keys, (std::vector<std::string>{"title", "coordinate"}));
    point->removeObserver(this);
    map->removeAnnotation(point);
}

TEST_F(MapViewTest, CentreMovesLevelsAndCompletions) {
    const NVMMapPoint c{500000, 300000};
    map->setCenterCoordinateLevel(c, 15, false);
    EXPECT_EQ(map->level(), 15);
    const NVMMapPoint centre = map->centerCoordinate();
    EXPECT_NEAR(centre.x, c.x, 1);
    EXPECT_NEAR(centre.y, c.y, 1);
    const ui::Point onScreen = map->convertMapPointToPoint(c, map.get());
    EXPECT_NEAR(onScreen.x, 160, 0.5);
    EXPECT_NEAR(onScreen.y, 240, 0.5);

    map->setAvailableLevelRange(3, 10);
    EXPECT_EQ(map->level(), 12);
    EXPECT_EQ(map->availableLevelRange(), (std::pair<unsigned, unsigned>{3, 10}));
    map->setAvailableLevelRange(0, 19);

    int done = 0;
    map->setCenterCoordinate({c.x + 100, c.y}, false, [&](bool ok) { done += ok; });
    EXPECT_EQ(done, 0);
    ns::RunLoop::main().runOnce();
    EXPECT_EQ(done, 1);

    // A move away from the user ends tracking; one onto the user keeps it.
    map->startUpdateLocation();
    loc::test::pushLocation(fixAt(c));
    map->setUserTrackingMode(1, false);
    const NVMMapPoint user = map->userLocation()->locationMapPoint();
    map->setCenterCoordinate(user);
    EXPECT_EQ(map->userTrackingMode(), 1);
    map->setCenterCoordinate({user.x + 1, user.y});
    EXPECT_EQ(map->userTrackingMode(), 0);
    ns::RunLoop::main().runFor(0.6);

    // In the background nothing moves, yet the completion still comes after the duration.
    ui::test::enterBackground();
    const NVMMapPoint before = map->centerCoordinate();
    map->setCenterCoordinate({c.x + 5000, c.y}, true, [&](bool ok) { done += ok; });
    ns::RunLoop::main().runFor(0.6);
    EXPECT_EQ(done, 2);
    EXPECT_NEAR(map->centerCoordinate().x, before.x, 1);
    ui::test::becomeActive();
}

TEST_F(MapViewTest, LevelsThatFitRectanglesAndVisibleRectangles) {
    map->setCenterCoordinateLevel({500000, 300000}, 16, false);
    const double zoomMax = map->rizozuVovView()->camera()->zoomMax();
    EXPECT_EQ(map->levelForMapSize({10, 10}, {}), zoomMax);
    // Twice as wide as the view at the top level: one level less.
    const double unitsPerPoint =
        map->rizozuVovView()->pyramid()->pointGeoWidthInLevel(int(zoomMax));
    EXPECT_EQ(map->levelForMapSize({2 * 320 * unitsPerPoint, 10}, {}), zoomMax - 1);
    // One marker alone is a rectangle of no size; padding wider than the view leaves no room.
    EXPECT_EQ(map->levelForMapSize({0, 0}, {}), zoomMax);
    EXPECT_EQ(map->levelForMapSize({10, 10}, ui::EdgeInsets{0, 400, 0, 400}),
              map->rizozuVovView()->camera()->zoomMin());

    const NVMMapRect r{{499000, 299000}, {2000, 2000}};
    map->setVisibleMapRect(r, ui::EdgeInsets{}, 0);
    const NVMMapRect shown = map->visiableMapRect();
    EXPECT_TRUE(NVMMapRectContainsRect(shown, r));
    EXPECT_LT(shown.size.width, 4 * r.size.width + 1);
    EXPECT_NEAR(map->viewLengthForDistance(map->rizozuVovView()->camera()->ratio() * 50), 50, 1e-3);
}

// The padding keeps its whole width in points clear at the screen's scale of 2: the rectangle
// lands in the middle of what the padding leaves free, inside it, and fills at least half of
// it one way, or the next level would have fitted.
TEST_F(MapViewTest, AFittedRectangleFillsTheRoomThePaddingLeaves) {
    struct Case {
        NVMMapSize size;
        ui::EdgeInsets padding;  // top, left, bottom, right
    };
    const Case cases[] = {
        {{3000, 2000}, {}},
        {{2000, 3000}, {64, 5, 300, 5}},
        {{1200, 1200}, {77.5, 0, 0, 0}},
        {{5000, 1500}, {0, 100, 150, 0}},
    };
    for (const Case& c : cases) {
        const ui::EdgeInsets& p = c.padding;
        SCOPED_TRACE(testing::Message()
                     << c.size.width << "x" << c.size.height << " padded " << p.top << "," << p.left
                     << "," << p.bottom << "," << p.right);
        map->setCenterCoordinateLevel({520000, 310000}, 12, false);
        const NVMMapRect r{{500000, 300000}, c.size};
        map->setVisibleMapRect(r, p, 0);
        const ui::Rect v = map->convertMapRectToRect(r, map.get());
        const double roomW = 320 - p.left - p.right, roomH = 480 - p.top - p.bottom;
        EXPECT_NEAR(v.x + v.width / 2, p.left + roomW / 2, 1);
        EXPECT_NEAR(v.y + v.height / 2, p.top + roomH / 2, 1);
        EXPECT_LE(v.width, roomW + 0.5);
        EXPECT_LE(v.height, roomH + 0.5);
        EXPECT_GT(std::max(v.width / roomW, v.height / roomH), 0.5);
    }
}

TEST_F(MapViewTest, ECityLeavesForLevelsOutsideItsRangeAndRotatedRectanglesGrow) {
    const NVMMapPoint c{500000, 300000};
    map->setCenterCoordinateLevel(c, 12, false);
    map->setMapType(3);
    map->setAvailableLevelRange(10, 5);
    map->setCenterCoordinateLevel(c, 13, false);
    EXPECT_EQ(map->mapType(), 3);
    map->setCenterCoordinateLevel(c, 16, false);
    EXPECT_EQ(map->mapType(), 0);
    map->setAvailableLevelRange(0, 19);

    // A quarter-square of the view turned by 45 degrees: its map box is larger than unturned.
    map->setCenterCoordinateLevel(c, 16, false);
    const ui::Rect r{100, 200, 100, 100};
    const NVMMapRect straight = map->convertRectToMapRect(r, map.get());
    map->setMapViewAngle(45, false);
    const NVMMapRect turned = map->convertRectToMapRect(r, map.get());
    EXPECT_NEAR(turned.size.width / straight.size.width, std::sqrt(2.0), 0.02);
    EXPECT_NEAR(turned.size.height / straight.size.height, std::sqrt(2.0), 0.02);
}

TEST(QMScaleView, TextsAndBarLengths) {
    EXPECT_EQ(QMScaleView::textForLength(500), "500米");
    EXPECT_EQ(QMScaleView::textForLength(1000), "1公里");
    EXPECT_EQ(QMScaleView::textForLength(25000), "25公里");
    QMScaleView bar;
    bar.setScaleSizes(NVMMapViewInternal::scaleSizesForMapType(0));
    bar.setLevel(13);  // 500 m
    struct Case {
        double pointLength;
        double width;
        std::string text;
    };
    for (const Case& c : {Case{10, 50, "500米"}, Case{4, 50, "200米"}, Case{0, 50, "200米"}}) {
        bar.setPointLength(c.pointLength);
        bar.sizeToFit();
        EXPECT_DOUBLE_EQ(bar.barWidth(), c.width) << c.pointLength;
        EXPECT_EQ(bar.text(), c.text);
    }
    bar.setLevel(18);  // the last level has no shorter entry
    bar.setPointLength(0.05);
    bar.sizeToFit();
    EXPECT_DOUBLE_EQ(bar.barWidth(), 200);
    EXPECT_EQ(bar.bounds().height, 24);
}

}  // namespace
