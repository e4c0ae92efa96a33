#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "mapengine/map/render/GLBitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Paint.h"
#include "platform/gfx/Path.h"
#include "tests/mapengine/map/InteractionHarness.h"
#include "tests/mapengine/map/MapHarness.h"

using namespace map_test;
using mapengine::Point;
using vodiziva::engine::core::OverlayLayer;
using vodiziva::engine::core::OverPoint;

namespace {

constexpr uint32_t kPark = kParkColour;

// A red square the size of its picture that records the clicks it takes.
class ClickedPoint : public vodiziva::engine::core::OverPoint {
  public:
    bool checkAndTrigerClick(const Point& p) override {
        if (!OverPoint::checkAndTrigerClick(p)) return false;
        std::lock_guard<std::mutex> g(lock);
        ++clicks;
        changed.notify_all();
        return true;
    }
    bool waitClicked(int ms) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return clicks > 0; });
    }
    std::mutex lock;
    std::condition_variable changed;
    int clicks = 0;
};

// A line of map points drawn into the overlay tiles it crosses, as the map SDK's route lines are.
class LineOverlay : public vodiziva::engine::core::Overlay {
  public:
    LineOverlay(std::vector<Point> pts, uint32_t argb, float width)
        : points(std::move(pts)), colour(argb), pixels(width) {}
    bool isRenderRequired() override { return true; }
    void getBound(VodizIva::Bound& out) override {
        out = VodizIva::Bound();
        for (const Point& p : points) out.merge(float(p.x), float(p.y));
    }
    void render(gfx::Canvas* canvas, const vodiziva::engine::model::Tile& tile) override {
        const double left = tile.getGeoLeft(), top = tile.getGeoTop();
        const double sx = tile.getPixelWidth() / tile.getGeoWidth();
        const double sy = tile.getPixelHeight() / tile.getGeoHeight();
        gfx::Path path;
        for (size_t i = 0; i < points.size(); ++i) {
            const float x = float((points[i].x - left) * sx), y = float((top - points[i].y) * sy);
            if (i == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        gfx::Paint paint;
        paint.style = gfx::Paint::Style::kStroke;
        paint.color = colour;
        paint.strokeWidth = pixels;
        paint.join = gfx::Paint::Join::kRound;
        canvas->drawPath(path, paint);
    }
    std::vector<Point> points;
    uint32_t colour;
    float pixels;
};

gfx::Bitmap solid(int w, int h, uint32_t argb) {
    gfx::Bitmap b;
    b.allocPixels(gfx::PixelFormat::kARGB8888, w, h);
    b.eraseColor(argb);
    return b;
}

class InteractionEndToEnd : public CityMapTest {
  protected:
    void SetUp() override {
        CityMapTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        serveCity();
        if (HasFatalFailure()) return;
        listener = zedor::core::AutoPtr<Listener>(new Listener());
        setUpView(view, listener.getPointer());
    }
    void TearDown() override {
        view.setMapViewListener(nullptr);
        view.getGesture()->setListener(nullptr);
    }

    // Puts `mapPoint` under `pixel`, draws until complete and reads the frame back.
    void drawAt(Point mapPoint, Point pixel) {
        view.getController()->moveTo(mapPoint, pixel, false, 0);
        redraw();
    }
    void redraw() {
        listener->watch(&view);
        ASSERT_TRUE(drawUntilRendered(view, *listener, 30000));
        ASSERT_TRUE(gl->readPixels(frame));
    }
    // Frames every 16 ms of the map clock for `ms`.
    void frames(long long ms) {
        for (long long t = 0; t < ms; t += 16) {
            clock.advance(16);
            view.draw();
        }
    }
    uint32_t pixel(int x, int y) const { return frame.getColor(x, y) & 0xFFFFFF; }
    uint32_t at(Point mapPoint) { return rgbAt(frame, view, mapPoint); }
    // The frame is kept next to the test binary (or in MAP_TEST_PNG_DIR) for a person to see.
    void keep(const std::string& name) {
        const char* dir = std::getenv("MAP_TEST_PNG_DIR");
        const std::filesystem::path folder =
            dir != nullptr ? std::filesystem::path(dir)
                           : std::filesystem::current_path() / "map-artefacts";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(gfx::writePng(frame, (folder / name).string()));
    }
    Point screenOf(Point mapPoint) { return view.getCamera()->rayScreen(mapPoint); }

    ManualClock clock;
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener;
    gfx::Bitmap frame;
    const Point park = inPark(folders.city);
};

TEST_F(InteractionEndToEnd, ADoubleTapZoomsInOneLevelAboutTheTap) {
    drawAt(park, Point(200, 300, 0));
    ASSERT_LE(channelDistance(pixel(200, 300), kPark), 8) << std::hex << pixel(200, 300);
    const double level = view.getCamera()->getCurrentLayer();
    mapengine::MapGesture* g = view.getGesture();
    g->touchDown(200, 300, 1);
    clock.advance(30);
    g->touchUp(200, 300);
    clock.advance(70);
    g->touchDown(200, 300, 1);
    clock.advance(30);
    g->touchUp(200, 300);
    frames(300);
    EXPECT_NEAR(view.getCamera()->getCurrentLayer(), std::round(level + 1), 1e-6);
    const Point s = screenOf(park);
    EXPECT_LT(std::hypot(s.x - 200, s.y - 300), 1.0) << s.toString();
    redraw();
    keep("double-tap.png");
    EXPECT_LE(channelDistance(pixel(200, 300), kPark), 8) << std::hex << pixel(200, 300);
}

TEST_F(InteractionEndToEnd, PinchTwistAndFlingMoveTheDrawnMap) {
    drawAt(park, Point(256, 256, 0));
    mapengine::MapGesture* g = view.getGesture();
    const double distance = view.getCamera()->getDistanceToScreenCenter();
    // Pinch about the park, then twist by 20 degrees.
    g->touchDown(206, 256, 1);
    g->touchDown(306, 256, 2);
    for (int i = 1; i <= 10; ++i) {
        clock.advance(16);
        g->touchMove(206 - 5 * i, 256);
        g->touchMove(306 + 5 * i, 256);
    }
    EXPECT_NEAR(view.getCamera()->getDistanceToScreenCenter(), distance / 2, distance * 1e-3);
    Point s = screenOf(park);
    EXPECT_LT(std::hypot(s.x - 256, s.y - 256), 1.5) << s.toString();
    for (int deg = 2; deg <= 20; deg += 2) {
        const double r = deg * M_PI / 180;
        clock.advance(16);
        g->touchMove(int(std::lround(256 - 100 * std::cos(r))),
                     int(std::lround(256 - 100 * std::sin(r))));
        g->touchMove(int(std::lround(256 + 100 * std::cos(r))),
                     int(std::lround(256 + 100 * std::sin(r))));
    }
    EXPECT_GT(std::abs(view.getCamera()->getRotateZ()), 10);
    g->touchUp(156, 210);
    g->touchUp(356, 300);
    redraw();
    keep("pinch-twist.png");
    EXPECT_LE(channelDistance(at(park), kPark), 8) << std::hex << at(park);

    // A fling: the map glides on and is still within 800 ms.
    clock.advance(500);
    g->touchDown(100, 256, 1);
    for (int i = 1; i <= 10; ++i) {
        clock.advance(10);
        g->touchMove(100 + 10 * i, 256);
    }
    g->touchUp(200, 256);
    ASSERT_TRUE(view.getController()->isFlying());
    const Point glideStart = screenOf(park);
    frames(800);
    EXPECT_FALSE(view.getController()->isAnimating());
    EXPECT_GT(std::hypot(screenOf(park).x - glideStart.x, screenOf(park).y - glideStart.y), 300);
}

TEST_F(InteractionEndToEnd, TheFirstSingleTapIsReported) {
    drawAt(park, Point(256, 256, 0));
    zedor::core::AutoPtr<RecordingGestureListener> taps(new RecordingGestureListener());
    view.getGesture()->setListener(
        zedor::core::AutoPtr<mapengine::GestureListener>(taps.getPointer()));
    view.getGesture()->touchDown(120, 140, 1);
    clock.advance(60);
    view.getGesture()->touchUp(120, 140);
    clock.advance(200);
    EXPECT_TRUE(taps->waitFor("click 120,140"));
}

TEST_F(InteractionEndToEnd, ARedPointAtTheParkIsDrawnAndTakesTheClick) {
    zedor::core::AutoPtr<ClickedPoint> marker(new ClickedPoint());
    marker->setBitmap(new vodiziva::engine::graphics::GLBitmap(solid(32, 32, 0xFFFF0000)));
    marker->setAnchor(Point(16, 16, 0));
    marker->setCoordinate(park);
    view.getOverlayLayer()->addOverlay(0, OverlayLayer::OverlayPtr(marker.getPointer()));
    drawAt(park, Point(256, 256, 0));
    keep("over-point.png");
    EXPECT_LE(channelDistance(pixel(256, 256), 0xFF0000), 8) << std::hex << pixel(256, 256);
    EXPECT_LE(channelDistance(pixel(256 + 40, 256), kPark), 8) << std::hex << pixel(296, 256);

    view.getGesture()->touchDown(260, 250, 1);
    clock.advance(50);
    view.getGesture()->touchUp(260, 250);
    clock.advance(200);
    EXPECT_TRUE(marker->waitClicked(3000));

    // Points are drawn in a run under one drawing state: each still shows its own picture,
    // drawn red, blue, then red again from the picture the first red one shares.
    zedor::core::AutoPtr<vodiziva::engine::graphics::GLBitmap> red(
        new vodiziva::engine::graphics::GLBitmap(solid(32, 32, 0xFFFF0000)));
    const struct {
        int x;
        vodiziva::engine::graphics::GLBitmap* picture;
        uint32_t rgb;
    } points[] = {{196, red.getPointer(), 0xFF0000}, {316, nullptr, 0x0000FF}};
    marker->setBitmap(red.getPointer());
    marker->setOrder(3);
    for (const auto& p : points) {
        zedor::core::AutoPtr<OverPoint> point(new OverPoint());
        point->setBitmap(p.picture != nullptr
                             ? p.picture
                             : new vodiziva::engine::graphics::GLBitmap(solid(32, 32, 0xFF0000FF)));
        point->setAnchor(Point(16, 16, 0));
        point->setCoordinate(view.getCamera()->rayGround(p.x, 256));
        point->setOrder(p.x < 256 ? 1 : 2);
        view.getOverlayLayer()->addOverlay(0, OverlayLayer::OverlayPtr(point.getPointer()));
    }
    redraw();
    keep("over-points.png");
    EXPECT_LE(channelDistance(pixel(256, 256), 0xFF0000), 8) << std::hex << pixel(256, 256);
    for (const auto& p : points)
        EXPECT_LE(channelDistance(pixel(p.x, 256), p.rgb), 8)
            << p.x << " " << std::hex << pixel(p.x, 256);
}

TEST_F(InteractionEndToEnd, ALineGroupIsDrawnIntoTheTilesItCrosses) {
    // Across the park's middle, which lies just east of a tile border.
    const Point middle = point(folders.city.parkCentre());
    const Point from(middle.x - 400, middle.y + 40, 0), to(middle.x + 400, middle.y + 40, 0);
    view.getOverlayLayer()->addOverlay(
        2, OverlayLayer::OverlayPtr(new LineOverlay({from, to}, 0xFF1060E0, 10)));
    drawAt(middle, Point(256, 256, 0));
    keep("overlay-line.png");
    std::set<int> tileColumns;
    for (double dx : {-110.0, -40.0, 40.0, 110.0}) {
        const Point on(middle.x + dx, middle.y + 40, 0);
        EXPECT_LE(channelDistance(at(on), 0x1060E0), 12) << dx << " " << std::hex << at(on);
        tileColumns.insert(view.getPyramid()->getLayer(17)->getTile(on, 7).getImageX());
    }
    EXPECT_GE(tileColumns.size(), 2u) << "the checked points should lie in different tiles";
    EXPECT_LE(channelDistance(at(park), kPark), 8) << std::hex << at(park);
}

// `over` with alpha `a` (0 to 255) on `under`, as GL blends it.
uint32_t blend(uint32_t under, uint32_t over, int a) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const int u = int((under >> shift) & 0xFF), o = int((over >> shift) & 0xFF);
        out |= uint32_t((o * a + u * (255 - a)) / 255) << shift;
    }
    return out;
}

