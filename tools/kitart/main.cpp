// Draws the kit's pictures from the vector descriptions below into a bundle folder:
// "<name>.png" at scale 1 and "<name>@2x.png" at scale 2.
//   zuvo-kitart <resources folder>

#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "tools/CommandLine.h"

namespace {

using gfx::Color;

// One shape, in points. Kinds: a vertical gradient over a rectangle, a rounded rectangle
// filled and/or outlined, a polygon filled, a polyline stroked, a circle filled, a line of text
// centred in a rectangle.
struct Shape {
    enum Kind { kGradient, kRoundRect, kPolygon, kPolyline, kCircle, kText } kind;
    std::vector<double> geometry;  // rect x,y,w,h[,radius] or points x0,y0,x1,y1,...
    Color fill = Color::clear();
    Color stroke = Color::clear();
    double lineWidth = 0;
    Color fill2 = Color::clear();  // gradient's bottom colour
    const char* text = nullptr;    // kText: UTF-8, in `fill`, bold, `lineWidth` points high
};

struct Picture {
    const char* name;
    double width, height;
    std::vector<Shape> shapes;
    // When given, only what lies inside this polygon is drawn; the rest stays transparent.
    std::vector<double> clip = {};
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

Shape sideways(double w, double h, Color left, Color right, double radius) {
    return {Shape::kGradient, {0, 0, w, h, 1, radius}, left, {}, 0, right};
}
Shape roundedGradient(double x, double y, double w, double h, double r, uint32_t top,
                      uint32_t bottom) {
    return {Shape::kGradient, {x, y, w, h, 0, r}, hex(top), {}, 0, hex(bottom)};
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
        // Progress: a sunken track, a green fill and the light that sweeps along it.
        {"progress_outer",
         20,
         17,
         {roundRect(0.5, 0.5, 19, 16, 8, hex(0x4E3A28), hex(0x3A2A1C), 1),
          roundedGradient(1.5, 1.5, 17, 6, 5, 0x2E2218, 0x4E3A28)}},
        {"progress_inner", 10, 11, {roundedGradient(0, 0, 10, 11, 5, 0xB8E28C, 0x6E9F45)}},
        {"gradual_progress",
         30,
         11,
         {sideways(15, 11, hex(0xFFFFFF, 0), hex(0xFFFFFF, 0.7), 0),
          {Shape::kGradient, {15, 0, 15, 11, 1}, hex(0xFFFFFF, 0.7), {}, 0, hex(0xFFFFFF, 0)}}},
        // The two-way switch of list screens' bars: a sunken track and a light thumb.
        {"bg_switcher",
         160,
         30,
         {roundRect(0.5, 0.5, 159, 29, 6, hex(0xF3F8EA), hex(0x4A623B), 1)}},
        {"switcher", 77, 27, {roundedGradient(0, 0, 77, 27, 5, 0x8FC15E, 0x5E8C38)}},
        // The settings screen's slide switch: a track with a blue slider.
        {"openclosebutton",
         110,
         35,
         {roundRect(0.5, 0.5, 109, 34, 8, hex(0x6B7B5E), hex(0x4A623B), 1)}},
        {"blueslider", 52, 29.5, {roundedGradient(0, 0, 52, 29.5, 7, 0x5DB8F5, 0x2A7FC4)}},
        // Box buttons of the settings screen, and the big round button.
        {"boxbuttonnormal", 89, 86, {roundRect(1, 1, 87, 84, 8, hex(0xFFFFFF), hex(0xC5D8A8), 1)}},
        {"boxbuttonhighlight",
         89,
         86,
         {roundRect(1, 1, 87, 84, 8, hex(0xE3F0D0), hex(0x94BA67), 1)}},
        {"btn_big", 41, 44, {roundRect(1, 1, 39, 42, 10, hex(0x7FAE52), hex(0x5E8C38), 1)}},
        {"btn_big_highlight",
         41,
         44,
         {roundRect(1, 1, 39, 42, 10, hex(0x5E8C38), hex(0x4A623B), 1)}},
        // The pressed row of the kit's tables.
        {"cell_select", 4, 44, {gradient(4, 44, 0xE3F0D0, 0xC5DDA4)}},
        // The bottom bar of list screens and the pictures of its buttons.
        {"tabbar",
         320,
         49,
         {gradient(320, 49, 0x8FBF62, 0x5E8C38), line({0, 0.5, 320, 0.5}, hex(0x4A623B), 1),
          line({0, 1.5, 320, 1.5}, hex(0xFFFFFF, 0.3), 1)}},
        {"tab_add",
         50,
         29,
         {polygon({23, 7,  27, 7,  27, 12.5, 32.5, 12.5, 32.5, 16.5, 27, 16.5,
                   27, 22, 23, 22, 23, 16.5, 17.5, 16.5, 17.5, 12.5, 23, 12.5},
                  white)}},
        {"tab_edit",
         50,
         29,
         {polygon({17, 22, 18.5, 17, 29, 6.5, 32.5, 10, 22, 20.5}, white),
          line({16, 23.5, 34, 23.5}, white, 1.5)}},
        {"tab_sync",
         50,
         29,
         {line({31, 10, 28, 7.5, 24, 7, 20, 9, 18, 13}, white, 2.5),
          polygon({33, 6, 33, 13.5, 26, 12}, white),
          line({19, 19, 22, 21.5, 26, 22, 30, 20, 32, 16}, white, 2.5),
          polygon({17, 23, 17, 15.5, 24, 17}, white)}},
        {"tab_clear",
         50,
         29,
         {roundRect(19, 10, 12, 13, 1.5, white), line({17, 8, 33, 8}, white, 2),
          roundRect(22.5, 5, 5, 3, 1, white)}},
    };
}

// The map screens' chrome: the layer panel's and brand bar's buttons and category icons, the
// callout bubble's pieces, the annotation pins and callout buttons, and the zoom buttons.
Shape circle(double cx, double cy, double r, Color fill) {
    return {Shape::kCircle, {cx, cy, r}, fill, {}, 0, {}};
}

Picture icon(const char* name, uint32_t colour, std::vector<Shape> marks) {
    std::vector<Shape> shapes = {roundRect(1, 1, 26, 26, 6, hex(colour), hex(colour), 0)};
    for (auto& m : marks) shapes.push_back(std::move(m));
    return {name, 28, 28, std::move(shapes)};
}

// A pin 26 × 36 whose tip stands on the point.
Picture pin(const char* name, uint32_t colour, std::vector<Shape> marks) {
    std::vector<Shape> shapes = {polygon({4, 17, 13, 35, 22, 17}, hex(colour)),
                                 circle(13, 13, 11.5, hex(colour)),
                                 circle(13, 13, 8, hex(0xFFFFFF))};
    for (auto& m : marks) shapes.push_back(std::move(m));
    return {name, 26, 36, std::move(shapes)};
}

std::vector<Picture> mapChromePictures() {
    const Color white = hex(0xFFFFFF);
    const Color edge = hex(0xB8B0A0);
    const Color plus = hex(0x4E4A44);
    const Color pressed = hex(0x2E7D32);
    return {
        {"searchselectviewtopbuttonnormal",
         20,
         31,
         {roundRect(0.5, 0.5, 19, 30, 6, hex(0xF6F6F2), edge, 1)}},
        {"searchselectviewtopbuttonselect",
         20,
         31,
         {roundRect(0.5, 0.5, 19, 30, 6, hex(0xCFE6B0), hex(0x6E9F45), 1)}},
        {"categorybuttonnormal",
         21,
         21,
         {roundRect(0.5, 0.5, 20, 20, 6, hex(0xFBFBF8), hex(0xDDD8CC), 1)}},
        {"categorybuttonselected",
         21,
         21,
         {roundRect(0.5, 0.5, 20, 20, 6, hex(0xE3F0D0), hex(0x94BA67), 1)}},
        // Parking: a white "P".
        icon("parkbutton", 0x2F7FD0,
             {polygon({9, 6, 16, 6, 20, 8, 21, 12, 20, 16, 16, 18, 13, 18, 13, 23, 9, 23}, white),
              roundRect(13, 9.5, 4.5, 5, 2, hex(0x2F7FD0))}),
        // Petrol: a pump with its hose.
        icon("gasbutton", 0xE8762B,
             {roundRect(7, 6, 10, 17, 1.5, white), roundRect(9, 8, 6, 4, 1, hex(0xE8762B)),
              line({17, 10, 21, 13, 21, 20}, white, 1.5)}),
        // Toilets: two figures.
        icon("toiletbutton", 0x2BA39A,
             {circle(10, 8, 2.5, white), roundRect(7.5, 11.5, 5, 10, 1.5, white),
              circle(18, 8, 2.5, white), polygon({18, 11, 22, 21, 14, 21}, white)}),
        // Cash machine: a card.
        icon("atmbutton", 0x43A047,
             {roundRect(5, 8, 18, 12, 2, white), roundRect(5, 11, 18, 2.5, 0, hex(0x43A047))}),
        // Speed camera: a body and its lens.
        icon("camerabuttoncategory", 0x6D6A65,
             {roundRect(5, 9, 18, 12, 2, white), roundRect(9, 6.5, 6, 3, 1, white),
              circle(14, 15, 3.5, hex(0x6D6A65))}),
        // The callout bubble: a stretchable top, the bottom row and the arrow under the point;
        // 22 points of the arrow picture belong to the body.
        {"callout_content", 30, 30, {roundRect(0.5, 0.5, 29, 39, 8, white, edge, 1)}},
        {"callout_bottom_left", 10, 22, {roundRect(0.5, -10, 19, 31.5, 8, white, edge, 1)}},
        {"callout_bottom_right", 10, 22, {roundRect(-9.5, -10, 19, 31.5, 8, white, edge, 1)}},
        {"callout_bottom",
         1,
         22,
         {gradient(1, 21, 0xFFFFFF, 0xFFFFFF), line({0, 21.5, 1, 21.5}, edge, 1)}},
        {"callout_arrow",
         24,
         38,
         {gradient(24, 21, 0xFFFFFF, 0xFFFFFF), polygon({0, 21, 12, 37, 24, 21}, white),
          line({0, 21.5, 12, 37.5, 24, 21.5}, edge, 1)}},
        // Pins of favourites: home, company and any other place.
        pin("marker_home", 0xE8762B,
            {polygon({13, 7, 19, 12.5, 17.5, 12.5, 17.5, 18, 8.5, 18, 8.5, 12.5, 7, 12.5},
                     hex(0xE8762B))}),
        pin("marker_company", 0x2F7FD0, {roundRect(9, 9, 8, 9, 1, hex(0x2F7FD0))}),
        pin("poi_favour", 0xF2B705,
            {polygon({13, 7,    14.8, 11.5, 19.5, 11.6, 15.8, 14.5, 17.1, 19,
                      13, 16.4, 8.9,  19,   10.2, 14.5, 6.5,  11.6, 11.2, 11.5},
                     hex(0xF2B705))}),
        // The callout's navigate button and the line that parts it from the text.
        {"nav_right_normal_view",
         32,
         42,
         {circle(16, 21, 12, hex(0x4CAF50)), polygon({11, 27, 16, 13, 21, 27, 16, 23.5}, white)}},
        {"nav_right_highlight_view",
         32,
         42,
         {circle(16, 21, 12, pressed), polygon({11, 27, 16, 13, 21, 27, 16, 23.5}, white)}},
        {"seperator_popwin", 1, 42, {gradient(1, 42, 0xD8D2C6, 0xD8D2C6)}},
        // Zoom buttons.
        {"scaleupbuttonnormal",
         32,
         32,
         {roundRect(0.5, 0.5, 31, 31, 6, white, edge, 1), roundRect(8, 14.5, 16, 3, 1, plus),
          roundRect(14.5, 8, 3, 16, 1, plus)}},
        {"scaleupbuttonhighlight",
         32,
         32,
         {roundRect(0.5, 0.5, 31, 31, 6, hex(0xE3F0D0), hex(0x94BA67), 1),
          roundRect(8, 14.5, 16, 3, 1, pressed), roundRect(14.5, 8, 3, 16, 1, pressed)}},
        {"scaledownbuttonnormal",
         32,
         32,
         {roundRect(0.5, 0.5, 31, 31, 6, white, edge, 1), roundRect(8, 14.5, 16, 3, 1, plus)}},
        {"scaledownbuttonhighlight",
         32,
         32,
         {roundRect(0.5, 0.5, 31, 31, 6, hex(0xE3F0D0), hex(0x94BA67), 1),
          roundRect(8, 14.5, 16, 3, 1, pressed)}},
    };
}

// The route panel's pictures: summary tabs, the start button, toll and title marks, the
// microphone of the words bubble and the toll card's close cross and shades.
Picture routeTab(const char* name, double w, bool selected) {
    const Color green = hex(0x3AA54A);
    if (!selected)
        return {
            name, w, 103, {roundRect(0.5, 0.5, w - 1, 102, 4, hex(0xF6F5F2), hex(0xDDDAD4), 1)}};
    return {name,
            w,
            103,
            {roundRect(0.5, 0.5, w - 1, 102, 4, hex(0xEEF7E6), green, 1),
             roundRect(0.5, 69, w - 1, 33.5, 4, green),
             polygon({0.5, 69, w - 0.5, 69, w - 0.5, 75, 0.5, 75}, green)}};
}

std::vector<Picture> routePanelPictures() {
    const Color white = hex(0xFFFFFF);
    const Color grey = hex(0x7B7B7B);
    auto mic = [&](const char* name, uint32_t back) {
        return Picture{
            name,
            28,
            28,
            {circle(14, 14, 13.5, hex(back)), roundRect(11, 5, 6, 11, 3, white),
             line({8.5, 12, 8.5, 14, 11, 18.5, 14, 19, 17, 18.5, 19.5, 14, 19.5, 12}, white, 1.5),
             line({14, 19, 14, 23}, white, 1.5), line({10.5, 23, 17.5, 23}, white, 1.5)}};
    };
    return {
        routeTab("routeSummary_normal_two", 131, false),
        routeTab("routeSummary_highlight_two", 131, true),
        routeTab("routeSummary_normal_three", 100, false),
        routeTab("routeSummary_highlight_three", 100, true),
        {"firstroute_flag",
         25,
         21,
         {line({4, 1, 4, 20}, hex(0x8A6D4B), 1.5), polygon({5, 2, 23, 6.5, 5, 11}, hex(0xE8532F))}},
        {"money_icon",
         11,
         14,
         {circle(5.5, 7, 5, hex(0xF5A623)), line({3.5, 4.5, 5.5, 7, 7.5, 4.5}, white, 1),
          line({5.5, 7, 5.5, 10.5}, white, 1)}},
        {"money_icon_highlight",
         11,
         14,
         {circle(5.5, 7, 5, hex(0xC77C0E)), line({3.5, 4.5, 5.5, 7, 7.5, 4.5}, white, 1),
          line({5.5, 7, 5.5, 10.5}, white, 1)}},
        {"startnav", 93, 35, {roundRect(0.5, 0.5, 92, 34, 6, hex(0x3AA54A), hex(0x2E8A3C), 1)}},
        {"startnav_hightlight",
         93,
         35,
         {roundRect(0.5, 0.5, 92, 34, 6, hex(0x2E8A3C), hex(0x256F30), 1)}},
        {"title_dest", 18, 18, {circle(9, 9, 8.5, white), circle(9, 9, 6, hex(0xFF9000))}},
        mic("voicebuttonimage", 0x363533),
        mic("voicebuttonimagehighlight", 0x1F1E1D),
        {"close", 16, 16, {line({2, 2, 14, 14}, grey, 2), line({14, 2, 2, 14}, grey, 2)}},
        {"14pix_shade_top", 243, 7, {gradient(243, 7, 0xE6E6E6, 0xFFFFFF)}},
        {"36pix_shade_bottom", 243, 18, {gradient(243, 18, 0xFFFFFF, 0xE6E6E6)}},
    };
}

// The route details panel's step table and grab handle: start and end marks, the share
// button, the handle's tab (small and held) and the table's edge shades.
std::vector<Picture> routeDetailsPictures() {
    const Color white = hex(0xFFFFFF);
    auto mark = [&](const char* name, uint32_t colour) {
        return Picture{
            name, 25, 25, {circle(12.5, 12.5, 11, hex(colour)), circle(12.5, 12.5, 4.5, white)}};
    };
    // Drawn as large as the button: the button's image insets shrink it to the middle.
    auto share = [&](const char* name, uint32_t colour) {
        const Color c = hex(colour);
        return Picture{
            name,
            48,
            48,
            {line({12, 24, 36, 11}, c, 3), line({12, 24, 36, 37}, c, 3), circle(11, 24, 6.5, c),
             circle(36, 10.5, 6.5, c), circle(36, 37.5, 6.5, c)}};
    };
    auto handle = [&](const char* name, double h, uint32_t fill) {
        return Picture{
            name, 321, h, {roundRect(0.5, 0.5, 320, h + 10, 8, hex(fill), hex(0xDDDAD4), 1)}};
    };
    auto shade = [](const char* name, double top, double bottom) {
        return Picture{
            name,
            320,
            6,
            {{Shape::kGradient, {0, 0, 320, 6}, hex(0x000000, top), {}, 0, hex(0x000000, bottom)}}};
    };
    // The candidate list: numbered badges (digits drawn as strokes), the navigate button, the
    // row separators and the list's edge shades.
    auto badge = [&](const char* name, int digit) {
        const double x = 7.5, y = 5.5, w = 5, h = 9, m = y + h / 2;
        std::vector<std::vector<double>> strokes;
        switch (digit) {
            case 1:
                strokes = {{x + w, y, x + w, y + h}};
                break;
            case 2:
                strokes = {{x, y, x + w, y, x + w, m, x, m, x, y + h, x + w, y + h}};
                break;
            case 3:
                strokes = {{x, y, x + w, y, x + w, y + h, x, y + h}, {x, m, x + w, m}};
                break;
            case 4:
                strokes = {{x, y, x, m, x + w, m}, {x + w, y, x + w, y + h}};
                break;
            default:
                strokes = {{x + w, y, x, y, x, m, x + w, m, x + w, y + h, x, y + h}};
                break;
        }
        Picture p{name, 20, 20, {circle(10, 10, 9.5, hex(0xFF9000))}};
        for (auto& st : strokes) p.shapes.push_back(line(st, white, 1.6));
        return p;
    };
    return {
        badge("poimark1", 1),
        badge("poimark2", 2),
        badge("poimark3", 3),
        badge("poimark4", 4),
        badge("poimark5", 5),
        {"poi_nav",
         24,
         24,
         {circle(12, 12, 11.5, hex(0x3AA54A)), polygon({6, 12, 18, 6, 13, 18, 12, 13}, white)}},
        {"seperatorH", 320, 1, {gradient(320, 1, 0xE0E0E0, 0xE0E0E0)}},
        {"seperatorV", 1, 30, {gradient(1, 30, 0xE0E0E0, 0xE0E0E0)}},
        shade("middlelistgradient", 0.12, 0),
        shade("middlelistbottomgradient", 0, 0.12),
        mark("start_point", 0x3AA54A),
        mark("end_point", 0xE8532F),
        share("route_share", 0x7B7B7B),
        share("route_share_h", 0x363533),
        handle("movetouchview", 23, 0xFFFFFF),
        handle("movetouchviewscaled", 31, 0xF6F5F2),
        shade("table_shade_small", 0.12, 0),
        shade("table_bottom_shade_small", 0, 0.12),
    };
}

// A five-pointed star around (cx, cy).
std::vector<double> star(double cx, double cy, double outer, double inner) {
    std::vector<double> pts;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -M_PI / 2 + i * M_PI / 5;
        pts.push_back(cx + r * std::cos(a));
        pts.push_back(cy + r * std::sin(a));
    }
    return pts;
}

