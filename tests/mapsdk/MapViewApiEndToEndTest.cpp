// The map view's API on the sample city, one screen through every step: following the user from
// the location feed until a drag, a merged callout from a tap on stacked markers, a pin dragged by
// a long press, a view recycled off screen, callouts fitted at the edges, the user location's view
// with its accuracy circle and heading, and a snapshot of the result.

#include <gtest/gtest.h>
#include <algorithm>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "mapengine/map/view/MapView.h"
#include "mapsdk/NVMAnnotationContainerView.h"
#include "mapsdk/NVMClusteredAnnotation.h"
#include "mapsdk/NVMClusteredAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMPinAnnotationView.h"
#include "mapsdk/NVMSimpleAnnotation.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/NVMUserLocationView.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/gfx/Image.h"
#include "platform/loc/Feed.h"
#include "platform/loc/LocationManager.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestActions.h"
#include "tests/mapengine/map/MapHarness.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

struct Rendered : NQEMapViewListener {
    void tileInScreenDidRendered(int64_t) override { ++count; }
    int count = 0;
};

// Callout taps of engine-drawn markers, by marker.
struct MarkerEvents : QMAnnotationViewDelegate {
    void didSelectAnnotationCallout(QMAnnotationView& a) override { tapped.push_back(&a); }
    std::vector<const QMAnnotationView*> tapped;
};

// Pins for every model, counting the ones handed out again; drag states as they change.
struct Screen : QMMapViewDelegate, NVMAnnotationViewDelegate {
    std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& a) override {
        auto v = map.dequeueReusableAnnotationViewWithIdentifier("pin");
        if (v) {
            ++reused;
            v->setAnnotation(a);
        } else {
            v = std::make_shared<NVMPinAnnotationView>(a, "pin");
        }
        v->setDelegate(this);
        return v;
    }
    void annotationViewDidChangeDragState(NVMAnnotationView&, uint32_t now, uint32_t old) override {
        drags.emplace_back(old, now);
    }
    void mapViewDidChangeUserTrackingMode(NVMMapViewInternal&, int mode) override {
        modes.push_back(mode);
    }
    std::vector<int> modes;
    int reused = 0;
    std::vector<std::pair<uint32_t, uint32_t>> drags;
};

class MapViewApiEndToEnd : public SdkTest {
  protected:
    MapViewApiEndToEnd() {
        service = std::make_unique<tools::FakeTileService>(
            folders.tiles(), [this](const std::string& c) { return folders.city.styleEntry(c); });
        EXPECT_TRUE(service->start());
        NQEMapView::setUpEngine();
        mapengine::MapView::setStoragePath(folders.storage().string());
        NQEMapView::setDefaultLayerWithGeoHost(service->base().c_str(), service->base().c_str(),
                                               "vector");
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
        window->addSubview(map);
        window->makeKeyAndVisible();
        map->setDelegate(screen);
        map->rizozuVovView()->setMapViewListener(rendered);
        container = map->annotationContainerView().get();
        const auto park = map_test::inPark(folders.city);
        map->setCenterCoordinateLevel({park.x, park.y}, 17, false);
    }
    ~MapViewApiEndToEnd() override {
        loc::Feed::shared().stop();
        loc::test::reset();
        map.reset();
        window.reset();
        ns::RunLoop::main().reset();
    }

    // Frame-sized turns of the main loop for `seconds` of the clock.
    static void pump(double seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) {
            ns::ManualClock::advance(1.0 / 60);
            ns::RunLoop::main().runOnce();
        }
    }
    // Turns until `done`, for at most `realSeconds` of real time (engine threads answer).
    static bool pumpUntil(const std::function<bool()>& done, double realSeconds = 60) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(int(realSeconds * 1000));
        while (!done() && std::chrono::steady_clock::now() < deadline) pump(1.0 / 60);
        return done();
    }
    NVMMapPoint at(ui::Point p) { return map->convertPointToMapPoint(p, container); }
    ui::Point onScreen(NVMMapPoint p) { return map->convertMapPointToPoint(p, container); }
    void touch(ui::TouchPhase phase, ui::Point p) {
        window->touch(phase, {p}, ns::Clock::monotonic());
    }
    // A fix at a map point, `seconds` into its track.
    static loc::Location fixAt(NVMMapPoint p, double accuracy, double seconds) {
        const NVMCoordinate c = NVMCoordinateForMapPoint(p);
        loc::Location f;
        f.latitude = c.latitude;
        f.longitude = c.longitude;
        f.horizontalAccuracy = accuracy;
        f.timestamp = seconds;
        return f;
    }

    map_test::CityFolders folders;
    std::unique_ptr<tools::FakeTileService> service;
    std::shared_ptr<NVMMapViewInternal> map;
    NVMAnnotationContainerView* container = nullptr;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<Rendered> rendered = std::make_shared<Rendered>();
};

