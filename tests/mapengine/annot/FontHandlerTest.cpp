#include <gtest/gtest.h>

#include "mapengine/annot/font/FontHandler.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "tests/fixtures/annot/LabelFixtures.h"

namespace {

using vodiziva::engine::annot::FontHandlerFreeType;
using vodiziva::engine::annot::ImageCache;
using vodiziva::engine::annotation::TextureBitmap;

class FontHandlerTest : public ::testing::Test {
  protected:
    FontHandlerFreeType& fonts = *FontHandlerFreeType::getInstance();
    annot_fixtures::LabelWorld world;
};

TEST(TextureBitmapPower, SmallestPowerOfTwo) {
    const int cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {128, 128}, {129, 256}};
    for (auto& c : cases) EXPECT_EQ(c[1], TextureBitmap::power(c[0])) << c[0];
}

TEST_F(FontHandlerTest, HaloRuleRoundsSmallHalosUpToOnePixel) {
    const double cases[][2] = {{1, 1.0}, {2, 1.0}, {0.6, 0.3}, {4, 2.0}, {0, 0}};
    for (auto& c : cases) EXPECT_DOUBLE_EQ(c[1], fonts.haloWidth(c[0])) << c[0];
}

TEST_F(FontHandlerTest, CellIsStyleMaximumUntilTheGlyphIsDrawn) {
    auto* style = world.roadStyle("cell-test", {}, 0, 0);
    int w0 = 0, h0 = 0;
    fonts.getCharDim('i', style, w0, h0);
    auto image = fonts.getCharBitmap('i', style);
    ASSERT_FALSE(image.isNull());
    int w1 = 0, h1 = 0;
    fonts.getCharDim('i', style, w1, h1);
    EXPECT_EQ(image->width(), w1);
    EXPECT_GT(w0, w1) << "a narrow letter is narrower than the style's widest cell";
}

TEST_F(FontHandlerTest, MissingCharacterIsNeverCached) {
    auto* style = world.roadStyle("missing-test", {}, 0, 0);
    EXPECT_TRUE(fonts.getCharBitmap(0x0001, style).isNull());
    EXPECT_TRUE(fonts.getBitMapCache("missing-test", 0x0001).isNull());
    EXPECT_TRUE(fonts.getCharBitmap(0x0001, style).isNull());
}

TEST_F(FontHandlerTest, SameStyleTwiceSetsTheEngineUpOnce) {
    auto* a = world.roadStyle("switch-a", {16}, 0, 0);
    auto* b = world.roadStyle("switch-b", {16, 0xFF000000, 2}, 0, 0);
    fonts.setFontStyle(a);
    int before = fonts.styleSwitches();
    fonts.setFontStyle(a);
    EXPECT_EQ(before, fonts.styleSwitches());
    fonts.setFontStyle(b);
    EXPECT_EQ(before + 1, fonts.styleSwitches()) << "a different halo is a different look";
}

TEST_F(FontHandlerTest, IconEntryIsNotTakenForAGlyph) {
    auto* style = world.roadStyle("icon-clash", {}, 0, 0);
    auto icon = FontHandlerFreeType::createTextureBitmap(3, 3, gfx::PixelFormat::kARGB8888);
    fonts.putBitMapCache("icon-clash", 'x', icon);
    EXPECT_EQ(icon.getPointer(), fonts.getBitMapCache("icon-clash", 'x').getPointer());
    auto glyph = fonts.getCharBitmap('x', style);
    ASSERT_FALSE(glyph.isNull());
    EXPECT_NE(icon.getPointer(), glyph.getPointer());
}

TEST_F(FontHandlerTest, HaloColourSurroundsTheFontColour) {
    auto* style = world.roadStyle("halo-look", {20, 0xFF0000FF, 4, 0xFFFFFF00}, 0, 0);
    auto glyph = fonts.getCharBitmap(0x4EAC, style);
    ASSERT_FALSE(glyph.isNull());
    int blue = 0, yellow = 0;
    for (int y = 0; y < glyph->height(); ++y)
        for (int x = 0; x < glyph->width(); ++x) {
            uint32_t c = glyph->image->getColor(x, y);
            if ((c >> 24) < 200) continue;
            if ((c & 0xFF) > 200 && ((c >> 16) & 0xFF) < 60) ++blue;
            if ((c & 0xFF) < 60 && ((c >> 16) & 0xFF) > 200) ++yellow;
        }
    EXPECT_GT(blue, 10);
    EXPECT_GT(yellow, 10);
}

TEST(ImageCacheTest, LeastRecentlyUsedGoesFirstAndGetProtects) {
    ImageCache cache;
    cache.setCapacity(100);
    for (int i = 0; i < 100; ++i) cache.put("s", uint16_t(i), nullptr, 1, 1);
    cache.get("s", 0);
    cache.put("s", 100, nullptr, 1, 1);
    EXPECT_EQ(1, cache.get("s", 0).width);
    EXPECT_EQ(0, cache.get("s", 1).width) << "entry 1 was the least recent";
    cache.put("s", 5, nullptr, 7, 7);
    EXPECT_EQ(100, cache.used());
    EXPECT_EQ(7, cache.get("s", 5).width);
}

TEST(ImageCacheTest, CountsRequestsAndHitsButIconsAreNoHits) {
    ImageCache cache;
    cache.put("icon", ImageCache::kIconCode, nullptr, 0, 0);
    cache.put("a", 'a', nullptr, 3, 3);
    cache.get("icon", ImageCache::kIconCode);
    cache.get("absent", 'z');
    cache.get("a", 'a');
    cache.get("b", 'a');
    EXPECT_EQ(4, cache.requests());
    EXPECT_EQ(1, cache.hits());
}

}  // namespace