// A round plate with a light rim, darker when pressed.
std::vector<Shape> plate(double size, uint32_t fill, uint32_t rim) {
    const double c = size / 2;
    return {circle(c, c + 1.5, c - 3, hex(0x000000, 0.18)),
            {Shape::kCircle, {c, c, c - 3}, hex(fill), hex(rim), 2, {}}};
}

// The favourite star of callouts (white when not a favourite, yellow when it is, and an empty
// front picture a screen may replace) and the rounded field of the naming pop-up, whose
// 22-point ends keep their shape as it stretches.
std::vector<Picture> favouritePictures() {
    // The outline is a larger star under the glyph, so no sharp join reaches past its tip.
    // Everything keeps the top 9.5 points clear: a control 18 points taller than the star
    // then hides the yellow one, tip included, a star's height below the white one.
    auto outlined = [](double size, uint32_t fill, uint32_t outline) {
        return std::vector<Shape>{polygon(star(size / 2, 22, 12.1, 5.2), hex(outline)),
                                  polygon(star(size / 2, 22, 10.5, 4.3), hex(fill))};
    };
    return {
        {"collection_white_view", 32, 32, outlined(32, 0xFFFFFF, 0x9A8A76)},
        {"collection_yellow_view", 32, 32, outlined(32, 0xF7C21B, 0xD08A00)},
        {"collection_front_view", 32, 32, {}},
        {"textfield",
         45,
         41,
         {roundRect(0.75, 0.75, 43.5, 39.5, 8, hex(0xFFFFFF), hex(0xC9B293), 1.5)}},
    };
}