TEST_F(MapViewApiEndToEnd, AnnotationsCalloutsAndPinsOnTheLiveMap) {
    ASSERT_TRUE(pumpUntil([&] { return rendered->count > 0; }, 60));

    // 1. Following asked for before any fix reads 0; the feed's first fix turns it on and centres
    //    the map on the user; a drag on the map ends it, and the delegate hears both.
    map->setShowsUserLocation(true);
    map->setUserTrackingMode(1);
    EXPECT_EQ(map->userTrackingMode(), 0);
    const NVMMapPoint user = at({220, 330});
    loc::Track walk;
    walk.fixes = {fixAt(user, 30, 0), fixAt(user, 30, 1)};
    loc::Feed::shared().play(walk);
    ASSERT_TRUE(pumpUntil([&] { return map->userLocation() != nullptr; }));
    EXPECT_EQ(map->userTrackingMode(), 1);
    EXPECT_EQ(screen->modes, (std::vector<int>{1}));
    const NVMMapPoint u = map->userLocation()->locationMapPoint();
    EXPECT_TRUE(pumpUntil([&] {
        const NVMMapPoint c = map->centerCoordinate();
        return std::fabs(c.x - u.x) < 1 && std::fabs(c.y - u.y) < 1;
    }));
    touch(ui::TouchPhase::kBegan, {160, 240});
    for (int i = 1; i <= 4; ++i) {
        pump(1.0 / 60);
        touch(ui::TouchPhase::kMoved, {160 + 10.0 * i, 240 + 5.0 * i});
    }
    touch(ui::TouchPhase::kEnded, {200, 260});
    EXPECT_EQ(map->userTrackingMode(), 0);
    EXPECT_EQ(screen->modes, (std::vector<int>{1, 0}));
    pump(1.5);
    ASSERT_TRUE(pumpUntil([&] { return !map->isAnimating(); }));

    // 2. Three mergeable markers at one point, tapped through the engine's own tap path: one
    //    merged callout with three rows; a row tap is that member's.
    MarkerEvents events;
    auto image = gfx::Image::fromPixels(std::vector<uint8_t>(16 * 16 * 4, 0xC0), 16, 16, 2);
    const NVMMapPoint stack = at({160, 150});
    std::vector<std::shared_ptr<QMAnnotationView>> markers;
    for (int i = 0; i < 3; ++i) {
        auto m = std::make_shared<QMAnnotationView>(NQEMapPoint{stack.x, stack.y}, "m");
        m->setImage(image);
        m->setTitle("Stop " + std::to_string(i + 1));
        m->canMergeCallout = true;
        m->setDelegate(&events);
        map->addAnnotationView(m);
        markers.push_back(m);
    }
    const ui::Point markerAt = onScreen(stack);
    map->rizozuVovView()->rizozuVovView()->trigerClick(int(markerAt.x * 2 + 2),
                                                       int(markerAt.y * 2 + 2));
    ASSERT_TRUE(pumpUntil([&] {
        return std::dynamic_pointer_cast<NVMClusteredAnnotation>(map->calloutShownAnnotation()) !=
               nullptr;
    }));
    auto group = std::dynamic_pointer_cast<NVMClusteredAnnotation>(map->calloutShownAnnotation());
    pump(1.0);  // the show animation, then touches come back to the rows
    auto merged =
        std::dynamic_pointer_cast<NVMClusteredAnnotationView>(map->viewForAnnotation(group));
    ASSERT_NE(merged, nullptr);
    ui::TableView& table = *merged->contentTable();
    EXPECT_EQ(table.numberOfRows(0), 5);
    EXPECT_EQ(table.bounds().height, 132);
    ui::View* row = table.cellForRow({0, 2});
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(ui::test::tap(*row));
    pump(0.1);
    ASSERT_EQ(events.tapped.size(), 1u);
    EXPECT_EQ(events.tapped[0], group->annotations()[1].get());
    map->dismissCallout();
    pump(0.5);
    EXPECT_EQ(map->calloutShownAnnotation(), nullptr);
    EXPECT_TRUE(map->annotations().empty());

    // 3. A long press on a pin drags it: 0 -> 2 while it rises, 2 -> 0 once it has landed
    //    under the finger.
    auto dragged = std::make_shared<QMSimpleAnnotation>(at({100, 320}));
    dragged->setTitle("Drag me");
    map->addAnnotation(dragged);
    auto pin = map->viewForAnnotation(dragged);
    ASSERT_NE(pin, nullptr);
    touch(ui::TouchPhase::kBegan, {100, 315});
    pump(0.5 + 0.3);
    EXPECT_EQ(pin->dragState(), 2u);
    touch(ui::TouchPhase::kMoved, {180, 360});
    pump(0.05);
    touch(ui::TouchPhase::kEnded, {180, 360});
    EXPECT_EQ(pin->dragState(), 2u);
    pump(0.3);
    EXPECT_EQ(pin->dragState(), 0u);
    EXPECT_EQ(screen->drags, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}, {2, 0}}));
    const ui::Point landed = onScreen(*dragged->mapPoint());
    EXPECT_NEAR(landed.x, 180, 0.5);
    EXPECT_NEAR(landed.y, 360, 0.5);
    EXPECT_EQ(pin->center(), (ui::Point{180, 360}));

    // 4. A pin panned 25 points off screen is recycled, and handed out again exactly once.
    auto edge = std::make_shared<QMSimpleAnnotation>(at({10, 420}));
    map->addAnnotation(edge);
    auto edgeView = map->viewForAnnotation(edge);
    ASSERT_NE(edgeView, nullptr);
    map->setCenterCoordinate(at({160 + 35, 240}));
    pump(0.1);
    EXPECT_EQ(map->viewForAnnotation(edge), nullptr);
    EXPECT_EQ(edgeView->superview(), nullptr);
    auto fresh = std::make_shared<QMSimpleAnnotation>(at({240, 100}));
    map->addAnnotation(fresh);
    EXPECT_EQ(map->viewForAnnotation(fresh), edgeView);
    EXPECT_EQ(screen->reused, 1);
    EXPECT_EQ(map->dequeueReusableAnnotationViewWithIdentifier("pin"), nullptr);

    // 5. Callouts near the edges keep their arrow on the pin and move the map until they fit.
    const struct {
        double x;
        const char* where;
    } cases[] = {{20, "left"}, {160, "centre"}, {300, "right"}};
    for (const auto& c : cases) {
        auto model = std::make_shared<QMSimpleAnnotation>(at({c.x, 200}));
        model->setTitle("Callout at the " + std::string(c.where) + " edge of the screen");
        map->addAnnotation(model);
        const NVMMapPoint before = map->centerCoordinate();
        map->selectAnnotation(model, false);
        auto view = map->viewForAnnotation(model);
        ASSERT_NE(view, nullptr);
        QMCalloutView* callout = view->calloutView();
        ASSERT_NE(callout, nullptr);
        const double w = callout->bounds().width, arrow = callout->basePoint().x;
        const double dx = c.x - 5;  // from the fitting rectangle's left edge
        if (c.x < 100)
            EXPECT_EQ(arrow, std::max(20.0, dx)) << c.where;
        else if (c.x > 220)
            EXPECT_EQ(arrow, std::floor(std::min(w - 20, w - (310 - dx)))) << c.where;
        else
            EXPECT_EQ(arrow, std::floor(w / 2)) << c.where;
        pump(0.5);  // the map's 0.2 s move, the views following it
        // The engine times its camera moves by the real clock: wait for the move to end.
        ASSERT_TRUE(pumpUntil([&] {
            return !map->isAnimating() && !map->rizozuVovView()->innerView()->isAnimating();
        })) << c.where;
        const ui::Point tip = callout->convertPointTo({arrow, callout->bounds().height}, container);
        const ui::Point top = view->convertPointTo({view->bounds().midX(), 0}, container);
        EXPECT_NEAR(tip.x, std::floor(top.x), 1) << c.where;
        EXPECT_NEAR(tip.y, top.y, 1) << c.where;
        const ui::Rect frame = callout->convertRectTo(callout->bounds(), container);
        EXPECT_GE(frame.minX(), 9.5) << c.where;
        EXPECT_LE(frame.maxX(), 310.5) << c.where;
        const bool moved = std::fabs(map->centerCoordinate().x - before.x) > 1;
        EXPECT_EQ(moved, c.x != 160) << c.where;
        if (c.x != 300) map->removeAnnotation(model);
    }

    // 6. The user location's view: the accuracy circle once it reaches its minimum size (20
    //    points, 36 while the map turns with the heading), the arrow turned with the heading, and
    //    the callout title's accuracy text by band.
    // At the centre, so that following with heading leaves the map where it is; each fix a few
    // map units from the last, as the location filter passes only fixes that moved.
    const NVMMapPoint here = map->centerCoordinate();
    double step = 0;
    auto play = [&](double accuracy) {
        step += 5;
        loc::Track t;
        t.fixes = {fixAt({here.x + step, here.y}, accuracy, 0)};
        loc::Feed::shared().play(t);
    };
    const double metresPerPoint = map->rizozuVovView()->camera()->ratio();
    auto userView = std::make_shared<NVMUserLocationView>(map->userLocation(), "user");
    container->addSubview(userView);
    userView->setCenter(onScreen(here));
    const struct {
        double points;
        bool heading;
        double width;
    } circles[] = {{15, false, 0}, {25, false, 50}, {30, true, 0}, {40, true, 80}};
    for (const auto& c : circles) {
        map->setUserTrackingMode(c.heading ? 2 : 0, true, false);
        ASSERT_TRUE(pumpUntil([&] { return !map->isAnimating(); }));
        const double metres = c.points * map->rizozuVovView()->camera()->ratio();
        play(metres);
        pump(0.5);
        // The scale as it is now, should the heading mode have moved the camera a little.
        const double radius = std::round(map->viewLengthForDistance(metres));
        const auto& circle = userView->accuracyView();
        EXPECT_EQ(circle->superview() ? circle->bounds().width : 0, c.width ? 2 * radius : 0)
            << c.points;
        EXPECT_NEAR(radius, c.points, 2) << c.points;
    }
    map->setUserTrackingMode(0, true, false);
    pump(0.5);
    loc::Heading north;
    north.trueHeading = 90;
    north.headingAccuracy = 5;
    loc::test::pushHeading(north);
    pump(0.5);
    EXPECT_NEAR(userView->arrowView()->layer().affineTransform().b, 1.0, 1e-9);
    const struct {
        double metres;
        const char* title;
    } texts[] = {{65.9, "我的位置（精确到65米）"},
                 {1500, "我的位置（精确到1.5公里）"},
                 {2000, "我的位置（精确到2公里）"}};
    for (const auto& t : texts) {
        play(t.metres);
        pump(0.1);
        EXPECT_EQ(map->userLocation()->title(), t.title);
    }
    play(30 * metresPerPoint);
    pump(0.5);

    // 7. The screen with the pins, the open callout drawn from its pieces and the user location.
    pump(0.5);
    ASSERT_TRUE(pumpUntil([&] { return !map->rizozuVovView()->innerView()->isAnimating(); }));
    auto shot = window->snapshot();
    ASSERT_NE(shot, nullptr);
    const char* dir = std::getenv("MAP_TEST_PNG_DIR");
    const std::filesystem::path folder = dir != nullptr
                                             ? std::filesystem::path(dir)
                                             : std::filesystem::current_path() / "map-artefacts";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(shot->writePng((folder / "map-view-api.png").string()));
    // The bubble's body is its dark grey piece (nearly opaque over the map) where the callout's
    // content does not draw, so its white labels stand out.
    QMCalloutView* open = map->viewForAnnotation(map->calloutShownAnnotation())->calloutView();
    const ui::Rect bubble = open->convertRectTo(open->bounds(), window.get());
    const uint32_t body = shot->pixel(int((bubble.x + 3) * 2), int((bubble.y + 3) * 2));
    const uint32_t r = (body >> 16) & 0xFF, g = (body >> 8) & 0xFF, b = body & 0xFF;
    EXPECT_TRUE(std::max({r, g, b}) < 0x60 && std::max({r, g, b}) - std::min({r, g, b}) <= 8)
        << std::hex << body;
}

}  // namespace
