#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "mapengine/map/render/GLBitmap.h"
#include "mapengine/map/view/MapView.h"
#include "platform/gfx/Canvas.h"

using mapengine::Point;
using vodiziva::engine::core::Overlay;
using vodiziva::engine::core::OverlayLayer;
using vodiziva::engine::core::OverPoint;

namespace {

// Records what the layer asks of it.
class Probe : public Overlay {
  public:
    Probe(std::string n, std::vector<std::string>* l,
          VodizIva::Bound b = VodizIva::Bound(0, 1, 0, 1), bool tiles = false)
        : name(std::move(n)), log(l), bound(b), tiles(tiles) {}
    void getBound(VodizIva::Bound& out) override { out = bound; }
    bool isRenderRequired() override { return tiles; }
    void draw(mapengine::Camera&) override { log->push_back("draw " + name); }
    void render(gfx::Canvas*, const vodiziva::engine::model::Tile&) override {
        log->push_back("render " + name);
    }
    bool checkAndTrigerClick(const Point&) override {
        log->push_back("click " + name);
        return false;
    }
    std::string name;
    std::vector<std::string>* log;
    VodizIva::Bound bound;
    bool tiles;
};

class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.setSize(512, 512);
        view.setZoom(16);
        view.getController()->moveTo(Point(400000, 400000, 0), Point(256, 256, 0), false, 0);
    }
    OverlayLayer::OverlayPtr probe(const std::string& name, int order = -1) {
        OverlayLayer::OverlayPtr p(new Probe(name, &log));
        p->order = order;
        return p;
    }
    mapengine::MapView view;
    OverlayLayer* layer = view.getOverlayLayer();
    std::vector<std::string> log;
};

TEST_F(OverlayTest, GroupsGrowOnDemandAndBadArgumentsChangeNothing) {
    layer->addOverlay(5, probe("a"));
    EXPECT_EQ(layer->getOverlaySize(), 1);
    EXPECT_EQ(layer->getOverlaySize(5), 1);
    EXPECT_EQ(layer->getOverlaySize(3), 0);
    EXPECT_EQ(layer->getOverlaySize(-1), 0);
    EXPECT_EQ(layer->getOverlaySize(6), 0);
    layer->addOverlay(-1, probe("b"));
    layer->addOverlay(0, OverlayLayer::OverlayPtr());
    EXPECT_EQ(layer->getOverlaySize(), 1);
    std::vector<OverlayLayer::OverlayPtr> all;
    layer->getOverlays(all);
    ASSERT_EQ(all.size(), 1u);
    const long long id = OverlayLayer::idOf(all[0].getPointer());
    layer->removeOverlay(-1, id);
    layer->removeOverlay(4, id);
    EXPECT_EQ(layer->getOverlaySize(), 1);
    EXPECT_FALSE(layer->getOverlay(5, id).isNull());
    layer->removeOverlay(5, id);
    EXPECT_EQ(layer->getOverlaySize(), 0);
}

TEST_F(OverlayTest, DrawnByGroupThenOrderAndClickedTheOtherWay) {
    layer->addOverlay(1, probe("g1"));
    layer->addOverlay(0, probe("order3", 3));
    layer->addOverlay(0, probe("order1", 1));
    layer->refresh(*view.getCamera());
    layer->draw(*view.getCamera());
    EXPECT_EQ(log, (std::vector<std::string>{"draw order1", "draw order3", "draw g1"}));
    log.clear();
    EXPECT_EQ(layer->trigerClick(Point(400000, 400000, 0)), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"click g1", "click order3", "click order1"}));
}