// The home page's go-to, favourites and more buttons, the update badge and the logo.
// The favourites screen: the rows' navigate button and home and company signs, the
// selector's sliding mark, and the tab bars' sync, add, edit, done and clear buttons.
std::vector<Picture> favouritesScreenPictures() {
    const Color white = hex(0xFFFFFF);
    const Color green = hex(0x7FAE52);
    const Color grey = hex(0xB5B5B5);
    auto navigate = [&](const char* name, uint32_t plate) {
        return Picture{
            name,
            30,
            30,
            {circle(15, 15, 12, hex(plate)), polygon({9, 15.5, 22, 9, 16.5, 22, 15, 17}, white)}};
    };
    auto house = [&](const char* name, Color c) {
        return Picture{name,
                       26,
                       26,
                       {polygon({13, 3, 24, 12, 21, 12, 21, 23, 5, 23, 5, 12, 2, 12}, c),
                        roundRect(11, 15, 4, 8, 0.5, white)}};
    };
    auto office = [&](const char* name, Color c) {
        return Picture{name,
                       26,
                       26,
                       {roundRect(5, 3, 16, 20, 1.5, c), roundRect(8, 6, 3, 3, 0, white),
                        roundRect(15, 6, 3, 3, 0, white), roundRect(8, 11, 3, 3, 0, white),
                        roundRect(15, 11, 3, 3, 0, white), roundRect(11, 17, 4, 6, 0, white)}};
    };
    // A 50 × 29 tab bar button; its marks are drawn on a 44 × 34 grid centred in it.
    auto button = [&](const char* name, Color c, std::vector<Shape> marks) {
        std::vector<Shape> shapes = {roundRect(1, 1, 48, 27, 7, hex(0xFFFFFF, 0.2), c, 1.5)};
        for (auto& m : marks) {
            const size_t points = m.kind == Shape::kRoundRect ? 2 : m.geometry.size();
            for (size_t i = 0; i + 1 < points; i += 2) {
                m.geometry[i] += 3;
                m.geometry[i + 1] -= 2.5;
            }
            shapes.push_back(std::move(m));
        }
        return Picture{name, 50, 29, std::move(shapes)};
    };
    return {
        navigate("position", 0x7FAE52),
        navigate("position_highlighted", 0x5E8C38),
        house("home", green),
        house("home_gray", grey),
        office("company", green),
        office("company_gray", grey),
        // Hangs from the bar's lower edge: its mark lies under the left title when placed at
        // x -320 and under the right one at x -80.
        {"favorite_switcher",
         640,
         47,
         {roundRect(0, 6, 640, 1, 0, hex(0x94BA67)), polygon({354, 6, 360, 1, 366, 6}, green),
          roundRect(334, 38, 52, 3, 1.5, green)}},
        {"tableview_accessory_detail", 12, 16, {line({3, 2, 9, 8, 3, 14}, grey, 2)}},
        button(
            "synchronize", white,
            {line({14, 20, 14, 13, 28, 13}, white, 2), polygon({28, 9, 33, 13, 28, 17}, white),
             line({30, 14, 30, 21, 16, 21}, white, 2), polygon({16, 17, 11, 21, 16, 25}, white)}),
        button("add", white,
               {line({22, 9, 22, 25}, white, 2.5), line({14, 17, 30, 17}, white, 2.5)}),
        button("edit", white,
               {polygon({14, 24, 15, 19, 26, 8, 30, 12, 19, 23}, white),
                line({13, 26, 31, 26}, white, 1.5)}),
        button("done", white, {line({14, 17, 20, 23, 31, 11}, white, 2.5)}),
        button("clear", white,
               {roundRect(16, 8, 12, 2, 1, white), roundRect(17, 11, 10, 14, 1.5, white),
                line({20, 14, 20, 22}, white, 1.2), line({24, 14, 24, 22}, white, 1.2)}),
        button("clear_disabled", grey,
               {roundRect(16, 8, 12, 2, 1, grey), roundRect(17, 11, 10, 14, 1.5, grey),
                line({20, 14, 20, 22}, white, 1.2), line({24, 14, 24, 22}, white, 1.2)}),
    };
}

