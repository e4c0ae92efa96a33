// The screen drawing context, images and text, checked on pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Sandbox.h"

namespace gfx {
namespace {

constexpr Argb kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

bool near(Argb a, Argb b, int tol = 3) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tol) return false;
    }
    return true;
}

// A w × h image at a scale: red caps of `cap` pixels on every side around a blue middle.
std::shared_ptr<Image> capped(int w, int h, int cap, double scale) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool edge = x < cap || y < cap || x >= w - cap || y >= h - cap;
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = edge ? 0 : 255, p[1] = 0, p[2] = edge ? 255 : 0, p[3] = 255;
        }
    }
    return Image::fromPixels(std::move(px), w, h, scale);
}

TEST(ScreenContext, PathsFillStrokeAndClipAtScale) {
    auto ctx = Context::bitmap(40, 20, 2);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->pixelWidth(), 80);
    EXPECT_EQ(ctx->pixel(10, 10), kTransparent);
    ctx->setFillColor(Color::hex(0xFF0000));
    ctx->beginPath();
    ctx->addRoundedRect({0, 0, 20, 20}, 10);  // a full circle
    ctx->fill();
    EXPECT_EQ(ctx->pixel(20, 20), kRed);        // centre, in pixels
    EXPECT_EQ(ctx->pixel(1, 1), kTransparent);  // cut corner

    ctx->save();
    ctx->clipToRect({20, 0, 10, 20});
    ctx->setFillColor(Color::hex(0x0000FF));
    ctx->fillRect({0, 0, 40, 20});
    ctx->restore();
    EXPECT_EQ(ctx->pixel(50, 20), kBlue);
    EXPECT_EQ(ctx->pixel(70, 20), kTransparent);  // outside the clip

    ctx->beginPath();
    ctx->arc(35, 10, 4, 0, M_PI, false);  // lower half, y downwards
    ctx->closePath();
    EXPECT_TRUE(ctx->pathContains({35, 12}));
    EXPECT_FALSE(ctx->pathContains({35, 8}));
    ctx->setLineWidth(2);
    EXPECT_TRUE(ctx->strokeContains({39, 10}));
}

TEST(ScreenContext, GradientExtendsOnlyWhereAsked) {
    auto ctx = Context::bitmap(30, 4, 1);
    ctx->drawLinearGradient({Color::hex(0xFF0000), Color::hex(0x0000FF)}, {0, 1}, {10, 0}, {20, 0},
                            false, true);
    EXPECT_EQ(ctx->pixel(5, 2), kTransparent);  // before the start: not extended
    EXPECT_TRUE(near(ctx->pixel(10, 2), kRed, 16));
    EXPECT_EQ(ctx->pixel(28, 2), kBlue);  // after the end: extended
}

TEST(ScreenContext, ShadowFallsOffsetAndBlurred) {
    auto ctx = Context::bitmap(40, 40, 1);
    ctx->setShadow({6, 6}, 2, Color{0, 0, 0, 1});
    ctx->setFillColor(Color::hex(0x00FF00));
    ctx->fillRect({10, 10, 10, 10});
    EXPECT_EQ(ctx->pixel(15, 15), kGreen);
    EXPECT_EQ(alphaOf(ctx->pixel(22, 22)), 255u);       // well inside the shadow
    const unsigned edge = alphaOf(ctx->pixel(26, 22));  // at the shadow's blurred edge
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 255u);
    EXPECT_EQ(ctx->pixel(5, 5), kTransparent);
}

