#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/map/render/RenderNode.h"
#include "tests/mapengine/map/MapHarness.h"

using namespace map_test;

namespace {

class MapViewEndToEnd : public CityMapTest {
  protected:
    void SetUp() override {
        CityMapTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        serveCity();
    }

    // Over the park and the minor street south of it, until the buildings have risen.
    bool drawPark(gfx::Bitmap& frame, mapengine::MapView& view,
                  zedor::core::AutoPtr<Listener>& listener) {
        if (!drawCentred(frame, view, listener, center)) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (view.draw() != 0 && std::chrono::steady_clock::now() < deadline)
            listener->waitRendered(listener->renderedCount(), 16);
        return gl->readPixels(frame);
    }

    const framework::Point3D<double> park = point(folders.city.parkCentre());
    const framework::Point3D<double> minorRoad = point(folders.city.minorRoadPoint());
    const framework::Point3D<double> center{(park.x + minorRoad.x) / 2, (park.y + minorRoad.y) / 2,
                                            0};
};

TEST_F(MapViewEndToEnd, DrawsTheCityThenTheSamePictureFromTheCache) {
    // The park's middle lies just east of a service tile border of data level 18; the tile
    // west of it is missing.
    const double size = VodizIva::BoundUtil::tileSize(tools::SampleCity::serviceLevel(18));
    const framework::Point3D<double> parkPoint = inPark(folders.city),
                                     missing(park.x - 80, center.y, 0);
    ASSERT_EQ(int(parkPoint.x / size), int(missing.x / size) + 1);
    ASSERT_EQ(int(minorRoad.x / size), int(parkPoint.x / size));
    service->answer404(18, int(missing.x / size), int(missing.y / size));
    gfx::Bitmap first;
    {
        mapengine::MapView view;
        zedor::core::AutoPtr<Listener> listener(new Listener());
        ASSERT_TRUE(drawPark(first, view, listener));
        // MAP_TEST_PNG_DIR keeps the frame for a person to look at.
        const char* keep = std::getenv("MAP_TEST_PNG_DIR");
        const std::string png =
            ((keep != nullptr ? std::filesystem::path(keep) : folders.root) / "map-first.png")
                .string();
        ASSERT_TRUE(gfx::writePng(first, png));
        EXPECT_LE(channelDistance(rgbAt(first, view, parkPoint), kParkColour), 8)
            << std::hex << rgbAt(first, view, parkPoint);
        EXPECT_LE(channelDistance(rgbAt(first, view, minorRoad), 0xFFFFFF), 8)
            << std::hex << rgbAt(first, view, minorRoad);
        EXPECT_LE(channelDistance(rgbAt(first, view, missing), 0xEFEFEF), 4)
            << std::hex << rgbAt(first, view, missing);
        view.setMapViewListener(nullptr);
    }
    EXPECT_GT(service->geometryServed.load(), 0);
    EXPECT_GT(service->geometryNotFound.load(), 0);

    service->stop();
    gfx::Bitmap second;
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    ASSERT_TRUE(drawPark(second, view, listener));
    view.setMapViewListener(nullptr);
    ASSERT_EQ(first.width(), second.width());
    int differing = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            if (channelDistance(first.getColor(x, y), second.getColor(x, y)) > 2) ++differing;
    EXPECT_EQ(differing, 0);
}

TEST_F(MapViewEndToEnd, AViewDestroyedMidLoadStopsItsThreads) {
    service->setStalled(true);
    {
        mapengine::MapView view;
        view.setSize(512, 512);
        view.setZoom(17);
        view.init();
        view.getController()->moveTo(center, framework::Point3D<double>(256, 256, 0), false, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (service->stalledRequests.load() == 0 && std::chrono::steady_clock::now() < deadline)
            view.draw();
        EXPECT_GT(service->stalledRequests.load(), 0);
    }
    service->setStalled(false);
}

// Twenty views made, drawn once while their tiles still load and destroyed, one after another:
// what they share (the tile loaders, the caches, the storage) outlives each of them, and the view
// made after them draws the city whole.
TEST_F(MapViewEndToEnd, TwentyViewsInARowThenOneDrawsTheCity) {
    for (int i = 0; i < 20; ++i) {
        mapengine::MapView view;
        view.setSize(256, 256);
        view.setZoom(16 + i % 3);
        view.init();
        view.getController()->moveTo(center, framework::Point3D<double>(128, 128, 0), false, 0);
        view.draw();
    }
    gfx::Bitmap frame;
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    ASSERT_TRUE(drawPark(frame, view, listener));
    EXPECT_LE(channelDistance(rgbAt(frame, view, inPark(folders.city)), kParkColour), 8)
        << std::hex << rgbAt(frame, view, inPark(folders.city));
    EXPECT_LE(channelDistance(rgbAt(frame, view, minorRoad), 0xFFFFFF), 8)
        << std::hex << rgbAt(frame, view, minorRoad);
    view.setMapViewListener(nullptr);
}

// A node that answers what it is told and counts its frames.
class ScriptedNode : public mapengine::RenderNode {
  public:
    explicit ScriptedNode(int answer, bool shown = true) : answer(answer) { visible = shown; }
    int draw_real(framework::Projection&) override {
        ++drawn;
        return answer;
    }
    int getNodeType() const override { return 1; }
    int answer;
    int drawn = 0;
};

TEST_F(MapViewEndToEnd, OnlyAVisibleNodeThatAsksForMoreFramesGetsThem) {
    mapengine::Camera camera;
    ScriptedNode still(0), rising(1), hiddenRising(1, false);
    const struct {
        std::vector<mapengine::RenderNode*> list;
        int more;
    } cases[] = {{{}, 0},
                 {{&still}, 0},
                 {{&still, &hiddenRising}, 0},
                 {{&still, &rising, &hiddenRising}, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(mapengine::drawRenderNodes(c.list, camera), c.more) << c.list.size();
    EXPECT_EQ(still.drawn, 3);
    EXPECT_EQ(rising.drawn, 1);
    EXPECT_EQ(hiddenRising.drawn, 0);
}

TEST_F(MapViewEndToEnd, FramesAreWantedWhileBuildingsRiseAndNotBeforeTheFirstList) {
    mapengine::ManualMapClock clock;
    mapengine::MapClock::install(&clock);
    {
        mapengine::MapView view;
        EXPECT_EQ(view.draw(), 0);
        zedor::core::AutoPtr<Listener> listener(new Listener());
        gfx::Bitmap frame;
        ASSERT_TRUE(drawCentred(frame, view, listener, point(folders.city.buildingBlock())));
        // The clock stood still since the buildings' first frame: they are at the foot of their
        // rise, and still rising half way through it.
        EXPECT_EQ(view.draw(), 1);
        clock.advance(200);
        EXPECT_EQ(view.draw(), 1);
        clock.advance(200);
        EXPECT_EQ(view.draw(), 0);
        view.setMapViewListener(nullptr);
    }
    mapengine::MapClock::install(nullptr);
}

TEST_F(MapViewEndToEnd, AListWaitsWhileBothSlotsAreFullAndIsHandedOverOnceOneIsTaken) {
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    setUpView(view, listener.getPointer());
    view.getController()->moveTo(center, framework::Point3D<double>(256, 256, 0), false, 0);
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return done();
    };
    // Nothing draws: the first two lists fill both slots, later ones must wait.
    ASSERT_TRUE(waitFor([&] { return view.getHandOverCount() >= 2; }));
    // Once the tiles are in, the waiting list does not keep the refresh thread going: no pass
    // comes round again until a frame has taken a list.
    ASSERT_TRUE(waitFor([&] { return !view.working(); })) << "the pass keeps coming round";
    const long long passes = view.getRefreshCount();
    EXPECT_EQ(view.getHandOverCount(), 2);
    // A frame takes the newer list and frees the older slot; the pass it wakes hands over.
    view.draw();
    EXPECT_TRUE(waitFor([&] { return view.getHandOverCount() == 3; }));
    EXPECT_GT(view.getRefreshCount(), passes);
    view.setMapViewListener(nullptr);
}

// Hiding every base layer (the application going to the background) frees the lists handed
// over, on the drawing side, while the refresh thread keeps handing over new ones: the refresh
// thread must be done with a list once it is handed over. The sanitizer builds see the freed
// list read if it is not.
TEST_F(MapViewEndToEnd, ListsFreedByALayerSwitchAreNotReadByTheRefreshThread) {
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    gfx::Bitmap frame;
    ASSERT_TRUE(drawCentred(frame, view, listener, center));
    const long long before = view.getHandOverCount();
    // At least 300 switches, and as many more as a loaded machine's refresh thread needs to
    // hand over a few lists meanwhile (bounded).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; (i < 300 || view.getHandOverCount() < before + 10) &&
                    std::chrono::steady_clock::now() < deadline;
         ++i) {
        const framework::Point3D<double> at(center.x + (i % 3) * 4, center.y, 0);
        view.getController()->moveTo(at, framework::Point3D<double>(256, 256, 0), false, 0);
        view.draw();
        view.setLayerVisable(1, false, false);
        view.setLayerVisable(1, true, false);
        if (i >= 300) std::this_thread::yield();
    }
    EXPECT_GE(view.getHandOverCount(), before + 10);
    view.setMapViewListener(nullptr);
}

// A layer switched off and straight back on, before any pass ran in between, frees the lists
// the drawing side had: the pass after it must hand its list over again, though it holds the
// very nodes handed over last, or the map stays blank.
TEST_F(MapViewEndToEnd, AListFreedByALayerSwitchIsHandedOverAgain) {
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    gfx::Bitmap before;
    ASSERT_TRUE(drawPark(before, view, listener));
    const auto waitIdle = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (view.working() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return !view.working();
    };
    ASSERT_TRUE(waitIdle());
    const long long handed = view.getHandOverCount();
    view.setLayerVisable(1, false, false);
    view.setLayerVisable(1, true, false);
    ASSERT_TRUE(waitIdle());
    EXPECT_GT(view.getHandOverCount(), handed);
    // Until the buildings have risen again, as the first picture was drawn.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (view.draw() != 0 && std::chrono::steady_clock::now() < deadline)
        listener->waitRendered(listener->renderedCount(), 16);
    gfx::Bitmap after;
    ASSERT_TRUE(gl->readPixels(after));
    int differing = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (channelDistance(before.getColor(x, y), after.getColor(x, y)) > 2) ++differing;
    EXPECT_EQ(differing, 0) << "the map is not drawn as it was";
    view.setMapViewListener(nullptr);
}

// Stops the refresh thread in the passes it is armed for, once the pass has built its draw list
// and before it hands it over, until the test lets it go on.
class PassGate : public Listener {
  public:
    void onTilesInScreenRenderd(long long timeMs) override {
        Listener::onTilesInScreenRenderd(timeMs);
        std::unique_lock<std::mutex> g(gateLock);
        if (armed == 0) return;
        --armed;
        const int mine = ++stopped;
        gateChanged.notify_all();
        gateChanged.wait_for(g, std::chrono::seconds(10), [&] { return opened >= mine; });
    }
    void arm(int passes) {
        std::lock_guard<std::mutex> g(gateLock);
        armed = passes;
    }
    bool waitStopped(int count) {
        std::unique_lock<std::mutex> g(gateLock);
        return gateChanged.wait_for(g, std::chrono::seconds(10), [&] { return stopped >= count; });
    }
    void open() {
        std::lock_guard<std::mutex> g(gateLock);
        ++opened;
        gateChanged.notify_all();
    }
    void openAll() {
        std::lock_guard<std::mutex> g(gateLock);
        armed = 0;
        opened = 1 << 20;
        gateChanged.notify_all();
    }

  private:
    std::mutex gateLock;
    std::condition_variable gateChanged;
    int armed = 0, stopped = 0, opened = 0;
};

// Runs `inFrame` once, at the first frame request the main thread makes after `arm`: one made
// inside a frame, after it has taken its draw list and before it draws it.
class FrameHook : public vodiziva::engine::core::UIDrawNotify {
  public:
    void notifyDraw() override {
        if (std::this_thread::get_id() != mainThread || !armed.exchange(false)) return;
        inFrame();
    }
    void arm(std::function<void()> f) {
        inFrame = std::move(f);
        armed = true;
    }
    std::function<void()> inFrame;
    std::atomic<bool> armed{false};
    const std::thread::id mainThread = std::this_thread::get_id();
};

// The base layer switched off after a pass has built its list and before it hands it over, and
// back on only once that pass has ended: the next frame takes that list, with the tiles of the
// layer that was off for a moment, while the following pass hands over another. The tiles'
// results were let go by then; they must live until the frame has drawn them.
TEST_F(MapViewEndToEnd, AListHandedOverAcrossALayerSwitchKeepsItsNodesWhileDrawn) {
    mapengine::MapView view;
    zedor::core::AutoPtr<PassGate> gate(new PassGate());
    zedor::core::AutoPtr<Listener> listener(gate.getPointer());
    zedor::core::AutoPtr<FrameHook> frameHook(new FrameHook());
    gfx::Bitmap frame;
    ASSERT_TRUE(drawCentred(frame, view, listener, center));
    view.setUIDrawNotify(
        zedor::core::AutoPtr<vodiziva::engine::core::UIDrawNotify>(frameHook.getPointer()));
    const auto waitIdle = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (view.working() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return !view.working();
    };
    // A few lists of the whole map handed over and drawn, so that the tiles' caches have been in
    // the lists of the last hand-overs.
    for (int i = 0; i < 3; ++i) {
        view.setLayerVisable(1, false, false);
        view.setLayerVisable(1, true, false);
        ASSERT_TRUE(waitIdle());
        view.draw();
    }
    ASSERT_TRUE(waitIdle());
    gate->arm(2);
    view.notifyViewportChanged();
    ASSERT_TRUE(gate->waitStopped(1));
    // The first pass has built its list of the whole map.
    view.setLayerVisable(1, false, false);
    gate->open();
    ASSERT_TRUE(gate->waitStopped(2));
    // The first pass has handed its list over and ended; the second has built its own.
    const long long handed = view.getHandOverCount();
    const long long passes = view.getRefreshCount();
    view.setLayerVisable(1, true, false);
    view.getController()->moveTo(framework::Point3D<double>(center.x + 8, center.y, 0),
                                 framework::Point3D<double>(256, 256, 0), true, 60000);
    bool handedMeanwhile = false;
    frameHook->arm([&] {
        // The frame holds the first pass's list: the second pass hands its own over and ends.
        gate->open();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (view.getRefreshCount() == passes && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        handedMeanwhile = view.getHandOverCount() > handed;
    });
    view.draw();
    gate->openAll();
    EXPECT_FALSE(frameHook->armed.load()) << "the frame asked for no other frame";
    EXPECT_TRUE(handedMeanwhile) << "no list was handed over while the frame held its own";
    view.setUIDrawNotify(nullptr);
    view.setMapViewListener(nullptr);
}

// Counts the frames the view asks its host for.
class DrawRequests : public vodiziva::engine::core::UIDrawNotify {
  public:
    void notifyDraw() override { ++count; }
    std::atomic<int> count{0};
};

// A pass that finds the very tiles and labels the GL thread already has (one repeated while
// replaced results wait to be freed, or woken by a task that changed nothing in view) hands no
// list over and asks for no frame: it would be a frame of the same picture, and while tiles were
// still being drawn anywhere such passes came round every few milliseconds.
TEST_F(MapViewEndToEnd, APassThatFindsNothingNewAsksForNoFrame) {
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    zedor::core::AutoPtr<DrawRequests> requests(new DrawRequests());
    view.setUIDrawNotify(
        zedor::core::AutoPtr<vodiziva::engine::core::UIDrawNotify>(requests.getPointer()));
    gfx::Bitmap frame;
    ASSERT_TRUE(drawCentred(frame, view, listener, center));
    const auto waitIdle = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (view.working() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return !view.working();
    };
    // Until the last list is drawn and no pass hands over another.
    long long handOvers = -1;
    for (int i = 0; i < 50 && view.getHandOverCount() != handOvers; ++i) {
        handOvers = view.getHandOverCount();
        view.draw();
        ASSERT_TRUE(waitIdle());
    }
    ASSERT_EQ(view.getHandOverCount(), handOvers) << "the view never came to rest";
    requests->count = 0;
    const long long passes = view.getRefreshCount();
    for (int i = 0; i < 5; ++i) {
        view.notifyRenderRecived();
        ASSERT_TRUE(waitIdle());
        view.draw();
    }
    EXPECT_GE(view.getRefreshCount(), passes + 5);
    EXPECT_EQ(view.getHandOverCount(), handOvers);
    EXPECT_EQ(requests->count.load(), 0);
    view.setMapViewListener(nullptr);
}

// The live traffic service has nothing for these tiles (every road request is answered 404):
// each adjustment asks again, and a task that has failed leaves the view's tasks in flight.
TEST_F(MapViewEndToEnd, TilesThatKeepFailingLeaveNoTasksBehind) {
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    VodizIva::UrlConvertor::getInstance().regConvertor(new VodizIva::TranfficUrlBuilder(
        service->base(), service->base() + "/TrafficDataServer/DataServlet/version/10000",
        service->base(), "3"));
    setUpView(view, listener.getPointer());
    view.setLayerVisable(8, true, false);
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return done();
    };
    size_t most = 0;
    // Moves of a few map units, each a pass that plans the tiles again; frames take the lists.
    for (int i = 0; i < 40; ++i) {
        const framework::Point3D<double> at(center.x + (i % 2) * 4, center.y, 0);
        view.getController()->moveTo(at, framework::Point3D<double>(256, 256, 0), false, 0);
        view.draw();
        ASSERT_TRUE(waitFor([&] { return !view.working(); }));
        most = std::max(most, view.dataTasksInFlight());
    }
    EXPECT_GT(service->trafficNotFound.load(), 40);
    // A 512-pixel view at level 17 stands on a few display tiles, each of four traffic tiles.
    EXPECT_LE(most, 32u);
    view.setMapViewListener(nullptr);
}

}  // namespace
