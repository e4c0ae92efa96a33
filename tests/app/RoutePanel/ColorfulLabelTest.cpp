#include "app/Route/ZVColorfulLabel.h"

#include <gtest/gtest.h>

#include "platform/gfx/Image.h"
#include "tests/app/RoutePanel/PanelFixture.h"

namespace {

using ColouredLabels = routepanel::testing::PanelTest;

TEST(ColorfulLabelText, MarkersColourTheirRunsAndAreNeverCounted) {
    struct Case {
        const char* text;
        std::vector<int> colours;
    };
    const Case cases[] = {
        {"abc", {0, 0, 0}},
        {"a[bcde]f", {0, 1, 1, 1, 1, 0}},
        {"[ab]c[d]", {1, 1, 0, 1}},
        {"ab[cd", {0, 0, 0, 0}},  // unclosed: the rest stays normal
        {"a]b", {0, 0}},          // a stray closing marker is not drawn either
        {"[]x", {0}},
        {"沿[长安街]行驶", {0, 1, 1, 1, 0, 0}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZVColorfulLabel::colorsOfText(c.text), c.colours) << c.text;
        EXPECT_EQ(ZVColorfulLabel::colorsOfText(c.text).size(),
                  gfx::decodeUtf8Lenient(ZVColorfulLabel::textWithoutMarkers(c.text)).size());
    }
}

TEST(ColorfulLabelText, LinesBreakByCharacterWithinTheWidth) {
    const gfx::Font font = gfx::Font::system(14);
    const std::string text = "从起点向正东方向出发沿长安街行驶八百米后右转进入东三环中路";
    const std::vector<int> lines = ZVColorfulLabel::splitText(text, {120, 9999}, font);
    ASSERT_GE(lines.size(), 4u);
    const std::u32string s = gfx::decodeUtf8Lenient(text);
    EXPECT_EQ(lines.front(), 0);
    EXPECT_EQ(lines.back(), static_cast<int>(s.size()) - 1);
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        EXPECT_LE(lines[i], lines[i + 1]);
        if (i + 2 < lines.size()) {
            EXPECT_EQ(lines[i + 2], lines[i + 1] + 1);
        }
    }
    // The platform's measure agrees on the number of lines.
    const double h = ZVColorfulLabel::heightOfText("[" + text + "]", font, 120);
    EXPECT_NEAR(h / font.lineHeight(), static_cast<double>(lines.size() / 2), 0.5);
    EXPECT_TRUE(ZVColorfulLabel::isMoreThanOneLine({120, h}, font));
    // Narrower than one character: still one character a line, never stuck.
    EXPECT_EQ(ZVColorfulLabel::splitText("长安街", {2, 9999}, font),
              (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_TRUE(ZVColorfulLabel::splitText("", {120, 9999}, font).empty());
}

TEST_F(ColouredLabels, HighlightedRunsDrawInTheirColourAndTheRestInTheNormalOne) {
    auto label = ZVColorfulLabel::initWithFrame({10, 10, 200, 17}, "前方[右转]");
    label->setFont(gfx::Font::system(14));
    label->setBackgroundColor(ui::Color::white(1));
    label->sizeToFitText();
    EXPECT_EQ(label->frame().x, 10);
    EXPECT_EQ(label->frame().width, 200);
    EXPECT_NEAR(label->frame().height, gfx::Font::system(14).lineHeight(), 2);
    window_->addSubview(label);
    auto image = window_->snapshot(1);
    int orange = 0, dark = 0;
    for (int y = 10; y < 10 + static_cast<int>(label->frame().height); ++y)
        for (int x = 10; x < 210; ++x) {
            const gfx::Argb c = image->pixel(x, y);
            const unsigned r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
            if (r > 230 && g > 100 && g < 180 && b < 60) ++orange;
            if (r < 80 && g < 80 && b < 80) ++dark;
        }
    EXPECT_GT(orange, 10);
    EXPECT_GT(dark, 10);
}

TEST(OverviewLabel, UnitsAndTextsFollowTheirThresholds) {
    struct Case {
        double metres, seconds;
        const char* distance;
        const char* unit;
        std::vector<std::string> time;
    };
    const Case cases[] = {
        {1500, 90, "1.5", "km", {"1", "min"}},
        {320, 5400, "320", "m", {"1", "h", "30", "min"}},
        {25000, 7200, "25", "km", {"2", "h"}},
        {1000, 600, "1000", "m", {"10", "min"}},
        {1001, 600, "1.0", "km", {"10", "min"}},
        {10000, 600, "10.0", "km", {"10", "min"}},
        {11200, 600, "11", "km", {"10", "min"}},
        {999, 600, "900", "m", {"10", "min"}},
        {300, 59, "300", "m", {"1", "min"}},
        {0, 59, "0", "m", {"0", "min"}},
        {1000, 3600, "1000", "m", {"1", "h"}},
        {1000, 3659, "1000", "m", {"1", "h"}},
        {1000, 3660, "1000", "m", {"1", "h", "1", "min"}},
        {1000, 5399, "1000", "m", {"1", "h", "29", "min"}},
    };
    for (const Case& c : cases) {
        ZVOverviewLabel label(c.metres, c.seconds);
        EXPECT_EQ(label.distanceText(), c.distance) << c.metres << " " << c.seconds;
        EXPECT_EQ(label.distanceUnit(), c.unit) << c.metres;
        EXPECT_EQ(label.timeTexts(), c.time) << c.seconds;
        EXPECT_NE(label.timeUnit(), "sec");
    }
    EXPECT_EQ(ZVOverviewLabel(0, 0).frame(), (ui::Rect{0, 0, 200, 18}));
}

}  // namespace
