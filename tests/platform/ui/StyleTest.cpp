// The style sheet, style chains drawn into pixels, and styled text laid out by span classes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/StyledTextLabel.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

using Styles = testing::UiTest;

// An application's sheet: overrides a default and adds names, one of them by control state.
struct AppSheet : StyleSheet {
    AppSheet() {
        defineFont("smallTextFont", [] { return gfx::Font::system(15); });
        defineStyle("middleText", [](unsigned) { return TextStyle::make(gfx::Font::system(18)); });
        defineStyle("routeKeywordsText", [](unsigned) {
            auto s = TextStyle::make(std::nullopt, Color::hex(0xFF9000));
            s->then(TextStyle::make(gfx::Font::system(15)));
            return s;
        });
        defineStyle("launcherButtonImage", [](unsigned state) {
            auto s = ShapeStyle::make(StyleContext::Shape::kRoundedRect, 8);
            if (state == 1 || state == 4) {
                s->then(BlendStyle::make(BlendStyle::Mode::kSourceAtop))
                    ->then(SolidFillStyle::make(Color::white(0, 0.5)));
            }
            return s;
        });
    }
    gfx::Font font() const override { return gfx::Font::named("Arial", 14); }
};

TEST_F(Styles, SheetResolvesNamesKeepsThemUntilAMemoryWarningAndTakesOverrides) {
    StyleSheet::setGlobal(std::make_shared<AppSheet>());
    auto sheet = StyleSheet::global();
    auto first = sheet->styleWithSelector("middleText");
    ASSERT_TRUE(first);
    EXPECT_EQ(sheet->styleWithSelector("middleText"), first);
    EXPECT_NE(sheet->buildStyle("middleText"), first);
    test::memoryWarning();
    EXPECT_NE(sheet->styleWithSelector("middleText"), first);
    EXPECT_EQ(sheet->styleWithSelector("noSuchStyle"), nullptr);

    EXPECT_EQ(sheet->fontNamed("font")->pointSize(), 14);
    EXPECT_EQ(sheet->fontNamed("smallTextFont")->pointSize(), 15);
    EXPECT_FALSE(sheet->fontNamed("noSuchFont"));
    EXPECT_FALSE(sheet->colorNamed("tableHeaderTintColor"));
    for (unsigned state : {0u, 1u, 2u, 4u}) {
        const bool blends =
            sheet->styleWithSelector("launcherButtonImage", state)->find<BlendStyle>() != nullptr;
        EXPECT_EQ(blends, state == 1 || state == 4) << state;
    }
}

TEST_F(Styles, ChainsFillInsetAndBorderInOrder) {
    // White fill, then 4 points in, a blue border 2 wide; below it only a bottom red line.
    auto style = SolidFillStyle::make(Color::white(1));
    style->then(InsetStyle::make({4, 4, 4, 4}))
        ->then(SolidBorderStyle::make(Color::hex(0x0000FF), 2));
    auto view = std::make_shared<StyleView>(Rect{0, 0, 40, 20});
    view->style = style;
    auto image = view->snapshot(1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(1, 1), 0xFFFFFFFFu);   // fill, outside the inset
    EXPECT_EQ(image->pixel(5, 10), 0xFF0000FFu);  // the border, inside the inset
    EXPECT_EQ(image->pixel(20, 10), 0xFFFFFFFFu);

    // The default sheet's table header: no tint, so no fill; only its bottom line.
    StyleSheet::setGlobal(nullptr);
    view->style = StyleSheet::global()->styleWithSelector("tableHeader");
    image = view->snapshot(1);
    EXPECT_EQ(gfx::alphaOf(image->pixel(20, 10)), 0u);
    EXPECT_GT(gfx::alphaOf(image->pixel(20, 19)), 0u);
}

TEST_F(Styles, StyledTextTakesSpanStylesFromTheSheetAndBundleImages) {
    StyleSheet::setGlobal(std::make_shared<AppSheet>());
    const std::string res = sandbox_.root() + "/res";
    ASSERT_TRUE(ns::files::makeDirectories(res));
    gfx::Image::fromPixels(std::vector<uint8_t>(12 * 12 * 4, 255), 12, 12, 1)
        ->writePng(res + "/toll.png");
    setenv("ZUVO_RESOURCES", res.c_str(), 1);
    gfx::Image::clearCache();

    const auto text = StyledText::fromXHTML(
        "全程<span class=\"routeKeywordsText\">12公里</span>&amp;<b>收费</b><br/>"
        "<span class=\"nothing\">x&lt;y</span><img src=\"bundle://toll\" width=\"16\" "
        "height=\"16\"/><blink>a < b</blink>");
    EXPECT_EQ(text.plainText(), "全程12公里&收费\nx<ya < b");

    StyledTextLabel label({0, 0, 300, 100});
    label.setText(text);
    label.setTextColor(Color::hex(0x333333));
    const auto frags = label.layoutFragments(300);
    auto fragment = [&](const std::string& t) -> const StyledTextLabel::Fragment* {
        for (const auto& f : frags) {
            if (f.text == t) return &f;
        }
        return nullptr;
    };
    const auto* keyword = fragment("12");
    ASSERT_TRUE(keyword);
    EXPECT_EQ(keyword->color, Color::hex(0xFF9000));
    EXPECT_EQ(keyword->font.pointSize(), 15);
    const auto* plain = fragment("全");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->color, Color::hex(0x333333));
    EXPECT_EQ(plain->font.pointSize(), 14);  // the sheet's default font
    EXPECT_TRUE(fragment("收")->font.isBold());
    const auto* unknown = fragment("x<y");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->font.pointSize(), 14);
    EXPECT_GT(unknown->frame.y, plain->frame.y);  // after the line break
    const StyledTextLabel::Fragment* image = nullptr;
    for (const auto& f : frags) {
        if (f.image) image = &f;
    }
    ASSERT_TRUE(image);
    EXPECT_EQ(image->frame.size(), (Size{16, 16}));
    EXPECT_DOUBLE_EQ(image->frame.x, unknown->frame.maxX());

    // Narrow, the Chinese text breaks between characters onto more lines.
    double lastY = 0;
    for (const auto& f : label.layoutFragments(40)) lastY = std::max(lastY, f.frame.y);
    EXPECT_GT(lastY, unknown->frame.y);
    unsetenv("ZUVO_RESOURCES");
    gfx::Image::clearCache();
}

}  // namespace
}  // namespace ui
