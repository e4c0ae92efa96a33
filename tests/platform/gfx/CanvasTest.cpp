// Canvas state, masks, filters and text measuring.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ColorMatrix.h"
#include "platform/gfx/FontFile.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/Paint.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/Typeface.h"
#include "tests/fixtures/FifoRelease.h"

namespace gfx {
namespace {

Bitmap white(int w, int h) {
    Bitmap b;
    b.allocPixels(PixelFormat::kARGB8888, w, h);
    b.eraseColor(kWhite);
    return b;
}

int inkPixels(const Bitmap& b) {
    int n = 0;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) n += redOf(b.getColor(x, y)) < 128;
    }
    return n;
}

TEST(Canvas, ClipHoldsUntilRestore) {
    Bitmap b = white(20, 20);
    Canvas c(b);
    Paint red;
    red.color = 0xFFFF0000;
    c.save();
    c.clipRect({5, 5, 10, 10});
    c.drawColor(0xFF0000FF);
    c.restore();
    c.drawRect({15, 15, 20, 20}, red);
    c.flush();
    EXPECT_EQ(b.getColor(7, 7), 0xFF0000FF);
    EXPECT_EQ(b.getColor(4, 7), kWhite);
    EXPECT_EQ(b.getColor(10, 10), kWhite);
    EXPECT_EQ(b.getColor(17, 17), 0xFFFF0000);
    // Restoring past the first state does nothing.
    c.restore();
    c.restoreToCount(0);
    EXPECT_EQ(c.saveCount(), 1);
}

TEST(Canvas, TransformsMoveDrawing) {
    Bitmap b = white(20, 20);
    Canvas c(b);
    c.translate(10, 0);
    c.scale(2, 2);
    Paint p;
    c.drawRect({0, 0, 2, 2}, p);
    c.flush();
    EXPECT_EQ(b.getColor(13, 3), kBlack);
    EXPECT_EQ(b.getColor(9, 3), kWhite);
    EXPECT_EQ(b.getColor(13, 5), kWhite);
    const Matrix m = c.totalMatrix();
    EXPECT_EQ(m.map({1, 1}).x, 12);
}

// One bad feature must not silence the rest of the tile.
TEST(Canvas, BadInputIsIgnoredAndLaterDrawsStillLand) {
    Bitmap b = white(16, 16);
    Canvas c(b);
    const float nan = std::nanf("");
    c.scale(0, 0);
    c.concat({nan, 0, 0, 0, 1, 0});
    Path bad;
    bad.moveTo(0, 0);
    bad.lineTo(nan, 5);
    Paint p;
    c.drawPath(bad, p);
    Paint negative;
    negative.style = Paint::Style::kStroke;
    negative.strokeWidth = -3;
    Path ok;
    ok.moveTo(0, 0);
    ok.lineTo(10, 10);
    c.drawPath(ok, negative);
    Paint text;
    text.textSize = nan;
    c.drawText("A", 2, 10, text);
    Bitmap src;
    src.allocPixels(PixelFormat::kARGB8888, 2, 2);
    c.drawBitmapRect(src, nullptr, {0, 0, INFINITY, 4});
    Bitmap tooWide;  // wider than Cairo's surfaces go
    ASSERT_TRUE(tooWide.allocPixels(PixelFormat::kARGB8888, 40000, 1));
    c.drawBitmap(tooWide, 0, 0);
    c.drawRect({2, 2, 6, 6}, p);
    c.flush();
    EXPECT_EQ(b.getColor(3, 3), kBlack);
    EXPECT_EQ(b.getColor(8, 8), kWhite);
}

TEST(Canvas, A8BitmapIsAMaskInThePaintColour) {
    Bitmap mask;
    ASSERT_TRUE(mask.allocPixels(PixelFormat::kA8, 4, 4));
    mask.eraseColor(0xFF000000);
    Bitmap b = white(8, 8);
    Canvas c(b);
    Paint p;
    p.color = 0xFF00FF00;
    c.drawBitmap(mask, 2, 2, &p);
    c.flush();
    EXPECT_EQ(b.getColor(3, 3), 0xFF00FF00);
    EXPECT_EQ(b.getColor(1, 1), kWhite);
}

TEST(Canvas, PaintAlphaFadesBitmaps) {
    Bitmap src;
    src.allocPixels(PixelFormat::kARGB8888, 2, 2);
    src.eraseColor(kBlack);
    Bitmap b = white(4, 4);
    Canvas c(b);
    Paint half;
    half.color = 0x80000000;
    c.drawBitmap(src, 0, 0, &half);
    c.flush();
    EXPECT_NEAR(int(redOf(b.getColor(1, 1))), 127, 2);
}

TEST(Canvas, ClearReplacesPixelsWithTransparency) {
    Bitmap b = white(4, 4);
    Canvas c(b);
    c.clear(kTransparent);
    c.flush();
    EXPECT_EQ(b.getColor(2, 2), kTransparent);
}

