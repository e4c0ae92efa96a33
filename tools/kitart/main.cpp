// Draws the kit's pictures from the vector descriptions below into a bundle folder:
// "<name>.png" at scale 1 and "<name>@2x.png" at scale 2.
//   zuvo-kitart <resources folder>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

namespace {

using gfx::Color;

// One shape, in points. Kinds: a vertical gradient over a rectangle, a rounded rectangle
// filled and/or outlined, a polygon filled, a polyline stroked, a circle filled.
struct Shape {
    enum Kind { kGradient, kRoundRect, kPolygon, kPolyline, kCircle } kind;
    std::vector<double> geometry;  // rect x,y,w,h[,radius] or points x0,y0,x1,y1,...
    Color fill = Color::clear();
    Color stroke = Color::clear();
    double lineWidth = 0;
    Color fill2 = Color::clear();  // gradient's bottom colour
};

struct Picture {
    const char* name;
    double width, height;
    std::vector<Shape> shapes;
};

Color hex(uint32_t v, double a = 1) {
    return Color::hex(v, a);
}

Shape gradient(double w, double h, uint32_t top, uint32_t bottom) {
    return {Shape::kGradient, {0, 0, w, h}, hex(top), {}, 0, hex(bottom)};
}
Shape line(std::vector<double> pts, Color c, double width) {
    return {Shape::kPolyline, std::move(pts), Color::clear(), c, width, {}};
}
Shape roundRect(double x, double y, double w, double h, double r, Color fill, Color stroke = {},
                double width = 0) {
    return {Shape::kRoundRect, {x, y, w, h, r}, fill, stroke, width, {}};
}
Shape polygon(std::vector<double> pts, Color fill) {
    return {Shape::kPolygon, std::move(pts), fill, {}, 0, {}};
}

// A bar with a light top edge and a dark bottom line.
Picture bar(const char* name, uint32_t top, uint32_t bottom, uint32_t edge) {
    return {name,
            320,
            44,
            {gradient(320, 44, top, bottom), line({0, 0.5, 320, 0.5}, hex(0xFFFFFF, 0.35), 1),
             line({0, 43.5, 320, 43.5}, hex(edge), 1)}};
}

// A 27 × 35 capsule, 13 points of cap on each side of the stretched column.
Picture capsule(const char* name, Color fill, Color outline) {
    return {name, 27, 35, {roundRect(1, 2, 25, 31, 8, fill, outline, 1.5)}};
}

std::vector<Picture> pictures() {
    const Color white = hex(0xFFFFFF);
    const Color clear = Color::clear();
    return {
        bar("navibar_green", 0xA6D27A, 0x6E9F45, 0x4A623B),
        bar("navibar_orange", 0xF8B65A, 0xE0832A, 0x9A5416),
        // The back arrow sits inside the white-green capsule of the back button.
        {"navi_back",
         50,
         29,
         {polygon({14, 14.5, 23, 7, 23, 11.5, 36, 11.5, 36, 17.5, 23, 17.5, 23, 22}, white)}},
        capsule("btn_white_circle", clear, white),
        capsule("btn_green_circle", hex(0x4A7A2A, 0.55), white),
        capsule("btn_brown_circle", hex(0x4E3A28, 0.6), white),
        capsule("btn_green_fill", hex(0x7FAE52), hex(0x5E8C38)),
        capsule("btn_white_fill", white, hex(0x94BA67)),
        capsule("btn_brown_circle_fill", hex(0xF3E6D3), hex(0x806952)),
        capsule("btn_brown_fill", hex(0xC9B293), hex(0x806952)),
        capsule("btn_big", clear, white),
        capsule("btn_big_highlight", hex(0x4A7A2A, 0.55), white),
        // The two-way switch of the bars: a dark track and the light thumb over one half.
        {"bg_switcher",
         120,
         32,
         {roundRect(0.5, 0.5, 119, 31, 6, hex(0x4A623B), hex(0x33472A), 1)}},
        {"switcher",
         58,
         29,
         {roundRect(0.5, 0.5, 57, 28, 5, hex(0x94BA67), hex(0xFFFFFF, 0.6), 1)}},
        // The settings slide switch: a grey track with the blue slider on one half.
        {"openclosebutton",
         104,
         32,
         {roundRect(0.5, 0.5, 103, 31, 15.5, hex(0xE4E4E4), hex(0xB5B5B5), 1)}},
        {"blueslider",
         50,
         26,
         {roundRect(0.5, 0.5, 49, 25, 12.5, hex(0x2EB4FC), hex(0x1C8FD0), 1)}},
        {"boxbuttonnormal", 89, 86, {roundRect(2, 2, 85, 82, 8, white, hex(0xC9DDB0), 1)}},
        {"boxbuttonhighlight",
         89,
         86,
         {roundRect(2, 2, 85, 82, 8, hex(0xE8F2DA), hex(0x94BA67), 1)}},
        // The pattern under a touched list row.
        {"cell_select", 8, 8, {gradient(8, 8, 0xCFE3B0, 0xC3DAA0)}},
    };
}

void path(gfx::Context& ctx, const std::vector<double>& pts, bool close) {
    ctx.beginPath();
    for (size_t i = 0; i + 1 < pts.size(); i += 2) {
        if (i == 0) {
            ctx.moveTo(pts[i], pts[i + 1]);
        } else {
            ctx.lineTo(pts[i], pts[i + 1]);
        }
    }
    if (close) ctx.closePath();
}

void draw(gfx::Context& ctx, const Shape& s) {
    const auto& g = s.geometry;
    switch (s.kind) {
        case Shape::kGradient:
            ctx.save();
            ctx.clipToRect({g[0], g[1], g[2], g[3]});
            ctx.drawLinearGradient({s.fill, s.fill2}, {0, 1}, {0, g[1]}, {0, g[1] + g[3]});
            ctx.restore();
            break;
        case Shape::kRoundRect:
            if (s.fill.a > 0) {
                ctx.beginPath();
                ctx.addRoundedRect({g[0], g[1], g[2], g[3]}, g[4]);
                ctx.setFillColor(s.fill);
                ctx.fill();
            }
            if (s.lineWidth > 0) {
                ctx.beginPath();
                ctx.addRoundedRect({g[0], g[1], g[2], g[3]}, g[4]);
                ctx.setStrokeColor(s.stroke);
                ctx.setLineWidth(s.lineWidth);
                ctx.stroke();
            }
            break;
        case Shape::kPolygon:
            path(ctx, g, true);
            ctx.setFillColor(s.fill);
            ctx.fill();
            break;
        case Shape::kPolyline:
            path(ctx, g, false);
            ctx.setStrokeColor(s.stroke);
            ctx.setLineWidth(s.lineWidth);
            ctx.stroke();
            break;
        case Shape::kCircle:
            ctx.beginPath();
            ctx.addEllipse({g[0] - g[2], g[1] - g[2], 2 * g[2], 2 * g[2]});
            ctx.setFillColor(s.fill);
            ctx.fill();
            break;
    }
}

bool render(const Picture& p, double scale, const std::string& file) {
    auto ctx = gfx::Context::bitmap(static_cast<int>(p.width), static_cast<int>(p.height), scale);
    if (!ctx) return false;
    for (const auto& s : p.shapes) draw(*ctx, s);
    return ctx->writePng(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zuvo-kitart <resources folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const auto& p : pictures()) {
        const std::string base = dir + "/" + p.name;
        if (!render(p, 1, base + ".png") || !render(p, 2, base + "@2x.png")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], base.c_str());
            return 1;
        }
    }
    return 0;
}
