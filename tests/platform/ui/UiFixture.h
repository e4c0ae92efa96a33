#pragma once

#include <gtest/gtest.h>

#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace ui::testing {

// A fresh sandbox on the manual clock with the tall screen at scale 2; the main loop starts
// and ends empty.
class UiTest : public ::testing::Test {
  protected:
    UiTest() {
        ns::ManualClock::install();
        ns::Device d;
        d.screen = {320, 568};
        d.scale = 2;
        ns::test::setDevice(d);
        ns::RunLoop::main().reset();
    }
    ~UiTest() override { ns::RunLoop::main().reset(); }

    static double now() { return ns::Clock::monotonic(); }
    static void runFor(double seconds) { ns::RunLoop::main().runFor(seconds); }

    platform::test::Sandbox sandbox_;
};

}  // namespace ui::testing
