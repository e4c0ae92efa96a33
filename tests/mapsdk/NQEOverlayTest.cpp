#include <atomic>
#include <condition_variable>
#include <thread>

#include "mapengine/map/view/MapView.h"
#include "mapsdk/engine/NQEOverlay.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Context.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;
using Tile = vodiziva::engine::model::Tile;

namespace {

// Fills a square of `side` pixel-space units at the pixel-space origin with one colour.
struct Square : NQEOverlay {
    explicit Square(gfx::Color c, double s = 10) : colour(c), side(s) {}
    void draw(gfx::Context& ctx, const NQEMapRect&, int level) override {
        drawnAt = level;
        ctx.setFillColor(colour);
        ctx.fillRect({0, 0, side, side});
    }
    NQEMapRect bound() override { return box; }
    gfx::Color colour;
    double side;
    int drawnAt = -1;
    NQEMapRect box{{500000, 300000}, 1000, 1000};
};

class Overlays : public SdkTest {
  protected:
    Overlays() { makeHost(); }
    mapengine::MapView* engine() { return host->rizozuVovView(); }
    Tile tileAt(int level, double x, double y) {
        return engine()->getPyramid()->getLayer(level)->getTile(framework::Point3D<double>(x, y, 0),
                                                                7);
    }
    int overlayCount() { return engine()->getOverlayLayer()->getOverlaySize(0); }
};

TEST_F(Overlays, ContextBytesReachTheTileInTheEnginesOrder) {
    // Bytes (10, 20, 30, 255) in the context: blue 10, green 20, red 30.
    auto square = std::make_shared<Square>(gfx::Color::hex(0x1E140A), 1000);
    zedor::core::AutoPtr<NQEOverlayWraper> w(new NQEOverlayWraper(engine()));
    w->setOCOverlay(square);
    const Tile tile = tileAt(18, 500100, 300100);
    gfx::Bitmap target;
    ASSERT_TRUE(target.allocPixels(gfx::PixelFormat::kARGB8888, tile.getPixelWidth(),
                                   tile.getPixelHeight()));
    target.eraseColor(0);
    gfx::Canvas canvas(target);
    w->render(&canvas, tile);
    const uint8_t* px = target.row(3) + 3 * 4;
    EXPECT_EQ(px[0], 30);
    EXPECT_EQ(px[1], 20);
    EXPECT_EQ(px[2], 10);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(square->drawnAt, tile.getDisplayLevel());
}

TEST_F(Overlays, TheTileScaleFollowsTheLevelAndTheScreen) {
    auto square = std::make_shared<Square>(gfx::Color::hex(0xFF0000));
    zedor::core::AutoPtr<NQEOverlayWraper> w(new NQEOverlayWraper(engine()));
    w->setOCOverlay(square);  // no projection: the space starts at the tile's corner
    struct Case {
        int level;
        int edgePixels;  // the 10-unit square's side in tile pixels
    };
    for (const Case c : {Case{18, 20}, Case{17, 10}, Case{16, 5}}) {
        int width = 0, height = 0;
        const std::vector<uint8_t> px =
            w->renderPixels(tileAt(c.level, 500100, 300100), width, height);
        ASSERT_FALSE(px.empty());
        auto alphaAt = [&](int x, int y) { return px[(size_t(y) * width + x) * 4 + 3]; };
        EXPECT_EQ(alphaAt(c.edgePixels - 1, c.edgePixels - 1), 255) << c.level;
        EXPECT_EQ(alphaAt(c.edgePixels + 1, 0), 0) << c.level;
    }
}

TEST_F(Overlays, AttachingGivesAProjectionAndTheEngineTheWrapper) {
    NQEOverlayLayer* layer = host->overlayLayer();
    auto a = std::make_shared<Square>(gfx::Color::hex(0xFF0000));
    auto b = std::make_shared<Square>(gfx::Color::hex(0x00FF00));
    a->setOrder(3);
    a->setDisplayLevelRange({10, 4});
    layer->addOverlay(a);
    layer->addOverlay(a);  // already attached: ignored
    layer->addOverlay(b);
    layer->addOverlay(nullptr);
    EXPECT_EQ(overlayCount(), 2);
    ASSERT_NE(a->attached(), nullptr);
    EXPECT_EQ(a->attached()->getOrder(), 3);
    EXPECT_TRUE(a->attached()->isNeedDisplay(10));
    EXPECT_TRUE(a->attached()->isNeedDisplay(14));
    EXPECT_FALSE(a->attached()->isNeedDisplay(15));
    EXPECT_FALSE(a->attached()->isNeedDisplay(9));
    a->setDisplayLevelRange({10, 0});
    EXPECT_EQ(a->attached()->getMinDisplayLevel(), -1);
    EXPECT_EQ(a->attached()->getMaxDisplayLevel(), -1);

    // The projection: origin at the north-west corner, y down, round trip to float precision.
    auto projection = a->projection();
    ASSERT_NE(projection, nullptr);
    const ui::Point corner = projection->toPixel({500000, 301000});
    EXPECT_NEAR(corner.x, 0, 1e-3);
    EXPECT_NEAR(corner.y, 0, 1e-3);
    const ui::Point inside = projection->toPixel({500250, 300500});
    EXPECT_GT(inside.x, 0);
    EXPECT_GT(inside.y, 0);
    const NQEMapPoint back = projection->toMapPoint(inside);
    EXPECT_NEAR(back.x, 500250, 0.1);
    EXPECT_NEAR(back.y, 300500, 0.1);

    int seen = 0;
    layer->enumerateOverlaysUsingBlock([&](const std::shared_ptr<NQEOverlay>&, bool& stop) {
        ++seen;
        stop = true;
    });
    EXPECT_EQ(seen, 1);

    layer->removeOverlay(a);
    layer->removeOverlay(a);
    EXPECT_EQ(a->attached(), nullptr);
    EXPECT_NE(a->projection(), nullptr);
    EXPECT_EQ(overlayCount(), 1);
    // Gone from the engine, the wrapper has let go of the overlay.
    EXPECT_EQ(a.use_count(), 1);
}

TEST_F(Overlays, ABoundWithANegativeSizeStillGivesSortedCorners) {
    auto square = std::make_shared<Square>(gfx::Color::hex(0xFF0000));
    square->box = {{1000, 2000}, -400, -800};
    zedor::core::AutoPtr<NQEOverlayWraper> w(new NQEOverlayWraper(engine()));
    w->setOCOverlay(square);
    VodizIva::Bound b;
    w->getBound(b);
    EXPECT_FLOAT_EQ(b.minx, 600);
    EXPECT_FLOAT_EQ(b.maxx, 1000);
    EXPECT_FLOAT_EQ(b.miny, 1200);
    EXPECT_FLOAT_EQ(b.maxy, 2000);
}

// Holds its drawing until told.
struct SlowSquare : Square {
    SlowSquare() : Square(gfx::Color::hex(0xFF0000)) {}
    void draw(gfx::Context& ctx, const NQEMapRect& r, int level) override {
        std::unique_lock<std::mutex> g(m);
        drawing = true;
        cv.notify_all();
        cv.wait(g, [&] { return release; });
        g.unlock();
        Square::draw(ctx, r, level);
    }
    std::mutex m;
    std::condition_variable cv;
    bool drawing = false, release = false;
};

TEST_F(Overlays, AChangeOnTheMainThreadWaitsForTheTileBeingDrawn) {
    auto slow = std::make_shared<SlowSquare>();
    zedor::core::AutoPtr<NQEOverlayWraper> w(new NQEOverlayWraper(engine()));
    w->setOCOverlay(slow);
    const Tile tile = tileAt(18, 500100, 300100);
    std::thread raster([&] {
        int width, height;
        w->renderPixels(tile, width, height);
    });
    {
        std::unique_lock<std::mutex> g(slow->m);
        slow->cv.wait(g, [&] { return slow->drawing; });
    }
    // While the tile is drawn, the lock a change must take is held.
    EXPECT_FALSE(slow->drawLock().try_lock());
    {
        std::lock_guard<std::mutex> g(slow->m);
        slow->release = true;
        slow->cv.notify_all();
    }
    raster.join();
    ASSERT_TRUE(slow->drawLock().try_lock());
    slow->drawLock().unlock();
}

}  // namespace
