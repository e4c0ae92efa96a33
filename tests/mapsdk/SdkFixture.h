#pragma once

// A fresh sandbox on the manual clock with the tall screen at scale 2, and a map host in a
// key window; the engine's storage is the sandbox's Documents folder.

#include <gtest/gtest.h>

#include <memory>

#include "mapsdk/engine/EAGLView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Window.h"

namespace sdk_test {

class SdkTest : public ::testing::Test {
  protected:
    SdkTest() {
        ns::ManualClock::install();
        ns::Device d;
        d.screen = {320, 568};
        d.scale = 2;
        ns::test::setDevice(d);
        ns::RunLoop::main().reset();
    }
    ~SdkTest() override {
        host.reset();
        window.reset();
        ns::RunLoop::main().reset();
    }

    // A host filling a key window of `size` points.
    void makeHost(ui::Size size = {160, 120}) {
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, size.width, size.height});
        host = NQEMapView::initWithFrame({0, 0, size.width, size.height});
        window->addSubview(host);
        window->makeKeyAndVisible();
    }

    // Runs the main loop until the frame driver has paused; false when it still runs after
    // `bound` seconds of the clock.
    bool pumpUntilPaused(double bound = 30) {
        return ns::RunLoop::main().runUntil([&] { return !host->innerView()->isAnimating(); },
                                            bound);
    }

    platform::test::Sandbox sandbox;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<NQEMapView> host;
};

}  // namespace sdk_test