TEST(ScreenContext, ShadowsFollowTheScaleAndReachInFromOffTheSurface) {
    auto ctx = Context::bitmap(40, 20, 2);
    ctx->setShadow({10, 0}, 0, Color::hex(0x0000FF));
    ctx->setFillColor(Color::hex(0xFF0000));
    ctx->fillRect({-10, 5, 12, 4});  // mostly off the left edge; its shadow lands at 0..12
    EXPECT_EQ(ctx->pixel(2, 12), kRed);
    EXPECT_EQ(ctx->pixel(10, 12), kBlue);
    EXPECT_EQ(ctx->pixel(23, 12), kBlue);
    EXPECT_EQ(ctx->pixel(25, 12), kTransparent);
    EXPECT_EQ(ctx->pixel(10, 8), kTransparent);

    // Images and text cast theirs too, offset in points.
    ctx->drawImage(capped(4, 4, 0, 2).get(), {30, 2, 2, 2});
    EXPECT_EQ(ctx->pixel(61, 5), kBlue);  // the image is blue, its shadow blue 10 points on
    EXPECT_EQ(ctx->pixel(61 + 20, 5), kTransparent);
    auto text = Context::bitmap(60, 30, 2);
    text->setShadow({0, 5}, 1, Color::hex(0x00FF00));
    text->setFillColor(Color::hex(0xFF0000));
    text->drawText("HH", ns::Point{2, 2}, Font::system(14));
    int shade = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 120; ++x) shade += (text->pixel(x, y) & 0xFFFFFF) == 0x00FF00;
    }
    EXPECT_GT(shade, 30);
}

TEST(ScreenContext, StretchCapsKeepTheirSizeAndTheMiddleStretches) {
    auto image = capped(10, 10, 3, 1)->stretchable(3, 3);
    auto ctx = Context::bitmap(60, 20, 2);
    ctx->drawImage(image.get(), {0, 0, 60, 20});
    // Caps are 3 points (6 pixels) wide at every size; everything between is the middle.
    EXPECT_EQ(ctx->pixel(2, 20), kRed);
    EXPECT_EQ(ctx->pixel(5, 20), kRed);
    EXPECT_EQ(ctx->pixel(8, 20), kBlue);
    EXPECT_EQ(ctx->pixel(110, 20), kBlue);
    EXPECT_EQ(ctx->pixel(117, 20), kRed);
    EXPECT_EQ(ctx->pixel(60, 38), kRed);

    // Drawn smaller than its caps, the caps shrink together instead of overlapping.
    auto small = Context::bitmap(4, 4, 1);
    small->drawImage(image.get(), {0, 0, 4, 4});
    EXPECT_EQ(small->pixel(0, 0), kRed);
}

TEST(ScreenContext, NamedImagesFollowScaleAndScreenAndMissOnUnknownNames) {
    platform::test::Sandbox sandbox;
    const std::string res = sandbox.root() + "/res";
    ASSERT_TRUE(ns::files::makeDirectories(res));
    ASSERT_TRUE(capped(4, 4, 1, 1)->writePng(res + "/pin.png"));
    ASSERT_TRUE(capped(8, 8, 1, 1)->writePng(res + "/pin@2x.png"));
    ASSERT_TRUE(capped(8, 10, 1, 1)->writePng(res + "/pin-568h@2x.png"));
    setenv("ZUVO_RESOURCES", res.c_str(), 1);
    struct Case {
        double scale;
        double height;
        int pixelHeight;
        double pointHeight;
    } cases[] = {{1, 480, 4, 4}, {2, 480, 8, 4}, {2, 568, 10, 5}};
    for (const Case& c : cases) {
        ns::Device d;
        d.scale = c.scale;
        d.screen = {320, c.height};
        ns::test::setDevice(d);
        Image::clearCache();
        auto image = Image::named("pin");
        ASSERT_TRUE(image) << c.scale << " " << c.height;
        EXPECT_EQ(image->pixelHeight(), c.pixelHeight);
        EXPECT_DOUBLE_EQ(image->size().height, c.pointHeight);
    }
    EXPECT_EQ(Image::named("no-such-picture"), nullptr);
    auto ctx = Context::bitmap(4, 4, 1);
    ctx->drawImage(Image::named("no-such-picture").get(), {0, 0, 4, 4});
    EXPECT_EQ(ctx->pixel(2, 2), kTransparent);
    unsetenv("ZUVO_RESOURCES");
    Image::clearCache();
}