TEST(Canvas, SaturationOneKeepsColoursAndFilterApplies) {
    const Argb c = 0xFF3388CC;
    EXPECT_EQ(ColorMatrix::saturation(1).apply(c), c);
    const Argb grey = ColorMatrix::saturation(0).apply(0xFF00FF00);
    EXPECT_EQ(redOf(grey), 182u);
    EXPECT_EQ(blueOf(grey), 182u);
    // Products apply the right-hand matrix first.
    const ColorMatrix addRed({1, 0, 0, 0, 100, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
    EXPECT_EQ((ColorMatrix::saturation(0) * addRed).apply(kBlack), 0xFF151515);
    EXPECT_EQ((addRed * ColorMatrix::saturation(0)).apply(kBlack), 0xFF640000);
}

TEST(Path, MeasureGivesPositionAndTangent) {
    Path p;
    p.moveTo(0, 0);
    p.lineTo(10, 0);
    p.lineTo(10, 10);
    const PathMeasure m(p);
    EXPECT_FLOAT_EQ(m.length(), 20);
    Point pos, tan;
    ASSERT_TRUE(m.posTan(15, &pos, &tan));
    EXPECT_FLOAT_EQ(pos.x, 10);
    EXPECT_FLOAT_EQ(pos.y, 5);
    EXPECT_FLOAT_EQ(tan.y, 1);
    EXPECT_FALSE(m.posTan(21, &pos, &tan));
    EXPECT_FALSE(m.posTan(-1, &pos, &tan));
    EXPECT_FALSE(PathMeasure(Path()).posTan(0, &pos, &tan));
}

TEST(Text, DefaultFaceHasChineseAndLatinGlyphs) {
    auto face = FontRegistry::sharedInstance().defaultTypeface();
    ASSERT_TRUE(face);
    EXPECT_FALSE(FontRegistry::sharedInstance().defaultFontFile().empty());
    EXPECT_TRUE(face->hasGlyph(U'中'));
    EXPECT_TRUE(face->hasGlyph(U'A'));
    EXPECT_FALSE(FontRegistry::sharedInstance().fontFileFor("no such family").empty());
    EXPECT_TRUE(FontRegistry::sharedInstance().typeface("sans-serif"));
}

TEST(Text, MeasuresScaleWithSizeAndSumGlyphAdvances) {
    auto face = FontRegistry::sharedInstance().defaultTypeface();
    ASSERT_TRUE(face);
    const GlyphRun run = face->layout("北京A1", 20);
    ASSERT_EQ(run.glyphs.size(), 4u);
    float sum = 0;
    for (float a : run.advances) sum += a;
    EXPECT_FLOAT_EQ(run.width, sum);
    EXPECT_NEAR(face->measureText("北京A1", 40), 2 * run.width, 0.01);
    const FontMetrics m = face->metrics(20);
    EXPECT_GT(m.ascent, 0);
    EXPECT_GT(m.descent, 0);
    EXPECT_GE(m.lineHeight, m.ascent + m.descent - 0.01f);
    // Bad UTF-8 lays out nothing instead of garbage.
    EXPECT_TRUE(face->layout("\xff\xfe", 20).glyphs.empty());
    // A size that is not a number measures nothing and spoils no later measure.
    EXPECT_TRUE(face->layout("A", std::nanf("")).glyphs.empty());
    EXPECT_EQ(face->layout("A", 20).glyphs.size(), 1u);
    EXPECT_EQ(Typeface::fromFile("/nonexistent.ttf"), nullptr);
}

TEST(Text, EveryFaceOfAFontFileReadsItsOneMapping) {
    const std::string path = FontRegistry::sharedInstance().defaultFontFile();
    ASSERT_FALSE(path.empty());
    // Mapped counts of the file in the process.
    const auto mappings = [&path] {
        std::ifstream maps("/proc/self/maps");
        int n = 0;
        for (std::string line; std::getline(maps, line);)
            if (line.size() > path.size() &&
                line.compare(line.size() - path.size(), path.size(), path) == 0)
                ++n;
        return n;
    };
    {
        const auto a = Typeface::fromFile(path), b = Typeface::fromFile(path);
        ASSERT_TRUE(a && b);
        const auto file = FontFile::open(path);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file, FontFile::open(path));
        EXPECT_EQ(mappings(), 1);
        EXPECT_TRUE(b->hasGlyph(U'中'));
    }
    for (const char* bad : {"/nonexistent.ttf", "/dev/null", "/tmp"})
        EXPECT_EQ(FontFile::open(bad), nullptr) << bad;
    // A FIFO where a font should be is refused, not waited on.
    char folder[] = "/tmp/font-fifo-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/face.ttf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        fixtures::FifoRelease release(fifo);
        EXPECT_EQ(Typeface::fromFile(fifo), nullptr);
        EXPECT_FALSE(release.fired());
    }
    std::filesystem::remove_all(folder);
}

TEST(Text, HaloAddsInkAroundGlyphs) {
    Paint p;
    p.textSize = 30;
    p.color = kBlack;
    Bitmap plain = white(80, 40);
    Canvas(plain).drawText("中A", 4, 30, p);
    p.haloColor = 0xFF000000;
    p.haloWidth = 2;
    Bitmap haloed = white(80, 40);
    Canvas(haloed).drawText("中A", 4, 30, p);
    EXPECT_GT(inkPixels(plain), 50);
    EXPECT_GT(inkPixels(haloed), inkPixels(plain) * 3 / 2);
}