TEST_F(OverlayTest, OrdersChangedWhileTheRefreshThreadSortsLeaveEveryOverlayDrawnOnce) {
    // The main thread brings a point to the front while the refresh thread sorts the layer
    // (the thread sanitiser build reports the race this guards against).
    std::vector<OverlayLayer::OverlayPtr> points;
    for (int i = 0; i < 40; ++i) {
        points.push_back(probe("p" + std::to_string(i), i));
        layer->addOverlay(0, points.back());
    }
    std::atomic<bool> stop{false};
    std::thread reorder([&] {
        for (int turn = 0; !stop; ++turn) points[size_t(turn % 40)]->setOrder(100 + turn);
    });
    for (int i = 0; i < 200; ++i) layer->refresh(*view.getCamera());
    stop = true;
    reorder.join();
    layer->refresh(*view.getCamera());
    log.clear();
    layer->draw(*view.getCamera());
    ASSERT_EQ(log.size(), 40u);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(std::unique(log.begin(), log.end()), log.end());
}

TEST(OverlayLevels, ShownOnlyWithinTheirLevels) {
    struct Case {
        int min, max, level;
        bool shown;
    } cases[] = {{10, 12, 9, false}, {10, 12, 10, true},  {10, 12, 12, true}, {10, 12, 13, false},
                 {-1, 12, 3, true},  {-1, 12, 13, false}, {-1, -1, 18, true}};
    for (const Case& c : cases) {
        Probe p("p", nullptr);
        p.setMinDisplayLevel(c.min);
        p.setMaxDisplayLevel(c.max);
        EXPECT_EQ(p.isNeedDisplay(c.level), c.shown) << c.min << ".." << c.max << " at " << c.level;
    }
}

TEST_F(OverlayTest, RendersIntoTilesItMeetsWithinATenthOfTheirWidth) {
    const auto tile = view.getPyramid()->getLayer(16)->getTile(Point(400000, 400000, 0), 7);
    const VodizIva::Bound t = tile.getGeoBound();
    const float w = t.getWidth();
    const float near = t.maxx + 0.05f * w, far = t.maxx + 0.2f * w;
    layer->addOverlay(0, OverlayLayer::OverlayPtr(new Probe(
                             "near", &log, VodizIva::Bound(near, near + 1, t.miny, t.maxy), true)));
    layer->addOverlay(0, OverlayLayer::OverlayPtr(new Probe(
                             "far", &log, VodizIva::Bound(far, far + 1, t.miny, t.maxy), true)));
    gfx::Bitmap pixels;
    ASSERT_TRUE(pixels.allocPixels(gfx::PixelFormat::kARGB8888, 64, 64));
    gfx::Canvas canvas(pixels);
    layer->render(&canvas, tile, 16);
    EXPECT_EQ(log, (std::vector<std::string>{"render near"}));
}

TEST_F(OverlayTest, APointIsHitWithinItsPictureAboveItsAnchor) {
    zedor::core::AutoPtr<OverPoint> point(new OverPoint());
    gfx::Bitmap picture;
    ASSERT_TRUE(picture.allocPixels(gfx::PixelFormat::kARGB8888, 30, 40));
    point->setBitmap(new vodiziva::engine::graphics::GLBitmap(std::move(picture)));
    EXPECT_EQ(point->getWidth(), 30);
    EXPECT_EQ(point->getHeight(), 40);
    point->setAnchor(Point(15, 40, 0));
    const Point at = view.getCamera()->rayGround(Point(256, 256, 0));
    point->setCoordinate(at);
    EXPECT_FALSE(point->checkAndTrigerClick(at)) << "a detached point takes no click";
    layer->addOverlay(0, OverlayLayer::OverlayPtr(point.getPointer()));
    const struct {
        int dx, dy;
        bool hit;
    } cases[] = {{0, 0, true},     {-15, 0, true},  {15, 0, true}, {0, -40, true},
                 {-17, -5, false}, {17, -5, false}, {0, 3, false}, {0, -43, false}};
    for (const auto& c : cases) {
        const Point click = view.getCamera()->rayGround(Point(256 + c.dx, 256 + c.dy, 0));
        EXPECT_EQ(point->checkAndTrigerClick(click), c.hit) << c.dx << "," << c.dy;
    }
}

}  // namespace