TEST(ScreenContext, ImagesRoundTripThroughPngAndRefuseGarbage) {
    auto image = capped(6, 5, 2, 2);
    std::vector<uint8_t> png;
    ASSERT_TRUE(image->encodePng(png));
    auto back = Image::fromBytes(png.data(), png.size(), 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 6);
    EXPECT_DOUBLE_EQ(back->size().width, 3);
    EXPECT_EQ(back->pixel(0, 0), kRed);
    EXPECT_EQ(back->pixel(3, 2), kBlue);
    png.resize(png.size() / 2);
    EXPECT_EQ(Image::fromBytes(png.data(), png.size()), nullptr);
}

std::u32string lineText(const Font& font, const Font::Line& line, const std::u32string& alphabet) {
    // Maps glyphs back to characters by laying out each letter alone.
    std::u32string out;
    for (const auto& g : line.glyphs) {
        out += U' ';  // a blank alone lays out as nothing, so whatever matches no letter is one
        for (char32_t c : alphabet) {
            std::string utf8;
            if (c < 0x80) {
                utf8 = char(c);
            } else {
                utf8 = "\xE2\x80\xA6";  // the one non-ASCII letter used: "…"
            }
            const auto one = font.layout(utf8, 0, LineBreak::kClip, 1);
            if (!one.empty() && !one[0].glyphs.empty() && one[0].glyphs[0].index == g.index &&
                one[0].glyphs[0].face == g.face) {
                out.back() = c;
                break;
            }
        }
    }
    return out;
}

TEST(ScreenContext, LineBreakModesWrapAndTruncate) {
    // Monospaced, so a width of four letters holds exactly four letters, blanks included.
    const Font font = Font::named("monospace", 16);
    ASSERT_TRUE(font.valid());
    const std::u32string alphabet = U"abcdefghijklmnopqrstuvwxyz \u2026";
    const double w = font.measure("abcd").width + 0.01;
    struct Case {
        const char* text;
        LineBreak mode;
        int maxLines;
        std::vector<std::u32string> lines;
    } cases[] = {
        {"abcdef ghij", LineBreak::kWordWrap, 0, {U"abcd", U"ef", U"ghij"}},
        {"abcdef ghij", LineBreak::kCharWrap, 0, {U"abcd", U"ef g", U"hij"}},
        {"abcd\n\nef", LineBreak::kWordWrap, 0, {U"abcd", U"", U"ef"}},
        {"abcd efgh ij", LineBreak::kTail, 1, {U"abc\u2026"}},
        {"abcd efgh ij", LineBreak::kHead, 1, {U"\u2026 ij"}},
        {"abcd efgh ij", LineBreak::kMiddle, 1, {U"ab\u2026j"}},
        {"abcd efgh ij", LineBreak::kTail, 2, {U"abcd", U"efg\u2026"}},
        {"abcd efgh ij", LineBreak::kClip, 1, {U"abcd"}},
        {"abc", LineBreak::kTail, 1, {U"abc"}},
    };
    for (const Case& c : cases) {
        const auto lines = font.layout(c.text, w, c.mode, c.maxLines);
        std::vector<std::u32string> got;
        for (const auto& l : lines) {
            got.push_back(lineText(font, l, alphabet));
            EXPECT_LE(l.width, w) << c.text;
        }
        EXPECT_TRUE(got == c.lines) << c.text << " mode " << int(c.mode);
    }
}

TEST(ScreenContext, ChineseWrapKeepsPunctuationWithItsWords) {
    const Font font = Font::system(15);
    const double twelve = font.measure("确定要清除全部搜索历史吗").width + 0.01;
    const double three = font.measure("前往《").width + 0.01;
    struct Case {
        const char* text;
        double width;
        std::vector<size_t> glyphs;
    } cases[] = {
        // The question mark does not open the second line alone: its word goes with it.
        {"确定要清除全部搜索历史吗？", twelve, {11, 2}},
        // An opening bracket does not close a line.
        {"前往《人民路》", three, {2, 3, 2}},
    };
    for (const Case& c : cases) {
        std::vector<size_t> got;
        for (const auto& l : font.layout(c.text, c.width, LineBreak::kWordWrap, 0))
            got.push_back(l.glyphs.size());
        EXPECT_EQ(got, c.glyphs) << c.text;
    }
}

