#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "mapengine/annot/AnnotResolverZ.h"
#include "mapengine/annot/LabelCache.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/map/annot/AnnotTypes.h"
#include "tests/mapengine/map/MapHarness.h"

namespace {

using namespace map_test;
using vodiziva::engine::annot::LabelCache;

// The sample city's map view, drawn with the label engine in place: every placed street name
// must show on screen.
class MapViewLabels : public CityMapTest {
  protected:
    void SetUp() override {
        CityMapTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        serveCity();
        mapengine::AnnotResolverZ::install();
        LabelCache::instance().clear();
    }

    // How many placed labels of the view's level show some pixel in their text colours, and
    // how many were placed.
    std::pair<int, int> labelsOnScreen(const gfx::Bitmap& frame, mapengine::MapView& view) {
        int shown = 0, placed = 0;
        const int level = view.getCamera()->getLevel();
        std::lock_guard<std::mutex> lock(LabelCache::instance().mutex());
        for (auto& [tile, set] : LabelCache::instance().sets()) {
            if (tile.getLevel() != level) continue;
            for (auto& label : set->labels) {
                if (label->secondImage.isNull() || label->feature == nullptr) continue;
                auto* style = dynamic_cast<VodizIva::LabelSymbolizer*>(label->feature->labelStyle);
                if (style == nullptr || style->getTextEffect() == nullptr) continue;
                const uint32_t colours[2] = {style->getTextEffect()->getFontColor() & 0xFFFFFF,
                                             style->getTextEffect()->getHaloColor() & 0xFFFFFF};
                auto a = view.getCamera()->rayScreen(
                    framework::Point3D<double>(label->box.minx, label->box.miny, 0));
                auto b = view.getCamera()->rayScreen(
                    framework::Point3D<double>(label->box.maxx, label->box.maxy, 0));
                int x0 = int(std::min(a.x, b.x)), x1 = int(std::max(a.x, b.x));
                int y0 = int(std::min(a.y, b.y)), y1 = int(std::max(a.y, b.y));
                if (x1 < 0 || y1 < 0 || x0 >= frame.width() || y0 >= frame.height()) continue;
                ++placed;
                bool found = false;
                for (int y = std::max(y0, 0); y <= std::min(y1, frame.height() - 1) && !found; ++y)
                    for (int x = std::max(x0, 0); x <= std::min(x1, frame.width() - 1) && !found;
                         ++x)
                        for (uint32_t c : colours)
                            found =
                                found || channelDistance(frame.getColor(x, y) & 0xFFFFFF, c) <= 24;
                if (found) ++shown;
            }
        }
        return {shown, placed};
    }

    // Labels come after the tiles: waits until every tile in view has labels of `zone`, then
    // draws until the view has taken over what was made for them (no new list for a while).
    bool drawUntilLabelled(mapengine::MapView& view, Listener& listener, int zone) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!labelledForZone(view, zone) && std::chrono::steady_clock::now() < deadline) {
            view.draw();
            listener.waitRendered(listener.renderedCount(), 10);
        }
        if (!labelledForZone(view, zone)) return false;
        long long handOver = view.getHandOverCount();
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(300) &&
               std::chrono::steady_clock::now() < deadline) {
            view.draw();
            listener.waitRendered(listener.renderedCount(), 10);
            if (view.getHandOverCount() != handOver) {
                handOver = view.getHandOverCount();
                quietSince = std::chrono::steady_clock::now();
            }
        }
        view.draw();
        return true;
    }

    // The view `size` pixels square at `zoom`, its middle on the main road, reporting to
    // `listener`.
    void openOnTheMainRoad(mapengine::MapView& view, Listener* listener, int size, int zoom) {
        view.setSize(size, size);
        view.setZoom(zoom);
        view.init();
        view.getController()->moveTo(point(folders.city.mainRoadPoint()),
                                     framework::Point3D<double>(size / 2, size / 2, 0), false, 0);
        listener->view = &view;
        view.setMapViewListener(
            zedor::core::AutoPtr<vodiziva::engine::core::MapViewListener>(listener));
    }

    // True when the cached label sets of the view's level are all made for `zone`.
    bool labelledForZone(mapengine::MapView& view, int zone) {
        std::lock_guard<std::mutex> lock(LabelCache::instance().mutex());
        int sets = 0;
        for (auto& [tile, set] : LabelCache::instance().sets()) {
            if (tile.getLevel() != view.getCamera()->getLevel()) continue;
            if (set->zone != zone) return false;
            ++sets;
        }
        return sets > 0;
    }
};