std::vector<Picture> homePictures() {
    const Color white = hex(0xFFFFFF);
    auto with = [](std::vector<Shape> base, std::vector<Shape> more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    // A microphone for spoken search.
    auto microphone = [&](double c) {
        return std::vector<Shape>{roundRect(c - 9, c - 26, 18, 32, 9, white),
                                  line({c - 16, c - 4, c - 15, c + 4, c - 10, c + 10, c, c + 13,
                                        c + 10, c + 10, c + 15, c + 4, c + 16, c - 4},
                                       white, 3.5),
                                  line({c, c + 13, c, c + 22}, white, 3.5),
                                  line({c - 10, c + 23, c + 10, c + 23}, white, 3.5)};
    };
    // A keyboard for typed search.
    auto keyboard = [&](double c) {
        std::vector<Shape> k{roundRect(c - 26, c - 16, 52, 32, 5, Color::clear(), white, 3)};
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 5; ++col)
                k.push_back(roundRect(c - 20 + col * 8.5, c - 10 + row * 8, 5.5, 5, 1, white));
        k.push_back(roundRect(c - 14, c + 7, 28, 4, 1, white));
        return k;
    };
    const double go = 100, fav = 76;
    return {
        {"goto_btn_normal", go, go, with(plate(go, 0x7FAE52, 0xC5DDA4), microphone(go / 2))},
        {"goto_btn_pressed", go, go, with(plate(go, 0x5E8C38, 0xA6C987), microphone(go / 2))},
        {"goto_keyboard_btn_normal", go, go, with(plate(go, 0x7FAE52, 0xC5DDA4), keyboard(go / 2))},
        {"goto_keyboard_btn_pressed", go, go,
         with(plate(go, 0x5E8C38, 0xA6C987), keyboard(go / 2))},
        {"goto_favorite_normal", fav, fav,
         with(plate(fav, 0xE0A030, 0xF6D58E), {polygon(star(fav / 2, fav / 2 + 1, 22, 9), white)})},
        {"goto_favorite_pressed", fav, fav,
         with(plate(fav, 0xB97F1C, 0xE2BE72), {polygon(star(fav / 2, fav / 2 + 1, 22, 9), white)})},
        // The more button's picture fills its touch area and is shown shrunk into the
        // middle of it, so it is drawn bold.
        {"home_more",
         90,
         90,
         {{Shape::kCircle, {45, 45, 42}, hex(0x806952), white, 4, {}},
          circle(24, 45, 8, white),
          circle(45, 45, 8, white),
          circle(66, 45, 8, white)}},
        {"home_more_pressed",
         90,
         90,
         {{Shape::kCircle, {45, 45, 42}, hex(0x5F4C3A), white, 4, {}},
          circle(24, 45, 8, white),
          circle(45, 45, 8, white),
          circle(66, 45, 8, white)}},
        {"red_circle", 10, 10, {{Shape::kCircle, {5, 5, 4.25}, hex(0xE0362C), white, 1, {}}}},
        // The ends of a highlighted stretch of route: a white dot ringed in the route's dark
        // outline, one size per band of levels.
        {"highlightlineendpoint11",
         11,
         11,
         {{Shape::kCircle, {5.5, 5.5, 4.5}, white, hex(0x1F4E8C), 1.5, {}}}},
        {"highlightlineendpoint12",
         12,
         12,
         {{Shape::kCircle, {6, 6, 5}, white, hex(0x1F4E8C), 1.5, {}}}},
        {"highlightlineendpoint15",
         15,
         15,
         {{Shape::kCircle, {7.5, 7.5, 6.25}, white, hex(0x1F4E8C), 2, {}}}},
        // A road running into the distance under a location pin.
        {"logo",
         80,
         80,
         {roundedGradient(0, 0, 80, 80, 16, 0x9ACB68, 0x5E8C38),
          polygon({30, 72, 50, 72, 43, 34, 37, 34}, hex(0x4A4A48)),
          line({40, 70, 40, 64}, white, 2), line({40, 58, 40, 52}, white, 2),
          line({40, 46, 40, 41}, white, 1.5),
          polygon({40, 36, 30, 22, 29, 16, 32, 10, 40, 6, 48, 10, 51, 16, 50, 22}, hex(0xE0362C)),
          circle(40, 17, 5, white)}},
    };
}

// The home page's cover: pale paper with the hint of a street map printed on it. The page is
// 460 points high on the small screen and the picture is stretched to the tall one.
std::vector<Shape> coverShapes() {
    const Color road = hex(0xFFFFFF, 0.55);
    const Color park = hex(0xB9D88F, 0.45);
    const Color water = hex(0x9CC9E8, 0.4);
    return {
        gradient(320, 460, 0xEEF4DF, 0xD3E4B6),
        roundRect(182, 300, 96, 70, 14, park),
        roundRect(22, 388, 120, 48, 12, park),
        polygon({0, 250, 60, 236, 120, 246, 150, 268, 150, 290, 90, 282, 40, 296, 0, 300}, water),
        line({0, 140, 110, 152, 210, 130, 320, 146}, road, 9),
        line({0, 352, 160, 338, 320, 360}, road, 7),
        line({70, 0, 80, 120, 64, 300, 92, 460}, road, 7),
        line({236, 0, 226, 150, 250, 330, 240, 460}, road, 9),
        line({120, 246, 170, 200, 236, 190}, road, 4),
        line({92, 430, 180, 410, 320, 420}, road, 4)};
}

