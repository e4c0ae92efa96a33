#include "app/Route/ZVNavTitleView.h"

#include <gtest/gtest.h>

#include "tests/app/RoutePanel/PanelFixture.h"

namespace {

using NavTitle = routepanel::testing::PanelTest;

struct Screen : ZVNavTitleViewDelegate {
    int starts = 0, ends = 0;
    void didStartLabelTouched(ZVNavTitleView&, ZVLineLabel&) override { ++starts; }
    void didEndLabelTouched(ZVNavTitleView&, ZVLineLabel&) override { ++ends; }
};

TEST(NavTitleText, ShortensToTenCharactersWithoutCuttingOne) {
    const std::string longText(500, 'a');
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"0123456789", "0123456789"},
        {"0123456789X", "0123456789..."},
        {"北京市海淀区中关村大街一号", "北京市海淀区中关村大..."},
        {"北京市海淀区中关村大", "北京市海淀区中关村大"},
        {"🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗", "🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗..."},
        {longText, std::string(10, 'a') + "..."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ZVNavTitleView::truncString(in, 10), out);
}

TEST_F(NavTitle, CentresOnTheScreenAndFollowsIconAndInteraction) {
    auto bar = std::make_shared<ui::View>(ui::Rect{0, 20, 320, 44});
    bar->setBackgroundColor(ui::Color::hex(0x3aa54a));
    window_->addSubview(bar);
    auto title = std::make_shared<ZVNavTitleView>(ui::Rect{71, 7, 249, 22});
    bar->addSubview(title);
    Screen screen;
    title->setDelegate(&screen);
    const std::string from = "我的位置", to = "中关村";
    title->setTitleViewFirstText(&from, &to, false, true, true);
    title->layoutIfNeeded();
    const ui::Rect icon = title->destImageView().frame();
    const ui::Rect label = title->endLabel().frame();
    EXPECT_FALSE(title->destImageView().isHidden());
    EXPECT_EQ(icon.width, 18);
    EXPECT_EQ(label.x, icon.maxX() + 7);
    // Icon and text (the gap aside) centre within the first 178 points: on the screen.
    EXPECT_NEAR(icon.x + (18 + label.width) / 2, 178 / 2.0, 1);
    EXPECT_TRUE(title->endLabel().showDashLine());
    EXPECT_TRUE(title->endLabel().isUserInteractionEnabled());
    EXPECT_EQ(title->startLabel().frame(), ui::Rect{});
    snapshot("route_title_short");

    tap(*window_, {71 + label.midX(), 20 + 7 + label.midY()});
    EXPECT_EQ(screen.ends, 1);
    EXPECT_EQ(screen.starts, 0);

    // Too wide for the space: starts at 0, not shortened further.
    const std::string wide = "WWWWWWWWWWWWWW";
    title->setEndText(&wide);
    title->layoutIfNeeded();
    EXPECT_EQ(title->endLabel().text(), "WWWWWWWWWW...");
    EXPECT_EQ(title->destImageView().frame().x, 0);
    EXPECT_EQ(title->endLabel().frame().x, 25);

    // Without the icon the label starts where the icon started; no interaction, no underline.
    title->setTitleViewFirstText(&from, &to, false, false, false);
    title->layoutIfNeeded();
    EXPECT_TRUE(title->destImageView().isHidden());
    EXPECT_NEAR(title->endLabel().frame().midX(), 178 / 2.0, 1);
    EXPECT_FALSE(title->endLabel().showDashLine());
    EXPECT_FALSE(title->endLabel().isUserInteractionEnabled());
    title->setEndLabelInteraction(true);
    const ui::Rect before = title->endLabel().frame();
    title->setEndText(nullptr);  // keeps the last layout
    title->layoutIfNeeded();
    EXPECT_EQ(title->endLabel().frame(), before);
    EXPECT_FALSE(title->endLabel().showDashLine());
    title->setEndText(&to);
    title->layoutIfNeeded();
    EXPECT_TRUE(title->endLabel().showDashLine());
    EXPECT_TRUE(title->endLabel().isUserInteractionEnabled());

    const std::string eleven = "北京市海淀区中关村大街";
    title->setTitleViewFirstText(&from, &eleven, false, true, true);
    title->layoutIfNeeded();
    EXPECT_EQ(title->endLabel().text(), "北京市海淀区中关村大...");
    EXPECT_GE(title->endLabel().frame().x, 25);
    EXPECT_LE(title->endLabel().frame().maxX(), 249);
    snapshot("route_title_long");
}

}  // namespace
