// Writes the callout bubble's pieces into a folder (the SDK's resource bundle): a dark body (the
// callout's labels are white with a black shadow) with a light rim, its bottom corners and edge,
// and the arrow, plus a blue set for the highlight, and the line between the rows of a merged
// callout.
//   zuvo-calloutimages <folder>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "tools/CommandLine.h"
#include "tools/imagewriter/ImageWriters.h"

namespace {

using fixtures::Pixels;
struct Rgba {
    uint8_t r, g, b, a;
};
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kRim{215, 215, 215, 255};

// `inside(x, y)` answers 0 outside the shape, 1 on its rim, 2 within.
bool write(const std::string& folder, const std::string& name, int w, int h, Rgba fill,
           const std::function<int(int, int)>& inside) {
    Pixels rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int where = inside(x, y);
            const Rgba c = where == 0 ? kClear : where == 1 ? kRim : fill;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    const Pixels png = fixtures::encodePngOf(rgba, w, h);
    std::ofstream out(folder + "/" + name + ".png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

bool writeSet(const std::string& folder, const std::string& suffix, Rgba fill) {
    constexpr int kEdge = 10;  // bottom pieces' height
    constexpr int kArrowW = 20, kArrowH = 16, kArrowBody = 6;
    bool ok = true;
    // Body: rim on top and sides; its bottom continues in the bottom pieces.
    ok &= write(folder, "popview_bg" + suffix, 30, 40, fill,
                [](int x, int y) { return (y == 0 || x == 0 || x == 29) ? 1 : 2; });
    // Bottom corners: a quarter circle of radius kEdge.
    auto corner = [](int dx, int y) {
        const int d2 = dx * dx + y * y;
        return d2 > 100 ? 0 : d2 > 81 ? 1 : 2;
    };
    ok &= write(folder, "popview_bottom_left" + suffix, kEdge, kEdge, fill,
                [&](int x, int y) { return corner(kEdge - 1 - x, y); });
    ok &= write(folder, "popview_bottom_right" + suffix, kEdge, kEdge, fill,
                [&](int x, int y) { return corner(x, y); });
    ok &= write(folder, "popview_bottom" + suffix, 1, kEdge, fill, [](int, int y) {
        return y < kEdge - 1 ? 2 : y == kEdge - 1 ? 1 : 0;
    });
    // Arrow: body rows on top, then a triangle down to the tip at the bottom centre.
    ok &= write(folder, "popview_arrow" + suffix, kArrowW, kArrowH, fill, [](int x, int y) {
        if (y < kArrowBody - 1) return 2;
        const double half = (kArrowH - y) * (kArrowW / 2.0) / (kArrowH - kArrowBody + 1);
        const double d = x + 0.5 - kArrowW / 2.0;
        if (d < -half || d > half) return 0;
        return (d < -half + 1.2 || d > half - 1.2) ? 1 : 2;
    });
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: zuvo-calloutimages <folder>";
    if (const auto done = tools::checkWords(argc, argv, "zuvo-calloutimages", kUsage)) return *done;
    if (argc != 2) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    // The line between the rows of a merged callout: it stretches after its 45-point start.
    const bool ok = writeSet(argv[1], "", {38, 38, 38, 235}) &&
                    writeSet(argv[1], "_highlight", {36, 92, 160, 235}) &&
                    write(argv[1], "clusteredcalloutseperator", 90, 1, {200, 200, 200, 255},
                          [](int x, int) { return x < 8 ? 0 : 2; });
    return ok ? 0 : 1;
}
