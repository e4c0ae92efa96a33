#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cmath>

#include "mapengine/map/view/MapView.h"
#include "mapsdk/engine/NQECamera.h"
#include "platform/gl/Context.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

using HostTest = SdkTest;

TEST_F(HostTest, SetsTheEngineUpAndDrawsUntilNothingChangesThenWakesOnARedrawRequest) {
    makeHost({160.9, 120});
    mapengine::MapView* engine = host->rizozuVovView();
    // Pixels are truncated, not rounded.
    EXPECT_EQ(engine->getCamera()->getWidthByPixel(), 321);
    EXPECT_EQ(engine->getCamera()->getHeightByPixel(), 240);
    EXPECT_EQ(host->scale(), 2);
    EXPECT_TRUE(host->innerView()->isAnimating());

    ASSERT_TRUE(pumpUntilPaused());
    EXPECT_TRUE(host->inited());
    const uint64_t frames = host->innerView()->framesDrawn();
    EXPECT_GT(frames, 0u);

    host->notifyDraw();
    EXPECT_TRUE(host->innerView()->isAnimating());
    ASSERT_TRUE(pumpUntilPaused())
        << host->innerView()->framesDrawn() << " "
        << host->rizozuVovView()->getController()->isAnimating() << host->isTouching();
    EXPECT_GT(host->innerView()->framesDrawn(), frames);
    EXPECT_TRUE(host->innerView()->lastFrame() != nullptr);
}

TEST_F(HostTest, AFrameOnAnIncompleteFramebufferIsSkippedAndLogged) {
    makeHost();
    ns::test::LogCapture log;
    EAGLView* view = host->innerView();
    view->framebufferStatus = [] { return unsigned(GL_FRAMEBUFFER_UNSUPPORTED_OES); };
    view->drawView();
    view->drawView();
    EXPECT_EQ(view->framesDrawn(), 0u);
    EXPECT_EQ(view->framesSkipped(), 2u);
    EXPECT_FALSE(host->inited());
    EXPECT_TRUE(view->lastFrame() == nullptr);
    EXPECT_TRUE(
        log.contains("failed to make complete framebuffer object 8cdd with statuscode "
                     "36061 hex 8CDD"));

    view->framebufferStatus = [] { return unsigned(GL_FRAMEBUFFER_COMPLETE_OES); };
    view->drawView();
    EXPECT_EQ(view->framesDrawn(), 1u);
    EXPECT_TRUE(host->inited());
}

TEST_F(HostTest, FollowsTheApplicationStateAndTheFrameInterval) {
    makeHost();
    EAGLView* view = host->innerView();
    auto& center = ns::NotificationCenter::defaultCenter();
    center.post(ns::notify::kWillResignActive);
    EXPECT_FALSE(view->isAnimating());
    host->notifyDraw();
    EXPECT_FALSE(view->isAnimating());
    center.post(ns::notify::kDidBecomeActive);
    EXPECT_TRUE(view->isAnimating());

    for (int bad : {0, -3}) {
        view->setAnimationFrameInterval(bad);
        EXPECT_EQ(view->animationFrameInterval(), 1);
    }
    view->setAnimationFrameInterval(2);
    EXPECT_EQ(view->animationFrameInterval(), 2);
    EXPECT_TRUE(view->isAnimating());
    // Thirty frames a second now: within a tenth of a second at most four frames.
    const uint64_t before = view->framesDrawn();
    host->notifyDraw();
    ns::RunLoop::main().runFor(0.1);
    EXPECT_LE(view->framesDrawn() - before, 4u);
}

// A map whose screen went under another is in no window: a redraw request (the location
// marker's blink, a fix) draws nothing until it is back in one, and then it draws at once.
TEST_F(HostTest, AMapInNoWindowDrawsNoFramesUntilItIsBackInOne) {
    makeHost();
    EAGLView* view = host->innerView();
    ASSERT_TRUE(pumpUntilPaused());
    host->removeFromSuperview();
    const uint64_t frames = view->framesDrawn();
    for (int i = 0; i < 3; ++i) {
        host->notifyDraw();
        ns::RunLoop::main().runFor(1);
    }
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->framesDrawn(), frames);

    window->addSubview(host);
    EXPECT_TRUE(view->isAnimating());
    ASSERT_TRUE(pumpUntilPaused());
    EXPECT_GT(view->framesDrawn(), frames);
}