TEST(ScreenContext, CharWrapHonoursItsOwnBreaks) {
    const Font font = Font::system(16);
    const auto lines =
        font.layout("abcdefgh", font.measure("abc").width + 0.01, LineBreak::kCharWrap, 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].glyphs.size(), 2u);
}

TEST(ScreenContext, TextDrawsInItsColourAndSkipsInvalidUtf8) {
    const Font font = Font::system(20);
    EXPECT_NEAR(font.measure("ab\xFF\xC0"
                             "cd")
                    .width,
                font.measure("abcd").width, 1e-9);
    EXPECT_GT(font.measure("前方路口").width, font.measure("ab").width);
    auto ctx = Context::bitmap(100, 30, 1);
    ctx->setFillColor(Color::hex(0x0000FF));
    const ns::Size used = ctx->drawText(
        "ab\xFF\xE5\x89"
        "cd",
        ns::Rect{0, 0, 100, 30}, font);
    EXPECT_NEAR(used.width, font.measure("abcd").width, 1e-9);
    int ink = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 100; ++x) {
            const Argb p = ctx->pixel(x, y);
            if (alphaOf(p) == 255) {
                EXPECT_EQ(p, kBlue);
                ++ink;
            }
        }
    }
    EXPECT_GT(ink, 20);
}

TEST(ScreenContext, RunsKeepTheirFontsColoursAndUnderlines) {
    const Font small = Font::system(12), big = Font::boldSystem(24);
    std::vector<TextRun> runs{{"ab", small, Color::hex(0xFF0000), false},
                              {"CD", big, Color::hex(0x0000FF), true}};
    const ns::Size size = measureRuns(runs, {});
    EXPECT_NEAR(size.width, small.measure("ab").width + big.measure("CD").width, 1e-9);
    EXPECT_NEAR(size.height, big.lineHeight(), 1e-9);  // the taller font sets the line

    auto ctx = Context::bitmap(120, 40, 1);
    ctx->drawRuns(runs, {0, 0, 120, 40});
    const double split = small.measure("ab").width;
    int red = 0, blue = 0, redRight = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            const Argb p = ctx->pixel(x, y);  // anti-aliased ink keeps its colour, not its alpha
            if (alphaOf(p) > 100 && (p & 0xFFFFFF) == (kRed & 0xFFFFFF))
                ++red, redRight += x > split + 1;
            if (alphaOf(p) > 100 && (p & 0xFFFFFF) == (kBlue & 0xFFFFFF)) ++blue;
        }
    }
    EXPECT_GT(red, 5);
    EXPECT_EQ(redRight, 0);
    EXPECT_GT(blue, 40);
    // The underline runs under the blue run only, below its baseline.
    const int underline = int(big.ascender() + big.descender() / 2 + big.pointSize() / 30);
    const Argb under = ctx->pixel(int(split + big.measure("CD").width / 2), underline);
    EXPECT_EQ(under & 0xFFFFFF, kBlue & 0xFFFFFF);
    EXPECT_GT(alphaOf(under), 100u);
    EXPECT_EQ(ctx->pixel(int(split / 2), underline), kTransparent);

    // Wrapped, the runs share one paragraph.
    const auto lines = layoutRuns({{"ab ", small, {}, false}, {"cd ef", small, {}, false}},
                                  small.measure("ab cd").width + 0.01, LineBreak::kWordWrap, 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].glyphs.back().run, 1u);
}

TEST(ScreenContext, ZeroAndHugeSurfacesAreRefused) {
    EXPECT_EQ(Context::bitmap(0, 10, 2), nullptr);
    EXPECT_EQ(Context::bitmap(100000, 100000, 2), nullptr);
    EXPECT_EQ(Image::fromPixels({}, 0, 0, 1), nullptr);
}

}  // namespace
}  // namespace gfx
