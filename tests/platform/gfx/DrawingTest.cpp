// Drawing cases rendered into every format the engine draws into, checked on pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ColorMatrix.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/Paint.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/Typeface.h"

namespace gfx {
namespace {

constexpr int kSize = 96;
constexpr Argb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr Argb kYellow = 0xFFFFFF00, kGrey = 0xFF888888;

// A pixel the case expects; with a radius, any pixel that near may match (anti-aliased ink).
struct Probe {
    std::string name;
    int x, y;
    Argb expected;
    int radius = 0;
};

struct DrawCase {
    std::string name;
    Argb background;
    std::function<void(Canvas&, PixelFormat)> draw;
    std::function<std::vector<Probe>()> probes;
};

int tolerance(PixelFormat f) {
    switch (f) {
        case PixelFormat::kRGB565:
            return 8;
        case PixelFormat::kARGB4444:
            return 17;
        default:
            return 3;
    }
}

bool close(Argb a, Argb b, int tol) {
    for (int shift : {24, 16, 8, 0}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tol) return false;
    }
    return true;
}

std::string hex(Argb c) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%08X", c);
    return buf;
}

Path polyline(std::initializer_list<Point> pts) {
    Path p;
    bool first = true;
    for (Point q : pts) {
        if (first)
            p.moveTo(q.x, q.y);
        else
            p.lineTo(q.x, q.y);
        first = false;
    }
    return p;
}

Paint stroke(Argb color, float width, Paint::Join join, Paint::Cap cap) {
    Paint p;
    p.color = color;
    p.style = Paint::Style::kStroke;
    p.strokeWidth = width;
    p.join = join;
    p.cap = cap;
    p.antiAlias = true;
    return p;
}

// Square ring 8..56 with the hole 24..40 as a second contour.
Path ringWithHole(bool holeReversed) {
    Path p;
    p.moveTo(8, 8), p.lineTo(56, 8), p.lineTo(56, 56), p.lineTo(8, 56);
    if (holeReversed)
        p.moveTo(24, 24), p.lineTo(24, 40), p.lineTo(40, 40), p.lineTo(40, 24);
    else
        p.moveTo(24, 24), p.lineTo(40, 24), p.lineTo(40, 40), p.lineTo(24, 40);
    return p;
}

void fillRed(Canvas& c, const Path& path) {
    Paint p;
    p.color = kRed;
    c.drawPath(path, p);
}

// The V of the join cases: apex (32, 14), width 12. Its outer bevel edge lies at y 10.9, a
// round join reaches y 8, the miter tip y 2.5.
const Path kVee = polyline({{10, 50}, {32, 14}, {54, 50}});
const Path kBar = polyline({{16, 32}, {48, 32}});

Bitmap quadrants(PixelFormat f) {
    Bitmap b;
    b.allocPixels(PixelFormat::kARGB8888, 2, 2);
    const Argb colors[4] = {kRed, kGreen, kBlue, kYellow};
    for (int i = 0; i < 4; ++i) {
        const uint32_t p =
            0xFF000000 | (blueOf(colors[i]) << 16) | (greenOf(colors[i]) << 8) | redOf(colors[i]);
        std::memcpy(b.row(i / 2) + (i % 2) * 4, &p, 4);
    }
    if (f == PixelFormat::kARGB8888) return b;
    Bitmap packed;
    packed.allocPixels(f, 2, 2);
    Canvas c(packed);
    c.drawBitmap(b, 0, 0);
    c.flush();
    return packed;
}

// Text along an arch, glyph by glyph: where each "I" stem must be if the glyph was turned to
// the path's tangent.
Path arch() {
    Path p;
    p.moveTo(6, 70);
    p.cubicTo(20, 0, 76, 0, 90, 70);
    return p;
}
constexpr float kTextSize = 24;
constexpr float kArchStart = 4;
const char* const kArchText = "IIIIIIIIIIIIII";

std::vector<Probe> archProbes() {
    auto face = FontRegistry::sharedInstance().defaultTypeface();
    const GlyphRun run = face->layout(kArchText, kTextSize);
    const Rect ink = face->inkBounds("I", kTextSize);
    const PathMeasure m(arch());
    std::vector<Probe> probes;
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        Point pos, tan;
        if (!m.posTan(kArchStart + run.x[i] + run.advances[i] / 2, &pos, &tan)) {
            ADD_FAILURE() << "glyph " << i << " off the path";
            continue;
        }
        const float lx = ink.left + ink.width() / 2 - run.advances[i] / 2;
        const float ly = ink.top + ink.height() / 2;
        const float x = pos.x + tan.x * lx - tan.y * ly, y = pos.y + tan.y * lx + tan.x * ly;
        probes.push_back({"glyph " + std::to_string(i), int(x), int(y), kBlack, 1});
    }
    return probes;
}