TEST_F(InteractionEndToEnd, TheLocationMarkerShowsItsFixAndAccuracyAndEasesToANewFix) {
    drawAt(park, Point(256, 256, 0));
    const uint32_t plain = pixel(256 + 60, 256);
    constexpr uint32_t kMarker = 0x2040FF, kFill = 0xFF8000;
    constexpr int kFillAlpha = 0x40;
    vodiziva::engine::core::GpsView* gps = view.getGpsView();
    gps->setPointView(
        new vodiziva::engine::graphics::GLBitmap(solid(24, 24, 0xFF000000u | kMarker)));
    gps->setPointViewVisable(true);
    gps->setCircleRediosGeo(50);
    gps->setCircleFillColor(int((uint32_t(kFillAlpha) << 24) | kFill));
    gps->setLocation(park);
    frames(16);
    ASSERT_TRUE(gl->readPixels(frame));
    keep("location-marker.png");
    // The accuracy circle is drawn over the marker, so both carry its tint.
    const uint32_t marker = blend(kMarker, kFill, kFillAlpha);
    const double metresPerPixel = view.getCamera()->getPixelGeoLength();
    const int inside = int(30 / metresPerPixel), outside = int(80 / metresPerPixel);
    EXPECT_LE(channelDistance(pixel(256, 256), marker), 10) << std::hex << pixel(256, 256);
    EXPECT_LE(channelDistance(pixel(256 + inside, 256), blend(plain, kFill, kFillAlpha)), 10)
        << std::hex << pixel(256 + inside, 256);
    EXPECT_LE(channelDistance(pixel(256 + outside, 256), plain), 8)
        << std::hex << pixel(256 + outside, 256);

    const Point next(park.x + 60 * metresPerPixel, park.y, 0);
    gps->moveTo(next, true, 1000);
    frames(500);
    ASSERT_TRUE(gl->readPixels(frame));
    EXPECT_LE(channelDistance(pixel(256 + 30, 256), marker), 10) << std::hex << pixel(286, 256);
    EXPECT_GT(channelDistance(pixel(256 + 60, 256), marker), 40) << "not there yet";
    frames(600);
    ASSERT_TRUE(gl->readPixels(frame));
    keep("location-marker-moved.png");
    EXPECT_LE(channelDistance(pixel(256 + 60, 256), marker), 10) << std::hex << pixel(316, 256);
    EXPECT_EQ(gps->getLocation(), next);
}

