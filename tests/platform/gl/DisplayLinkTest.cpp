// The frame driver: draws while asked to, pauses when idle, resumes on notify from any thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/gl/DisplayLink.h"

namespace gl {
namespace {

TEST(DisplayLink, DrawsWhileMoreIsAskedThenPauses) {
    int framesLeft = 3;
    int drawn = 0;
    DisplayLink link([&] {
        ++drawn;
        return --framesLeft > 0;
    });
    EXPECT_EQ(test::pumpFrames(link, 100), 3);
    EXPECT_TRUE(link.paused());
    EXPECT_FALSE(link.tick());
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(link.framesDrawn(), 3u);
}

TEST(DisplayLink, PumpIsBoundedWhenTheDrawNeverSettles) {
    DisplayLink link([] { return true; });
    EXPECT_EQ(test::pumpFrames(link, 5), 5);
    EXPECT_FALSE(link.paused());
}

TEST(DisplayLink, NotifyFromAnotherThreadResumesAndWakes) {
    DisplayLink link([] { return false; });
    std::atomic<int> wakes{0};
    link.setWakeHandler([&] { ++wakes; });
    EXPECT_EQ(test::pumpFrames(link, 10), 1);
    ASSERT_TRUE(link.paused());
    std::thread other([&] { link.notify(); });
    other.join();
    EXPECT_FALSE(link.paused());
    EXPECT_EQ(wakes.load(), 1);
    // A notify while running needs no wake.
    link.notify();
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_EQ(test::pumpFrames(link, 10), 1);
}

TEST(DisplayLink, NotifyDuringADrawKeepsTheLinkRunning) {
    DisplayLink* self = nullptr;
    bool notifyOnce = true;
    DisplayLink link([&] {
        if (notifyOnce) self->notify();  // as a tile finishing while the frame draws
        notifyOnce = false;
        return false;
    });
    self = &link;
    EXPECT_EQ(test::pumpFrames(link, 10), 2);
    EXPECT_TRUE(link.paused());
}

TEST(DisplayLink, TicksOnTheFrameIntervalOfTheClock) {
    int drawn = 0;
    DisplayLink link(
        [&] {
            ++drawn;
            return true;
        },
        2);
    EXPECT_DOUBLE_EQ(link.intervalSeconds(), 2 / 60.0);
    EXPECT_TRUE(link.tickAt(10.0));
    EXPECT_FALSE(link.tickAt(10.02));
    EXPECT_TRUE(link.tickAt(10.034));
    EXPECT_DOUBLE_EQ(link.nextDueSeconds(), 10.0 + 4 / 60.0);
    // After a stall the missed frames are not drawn in a burst.
    EXPECT_TRUE(link.tickAt(20.0));
    EXPECT_FALSE(link.tickAt(20.01));
    EXPECT_EQ(drawn, 3);
}

TEST(DisplayLink, PausedAndInvalidatedLinksDoNotDraw) {
    int drawn = 0;
    DisplayLink link([&] {
        ++drawn;
        return true;
    });
    link.setPaused(true);
    EXPECT_FALSE(link.tick());
    link.setPaused(false);
    EXPECT_TRUE(link.tick());
    link.invalidate();
    link.notify();
    EXPECT_FALSE(link.valid());
    EXPECT_FALSE(link.tick());
    EXPECT_EQ(drawn, 1);
}

}  // namespace
}  // namespace gl