TEST_F(HostTest, AResizeReachesTheEngineAndTheNextFrameDrawsAtTheNewSize) {
    makeHost();
    ASSERT_TRUE(pumpUntilPaused());
    host->setFrame({0, 0, 100, 50});
    mapengine::MapView* engine = host->rizozuVovView();
    EXPECT_EQ(engine->getCamera()->getWidthByPixel(), 200);
    EXPECT_EQ(engine->getCamera()->getHeightByPixel(), 100);
    host->notifyDraw();
    ASSERT_TRUE(pumpUntilPaused());
    ASSERT_TRUE(host->innerView()->lastFrame() != nullptr);
    EXPECT_EQ(host->innerView()->context()->width(), 200);
    EXPECT_EQ(host->innerView()->context()->height(), 100);
}

TEST_F(HostTest, TouchesOnTheWindowReachTheEngineGestures) {
    makeHost();
    mapengine::MapGesture* g = host->rizozuVovView()->getGesture();
    EXPECT_FALSE(host->isTouching());
    window->touch(ui::TouchPhase::kBegan, {{40, 30}}, ns::Clock::monotonic());
    EXPECT_TRUE(host->isTouching());
    window->touch(ui::TouchPhase::kMoved, {{50, 30}}, ns::Clock::monotonic());
    window->touch(ui::TouchPhase::kEnded, {{50, 30}}, ns::Clock::monotonic());
    EXPECT_FALSE(g->isTouching());
}

struct Refuses : NQEMapViewGestureListener {
    std::optional<bool> shouldReceiveTouch(const ui::Touch&) override { return false; }
};

TEST_F(HostTest, AGestureListenerMayKeepTouchesFromTheMap) {
    makeHost();
    auto listener = std::make_shared<Refuses>();
    host->setGestureListener(listener);
    window->touch(ui::TouchPhase::kBegan, {{40, 30}}, ns::Clock::monotonic());
    EXPECT_FALSE(host->isTouching());
    window->touch(ui::TouchPhase::kEnded, {{40, 30}}, ns::Clock::monotonic());
}

TEST_F(HostTest, LayerSwitchesAndTheEngineForwardersAnswer) {
    makeHost();
    host->setLayer(8, true);
    EXPECT_TRUE(host->isLayerVisable(8));
    host->setLayer(8, false);
    EXPECT_FALSE(host->isLayerVisable(8));
    EXPECT_TRUE(NQEMapView::setTranficLayerWithUrl("http://127.0.0.1:1/traffic"));
    EXPECT_TRUE(NQEMapView::setDefaultLayerWithGeoHost("http://127.0.0.1:1/geometry",
                                                       "http://127.0.0.1:1/style", "4"));
    host->setEcityInfo(nullptr);
    NQEMapView::setDebug(true);
    EXPECT_TRUE(NQEMapView::isDebug());
    NQEMapView::setDebug(false);
}

// The engine is set up once a process, but a home can change under it (a test's sandbox, a
// reinstall): a map made afterwards keeps its tiles in its own home, not in one that is gone.
// A storage the host chose for itself stays.
TEST(HostStorage, AMapMadeAfterTheHomeMovedKeepsItsStorageInTheNewHome) {
    const auto homeStorage = [] { return ns::paths::expandTilde(ns::paths::documents()); };
    std::string first;
    {
        platform::test::Sandbox home;
        NQEMapView::setUpEngine();
        first = mapengine::MapView::getStoragePath();
        EXPECT_EQ(first, homeStorage());
    }
    {
        platform::test::Sandbox home;
        NQEMapView::setUpEngine();
        EXPECT_EQ(mapengine::MapView::getStoragePath(), homeStorage());
        EXPECT_NE(mapengine::MapView::getStoragePath(), first);
    }
    {
        platform::test::Sandbox home;
        mapengine::MapView::setStoragePath(std::string("/var/lib/zuvo-maps"));
        NQEMapView::setUpEngine();
        EXPECT_EQ(mapengine::MapView::getStoragePath(), "/var/lib/zuvo-maps");
        mapengine::MapView::setStoragePath(std::string());
    }
}

}  // namespace
