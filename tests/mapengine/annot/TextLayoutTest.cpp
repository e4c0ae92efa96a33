#include <gtest/gtest.h>

#include "mapengine/annot/font/FontHandler.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "tests/fixtures/annot/LabelFixtures.h"

namespace {

using vodiziva::engine::annot::FontHandlerFreeType;
using vodiziva::engine::annot::utf8ToUnits;

class TextLayoutTest : public ::testing::Test {
  protected:
    std::vector<std::u16string> lines(const std::string& text, float maxUnits) {
        auto* style =
            world.pointLabelStyle("layout-" + std::to_string(maxUnits), {}, 0, 0, 0, maxUnits);
        auto result = fonts.layout(text, "", style);
        std::vector<std::u16string> out;
        if (result.isNull()) return out;
        for (auto& line : result->lines) out.emplace_back(line->text, line->text + line->units());
        return out;
    }
    FontHandlerFreeType& fonts = *FontHandlerFreeType::getInstance();
    annot_fixtures::LabelWorld world;
};

TEST_F(TextLayoutTest, BreaksLinesByUnits) {
    struct Case {
        std::string text;
        float max;
        std::vector<std::u16string> expected;
    } cases[] = {
        {"北京|西站", 0, {u"北京", u"西站"}},
        {"北京|西|站", 0, {u"北京", u"西|站"}},
        {"一二三四五六七八九十", 6, {u"一二三四五", u"六七八九十"}},
        {"一二三四五六七八九十", 0, {u"一二三四五六七八九十"}},
        {"A12路(东)", 1, {u"A12", u"路", u"(东)"}},
        {"(东西", 1, {u"(", u"东", u"西"}},
        {"|北京", 0, {u"北京"}},
        {"北京|", 0, {u"北京"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, lines(c.text, c.max)) << c.text;
    EXPECT_TRUE(lines("", 0).empty());
}

TEST_F(TextLayoutTest, NarrowerLineIsCentred) {
    auto* style = world.pointLabelStyle("centre", {}, 0, 0, 0, 0);
    auto result = fonts.layout("天安门广场|门", "", style);
    ASSERT_FALSE(result.isNull());
    ASSERT_EQ(2u, result->lines.size());
    auto& wide = result->lines[0];
    auto& narrow = result->lines[1];
    EXPECT_EQ(result->width, int(wide->width));
    EXPECT_DOUBLE_EQ((result->width - narrow->width) * 0.5, narrow->x);
    EXPECT_EQ(int(2 * fonts.lineHeight()), result->height);
}

TEST_F(TextLayoutTest, BoxDecorationNeedsStrokeAndTwoMargins) {
    auto* style = world.pointLabelStyle("boxed", {}, 0, 0, 0, 0);
    auto* box = new VodizIva::TextDecorationBox();
    box->placement = "before";
    box->int1 = int(0xFF000000);
    box->int2 = int(0xFFFFFFFF);
    box->numbers[0] = 1;  // stroke
    box->numbers[1] = 2;  // margin
    style->textDecorations.push_back(box);
    EXPECT_EQ(5, fonts.getExtraSpace(style));
    auto result = fonts.layout("路", "", style);
    ASSERT_FALSE(result.isNull());
    auto image = fonts.draw2DText("路", "", style, result);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(5 + result->height, image->usedHeight());
    // The white box fills the corner area the glyph never reaches.
    EXPECT_EQ(0xFFFFFFFFu, image->image->getColor(1, image->usedHeight() / 2));
}

TEST_F(TextLayoutTest, IdeographsAdvanceTwoPixelsTighter) {
    auto* style = world.pointLabelStyle("tight", {}, 0, 0, 0, 0);
    auto one = fonts.layout("国", "", style);
    auto two = fonts.layout("国国", "", style);
    auto a = fonts.draw2DText("", "", style, one);
    auto b = fonts.draw2DText("", "", style, two);
    int cell = fonts.getCharBitmap(0x56FD, style)->width();
    EXPECT_EQ(cell - 2, a->usedWidth());
    EXPECT_EQ(2 * (cell - 2), b->usedWidth());
    auto latin = fonts.draw2DText("", "", style, fonts.layout("ab", "", style));
    EXPECT_EQ(fonts.getCharBitmap('a', style)->width() + fonts.getCharBitmap('b', style)->width(),
              latin->usedWidth());
}

TEST(Utf8Units, OneUnitPerCodePoint) {
    EXPECT_EQ((std::vector<uint16_t>{0x5317, 'a', 0xF600}), utf8ToUnits("北a\xF0\x9F\x98\x80"));
    EXPECT_EQ((std::vector<uint16_t>{0xE5, 'b'}), utf8ToUnits("\xE5"
                                                              "b"))
        << "a cut sequence keeps its byte";
}

}  // namespace