constexpr float kHaloX = 20, kHaloY = 60;
std::vector<Probe> haloProbes() {
    auto face = FontRegistry::sharedInstance().defaultTypeface();
    const Rect ink = face->inkBounds("H", 48);
    const int left = int(std::floor(kHaloX + ink.left));
    const int midY = int(kHaloY + ink.top + ink.height() / 2);
    return {{"stem", left + 2, midY, kBlack, 1},
            {"halo", left - 2, midY, kWhite},
            {"beyond halo", left - 8, midY, kGrey}};
}

std::vector<DrawCase> cases() {
    auto fixed = [](std::vector<Probe> p) { return [p] { return p; }; };
    std::vector<DrawCase> all;
    all.push_back({"PolygonWithHole", kWhite,
                   [](Canvas& c, PixelFormat) { fillRed(c, ringWithHole(true)); },
                   fixed({{"ring", 16, 16, kRed},
                          {"hole", 32, 32, kWhite},
                          {"outside", 4, 4, kWhite},
                          {"hole edge", 23, 32, kRed},
                          {"hole inside edge", 24, 32, kWhite}})});
    all.push_back({"SameDirectionContourFillsUnderNonZero", kWhite,
                   [](Canvas& c, PixelFormat) { fillRed(c, ringWithHole(false)); },
                   fixed({{"ring", 16, 16, kRed}, {"inner", 32, 32, kRed}})});
    all.push_back({"EvenOddCutsSameDirectionHole", kWhite,
                   [](Canvas& c, PixelFormat) {
                       Path p = ringWithHole(false);
                       p.setFillType(Path::FillType::kEvenOdd);
                       fillRed(c, p);
                   },
                   fixed({{"ring", 16, 16, kRed}, {"hole", 32, 32, kWhite}})});
    const struct {
        const char* name;
        Paint::Join join;
        bool at9, at5;
    } joins[] = {{"MiterJoin", Paint::Join::kMiter, true, true},
                 {"RoundJoin", Paint::Join::kRound, true, false},
                 {"BevelJoin", Paint::Join::kBevel, false, false}};
    for (const auto& j : joins) {
        Paint::Join join = j.join;
        all.push_back({j.name, kWhite,
                       [join](Canvas& c, PixelFormat) {
                           c.drawPath(kVee, stroke(kBlue, 12, join, Paint::Cap::kButt));
                       },
                       fixed({{"apex", 32, 16, kBlue},
                              {"above bevel edge", 32, 9, j.at9 ? kBlue : kWhite},
                              {"near miter tip", 32, 5, j.at5 ? kBlue : kWhite},
                              {"inside the V", 32, 40, kWhite}})});
    }
    const struct {
        const char* name;
        Paint::Cap cap;
        bool pastEnd, corner;
    } caps[] = {{"ButtCap", Paint::Cap::kButt, false, false},
                {"RoundCap", Paint::Cap::kRound, true, false},
                {"SquareCap", Paint::Cap::kSquare, true, true}};
    for (const auto& k : caps) {
        Paint::Cap cap = k.cap;
        all.push_back({k.name, kWhite,
                       [cap](Canvas& c, PixelFormat) {
                           c.drawPath(kBar, stroke(kBlue, 12, Paint::Join::kMiter, cap));
                       },
                       fixed({{"middle", 32, 32, kBlue},
                              {"past the end", 12, 32, k.pastEnd ? kBlue : kWhite},
                              {"corner past the end", 10, 26, k.corner ? kBlue : kWhite},
                              {"far past the end", 8, 32, kWhite}})});
    }
    for (float phase : {0.0f, 4.0f}) {
        const bool shifted = phase != 0;
        all.push_back({shifted ? "DashedLineWithPhase" : "DashedLine", kWhite,
                       [phase](Canvas& c, PixelFormat) {
                           Paint p = stroke(kBlue, 4, Paint::Join::kMiter, Paint::Cap::kButt);
                           p.dashIntervals = {8, 8};
                           p.dashPhase = phase;
                           c.drawPath(polyline({{0, 32}, {96, 32}}), p);
                       },
                       fixed({{"first dash", shifted ? 1 : 4, 32, kBlue},
                              {"first gap", shifted ? 8 : 12, 32, kWhite},
                              {"second dash", shifted ? 16 : 20, 32, kBlue}})});
    }
    all.push_back({"BitmapDrawnScaled", kWhite,
                   [](Canvas& c, PixelFormat f) {
                       c.drawBitmapRect(quadrants(f), nullptr, Rect::xywh(0, 0, 64, 64));
                   },
                   // Corners: pixels a texel covers alone, away from the filtered seams.
                   fixed({{"top left", 8, 8, kRed},
                          {"top right", 56, 8, kGreen},
                          {"bottom left", 8, 56, kBlue},
                          {"bottom right", 56, 56, kYellow},
                          {"outside", 70, 70, kWhite}})});
    all.push_back(
        {"BitmapPartDrawnScaled", kWhite,
         [](Canvas& c, PixelFormat f) {
             const Rect right{1, 0, 2, 2};
             c.drawBitmapRect(quadrants(f), &right, Rect::xywh(0, 0, 32, 64));
         },
         fixed(
             {{"top", 16, 10, kGreen}, {"bottom", 16, 54, kYellow}, {"beside", 40, 10, kWhite}})});
    all.push_back({"TextAlongCurvedPath", kWhite,
                   [](Canvas& c, PixelFormat) {
                       Paint p;
                       p.color = kBlack;
                       p.textSize = kTextSize;
                       c.drawTextOnPathHV(kArchText, arch(), kArchStart, 0, p);
                   },
                   archProbes});
    all.push_back({"HaloText", kGrey,
                   [](Canvas& c, PixelFormat) {
                       Paint p;
                       p.color = kBlack;
                       p.textSize = 48;
                       p.haloColor = kWhite;
                       p.haloWidth = 3;
                       c.drawText("H", kHaloX, kHaloY, p);
                   },
                   haloProbes});
    all.push_back({"SaturationZeroGivesGrey", kWhite,
                   [](Canvas& c, PixelFormat f) {
                       c.setDrawFilter(ColorMatrix::saturation(0));
                       Paint p;
                       p.color = kRed;
                       c.drawRect(Rect::xywh(0, 0, 32, 32), p);
                       c.drawBitmapRect(quadrants(f), nullptr, Rect::xywh(32, 0, 64, 64));
                   },
                   // Luminance weights .213, .715 and .072 of 255.
                   fixed({{"red fill", 16, 16, 0xFF363636},
                          {"red pixels", 48, 16, 0xFF363636},
                          {"green pixels", 80, 16, 0xFFB6B6B6},
                          {"blue pixels", 48, 48, 0xFF121212},
                          {"untouched", 16, 80, kWhite}})});
    return all;
}