TEST_F(MapViewLabels, StreetNamesShowAtHeadingZeroAndNinety) {
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    // At level 17 every street of the sample city runs along a tile border, where no line label
    // may stand; at level 16 half of them cross tiles in the middle.
    openOnTheMainRoad(view, listener.getPointer(), 512, 16);

    for (double heading : {0.0, 90.0}) {
        view.getController()->rotateZTo(heading, false, false, 0);
        gfx::Bitmap frame;
        ASSERT_TRUE(drawUntilRendered(view, *listener, 15000)) << heading;
        ASSERT_TRUE(drawUntilLabelled(view, *listener, heading == 0 ? 0 : 1)) << heading;
        ASSERT_TRUE(gl->readPixels(frame));
        const std::pair<int, int> seen = labelsOnScreen(frame, view);
        gfx::writePng(
            frame, (folders.root / ("labels-" + std::to_string(int(heading)) + ".png")).string());
        if (::getenv("ZUVO_KEEP_LABEL_PNG") != nullptr)
            gfx::writePng(frame, std::string(::getenv("ZUVO_KEEP_LABEL_PNG")) + "-" +
                                     std::to_string(int(heading)) + ".png");
        EXPECT_GT(seen.second, 0) << "heading " << heading;
        EXPECT_EQ(seen.second, seen.first) << "heading " << heading;
    }
    view.setMapViewListener(nullptr);
}

// A street name's characters are turned and ordered for the heading they were laid for. A map
// turned from heading up to north up crosses into the north zone at 315 degrees and comes to
// rest at 0: names laid for the crossing stood sideways and read backwards on roads a little off
// east-west. Wherever the map comes to rest, no character on screen stands further from upright
// than 45 degrees and the slack the map may turn before its names are laid again.
TEST_F(MapViewLabels, StreetNamesStandUprightWhereverTheMapComesToRest) {
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    // The elevated road, the ring road and the avenues cross the view at this level.
    openOnTheMainRoad(view, listener.getPointer(), 512, 14);

    const auto worstTilt = [&](double heading) {
        int worst = 0, shown = 0;
        const int level = view.getCamera()->getLevel();
        std::lock_guard<std::mutex> lock(LabelCache::instance().mutex());
        for (auto& [tile, set] : LabelCache::instance().sets()) {
            if (tile.getLevel() != level) continue;
            for (auto& label : set->labels) {
                const auto p = view.getCamera()->rayScreen(
                    framework::Point3D<double>((label->box.minx + label->box.maxx) / 2,
                                               (label->box.miny + label->box.maxy) / 2, 0));
                if (p.x < 0 || p.y < 0 || p.x >= 512 || p.y >= 512) continue;
                ++shown;
                const int tilt =
                    ((int(std::lround(label->rotation - heading)) % 360) + 540) % 360 - 180;
                worst = std::max(worst, std::abs(tilt));
            }
        }
        return std::make_pair(worst, shown);
    };
    // Until the camera is at rest and nothing is asked of the view any more: its labels are
    // then the last it will make.
    const auto busy = [&] { return view.getController()->isAnimating() || view.working(); };
    const auto drawUntilIdle = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            view.draw();
            listener->waitRendered(listener->renderedCount(), 10);
            if (!busy()) return true;
        }
        return false;
    };

    struct Rest {
        double heading;
        bool smooth;
    };
    // Heading up eastwards; where the turn to north up enters the north zone; north up; the
    // zone's other edge; then the orientation button's own smooth turn from heading up.
    for (const Rest rest : {Rest{270, false}, Rest{315.5, false}, Rest{0, false}, Rest{44.5, false},
                            Rest{270, false}, Rest{0, true}}) {
        view.getController()->rotateZTo(rest.heading, rest.smooth, true, rest.smooth ? 260 : 0);
        ASSERT_TRUE(drawUntilRendered(view, *listener, 15000)) << rest.heading;
        ASSERT_TRUE(drawUntilIdle()) << rest.heading;
        ASSERT_NEAR(std::fmod(view.getCamera()->getRotateZ() + 360, 360), rest.heading, 1e-6)
            << rest.heading;
        const auto [worst, shown] = worstTilt(rest.heading);
        EXPECT_GT(shown, 0) << "heading " << rest.heading;
        EXPECT_LE(worst, 45 + mapengine::kLabelHeadingSlackDegrees + 1)
            << "heading " << rest.heading;
    }
    view.setMapViewListener(nullptr);
}