// The pictures of the home page's cover and of the settings and about screens, the edit bar's
// trash can, and the map's drag hint and heading arrow.
std::vector<Picture> screenPictures() {
    const Color white = hex(0xFFFFFF);
    const Color green = hex(0x94BA67);
    // A circling arrow, for the refresh buttons: most of a ring and its head.
    auto circling = [&](Color c) {
        std::vector<double> ring;
        for (int deg = 40; deg <= 320; deg += 20) {
            const double a = deg * 3.14159265358979 / 180;
            ring.push_back(10 + 6.5 * std::cos(a));
            ring.push_back(10 - 6.5 * std::sin(a));
        }
        return std::vector<Shape>{line(ring, c, 2.2), polygon({15.5, 1.5, 16.5, 8.5, 9.5, 7}, c)};
    };
    auto exclamation = [&](uint32_t fill) {
        return std::vector<Shape>{circle(9, 12.5, 8.5, hex(fill)),
                                  roundRect(7.8, 6, 2.4, 8.5, 1.2, white),
                                  circle(9, 17.8, 1.4, white)};
    };
    auto trashcan = [&](Color c) {
        return std::vector<Shape>{line({7, 9.5, 25, 9.5}, c, 2.2),
                                  roundRect(13, 5.5, 6, 4, 1.5, Color::clear(), c, 1.8),
                                  polygon({9, 12, 23, 12, 21.5, 27, 10.5, 27}, c),
                                  line({13.5, 15, 13.8, 24}, hex(0x6E9A3C), 1.3),
                                  line({16, 15, 16, 24}, hex(0x6E9A3C), 1.3),
                                  line({18.5, 15, 18.2, 24}, hex(0x6E9A3C), 1.3)};
    };
    std::vector<Shape> arrow = {polygon({20, 3, 35, 36, 20, 28, 5, 36}, hex(0x1E6FD9)),
                                line({20, 3, 35, 36, 20, 28, 5, 36, 20, 3}, white, 2.5)};
    std::vector<Shape> pressedTrash = trashcan(hex(0xDDEBC4));
    pressedTrash.insert(pressedTrash.begin(), circle(16, 16, 15.5, hex(0x000000, 0.18)));
    return {
        {"new_home", 320, 460, coverShapes()},
        // The cover while it lies over the map: the turned-up corner (drawn by the curl handle
        // over it) leaves a transparent triangle through which the map shows.
        {"curl_background", 320, 460, coverShapes(), {0, 0, 320, 0, 320, 416, 276, 460, 0, 460}},
        {"horizonline", 320, 1, {gradient(320, 1, 0xC9D8B0, 0xC9D8B0)}},
        // 22 points of cap on every side around a one-point middle.
        {"entrybutton",
         45,
         46,
         {roundRect(1, 1, 43, 43, 10, white, hex(0xC5D8A8), 1.5),
          line({11, 44.5, 34, 44.5}, hex(0xB5C99A), 1)}},
        {"accountheadimage",
         89,
         86,
         {roundRect(1, 1, 87, 84, 10, hex(0xE3F0D0), hex(0xC5D8A8), 1), circle(44.5, 33, 15, green),
          polygon({18, 78, 22, 60, 32, 52, 57, 52, 67, 60, 71, 78}, green)}},
        {"logoffbuttonimage", 49, 29, {roundedGradient(0, 0, 49, 29, 6, 0x9A8068, 0x7A6450)}},
        {"logoffbuttonimagehight", 49, 29, {roundedGradient(0, 0, 49, 29, 6, 0x6E5A46, 0x57473A)}},
        {"small_exclamation_point", 18, 25, exclamation(0x94BA67)},
        {"small_exclamation_point_touch", 18, 25, exclamation(0x6E9A3C)},
        // The city pack screen: the download arrow into its tray, the download rows' pause and
        // continue marks, the bottom bar's edit and done, the province column's arrow, the
        // current-city pin and the empty download list's computer-to-phone hint.
        {"download",
         24,
         24,
         {polygon({9, 3, 15, 3, 15, 11, 19, 11, 12, 18, 5, 11, 9, 11}, hex(0x94BA67)),
          line({3, 17, 3, 21, 21, 21, 21, 17}, hex(0x94BA67), 2)}},
        {"download_highlited",
         24,
         24,
         {polygon({9, 3, 15, 3, 15, 11, 19, 11, 12, 18, 5, 11, 9, 11}, hex(0x4A623B)),
          line({3, 17, 3, 21, 21, 21, 21, 17}, hex(0x4A623B), 2)}},
        {"pause",
         24,
         24,
         {roundRect(6, 5, 4, 14, 1, hex(0x4A623B)), roundRect(14, 5, 4, 14, 1, hex(0x4A623B))}},
        {"continue", 24, 24, {polygon({7, 4, 20, 12, 7, 20}, hex(0x4A623B))}},
        // "edit" and "done" are the favourites screen's, shared by both tab bars.
        {"arrow_right", 10, 16, {line({2, 2, 8, 8, 2, 14}, white, 2.5)}},
        {"current_city",
         20,
         26,
         {polygon({3, 10, 10, 25, 17, 10}, hex(0x94BA67)), circle(10, 9, 8, hex(0x94BA67)),
          circle(10, 9, 3.5, white)}},
        {"import_pack_hint",
         160,
         70,
         {roundRect(4, 6, 70, 46, 4, hex(0xF3F3F3), hex(0x9A9A9A), 2),
          roundRect(26, 56, 26, 6, 2, hex(0x9A9A9A)),
          polygon({84, 26, 104, 26, 104, 20, 116, 31, 104, 42, 104, 36, 84, 36}, hex(0x94BA67)),
          roundRect(124, 4, 32, 60, 6, hex(0xF3F3F3), hex(0x9A9A9A), 2),
          circle(140, 57, 3, hex(0x9A9A9A))}},
        {"refresh", 20, 20, circling(white)},
        {"refresh_highlight", 20, 20, circling(hex(0xDDEBC4))},
        {"address_trashcan", 32, 32, trashcan(white)},
        {"address_trashcan_pressed", 32, 32, pressedTrash},
        // Under a dragged marker: four arrows out of a dot.
        {"drag_hint",
         24,
         24,
         {circle(12, 12, 11, hex(0x000000, 0.35)), circle(12, 12, 2.5, white),
          polygon({12, 2, 15.5, 7, 8.5, 7}, white), polygon({12, 22, 15.5, 17, 8.5, 17}, white),
          polygon({2, 12, 7, 8.5, 7, 15.5}, white), polygon({22, 12, 17, 8.5, 17, 15.5}, white)}},
        {"Navigation_Direction", 40, 40, arrow},
    };
}

// The settings screen's entry icons. The box button squeezes its picture into the 26 points
// above its caption, so each is drawn on a 44 × 44 grid and stretched to 44 × 70 here.
std::vector<Picture> entryPictures() {
    const Color green = hex(0x7FAE52);
    const Color pale = hex(0xC5DDA4);
    constexpr double kStretch = 70.0 / 44.0;
    auto tall = [&](const char* name, std::vector<Shape> shapes) {
        for (auto& s : shapes) {
            auto& g = s.geometry;
            if (s.kind == Shape::kRoundRect) {
                g[1] *= kStretch;
                g[3] *= kStretch;
            } else {
                for (size_t i = 1; i < g.size(); i += 2) g[i] *= kStretch;
            }
        }
        return Picture{name, 44, 70, std::move(shapes)};
    };
    return {
        tall("citybutton",
             {roundRect(4, 18, 12, 22, 1, pale), roundRect(16, 6, 14, 34, 1, green),
              roundRect(30, 14, 10, 26, 1, pale), line({2, 40.5, 42, 40.5}, green, 2)}),
        tall("recommendbutton", {polygon(star(22, 23, 19, 8), green)}),
        tall("gradebutton", {roundRect(5, 28, 8, 12, 1, pale), roundRect(18, 18, 8, 22, 1, green),
                             roundRect(31, 6, 8, 34, 1, green)}),
        tall("newerbutton", {polygon({4, 8, 21, 12, 21, 40, 4, 36}, green),
                             polygon({23, 12, 40, 8, 40, 36, 23, 40}, pale)}),
        tall("feedbackbutton",
             {roundRect(3, 6, 38, 26, 6, green), polygon({12, 31, 22, 31, 10, 40}, green),
              line({11, 15, 33, 15}, hex(0xFFFFFF), 2.5),
              line({11, 23, 27, 23}, hex(0xFFFFFF), 2.5)}),
        tall("aboutbutton",
             {roundRect(4, 4, 36, 36, 8, green), roundRect(19.5, 9, 5, 5, 2.5, hex(0xFFFFFF)),
              roundRect(19.5, 17, 5, 17, 1, hex(0xFFFFFF))}),
    };
}

// The voice dialog's pictures: the microphone still, speaking (one to three waves either side),
// failed (greyed and crossed), the close cross and the keyboard button.
std::vector<double> arc(double cx, double cy, double r, double from, double to) {
    std::vector<double> pts;
    for (int i = 0; i <= 12; ++i) {
        const double a = (from + (to - from) * i / 12) * M_PI / 180;
        pts.push_back(cx + r * std::cos(a));
        pts.push_back(cy + r * std::sin(a));
    }
    return pts;
}

std::vector<Shape> microphone(Color body, int waves) {
    std::vector<Shape> shapes = {
        roundRect(23, 6, 18, 32, 9, body),
        line(arc(32, 28, 15, 0, 180), body, 3),
        line({32, 43, 32, 52}, body, 3),
        line({22, 52.5, 42, 52.5}, body, 3),
    };
    for (int i = 1; i <= waves; ++i) {
        const double r = 18 + 6 * i;
        shapes.push_back(line(arc(32, 22, r, -35, 35), body, 2.5));
        shapes.push_back(line(arc(32, 22, r, 145, 215), body, 2.5));
    }
    return shapes;
}

std::vector<Picture> voicePictures() {
    const Color white = hex(0xFFFFFF);
    const Color grey = hex(0xFFFFFF, 0.45);
    auto failed = microphone(grey, 0);
    failed.push_back(line({20, 12, 44, 44}, hex(0xE8553E), 4));
    failed.push_back(line({44, 12, 20, 44}, hex(0xE8553E), 4));
    auto cross = [](const char* name, uint32_t disc) {
        return Picture{name,
                       40,
                       40,
                       {circle(20, 20, 18, hex(disc)), line({13, 13, 27, 27}, hex(0xFFFFFF), 3.5),
                        line({27, 13, 13, 27}, hex(0xFFFFFF), 3.5)}};
    };
    auto keyboard = [](const char* name, uint32_t face) {
        std::vector<Shape> shapes = {roundRect(1, 1, 38, 26, 4, hex(face), hex(0xFFFFFF), 1.5)};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 6; ++col)
                shapes.push_back(
                    roundRect(5 + col * 5.3, 5 + row * 5.5, 3.8, 3.8, 0.8, hex(0x806952)));
        shapes.push_back(roundRect(10, 21, 20, 3.5, 1, hex(0x806952)));
        return Picture{name, 40, 28, std::move(shapes)};
    };
    return {
        {"voice_speak", 64, 56, microphone(white, 0)},
        {"voice_speak1", 64, 56, microphone(white, 1)},
        {"voice_speak2", 64, 56, microphone(white, 2)},
        {"voice_speak3", 64, 56, microphone(white, 3)},
        {"voice_failed", 64, 56, failed},
        cross("cancel_cross", 0x4A3B2C),
        cross("cancel_cross_highlight", 0x2A2118),
        keyboard("voice_type", 0xE9DDCB),
        keyboard("voice_type_highlight", 0xC9B79C),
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
        case Shape::kText:
            ctx.setFillColor(s.fill);
            ctx.drawText(s.text ? s.text : "", {g[0], g[1], g[2], g[3]},
                         gfx::Font::boldSystem(s.lineWidth), gfx::LineBreak::kClip,
                         gfx::TextAlign::kCenter, 1);
            break;
        case Shape::kCircle:
            ctx.beginPath();
            ctx.addEllipse({g[0] - g[2], g[1] - g[2], 2 * g[2], 2 * g[2]});
            ctx.setFillColor(s.fill);
            ctx.fill();
            if (s.lineWidth > 0) {
                ctx.beginPath();
                ctx.addEllipse({g[0] - g[2], g[1] - g[2], 2 * g[2], 2 * g[2]});
                ctx.setStrokeColor(s.stroke);
                ctx.setLineWidth(s.lineWidth);
                ctx.stroke();
            }
            break;
    }
}