struct Param {
    size_t index;
    PixelFormat format;
};

std::string formatName(PixelFormat f) {
    switch (f) {
        case PixelFormat::kRGB565:
            return "565";
        case PixelFormat::kARGB4444:
            return "4444";
        case PixelFormat::kARGB8888:
            return "8888";
        default:
            return "other";
    }
}

class DrawingCaseTest : public ::testing::TestWithParam<Param> {};

TEST_P(DrawingCaseTest, PixelsAtNamedPoints) {
    const DrawCase c = cases()[GetParam().index];
    const PixelFormat f = GetParam().format;
    Bitmap bm;
    ASSERT_TRUE(bm.allocPixels(f, kSize, kSize));
    bm.eraseColor(c.background);
    {
        Canvas canvas(bm);
        c.draw(canvas, f);
    }
    if (const char* dir = std::getenv("ZUVO_TEST_OUTPUT")) {
        writePng(bm, std::string(dir) + "/" + c.name + "_" + formatName(f) + ".png");
    }
    for (const Probe& p : c.probes()) {
        bool found = false;
        Argb seen = bm.getColor(p.x, p.y);
        for (int dy = -p.radius; dy <= p.radius && !found; ++dy) {
            for (int dx = -p.radius; dx <= p.radius && !found; ++dx) {
                found = close(bm.getColor(p.x + dx, p.y + dy), p.expected, tolerance(f));
            }
        }
        EXPECT_TRUE(found) << p.name << " at (" << p.x << ", " << p.y << "): expected "
                           << hex(p.expected) << ", got " << hex(seen);
    }
}

std::vector<Param> allParams() {
    std::vector<Param> out;
    const size_t n = cases().size();
    for (size_t i = 0; i < n; ++i) {
        for (PixelFormat f :
             {PixelFormat::kRGB565, PixelFormat::kARGB4444, PixelFormat::kARGB8888}) {
            out.push_back({i, f});
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawingCaseTest, ::testing::ValuesIn(allParams()),
                         [](const auto& info) {
                             return cases()[info.param.index].name + "_" +
                                    formatName(info.param.format);
                         });

}  // namespace
}  // namespace gfx
