#include "app/Kit/ZVStyleSheet.h"

#include <gtest/gtest.h>

#include "platform/ui/Control.h"
#include "platform/ui/Style.h"

namespace {

TEST(StyleSheet, NamesGiveTheApplicationsFontsAndColoursFreshEachTime) {
    auto sheet = std::make_shared<ZVStyleSheet>();
    ui::StyleSheet::setGlobal(sheet);
    auto a = ui::StyleSheet::global()->fontNamed("smallTextFont");
    auto b = ui::StyleSheet::global()->fontNamed("smallTextFont");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pointSize(), 15);
    EXPECT_FALSE(a->isBold());
    EXPECT_EQ(sheet->colorNamed("faceTinColor"), ui::Color::hex(0xDDEBC4));
    EXPECT_EQ(sheet->colorNamed("naviTitleColor"), ui::Color::hex(0x1A350E));
    EXPECT_EQ(sheet->font().pointSize(), 14);
    EXPECT_EQ(sheet->tableTitleFont().pointSize(), 17);
    auto title = sheet->fontNamed("titleFont");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->familyName(), "Arial");
    EXPECT_EQ(title->pointSize(), 17);
    EXPECT_NE(sheet->buildStyle("middleText"), sheet->buildStyle("middleText"));
    EXPECT_FALSE(sheet->styleWithSelector("noSuchStyle"));
    EXPECT_EQ(ZVStyleSheet::globalSheet(), sheet);
    ui::StyleSheet::setGlobal(nullptr);
}

TEST(StyleSheet, SpanStylesCarryTheirFontsAndColours) {
    ZVStyleSheet sheet;
    struct Case {
        const char* name;
        double size;  // 0: no font element
        std::optional<ui::Color> colour;
        bool bold;
    };
    const Case cases[] = {
        {"textFont20", 20, std::nullopt, false},
        {"largeText", 32, std::nullopt, false},
        {"darkGreenText", 0, ui::Color::hex(0x4A623B), false},
        {"boldMiddleText", 18, ui::Color::hex(0xFFFFFF), true},
        {"routeKeywordsText", 15, ui::Color::hex(0xFF9000), false},
    };
    for (const auto& c : cases) {
        auto style = sheet.buildStyle(c.name);
        ASSERT_TRUE(style) << c.name;
        std::optional<gfx::Font> font;
        std::optional<ui::Color> colour;
        for (const ui::Style* s = style.get(); s; s = s->next.get()) {
            if (auto* t = dynamic_cast<const ui::TextStyle*>(s)) {
                if (t->font) font = t->font;
                if (t->color) colour = t->color;
            }
        }
        EXPECT_EQ(font ? font->pointSize() : 0, c.size) << c.name;
        EXPECT_EQ(font && font->isBold(), c.bold) << c.name;
        EXPECT_EQ(colour, c.colour) << c.name;
    }
}

TEST(StyleSheet, LauncherImageDimsOnlyWhenHighlightedOrSelected) {
    ZVStyleSheet sheet;
    for (unsigned state : {ui::control::kNormal, ui::control::kHighlighted, ui::control::kDisabled,
                           ui::control::kSelected}) {
        auto style = sheet.buildStyle("launcherButtonImage", state);
        ASSERT_TRUE(style);
        const bool dims = state == ui::control::kHighlighted || state == ui::control::kSelected;
        EXPECT_EQ(style->find<ui::BlendStyle>() != nullptr, dims) << state;
    }
    // No table header tint: the header draws only its bottom line.
    auto header = sheet.buildStyle("tableHeader");
    EXPECT_FALSE(header->find<ui::SolidFillStyle>());
    EXPECT_TRUE(header->find<ui::FourBorderStyle>());
    auto tabBar = sheet.buildStyle("tabBar");
    const double grey = 0.7 * 206 / 255.0;
    EXPECT_EQ(tabBar->find<ui::FourBorderStyle>()->bottom, (ui::Color{grey, grey, grey, 1}));
}

}  // namespace