bool render(const Picture& p, double scale, const std::string& file) {
    auto ctx = gfx::Context::bitmap(static_cast<int>(p.width), static_cast<int>(p.height), scale);
    if (!ctx) return false;
    if (!p.clip.empty()) {
        path(*ctx, p.clip, true);
        ctx->clip();
    }
    for (const auto& s : p.shapes) draw(*ctx, s);
    return ctx->writePng(file);
}

}  // namespace

bool writeSlidePictures(const std::string& dir);
bool writeGuidePictures(const std::string& dir);

// The guidance screen's pictures: the turn icons (a road bent into the turn, with its
// arrowhead, in the panel's dark blue: the progress panel behind them is nearly white), the exit
// button's two faces and the heading marker.
constexpr uint32_t kTurnIconBlue = 0x00457A;
Picture turnIcon(const char* name, std::vector<double> path, std::vector<Shape> extra = {}) {
    const Color ink = hex(kTurnIconBlue);
    const size_t n = path.size();
    const double x1 = path[n - 4], y1 = path[n - 3], x2 = path[n - 2], y2 = path[n - 1];
    const double len = std::hypot(x2 - x1, y2 - y1);
    const double ux = (x2 - x1) / len, uy = (y2 - y1) / len;
    std::vector<Shape> shapes = std::move(extra);
    shapes.push_back(line(path, ink, 7));
    shapes.push_back(polygon(
        {x2 + ux * 9, y2 + uy * 9, x2 - uy * 9, y2 + ux * 9, x2 + uy * 9, y2 - ux * 9}, ink));
    return {name, 52, 52, std::move(shapes)};
}

std::vector<Picture> guidancePictures() {
    // The branches not taken, paler than the way on.
    const Color grey = hex(kTurnIconBlue, 0.35);
    const Color white = hex(0xFFFFFF);
    const Color blue = hex(kTurnIconBlue);
    return {
        turnIcon("navi_left", {26, 48, 26, 22, 12, 22}),
        turnIcon("navi_right", {26, 48, 26, 22, 40, 22}),
        turnIcon("navi_slight_left", {28, 48, 28, 30, 16, 16}),
        turnIcon("navi_slight_right", {24, 48, 24, 30, 36, 16}),
        turnIcon("navi_turn_left_U-turn", {34, 48, 34, 18, 26, 12, 18, 18, 18, 34}),
        turnIcon("navi_turn_right_U-turn", {18, 48, 18, 18, 26, 12, 34, 18, 34, 34}),
        turnIcon("navi_fork_left", {26, 48, 26, 30, 14, 14}, {line({26, 30, 38, 14}, grey, 5)}),
        turnIcon("navi_fork_right", {26, 48, 26, 30, 38, 14}, {line({26, 30, 14, 14}, grey, 5)}),
        turnIcon("navi_fork_leftest", {26, 48, 26, 30, 10, 16},
                 {line({26, 30, 26, 10}, grey, 5), line({26, 30, 42, 16}, grey, 5)}),
        turnIcon("navi_fork_rightest", {26, 48, 26, 30, 42, 16},
                 {line({26, 30, 26, 10}, grey, 5), line({26, 30, 10, 16}, grey, 5)}),
        turnIcon("navi_divergence_middle", {26, 48, 26, 14},
                 {line({26, 30, 10, 16}, grey, 5), line({26, 30, 42, 16}, grey, 5)}),
        turnIcon("navi_fork_left_n", {26, 48, 26, 30, 10, 18},
                 {line({26, 30, 20, 10}, grey, 5), line({26, 30, 32, 10}, grey, 5),
                  line({26, 30, 42, 18}, grey, 5)}),
        turnIcon("navi_gateway_to_left", {34, 48, 34, 14, 14, 14},
                 {line({42, 48, 42, 6}, grey, 4)}),
        turnIcon("navi_gateway_to_right", {18, 48, 18, 14, 38, 14},
                 {line({10, 48, 10, 6}, grey, 4)}),
        turnIcon("navi_island", {26, 48, 26, 36, 36, 26, 30, 14, 18, 14, 16, 26},
                 {circle(26, 24, 9, grey)}),
        turnIcon("navi_start", {26, 46, 26, 14}, {circle(26, 44, 6, hex(0x4CAF50))}),
        {"navi_reach",
         52,
         52,
         {line({16, 46, 16, 8}, blue, 4), polygon({16, 8, 40, 15, 16, 24}, hex(0xE53935))}},
        {"stopnav", 93, 35, {roundRect(1, 1, 91, 33, 8, hex(0xD9473B), hex(0x9E2A21), 1)}},
        {"stopnav_highlight",
         93,
         35,
         {roundRect(1, 1, 91, 33, 8, hex(0xA8352C), hex(0x7A1F18), 1)}},
        {"loc_heading",
         30,
         30,
         {circle(15, 15, 13, white), polygon({15, 4, 24, 24, 15, 19, 6, 24}, hex(0x1E88E5))}},
        {"loc_heading_shine",
         30,
         30,
         {circle(15, 15, 14, hex(0x90CAF9)), circle(15, 15, 12, white),
          polygon({15, 4, 24, 24, 15, 19, 6, 24}, hex(0x1565C0))}},
    };
}

// The search input: the field's rounded background, the voice button and the current-location
// mark.
std::vector<Picture> searchInputPictures() {
    const Color white = hex(0xFFFFFF);
    auto microphone = [&](uint32_t fill, uint32_t edge) {
        return std::vector<Shape>{
            roundRect(0.5, 0.5, 39, 30, 6, hex(fill), hex(edge), 1),
            roundRect(16, 5, 8, 13, 4, white),
            line({12.5, 13, 12.5, 16.5, 15.5, 21, 24.5, 21, 27.5, 16.5, 27.5, 13}, white, 1.6),
            line({20, 21, 20, 25.5}, white, 1.6), line({15.5, 25.5, 24.5, 25.5}, white, 1.6)};
    };
    return {
        {"input_round", 30, 26, {roundRect(0.5, 0.5, 29, 25, 12.5, white, hex(0xB8C9A0), 1)}},
        {"green_voice", 40, 31, microphone(0x7FAE52, 0x5E8C38)},
        {"voice_pressed", 40, 31, microphone(0x5E8C38, 0x466B28)},
        {"locatenormal",
         32,
         32,
         {circle(16, 16, 12, hex(0x94BA67)), circle(16, 16, 8, white),
          circle(16, 16, 4, hex(0x4A623B)), line({16, 1, 16, 6}, hex(0x4A623B), 2),
          line({16, 26, 16, 31}, hex(0x4A623B), 2), line({1, 16, 6, 16}, hex(0x4A623B), 2),
          line({26, 16, 31, 16}, hex(0x4A623B), 2)}},
    };
}

