#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "mapengine/annot/font/fe_canvas.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/Typeface.h"

namespace {

class GlyphCanvasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(FE_OK, fe_create(&engine_));
        std::string file = gfx::FontRegistry::sharedInstance().defaultFontFile();
        ASSERT_FALSE(file.empty()) << "a CJK font must be installed";
        ASSERT_EQ(FE_OK, fe_create_file_face(engine_, file.c_str()));
        ASSERT_EQ(0, fe_set_char_size(engine_, 16));
    }
    void TearDown() override { fe_destroy(engine_); }

    fe_canvas* draw(uint16_t code, const uint8_t* outline, int minHeight, int& w, int& h) {
        const uint8_t fill[4] = {0, 0, 0, 255};
        fe_canvas* canvas = nullptr;
        fe_draw_one_text(engine_, &code, 1, fill, outline, &canvas, 0, 14, minHeight, &w, &h, 0);
        return canvas;
    }

    fe_engine_tag* engine_ = nullptr;
};

TEST_F(GlyphCanvasTest, MissingCharacterGivesNoCanvasAndLeavesOutputs) {
    int w = -7, h = -9;
    EXPECT_EQ(nullptr, draw(0x0001, nullptr, 0, w, h));
    EXPECT_EQ(-7, w);
    EXPECT_EQ(-9, h);
}

TEST_F(GlyphCanvasTest, HaloWidensTheCellEvenWithoutHaloColour) {
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    fe_canvas* plain = draw(0x56FD, nullptr, 0, w0, h0);
    ASSERT_NE(nullptr, plain);
    fe_set_outline_width(engine_, 2.0);
    fe_canvas* wide = draw(0x56FD, nullptr, 0, w1, h1);
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(w0 + 4, w1);
    EXPECT_EQ(h0 + 4, h1);
    fe_canvas_destroy(plain);
    fe_canvas_destroy(wide);
}

TEST_F(GlyphCanvasTest, CanvasIsNeverLowerThanMinimumHeight) {
    int w = 0, h = 0;
    fe_canvas* dot = draw('.', nullptr, 30, w, h);
    ASSERT_NE(nullptr, dot);
    EXPECT_EQ(30, h);
    EXPECT_EQ(30, dot->height);
    fe_canvas_destroy(dot);
}

TEST_F(GlyphCanvasTest, FillReplacesHaloWhereTheGlyphCovers) {
    const uint8_t red[4] = {255, 0, 0, 255};
    fe_set_outline_width(engine_, 1.0);
    int w = 0, h = 0;
    fe_canvas* canvas = draw(0x56FD, red, 0, w, h);
    ASSERT_NE(nullptr, canvas);
    int black = 0, redish = 0;
    auto* px = static_cast<uint8_t*>(canvas->pixels);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = px + 4 * i;
        if (p[3] > 200 && p[0] < 40 && p[1] < 40) ++black;
        if (p[3] > 200 && p[0] > 200 && p[1] < 40) ++redish;
    }
    EXPECT_GT(black, 10);
    EXPECT_GT(redish, 10);
    fe_canvas_destroy(canvas);
}

TEST_F(GlyphCanvasTest, MaxMeasureDependsOnlyOnLength) {
    const uint16_t a[3] = {'a', 'b', 'c'}, b[3] = {0x56FD, 0x4EAC, 'W'};
    int wa = 0, ha = 0, wb = 0, hb = 0;
    ASSERT_EQ(FE_OK, fe_measure_max_horizontal_text(engine_, a, 3, &wa, &ha));
    ASSERT_EQ(FE_OK, fe_measure_max_horizontal_text(engine_, b, 3, &wb, &hb));
    EXPECT_EQ(wa, wb);
    EXPECT_GT(wa, 0);
}

TEST_F(GlyphCanvasTest, TheLabelsAndTheInterfaceReadOneMappingOfTheFont) {
    const std::string path = gfx::FontRegistry::sharedInstance().defaultFontFile();
    const auto ui = gfx::Typeface::fromFile(path);
    ASSERT_NE(ui, nullptr);
    int w = 0, h = 0;
    fe_canvas_destroy(draw(0x4E2D, nullptr, 0, w, h));
    EXPECT_TRUE(ui->hasGlyph(U'中'));
    std::ifstream maps("/proc/self/maps");
    int mappings = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= path.size() &&
            line.compare(line.size() - path.size(), path.size(), path) == 0)
            ++mappings;
    EXPECT_EQ(mappings, 1);
}

TEST(GlyphCanvasMisuse, EngineWithoutFaceIsRefusedNotFatal) {
    fe_engine_tag* engine = nullptr;
    ASSERT_EQ(FE_OK, fe_create(&engine));
    EXPECT_EQ(FE_FAIL, fe_create_file_face(engine, "/nonexistent/font.ttf"));
    EXPECT_NE(0, fe_set_char_size(engine, 16));
    int w = 0, h = 0, bx = 0, by = 0;
    const uint16_t text[1] = {'a'};
    EXPECT_NE(FE_OK, fe_measure_horizontal_text(engine, text, 1, &w, &h, &bx, &by));
    EXPECT_NE(FE_OK, fe_measure_horizontal_text(engine, text, 0, &w, &h, &bx, &by));
    fe_canvas* canvas = nullptr;
    EXPECT_NE(FE_OK,
              fe_draw_one_text(engine, text, 1, nullptr, nullptr, &canvas, 0, 0, 0, &w, &h, 0));
    EXPECT_EQ(nullptr, canvas);
    fe_destroy(engine);
}

TEST(GlyphPixelFormats, FieldsRoundTripThroughEachFormat) {
    struct Case {
        int format;
        int r, g, b, a;  // expected read-back of (255, 128, 64, 200)
    } cases[] = {{FE_BGRA_8888, 255, 128, 64, 200},
                 {FE_BGRA_4444, 255, 136, 68, 204},
                 {FE_BGR_565, 255, 131, 71, 255}};
    for (const Case& c : cases) {
        const fe_pixel_ops* ops = fe_pixel_ops_registry[c.format];
        uint8_t pixel[4] = {};
        ops->set_argb(pixel, 200, 255, 128, 64);
        EXPECT_EQ(c.r, ops->get_r(pixel)) << c.format;
        EXPECT_EQ(c.g, ops->get_g(pixel)) << c.format;
        EXPECT_EQ(c.b, ops->get_b(pixel)) << c.format;
        EXPECT_EQ(c.a, ops->get_a(pixel)) << c.format;
    }
    EXPECT_EQ(nullptr, fe_pixel_ops_registry[FE_FORMAT_COUNT]);
}

}  // namespace