// Records the labels the view reports as tapped.
class ClickListener : public Listener {
  public:
    struct Click {
        framework::Point3D<double> position;
        std::string name, geoUrl;
    };
    void onPOIClick(const framework::Point3D<double>& position, const zedor::core::String& name,
                    const zedor::core::String&, const zedor::core::String& geoUrl,
                    const zedor::core::String&) override {
        std::unique_lock<std::mutex> g(lock);
        clicks.push_back({position, std::string(name), std::string(geoUrl)});
        changed.notify_all();
        // Holds the refresh thread inside this report until released.
        changed.wait(g, [&] { return !holding; });
    }
    void release() {
        std::lock_guard<std::mutex> g(lock);
        holding = false;
        changed.notify_all();
    }
    // Waits up to `ms` for the count of clicks to pass `seen`.
    bool waitClicked(size_t seen, int ms) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::milliseconds(ms),
                                [&] { return clicks.size() > seen; });
    }
    std::vector<Click> clicks;
    bool holding = false;
};

TEST_F(MapViewLabels, ATapWithinFortyPixelsOfALabelReportsItsPoi) {
    mapengine::MapView view;
    zedor::core::AutoPtr<ClickListener> listener(new ClickListener());
    // Twice the usual size: the street names along the tile borders then stand inside the view.
    openOnTheMainRoad(view, listener.getPointer(), 1024, 16);
    ASSERT_TRUE(drawUntilRendered(view, *listener, 15000));
    ASSERT_TRUE(drawUntilLabelled(view, *listener, 0));

    // The anchors of the labels on screen, in screen pixels, with their texts.
    struct Anchor {
        framework::Point3D<double> ground, pixel;
        std::string name;
    };
    std::vector<Anchor> anchors;
    {
        std::lock_guard<std::mutex> lock(LabelCache::instance().mutex());
        for (auto& [tile, set] : LabelCache::instance().sets()) {
            if (tile.getLevel() != view.getCamera()->getLevel()) continue;
            for (auto& label : set->labels) {
                if (label->feature == nullptr || label->feature->attribute == nullptr) continue;
                const framework::Point3D<double> g(label->anchorPosition.x, label->anchorPosition.y,
                                                   0);
                anchors.push_back(
                    {g, view.getCamera()->rayScreen(g), label->feature->attribute->labelText});
            }
        }
    }
    ASSERT_FALSE(anchors.empty());
    // A tap whose nearest anchor is 33 to 38 pixels away, all anchors within 40 pixels being
    // characters of one label; and one whose nearest anchor lies 45 to 60 pixels away.
    int nearX = -1, nearY = -1, farX = -1, farY = -1;
    std::vector<const Anchor*> hits;
    for (int y = 0; y < 1024; y += 3)
        for (int x = 0; x < 1024; x += 3) {
            double nearest = 1e9;
            std::vector<const Anchor*> within;
            for (const Anchor& a : anchors) {
                const double d = std::hypot(a.pixel.x - x, a.pixel.y - y);
                nearest = std::min(nearest, d);
                if (d < 40) within.push_back(&a);
            }
            const bool oneLabel = std::all_of(within.begin(), within.end(), [&](const Anchor* a) {
                return a->name == within.front()->name;
            });
            // Near the middle, so that the label stays in view when the camera moves closer.
            const bool middle = x >= 180 && x <= 844 && y >= 180 && y <= 844;
            if (hits.empty() && middle && nearest >= 33 && nearest <= 38 && oneLabel)
                nearX = x, nearY = y, hits = within;
            if (farX < 0 && nearest >= 45 && nearest <= 60) farX = x, farY = y;
        }
    ASSERT_FALSE(hits.empty());
    ASSERT_GE(farX, 0);

    EXPECT_EQ(view.trigerClick(nearX, nearY), 0);
    ASSERT_TRUE(listener->waitClicked(0, 5000));
    {
        std::lock_guard<std::mutex> g(listener->lock);
        ASSERT_EQ(listener->clicks.size(), 1u);
        const ClickListener::Click& click = listener->clicks[0];
        EXPECT_EQ(click.name, hits.front()->name);
        EXPECT_EQ(click.geoUrl, "");
        EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [&](const Anchor* a) {
            return std::abs(a->ground.x - click.position.x) < 1e-6 &&
                   std::abs(a->ground.y - click.position.y) < 1e-6;
        }));
    }
    EXPECT_EQ(view.trigerClick(farX, farY), 0);
    EXPECT_FALSE(listener->waitClicked(1, 500));

    // A tap is measured with the camera it was cast on, even when the view changes before the
    // refresh thread gets to it: the refresh thread is held in the report of one tap while the
    // next is cast and the view moves closer within its level, so that the tap would lie more
    // than 40 pixels from the label on the moved camera.
    {
        std::lock_guard<std::mutex> g(listener->lock);
        listener->holding = true;
    }
    EXPECT_EQ(view.trigerClick(nearX, nearY), 0);
    ASSERT_TRUE(listener->waitClicked(1, 5000));
    EXPECT_EQ(view.trigerClick(nearX, nearY), 0);
    mapengine::Camera* camera = view.getCamera();
    camera->setDistanceToScreenCenter(camera->getDistanceToScreenCenter() * 0.8);
    ASSERT_EQ(camera->getLevel(), 16);
    listener->release();
    EXPECT_TRUE(listener->waitClicked(2, 5000));

    // The tap is told before its label: the application closes an open callout on a tap, and a
    // tap told after its label's report would close the callout that label just opened. A
    // listener slow to take the tap still hears it before the label is reported.
    class SlowTap : public mapengine::GestureListener {
      public:
        explicit SlowTap(ClickListener& labels) : labels_(labels) {}
        bool onClick(int, int) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::lock_guard<std::mutex> g(labels_.lock);
            labelsBefore = labels_.clicks.size();
            return false;
        }
        size_t labelsBefore = 0;

      private:
        ClickListener& labels_;
    };
    zedor::core::AutoPtr<SlowTap> tap(new SlowTap(*listener));
    view.getGesture()->setListener(
        zedor::core::AutoPtr<mapengine::GestureListener>(tap.getPointer()));
    view.getGesture()->onClick(nearX, nearY);
    EXPECT_TRUE(listener->waitClicked(3, 5000));
    EXPECT_EQ(tap->labelsBefore, 3u) << "the label was reported before its tap";
    view.getGesture()->setListener(nullptr);
    view.setMapViewListener(nullptr);
}

}  // namespace