// The map screen's round buttons (locate in its three modes, live traffic, layers, speed
// cameras; normal and selected or highlighted) and the pins that are dragged about.
std::vector<Picture> mapButtonPictures() {
    const Color white = hex(0xFFFFFF);
    const Color grey = hex(0x8A8782);
    const Color dark = hex(0x4A623B);
    auto round = [&](const char* name, bool on, std::vector<Shape> marks) {
        std::vector<Shape> shapes = {circle(16, 16, 15.5, hex(on ? 0xDDEBC4 : 0xFFFFFF)),
                                     circle(16, 16, 14.5, hex(on ? 0xC5DDA4 : 0xF4F6F0))};
        for (auto& m : marks) shapes.push_back(std::move(m));
        return Picture{name, 32, 32, std::move(shapes)};
    };
    auto crosshair = [&](Color c) {
        return std::vector<Shape>{circle(16, 16, 7, c),         circle(16, 16, 4.5, white),
                                  circle(16, 16, 2.5, c),       line({16, 4, 16, 9}, c, 2),
                                  line({16, 23, 16, 28}, c, 2), line({4, 16, 9, 16}, c, 2),
                                  line({23, 16, 28, 16}, c, 2)};
    };
    auto follow = [&](Color c) {
        return std::vector<Shape>{polygon({16, 6, 24, 26, 16, 21, 8, 26}, c)};
    };
    auto heading = [&](Color c) {
        return std::vector<Shape>{polygon({10, 5, 22, 5, 16, 14}, hex(0x1E88E5, 0.45)),
                                  polygon({16, 10, 23, 27, 16, 23, 9, 27}, c)};
    };
    auto lights = [&](bool on) {
        return std::vector<Shape>{roundRect(11, 5, 10, 22, 4, hex(0x5F5B55)),
                                  circle(16, 10, 2.6, on ? hex(0xE53935) : grey),
                                  circle(16, 16, 2.6, on ? hex(0xFDD835) : grey),
                                  circle(16, 22, 2.6, on ? hex(0x43A047) : grey)};
    };
    auto layers = [&](Color c) {
        return std::vector<Shape>{polygon({16, 13, 26, 18, 16, 23, 6, 18}, hex(0xFFFFFF, 0.9)),
                                  line({6, 18, 16, 23, 26, 18}, c, 1.6),
                                  polygon({16, 8, 26, 13, 16, 18, 6, 13}, c)};
    };
    auto camera = [&](Color c) {
        return std::vector<Shape>{roundRect(7, 11, 18, 12, 2, c), roundRect(11, 8.5, 6, 3, 1, c),
                                  circle(16, 17, 3.5, white), circle(16, 17, 2, c)};
    };
    return {
        round("locatehighlight", true, crosshair(dark)),
        round("2Dlocatenormal", false, follow(hex(0x1E88E5))),
        round("2Dlocatehighlight", true, follow(hex(0x1565C0))),
        round("3Dlocatenormal", false, heading(hex(0x1E88E5))),
        round("3Dlocatehighlight", true, heading(hex(0x1565C0))),
        round("trafficbuttonnormal", false, lights(false)),
        round("trafficbuttonselected", true, lights(true)),
        round("searchbuttonnormal", false, layers(grey)),
        round("searchbuttonselect", true, layers(dark)),
        round("camerabutton", false, camera(grey)),
        round("camera_touch", true, camera(dark)),
        // A point being dragged, and a place pin of the place-picking modes.
        pin("marker_normal", 0xE53935, {circle(13, 13, 3.5, hex(0xE53935))}),
        pin("drag_annotation_image", 0x43A047, {circle(13, 13, 3.5, hex(0x43A047))}),
        // The route screen: a via point's pin and the map's position button.
        pin("passedPoint", 0x1E88E5, {circle(13, 13, 3.5, hex(0x1E88E5))}),
        round("location_arrow_normal", false, heading(hex(0x1E88E5))),
        round("location_arrow_highlight", true, heading(hex(0x1565C0))),
    };
}

// The home page's traffic card (its yellow plate, the border of its bars, the share arrow, the
// sample of a hint, the face of a message), its address buttons and trash can, and the brown
// back arrow of the map browse screen.
// The account screens' provider buttons and password-reset picture, and the sync bubble
// with its arrow.
std::vector<Picture> accountPictures() {
    const Color white = hex(0xFFFFFF);
    // The network's colour, its mark in white above and its name under it: a person picks the
    // network by the name.
    auto provider = [&](uint32_t colour, double dim, const char* name, std::vector<Shape> mark) {
        const Color c = hex(colour, dim);
        std::vector<Shape> shapes{roundRect(4, 4, 82, 79, 14, c, hex(0xFFFFFF, 0.8), 2)};
        for (auto& s : mark) shapes.push_back(std::move(s));
        Shape label{Shape::kText, {4, 56, 82, 20}, white, {}, 15, {}};
        label.text = name;
        shapes.push_back(label);
        return shapes;
    };
    // An eye for the microblog, a round face with a scarf for the chat, two figures for the
    // people's network.
    auto eye = [&](uint32_t colour, double dim) {
        return std::vector<Shape>{circle(45, 32, 17, white), circle(45, 32, 9, hex(colour, dim)),
                                  circle(48, 29, 3, white)};
    };
    auto face = [&](uint32_t colour, double dim) {
        return std::vector<Shape>{circle(45, 30, 16, white), circle(39, 27, 2.5, hex(colour, dim)),
                                  circle(51, 27, 2.5, hex(colour, dim)),
                                  roundRect(31, 40, 28, 6, 3, hex(0xFFC400, dim))};
    };
    auto figures = [&]() {
        return std::vector<Shape>{circle(36, 22, 6, white), circle(54, 22, 6, white),
                                  roundRect(28, 30, 16, 18, 6, white),
                                  roundRect(46, 30, 16, 18, 6, white)};
    };
    return {
        {"sina", 90, 87, provider(0xE6162D, 1, "新浪微博", eye(0xE6162D, 1))},
        {"sina_hightlight", 90, 87, provider(0xE6162D, 0.6, "新浪微博", eye(0xE6162D, 0.6))},
        {"qq", 90, 87, provider(0x12B7F5, 1, "QQ", face(0x12B7F5, 1))},
        {"qq_hightlight", 90, 87, provider(0x12B7F5, 0.6, "QQ", face(0x12B7F5, 0.6))},
        {"renren", 90, 87, provider(0x005EAC, 1, "人人", figures())},
        {"renren_hightlight", 90, 87, provider(0x005EAC, 0.6, "人人", figures())},
        // A phone with a message on its screen.
        {"cartoon_pwd",
         160,
         143,
         {roundRect(50, 6, 60, 131, 10, hex(0x806952)), roundRect(56, 20, 48, 96, 3, hex(0xDDEBC4)),
          roundRect(62, 40, 36, 22, 5, white, hex(0x94BA67), 2),
          polygon({70, 62, 78, 62, 70, 70}, hex(0x94BA67)), circle(80, 126, 5, hex(0xDDEBC4))}},
        {"pop_favor",
         144,
         47,
         {roundRect(0.75, 0.75, 142.5, 45.5, 7, hex(0xFFFDF0), hex(0x94BA67), 1.5)}},
        {"arrow_down", 14, 9, {polygon({0, 0, 14, 0, 7, 9}, hex(0x94BA67))}},
    };
}

std::vector<Picture> homeWidgetPictures() {
    const Color white = hex(0xFFFFFF);
    const Color brown = hex(0x815529);
    auto share = [&](const char* name, uint32_t plate) {
        return Picture{
            name,
            28,
            28,
            {circle(14, 14, 11, hex(plate)),
             polygon({15, 7, 21, 13, 15, 19, 15, 15.5, 9, 15.5, 9, 10.5, 15, 10.5}, white)}};
    };
    auto trash = [&](const char* name, Color c) {
        return Picture{name,
                       20,
                       24,
                       {roundRect(3, 3, 14, 2.5, 1, c), roundRect(8, 1, 4, 2.5, 1, c),
                        roundRect(4.5, 7, 11, 15, 2, c), line({8, 10, 8, 19}, hex(0xE0533C), 1.2),
                        line({12, 10, 12, 19}, hex(0xE0533C), 1.2)}};
    };
    return {
        {"yellow_bar", 24, 56, {roundRect(0.5, 0.5, 23, 55, 6, hex(0xFFD95A), hex(0xE0B43A), 1)}},
        {"traffic_border", 12, 12, {roundRect(0.5, 0.5, 11, 11, 3, white, hex(0xB9A27E), 1)}},
        share("traffic_share", 0x815529),
        share("traffic_share_h", 0x5A3A1A),
        {"traffic_sample",
         134,
         15,
         {roundRect(0.5, 0.5, 133, 14, 3, white, hex(0xB9A27E), 1),
          roundRect(3, 3, 64, 9, 0, hex(0x97E749)), roundRect(67, 3, 32, 9, 0, hex(0xE9EE61)),
          roundRect(99, 3, 32, 9, 0, hex(0xF05C5C))}},
        {"face",
         20,
         20,
         {circle(10, 10, 9, hex(0xFFF0B5)), circle(7, 8, 1.5, brown), circle(13, 8, 1.5, brown),
          line({6, 12.5, 10, 15, 14, 12.5}, brown, 1.5)}},
        {"green_full", 104, 56, {roundRect(0, 0, 104, 56, 6, hex(0x7FAE52))}},
        {"green_fillet_transparent",
         104,
         56,
         {roundRect(1, 1, 102, 54, 6, hex(0xFFFFFF, 0.35), hex(0x7FAE52), 2)}},
        {"red_full", 40, 56, {roundRect(0, 0, 40, 56, 6, hex(0xE0533C))}},
        {"red_fillet_transparent",
         40,
         56,
         {roundRect(1, 1, 38, 54, 6, hex(0xFFFFFF, 0.35), hex(0xE0533C), 2)}},
        trash("garbage", white),
        trash("garbage_h", hex(0xF3E6D3)),
        {"navi_back_brown",
         50,
         29,
         {roundRect(1, 1, 48, 27, 8, hex(0xC9B293), hex(0x806952), 1.5),
          polygon({14, 14.5, 23, 7, 23, 11.5, 36, 11.5, 36, 17.5, 23, 17.5, 23, 22}, white)}},
    };
}

