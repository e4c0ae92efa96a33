#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"

namespace kit::testing {

// The 320 × 480 phone on the manual clock, with a key window that the navigator also uses.
class KitTest : public ::testing::Test {
  protected:
    KitTest() {
        ns::ManualClock::install();
        ns::Device d;
        d.screen = {320, 480};
        d.scale = 1;
        ns::test::setDevice(d);
        ns::RunLoop::main().reset();
        ns::NotificationCenter::defaultCenter().reset();
        ui::Navigator::shared().reset();
        ui::Application::shared().setStatusBarOrientation(1);
        window_ = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        window_->makeKeyAndVisible();
        ui::Navigator::shared().setWindow(window_);
        // The phone is on Wi-Fi unless a test says otherwise: the machine's own interfaces
        // (none but loopback in CI) must not decide what a screen shows.
        net::test::set(net::kReachableViaWiFi);
    }
    ~KitTest() override {
        net::test::reset();
        ui::Navigator::shared().reset();
        ns::RunLoop::main().reset();
    }

    static void runFor(double seconds) { ns::RunLoop::main().runFor(seconds); }

    platform::test::Sandbox sandbox_;
    std::shared_ptr<ui::Window> window_;
};

}  // namespace kit::testing