TEST(Text, GlyphsPastThePathEndAreLeftOut) {
    auto face = FontRegistry::sharedInstance().defaultTypeface();
    ASSERT_TRUE(face);
    const float advance = face->measureText("I", 20);
    Path line;
    line.moveTo(0, 20);
    line.lineTo(advance * 2.2f, 20);  // room for the middles of two glyphs
    Paint p;
    p.textSize = 20;
    Bitmap two = white(100, 30), many = white(100, 30);
    Canvas(two).drawTextOnPathHV("II", line, 0, 0, p);
    Canvas(many).drawTextOnPathHV("IIIIII", line, 0, 0, p);
    EXPECT_GT(inkPixels(two), 0);
    EXPECT_EQ(inkPixels(many), inkPixels(two));
}

// Raster and label workers draw text with the same faces at the same time.
TEST(Text, WorkersSharingAFaceDrawTheSameAsOneAlone) {
    auto draw = [](Bitmap& b) {
        Canvas c(b);
        Paint p;
        p.haloColor = kWhite;
        p.haloWidth = 1.5f;
        for (int i = 0; i < 20; ++i) {
            p.textSize = 10.0f + float(i % 7);
            c.drawText("北京西站 A12", 2, 10.0f + float(i) * 3, p);
        }
    };
    Bitmap alone = white(120, 80);
    draw(alone);
    std::vector<Bitmap> results;
    for (int i = 0; i < 4; ++i) results.push_back(white(120, 80));
    std::vector<std::thread> workers;
    for (auto& b : results) workers.emplace_back([&b, &draw] { draw(b); });
    for (auto& w : workers) w.join();
    for (const auto& b : results) {
        EXPECT_EQ(std::memcmp(b.pixels(), alone.pixels(), alone.byteSize()), 0);
    }
}

}  // namespace
}  // namespace gfx

// The canvas's own aliased fill must set exactly the pixels Cairo's would: random polygons with
// whole, half and odd coordinates, diagonal edges through pixel middles, crossing contours and
// holes under both fill rules, contours left open, under a translation and a clip. A polygon
// reaching past the clip is left to drawPath, as its caller then draws it that way.
TEST(Canvas, AliasedFillSetsThePixelsDrawPathSets) {
    uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(range));
    };
    const float steps[] = {1.0f, 0.5f, 0.25f, 0.1f, 1.0f / 3};
    int filledOwn = 0;
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        gfx::Path path;
        path.setFillType(round % 2 ? gfx::Path::FillType::kEvenOdd : gfx::Path::FillType::kWinding);
        const float step = steps[round % 5];
        for (int contour = 0, n = 1 + next(3); contour < n; ++contour) {
            for (int k = 0, points = 3 + next(6); k < points; ++k) {
                const float x = float(next(76)) * step * 2, y = float(next(110)) * step;
                k == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
            }
            if (next(2)) path.close();
        }
        bool own = false;
        const auto draw = [&](bool tryOwn) {
            gfx::Bitmap pixels;
            pixels.allocPixels(gfx::PixelFormat::kARGB8888, 160, 120);
            gfx::Canvas canvas(pixels);
            canvas.clear(0xFFEFEFEF);
            if (round % 3 == 1) canvas.translate(1, 2);
            if (round % 4 == 2) canvas.clipRect(gfx::Rect{2, 1, 158, 118});
            const gfx::Argb colour = 0xFF102030u + uint32_t(round);
            if (!tryOwn || !(own = canvas.fillAliased(path, colour))) {
                gfx::Paint paint;
                paint.color = colour;
                canvas.drawPath(path, paint);
            }
            canvas.flush();
            std::vector<uint32_t> out;
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x) out.push_back(pixels.getColor(x, y));
            return out;
        };
        const std::vector<uint32_t> mine = draw(true), cairo = draw(false);
        filledOwn += own;
        size_t differing = 0;
        for (size_t i = 0; i < mine.size(); ++i) differing += mine[i] != cairo[i];
        EXPECT_EQ(differing, 0u) << "round " << round;
    }
    EXPECT_GT(filledOwn, kRounds / 2);
}

TEST(Canvas, AliasedFillLeavesTurnedOrSeeThroughFillsToDrawPath) {
    gfx::Bitmap pixels;
    pixels.allocPixels(gfx::PixelFormat::kARGB8888, 16, 16);
    gfx::Canvas canvas(pixels);
    gfx::Path square;
    square.addRect(gfx::Rect{2, 2, 10, 10});
    EXPECT_FALSE(canvas.fillAliased(square, 0x80FF0000));
    canvas.scale(2, 2);
    EXPECT_FALSE(canvas.fillAliased(square, 0xFFFF0000));
    canvas.flush();
    EXPECT_EQ(pixels.getColor(5, 5), 0u);
}