// The guidance screen's bars and panels: the top bar and its progress strip, the traffic bar's
// frame, position mark and destination, the jam notice, the junction picture's background, road
// sign and turn-distance column, and the camera marks on the map.
std::vector<Picture> guidanceScreenPictures() {
    const Color white = hex(0xFFFFFF);
    const Color amber = hex(0xEDA355);
    const Color blue = hex(0x2A82E4);
    return {
        {"navigation_bar_bg", 320, 86, {gradient(320, 86, 0xFFFFFF, 0xF1F4EE)}},
        {"navigation_bar_bg_horizen", 480, 86, {gradient(480, 86, 0xFFFFFF, 0xF1F4EE)}},
        {"navigation_progress", 320, 51, {gradient(320, 51, 0xE4F3D6, 0xC9E8AE)}},
        {"navigation_progress_horizen", 480, 86, {gradient(480, 86, 0xE4F3D6, 0xC9E8AE)}},
        {"navheader_bottom",
         10,
         25,
         {gradient(10, 25, 0xF6F7F4, 0xE9ECE5), line({0, 0.5, 10, 0.5}, hex(0xD5DACF), 1)}},
        {"traffic_bar_bg", 17, 221, {roundRect(0.5, 0.5, 16, 220, 6, white, hex(0xB8C0C6), 1)}},
        {"traffic_bar_passed", 21, 7, {roundRect(0.5, 0.5, 20, 6, 3, blue, white, 1)}},
        {"dest_icon",
         21,
         21,
         {circle(10.5, 10.5, 10, hex(0xE53935)), circle(10.5, 10.5, 4, white)}},
        {"traffic_notify_bg",
         155,
         35,
         {roundRect(0.5, 0.5, 154, 34, 8, hex(0xFFFFFF, 0.96), hex(0xC9CDD1), 1)}},
        {"pattern_bg", 60, 60, {gradient(60, 60, 0x34414D, 0x222B33)}},
        {"navigation_signs", 60, 59, {roundRect(1, 1, 58, 57, 6, hex(0x1F6E43), white, 2)}},
        {"navigation_turndistancebar_bg", 19, 30, {roundRect(0.5, 0.5, 18, 29, 5, hex(0x3A3A3A))}},
        {"navigation_turndistancebar_internal", 14, 10, {roundRect(0, 0, 14, 10, 2, amber)}},
        {"navigation_turndistancebar_head", 14, 4, {roundRect(0, 0, 14, 4, 2, amber)}},
        {"navigation_turndistancebar_bottom", 14, 4, {roundRect(0, 0, 14, 4, 2, amber)}},
        {"navi_camera",
         44,
         44,
         {circle(22, 22, 13, blue), roundRect(14, 17, 12, 10, 2, white),
          polygon({26, 20, 31, 17, 31, 27, 26, 24}, white)}},
        {"navi_speeding_remind",
         58,
         32,
         {circle(29, 16, 15, hex(0xE53935)), circle(29, 16, 11.5, white)}},
    };
}

// The map search screen's category markers: a round plate in the category's colour with its
// sign in white, 32 points from level 9 on and 25 below; the touched one is darker and ringed.
std::vector<Picture> mapSearchMarkerPictures() {
    const Color white = hex(0xFFFFFF);
    struct Category {
        const char* name;
        uint32_t colour, touched;
        std::vector<Shape> (*sign)(Color);
    };
    static const Category kCategories[] = {
        {"parkpoint", 0x2F7FD0, 0x1B5EA8,
         [](Color c) {
             return std::vector<Shape>{roundRect(11, 8, 4, 16, 1, c), roundRect(11, 8, 10, 4, 2, c),
                                       roundRect(17, 8, 4, 9, 2, c),
                                       roundRect(11, 14, 10, 3, 1, c)};
         }},
        {"gaspoint", 0xE8762B, 0xB9551A,
         [](Color c) {
             return std::vector<Shape>{roundRect(10, 9, 9, 15, 1.5, c),
                                       roundRect(20, 12, 2.5, 10, 1, c)};
         }},
        {"toiletpoint", 0x26A69A, 0x1A7A70,
         [](Color c) {
             return std::vector<Shape>{circle(12, 10, 2.5, c), roundRect(10, 13.5, 4, 10, 1, c),
                                       circle(20, 10, 2.5, c),
                                       polygon({17, 21, 20, 13, 23, 21}, c)};
         }},
        {"camerapoint", 0x616161, 0x3A3A3A,
         [](Color c) {
             return std::vector<Shape>{roundRect(8, 12, 16, 11, 2, c),
                                       roundRect(12, 9.5, 6, 3, 1, c)};
         }},
        {"atmpoint", 0x43A047, 0x2E7D32,
         [](Color c) { return std::vector<Shape>{roundRect(8, 10, 16, 12, 2, c)}; }},
    };
    // Picture names are plain pointers: the touched names live as long as the program.
    static std::deque<std::string> touchedNames;
    std::vector<Picture> out;
    for (const auto& k : kCategories)
        for (bool touched : {false, true}) {
            const Color plate = hex(touched ? k.touched : k.colour);
            std::vector<Shape> shapes = {circle(16, 16, 15, white), circle(16, 16, 13.5, plate)};
            if (touched) shapes.insert(shapes.begin(), circle(16, 16, 16, hex(0xF2B705)));
            for (auto& m : k.sign(white)) shapes.push_back(std::move(m));
            if (touched) touchedNames.push_back(std::string(k.name) + "touch");
            out.push_back(
                {touched ? touchedNames.back().c_str() : k.name, 32, 32, std::move(shapes)});
        }
    out.push_back({"marker_small",
                   25,
                   25,
                   {circle(12.5, 12.5, 11, white), circle(12.5, 12.5, 9.5, hex(0xE53935)),
                    circle(12.5, 12.5, 3.5, white)}});
    out.push_back({"marker_smalltouch",
                   25,
                   25,
                   {circle(12.5, 12.5, 12.5, hex(0xF2B705)), circle(12.5, 12.5, 11, white),
                    circle(12.5, 12.5, 9.5, hex(0xB71C1C)), circle(12.5, 12.5, 3.5, white)}});
    return out;
}

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: zuvo-kitart <resources folder>";
    if (const auto done = tools::checkWords(argc, argv, "zuvo-kitart", kUsage)) return *done;
    if (argc != 2) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    const std::string dir = argv[1];
    auto all = pictures();
    for (auto& p : mapChromePictures()) all.push_back(std::move(p));
    for (auto& p : routePanelPictures()) all.push_back(std::move(p));
    for (auto& p : routeDetailsPictures()) all.push_back(std::move(p));
    for (auto& p : homePictures()) all.push_back(std::move(p));
    for (auto& p : favouritePictures()) all.push_back(std::move(p));
    for (auto& p : favouritesScreenPictures()) all.push_back(std::move(p));
    for (auto& p : entryPictures()) all.push_back(std::move(p));
    for (auto& p : screenPictures()) all.push_back(std::move(p));
    for (auto& p : guidancePictures()) all.push_back(std::move(p));
    for (auto& p : guidanceScreenPictures()) all.push_back(std::move(p));
    for (auto& p : voicePictures()) all.push_back(std::move(p));
    for (auto& p : searchInputPictures()) all.push_back(std::move(p));
    for (auto& p : mapButtonPictures()) all.push_back(std::move(p));
    for (auto& p : homeWidgetPictures()) all.push_back(std::move(p));
    for (auto& p : accountPictures()) all.push_back(std::move(p));
    for (auto& p : mapSearchMarkerPictures()) all.push_back(std::move(p));
    for (const auto& p : all) {
        const std::string base = dir + "/" + p.name;
        if (!render(p, 1, base + ".png") || !render(p, 2, base + "@2x.png")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], base.c_str());
            return 1;
        }
    }
    if (!writeSlidePictures(dir) || !writeGuidePictures(dir)) {
        std::fprintf(stderr, "%s: cannot write the instruction slides\n", argv[0]);
        return 1;
    }
    return 0;
}
