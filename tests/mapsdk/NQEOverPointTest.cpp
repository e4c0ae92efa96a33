#include <atomic>
#include <thread>

#include "mapengine/map/render/GLBitmap.h"
#include "mapengine/map/view/MapView.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEOverPoint.h"
#include "platform/gfx/Image.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

struct Hits : NQEOverPointClickListener {
    void overPoint(const std::vector<std::shared_ptr<NQEOverPoint>>& points,
                   NQEMapPoint at) override {
        calls.push_back(points);
        where = at;
        onMain = ns::isMainThread();
    }
    std::vector<std::vector<std::shared_ptr<NQEOverPoint>>> calls;
    NQEMapPoint where;
    bool onMain = false;
};

class Markers : public SdkTest {
  protected:
    Markers() {
        makeHost();
        host->mapController()->moveTo(centre, {80, 60}, false, 0);
    }
    // A 16 x 8 pixel image: 8 x 4 points at scale 2.
    static std::shared_ptr<gfx::Image> image() {
        return gfx::Image::fromPixels(std::vector<uint8_t>(16 * 8 * 4, 0xFF), 16, 8, 2);
    }
    std::shared_ptr<NQEOverPoint> marker(NQEMapPoint at, ui::Point anchor = {0, 0}) {
        auto m = std::make_shared<NQEOverPoint>();
        m->setImage(image());
        m->setMapPoint(at);
        m->setAnchor(anchor);
        return m;
    }
    // The engine's tap path for a screen point, as the refresh thread runs it.
    int tapAt(ui::Point screen) {
        const NQEMapPoint g = host->camera()->rayGround(screen);
        int result = 0;
        std::thread refresh([&] {
            result = host->rizozuVovView()->getOverlayLayer()->trigerClick(
                framework::Point3D<double>(g.x, g.y, 0));
        });
        refresh.join();
        return result;
    }
    const NQEMapPoint centre{500000, 300000};
};

TEST_F(Markers, AttachedMarkersReadTheEngineAndTakeTheirImageSize) {
    auto m = marker(centre, {4, 2});
    EXPECT_EQ(m->size().width, 0);
    m->setDisplayLevelRange({12, 3});
    m->setOrder(5);
    host->overlayLayer()->addOverPoint(m);
    host->overlayLayer()->addOverPoint(m);
    ASSERT_NE(m->attached(), nullptr);
    EXPECT_EQ(host->rizozuVovView()->getOverlayLayer()->getOverlaySize(1), 1);
    EXPECT_EQ(m->size().width, 8);
    EXPECT_EQ(m->size().height, 4);
    EXPECT_EQ(m->attached()->getAnchor().x, 8);
    EXPECT_EQ(m->order(), 5);
    EXPECT_TRUE(m->attached()->isNeedDisplay(15));
    EXPECT_FALSE(m->attached()->isNeedDisplay(16));
    m->setDisplayLevelRange({12, 0});
    EXPECT_EQ(m->attached()->getMinDisplayLevel(), -1);
    m->setSize({20, 10});
    EXPECT_EQ(m->attached()->getWidth(), 40);
    host->overlayLayer()->removeOverPoint(m);
    EXPECT_EQ(m->attached(), nullptr);
    EXPECT_EQ(m->size().width, 20);
}

// A layer of many pins shows a few pictures: markers that show one picture share one engine
// bitmap, and a marker with another picture gets its own.
TEST_F(Markers, MarkersOfOnePictureShareOneEngineBitmap) {
    const auto picture = image();
    std::vector<std::shared_ptr<NQEOverPoint>> markers;
    for (int i = 0; i < 3; ++i) {
        auto m = marker({centre.x + i, centre.y});
        m->setImage(picture);
        host->overlayLayer()->addOverPoint(m);
        markers.push_back(m);
    }
    auto other = marker(centre);
    host->overlayLayer()->addOverPoint(other);
    auto* shared = host->overlayLayer()->pointBitmap(picture);
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->bitmap.empty());
    // The layer's own hold and one for each of the three markers.
    EXPECT_EQ(shared->getReferenceCount(), 4);
    EXPECT_NE(host->overlayLayer()->pointBitmap(other->image()), shared);
    EXPECT_EQ(markers[2]->size().width, 8) << "the shared bitmap keeps the picture's own size";
    // Removing one leaves the bitmap to the others.
    host->overlayLayer()->removeOverPoint(markers[0]);
    EXPECT_EQ(host->overlayLayer()->pointBitmap(picture), shared);
    EXPECT_FALSE(shared->bitmap.empty());
}

