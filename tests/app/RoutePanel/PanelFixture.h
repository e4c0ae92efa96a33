#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Kit/ZVStyleSheet.h"
#include "platform/ns/Device.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Style.h"
#include "platform/ui/Window.h"
#include "tests/app/Kit/KitFixture.h"

namespace routepanel::testing {

// The kit's phone made 320 × 568 at scale 2, with the application's style sheet.
class PanelTest : public kit::testing::KitTest {
  protected:
    PanelTest() {
        ns::Device d = ns::Device::current();
        d.screen = {320, 568};
        d.scale = 2;
        ns::test::setDevice(d);
        ui::StyleSheet::setGlobal(std::make_shared<ZVStyleSheet>());
        window_ = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
        window_->setBackgroundColor(ui::Color::hex(0xdfe6d8));
        window_->makeKeyAndVisible();
        ui::Navigator::shared().setWindow(window_);
    }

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
};

}  // namespace routepanel::testing
