#include <thread>
#include <vector>

#include "mapsdk/engine/EngineBridges.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEThreadUtil.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;
using zedor::core::AutoPtr;

namespace {

// Records what reaches it, and whether it was on the main thread.
struct Recorder : NQECameraListener,
                  NQEMapViewListener,
                  NQEMapViewportListener,
                  NQEMapViewGestureListener {
    void note(std::string s) {
        calls.push_back(std::move(s));
        onMain.push_back(ns::isMainThread());
    }
    void locationDidChangedToX(double x, double y) override {
        note("xy " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    void rotationZDidChangedTo(double a) override { note("rz " + std::to_string(int(a))); }
    void poiDidClickedAt(NQEMapPoint p, const std::string& name, const std::string& code,
                         const std::string& url, const std::string& uuid) override {
        note("poi " + std::to_string(int(p.x)) + " " + name + " " + code + " " + url + " " + uuid);
    }
    void tileInScreenDidRendered(int64_t v) override { note("tiles " + std::to_string(v)); }
    void viewportChangeEnd() override { note("end"); }
    bool implementsClickedAt() const override { return takesTaps; }
    void clickedAt(ui::Point p) override {
        note("click " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    void longClickAt(ui::Point p) override { note("long " + std::to_string(int(p.x))); }
    void dragInitAt(ui::Point p, int n) override {
        note("drag " + std::to_string(int(p.x)) + " " + std::to_string(n));
    }
    void dragOver(int n) override { note("over " + std::to_string(n)); }

    bool takesTaps = true;
    std::vector<std::string> calls;
    std::vector<bool> onMain;
};

using Bridges = SdkTest;

TEST_F(Bridges, OnTheMainThreadDeliveryIsImmediateFromOthersItIsQueuedInOrder) {
    auto rec = std::make_shared<Recorder>();
    AutoPtr<EngineCameraListener> bridge(new EngineCameraListener(rec));
    bridge->onLocationXYChanged(1, 2);
    ASSERT_EQ(rec->calls, std::vector<std::string>{"xy 1,2"});

    std::thread engine([&] {
        bridge->onLocationXYChanged(3, 4);
        bridge->onRotateZChanged(90);
        bridge->onLocationZChanged(5);  // not implemented: dropped
    });
    engine.join();
    EXPECT_EQ(rec->calls.size(), 1u);
    ns::RunLoop::main().runOnce();
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"xy 1,2", "xy 3,4", "rz 90"}));
    EXPECT_EQ(rec->onMain, (std::vector<bool>{true, true, true}));
}

TEST_F(Bridges, AQueuedClosureKeepsItsBridgeAliveAfterTheEngineDroppedIt) {
    auto rec = std::make_shared<Recorder>();
    {
        AutoPtr<OCMapViewListener> bridge(new OCMapViewListener({}, rec));
        std::thread engine([&] { bridge->onTilesInScreenRenderd(77); });
        engine.join();
        EXPECT_EQ(bridge->getReferenceCount(), 2);
    }  // the engine's last reference goes before the main thread runs the closure
    ns::RunLoop::main().runOnce();
    EXPECT_EQ(rec->calls, std::vector<std::string>{"tiles 77"});

    // A listener that went away meanwhile hears nothing, and nothing breaks.
    AutoPtr<OCMapViewListener> bridge(new OCMapViewListener({}, rec));
    std::thread engine([&] { bridge->onTilesInScreenRenderd(78); });
    engine.join();
    rec.reset();
    ns::RunLoop::main().runOnce();
}

TEST_F(Bridges, APoiNameLosesItsBarsAndTheOtherTextsKeepThem) {
    auto rec = std::make_shared<Recorder>();
    AutoPtr<OCMapViewListener> bridge(new OCMapViewListener({}, rec));
    bridge->onPOIClick(framework::Point3D<double>(12, 34, 0), "人民|公园|", "a|b", "u|rl", "i|d");
    EXPECT_EQ(rec->calls, std::vector<std::string>{"poi 12 人民公园 a|b u|rl i|d"});
}

TEST_F(Bridges, EachDragGivesOneStartAndOneEnd) {
    makeHost();
    auto rec = std::make_shared<Recorder>();
    AutoPtr<OCGestureListener> bridge(new OCGestureListener(host, rec));
    EXPECT_FALSE(bridge->onDragOver(1));  // no drag yet: nothing
    EXPECT_FALSE(bridge->onDrag(2, 40, 60, 1, 0, mapengine::Towards(0)));
    EXPECT_FALSE(bridge->onDrag(2, 44, 60, 1, 0, mapengine::Towards(0)));
    EXPECT_FALSE(bridge->onDragOver(2));
    EXPECT_FALSE(bridge->onLongClick(81, 0));
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"drag 20 2", "over 2", "long 40"}));
}

TEST_F(Bridges, ATapReachesOnlyAListenerThatTakesTapsInPoints) {
    makeHost();
    auto rec = std::make_shared<Recorder>();
    AutoPtr<OCGestureListener> bridge(new OCGestureListener(host, rec));
    rec->takesTaps = false;
    bridge->onClick(20, 41);
    EXPECT_TRUE(rec->calls.empty());
    rec->takesTaps = true;
    std::thread gestures([&] { bridge->onClick(20, 41); });
    gestures.join();
    ns::RunLoop::main().runOnce();
    EXPECT_EQ(rec->calls, std::vector<std::string>{"click 10.000000,20.500000"});
}

TEST_F(Bridges, TheHostInstallsEveryBridgeOnItsEngine) {
    makeHost();
    auto rec = std::make_shared<Recorder>();
    host->setViewportListener(rec);
    host->setMapViewListener(rec);
    host->camera()->setCameraListener(rec);
    host->rizozuVovView()->getController()->listener->onAnimationEnd();
    host->mapController()->moveTo({1000, 2000}, {80, 60}, false, 0);
    ASSERT_FALSE(rec->calls.empty());
    EXPECT_EQ(rec->calls.front(), "end");
    EXPECT_NE(std::find(rec->calls.begin(), rec->calls.end(), "xy 1000,2000"), rec->calls.end())
        << rec->calls.back();
}

TEST_F(Bridges, TheRedrawBridgeWakesTheHostFromAnyThread) {
    makeHost();
    ASSERT_TRUE(pumpUntilPaused());
    AutoPtr<OCUIDrawNotify> bridge(new OCUIDrawNotify(host));
    std::thread engine([&] { bridge->notifyDraw(); });
    engine.join();
    EXPECT_FALSE(host->innerView()->isAnimating());
    ns::RunLoop::main().runOnce();
    EXPECT_TRUE(host->innerView()->isAnimating());
    // A host that is gone is not woken, and its queued request does no harm.
    std::thread late([&] { bridge->notifyDraw(); });
    late.join();
    host.reset();
    window.reset();
    ns::RunLoop::main().runOnce();
}

}  // namespace
