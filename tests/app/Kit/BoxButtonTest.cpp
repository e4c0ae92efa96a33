// Box and round buttons, the touch-in-view test and the underlined label.
#include <gtest/gtest.h>

#include "app/Kit/ZuvoBoxButton.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using SmallControls = ui::testing::UiTest;

std::shared_ptr<gfx::Image> icon() {
    return std::make_shared<gfx::Image>(std::vector<uint8_t>(24 * 24 * 4, 0x80), 24, 24, 1.0);
}

TEST_F(SmallControls, BoxButtonPutsItsCaptionUnderTheIcon) {
    auto b = ZuvoBoxButton::boxButtonWithImage(icon(), icon(), "离线地图");
    EXPECT_EQ(b->bounds(), (ui::Rect{0, 0, 89, 86}));
    EXPECT_EQ(b->imageEdgeInsets, (ui::EdgeInsets{0, 0, 26, 0}));
    auto* caption = dynamic_cast<ui::Label*>(b->viewWithTag(ZuvoBoxButton::kCaptionTag));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->frame(), (ui::Rect{0, 60, 89, 15}));
    EXPECT_EQ(caption->text(), "离线地图");
    EXPECT_EQ(caption->textColor(), ui::Color::hex(0x94BA67));
    EXPECT_EQ(caption->font().pointSize(), 15);

    auto plain = ZuvoBoxButton::boxButtonWithImage(icon(), icon());
    EXPECT_EQ(plain->viewWithTag(ZuvoBoxButton::kCaptionTag), nullptr);
    EXPECT_EQ(plain->imageEdgeInsets, (ui::EdgeInsets{}));
}

TEST_F(SmallControls, SmallButtonStretchesItsRoundPictureAcrossTheMiddle) {
    auto b = ZuvoBoxButton::smallButton();
    auto normal = b->backgroundImage(ui::control::kNormal);
    ASSERT_TRUE(normal);
    const int w = int(normal->size().width), h = int(normal->size().height);
    EXPECT_EQ(normal->leftCapWidth(), (w + 1) / 2 - 1);
    EXPECT_EQ(normal->topCapHeight(), (h + 1) / 2 - 1);
    EXPECT_NE(b->backgroundImage(ui::control::kHighlighted), normal);
}

TEST_F(SmallControls, TouchLiesInAViewOnlyWithinItsBounds) {
    ui::Window window({0, 0, 320, 568});
    auto v = std::make_shared<ui::View>(ui::Rect{100, 100, 50, 50});
    window.addSubview(v);
    ui::Touch t;
    t.window = &window;
    t.location = {149, 120};
    EXPECT_TRUE(locateInView(t, *v));
    t.location = {150, 120};
    EXPECT_FALSE(locateInView(t, *v));
}

int darkPixels(const gfx::Image& image) {
    int n = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const gfx::Argb p = image.pixel(x, y);
            const unsigned a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            n += a > 128 && r < 64 && g < 64 && b < 64;
        }
    }
    return n;
}

TEST_F(SmallControls, UnderlineLabelDrawsBoldBlackTextAndItsLine) {
    ZVUnderLineLabel label(ui::Rect{0, 0, 120, 30});
    label.setText("更多");
    label.setTextColor(ui::Color::hex(0xFF0000));  // not used
    label.setBackgroundColor(ui::Color::white(1));
    const int plain = darkPixels(*label.snapshot(1));
    EXPECT_GT(plain, 0);
    label.setUnderline(true);
    EXPECT_GT(darkPixels(*label.snapshot(1)), plain);
}

}  // namespace