TEST_F(Markers, ATapOnStackedMarkersListsThemAllOnTheMainThread) {
    auto hits = std::make_shared<Hits>();
    host->overlayLayer()->setOverPointClickListener(hits);
    auto a = marker(centre), b = marker(centre);
    host->overlayLayer()->addOverPoint(a);
    host->overlayLayer()->addOverPoint(b);
    // Anchor (0, 0): the marker lies right of and below its point.
    EXPECT_EQ(tapAt({82, 61}), 1);
    EXPECT_TRUE(hits->calls.empty());  // always queued, never at once
    ns::RunLoop::main().runOnce();
    ASSERT_EQ(hits->calls.size(), 1u);
    EXPECT_EQ(hits->calls[0].size(), 2u);
    EXPECT_TRUE(hits->onMain);
    EXPECT_EQ(tapAt({78, 58}), 0);  // up and left of the point
}

TEST_F(Markers, ACentredAnchorPutsTheMarkerAboveItsPoint) {
    auto hits = std::make_shared<Hits>();
    host->overlayLayer()->setOverPointClickListener(hits);
    host->overlayLayer()->addOverPoint(marker(centre, {4, 4}));
    EXPECT_EQ(tapAt({80, 58}), 1);
    EXPECT_EQ(tapAt({80, 62}), 0);
}

TEST_F(Markers, WithoutAListenerATapFallsThrough) {
    host->overlayLayer()->addOverPoint(marker(centre));
    EXPECT_EQ(tapAt({82, 61}), 0);
    // A marker without an image never claims a tap.
    auto hits = std::make_shared<Hits>();
    host->overlayLayer()->setOverPointClickListener(hits);
    auto bare = std::make_shared<NQEOverPoint>();
    bare->setMapPoint({centre.x + 5000, centre.y});
    bare->setSize({8, 4});
    host->overlayLayer()->addOverPoint(bare);
    const ui::Point at = host->camera()->rayScreen({centre.x + 5000, centre.y});
    EXPECT_EQ(tapAt({at.x + 1, at.y + 1}), 0);
}

// A tap queued for the main thread outlives the host that took it: the host's layer is gone by
// then, and the tap is dropped instead of reading freed memory (ASan).
TEST_F(Markers, ATapQueuedBeforeTheHostGoesIsDropped) {
    auto hits = std::make_shared<Hits>();
    host->overlayLayer()->setOverPointClickListener(hits);
    host->overlayLayer()->addOverPoint(marker(centre));
    EXPECT_EQ(tapAt({82, 61}), 1);
    host->removeFromSuperview();
    host.reset();
    ns::RunLoop::main().runOnce();
    EXPECT_TRUE(hits->calls.empty());
}

// The refresh thread tests taps against a marker's place while the main thread moves and resizes
// it: each reads and writes a whole place under the marker's lock (TSan).
TEST_F(Markers, TapsRaceNoMarkerMoves) {
    auto hits = std::make_shared<Hits>();
    host->overlayLayer()->setOverPointClickListener(hits);
    auto m = marker(centre);
    host->overlayLayer()->addOverPoint(m);
    const NQEMapPoint g = host->camera()->rayGround({82, 61});
    std::atomic<bool> stop{false};
    std::atomic<int> taps{0};
    std::thread refresh([&] {
        auto* layer = host->rizozuVovView()->getOverlayLayer();
        while (!stop) {
            layer->trigerClick(framework::Point3D<double>(g.x, g.y, 0));
            ++taps;
        }
    });
    for (int i = 0; taps < 200 || i < 200; ++i) {
        m->setMapPoint({centre.x + i % 3, centre.y});
        m->setAnchor({double(i % 2), 0});
        m->setSize({8 + double(i % 2), 4});
    }
    stop = true;
    refresh.join();
    ns::RunLoop::main().reset();
    EXPECT_EQ(m->attached()->getCoordinate().y, centre.y);
}

}  // namespace
