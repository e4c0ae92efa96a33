#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

#include "tests/mapengine/map/InteractionHarness.h"

using namespace map_test;
using mapengine::Gesture;

namespace {

class GestureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        listener = zedor::core::AutoPtr<RecordingGestureListener>(new RecordingGestureListener());
        gesture.setListener(
            zedor::core::AutoPtr<mapengine::GestureListener>(listener.getPointer()));
        gesture.start();
    }
    void TearDown() override { gesture.stop(); }

    void tap(int x, int y, long long ms = 50) {
        gesture.touchDown(x, y, 1);
        clock.advance(ms);
        gesture.touchUp(x, y);
    }

    ManualClock clock;
    Gesture gesture;
    zedor::core::AutoPtr<RecordingGestureListener> listener;
};

TEST_F(GestureTest, TheVeryFirstTapIsReportedAtItsDownPointAfterTheWait) {
    gesture.touchDown(100, 100, 1);
    clock.advance(150);
    gesture.touchUp(120, 110);
    clock.advance(199);
    EXPECT_FALSE(listener->waitFor("click 100,100", 50));
    clock.advance(1);
    EXPECT_TRUE(listener->waitFor("click 100,100"));
    EXPECT_EQ(listener->count("long"), 0);
}

TEST_F(GestureTest, TwoQuickTapsAreADoubleTapAndNoSingleTap) {
    tap(200, 300);
    clock.advance(50);
    tap(200, 300);
    EXPECT_TRUE(listener->seen("multi 200,300 2"));
    clock.advance(1000);
    // A long press of a new finger shows the thread has looked at the clock since.
    gesture.touchDown(10, 10, 1);
    clock.advance(600);
    ASSERT_TRUE(listener->waitFor("long 10,10"));
    EXPECT_EQ(listener->count("click"), 0);
    gesture.touchUp(10, 10);
}

TEST_F(GestureTest, SlowTapsAreEachReportedAlone) {
    tap(100, 100);
    clock.advance(250);
    ASSERT_TRUE(listener->waitFor("click 100,100"));
    tap(300, 300);
    clock.advance(200);
    ASSERT_TRUE(listener->waitFor("click 300,300"));
    EXPECT_EQ(listener->count("multi"), 0);
}

// The thread may be late to report a tap whose wait is over (here it is still busy reporting the
// tap before): a tap that comes meanwhile is reported after it, not in its place.
TEST_F(GestureTest, ATapPastItsWaitIsReportedWhenTheNextComesBeforeTheReport) {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, released = false;
    listener->onClickHook = [&] {
        std::unique_lock<std::mutex> g(m);
        if (entered) return;
        entered = true;
        cv.notify_all();
        cv.wait(g, [&] { return released; });
    };
    tap(10, 10);
    clock.advance(250);
    {
        std::unique_lock<std::mutex> g(m);
        ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(5), [&] { return entered; }));
    }
    tap(100, 100);
    clock.advance(1000);
    tap(300, 300);
    {
        std::lock_guard<std::mutex> g(m);
        released = true;
    }
    cv.notify_all();
    clock.advance(250);
    EXPECT_TRUE(listener->waitFor("click 300,300"));
    EXPECT_TRUE(listener->seen("click 100,100"));
    EXPECT_EQ(listener->count("click"), 3);
    EXPECT_EQ(listener->count("multi"), 0);
}

TEST_F(GestureTest, LongPressAfterSixHundredMsUnlessTheFingerMoved) {
    gesture.touchDown(50, 60, 1);
    clock.advance(600);
    EXPECT_TRUE(listener->waitFor("long 50,60"));
    gesture.touchUp(50, 60);

    gesture.touchDown(200, 200, 1);
    gesture.touchMove(200, 245);
    clock.advance(700);
    gesture.touchUp(200, 245);
    // A tap elsewhere shows the thread has run past the cancelled long press.
    tap(400, 400);
    clock.advance(200);
    ASSERT_TRUE(listener->waitFor("click 400,400"));
    EXPECT_EQ(listener->count("long"), 1);
}

TEST_F(GestureTest, ATapListenerMayWaitForTheMainThreadsNextTouch) {
    // The listener waits for the main thread to touch again; were the listener called with the
    // recogniser's lock held, that touch would block on the lock and the wait would run out.
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, touched = false, answered = false;
    listener->onClickHook = [&] {
        std::unique_lock<std::mutex> g(m);
        entered = true;
        cv.notify_all();
        answered = cv.wait_for(g, std::chrono::seconds(2), [&] { return touched; });
    };
    tap(100, 100);
    clock.advance(200);
    {
        std::unique_lock<std::mutex> g(m);
        ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(2), [&] { return entered; }));
    }
    gesture.touchDown(300, 300, 1);
    {
        std::lock_guard<std::mutex> g(m);
        touched = true;
    }
    cv.notify_all();
    ASSERT_TRUE(listener->waitFor("click 100,100"));
    gesture.touchUp(300, 300);
    std::lock_guard<std::mutex> g(m);
    EXPECT_TRUE(answered);
}

TEST_F(GestureTest, AFastSwipeFlingsAtTheCappedSpeed) {
    gesture.touchDown(100, 400, 1);
    for (int i = 1; i <= 10; ++i) {
        clock.advance(10);
        gesture.touchMove(100 + 30 * i, 400);
    }
    gesture.touchUp(400, 400);
    ASSERT_TRUE(listener->seen("fling"));
    EXPECT_NEAR(listener->flingX, 2.5, 1e-9);
    EXPECT_NEAR(listener->flingY, 0, 1e-9);
}

TEST_F(GestureTest, ASlowSwipeDoesNotFling) {
    gesture.touchDown(100, 400, 1);
    for (int i = 1; i <= 10; ++i) {
        clock.advance(50);
        gesture.touchMove(100 + 5 * i, 400);
    }
    gesture.touchUp(150, 400);
    EXPECT_FALSE(listener->seen("fling"));
}

TEST_F(GestureTest, PinchReportsScaleRelativeToTheTwoFingerStart) {
    gesture.touchDown(200, 300, 1);
    gesture.touchDown(300, 300, 2);
    EXPECT_TRUE(listener->seen("dragOver 1"));
    EXPECT_TRUE(listener->seen("dragInit 2 250,300"));
    gesture.touchMove(150, 300);
    gesture.touchMove(350, 300);
    EXPECT_NEAR(listener->scale, 2.0, 1e-9);
    gesture.touchUp(150, 300);
    gesture.touchUp(350, 300);
}

TEST_F(GestureTest, TwoFingersMovingDownTogetherPointDown) {
    gesture.touchDown(200, 300, 1);
    gesture.touchDown(300, 300, 2);
    gesture.touchMove(200, 330);
    gesture.touchMove(300, 330);
    EXPECT_EQ(listener->towards, mapengine::TOWARDS_DOWN);
    gesture.touchUp(200, 330);
    gesture.touchUp(300, 330);
}

TEST_F(GestureTest, ATwoFingerTapIsAMultiFingerTap) {
    gesture.touchDown(200, 300, 1);
    gesture.touchDown(300, 300, 2);
    clock.advance(50);
    gesture.touchUp(200, 300);
    gesture.touchUp(300, 300);
    EXPECT_TRUE(listener->seen("fingers 250,300 2"));
}

}  // namespace