// Pixels by which two frames differ.
int differing(const gfx::Bitmap& a, const gfx::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.getColor(x, y) != b.getColor(x, y);
    return n;
}

// Pixels by which two frames differ outside a rectangle in GL's pixels (rows from the bottom).
int differingOutside(const gfx::Bitmap& a, const gfx::Bitmap& b,
                     const vodiziva::engine::core::GpsView::ScreenRect& r) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const int row = a.height() - 1 - y;
        for (int x = 0; x < a.width(); ++x) {
            const bool inside = x >= r.left && x < r.right && row >= r.bottom && row < r.top;
            n += !inside && a.getColor(x, y) != b.getColor(x, y);
        }
    }
    return n;
}

// A frame in which only the location marker changed is drawn anew only around the marker, where
// it was and where it is: it shows what a whole frame of the same map shows, to the pixel, and
// tells the window that much changed. A frame in which anything else changed as well (a pin
// moved without a word) is drawn whole.
TEST_F(InteractionEndToEnd, AFrameWhereOnlyTheMarkerChangedIsTheWholeFramesPicture) {
    using vodiziva::engine::graphics::GLBitmap;
    zedor::core::AutoPtr<OverPoint> pin(new OverPoint());
    pin->setBitmap(new GLBitmap(solid(32, 32, 0xFFFF0000)));
    pin->setAnchor(Point(16, 16, 0));
    pin->setCoordinate(view.getCamera()->rayGround(100, 100));
    view.getOverlayLayer()->addOverlay(0, OverlayLayer::OverlayPtr(pin.getPointer()));
    drawAt(park, Point(256, 256, 0));
    vodiziva::engine::core::GpsView* gps = view.getGpsView();
    gps->setPointView(new GLBitmap(solid(24, 24, 0xFF2040FF)));
    gps->setPointViewVisable(true);
    gps->setCircleRediosGeo(40);
    gps->setLocation(park);
    // Until the tiles' pictures have eased in and the map stands still.
    frames(1000);
    const double metresPerPixel = view.getCamera()->getPixelGeoLength();
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"blinks", [&] { gps->setPointView(new GLBitmap(solid(24, 24, 0xFF20C040))); }},
        {"turns", [&] { gps->setDirection(30); }},
        {"moves 90 pixels",
         [&] { gps->setLocation(Point(park.x + 90 * metresPerPixel, park.y, 0)); }},
        {"hides", [&] { gps->setPointViewVisable(false); }},
    };
    gfx::Bitmap before, whole;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(gl->readPixels(before));
        c.change();
        const uint64_t markerFrames = view.markerFrames();
        view.draw();
        EXPECT_EQ(view.markerFrames(), markerFrames + 1) << "drawn whole";
        ASSERT_TRUE(gl->readPixels(frame));
        EXPECT_GT(differing(frame, before), 0) << "the change is not drawn";
        const auto drawn = view.lastDrawnRect();
        EXPECT_LT((drawn.right - drawn.left) * (drawn.top - drawn.bottom),
                  frame.width() * frame.height() / 4);
        EXPECT_EQ(differingOutside(frame, before, drawn), 0);
        view.notifyDraw();
        view.draw();
        EXPECT_EQ(view.markerFrames(), markerFrames + 1);
        const auto all = view.lastDrawnRect();
        EXPECT_TRUE(all.left == 0 && all.bottom == 0 && all.right == frame.width() &&
                    all.top == frame.height())
            << "a whole frame tells less than the whole frame";
        ASSERT_TRUE(gl->readPixels(whole));
        EXPECT_EQ(differing(frame, whole), 0);
    }

    // The pin moves to the right, away from the marker, with its blink, and no one tells.
    gps->setPointViewVisable(true);
    frames(100);
    pin->setCoordinate(view.getCamera()->rayGround(400, 100));
    gps->setPointView(new GLBitmap(solid(24, 24, 0xFF2040FF)));
    const uint64_t markerFrames = view.markerFrames();
    view.draw();
    EXPECT_EQ(view.markerFrames(), markerFrames);
    ASSERT_TRUE(gl->readPixels(frame));
    EXPECT_LE(channelDistance(pixel(400, 100), 0xFF0000), 8) << std::hex << pixel(400, 100);
    EXPECT_GT(channelDistance(pixel(100, 100), 0xFF0000), 40) << std::hex << pixel(100, 100);
}

}  // namespace
