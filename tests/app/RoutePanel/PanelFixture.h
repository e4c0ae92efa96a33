#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Kit/ZVStyleSheet.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Style.h"
#include "platform/ui/Window.h"

namespace routepanel::testing {

// The 320 × 568 phone on the manual clock with the application's style sheet and a key window.
class PanelTest : public ::testing::Test {
  protected:
    PanelTest() {
        ns::ManualClock::install();
        ns::Device d;
        d.screen = {320, 568};
        d.scale = 2;
        ns::test::setDevice(d);
        ns::RunLoop::main().reset();
        ns::NotificationCenter::defaultCenter().reset();
        ui::Navigator::shared().reset();
        ui::StyleSheet::setGlobal(std::make_shared<ZVStyleSheet>());
        window_ = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
        window_->setBackgroundColor(ui::Color::hex(0xdfe6d8));
        window_->makeKeyAndVisible();
        ui::Navigator::shared().setWindow(window_);
    }
    ~PanelTest() override {
        ui::Navigator::shared().reset();
        ns::RunLoop::main().reset();
    }

    static void runFor(double seconds) { ns::RunLoop::main().runFor(seconds); }

    // Snapshots go where ZUVO_TEST_OUTPUT says, else next to the test's working folder.
    void snapshot(const std::string& name) {
        const char* env = std::getenv("ZUVO_TEST_OUTPUT");
        const std::string dir = env ? env : "test-output";
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(window_->writeSnapshot(dir + "/" + name + ".png", 2));
    }

    static void tap(ui::Window& w, ui::Point p, double t = 0) {
        w.touch(ui::TouchPhase::kBegan, {p}, t);
        w.touch(ui::TouchPhase::kEnded, {p}, t + 0.05);
    }

    platform::test::Sandbox sandbox_;
    std::shared_ptr<ui::Window> window_;
};

}  // namespace routepanel::testing
